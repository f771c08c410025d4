/*
 * Implements a variable and the objects that describe it as a recording store: an interface call
 * first passes its name and arguments to record, then saves or returns a field. A Variable creates
 * its class and type objects up front and hands them out, so callers fill them in place. The value
 * is not held in the variable but looked up by name in the context shared by all these objects.
 * Helpers such as true_flags, clear_entries and current_value do not record, so they can be used
 * without adding to the recorded calls.
 */
#include "qirhart/objects/variable_objects.h"

#include <string>

namespace qirhart {
namespace {

// Searches linearly because the order of the first add has to survive, which a sorted map would
// lose. Adding keys 7, 4 and then 7 again leaves the order 7, 4, with 7 pointing to the newest
// entry.
template <class Entry>
void put_entry(VariableType::Entries<Entry>& entries, std::int32_t key, const host::Ptr<Entry>& entry) {
  // Bound by reference so that the assignment below reaches the stored pair and not a copy of it.
  for (auto& [held, object] : entries) {
    if (held == key) {
      object = entry;
      return;
    }
  }
  entries.emplace_back(key, entry);
}

}  // namespace

std::vector<std::int16_t> true_flags(const FlagSet& flags) {
  std::vector<std::int16_t> set;
  for (const auto& [index, value] : flags) {
    // Compares with kFalse rather than kTrue, so any nonzero form of true counts as set.
    if (value != host::kFalse) set.push_back(index);
  }
  return set;
}

void VariableClass::Flag(std::int16_t index, host::VBool value) {
  // BoolArg gives the flag value a type of its own in the record call, which sets it apart from
  // the plain integer before it.
  record("Flag", index, BoolArg{value});
  // Inserts or overwrites, so the last write wins. A false is stored too, which lets a reader of
  // flags() tell "written false" from "never written".
  flags_[index] = value;
}

void EnumValue::Value(std::int32_t value) {
  record("Value", value);
  value_ = value;
}

void EnumValue::Description(const host::WText& text) {
  record("Description", text);
  description_ = text;
}

void EnumValue::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

// Falls back to empty text, so the caller cannot tell a missing description from an empty one;
// description() keeps that difference.
host::WText EnumValue::DescriptionText() {
  record("DescriptionText");
  return description_.value_or(host::WText());
}

void OutputClassEntry::Kind(std::int16_t kind) {
  record("Kind", kind);
  kind_ = kind;
}

void OutputClassEntry::Flag(std::int16_t index, host::VBool value) {
  record("Flag", index, BoolArg{value});
  flags_[index] = value;
}

// Appends without a check, so a null or repeated entry keeps its place in the list and readers
// have to allow for it.
void OutputClass::Add(const host::Ptr<host::IOutputClassEntry>& entry) {
  record("Add", entry);
  entries_.push_back(entry);
}

void StatusClass::Flag(std::int16_t index, host::VBool value) {
  record("Flag", index, BoolArg{value});
  flags_[index] = value;
}

void StatusClass::SetOutputClasses(const host::Ptr<host::IOutputClass>& list) {
  record("SetOutputClasses", list);
  output_classes_ = list;
}

host::Ptr<host::IOutputClass> StatusClass::OutputClasses() {
  record("OutputClasses");
  return output_classes_;
}

// Sets only the object's own number. The key it is found under in a type is the one passed to
// AddBitEnumEntry, and the two are not compared.
void BitEnumValue::Value(std::int32_t bit) {
  record("Value", bit);
  value_ = bit;
}

void BitEnumValue::Description(const host::WText& text) {
  record("Description", text);
  description_ = text;
}

void BitEnumValue::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

void BitEnumValue::Action(const host::Ptr<host::IItemRef>& method) {
  record("Action", method);
  action_ = method;
}

void BitEnumValue::Class(const host::Ptr<host::IVariableClass>& classes) {
  record("Class", classes);
  classes_ = classes;
}

void BitEnumValue::SetStatusClass(const host::Ptr<host::IStatusClass>& status_class) {
  record("SetStatusClass", status_class);
  status_class_ = status_class;
}

host::Ptr<host::IStatusClass> BitEnumValue::StatusClass() {
  record("StatusClass");
  return status_class_;
}

// Repeated indexes are kept, in the order they were added.
void IndexValueList::Add(std::int16_t index) {
  record("Add", index);
  values_.push_back(index);
}

void VariableType::Kind(std::int16_t kind) {
  record("Kind", kind);
  kind_ = kind;
}

void VariableType::Size(std::int16_t size) {
  record("Size", size);
  size_ = size;
}

void VariableType::ScalingFactor(const host::Variant& factor) {
  record("ScalingFactor", factor);
  scaling_factor_ = factor;
}

void VariableType::DisplayFormat(const host::WText& format) {
  record("DisplayFormat", format);
  display_format_ = format;
}

void VariableType::EditFormat(const host::WText& format) {
  record("EditFormat", format);
  edit_format_ = format;
}

void VariableType::AuxiliarySetting(std::int32_t value) {
  record("AuxiliarySetting", value);
  auxiliary_setting_ = value;
}

// Lower and upper bounds live in separate maps, so an index may have just one of them: MinValue
// for 0 and MaxValue for 1 leaves 0 without an upper bound and 1 without a lower one.
void VariableType::MinValue(std::int16_t index, const host::Variant& value) {
  record("MinValue", index, value);
  min_values_[index] = value;
}

void VariableType::MaxValue(std::int16_t index, const host::Variant& value) {
  record("MaxValue", index, value);
  max_values_[index] = value;
}

void VariableType::MaxEnumValue(std::int32_t value) {
  record("MaxEnumValue", value);
  max_enum_value_ = value;
}

void VariableType::MaxBitValue(std::int32_t bit) {
  record("MaxBitValue", bit);
  max_bit_value_ = bit;
}

void VariableType::AddEnumEntry(std::int32_t value, const host::Ptr<host::IEnumValue>& entry) {
  record("AddEnumEntry", value, entry);
  put_entry(entries_, value, entry);
}

void VariableType::AddBitEnumEntry(std::int32_t bit, const host::Ptr<host::IBitEnumValue>& entry) {
  record("AddBitEnumEntry", bit, entry);
  put_entry(bits_, bit, entry);
}

// Looks up by the key given to AddEnumEntry, not by the entry's own Value. Unlike the other
// getters here it throws instead of returning null.
host::Ptr<host::IEnumValue> VariableType::EnumEntry(std::int32_t value) {
  record("EnumEntry", value);
  for (const auto& [held, entry] : entries_) {
    // A null entry stored under the key counts as missing, so a returned pointer is never null.
    if (held == value && entry) return entry;
  }
  throw host::HostError(host::kNotFound, L"IVariableType.EnumEntry",
                        L"the type has no entry for the value " + std::to_wstring(value));
}

void VariableType::SetIndexedArray(const host::Ptr<host::IArray>& array) {
  record("SetIndexedArray", array);
  indexed_array_ = array;
}

host::Ptr<host::IArray> VariableType::IndexedArray() {
  record("IndexedArray");
  return indexed_array_;
}

void VariableType::SetIndexValues(const host::Ptr<host::IIndexValueList>& list) {
  record("SetIndexValues", list);
  index_values_ = list;
}

host::Ptr<host::IIndexValueList> VariableType::IndexValues() {
  record("IndexValues");
  return index_values_;
}

// Empties only the two entry lists. Without this, put_entry would keep keys from an earlier
// request, as it can add and replace but not remove.
void VariableType::clear_entries() {
  entries_.clear();
  bits_.clear();
}

// The context is passed on by copy and not moved, because the base and both member objects need
// it. Creating the members here means that Class() and Type() have an object to return before
// anything was written.
Variable::Variable(Context context)
    : ItemObject(context, kInterface),
      class_(make_object<VariableClass>(context)),
      type_(make_object<VariableType>(context)) {}

void Variable::Reference(const host::Ptr<host::IItemRef>& ref) {
  record("Reference", ref);
  reference_ = ref;
}

host::Ptr<host::IItem> Variable::AsItem() {
  record("AsItem");
  return view();
}

void Variable::Label(const host::WText& text) {
  record("Label", text);
  label_ = text;
}

void Variable::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

void Variable::Unit(const host::WText& text) {
  record("Unit", text);
  unit_ = text;
}

host::Ptr<host::IVariableClass> Variable::Class() {
  record("Class");
  return class_;
}

void Variable::Handling(std::int16_t index, host::VBool value) {
  record("Handling", index, BoolArg{value});
  handling_[index] = value;
}

host::Ptr<host::IVariableType> Variable::Type() {
  record("Type");
  return type_;
}

// Replaces the whole descriptor. A pointer obtained earlier from Type() still refers to the old
// one, and writes through it no longer reach this variable.
void Variable::SetType(const host::Ptr<host::IVariableType>& type) {
  record("SetType", type);
  type_ = type;
}

void Variable::EditActions(const host::Ptr<host::INameList>& methods, std::int32_t a, std::int32_t b) {
  // The two numbers go into the recorded call only; just the method list is kept. ReadActions
  // works the same way.
  record("EditActions", methods, a, b);
  edit_actions_ = methods;
}

void Variable::ReadActions(const host::Ptr<host::INameList>& methods, std::int32_t a, std::int32_t b) {
  record("ReadActions", methods, a, b);
  read_actions_ = methods;
}

void Variable::SetValidity(host::VBool valid) {
  record("SetValidity", BoolArg{valid});
  validity_ = valid;
}

host::VBool Variable::Validity() {
  record("Validity");
  return validity_;
}

host::Variant Variable::Value() {
  record("Value");
  return current_value();
}

// shared_from_this yields a base class pointer, so a run-time cast is needed to reach the
// IVariable side. The result shares ownership with the existing pointers.
host::Ptr<host::IObject> Variable::as_object() {
  return std::dynamic_pointer_cast<host::IVariable>(shared_from_this());
}

host::Variant Variable::current_value() const {
  auto ref = ref_value();
  // Without a reference there is no name to look up, so the result is an empty variant and nothing
  // is noted as missing.
  if (!ref) return host::Variant{};
  // The optional callback gets one chance to supply the value, which is why the store is checked
  // again afterwards.
  if (!context()->values.contains(ref->name) && context()->read_missing) context()->read_missing(ref->name);
  // Only names still absent after the callback are noted; inserting them earlier would also list
  // values that it had just supplied.
  if (!context()->values.contains(ref->name)) context()->asked_missing.insert(ref->name);
  return context()->values.get(ref->name);
}

}  // namespace qirhart
