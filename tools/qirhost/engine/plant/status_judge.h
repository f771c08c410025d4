// A device's verdict from its status bytes, judged exactly as `qirhost status` judges (device_health.h).
//
// The status classes and output classes of every bit are fixed in the component's definitions of the
// status bytes: no bit's classes depend on the device's other values (its units, its configuration). So one
// session with the component judges every device of a plant, each by its own bytes, and a device watched
// keeps nothing of the component but five bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "hart/device_identity.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "tools/qirhost/engine/device_health.h"

namespace qirhost::plant {

inline constexpr std::uint8_t kConfigurationChangedBit = 0x40;  // device_status

struct StatusBytes {
  std::uint8_t device_status = 0;  // every reply's
  // Command 48's xmtr_specific_status_0 to _3; none before the device was asked (its bits count as clear).
  std::optional<std::array<std::uint8_t, 4>> specific;
  bool operator==(const StatusBytes&) const = default;
};

// Not for several threads at once: the session it judges with is one host's.
class StatusJudge {
 public:
  // `session`: initialised (host_setup.h's open_session), outliving the judge. Where it holds no refresh
  // periods yet, it is given a host's defaults (refresh_settings.h).
  explicit StatusJudge(qirhart::Session& session);

  Verdict verdict(const StatusBytes& bytes) const;
  // Whether the component describes the device that answered (device_identity_check.h); a device of
  // another type has status bits of its own meaning, which this component cannot judge.
  bool describes(const hart::DeviceIdentity& identity) const;
  // The static values' refresh period the session holds (__QIR__StaticAvailTime; zero: never).
  std::chrono::seconds static_period() const;

 private:
  qirhart::Session& session_;
  mutable qirhart::SessionDefinitions definitions_;
  // Plants have few distinct states at a time: each is judged through the component once.
  mutable std::map<std::uint64_t, Verdict> judged_;
};

}  // namespace qirhost::plant
