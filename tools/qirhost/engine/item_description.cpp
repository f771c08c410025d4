/*
 * Turns what the session holds about one item into a single JSON object, and that object into
 * indented text. find_any_item resolves typed text to a name and kind, describe_item picks the
 * builder for that kind, and description_text renders the finished object without going back to
 * the host. The variable builder also scans the registered items and the command definitions for
 * whatever refers to the variable. During that scan trial index values are written into the
 * session's value store, and the earlier state is put back after each indexed command.
 */
#include "tools/qirhost/engine/item_description.h"

#include <algorithm>

#include "qirhart/item_views.h"
#include "qirhart/runtime/language.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/json/dump.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/validity_reason.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/value_writer.h"

namespace qirhost {
namespace {

// find_any_item walks this order twice, first for names and then for labels, so the position
// decides which kind wins when two kinds share either one. A kind that is not listed here cannot
// be found by it.
constexpr std::int16_t kKindsInLookupOrder[] = {host::kVariableRef, host::kMethodRef,          host::kMenuRef,
                                                host::kCommandRef,  host::kRefreshRelationRef, host::kUnitRelationRef,
                                                host::kArrayRef,    host::kCollectionRef};

// An absent list and a list of absent names both give an empty array, so callers can store the
// result or loop over it without a check.
Json names_json(const std::optional<qirhart::ReferenceNames>& names) {
  Json list = Json::array();
  if (names)
    for (const auto& name : *names)
      if (name) list.push_back(qirhart::utf8(*name));
  return list;
}

// An entry without a name matches nothing; it is tested before it is dereferenced.
bool names_listed(const qirhart::ReferenceNames& names, const host::WText& name) {
  return std::any_of(names.begin(), names.end(), [&](const auto& n) { return n && *n == name; });
}

Json depends_on(qirhart::Session& host, const host::WText& name) {
  Json names = Json::array();
  for (const auto& looked_up : looked_up_values(host, name)) names.push_back(qirhart::utf8(looked_up));
  return names;
}

// The commands whose reply (read) or request (written) carries the variable; an indexed command at each
// index whose layout carries it.
void carrying_commands(hart::Definitions& definitions, hart::ValueStore& values, const host::WText& name, Json& read_by,
                       Json& written_by) {
  // Constants and index items do not count, so a command is not reported as writing a variable
  // that it sends only as its index.
  auto carries = [&](const std::vector<hart::DataItemDef>& items) {
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& item) { return !item.constant && !item.index && item.variable == name; });
  };
  // Without an index the entry is {"command": 9}, with one it is {"command": 9, "index": 2}.
  auto note = [&](Json& list, int number, const std::optional<std::int32_t>& index) {
    list.push_back(index ? Json{{"command", number}, {"index", *index}} : Json{{"command", number}});
  };
  for (int number : definitions.command_numbers()) {
    auto command = definitions.command(number, values);
    if (!command) continue;
    std::wstring index_variable;
    // An index item that names a variable makes this an indexed command; if the request has
    // several, the last one is varied below.
    for (const auto& item : command->request)
      if (item.index && !item.variable.empty()) index_variable = item.variable;
    if (index_variable.empty()) {
      if (carries(command->reply)) note(read_by, number, std::nullopt);
      if (carries(command->request)) note(written_by, number, std::nullopt);
      continue;
    }
    // The indexes to try come from the entries of the index variable's definition, so without a
    // definition the command adds nothing.
    auto index_def = definitions.variable(index_variable, values);
    if (!index_def) continue;
    // Whether the variable was held is remembered apart from its value: writing a value back for
    // one that was absent would leave an entry in the store that was not there before.
    const bool held = values.contains(index_variable);
    const host::Variant kept = values.get(index_variable);
    for (const auto& [value, text] : index_def->entries) {
      // The layout follows the values in the store, so the index is stored first and the
      // definition asked for again. With entries 0, 1 and 2 and the variable only in the reply for
      // 1, read_by gains a single line, for index 1.
      values.set(index_variable, value);
      auto layout = definitions.command(number, values);
      const std::int32_t index = value;
      if (layout && carries(layout->reply)) note(read_by, number, index);
      if (layout && carries(layout->request)) note(written_by, number, index);
    }
    // Has to happen before the next command is looked at, because its definition, and the values
    // shown later, are read from the same store.
    if (held)
      values.set(index_variable, kept);
    else
      values.erase(index_variable);
  }
}

// Computes the state of each registered menu to look at its entries. The match is by name alone, a
// menu that lists the item twice appears once, and a menu that only leads to it through a submenu
// is not reported.
Json menus_listing(qirhart::Session& host, const host::WText& name, const std::string& language) {
  Json menus = Json::array();
  for (const auto& item : host.items()) {
    if (item.kind != host::kMenuRef) continue;
    auto menu = qirhart::computed_state<qirhart::MenuState>(host, item.name, host::kMenuRef);
    if (!menu) continue;
    const bool lists = std::any_of(menu->items.begin(), menu->items.end(), [&](const auto& entry) {
      return entry.ref && entry.ref->name && *entry.ref->name == name;
    });
    if (lists) menus.push_back({{"name", qirhart::utf8(item.name)}, {"label", text_in(menu->label, language)}});
  }
  return menus;
}

// Reads each relation from both of its sides. For a refresh relation with trigger a and refresh
// list b, c, describing a gives a_change_reads_again with b and c, while describing b gives
// read_again_after_a_change_of with a. In a unit relation the unit variable gets unit_of and a
// dependent gets unit_variable.
Json relations_json(qirhart::Session& host, const host::WText& name) {
  Json out = Json::object();
  Json read_again = Json::array(), read_again_after = Json::array();
  for (const auto& item : host.items()) {
    if (item.kind == host::kRefreshRelationRef) {
      auto r = qirhart::computed_state<qirhart::RefreshRelationState>(host, item.name, item.kind);
      if (!r) continue;
      if (names_listed(r->triggers, name))
        for (const auto& n : names_json(r->refresh)) read_again.push_back(n);
      if (names_listed(r->refresh, name))
        for (const auto& n : names_json(r->triggers)) read_again_after.push_back(n);
    } else if (item.kind == host::kUnitRelationRef) {
      auto r = qirhart::computed_state<qirhart::UnitRelationState>(host, item.name, item.kind);
      if (!r || !r->unit) continue;
      if (*r->unit == name) out["unit_of"] = names_json(r->dependents);
      if (names_listed(r->dependents, name)) out["unit_variable"] = qirhart::utf8(*r->unit);
    }
  }
  // Empty lists are left out, so an item without relations yields an empty object, which the text
  // form then drops.
  if (!read_again.empty()) out["a_change_reads_again"] = read_again;
  if (!read_again_after.empty()) out["read_again_after_a_change_of"] = read_again_after;
  return out;
}

// Enumeration entries and bits share one shape. A missing value becomes null rather than 0, since
// 0 can be a real entry.
Json entries_json(const qirhart::TypeState& type, const std::string& language) {
  Json entries = Json::array();
  for (const auto& entry : type.entries)
    entries.push_back({{"value", entry.value ? Json(*entry.value) : Json()},
                       {"text", text_in(entry.description, language)},
                       {"help", text_in(entry.help, language)}});
  for (const auto& bit : type.bits)
    entries.push_back({{"value", bit.value ? Json(*bit.value) : Json()},
                       {"text", text_in(bit.description, language)},
                       {"help", text_in(bit.help, language)}});
  return entries;
}

Json variable_json(qirhart::Session& host, hart::Definitions& definitions, const host::WText& name,
                   const std::string& language, bool with_value) {
  const Json depends = depends_on(host, name);
  qirhart::SessionDefinitions shown_in(host, language);  // the value's text and unit in the language asked
  ValueDisplay display(host, shown_in);
  Json out = variable_attributes(host, shown_in, display, name, language);
  // variable_attributes sets the label whenever the variable has a computed state, so an empty
  // result means there is none. The unchecked uses of state further down rely on this return.
  if (out.empty()) return out;
  auto state = qirhart::computed_state<qirhart::VariableState>(host, name, host::kVariableRef);
  out["depends_on"] = depends;
  if (with_value) {
    const Shown shown = display.show(name);
    out["value"] = shown.value;
  }
  Json read_by = Json::array(), written_by = Json::array();
  carrying_commands(definitions, host.values(), name, read_by, written_by);
  out["read_by"] = read_by;
  out["written_by"] = written_by;
  out["menus"] = menus_listing(host, name, language);
  out["edit_actions"] = names_json(state->edit_actions);
  out["read_actions"] = names_json(state->read_actions);
  out["relations"] = relations_json(host, name);
  return out;
}

Json method_json(qirhart::Session& host, const host::WText& name, const std::string& language) {
  Json out;
  auto state = qirhart::computed_state<qirhart::MethodState>(host, name, host::kMethodRef);
  if (!state) return out;
  out["label"] = text_in(state->label, language);
  out["help"] = text_in(state->help, language);
  out["valid"] = state->valid;
  out["menus"] = menus_listing(host, name, language);
  return out;
}

Json menu_json(qirhart::Session& host, const host::WText& name, const std::string& language) {
  Json out;
  auto state = qirhart::computed_state<qirhart::MenuState>(host, name, host::kMenuRef);
  if (!state) return out;
  out["label"] = text_in(state->label, language);
  Json entries = Json::array();
  for (const auto& entry : state->items) {
    // Entries that refer to no named item are skipped. A reference without a kind passes -1, which
    // kind_word answers with "item".
    if (!entry.ref || !entry.ref->name) continue;
    entries.push_back({{"name", qirhart::utf8(*entry.ref->name)}, {"kind", kind_word(entry.ref->kind.value_or(-1))}});
  }
  out["entries"] = entries;
  out["menus"] = menus_listing(host, name, language);
  return out;
}

}  // namespace

// There is no default case, so a compiler that warns about unhandled enumerators will point here
// when one is added. A number cast from outside the enumeration falls through to "unknown".
const char* type_name(host::TypeKind kind) {
  switch (kind) {
    case host::TypeKind::Float: return "float";
    case host::TypeKind::Integer: return "integer";
    case host::TypeKind::Unsigned: return "unsigned";
    case host::TypeKind::Enumerated: return "enumeration";
    case host::TypeKind::BitEnumerated: return "bits";
    case host::TypeKind::Index: return "index";
    case host::TypeKind::PackedAscii: return "packed ASCII";
    case host::TypeKind::Date: return "date";
  }
  return "unknown";
}

// An exact name of any listed kind wins over a label of any kind, because all names are tried
// before the first label. Among labels the first kind with a match settles it: one item is
// returned, several throw, and later kinds are not consulted.
DescribedItem find_any_item(qirhart::Session& host, const std::string& name, const std::string& language) {
  const host::WText wide_name = qirhart::wide(name);
  for (std::int16_t kind : kKindsInLookupOrder)
    if (host.item(wide_name, kind)) return {wide_name, kind};
  // A label: of the first kind that has it, and of one item there.
  std::vector<KnownItem> known;
  for (std::int16_t kind : kKindsInLookupOrder) {
    // Kinds other than variable, method and menu come back without labels. They cannot match here,
    // but their names still join the suggestions collected in known.
    const auto of_kind = known_items(host, kind, language);
    const auto names = labelled(name, of_kind);
    if (names.size() == 1) return {qirhart::wide(names.front()), kind};
    if (names.size() > 1) throw shared_label(name, names, language);
    known.insert(known.end(), of_kind.begin(), of_kind.end());
  }
  // The kind -1 matches no case in the wording by kind, so the message speaks of an item in
  // general.
  throw unknown_name(name, -1, known, language);
}

Json variable_attributes(qirhart::Session& host, hart::Definitions& definitions, ValueDisplay& display,
                         const host::WText& name, const std::string& language) {
  Json out;
  auto state = qirhart::computed_state<qirhart::VariableState>(host, name, host::kVariableRef);
  if (!state) return out;
  const std::string unit = display.unit(name, host.values());
  out["label"] = text_in(state->label, language);
  out["help"] = text_in(state->help, language);
  if (state->type) {
    const auto& type = *state->type;
    // The cast does not check the number; type_name deals with one outside the enumeration, and an
    // absent kind is handled here.
    out["type"] = type.kind ? type_name(static_cast<host::TypeKind>(*type.kind)) : "unknown";
    if (type.size) out["size"] = *type.size;
    if (type.display_format) out["display_format"] = qirhart::utf8(*type.display_format);
    if (type.edit_format) out["edit_format"] = qirhart::utf8(*type.edit_format);
  }
  // The key is present even when there is no unit: the null is printed as "-" in the text form.
  out["unit"] = unit.empty() ? Json() : Json(unit);
  // One bound is enough for a range. With only a maximum of 10 and the unit mA, the object holds
  // max 10 and unit mA and has no min key.
  if (auto def = definitions.variable(name, host.values()); def && (def->min || def->max)) {
    Json range = Json::object();
    if (def->min) range["min"] = *def->min;
    if (def->max) range["max"] = *def->max;
    if (!unit.empty()) range["unit"] = unit;
    out["range"] = range;
  }
  if (state->type && (!state->type->entries.empty() || !state->type->bits.empty()))
    out[state->type->bits.empty() ? "entries" : "bits"] = entries_json(*state->type, language);
  out["readable"] = state->readable;
  out["writable"] = state->writable;
  out["valid"] = state->valid;
  // Why, where another value would make it valid: what a greyed value tells the engineer.
  if (!state->valid)
    if (const std::string why = why_not_valid(host, name, language); !why.empty()) out["validity"] = why;
  return out;
}

Json describe_item(qirhart::Session& host, hart::Definitions& definitions, const DescribedItem& item,
                   const std::string& language, bool with_value) {
  Json out{{"name", qirhart::utf8(item.name)}, {"kind", kind_word(item.kind)}};
  Json details;
  switch (item.kind) {
    case host::kVariableRef: details = variable_json(host, definitions, item.name, language, with_value); break;
    case host::kMethodRef: details = method_json(host, item.name, language); break;
    case host::kMenuRef: details = menu_json(host, item.name, language); break;
    default:
      // The remaining kinds are shown as the dump shows them. The item is computed first so that
      // its state is there to read, and it must exist, because the lookup result is dereferenced
      // unchecked; an item from find_any_item meets this.
      host.compute(item.name);
      details = item_json(*host.item(item.name, item.kind));
      // Both keys are already in out, and the merge below would overwrite them with the dump's
      // own.
      details.erase("name");
      details.erase("kind");
      break;
  }
  // An item without a computed state has empty details, which add nothing and leave just the name
  // and the kind.
  for (auto& [key, value] : details.items()) out[key] = value;
  return out;
}

namespace {

// Strings are returned bare because dump would put quotes round them; numbers do go through dump.
std::string field_text(const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  return value.dump();
}

// Empty strings are skipped: {"value": 1, "text": "On", "help": ""} becomes "value 1; text On".
std::string inline_object(const Json& object) {
  std::string line;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string() && value.get<std::string>().empty()) continue;
    line += (line.empty() ? "" : "; ") + key + " " + (value.is_primitive() ? field_text(value) : value.dump());
  }
  return line;
}

// Calls itself for nested objects with two more blanks of indent, and skips empty objects and
// arrays together with their key. {"range": {"min": 0, "max": 10}} gives "range:" and below it "
// min: 0" and "  max: 10". Underscores in these keys become blanks, so read_by is printed as "read
// by".
void print_fields(const Json& object, const std::string& indent, std::string& out) {
  for (const auto& [key, value] : object.items()) {
    std::string label = key;
    std::replace(label.begin(), label.end(), '_', ' ');
    if (value.is_object()) {
      if (value.empty()) continue;
      out += indent + label + ":\n";
      print_fields(value, indent + "  ", out);
    } else if (value.is_array()) {
      if (value.empty()) continue;
      // Only an array made up entirely of plain values goes on one line, joined by commas. One
      // object in it is enough to give each element its own line with a dash.
      if (std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_primitive(); })) {
        std::string line;
        for (const auto& v : value) line += (line.empty() ? "" : ", ") + field_text(v);
        out += indent + label + ": " + line + "\n";
      } else {
        out += indent + label + ":\n";
        for (const auto& v : value) out += indent + "  - " + (v.is_object() ? inline_object(v) : v.dump()) + "\n";
      }
    } else {
      out += indent + label + ": " + field_text(value) + "\n";
    }
  }
}

}  // namespace

std::string description_text(const Json& description) {
  std::string out;
  print_fields(description, "", out);
  return out;
}

}  // namespace qirhost
