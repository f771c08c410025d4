// The monitor's judgement of one device from what its polls bring: fed each poll's outcome with its time, a
// watch keeps the device's status and gives the events the poll made happen. Pure logic: the monitor does
// the polling, the uploads and the publishing.
//
// What a watch notices:
// - the verdict changing, judged as `qirhost status` judges (status_judge.h); the first verdict of a device
//   is an event only when it is not OK (a monitor started anew would otherwise fill the record with OKs);
// - the configuration-changed bit (device_status 0x40) rising: an event and an upload due. The monitor
//   never resets the bit (command 38 is the engineer's), so while it stays set an upload is due again at
//   every static period (__QIR__StaticAvailTime), for a change made since; and a device back from being
//   lost with the bit set is due one too. The first answer with the bit set counts as rising: the monitor
//   cannot tell since when it has been set;
// - the device lost after `misses_until_lost` polls in a row without an answer (a device never seen too),
//   and back at its next answer;
// - another device at the link and polling address (another identity than the plant file's or the one
//   that answered before): replaced, and from then on the new device is the one watched.
// A device of another type than the component describes is listed with no verdict: its status bits mean
// what its own description says.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hart/device_identity.h"
#include "tools/qirhost/engine/plant/plant_event.h"
#include "tools/qirhost/engine/plant/status_judge.h"

namespace qirhost::plant {

using WallTime = std::chrono::system_clock::time_point;

// Command 3's reply: the loop current and the dynamic variables, each with its unit code.
struct DynamicValues {
  struct Value {
    int unit = 0;
    float value = 0;
  };
  float loop_current = 0;                         // mA
  std::array<std::optional<Value>, 4> variables;  // primary to quaternary; none where the reply ends before
};

struct PollOutcome {
  WallTime time;
  bool answered = false;  // false: the link failed or the device did not answer
  std::string failure;    // why not ("no answer", "connection refused"), for the lost event's message
  std::optional<hart::DeviceIdentity> identity;                // command 0's, when polled
  std::optional<std::uint8_t> device_status;                   // the device status byte of the poll's last reply
  std::optional<std::array<std::uint8_t, 4>> specific_status;  // command 48's first four bytes, when polled
  std::optional<DynamicValues> values;                         // command 3's, when polled

  static PollOutcome silent(WallTime time, std::string why) {
    PollOutcome outcome;
    outcome.time = time;
    outcome.failure = std::move(why);
    return outcome;
  }
};

struct WatchSettings {
  // Three polls in a row: one lost answer on a noisy line is no lost device, three are hardly chance.
  int misses_until_lost = 3;
  std::chrono::seconds static_period{300};  // zero: no upload due again while the bit stays set
};

// What one poll made happen.
struct WatchStep {
  std::vector<Event> events;    // in the order they happened: replaced or back, configuration, verdict, lost
  bool upload_due = false;      // the monitor uploads the configuration and compares it with the approved one
  bool status_changed = false;  // the status differs in more than its time: the retained status is stale
};

class DeviceWatch {
 public:
  // `device` as the plant file names it, its identity (when a scan found one) the one expected to answer.
  // `judge` outlives the watch and is shared by every watch of the plant.
  DeviceWatch(DeviceRef device, const StatusJudge& judge, WatchSettings settings = {});

  WatchStep poll(const PollOutcome& outcome);

  const DeviceStatus& status() const { return status_; }
  // None while the device never answered as a device of this type.
  std::optional<Verdict> verdict() const;
  const StatusBytes& status_bytes() const { return bytes_; }
  const std::optional<DynamicValues>& last_values() const { return values_; }
  int missed_polls() const { return misses_; }
  bool lost() const { return lost_; }
  // The monitor's comparison with the approved data set, kept in the status.
  void set_drift(bool drift) { status_.drift = drift; }

 private:
  void identify(const hart::DeviceIdentity& identity, WatchStep& step);
  Event event(EventKind kind, std::string message) const;

  const StatusJudge* judge_;
  WatchSettings settings_;
  DeviceStatus status_;
  WallTime now_{};
  StatusBytes bytes_;
  std::optional<DynamicValues> values_;
  std::optional<Verdict> verdict_;
  bool judged_ = false;   // the device answered as one of this type since it was first seen or replaced
  bool foreign_ = false;  // the device answering is of another type
  int misses_ = 0;
  bool lost_ = false;
  bool flag_seen_ = false;  // the configuration-changed bit as the last answer had it
  bool answered_once_ = false;
  std::optional<WallTime> upload_due_since_;  // when an upload was last due while the bit stays set
};

// How events name an identity: "manufacturer 126, device type 82, device id 1193046".
std::string identity_words(const DeviceRef& device);

}  // namespace qirhost::plant
