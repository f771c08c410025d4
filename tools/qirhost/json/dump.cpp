/*
 * Turns the objects a session holds into one JSON document and that document into text.
 * dump_document has the session compute everything, then writes identity, registry, the command
 * and relation lists, one section per item kind and the log. item_json picks the builder for an
 * item by its class, and the builders share small helpers for optional values, references and
 * flags. Objects point at each other by name rather than by nesting, so the output stays finite
 * even where menus or relations form a loop. Missing data shows as null or an empty list instead
 * of ending the dump.
 */
#include "tools/qirhost/json/dump.h"

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"
#include "qirhart/text.h"
#include "tools/qirhost/json/value_json.h"

namespace qirhost {
namespace {

// The host objects the document shows, as the component filled them.
using qirhart::Array;
using qirhart::ArrayElement;
using qirhart::ArrayElementList;
using qirhart::BitEnumValue;
using qirhart::Collection;
using qirhart::CollectionMember;
using qirhart::CollectionMemberList;
using qirhart::Command;
using qirhart::concrete;
using qirhart::DataItem;
using qirhart::DataItemList;
using qirhart::EnumValue;
using qirhart::FlagSet;
using qirhart::IndexValueList;
using qirhart::ItemObject;
using qirhart::ItemRef;
using qirhart::ItemRefList;
using qirhart::Menu;
using qirhart::MenuItem;
using qirhart::MenuItemList;
using qirhart::Method;
using qirhart::NameList;
using qirhart::OutputClass;
using qirhart::OutputClassEntry;
using qirhart::RefreshRelation;
using qirhart::ResponseCode;
using qirhart::ResponseCodeList;
using qirhart::StatusClass;
using qirhart::Transaction;
using qirhart::true_flags;
using qirhart::UnitRelation;
using qirhart::utf8;
using qirhart::Variable;
using qirhart::VariableType;

// Null marks a value that was never set, which keeps it apart from a real 0 or false.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// An unset text gives null and an empty one gives "", so the two stay distinct in the dump.
Json text_json(const std::optional<host::WText>& text) { return text ? Json(utf8(*text)) : Json(nullptr); }

// Names the type a variant holds, for output beside its value. The switch has no default, which
// lets a compiler warn when a new enumerator lacks a case; the return after it covers values
// outside the enumeration.
const char* vt_name(const host::Variant& value) {
  switch (host::type_of(value)) {
    case host::VariantType::Empty: return "empty";
    case host::VariantType::UI1: return "ui1";
    case host::VariantType::I2: return "i2";
    case host::VariantType::I4: return "i4";
    case host::VariantType::R8: return "r8";
    case host::VariantType::Str: return "str";
  }
  return "empty";
}

// A reference as {"name", "kind"}; null for an empty one.
Json ref_json(const host::Ptr<host::IItemRef>& ref) {
  const auto* known = concrete<ItemRef>(ref);
  if (!known) return nullptr;
  return Json{{"name", text_json(known->name())}, {"kind", optional_json(known->kind())}};
}

// The name alone, for places where the kind is not shown. Null stands for a missing reference as
// well as for one without a name.
Json ref_name(const host::Ptr<host::IItemRef>& ref) {
  const auto* known = concrete<ItemRef>(ref);
  return known ? text_json(known->name()) : Json(nullptr);
}

// Keeps the order and length of the list: a reference without a name adds null instead of being
// dropped, so the third entry here is the third reference there.
Json ref_names(const std::vector<host::Ptr<host::IItemRef>>& refs) {
  Json names = Json::array();
  for (const auto& ref : refs) names.push_back(ref_name(ref));
  return names;
}

// Two classes can stand behind the same list pointer, so both are tried. When neither matches,
// null_when_unset decides the result: the actions of a variable show null, which differs from a
// list that is there but empty, while the relations show an empty array.
template <class List>
Json ref_list_names(const host::Ptr<List>& list, bool null_when_unset) {
  if (const auto* known = concrete<NameList>(list)) return ref_names(known->refs());
  if (const auto* known = concrete<ItemRefList>(list)) return ref_names(known->refs());
  return null_when_unset ? Json(nullptr) : Json::array();
}

Json flags_json(const FlagSet& flags) { return true_flags(flags); }

// A flag has three states: true, false and not set. Only the last one takes `otherwise`: with no
// entry for index 0 and otherwise true the answer is true, but an entry holding kFalse answers
// false. A stored value other than kFalse counts as true.
bool flag_or(const FlagSet& flags, std::int16_t index, bool otherwise) {
  auto found = flags.find(index);
  return found == flags.end() ? otherwise : found->second != host::kFalse;
}

// For a pointer to the item itself rather than to a reference to it. Gives an empty string when
// the object is not an ItemObject or has no reference value to take the name from.
std::string item_name_of(const host::Ptr<host::IObject>& object) {
  if (auto* item = dynamic_cast<ItemObject*>(object.get())) {
    if (auto ref = item->ref_value()) return utf8(ref->name);
  }
  return {};
}

// Each limit carries its own index because the map may have gaps: limits stored at 1 and 3 give
// two entries with index 1 and 3, where a plain array would show them as positions 0 and 1. The
// map's key order makes the output ascending.
Json limits_json(const std::map<std::int16_t, host::Variant>& limits) {
  Json list = Json::array();
  for (const auto& [index, value] : limits) {
    list.push_back(Json{{"index", index}, {"value", json_value(value)}, {"vt", vt_name(value)}});
  }
  return list;
}

// Null when there is no status class; one without output classes still gives an object, with an
// empty list. In an output's flags, index 0 is manual and index 1 is bad, and both read as false
// when not set.
Json status_class_json(const host::Ptr<host::IStatusClass>& status_class) {
  const auto* known = concrete<StatusClass>(status_class);
  if (!known) return nullptr;
  Json outputs = Json::array();
  if (const auto* list = concrete<OutputClass>(known->output_classes())) {
    for (const auto& entry : list->entries()) {
      const auto* output = concrete<OutputClassEntry>(entry);
      if (!output) continue;
      outputs.push_back(Json{{"kind", optional_json(output->kind())},
                             {"manual", flag_or(output->flags(), 0, false)},
                             {"bad", flag_or(output->flags(), 1, false)}});
    }
  }
  return Json{{"flags", flags_json(known->flags())}, {"output_classes", outputs}};
}

// Describes a variable's type whatever its kind: every key is present in each result, and those
// that do not apply stay null or empty. A reader can therefore look up a key without first testing
// the kind.
Json type_json(const host::Ptr<host::IVariableType>& type_object) {
  const auto* type = concrete<VariableType>(type_object);
  if (!type) return nullptr;
  Json entries = Json::array();
  // The value shown is the one the entry itself holds, not the key it is stored under, so an entry
  // whose value was never set shows null.
  for (const auto& [value, entry] : type->entries()) {
    const auto* known = concrete<EnumValue>(entry);
    if (!known) continue;
    entries.push_back(Json{{"value", optional_json(known->value())},
                           {"description", text_json(known->description())},
                           {"help", text_json(known->help())}});
  }
  Json bits = Json::array();
  for (const auto& [bit, entry] : type->bits()) {
    const auto* known = concrete<BitEnumValue>(entry);
    if (!known) continue;
    bits.push_back(Json{{"value", optional_json(known->value())},
                        {"description", text_json(known->description())},
                        {"help", text_json(known->help())},
                        {"status_class", status_class_json(known->status_class())}});
  }
  // Null means the type has no indexed array; an empty string means it has one whose name could
  // not be found.
  Json indexed_array = nullptr;
  if (type->indexed_array()) indexed_array = item_name_of(type->indexed_array());
  // Stays null without an index value list, whereas a list with no values gives an empty array.
  Json index_values = nullptr;
  if (const auto* list = concrete<IndexValueList>(type->index_values())) index_values = list->values();

  // The factor is a variant inside an optional, so it goes through json_value as the limits do,
  // not through optional_json.
  Json scaling = type->scaling_factor() ? json_value(*type->scaling_factor()) : Json(nullptr);
  return Json{{"kind", optional_json(type->kind())},
              {"size", optional_json(type->size())},
              {"scaling_factor", scaling},
              {"display_format", text_json(type->display_format())},
              {"edit_format", text_json(type->edit_format())},
              {"auxiliary_setting", optional_json(type->auxiliary_setting())},
              {"min", limits_json(type->min_values())},
              {"max", limits_json(type->max_values())},
              {"max_enum_value", optional_json(type->max_enum_value())},
              {"max_bit_value", optional_json(type->max_bit_value())},
              {"entries", entries},
              {"bits", bits},
              {"indexed_array", indexed_array},
              {"index_values", index_values}};
}

// Handling defaults to true for both flags, so a variable that says nothing about it shows as
// writable and readable; only an explicit kFalse turns one off. The action lists pass true to
// ref_list_names, so an unset list shows as null.
Json variable_json(const Variable& v) {
  return Json{
      {"label", text_json(v.label())},
      {"help", text_json(v.help())},
      {"unit", text_json(v.unit())},
      {"class", flags_json(v.classes()->flags())},
      {"handling", Json{{"writable", flag_or(v.handling(), 0, true)}, {"readable", flag_or(v.handling(), 1, true)}}},
      {"validity", v.validity() != host::kFalse},
      {"edit_actions", ref_list_names(v.edit_actions(), true)},
      {"read_actions", ref_list_names(v.read_actions(), true)},
      {"type", type_json(v.type())}};
}

// Lists the items of one request or reply in order. A missing list gives an empty array, the same
// as a list without items.
Json data_items_json(const host::Ptr<host::IDataItemList>& list) {
  Json items = Json::array();
  const auto* known = concrete<DataItemList>(list);
  if (!known) return items;
  for (const auto& object : known->items()) {
    const auto* item = concrete<DataItem>(object);
    if (!item) continue;
    // Kind 0 carries a constant, and the other kinds carry a reference with its mask, info and
    // index. An unset kind does not compare equal to 0, so it takes the second branch and shows as
    // kind null.
    if (item->kind() == 0) {
      items.push_back(Json{{"kind", 0}, {"constant", optional_json(item->constant())}});
    } else {
      items.push_back(Json{{"kind", optional_json(item->kind())},
                           {"ref", ref_json(item->reference())},
                           {"mask", optional_json(item->mask())},
                           {"info", item->info()},
                           {"index", item->index()}});
    }
  }
  return items;
}

// A command can have several transactions, each with its own number, request and reply, while the
// response codes belong to the command as a whole. An absent code list shows as an empty array.
Json command_json(const Command& c) {
  Json transactions = Json::array();
  for (const auto& object : c.transactions()->transactions()) {
    const auto* t = concrete<Transaction>(object);
    if (!t) continue;
    transactions.push_back(Json{{"number", optional_json(t->number())},
                                {"request", data_items_json(t->request())},
                                {"reply", data_items_json(t->reply())}});
  }
  Json codes = Json::array();
  if (const auto* list = concrete<ResponseCodeList>(c.response_codes())) {
    for (const auto& object : list->codes()) {
      const auto* code = concrete<ResponseCode>(object);
      if (!code) continue;
      codes.push_back(Json{{"value", optional_json(code->value())},
                           {"type", optional_json(code->type())},
                           {"description", text_json(code->description())},
                           {"help", text_json(code->help())}});
    }
  }
  return Json{{"number", optional_json(c.number())},
              {"operation", optional_json(c.operation())},
              {"transactions", transactions},
              {"response_codes", codes}};
}

// Items give only the name and kind of what they refer to. A submenu is not expanded here but
// found under its own name in the menus section, so menus that refer to each other cause no
// endless recursion.
Json menu_json(const Menu& m) {
  Json items = Json::array();
  if (const auto* list = concrete<MenuItemList>(m.items())) {
    for (const auto& object : list->items()) {
      const auto* item = concrete<MenuItem>(object);
      if (!item) continue;
      items.push_back(Json{{"ref", ref_json(item->reference())}, {"qualifiers", flags_json(item->qualifiers())}});
    }
  }
  return Json{{"label", text_json(m.label())}, {"items", items}};
}

Json method_json(const Method& m) {
  return Json{{"label", text_json(m.label())},
              {"help", text_json(m.help())},
              {"class", flags_json(m.classes()->flags())},
              {"validity", m.validity() != host::kFalse}};
}

// Both sides are names only, and an unset side shows as an empty array, not null.
Json refresh_json(const RefreshRelation& r) {
  return Json{{"refresh", ref_list_names(r.refresh_items(), false)},
              {"triggers", ref_list_names(r.trigger_items(), false)}};
}

Json unit_json(const UnitRelation& r) {
  return Json{{"unit", ref_name(r.unit_variable())}, {"dependents", ref_list_names(r.dependents(), false)}};
}

// Each element carries its own index, since its position in the list need not equal it.
Json array_json(const Array& a) {
  Json elements = Json::array();
  if (const auto* list = concrete<ArrayElementList>(a.elements())) {
    for (const auto& object : list->elements()) {
      const auto* e = concrete<ArrayElement>(object);
      if (!e) continue;
      elements.push_back(Json{{"index", optional_json(e->index())},
                              {"ref", ref_json(e->reference())},
                              {"description", text_json(e->description())},
                              {"help", text_json(e->help())}});
    }
  }
  return Json{{"label", text_json(a.label())}, {"help", text_json(a.help())}, {"elements", elements}};
}

Json collection_json(const Collection& c) {
  Json members = Json::array();
  if (const auto* list = concrete<CollectionMemberList>(c.members())) {
    for (const auto& object : list->members()) {
      const auto* m = concrete<CollectionMember>(object);
      if (!m) continue;
      members.push_back(Json{{"name", text_json(m->name())},
                             {"ref", ref_json(m->reference())},
                             {"description", text_json(m->description())},
                             {"help", text_json(m->help())}});
    }
  }
  return Json{{"label", text_json(c.label())}, {"help", text_json(c.help())}, {"members", members}};
}

// Only the dimensions go into the document, not the pixels.
Json picture_json(const host::Ptr<host::IPicture>& picture) {
  if (!picture) return nullptr;
  return Json{{"width", picture->Width()}, {"height", picture->Height()}, {"bits_per_pixel", picture->BitsPerPixel()}};
}

// Takes a callable instead of a picture because fetching the picture may itself throw: as a plain
// argument it would be evaluated before the try block was entered. Reading the dimensions happens
// inside the same block, so a failure there gives null too.
template <class Call>
Json picture_or_null(Call call) {
  try {
    return picture_json(call());
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

// Null means the kind has no section. dump_document uses the result as a key without testing it,
// so a kind added to kSections needs a case here as well.
const char* dump_section(std::int16_t kind) {
  switch (kind) {
    case host::kVariableRef: return "variables";
    case host::kCommandRef: return "commands";
    case host::kMenuRef: return "menus";
    case host::kMethodRef: return "methods";
    case host::kRefreshRelationRef: return "refresh_relations";
    case host::kUnitRelationRef: return "unit_relations";
    case host::kArrayRef: return "arrays";
    case host::kCollectionRef: return "collections";
    default: return nullptr;
  }
}

// Chooses by the object's actual class, not by item.kind. An item without an object fails every
// cast and so gives null, as does an object of a class not handled here.
Json item_json(const qirhart::Session::Item& item) {
  const ItemObject* object = item.object;
  if (const auto* v = dynamic_cast<const Variable*>(object)) return variable_json(*v);
  if (const auto* c = dynamic_cast<const Command*>(object)) return command_json(*c);
  if (const auto* m = dynamic_cast<const Menu*>(object)) return menu_json(*m);
  if (const auto* m = dynamic_cast<const Method*>(object)) return method_json(*m);
  if (const auto* r = dynamic_cast<const RefreshRelation*>(object)) return refresh_json(*r);
  if (const auto* r = dynamic_cast<const UnitRelation*>(object)) return unit_json(*r);
  if (const auto* a = dynamic_cast<const Array*>(object)) return array_json(*a);
  if (const auto* c = dynamic_cast<const Collection*>(object)) return collection_json(*c);
  return nullptr;
}

// A picture the component cannot load shows as null; the rest of the identity still shows.
Json identity_json(host::IKernelInformation& identity) {
  Json std_menus = Json::object();
  // Both ends are included, which makes 14 entries. The ids become the strings "0" to "13" because
  // JSON object keys must be strings.
  for (std::int32_t id = 0; id <= 13; ++id) std_menus[std::to_string(id)] = utf8(identity.StdMenuEntry(id));
  return Json{{"server_name", utf8(identity.ServerName())},
              {"device_description", utf8(identity.DeviceDescription())},
              {"device_name", utf8(identity.DeviceName())},
              {"local_version", utf8(identity.GetLocalVersion())},
              {"manufacturer_name", utf8(identity.ManufacturerName())},
              {"server_path", utf8(identity.ServerPath())},
              {"external_help_file", utf8(identity.ExternalHelpFile())},
              {"std_menu_entries", std_menus},
              {"device_icon", picture_or_null([&] { return identity.DeviceIcon(); })},
              {"manufacturer_icon", picture_or_null([&] { return identity.ManufacturerIcon(); })}};
}

// Computing comes first because the builders only read what the objects already hold.
Json dump_document(qirhart::Session& session) {
  session.compute_all();

  Json document = Json::object();
  document["identity"] = identity_json(session.identity());
  Json registry = Json::array();
  // The registry takes every item of the session, including those of a kind that has no section
  // below.
  for (const auto& item : session.items()) registry.push_back(Json{{"name", utf8(item.name)}, {"kind", item.kind}});
  document["registry"] = registry;
  document["command_list"] = ref_names(session.command_list()->refs());
  document["relation_list"] = ref_names(session.relation_list()->refs());

  static constexpr std::int16_t kSections[] = {host::kVariableRef, host::kCommandRef,         host::kMenuRef,
                                               host::kMethodRef,   host::kRefreshRelationRef, host::kUnitRelationRef,
                                               host::kArrayRef,    host::kCollectionRef};
  // Goes through all items once per kind, so a section keeps the session's order for its kind. A
  // kind without items still gets its section, as an empty object. Within a section the name is
  // the key, so of two items with the same kind and name the later one remains.
  for (std::int16_t kind : kSections) {
    Json section = Json::object();
    for (const auto& item : session.items()) {
      if (item.kind == kind) section[utf8(item.name)] = item_json(item);
    }
    document[dump_section(kind)] = section;
  }

  // Read last, so lines logged while the identity and the sections were being built are included.
  Json log = Json::array();
  for (const auto& line : session.log_lines()) log.push_back(utf8(line));
  document["log"] = log;
  return document;
}

// Indents by one space and leaves non-ASCII characters as UTF-8 instead of escaping them. With the
// replace handler, invalid UTF-8 in a text becomes the replacement character U+FFFD; the default
// handler would throw and lose the whole dump over one bad string.
std::string dump_text(const Json& document) { return document.dump(1, ' ', false, Json::error_handler_t::replace); }

}  // namespace qirhost
