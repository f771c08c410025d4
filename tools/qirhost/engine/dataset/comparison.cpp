/*
 * Compares two data sets by what the device would store, not by what the files say. Each side is
 * first judged by the component under its own values; then every name held by either side is
 * compared, and the differences are split into those in effect and those valid on neither side.
 * Those in effect are finally put into the order of the printed menus. Judging works through the
 * shared definitions object, so the two sides are judged one after the other.
 */
#include "tools/qirhost/engine/dataset/comparison.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dataset/component_value_check.h"
#include "tools/qirhost/engine/dataset/download_order.h"

namespace qirhost {
namespace {

// Brings a text to its stored form: "pump 7  " becomes "PUMP 7". Leading blanks stay, since only
// trailing ones are padding. Anything that is not a text gives an empty string.
std::wstring as_packed_ascii(const host::Variant& value) {
  const auto* text = std::get_if<host::WText>(&value);
  if (!text) return {};
  std::wstring held = *text;
  while (!held.empty() && held.back() == L' ') held.pop_back();
  // The limit to ASCII leaves other characters unchanged and keeps the argument within what
  // toupper accepts.
  for (auto& c : held)
    if (c < 0x80) c = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
  return held;
}

std::string trimmed_label(const std::wstring& label) {
  std::string text = qirhart::utf8(label);
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void compare_identity(const DataSetDevice& a, const DataSetDevice& b, std::vector<IdentityDifference>& out) {
  // Compared in 64 bits, because a device ID may be larger than a signed 32-bit number.
  auto number = [&](const char* key, const char* label, std::int64_t x, std::int64_t y) {
    if (x != y) out.push_back({key, label, x, y});
  };
  number("manufacturer_id", "Manufacturer", a.manufacturer_id, b.manufacturer_id);
  number("device_type", "Device type", a.device_type, b.device_type);
  number("device_id", "Device ID", a.device_id, b.device_id);
  if (as_packed_ascii(qirhart::wide(a.tag)) != as_packed_ascii(qirhart::wide(b.tag)))
    out.push_back({"tag", "Tag", a.tag, b.tag});
  number("universal_revision", "Universal revision", a.universal_revision, b.universal_revision);
  number("transmitter_revision", "Transmitter revision", a.transmitter_revision, b.transmitter_revision);
  number("software_revision", "Software revision", a.software_revision, b.software_revision);
}

// Every variable either side holds, in A's order and then B's.
std::vector<std::wstring> all_names(const DataSet& a, const DataSet& b) {
  std::vector<std::wstring> names;
  std::set<std::wstring> seen;
  for (const auto* side : {&a, &b})
    for (const auto& value : side->values)
      if (seen.insert(value.name).second) names.push_back(value.name);
  return names;
}


std::optional<DataSetValue> value_of(const DataSet& data_set, const std::wstring& name) {
  const DataSetValue* found = data_set.find(name);
  return found ? std::optional<DataSetValue>(*found) : std::nullopt;
}

// A name the side does not hold counts as not valid there, so a value held by one side alone is in
// effect only if that side's verdict says so.
bool valid_in(const std::vector<ValueVerdict>& verdicts, const std::wstring& name) {
  for (const auto& verdict : verdicts)
    if (verdict.name == name) return verdict.valid;
  return false;
}

}  // namespace

// Context values go in too, because units and validity can depend on them.
hart::ValueStore values_of(const DataSet& data_set) {
  hart::ValueStore values;
  for (const auto& value : data_set.values) values.set(value.name, value.value);
  return values;
}

bool same_quantity_as_stored(const hart::VariableDef& def, const hart::Quantities& quantities, const host::Variant& a,
                             const hart::ValueStore& a_units, const host::Variant& b, const hart::ValueStore& b_units) {
  // Only numbers of a floating-point variable that has a unit variable are converted. With A
  // holding 1.5 in metres and B 1500 in millimetres, B becomes 1.5 and the two are equal. If the
  // conversion gives no result, the plain comparison below decides.
  if (def.type.kind == hart::TypeKind::Float && host::is_number(a) && host::is_number(b) && quantities.unit_of(def.name)) {
    if (auto b_in_a = quantities.in_units_of(def.name, host::to_double(b), b_units, a_units))
      return hart::same_quantity(static_cast<float>(host::to_double(a)), static_cast<float>(*b_in_a));
  }
  return same_as_stored(def, a, b);
}

bool same_as_stored(const hart::VariableDef& def, const host::Variant& a, const host::Variant& b) {
  // Settled before any conversion to a number: an empty value equals only another empty one.
  if (host::is_empty(a) || host::is_empty(b)) return host::is_empty(a) && host::is_empty(b);
  switch (def.type.kind) {
    // Narrowing both sides makes 0.1 and 0.10000000149011612 equal, as both give the same
    // single-precision number.
    case hart::TypeKind::Float: return static_cast<float>(host::to_double(a)) == static_cast<float>(host::to_double(b));
    case hart::TypeKind::PackedAscii: return as_packed_ascii(a) == as_packed_ascii(b);
    default: return host::equal_values(a, b);
  }
}

Comparison compare_data_sets(const DataSet& a, const DataSet& b, const std::vector<PrintedMenu>& printed,
                             hart::Definitions& definitions) {
  Comparison comparison;
  compare_identity(a.device, b.device, comparison.identity);

  std::vector<ValueDifference> differing;
  // The definition is looked up without values because only its name, type and label are used
  // here; validity comes from the verdicts.
  const hart::ValueStore none;
  const hart::ValueStore a_values = values_of(a), b_values = values_of(b);
  const hart::Quantities quantities(definitions.unit_relations());
  const std::vector<ValueVerdict> a_verdicts = judge_values(a, definitions), b_verdicts = judge_values(b, definitions);
  for (const auto& name : all_names(a, b)) {
    ValueDifference difference{name, {}, std::nullopt, false, value_of(a, name), value_of(b, name)};
    // A data set keeps the lock codes only when asked to: one without them says nothing of the codes.
    if (is_lock_code(name) && (!difference.a || !difference.b)) continue;
    auto def = definitions.variable(name, none);
    if (difference.a && difference.b) {
      // Without a definition there is no type or unit to go by, so the values are compared as they
      // are.
      const bool same = def ? same_quantity_as_stored(*def, quantities, difference.a->value, a_values,
                                                      difference.b->value, b_values)
                            : host::equal_values(difference.a->value, difference.b->value);
      if (same) continue;
    } else if (!difference.a && !difference.b) {
      continue;
    }
    difference.label = def ? trimmed_label(def->label) : "";
    if (difference.label.empty()) difference.label = qirhart::utf8(name);
    difference.context = (difference.a && difference.a->context) || (difference.b && difference.b->context);
    // Being valid on one side is enough to count as a difference. Values marked as context are
    // always judged valid, so a side that holds one as context keeps it out of this list.
    if (!valid_in(a_verdicts, name) && !valid_in(b_verdicts, name)) {
      comparison.not_in_effect.push_back(std::move(difference));
      continue;
    }
    differing.push_back(std::move(difference));
  }

  // Printed menus in order, each variable where it is listed first; then the rest; context values last.
  auto take = [&](auto&& wanted, const std::optional<std::string>& menu) {
    // Moves the matching differences to the result. The cleared name marks an entry as taken, so
    // later passes skip it and no difference is listed twice.
    for (auto& difference : differing)
      if (!difference.name.empty() && wanted(difference)) {
        difference.menu = menu;
        comparison.values.push_back(std::move(difference));
        difference.name.clear();
      }
  };
  // Four passes give the order. With menus M1 (x, y) and M2 (y, z) and the differences z, y, q,
  // the result is y under M1, z under M2, then q without a menu.
  std::set<std::wstring> listed;
  for (const auto& menu : printed)
    for (const auto& variable : menu.variables)
      if (listed.insert(variable).second)
        take([&](const ValueDifference& d) { return !d.context && d.name == variable; }, menu.label);
  take([](const ValueDifference& d) { return !d.context; }, std::nullopt);
  // Context values follow the same menu order. No set of seen names is needed, since an entry
  // taken under an earlier menu no longer matches.
  for (const auto& menu : printed)
    for (const auto& variable : menu.variables)
      take([&](const ValueDifference& d) { return d.name == variable; }, menu.label);
  take([](const ValueDifference&) { return true; }, std::nullopt);
  return comparison;
}

}  // namespace qirhost
