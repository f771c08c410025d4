/*
 * Turns typed names and texts into assignments the device can be sent, or throws before anything
 * goes out. Text is split, then parsed against the device's definitions and given a write route,
 * then judged with the whole request's values laid over the session's. These steps share the
 * session's value store, because a definition depends on the values held when it is looked up, so
 * reads of deciding values come before lookups. Warnings, group ordering and the polling address
 * notice work on the finished assignments or groups and refuse nothing.
 */
#include "tools/qirhost/engine/checked_write.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "hart/quantities.h"
#include "hart/value_check.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/deciding_values.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/dialogue/refusal_words.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/laid_over_values.h"

namespace qirhost {
namespace {

// While a value is checked the session holds those the whole request asks for, so that a value and the
// unit or range it is given in in the same request are judged together.
std::vector<std::pair<std::wstring, host::Variant>> planned(const std::vector<Assignment>& assignments) {
  std::vector<std::pair<std::wstring, host::Variant>> values;
  for (const auto& a : assignments) values.emplace_back(a.name, a.value);
  return values;
}

}  // namespace

TypedValue split_assignment(const std::string& assignment, const std::string& language) {
  // Only the first "=" separates, so "A=B=C" gives name "A" and text "B=C". "A=" passes with an
  // empty text, while "=5" is refused for having no name.
  auto equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw BadInput(say(Phrase::kMalformedAssignment, language, {assignment}));
  return {assignment.substr(0, equals), assignment.substr(equals + 1)};
}

std::vector<Assignment> parse_assignments(DeviceSession& device, VariableAccess& access,
                                          const std::vector<TypedValue>& typed, const std::string& language) {
  std::vector<Assignment> parsed;
  for (const auto& [name, text] : typed) {
    const std::wstring wide_name = existing_item(device.host(), name, host::kVariableRef, device.language());
    // Whether it is writable, and what it accepts, as the device's own values decide it.
    read_deciding_values(device, access, wide_name);
    // Looked up under the values the session holds, not those the request sets; limits are judged
    // later, in value_refusals, once all assignments are parsed.
    auto def = device.definitions().variable(wide_name, device.values());
    if (!def) throw BadInput("the component does not describe " + name);
    if (!def->writable) throw BadInput(say(Phrase::kReadOnly, language, {name}));
    // Converted to the device's form here, so that the later checks and the write both work on the
    // value the device will keep rather than on the typed one.
    host::Variant value = hart::as_device_keeps(*def, typed_value(*def, text, language));
    auto route = access.write_route(wide_name);
    if (!route) throw BadInput("no command of the device writes " + name);
    parsed.push_back({wide_name, value, *route});
  }
  return parsed;
}

// Works in two passes: the first only finds which values are refused, the second words them. A
// unit is read from the device between the two, and only for a refused value, so a request that
// fits costs no extra reads here.
std::vector<Refusal> value_refusals(DeviceSession& device, VariableAccess& access, ValueDisplay& display,
                                    const std::vector<Assignment>& assignments, const std::string& language,
                                    bool first_only) {
  // Points into the caller's assignments, which stay unchanged throughout the call.
  std::vector<const Assignment*> refused;
  {
    // Laid over in a block of its own, which ends before the unit reads below.
    LaidOverValues laid_over(device.values(), planned(assignments));
    for (const auto& a : assignments) {
      auto def = device.definitions().variable(a.name, device.values());
      if (!def) throw BadInput("the component does not describe " + qirhart::utf8(a.name));
      if (!hart::value_refusal(*def, a.value)) continue;
      refused.push_back(&a);
      if (first_only) break;
    }
  }
  std::vector<Refusal> refusals;
  for (const Assignment* a : refused) {
    if (auto unit = display.unit_variable(a->name); unit && !device.values().contains(*unit)) {
      try {
        access.read(*unit);
      } catch (const std::exception&) {
        // the limits are shown without their unit
      }
    }
    // Laid over afresh for each refusal, after its unit was read, and the definition is looked up
    // again so that the limits and the unit in the message come from the same set of values.
    LaidOverValues laid_over(device.values(), planned(assignments));
    auto def = device.definitions().variable(a->name, device.values());
    const auto why = hart::refusal_of(*def, a->value, display.unit(a->name, device.values()));
    refusals.push_back({a->name, why ? refusal_text(*why, language) : ""});
  }
  return refusals;
}

std::optional<Refusal> first_refusal(DeviceSession& device, VariableAccess& access, ValueDisplay& display,
                                     const std::vector<Assignment>& assignments, const std::string& language) {
  auto refusals = value_refusals(device, access, display, assignments, language, true);
  if (refusals.empty()) return std::nullopt;
  return std::move(refusals.front());
}

std::vector<Assignment> checked_assignments(DeviceSession& device, VariableAccess& access, ValueDisplay& shown,
                                            const std::vector<TypedValue>& typed, const std::string& language) {
  auto parsed = parse_assignments(device, access, typed, language);
  if (auto refusal = first_refusal(device, access, shown, parsed, language)) {
    // The message is built before the refusal is moved into the exception, since it needs the
    // reason.
    const std::string message = say(Phrase::kNotWritten, language, {refusal->reason});
    throw WriteRefused(message, std::move(*refusal));
  }
  return parsed;
}

std::vector<Assignment> checked_assignments(DeviceSession& device, VariableAccess& access, ValueDisplay& shown,
                                            const std::vector<std::string>& assignments, const std::string& language) {
  std::vector<TypedValue> typed;
  // All texts are split before the device is touched, so one malformed assignment ends the request
  // without a read.
  for (const auto& assignment : assignments) typed.push_back(split_assignment(assignment, language));
  return checked_assignments(device, access, shown, typed, language);
}

std::vector<std::string> range_warnings(DeviceSession& device, VariableAccess& access,
                                        const std::vector<Assignment>& assignments) {
  static const std::set<std::wstring> kRanges = {L"flow_range1_value", L"flow_range2_value", L"flow_upper_range_value",
                                                 L"flow_lower_range_value", L"low_flow_cutoff"};
  // A request that sets none of these returns here, before any read.
  if (std::none_of(assignments.begin(), assignments.end(), [](const Assignment& a) { return kRanges.count(a.name); }))
    return {};
  hart::ValueStore& held = device.values();
  for (const wchar_t* name : {L"flow_units", L"flow_upper_sensor_limit", L"flow_minimum_span",
                              L"flow_lower_range_value", L"flow_range1_value", L"low_flow_cutoff"}) {
    if (held.contains(name)) continue;
    try {
      access.read(name);
    } catch (const std::exception&) {
      // what cannot be read is not warned about
    }
  }
  // Copied after the reads, so that it includes the limits just fetched; setting the requested
  // values in the copy leaves the session's own store as it was.
  hart::ValueStore planned = held;
  for (const auto& a : assignments) planned.set(a.name, a.value);
  const hart::Quantities quantities(device.definitions().unit_relations());
  // A device value as a number in the units the write leaves the device in.
  auto value = [&](const wchar_t* name) -> std::optional<double> {
    const host::Variant v = planned.get(name);
    if (!host::is_number(v)) return std::nullopt;
    // An assigned number is already in the units the write leaves, so it is returned as it is. A
    // held one is converted: a limit held as 36 m3/h counts as 10 when the request changes the
    // unit to l/s, and a requested range of 12 is then above it.
    for (const auto& a : assignments)
      if (a.name == name) return host::to_double(v);
    return quantities.in_units_of(name, host::to_double(v), held, planned);
  };
  // Printed as a float with the stream's default six significant digits, which hides conversion
  // noise.
  auto text = [](double number) {
    std::ostringstream out;
    out << static_cast<float>(number);
    return out.str();
  };
  std::vector<std::string> warnings;
  const auto upper = value(L"flow_range1_value"), lower = value(L"flow_lower_range_value");
  const auto limit = value(L"flow_upper_sensor_limit"), span = value(L"flow_minimum_span");
  const auto cutoff = value(L"low_flow_cutoff");
  // A value that could not be read or is no number is empty and drops the comparison. The
  // same_quantity test keeps a range equal to the limit, but for rounding, from being warned
  // about.
  if (upper && limit && *upper > *limit && !hart::same_quantity(*upper, *limit))
    warnings.push_back("the upper range value " + text(*upper) + " is above the sensor's upper limit " + text(*limit));
  // With an upper value of 10, a lower of 8 and a minimum span of 2.5, the span of 2 is warned
  // about.
  if (upper && lower && span && *upper - *lower < *span && !hart::same_quantity(*upper - *lower, *span))
    warnings.push_back("the span " + text(*upper - *lower) + " is below the sensor's minimum span " + text(*span));
  if (cutoff && upper && *cutoff > *upper)
    warnings.push_back("the low-flow cut-off " + text(*cutoff) + " is above the upper range value " + text(*upper));
  return warnings;
}

std::vector<WriteGroup> in_write_order(std::vector<WriteGroup> groups, ValueDisplay& display) {
  // Collects the unit variables of the values being written, whether or not the request sets them;
  // those it does not set match no group below.
  std::set<std::wstring> units;
  for (const auto& group : groups)
    for (const auto& entry : group.values)
      if (auto unit = display.unit_variable(entry.first)) units.insert(*unit);
  // The partition is stable, so groups keep their relative order on both sides. A group that
  // carries a unit together with other values moves forward whole.
  std::stable_partition(groups.begin(), groups.end(), [&](const WriteGroup& group) {
    return std::any_of(group.values.begin(), group.values.end(),
                       [&](const auto& entry) { return units.count(entry.first) != 0; });
  });
  return groups;
}

std::optional<ReachingChange> reaching_change(const std::vector<Assignment>& assignments) {
  for (const auto& a : assignments) {
    // Address 0 is passed over and the search goes on; the first nonzero one is reported.
    if (a.name != L"polling_address" || host::to_double(a.value) == 0) continue;
    // Cast to a whole number first, since std::to_string of a double would give "5.000000" where
    // the message and the --address option need "5".
    const std::string address = std::to_string(static_cast<long>(host::to_double(a.value)));
    return ReachingChange{
        address,
        "polling address " + address +
            " puts the device in multidrop mode: its loop current is parked at 4 mA, and afterwards it answers only "
            "at address " +
            address + " (--address " + address + ")"};
  }
  return std::nullopt;
}

}  // namespace qirhost
