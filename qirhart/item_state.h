// A registered item's state exactly as the component filled its host object, as plain values: what a
// host program shows of an item (the dump, for one) without knowing the object classes. Reading changes
// nothing and computes nothing: an attribute the component never wrote stays unset, a list it never
// handed over stays absent.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "host/values.h"
#include "qirhart/session.h"

namespace qirhart {

// A reference object as the component left it. Name and kind are set together, so both are unset only
// for a reference the component created and never set.
struct ReferenceState {
  std::optional<host::WText> name;
  std::optional<std::int16_t> kind;
};
// Nothing for an empty reference (or one the host did not create).
using OptionalReference = std::optional<ReferenceState>;
// The referenced names of a list of references, in list order; nothing for an empty or unset reference.
using ReferenceNames = std::vector<std::optional<host::WText>>;
// The indexes of the flags the component set true, ascending.
using TrueFlags = std::vector<std::int16_t>;

struct EnumEntryState {
  std::optional<std::int32_t> value;
  std::optional<host::WText> description;
  std::optional<host::WText> help;
};

struct OutputClassState {
  std::optional<std::int16_t> kind;
  bool manual = false;
  bool bad = false;
};

struct StatusClassState {
  TrueFlags flags;
  std::vector<OutputClassState> output_classes;
};

struct BitEntryState {
  std::optional<std::int32_t> value;
  std::optional<host::WText> description;
  std::optional<host::WText> help;
  std::optional<StatusClassState> status_class;
};

// A minimum or maximum value under its index, as the variant type it was written with.
struct LimitState {
  std::int16_t index = 0;
  host::Variant value;
};

struct TypeState {
  std::optional<std::int16_t> kind;
  std::optional<std::int16_t> size;
  std::optional<host::Variant> scaling_factor;
  std::optional<host::WText> display_format;
  std::optional<host::WText> edit_format;
  std::optional<std::int32_t> auxiliary_setting;
  std::vector<LimitState> min_values;  // ascending index
  std::vector<LimitState> max_values;
  std::optional<std::int32_t> max_enum_value;
  std::optional<std::int32_t> max_bit_value;
  std::vector<EnumEntryState> entries;  // those of the last attribute request, in the order first added
  std::vector<BitEntryState> bits;
  // The indexed array's item name; empty when the array handed over carries no reference.
  std::optional<host::WText> indexed_array;
  std::optional<std::vector<std::int16_t>> index_values;
};

struct VariableState {
  std::optional<host::WText> label;
  std::optional<host::WText> help;
  std::optional<host::WText> unit;
  TrueFlags classes;
  // Both true until the component writes them.
  bool writable = true;
  bool readable = true;
  bool valid = true;
  std::optional<ReferenceNames> edit_actions;
  std::optional<ReferenceNames> read_actions;
  std::optional<TypeState> type;
};

// A request or reply item: a constant (kind 0) or a reference to a variable with its qualifiers.
struct DataItemState {
  std::optional<std::int16_t> kind;
  std::optional<std::int16_t> constant;
  OptionalReference ref;
  std::optional<std::int32_t> mask;
  bool info = false;
  bool index = false;
};

struct TransactionState {
  std::optional<std::int32_t> number;
  std::vector<DataItemState> request;  // frame order
  std::vector<DataItemState> reply;
};

struct ResponseCodeState {
  std::optional<std::int32_t> value;
  std::optional<std::int32_t> type;
  std::optional<host::WText> description;
  std::optional<host::WText> help;
};

struct CommandState {
  std::optional<std::int32_t> number;
  std::optional<std::int32_t> operation;
  std::vector<TransactionState> transactions;
  std::vector<ResponseCodeState> response_codes;
};

struct MenuItemState {
  OptionalReference ref;
  TrueFlags qualifiers;
};

struct MenuState {
  std::optional<host::WText> label;
  std::vector<MenuItemState> items;
};

struct MethodState {
  std::optional<host::WText> label;
  std::optional<host::WText> help;
  TrueFlags classes;
  bool valid = true;
};

struct RefreshRelationState {
  ReferenceNames refresh;
  ReferenceNames triggers;
};

struct UnitRelationState {
  std::optional<host::WText> unit;  // the unit variable's name
  ReferenceNames dependents;
};

struct ArrayElementState {
  std::optional<std::int32_t> index;
  OptionalReference ref;
  std::optional<host::WText> description;
  std::optional<host::WText> help;
};

struct ArrayState {
  std::optional<host::WText> label;
  std::optional<host::WText> help;
  std::vector<ArrayElementState> elements;
};

struct CollectionMemberState {
  std::optional<host::WText> name;
  OptionalReference ref;
  std::optional<host::WText> description;
  std::optional<host::WText> help;
};

struct CollectionState {
  std::optional<host::WText> label;
  std::optional<host::WText> help;
  std::vector<CollectionMemberState> members;
};

// One alternative per item kind; std::monostate for an object of no known kind.
using ItemState = std::variant<std::monostate, VariableState, CommandState, MenuState, MethodState,
                               RefreshRelationState, UnitRelationState, ArrayState, CollectionState>;

// The state of the object the item registered.
ItemState item_state(const Session::Item& item);
// The state of the registered item of that name (any kind); nothing when no item has the name.
std::optional<ItemState> item_state(const Session& session, const host::WText& name);

// The names on the lists handed to every initialisation operation, in list order.
ReferenceNames command_list_names(const Session& session);
ReferenceNames relation_list_names(const Session& session);

}  // namespace qirhart
