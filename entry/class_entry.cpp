// The library's class entry point: the platform creates the two classes through it by name.
#include <string_view>

#include "entry/dd_data_model.h"
#include "entry/kernel_information.h"
#include "platform/component_entry.h"

void qir_component_create(const char* class_name, host::Ptr<host::IObject>* out) {
  const std::string_view name = class_name ? class_name : "";
  if (name == component::DDDataModel::kClassName) {
    *out = std::make_shared<component::DDDataModel>();
  } else if (name == component::KernelInformation::kClassName) {
    *out = std::make_shared<component::KernelInformation>();
  } else {
    out->reset();
  }
}
