// A variable as the engineer sees it: label, value in its display format (enumerations by their text),
// unit and validity. The unit comes from the unit relation that names the variable, else from the
// variable's own unit text, else from the unit array at the variable's index in the parameter index map.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tools/qirhost/engine/device_session.h"

namespace qirhost {

struct Shown {
  std::string name;
  std::string label;
  std::string value;
  std::string unit;
  bool valid = true;
  std::string language = "en";  // of the texts, and of the host's words beside them
};

class ValueDisplay {
 public:
  explicit ValueDisplay(DeviceSession& device);
  // Without a device: the values are those the session holds (a data set's).
  ValueDisplay(qirhart::Session& host, hart::Definitions& definitions);

  // The unit variable of `variable` (relation or unit array), if it has one.
  std::optional<std::wstring> unit_variable(const std::wstring& variable);
  // The unit variable whose value the device must give for the unit to be shown: none where a unit
  // variable has a single entry, which names the unit whatever the device holds.
  std::optional<std::wstring> unit_to_read(const std::wstring& variable);
  Shown show(const std::wstring& variable);
  // The unit the variable is shown in when the host holds `values` ("" when it has none).
  std::string unit(const std::wstring& variable, const hart::ValueStore& values);
  // A value of the variable as the engineer reads it, with its unit: "2.50 s", "Cum/h (16)".
  std::string text(const std::wstring& variable, const host::Variant& value);
  // The same when the host holds `values` (a data set's, say), which decide the format and the unit.
  std::string text(const std::wstring& variable, const host::Variant& value, const hart::ValueStore& values);
  // "PV (flow_value): 27.123 Cum/h", with " [not valid]" (in the shown language) for an invalid variable.
  static std::string line(const Shown& shown);
  // The same after a change from `before` (its value and unit): "PV Damp (flow_damping_value): 1.00 s -> 2.50 s".
  static std::string change_line(const Shown& after, const std::string& before);

 private:
  std::string value_text(const hart::VariableDef& def, const host::Variant& value);
  std::string unit_text(const std::wstring& unit_variable, const hart::ValueStore& values);

  qirhart::Session& host_;
  hart::Definitions& definitions_;
  std::map<std::wstring, std::wstring> related_unit_;  // dependent to unit variable (unit relations)
  std::map<std::wstring, std::wstring> array_unit_;    // parameter to unit variable (unit array)
};

// The text of a value as the host prints it anywhere: the lock codes' values never are ("(hidden)"). Every
// text ValueDisplay makes has passed through it.
std::string shown_value(const std::wstring& name, const std::string& text);

// A value typed for a variable of this type: numbers for numeric kinds, an entry's number or text for an
// enumeration, text (quotes optional) for packed ASCII and dates. Throws BadInput (in `language`) for
// text that is none of these; whether the value fits the variable is hart::value_refusal's to say.
host::Variant typed_value(const hart::VariableDef& def, const std::string& text, const std::string& language = "en");

}  // namespace qirhost
