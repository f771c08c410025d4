// Which values of a data set go to a device, and in which order: the configuration menu's order (units
// before the values given in them, the lock codes first so that a device unlocked by them takes the rest),
// only values the component lets a host write and holds valid under the data set's own values. The codes
// that would leave the device write-protected go last, so that a download never locks itself out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hart/definitions.h"
#include "tools/qirhost/engine/dataset/data_set.h"

namespace qirhost {

inline constexpr const wchar_t* kCustomerCode = L"customer_code";
inline constexpr const wchar_t* kCodeEntry = L"code_entry";

bool is_lock_code(const std::wstring& name);
// A data set keeps the device's lock codes only when the engineer asks for them: the file travels, the
// codes are the device's protection.
void leave_out_lock_codes(DataSet& data_set);
// Whether the data set holds a lock code to write.
bool holds_lock_codes(const DataSet& data_set);

// Why a configuration value is not written.
enum class SkipReason {
  kNotInDataSet,
  kReadOnly,
  kNotValid,  // under the data set's own values
};

struct SkippedValue {
  std::wstring name;
  SkipReason reason = SkipReason::kNotInDataSet;
};

struct DownloadOrder {
  std::vector<std::wstring> configuration;  // every value of the configuration menu, in its order
  std::vector<std::wstring> written;        // in the order they go to the device
  std::vector<SkippedValue> skipped;        // in the configuration's order
  // Values not valid under the data set's values (also among `skipped`) that a host may write: a restored
  // backup writes them where the device, as it is at that moment, holds them valid and writable (a second
  // range before the range switch goes off), so that the device holds all of the backup it takes.
  std::vector<std::wstring> where_device_takes;
  bool locks_device = false;  // the data set's codes leave the device write-protected
};

// Whether a device holding these codes is write-protected: an entry of -1 switches protection on, and a
// customer code other than 0 protects the device unless the code entry is that code or the service code.
bool codes_lock_device(const host::Variant& customer_code, const host::Variant& code_entry);

// `configuration`: the variables of the component's configuration menu, in its order.
DownloadOrder download_order(const std::vector<std::wstring>& configuration, const DataSet& data_set,
                             hart::Definitions& definitions);

}  // namespace qirhost
