// Entry points of the variables: their names, and the engine over the rows of every group, looked up by
// name. A name that no group defines leaves the object untouched.
#include "items/common/catalogue.h"
#include "items/common/procedures.h"
#include "items/variables/engine.h"

namespace component {

const std::vector<std::wstring_view>& variable_names() {
  static const std::vector<std::wstring_view> names = names_of(variables::variable_groups());
  return names;
}

void compute_variable_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IVariable>& v) {
  if (const auto* row = variables::find_row(name)) variables::fill_attributes(*row, k, m, v);
}

void compute_variable_validity(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IVariable>& v) {
  if (const auto* row = variables::find_row(name)) variables::fill_validity(*row, k, m, v);
}

}  // namespace component
