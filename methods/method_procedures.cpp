// Entry points of the methods: their names, attributes, validity and bodies, each driven by the method's
// row. The methods are registered in the order of their table.
#include "items/common/catalogue.h"
#include "items/common/procedures.h"
#include "methods/method_row.h"

namespace component {
namespace methods {
namespace {

// Validity first: set true, then the rule's result.
void apply_validity(const MethodRow& row, const Kernel& kernel, host::IMethod& method) {
  if (!row.validity) return;
  method.SetValidity(host::kTrue);
  method.SetValidity(host::to_vbool(row.validity(kernel)));
}

void apply_class_flag(const MethodRow& row, host::IMethod& method) {
  if (row.class_flag == kNoClassFlag) return;
  auto flags = method.Class();
  for (std::int16_t i = 0; i <= 10; ++i) flags->Flag(i, host::kFalse);
  flags->Flag(row.class_flag, host::kTrue);
}

}  // namespace
}  // namespace methods

const std::vector<std::wstring_view>& method_names() {
  static const std::vector<std::wstring_view> names = names_of(methods::method_rows());
  return names;
}

void compute_method_attrs(std::wstring_view name, const Kernel& kernel, const Model&,
                          const Ptr<host::IMethod>& method) {
  const methods::MethodRow* row = methods::find_method(name);
  if (!row) return;
  methods::apply_validity(*row, kernel, *method);
  if (row->label) method->Label(row->label);
  if (row->help) method->Help(row->help);
  methods::apply_class_flag(*row, *method);
}

void compute_method_validity(std::wstring_view name, const Kernel& kernel, const Model&,
                             const Ptr<host::IMethod>& method) {
  if (const methods::MethodRow* row = methods::find_method(name)) methods::apply_validity(*row, kernel, *method);
}

void execute_method_body(std::wstring_view name, const Kernel& kernel, const Model& model,
                         const Ptr<host::IObject>& context, VBool& in_abort) {
  const methods::MethodRow* row = methods::find_method(name);
  if (!row) return;
  methods::run_body(row->body, {row->name, kernel, model, context, host::from_vbool(in_abort)});
}

}  // namespace component
