// Sending values to the device through the commands that carry them and reading them back, as `write` and
// `download` both do: values that travel in one command go together, each value is in the audit trail
// before it goes on the line, and a value counts as written only once a read found the device holding it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/stop_signal.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {

struct Assignment {
  std::wstring name;
  host::Variant value;  // as the device keeps it
  Route route;
};

// Values one command carries.
struct WriteGroup {
  Route route;
  std::map<std::wstring, host::Variant> values;
};

// In the order of the assignments, each group where its first value stands.
std::vector<WriteGroup> group_by_route(const std::vector<Assignment>& assignments);

// Whether the device holds what was asked, in the precision the value travels in (a float written as 0.01
// comes back as 0.0099999998; a text comes back padded to its field).
bool confirmed(const hart::VariableDef& def, const host::Variant& asked, const host::Variant& held);

enum class WriteOutcome {
  kConfirmed,     // read back as asked
  kSetToNearest,  // the device answered that it took a value of its own near the one asked
  kUnconfirmed,   // read back otherwise
  kRefused,       // an error response code: the device did not act
  kUnknown,       // no usable answer to the write: whether the device took the value is unknown
  kNotReadBack,   // sent and answered, but no read found what the device holds
  kNotSent,       // the audit trail could not keep it, so it was not sent
};

// What a stop asked for during writes means, for the one who asked (write, download).
void note_how_writes_stop(StopSignal& stop);

// The outcome as every front end words it ("confirmed", "set to nearest", ...).
const char* outcome_word(WriteOutcome outcome);

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::kNotReadBack;
  std::string held;    // what a read found the device to hold afterwards, as shown ("" when none did)
  std::string detail;  // why, for every outcome but confirmed
  std::optional<int> response_code;
};

class ValueWriter {
 public:
  struct Options {
    std::string source = "write";  // as the audit trail names the command
    // Told each value read back and each failure as it happens; nothing when none are given.
    Notices* notices = nullptr;
    // The read-back lines in the engineer's language; the trail keeps `display`'s texts whatever it is.
    ValueDisplay* shown = nullptr;
    std::string reason;  // why, as the trail keeps it with each value
    // Each read-back line shows what the device held before: "PV Damp (flow_damping_value): 1.00 s -> 2.50 s"
    // (read first where the host does not hold it).
    bool before_and_after = false;
  };
  ValueWriter(DeviceSession& device, VariableAccess& access, ValueDisplay& display, store::Store* trail,
              Options options);

  // What the device held before the write, as the trail keeps it: read now when the host does not hold it.
  void note_before(const std::vector<Assignment>& assignments);
  // Sends the group, except a value whose unit this writer sent and the device did not take (refused,
  // unanswered, not audited): that one is settled not sent.
  void write(const WriteGroup& group);
  // The whole write transaction of a set of checked values: what they replace noted, units first, each
  // group sent unless `stop_requested` says otherwise before it, each value sent read back; a value not
  // sent is settled so.
  void write_all(const std::vector<Assignment>& assignments, const std::function<bool()>& stop_requested = {});
  void read_back(const Assignment& assignment);

  const std::map<std::wstring, WriteResult>& results() const { return results_; }
  // 0 when every value sent was confirmed, else kExitFailure.
  int status() const { return status_; }
  // The device gave no answer to a read as well: no further exchange is tried.
  bool device_silent() const { return silent_; }
  // Each record the trail lost after the device was asked to change (a full disk), said as the engineer
  // reads it; the caller tells them, since the device's change stands without its record.
  const std::vector<std::string>& lost_records() const { return lost_; }
  // Reads the variable; false (with the reason) when the device does not give it.
  bool reread(const std::wstring& name, std::string& why);
  // Reads the values again through the fewest commands; a value the device does not give is left out of
  // what the host holds rather than shown as it was.
  void refresh(const std::vector<std::wstring>& names);

 private:
  Notices& notices() { return options_.notices ? *options_.notices : no_notices(); }
  std::string named(const std::wstring& name, const host::Variant& value);
  std::string text(const std::wstring& name, const host::Variant& value);
  void settle(const std::wstring& name, WriteOutcome outcome, const std::string& held, const std::string& detail);
  void about_to_send(const WriteGroup& group);
  void never_sent(const WriteGroup& group, const std::string& why);
  void note_sent(const WriteGroup& group, const std::vector<hart::SentValue>& sent);
  void keep(const std::wstring& name, const std::string& after, const std::string& outcome);
  void read_unit(const std::wstring& name);
  void unknown_outcome(const WriteGroup& group, const std::string& what_happened);
  WriteGroup without_units_not_taken(const WriteGroup& group);

  DeviceSession& device_;
  VariableAccess& access_;
  ValueDisplay& display_;
  Options options_;
  std::map<std::wstring, WriteResult> results_;
  std::set<std::wstring> set_to_nearest_;
  int status_ = 0;
  bool silent_ = false;
  std::set<std::wstring> attempted_;  // every value this writer tried to send
  std::set<std::wstring> taken_;      // those the device answered as taken

  // For the audit trail: each value sent, as recorded when it went out.
  store::Store* trail_;
  audit::Device device_identity_;
  std::map<std::wstring, std::string> before_;
  std::map<std::wstring, std::string> shown_before_;  // in the read-back lines' language
  std::map<std::wstring, audit::Entry> sent_;
  std::map<std::wstring, std::string> echoed_;  // what the write's reply said the device took
  std::vector<std::string> lost_;
};

}  // namespace qirhost
