// What every write of typed values goes through before anything is sent, whoever asks (the command line or
// the workbench in the browser): each value is parsed for its variable, checked against what the
// component says of it under the values the whole request sets, and the writes are ordered so that a unit
// goes to the device before the values given in it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/qirhost/engine/value_writer.h"

namespace qirhost {

struct TypedValue {
  std::string name;
  std::string text;
};

// "VAR=VALUE" split at its first "="; throws BadInput for text of another form.
TypedValue split_assignment(const std::string& assignment, const std::string& language = "en");

// Each value as the device keeps it, with the command that writes it; throws BadInput for an unknown
// name, a read-only variable, a value of the wrong form or a variable no command writes (the messages in
// `language`). Reads the values that decide each variable's attributes first.
std::vector<Assignment> parse_assignments(DeviceSession& device, VariableAccess& access,
                                          const std::vector<TypedValue>& typed, const std::string& language = "en");

struct Refusal {
  std::wstring name;
  std::string reason;  // "flow_damping_value 250 is above its maximum 100.00 s", ...
};

// The first value the component refuses under the values all assignments set, with the limits in the unit
// the device holds (read now when the host does not hold it) unless the assignments set it; nothing when
// every value fits.
// The reason comes in `language`.
std::optional<Refusal> first_refusal(DeviceSession& device, VariableAccess& access, ValueDisplay& display,
                                     const std::vector<Assignment>& assignments, const std::string& language = "en");

// Every value the component refuses under the values all assignments set, as first_refusal words each, in
// the assignments' order; `first_only` stops at the first.
std::vector<Refusal> value_refusals(DeviceSession& device, VariableAccess& access, ValueDisplay& display,
                                    const std::vector<Assignment>& assignments, const std::string& language = "en",
                                    bool first_only = false);

// The first value the component refuses: nothing was sent. The message is worded in the write's language.
class WriteRefused : public BadInput {
 public:
  WriteRefused(const std::string& message, Refusal refusal) : BadInput(message), refusal(std::move(refusal)) {}
  Refusal refusal;
};

// Every check of a write before anything is sent: each value parsed for its variable and judged under the
// values the whole request sets. Throws BadInput for a name, form or variable that cannot be written and
// WriteRefused for the first value refused, in `language`, the limits in the units `shown` gives them
// ("not written: flow_damping_value must be ..."). Typed as "VAR=VALUE" or as name and text.
std::vector<Assignment> checked_assignments(DeviceSession& device, VariableAccess& access, ValueDisplay& shown,
                                            const std::vector<TypedValue>& typed, const std::string& language = "en");
std::vector<Assignment> checked_assignments(DeviceSession& device, VariableAccess& access, ValueDisplay& shown,
                                            const std::vector<std::string>& assignments,
                                            const std::string& language = "en");

// What a flowmeter would take but an engineer most likely did not mean, said before anything is sent and
// never refused: a range above the sensor's upper limit, a span below the minimum span, a low-flow
// cut-off above the range. Reads the limits the host does not hold; each is compared in the units the
// assignments leave the device in.
std::vector<std::string> range_warnings(DeviceSession& device, VariableAccess& access,
                                        const std::vector<Assignment>& assignments);

// The groups in the order they are sent: units first, since the device converts what it holds into a new
// unit and a range written first would be converted away from what the engineer typed.
std::vector<WriteGroup> in_write_order(std::vector<WriteGroup> groups, ValueDisplay& display);

// A polling address other than 0 takes the device off the loop current (multidrop) and makes it answer only
// at that address: the new address and the message that says so; nothing when no assignment sets one.
struct ReachingChange {
  std::string address;
  std::string message;
};
std::optional<ReachingChange> reaching_change(const std::vector<Assignment>& assignments);

}  // namespace qirhost
