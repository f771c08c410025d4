/*
 * Fills in the host's two refresh periods where none is held, and reads them back as seconds.
 */
#include "tools/qirhost/engine/refresh_settings.h"

namespace qirhost {
namespace {

constexpr int kDefaultDynamicSeconds = 5;
constexpr int kDefaultStaticSeconds = 300;

// A negative number also reads as zero. The menu's ranges are not applied here: a held 3 reads as
// 3 s.
std::chrono::duration<double> period(const hart::ValueStore& values, const wchar_t* name) {
  const host::Variant held = values.get(name);
  if (!host::is_number(held) || host::to_double(held) <= 0) return std::chrono::duration<double>(0);
  return std::chrono::duration<double>(host::to_double(held));
}

}  // namespace

// Tests for presence, not value, so a held 0 (never) stays.
void hold_default_refresh(hart::ValueStore& values) {
  if (!values.contains(kDynamicRefresh)) values.set(kDynamicRefresh, std::int32_t{kDefaultDynamicSeconds});
  if (!values.contains(kStaticRefresh)) values.set(kStaticRefresh, std::int32_t{kDefaultStaticSeconds});
}

RefreshPeriods refresh_periods(const hart::ValueStore& values) {
  return {period(values, kDynamicRefresh), period(values, kStaticRefresh)};
}

}  // namespace qirhost
