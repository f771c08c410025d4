/*
 * Turns a registered item's host object into plain value structs, with one converter per item
 * kind. The item_state overload that takes an item tests the object's class and passes it to the
 * matching converter, which copies simple attributes and walks nested lists through the small
 * helpers at the top. Nested interface pointers are narrowed, mainly with concrete, before their
 * fields are read; where that yields nothing, an optional stays unset or a list entry is left out.
 * Nothing is kept between calls and nothing here asks the session to compute, so the result shows
 * what the objects hold at that moment.
 */
#include "qirhart/item_state.h"

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"

namespace qirhart {
namespace {

// Separates a missing reference from one that was never filled: the first gives nullopt, the
// second a ReferenceState whose name and kind are both unset.
OptionalReference reference_state(const host::Ptr<host::IItemRef>& ref) {
  const auto* known = concrete<ItemRef>(ref);
  if (!known) return std::nullopt;
  return ReferenceState{known->name(), known->kind()};
}

// Folds both cases into nullopt, so a caller that must tell an absent reference from an unset one
// needs reference_state instead.
std::optional<host::WText> referenced_name(const host::Ptr<host::IItemRef>& ref) {
  const auto* known = concrete<ItemRef>(ref);
  return known ? known->name() : std::nullopt;
}

ReferenceNames reference_names(const std::vector<host::Ptr<host::IItemRef>>& refs) {
  ReferenceNames names;
  names.reserve(refs.size());
  // An unset reference still takes its place as nullopt, so positions match the source list: three
  // references with an empty second one give three entries.
  for (const auto& ref : refs) names.push_back(referenced_name(ref));
  return names;
}

// The component may hand over either list class where a list of names is expected.
template <class List>
std::optional<ReferenceNames> listed_names(const host::Ptr<List>& list) {
  // A list without entries gives an empty vector, while nullopt is left for a pointer that
  // resolves to neither class.
  if (const auto* known = concrete<NameList>(list)) return reference_names(known->refs());
  if (const auto* known = concrete<ItemRefList>(list)) return reference_names(known->refs());
  return std::nullopt;
}

// A flag never written differs from one written as false: with `otherwise` true, a missing index
// gives true but a stored false gives false.
bool flag_or_default(const FlagSet& flags, std::int16_t index, bool otherwise) {
  auto found = flags.find(index);
  return found == flags.end() ? otherwise : host::from_vbool(found->second);
}

std::vector<LimitState> limits_state(const std::map<std::int16_t, host::Variant>& limits) {
  std::vector<LimitState> list;
  // The index is stored beside its value because gaps are not filled: limits 0 and 2 give two
  // entries, not three.
  for (const auto& [index, value] : limits) list.push_back(LimitState{index, value});
  return list;
}

std::optional<StatusClassState> status_class_state(const host::Ptr<host::IStatusClass>& status_class) {
  const auto* known = concrete<StatusClass>(status_class);
  if (!known) return std::nullopt;
  StatusClassState state{true_flags(known->flags()), {}};
  if (const auto* list = concrete<OutputClass>(known->output_classes())) {
    for (const auto& entry : list->entries()) {
      const auto* output = concrete<OutputClassEntry>(entry);
      // An entry that does not resolve is dropped, so positions here can differ from those in the
      // source list.
      if (!output) continue;
      // Output class flags: 0 manual, 1 bad; false until written.
      state.output_classes.push_back(OutputClassState{output->kind(), flag_or_default(output->flags(), 0, false),
                                                      flag_or_default(output->flags(), 1, false)});
    }
  }
  return state;
}

// Has three outcomes: nullopt for no array, the item's name when the array carries a reference,
// and an empty text for an array without one.
std::optional<host::WText> indexed_array_name(const host::Ptr<host::IArray>& array) {
  if (!array) return std::nullopt;
  if (const auto* item = dynamic_cast<const ItemObject*>(array.get())) {
    if (auto ref = item->ref_value()) return ref->name;
  }
  return host::WText();
}

std::optional<TypeState> type_state(const host::Ptr<host::IVariableType>& type_object) {
  const auto* type = concrete<VariableType>(type_object);
  if (!type) return std::nullopt;
  TypeState state;
  state.kind = type->kind();
  state.size = type->size();
  state.scaling_factor = type->scaling_factor();
  state.display_format = type->display_format();
  state.edit_format = type->edit_format();
  state.auxiliary_setting = type->auxiliary_setting();
  state.min_values = limits_state(type->min_values());
  state.max_values = limits_state(type->max_values());
  state.max_enum_value = type->max_enum_value();
  state.max_bit_value = type->max_bit_value();
  for (const auto& [value, entry] : type->entries()) {
    if (const auto* known = concrete<EnumValue>(entry)) {
      state.entries.push_back(EnumEntryState{known->value(), known->description(), known->help()});
    }
  }
  for (const auto& [bit, entry] : type->bits()) {
    if (const auto* known = concrete<BitEnumValue>(entry)) {
      state.bits.push_back(BitEntryState{known->value(), known->description(), known->help(),
                                         status_class_state(known->status_class())});
    }
  }
  state.indexed_array = indexed_array_name(type->indexed_array());
  // Without a list index_values stays unset, whereas a list holding no values gives an empty
  // vector.
  if (const auto* list = concrete<IndexValueList>(type->index_values())) state.index_values = list->values();
  return state;
}

VariableState variable_state(const Variable& variable) {
  VariableState state;
  state.label = variable.label();
  state.help = variable.help();
  state.unit = variable.unit();
  // classes() is dereferenced directly and so must not be null, unlike the type and the action
  // lists, which may be absent.
  state.classes = true_flags(variable.classes()->flags());
  // Flag 0 governs writing and flag 1 reading. A map that holds only index 0, as false, gives a
  // variable that is readable but not writable.
  state.writable = flag_or_default(variable.handling(), 0, true);
  state.readable = flag_or_default(variable.handling(), 1, true);
  state.valid = host::from_vbool(variable.validity());
  // The optional is kept, so a list never handed over differs from an empty one; refresh_state and
  // unit_state fold the two together.
  state.edit_actions = listed_names(variable.edit_actions());
  state.read_actions = listed_names(variable.read_actions());
  state.type = type_state(variable.type());
  return state;
}

std::vector<DataItemState> data_items_state(const host::Ptr<host::IDataItemList>& list) {
  std::vector<DataItemState> items;
  const auto* known = concrete<DataItemList>(list);
  // A missing list and an empty one look the same to the caller: both give an empty vector.
  if (!known) return items;
  for (const auto& object : known->items()) {
    if (const auto* item = concrete<DataItem>(object)) {
      items.push_back(DataItemState{item->kind(), item->constant(), reference_state(item->reference()), item->mask(),
                                    item->info(), item->index()});
    }
  }
  return items;
}

CommandState command_state(const Command& command) {
  CommandState state{command.number(), command.operation(), {}, {}};
  // The transaction list is dereferenced directly and must exist, while an absent response code
  // list just leaves its vector empty.
  for (const auto& object : command.transactions()->transactions()) {
    if (const auto* transaction = concrete<Transaction>(object)) {
      state.transactions.push_back(TransactionState{transaction->number(), data_items_state(transaction->request()),
                                                    data_items_state(transaction->reply())});
    }
  }
  if (const auto* list = concrete<ResponseCodeList>(command.response_codes())) {
    for (const auto& object : list->codes()) {
      if (const auto* code = concrete<ResponseCode>(object)) {
        state.response_codes.push_back(
            ResponseCodeState{code->value(), code->type(), code->description(), code->help()});
      }
    }
  }
  return state;
}

MenuState menu_state(const Menu& menu) {
  MenuState state{menu.label(), {}};
  if (const auto* list = concrete<MenuItemList>(menu.items())) {
    for (const auto& object : list->items()) {
      if (const auto* item = concrete<MenuItem>(object)) {
        state.items.push_back(MenuItemState{reference_state(item->reference()), true_flags(item->qualifiers())});
      }
    }
  }
  return state;
}

MethodState method_state(const Method& method) {
  return MethodState{method.label(), method.help(), true_flags(method.classes()->flags()),
                     host::from_vbool(method.validity())};
}

RefreshRelationState refresh_state(const RefreshRelation& relation) {
  return RefreshRelationState{listed_names(relation.refresh_items()).value_or(ReferenceNames{}),
                              listed_names(relation.trigger_items()).value_or(ReferenceNames{})};
}

UnitRelationState unit_state(const UnitRelation& relation) {
  return UnitRelationState{referenced_name(relation.unit_variable()),
                           listed_names(relation.dependents()).value_or(ReferenceNames{})};
}

ArrayState array_state(const Array& array) {
  ArrayState state{array.label(), array.help(), {}};
  if (const auto* list = concrete<ArrayElementList>(array.elements())) {
    for (const auto& object : list->elements()) {
      if (const auto* element = concrete<ArrayElement>(object)) {
        // The index comes from the element itself, not from its place in the list, and is nullopt
        // when unset.
        state.elements.push_back(ArrayElementState{element->index(), reference_state(element->reference()),
                                                   element->description(), element->help()});
      }
    }
  }
  return state;
}

CollectionState collection_state(const Collection& collection) {
  CollectionState state{collection.label(), collection.help(), {}};
  if (const auto* list = concrete<CollectionMemberList>(collection.members())) {
    for (const auto& object : list->members()) {
      if (const auto* member = concrete<CollectionMember>(object)) {
        state.members.push_back(CollectionMemberState{member->name(), reference_state(member->reference()),
                                                      member->description(), member->help()});
      }
    }
  }
  return state;
}

}  // namespace

// dynamic_cast yields null for a null object as well as for another class, so both fall through to
// std::monostate. A new item kind needs a branch here as well as an alternative in ItemState;
// without the branch its items would read as std::monostate.
ItemState item_state(const Session::Item& item) {
  const ItemObject* object = item.object;
  if (const auto* v = dynamic_cast<const Variable*>(object)) return variable_state(*v);
  if (const auto* c = dynamic_cast<const Command*>(object)) return command_state(*c);
  if (const auto* m = dynamic_cast<const Menu*>(object)) return menu_state(*m);
  if (const auto* m = dynamic_cast<const Method*>(object)) return method_state(*m);
  if (const auto* r = dynamic_cast<const RefreshRelation*>(object)) return refresh_state(*r);
  if (const auto* r = dynamic_cast<const UnitRelation*>(object)) return unit_state(*r);
  if (const auto* a = dynamic_cast<const Array*>(object)) return array_state(*a);
  if (const auto* c = dynamic_cast<const Collection*>(object)) return collection_state(*c);
  return std::monostate{};
}

// Absence has two levels: nullopt means no item has the name, while a result holding
// std::monostate means the item exists but its class is not recognised.
std::optional<ItemState> item_state(const Session& session, const host::WText& name) {
  const Session::Item* item = session.item(name);
  if (!item) return std::nullopt;
  return item_state(*item);
}

ReferenceNames command_list_names(const Session& session) { return reference_names(session.command_list()->refs()); }

ReferenceNames relation_list_names(const Session& session) { return reference_names(session.relation_list()->refs()); }

}  // namespace qirhart
