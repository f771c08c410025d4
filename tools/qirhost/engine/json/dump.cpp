/*
 * Turns the session's items and the component's identity into one JSON document. Each item is
 * first read into a plain state struct; a visitor then picks the overload for that struct, which
 * builds its object from small helpers for optional values, texts, references and name lists.
 * Those helpers write null for what is absent, so keys stay present whether or not a value exists.
 * The session must have computed its items before their states are read, which the document
 * builder sees to first.
 */
#include "tools/qirhost/engine/json/dump.h"

#include "qirhart/item_state.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {
namespace {

using qirhart::utf8;

// Keeps an absent value apart from a written zero or false: an empty optional gives null, an
// optional holding 0 gives 0.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json text_json(const std::optional<host::WText>& text) { return text ? Json(utf8(*text)) : Json(nullptr); }

// The type is shown beside the value because JSON numbers lose it: a 5 held as ui1 and a 5 held as
// i4 both print as 5.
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
Json ref_json(const qirhart::OptionalReference& ref) {
  // No reference at all gives null, while a reference with an unwritten name or kind still gives
  // an object, with null under that key.
  if (!ref) return nullptr;
  return Json{{"name", text_json(ref->name)}, {"kind", optional_json(ref->kind)}};
}

// Order is kept, and an unwritten name holds its place as null, so positions in the list still
// match the source.
Json names_json(const qirhart::ReferenceNames& names) {
  Json list = Json::array();
  for (const auto& name : names) list.push_back(text_json(name));
  return list;
}

// An absent list gives null and a present but empty one gives [], so the two can be told apart.
Json optional_names_json(const std::optional<qirhart::ReferenceNames>& names) {
  return names ? names_json(*names) : Json(nullptr);
}

Json flags_json(const qirhart::TrueFlags& flags) { return flags; }

// Each limit carries its own index, so a reader must match minimum and maximum by "index" rather
// than by position in the arrays.
Json limits_json(const std::vector<qirhart::LimitState>& limits) {
  Json list = Json::array();
  for (const auto& limit : limits) {
    list.push_back(Json{{"index", limit.index}, {"value", json_value(limit.value)}, {"vt", vt_name(limit.value)}});
  }
  return list;
}

Json status_class_json(const std::optional<qirhart::StatusClassState>& status_class) {
  if (!status_class) return nullptr;
  Json outputs = Json::array();
  for (const auto& output : status_class->output_classes) {
    outputs.push_back(Json{{"kind", optional_json(output.kind)}, {"manual", output.manual}, {"bad", output.bad}});
  }
  return Json{{"flags", flags_json(status_class->flags)}, {"output_classes", outputs}};
}

// A variable without a type gives null. Once there is a type, its lists are arrays even when
// empty, while single fields that were not written show as null.
Json type_json(const std::optional<qirhart::TypeState>& type) {
  if (!type) return nullptr;
  Json entries = Json::array();
  for (const auto& entry : type->entries) {
    entries.push_back(Json{{"value", optional_json(entry.value)},
                           {"description", text_json(entry.description)},
                           {"help", text_json(entry.help)}});
  }
  Json bits = Json::array();
  for (const auto& bit : type->bits) {
    bits.push_back(Json{{"value", optional_json(bit.value)},
                        {"description", text_json(bit.description)},
                        {"help", text_json(bit.help)},
                        {"status_class", status_class_json(bit.status_class)}});
  }
  // The factor is a variant inside an optional, so it goes through json_value; both an absent
  // factor and one holding an empty variant end as null.
  Json scaling = type->scaling_factor ? json_value(*type->scaling_factor) : Json(nullptr);
  return Json{{"kind", optional_json(type->kind)},
              {"size", optional_json(type->size)},
              {"scaling_factor", scaling},
              {"display_format", text_json(type->display_format)},
              {"edit_format", text_json(type->edit_format)},
              {"auxiliary_setting", optional_json(type->auxiliary_setting)},
              {"min", limits_json(type->min_values)},
              {"max", limits_json(type->max_values)},
              {"max_enum_value", optional_json(type->max_enum_value)},
              {"max_bit_value", optional_json(type->max_bit_value)},
              {"entries", entries},
              {"bits", bits},
              {"indexed_array", text_json(type->indexed_array)},
              {"index_values", optional_json(type->index_values)}};
}

// The state_json overloads form one set, chosen by the state's type when item_json visits it. Each
// returns Json, because a visitor must have the same return type for every alternative.
Json state_json(const qirhart::VariableState& v) {
  return Json{{"label", text_json(v.label)},
              {"help", text_json(v.help)},
              {"unit", text_json(v.unit)},
              {"class", flags_json(v.classes)},
              {"handling", Json{{"writable", v.writable}, {"readable", v.readable}}},
              {"validity", v.valid},
              {"edit_actions", optional_names_json(v.edit_actions)},
              {"read_actions", optional_names_json(v.read_actions)},
              {"type", type_json(v.type)}};
}

Json data_items_json(const std::vector<qirhart::DataItemState>& list) {
  Json items = Json::array();
  for (const auto& item : list) {
    // Kind 0 marks a constant, which has a value but no reference, mask, info or index. An item
    // whose kind was not written compares unequal to 0, so it takes the other branch and shows
    // "kind" as null.
    if (item.kind == 0) {
      items.push_back(Json{{"kind", 0}, {"constant", optional_json(item.constant)}});
    } else {
      items.push_back(Json{{"kind", optional_json(item.kind)},
                           {"ref", ref_json(item.ref)},
                           {"mask", optional_json(item.mask)},
                           {"info", item.info},
                           {"index", item.index}});
    }
  }
  return items;
}

// Transactions and response codes keep the order of the state's lists. Request and reply share one
// item format, so a reader can treat both alike.
Json state_json(const qirhart::CommandState& c) {
  Json transactions = Json::array();
  for (const auto& t : c.transactions) {
    transactions.push_back(Json{{"number", optional_json(t.number)},
                                {"request", data_items_json(t.request)},
                                {"reply", data_items_json(t.reply)}});
  }
  Json codes = Json::array();
  for (const auto& code : c.response_codes) {
    codes.push_back(Json{{"value", optional_json(code.value)},
                         {"type", optional_json(code.type)},
                         {"description", text_json(code.description)},
                         {"help", text_json(code.help)}});
  }
  return Json{{"number", optional_json(c.number)},
              {"operation", optional_json(c.operation)},
              {"transactions", transactions},
              {"response_codes", codes}};
}

Json state_json(const qirhart::MenuState& m) {
  Json items = Json::array();
  for (const auto& item : m.items) {
    items.push_back(Json{{"ref", ref_json(item.ref)}, {"qualifiers", flags_json(item.qualifiers)}});
  }
  return Json{{"label", text_json(m.label)}, {"items", items}};
}

Json state_json(const qirhart::MethodState& m) {
  return Json{{"label", text_json(m.label)},
              {"help", text_json(m.help)},
              {"class", flags_json(m.classes)},
              {"validity", m.valid}};
}

Json state_json(const qirhart::RefreshRelationState& r) {
  return Json{{"refresh", names_json(r.refresh)}, {"triggers", names_json(r.triggers)}};
}

Json state_json(const qirhart::UnitRelationState& r) {
  return Json{{"unit", text_json(r.unit)}, {"dependents", names_json(r.dependents)}};
}

Json state_json(const qirhart::ArrayState& a) {
  Json elements = Json::array();
  for (const auto& e : a.elements) {
    elements.push_back(Json{{"index", optional_json(e.index)},
                            {"ref", ref_json(e.ref)},
                            {"description", text_json(e.description)},
                            {"help", text_json(e.help)}});
  }
  return Json{{"label", text_json(a.label)}, {"help", text_json(a.help)}, {"elements", elements}};
}

Json state_json(const qirhart::CollectionState& c) {
  Json members = Json::array();
  for (const auto& m : c.members) {
    members.push_back(Json{{"name", text_json(m.name)},
                           {"ref", ref_json(m.ref)},
                           {"description", text_json(m.description)},
                           {"help", text_json(m.help)}});
  }
  return Json{{"label", text_json(c.label)}, {"help", text_json(c.help)}, {"members", members}};
}

// The alternative for an item without a state: its name still appears in its section, with null as
// the value.
Json state_json(std::monostate) { return nullptr; }

// Only the size and colour depth are shown, not the pixels. A null pointer gives null, the same as
// a picture whose loading throws.
Json picture_json(const host::Ptr<host::IPicture>& picture) {
  if (!picture) return nullptr;
  return Json{{"width", picture->Width()}, {"height", picture->Height()}, {"bits_per_pixel", picture->BitsPerPixel()}};
}

// Takes a callable rather than a picture so that the getter itself runs inside the try; passed as
// a finished value, a throwing getter would end the whole identity. Reading the picture's size is
// covered as well.
template <class Call>
Json picture_or_null(Call call) {
  try {
    return picture_json(call());
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

// dump_document uses the result directly as a key, so each kind listed in its kSections needs a
// case here; a null pointer must not reach that lookup.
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

// A new alternative in the state variant needs its own state_json overload, or this visit does not
// compile.
Json item_json(const qirhart::Session::Item& item) {
  return std::visit([](const auto& state) { return state_json(state); }, qirhart::item_state(item));
}

// A picture the component cannot load shows as null; the rest of the identity still shows.
Json identity_json(host::IKernelInformation& identity) {
  Json std_menus = Json::object();
  // Both ends count, so ids 0 to 13 give fourteen entries. The keys are strings, "0" to "13",
  // since JSON object keys cannot be numbers.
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

Json dump_document(qirhart::Session& session) {
  // Must come first: the sections below read each item's state, which is there to read only once
  // the item has been computed.
  session.compute_all();

  Json document = Json::object();
  document["identity"] = identity_json(session.identity());
  Json registry = Json::array();
  // The registry lists items of every kind, including any that have no section of their own below.
  for (const auto& item : session.items()) registry.push_back(Json{{"name", utf8(item.name)}, {"kind", item.kind}});
  document["registry"] = registry;
  document["command_list"] = names_json(qirhart::command_list_names(session));
  document["relation_list"] = names_json(qirhart::relation_list_names(session));

  static constexpr std::int16_t kSections[] = {host::kVariableRef, host::kCommandRef,         host::kMenuRef,
                                               host::kMethodRef,   host::kRefreshRelationRef, host::kUnitRelationRef,
                                               host::kArrayRef,    host::kCollectionRef};
  // Walks all items once per kind, which keeps registration order inside each section. A kind
  // without items still gets an empty object. Names serve as keys, so within one kind a repeated
  // name would replace the earlier entry.
  for (std::int16_t kind : kSections) {
    Json section = Json::object();
    for (const auto& item : session.items()) {
      if (item.kind == kind) section[utf8(item.name)] = item_json(item);
    }
    document[dump_section(kind)] = section;
  }

  // Read last, so that lines logged while the items were computed and the sections built are part
  // of the document.
  Json log = Json::array();
  for (const auto& line : session.log_lines()) log.push_back(utf8(line));
  document["log"] = log;
  return document;
}

// Non-ASCII text stays as UTF-8 instead of being escaped. With the replace handler, an invalid
// byte sequence becomes the replacement character, where the default handler would throw and lose
// the whole dump.
std::string dump_text(const Json& document) { return document.dump(1, ' ', false, Json::error_handler_t::replace); }

}  // namespace qirhost
