/*
 * Turns values the host holds into text an engineer reads, and typed text back into values.
 * Constructing a ValueDisplay scans the session once and fills two maps from a variable to its
 * unit variable; later calls only look in them, while definitions and unit values are looked up
 * afresh each time. Both show and text format through value_text, mask through shown_value and
 * take the unit from unit; show returns the pieces, which line and change_line then join, and text
 * returns one string. The display keeps references to the session and the definitions, so both
 * must outlive it. typed_value stands apart and needs only a definition.
 */
#include "tools/qirhost/engine/value_display.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "qirhart/item_views.h"
#include "qirhart/runtime/value_format.h"
#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/dialogue/refusal_words.h"

namespace qirhost {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string shown_value(const std::wstring& name, const std::string& text) {
  return audit::is_secret(qirhart::utf8(name)) ? "(hidden)" : text;
}

ValueDisplay::ValueDisplay(DeviceSession& device) : ValueDisplay(device.host(), device.definitions()) {}

ValueDisplay::ValueDisplay(qirhart::Session& host, hart::Definitions& definitions)
    : host_(host), definitions_(definitions) {
  // A relation whose state cannot be computed, or whose unit is empty at this moment, is skipped
  // and not looked at again by this object. Where two relations name the same dependent, emplace
  // keeps the unit of the first.
  qirhart::Session& session = host_;
  for (const auto& item : session.items()) {
    if (item.kind != host::kUnitRelationRef) continue;
    auto relation = qirhart::computed_state<qirhart::UnitRelationState>(session, item.name, host::kUnitRelationRef);
    if (!relation || !relation->unit || relation->unit->empty()) continue;
    for (const auto& dependent : relation->dependents)
      if (dependent && !dependent->empty()) related_unit_.emplace(*dependent, *relation->unit);
  }
  auto parameters = qirhart::array_elements(session, L"variable_array");
  auto units = qirhart::array_elements(session, L"unit_array");
  // The two arrays are joined by index: a parameter at index 3 takes the unit variable at index 3
  // of the unit array, and one whose index the unit array lacks gets no entry.
  for (const auto& [index, name] : parameters)
    if (auto it = units.find(index); it != units.end()) array_unit_.emplace(name, it->second);
}

std::optional<std::wstring> ValueDisplay::unit_variable(const std::wstring& variable) {
  if (auto it = related_unit_.find(variable); it != related_unit_.end()) return it->second;
  if (auto it = array_unit_.find(variable); it != array_unit_.end()) return it->second;
  return std::nullopt;
}

std::optional<std::wstring> ValueDisplay::unit_to_read(const std::wstring& variable) {
  auto unit = unit_variable(variable);
  if (!unit) return std::nullopt;
  // Skipping the read works because unit_text falls back to the same single entry when the host
  // holds no value. A unit variable without a definition is still returned.
  auto def = definitions_.variable(*unit, host_.values());
  if (def && def->entries.size() == 1) return std::nullopt;
  return unit;
}

std::string ValueDisplay::unit_text(const std::wstring& unit_variable, const hart::ValueStore& values) {
  auto def = definitions_.variable(unit_variable, values);
  if (!def) return {};
  const host::Variant value = values.get(unit_variable);
  // A unit variable with a single entry names its unit whatever the device said.
  if (host::is_empty(value) && def->entries.size() == 1) return trimmed(qirhart::utf8(def->entries.front().second));
  for (const auto& [code, text] : def->entries)
    if (host::equal_values(value, code)) return trimmed(qirhart::utf8(text));
  // A held code that matches no entry still shows, so code 57 gives "unit 57"; with no value held
  // the unit stays blank.
  return host::is_empty(value) ? "" : "unit " + std::to_string(static_cast<long>(host::to_double(value)));
}

// Gives the bare value: masking and the unit are left to the callers.
std::string ValueDisplay::value_text(const hart::VariableDef& def, const host::Variant& value) {
  if (host::is_empty(value)) return "(no value)";
  switch (def.type.kind) {
    case hart::TypeKind::Enumerated: {
      const auto code = static_cast<std::int32_t>(host::to_double(value));
      for (const auto& [entry, text] : def.entries)
        if (entry == code)
          return trimmed(qirhart::utf8(text)).empty()
                     ? std::to_string(code)
                     : trimmed(qirhart::utf8(text)) + " (" + std::to_string(code) + ")";
      return std::to_string(code);
    }
    // The hex form always leads, so bits without an entry still show. With entries 1 "Low" and 4
    // "High", a value of 5 gives "0x05 (Low; High)", and a value of 8 gives "0x08".
    case hart::TypeKind::BitEnumerated: {
      const auto bits = static_cast<std::int32_t>(host::to_double(value));
      std::string set;
      for (const auto& [bit, text] : def.entries)
        if (bits & bit) set += (set.empty() ? "" : "; ") + qirhart::utf8(text);
      // The cast to unsigned makes a value with the top bit set print as its bit pattern, not with
      // a minus sign: -1 gives 0xFFFFFFFF.
      const std::string hex = fmt::format("0x{:02X}", static_cast<std::uint32_t>(bits));
      return set.empty() ? hex : hex + " (" + set + ")";
    }
    case hart::TypeKind::PackedAscii:
    // The value must hold text here; std::get throws std::bad_variant_access for another
    // alternative.
    case hart::TypeKind::Date: return qirhart::utf8(std::get<host::WText>(value));
    case hart::TypeKind::Float:
      return trimmed(qirhart::utf8(qirhart::runtime::format_value(value, def.display_format)));
    default: {
      // Whole numbers without a format of their own show whole, not in "%G"'s exponent form.
      std::wstring format = def.display_format;
      // Under "%G" 1234567 would read 1.23457E+06; this branch gives 1234567.
      if (format.empty() || format == L"%G" || format == L"G")
        return std::to_string(static_cast<long long>(host::to_double(value)));
      return trimmed(qirhart::utf8(qirhart::runtime::format_value(value, format)));
    }
  }
}

Shown ValueDisplay::show(const std::wstring& variable) {
  Shown shown;
  shown.name = qirhart::utf8(variable);
  auto def = definitions_.variable(variable, host_.values());
  if (!def) {
    shown.value = qirhart::utf8(qirhart::runtime::format_value(host_.values().get(variable), L"%G"));
    return shown;
  }
  shown.label = trimmed(qirhart::utf8(def->label));
  shown.valid = def->valid;
  // Carried along because line and change_line are static and have no definitions to ask when they
  // word the validity mark.
  shown.language = definitions_.language();
  const host::Variant value = host_.values().get(variable);
  // An empty value skips the mask, since what shows is the host's own wording: a write-only
  // variable is told apart from a readable one that has no value yet.
  if (host::is_empty(value))
    shown.value = def->readable ? value_text(*def, value) : say(Phrase::kWriteOnly, shown.language);
  else
    shown.value = shown_value(variable, value_text(*def, value));
  shown.unit = unit(variable, host_.values());
  return shown;
}

// The first source found decides, even if its text comes out blank: a variable named by a relation
// whose unit has no value shows no unit, and its own unit text is not tried.
std::string ValueDisplay::unit(const std::wstring& variable, const hart::ValueStore& values) {
  if (auto it = related_unit_.find(variable); it != related_unit_.end()) return unit_text(it->second, values);
  auto def = definitions_.variable(variable, values);
  if (def && !def->unit.empty()) return trimmed(qirhart::utf8(def->unit));
  if (auto it = array_unit_.find(variable); it != array_unit_.end()) return unit_text(it->second, values);
  return {};
}

std::string ValueDisplay::text(const std::wstring& variable, const host::Variant& value) {
  return text(variable, value, host_.values());
}

std::string ValueDisplay::text(const std::wstring& variable, const host::Variant& value,
                               const hart::ValueStore& values) {
  auto def = definitions_.variable(variable, values);
  std::string shown = def ? value_text(*def, value) : qirhart::value_text(value);
  if (!host::is_empty(value)) shown = shown_value(variable, shown);
  std::string in = unit(variable, values);
  return in.empty() ? shown : shown + " " + in;
}

namespace {

// The unit is added once, after the new value, so the text passed as before must already carry its
// own, as the result of text does.
std::string line_with(const Shown& shown, const std::string& before) {
  std::string out = shown.label.empty() ? shown.name : shown.label + " (" + shown.name + ")";
  out += ": " + before + shown.value;
  if (!shown.unit.empty()) out += " " + shown.unit;
  if (!shown.valid) out += say(Phrase::kNotValid, shown.language);
  return out;
}

}  // namespace

std::string ValueDisplay::line(const Shown& shown) { return line_with(shown, ""); }

std::string ValueDisplay::change_line(const Shown& after, const std::string& before) {
  return line_with(after, before + " -> ");
}

host::Variant typed_value(const hart::VariableDef& def, const std::string& typed, const std::string& language) {
  std::string text = typed;
  // One pair of quotes is removed for every kind, so "10" in quotes is still the number 10. The
  // size check keeps a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  const std::string name = qirhart::utf8(def.name);
  auto number = [&]() -> std::optional<double> {
    // Without this check empty text would pass as 0, because strtod stops at once on the
    // terminator. Trailing characters fail the test below, so "2.5x" is no number.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return d;
  };
  auto whole = [&]() -> std::optional<std::int32_t> {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // 0x.. for bit values; a leading zero is no octal sign to an engineer.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long long n = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    // Input too long for strtoll comes back as the limit of long long, which this range check
    // rejects as well.
    if (*end != '\0' || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(n);
  };
  switch (def.type.kind) {
    case hart::TypeKind::Float:
      if (auto d = number()) return *d;
      throw BadInput(say(Phrase::kNoNumberFor, language, {typed, name}));
    case hart::TypeKind::PackedAscii:
    case hart::TypeKind::Date: return qirhart::wide(text);
    case hart::TypeKind::Enumerated:
      // A number wins over an entry's text and is not compared with the entries here: "99" returns
      // 99 even if no entry has that code.
      if (auto n = whole()) return *n;
      if (auto code = qirhart::entry_code(text, def.entries)) return *code;
      throw BadInput(
          say(Phrase::kNotAnEntry, language, {typed, name, refusal_text(hart::none_of_the_entries(def), language)}));
    default:
      if (auto n = whole()) return *n;
      if (auto d = number()) {
        // Catches whole numbers that strtoll cannot read to the end: "1e3" becomes the 32-bit
        // integer 1000, while "2.5" and "3000000000" go on as doubles.
        if (*d == std::trunc(*d) && *d >= INT32_MIN && *d <= INT32_MAX) return static_cast<std::int32_t>(*d);
        return *d;  // a fraction or a value beyond 32 bits: the value check says what fits
      }
      throw BadInput(say(Phrase::kNoNumberFor, language, {typed, name}));
  }
}

}  // namespace qirhost
