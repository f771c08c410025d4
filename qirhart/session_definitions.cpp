/*
 * Turns the session's computed objects into the plain definitions that the hart code works with.
 * The constructor computes every registered command once, maps numbers to names and keeps the
 * layouts whose request has no index item. A later command request is answered from those fixed
 * layouts, or computed again when the layout depends on values. Variables are computed anew on
 * each request, and unit relations are read from their computed state. Requests that use the
 * session's objects hold the mutex, since they share its one set of objects and values.
 */
#include "qirhart/session_definitions.h"

#include "qirhart/item_views.h"
#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/variable_objects.h"
#include "qirhart/runtime/language.h"

namespace qirhart {

namespace {

// Only the limit stored under key 0 is used; a missing or non-numeric one means no limit.
std::optional<double> number(const std::map<std::int16_t, host::Variant>& limits) {
  auto it = limits.find(0);
  if (it == limits.end() || !host::is_number(it->second)) return std::nullopt;
  return host::to_double(it->second);
}

// A flag that was not given counts as set, so a variable without handling flags is both readable
// and writable.
bool flag(const FlagSet& flags, std::int16_t index) {
  auto it = flags.find(index);
  return it == flags.end() || it->second != host::kFalse;
}

std::vector<hart::DataItemDef> read_items(const host::Ptr<host::IDataItemList>& list) {
  std::vector<hart::DataItemDef> items;
  auto* concrete_list = concrete<DataItemList>(list);
  if (!concrete_list) return items;
  for (const auto& entry : concrete_list->items()) {
    auto* item = concrete<DataItem>(entry);
    if (!item) continue;
    hart::DataItemDef def;
    // Kind 0 marks a constant. A missing kind is read as 1, so the item is not taken for one.
    def.constant = item->kind().value_or(1) == 0;
    def.value = item->constant().value_or(0);
    if (auto ref = read_ref(item->reference()); ref && ref->kind.value_or(0) == host::kVariableRef)
      def.variable = ref->name;
    // The cast keeps the low eight bits: a mask of 0x1FF would become 0xFF.
    def.mask = static_cast<std::uint8_t>(item->mask().value_or(0));
    def.info = item->info();
    def.index = item->index();
    items.push_back(std::move(def));
  }
  return items;
}

// Index items in the reply are not considered, only those in the request.
bool depends_on_values(const hart::CommandDef& def) {
  for (const auto& item : def.request)
    if (item.index) return true;
  return false;
}

}  // namespace

std::wstring default_text(const std::wstring& text) { return runtime::select_language(text, "en"); }

// An error while computing any command leaves the constructor. When two commands share a number,
// names_ keeps the one registered first; a command without a number is filed under -1.
SessionDefinitions::SessionDefinitions(Session& session, std::string language)
    : session_(session), language_(std::move(language)) {
  for (const auto& item : session_.items()) {
    if (item.kind != host::kCommandRef) continue;
    hart::CommandDef def = read_command(item.name);
    names_.emplace(def.number, item.name);
    if (!depends_on_values(def)) fixed_.emplace(def.number, std::move(def));
  }
}

// The numbers come out ascending, in map order. No lock is taken because names_ does not change
// after construction.
std::vector<int> SessionDefinitions::command_numbers() {
  std::vector<int> numbers;
  for (const auto& [number, name] : names_) numbers.push_back(number);
  return numbers;
}

std::vector<hart::UnitRelationDef> SessionDefinitions::unit_relations() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<hart::UnitRelationDef> relations;
  for (const auto& item : session_.items()) {
    if (item.kind != host::kUnitRelationRef) continue;
    auto relation = computed_state<UnitRelationState>(session_, item.name, item.kind);
    // A relation without a unit variable is dropped, but one whose dependents are all missing or
    // empty is kept with an empty list.
    if (!relation || !relation->unit || relation->unit->empty()) continue;
    hart::UnitRelationDef def{*relation->unit, {}};
    for (const auto& dependent : relation->dependents)
      if (dependent && !dependent->empty()) def.dependents.push_back(*dependent);
    relations.push_back(std::move(def));
  }
  return relations;
}

// Computes the command on every call, so the result follows the session's values at that moment.
// If the object is not a Command, the definition carries just the name.
hart::CommandDef SessionDefinitions::read_command(const std::wstring& name) {
  session_.compute(name);
  auto command = session_.object<Command>(name, host::kCommandRef);
  hart::CommandDef def;
  def.name = name;
  if (!command) return def;
  def.number = command->number().value_or(-1);
  def.operation = static_cast<hart::Operation>(command->operation().value_or(0));
  // Only the first transaction supplies the request and reply; further ones are not read.
  if (command->transactions() && !command->transactions()->transactions().empty()) {
    auto* transaction = concrete<Transaction>(command->transactions()->transactions().front());
    if (transaction) {
      def.request = read_items(transaction->request());
      def.reply = read_items(transaction->reply());
    }
  }
  if (auto* codes = concrete<ResponseCodeList>(command->response_codes())) {
    for (const auto& entry : codes->codes()) {
      auto* code = concrete<ResponseCode>(entry);
      if (!code) continue;
      // Descriptions are taken in "en" here, whatever language_ is.
      def.response_codes.push_back(
          {code->value().value_or(0), code->type().value_or(0), default_text(code->description().value_or(L""))});
    }
  }
  return def;
}

std::optional<hart::CommandDef> SessionDefinitions::command(int number, const hart::ValueStore& values) {
  std::lock_guard lock(mutex_);
  if (auto it = fixed_.find(number); it != fixed_.end()) return it->second;
  auto named = names_.find(number);
  if (named == names_.end()) return std::nullopt;

  hart::ValueStore& own = session_.values();
  // The stores are compared by address: a caller passing the session's own store needs no exchange
  // of values.
  if (&own == &values) return read_command(named->second);
  // The layout follows the index variables of `values`: hand them to the session for this one request.
  hart::CommandDef first = read_command(named->second);
  std::vector<std::pair<std::wstring, host::Variant>> saved;
  for (const auto& item : first.request) {
    if (!item.index || item.variable.empty()) continue;
    saved.emplace_back(item.variable, own.get(item.variable));
    own.set(item.variable, values.get(item.variable));
  }
  // With no named index variable nothing was exchanged, so the first result is used without
  // computing again.
  hart::CommandDef def = saved.empty() ? first : read_command(named->second);
  for (auto& [name, value] : saved) {
    if (host::is_empty(value))
      own.erase(name);
    else
      own.set(name, value);
  }
  return def;
}

std::optional<hart::VariableDef> SessionDefinitions::variable(const std::wstring& name,
                                                              const hart::ValueStore& values) {
  std::lock_guard lock(mutex_);
  (void)values;  // the session computes from its own values; attributes that follow others use those
  return variable_definition(session_, name, language_);
}

std::optional<hart::VariableDef> variable_definition(Session& session, const std::wstring& name,
                                                     const std::string& language) {
  auto in_language = [&](const std::wstring& text) { return runtime::select_language(text, language); };
  // compute() throws for an unknown name, so this test comes first to return nothing instead.
  if (!session.item(name, host::kVariableRef)) return std::nullopt;
  session.compute(name);
  auto variable = session.object<Variable>(name, host::kVariableRef);
  if (!variable) return std::nullopt;
  hart::VariableDef def;
  def.name = name;
  def.label = in_language(variable->label().value_or(L""));
  def.unit = in_language(variable->unit().value_or(L""));
  def.writable = flag(variable->handling(), 0);
  def.readable = flag(variable->handling(), 1);
  def.valid = variable->validity() != host::kFalse;
  auto* type = concrete<VariableType>(variable->type());
  // Without type information the label, unit and flags are still returned, and the type fields
  // keep their defaults.
  if (!type) return def;
  def.type.kind = static_cast<hart::TypeKind>(type->kind().value_or(0));
  // A missing size becomes 4 for a Float and 0 for other kinds.
  def.type.size = type->size().value_or(def.type.kind == hart::TypeKind::Float ? 4 : 0);
  def.display_format = type->display_format().value_or(L"");
  def.min = number(type->min_values());
  def.max = number(type->max_values());
  // An entry of another class keeps its value and gets an empty description, so the value is not
  // lost.
  for (const auto& [value, entry] : type->entries()) {
    auto* e = concrete<EnumValue>(entry);
    def.entries.emplace_back(value, in_language(e ? e->description().value_or(L"") : L""));
  }
  if (def.type.kind == hart::TypeKind::Index) {
    // The valid values of an index are the element indexes of the array it indexes.
    if (auto* list = concrete<IndexValueList>(type->index_values()))
      for (auto index : list->values()) def.entries.emplace_back(index, L"");
  }
  // Bits go into the same entries list as enumeration values, with the map's bit key as the value.
  for (const auto& [bit, entry] : type->bits()) {
    auto* e = concrete<BitEnumValue>(entry);
    def.entries.emplace_back(bit, in_language(e ? e->description().value_or(L"") : L""));
  }
  return def;
}

}  // namespace qirhart
