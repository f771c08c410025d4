/*
 * Sorts the names of a configuration menu into those a download writes and those it skips, with a
 * reason for each skip. Validity and handling are computed from the data set's own values and not
 * from what the device holds now. The lock codes are looked at last, because they can change the
 * order of the names already chosen.
 */
#include "tools/qirhost/engine/dataset/download_order.h"

#include <algorithm>

#include "tools/qirhost/engine/dataset/component_value_check.h"

namespace qirhost {
namespace {

// The code that unlocks the flow tube's data for service; it lifts write protection as the customer code does.
constexpr double kServiceCode = 3071;
constexpr double kProtectionOn = -1;

}  // namespace

bool is_lock_code(const std::wstring& name) { return name == kCustomerCode || name == kCodeEntry; }

void leave_out_lock_codes(DataSet& data_set) {
  std::erase_if(data_set.values, [](const DataSetValue& value) { return is_lock_code(value.name); });
}

// Values kept only as context do not count, since download_order never writes them.
bool holds_lock_codes(const DataSet& data_set) {
  return std::any_of(data_set.values.begin(), data_set.values.end(),
                     [](const DataSetValue& value) { return is_lock_code(value.name) && !value.context; });
}

// With customer code 1234, an entry of 1234 or 3071 leaves the device open and an entry of 0 locks
// it. A customer code that is no number counts as 0, which protects nothing.
bool codes_lock_device(const host::Variant& customer_code, const host::Variant& code_entry) {
  if (!host::is_number(code_entry)) return false;
  const double entry = host::to_double(code_entry);
  if (entry == kProtectionOn) return true;
  const double customer = host::is_number(customer_code) ? host::to_double(customer_code) : 0;
  return customer != 0 && entry != customer && entry != kServiceCode;
}

DownloadOrder download_order(const std::vector<std::wstring>& configuration, const DataSet& data_set,
                             hart::Definitions& definitions) {
  DownloadOrder order;
  order.configuration = configuration;
  DataSetValuesHeld held(definitions, data_set);
  for (const auto& name : configuration) {
    const DataSetValue* value = data_set.find(name);
    auto def = definitions.variable(name, held.values());
    // This test comes first, so a context value is reported as not in the data set although find
    // returns it.
    if (!value || value->context) {
      order.skipped.push_back({name, SkipReason::kNotInDataSet});
    } else if (!def || !def->writable) {
      order.skipped.push_back({name, SkipReason::kReadOnly});
    } else if (!def->valid) {
      order.skipped.push_back({name, SkipReason::kNotValid});
      // Read-only names were sorted out by the branch above, so only writable ones get here.
      order.where_device_takes.push_back(name);
    } else {
      order.written.push_back(name);
    }
  }
  const DataSetValue* customer = data_set.find(kCustomerCode);
  const DataSetValue* entry = data_set.find(kCodeEntry);
  order.locks_device = entry && codes_lock_device(customer ? customer->value : host::Variant{}, entry->value);
  // The partition is stable: customer_code, code_entry, a, b becomes a, b, customer_code,
  // code_entry, and units still precede the values given in them.
  if (order.locks_device)
    std::stable_partition(order.written.begin(), order.written.end(),
                          [](const auto& name) { return !is_lock_code(name); });
  return order;
}

}  // namespace qirhost
