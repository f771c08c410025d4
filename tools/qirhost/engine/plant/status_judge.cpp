/*
 * Packs a device's status bytes into one integer and goes through the component only when that
 * integer has no remembered verdict. The bytes to judge go into a store of their own, not into the
 * session's values.
 */
#include "tools/qirhost/engine/plant/status_judge.h"

#include <cmath>

#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/refresh_settings.h"

namespace qirhost::plant {
namespace {

// Enough states for any plant's mix of faults; beyond it the memory is started afresh.
constexpr std::size_t kJudgedStatesKept = 4096;

// Bit 8 tells four specific bytes of zero from none at all. Status 0x40 with specific bytes 1, 0,
// 0, 0 gives 0x10140; without them, 0x40.
std::uint64_t key_of(const StatusBytes& bytes) {
  std::uint64_t key = bytes.device_status;
  if (bytes.specific) {
    key |= std::uint64_t{1} << 8;
    for (std::size_t i = 0; i < 4; ++i) key |= std::uint64_t{(*bytes.specific)[i]} << (16 + 8 * i);
  }
  return key;
}

}  // namespace

StatusJudge::StatusJudge(qirhart::Session& session) : session_(session), definitions_(session) {
  hold_default_refresh(session_.values());
}

Verdict StatusJudge::verdict(const StatusBytes& bytes) const {
  const std::uint64_t key = key_of(bytes);
  if (auto known = judged_.find(key); known != judged_.end()) return known->second;
  hart::ValueStore held;
  const auto& names = status_variables();
  // Relies on status_variables() listing the device status first, then the four specific bytes in
  // order.
  held.set(names[0], host::Variant{bytes.device_status});
  if (bytes.specific)
    for (std::size_t i = 0; i < 4; ++i) held.set(names[i + 1], host::Variant{(*bytes.specific)[i]});
  const Verdict verdict = device_health(session_, "en", held).verdict;
  // Clearing before the insert keeps the map at 4096 entries or fewer.
  if (judged_.size() >= kJudgedStatesKept) judged_.clear();
  judged_.emplace(key, verdict);
  return verdict;
}

bool StatusJudge::describes(const hart::DeviceIdentity& identity) const {
  return described_by_component(identity, definitions_, session_.values());
}

// Rounded to the nearest second: 299.6 gives 300.
std::chrono::seconds StatusJudge::static_period() const {
  return std::chrono::seconds(
      static_cast<std::int64_t>(std::llround(refresh_periods(session_.values()).fixed.count())));
}

}  // namespace qirhost::plant
