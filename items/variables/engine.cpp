// The variable engine. Every host call a variable procedure makes is made here, in the order that
// variable_row.h documents; the rows only hold data and the hooks of conditional attributes.
#include "items/variables/engine.h"

#include <unordered_map>

namespace component::variables {
namespace {

using host::kFalse;
using host::kTrue;

// A host answer the fill cannot go on without (a lookup that found nothing) ends the request the way a
// failing host operation does.
template <class T>
Ptr<T> required(Ptr<T> object, const wchar_t* operation, std::wstring_view item) {
  // The operation and the item serve only the error text. The pointer itself is handed back, so a
  // lookup and its check fit in one expression and the code that follows can dereference the
  // result without a test of its own.
  if (!object) throw host::HostError(host::kNotFound, operation, L"nothing found for " + WText(item));
  return object;
}

// The description of the code table's entry with this value, read from the table as it stands now.
WText borrowed_description(const Kernel& kernel, std::wstring_view table, std::int32_t value) {
  // The way to the entry leads from the variable to its item, back to the variable view of that
  // item, then to its type and the entry. Each step is checked on its own, so the error names the
  // operation that found nothing. The item it reports is the table, not the value that was looked
  // up.
  auto variable = required(kernel->Variable(make_ref(table, host::kVariableRef)), L"IKernel.Variable", table);
  auto item = required(variable->AsItem(), L"IVariable.AsItem", table);
  auto view = required(item->AsVariable(), L"IItem.AsVariable", table);
  auto type = required(view->Type(), L"IVariable.Type", table);
  auto entry = required(type->EnumEntry(value), L"IVariableType.EnumEntry", table);
  return entry->DescriptionText();
}

void write_class(const VariableRow& row, const Ptr<host::IVariable>& variable) {
  auto classes = required(variable->Class(), L"IVariable.Class", row.name);
  // Flags 0 to 12 are cleared before the row's own are set, so that no flag from an earlier fill
  // survives. The bound has to cover the highest flag a row can name. A row with kInput and
  // kDynamic makes fifteen Flag calls: thirteen that clear and two that set.
  for (std::int16_t flag = 0; flag <= 12; ++flag) classes->Flag(flag, kFalse);
  for (ClassFlag flag : row.class_flags) classes->Flag(flag, kTrue);
}

void write_handling(const VariableRow& row, const Context& context) {
  // Without a hook, Default makes no host call and leaves the handling as the variable has it.
  // This differs from a hook that answers Default, which is reached only after both flags were
  // cleared. When a row has a hook, its own handling value is not used.
  if (row.handling == Handling::Default && !row.hooks.handling) return;
  const auto& variable = context.variable;
  variable->Handling(0, kFalse);
  variable->Handling(1, kFalse);
  // The hook reads its governing variables only after both flags were cleared.
  Handling handling = row.hooks.handling ? row.hooks.handling(context) : row.handling;
  // Flag 0 stands for writing and flag 1 for reading. ReadOnly therefore reaches the host as three
  // calls: flag 0 false, flag 1 false, flag 1 true.
  switch (handling) {
    case Handling::ReadOnly: variable->Handling(1, kTrue); break;
    case Handling::WriteOnly: variable->Handling(0, kTrue); break;
    case Handling::ReadWrite:
      variable->Handling(1, kTrue);
      variable->Handling(0, kTrue);
      break;
    case Handling::Default: break;  // from a hook: both flags stay cleared
  }
}

void write_actions(const std::vector<const wchar_t*>& methods, const Ptr<host::IVariable>& variable, bool read) {
  // An empty list makes no host call, so actions the variable already has are not replaced by an
  // empty set.
  if (methods.empty()) return;
  auto list = platform::create<host::INameList>();
  // The names are added in the order of the row, and the list is complete before the variable
  // receives it.
  for (const wchar_t* method : methods) list->Add(make_ref(method, host::kMethodRef));
  if (read) {
    variable->ReadActions(list, 1, 0);
  } else {
    variable->EditActions(list, 1, 0);
  }
}

void add_enum_entry(const EnumEntry& row, const Kernel& kernel, host::IVariableType& type) {
  auto entry = platform::create<host::IEnumValue>();
  entry->Value(row.value);
  // A borrowed entry takes its description from the entry with the same value in the other table;
  // description and help given in the row itself are then ignored. If the lookup fails, the error
  // leaves before AddEnumEntry, so this entry is not added while the ones before it remain.
  if (row.borrowed_from) {
    entry->Description(borrowed_description(kernel, row.borrowed_from, row.value));
    entry->Help(L"");
  } else {
    entry->Description(row.description);
    entry->Help(row.help);
  }
  type.AddEnumEntry(row.value, entry);
}

void add_bit_entry(const BitEntry& row, const Kernel& kernel, host::IVariableType& type) {
  auto entry = platform::create<host::IBitEnumValue>();
  entry->Value(row.bit);
  // The bit number serves as the entry's value, as its key in the type and, for a borrowed text,
  // as the value to look up in the other table.
  entry->Description(row.borrowed_from ? borrowed_description(kernel, row.borrowed_from, row.bit)
                                       : WText(row.description));
  entry->Help(L"");
  entry->Action(nullptr);
  entry->Class(nullptr);
  if (!row.status_class) {
    entry->SetStatusClass(nullptr);
  } else {
    entry->SetStatusClass(platform::create<host::IStatusClass>());
    auto outputs = platform::create<host::IOutputClass>();
    // The status class is read back from the entry and filled through that pointer, so the flags
    // go to the object the entry reports, not merely to the one created above.
    auto status = required(entry->StatusClass(), L"IBitEnumValue.StatusClass", L"status class");
    // The output list is attached while still empty. Each output is then added through the list
    // the status class returns, which is fetched again for each one.
    status->SetOutputClasses(outputs);
    for (std::int16_t flag : row.status_flags) status->Flag(flag, kTrue);
    for (const OutputClass& output : row.output_classes) {
      auto output_entry = platform::create<host::IOutputClassEntry>();
      output_entry->Kind(output.kind);
      output_entry->Flag(0, host::to_vbool(output.manual));
      output_entry->Flag(1, host::to_vbool(output.bad));
      required(status->OutputClasses(), L"IStatusClass.OutputClasses", L"output classes")->Add(output_entry);
    }
  }
  // The entry joins the type last, with its status class already filled. An error on the way
  // leaves the type without this bit.
  type.AddBitEnumEntry(row.bit, entry);
}

// The defaults every arithmetic type gets, then the row's own formats and limits (or the hook's).
void write_arithmetic(const VariableRow& row, const Context& context, host::IVariableType& type) {
  type.ScalingFactor(Variant(std::int16_t{1}));
  type.DisplayFormat(L"%G");
  type.EditFormat(L"%G");
  type.AuxiliarySetting(0);
  // The hook takes the place of the row's formats and limits: whatever the row's type gives for
  // them is not written. Anything the hook does not set keeps the defaults written just above.
  if (row.hooks.formats_and_limits) {
    row.hooks.formats_and_limits(context, type);
    return;
  }
  const TypeDef& def = row.type;
  // Only what the row gives overrides a default. flow_analog_value has the display format .2f but
  // no edit format, so it is shown with .2f and edited with %G.
  if (def.display_format) type.DisplayFormat(def.display_format);
  if (def.edit_format) type.EditFormat(def.edit_format);
  // The test asks whether a limit is given, not whether it differs from zero. low_flow_cutoff has
  // the minimum 0, and that is written as a real limit.
  if (def.min) type.MinValue(0, *def.min);
  if (def.max) type.MaxValue(0, *def.max);
}

void write_index(const VariableRow& row, const Kernel& kernel, host::IVariableType& type) {
  const wchar_t* name = row.type.indexed_array;
  auto array = required(kernel->Array(make_ref(name, host::kArrayRef)), L"IKernel.Array", name);
  auto item = required(array->AsItem(), L"IArray.AsItem", name);
  type.SetIndexedArray(required(item->AsArray(), L"IItem.AsArray", name));
  // A new value list is attached before any index is added, so the indexes of an earlier fill do
  // not pile up.
  type.SetIndexValues(platform::create<host::IIndexValueList>());
  auto indexed = required(type.IndexedArray(), L"IVariableType.IndexedArray", name);
  auto elements = indexed->Elements();
  if (!elements) return;  // an array without elements offers no index
  const std::int32_t count = elements->Count();
  for (std::int32_t position = 0; position < count; ++position) {
    auto element = required(elements->Item(position), L"IArrayElementList.Item", name);
    // The value offered is the element's own index, not its position in the list. An array whose
    // two elements carry the indexes 3 and 7 offers 3 and 7, not 0 and 1.
    const auto index = static_cast<std::int16_t>(element->Index());
    required(type.IndexValues(), L"IVariableType.IndexValues", name)->Add(index);
  }
}

void write_type(const VariableRow& row, const Context& context) {
  const TypeDef& def = row.type;
  const auto& variable = context.variable;
  // Float and Integer get a new type object. The other kinds, Unsigned among them, are written
  // into the type the variable already has, and the check below ends the fill if there is none.
  if (def.kind == TypeKind::Float || def.kind == TypeKind::Integer)
    variable->SetType(platform::create<host::IVariableType>());
  auto type = required(variable->Type(), L"IVariable.Type", row.name);
  // The number of the enumerator goes to the host unchanged, so the values of TypeKind are part of
  // the interface to the host and must not be renumbered.
  type->Kind(static_cast<std::int16_t>(def.kind));
  // Size is written for each kind except Float, whose rows need not give one.
  if (def.kind != TypeKind::Float) type->Size(def.size);
  switch (def.kind) {
    case TypeKind::Float:
    case TypeKind::Integer:
    case TypeKind::Unsigned: write_arithmetic(row, context, *type); break;
    case TypeKind::Enumerated: {
      type->MaxEnumValue(def.max_value);
      for (const EnumEntry& entry : def.entries) add_enum_entry(entry, context.kernel, *type);
      // The hook adds its entries after the fixed ones. It gets a function to call instead of
      // returning a list, so each entry reaches the host at once, before the hook reads its next
      // governing variable. For analog_simulation_select with span 3 the values arrive as 0, 2, 3,
      // 5, 6 and then 7.
      if (row.hooks.entries) {
        row.hooks.entries(context, [&](const EnumEntry& entry) { add_enum_entry(entry, context.kernel, *type); });
      }
      break;
    }
    case TypeKind::BitEnumerated:
      type->MaxBitValue(def.max_value);
      for (const BitEntry& bit : def.bits) add_bit_entry(bit, context.kernel, *type);
      break;
    case TypeKind::Index: write_index(row, context.kernel, *type); break;
    // These two kinds need nothing beyond the kind and size written above.
    case TypeKind::PackedAscii:
    case TypeKind::Date: break;
  }
}

void write_validity(const VariableRow& row, const Context& context) {
  // Validity is set to true before the hook runs, so a hook that fails leaves the variable valid.
  // For flow_range2_value with flow_range_switch at 0, the host sees true first and then false.
  context.variable->SetValidity(kTrue);
  context.variable->SetValidity(host::to_vbool(row.hooks.validity(context)));
}

}  // namespace

void fill_attributes(const VariableRow& row, const Kernel& kernel, const Model& model,
                     const Ptr<host::IVariable>& variable) {
  const Context context{kernel, model, variable};
  // Validity comes first, so an error in a later step finds it already settled. The steps below
  // run even when the rule has made the variable invalid.
  if (row.hooks.validity) write_validity(row, context);
  if (row.label) variable->Label(row.label);
  // A label hook runs after the fixed label was written and replaces it. If the hook fails, the
  // fixed label remains.
  if (row.hooks.label) variable->Label(row.hooks.label(context));
  if (row.help) variable->Help(row.help);
  // The class is written exactly once, either here or after the type. The two tests of
  // class_after_type must stay opposites, or a row would get its class twice or not at all.
  if (!row.class_after_type) write_class(row, variable);
  write_handling(row, context);
  if (row.unit) variable->Unit(row.unit);
  write_actions(row.edit_actions, variable, false);
  write_actions(row.read_actions, variable, true);
  write_type(row, context);
  if (row.class_after_type) write_class(row, variable);
}

void fill_validity(const VariableRow& row, const Kernel& kernel, const Model& model,
                   const Ptr<host::IVariable>& variable) {
  // This goes through the same helper as fill_attributes, so both procedures come to the same
  // validity for the same governing values. No other attribute is touched.
  if (row.hooks.validity) write_validity(row, Context{kernel, model, variable});
}

const VariableRow* find_row(std::wstring_view name) {
  // The index is built on the first lookup and then reused. It stores the addresses of rows, so
  // the groups must keep their rows in place for as long as lookups are made.
  static const auto rows = [] {
    std::unordered_map<std::wstring_view, const VariableRow*> map;
    for (const auto* group : variable_groups()) {
      // The loop variable has to be a reference, because its address is stored; a copy would be
      // gone after each turn. If two rows share a name, emplace keeps the first, so the order of
      // the groups decides which one is found.
      for (const VariableRow& row : *group) map.emplace(row.name, &row);
    }
    return map;
  }();
  auto found = rows.find(name);
  return found == rows.end() ? nullptr : found->second;
}

}  // namespace component::variables
