// Variables, their type descriptors and everything a type holds: enumeration entries, bit entries with
// their status and output classes, index value lists.
#pragma once

#include <map>

#include "qirhart/objects/item_objects.h"

namespace qirhart {

// Flags by index, as written; an index never written is false.
using FlagSet = std::map<std::int16_t, host::VBool>;
// Indexes written as false and indexes never written both drop out. Writing 2 as true, 5 as false
// and 1 as true gives 1, 2.
std::vector<std::int16_t> true_flags(const FlagSet& flags);  // ascending

// A bare set of flags. A Variable creates one for itself, and a BitEnumValue can be given one
// through Class. The interface only writes flags, so C++ code reads them through flags().
class VariableClass final : public host::IVariableClass, public HostObject {
 public:
  static constexpr const char* kInterface = "IVariableClass";
  explicit VariableClass(Context context) : HostObject(std::move(context), kInterface) {}
  void Flag(std::int16_t index, host::VBool value) override;
  const FlagSet& flags() const { return flags_; }

 private:
  FlagSet flags_;
};

// One entry of an enumeration. Its own value and the key it is stored under in VariableType are
// set by separate calls, so neither can be assumed from the other.
class EnumValue final : public host::IEnumValue, public HostObject {
 public:
  static constexpr const char* kInterface = "IEnumValue";
  explicit EnumValue(Context context) : HostObject(std::move(context), kInterface) {}
  void Value(std::int32_t value) override;
  void Description(const host::WText& text) override;
  void Help(const host::WText& text) override;
  host::WText DescriptionText() override;

  // Empty until Value is called, which keeps a real value of 0 apart from an entry that was never
  // numbered.
  const std::optional<std::int32_t>& value() const { return value_; }
  const std::optional<host::WText>& description() const { return description_; }
  const std::optional<host::WText>& help() const { return help_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<host::WText> description_;
  std::optional<host::WText> help_;
};

// The innermost part of a bit's status description: entries are collected in an OutputClass, which
// is attached to a StatusClass, which in turn is attached to a BitEnumValue. Each entry has its
// own kind and its own flags.
class OutputClassEntry final : public host::IOutputClassEntry, public HostObject {
 public:
  static constexpr const char* kInterface = "IOutputClassEntry";
  explicit OutputClassEntry(Context context) : HostObject(std::move(context), kInterface) {}
  void Kind(std::int16_t kind) override;
  void Flag(std::int16_t index, host::VBool value) override;

  const std::optional<std::int16_t>& kind() const { return kind_; }
  const FlagSet& flags() const { return flags_; }

 private:
  std::optional<std::int16_t> kind_;
  FlagSet flags_;
};

// Keeps entries in the order of adding. The interface can only append, so a changed set needs a
// new list.
class OutputClass final : public host::IOutputClass, public HostObject {
 public:
  static constexpr const char* kInterface = "IOutputClass";
  explicit OutputClass(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::IOutputClassEntry>& entry) override;
  const std::vector<host::Ptr<host::IOutputClassEntry>>& entries() const { return entries_; }

 private:
  std::vector<host::Ptr<host::IOutputClassEntry>> entries_;
};

// Combines its own flags with an optional list of output classes; the flags here and those on the
// list's entries are independent of each other.
class StatusClass final : public host::IStatusClass, public HostObject {
 public:
  static constexpr const char* kInterface = "IStatusClass";
  explicit StatusClass(Context context) : HostObject(std::move(context), kInterface) {}
  void Flag(std::int16_t index, host::VBool value) override;
  void SetOutputClasses(const host::Ptr<host::IOutputClass>& list) override;
  host::Ptr<host::IOutputClass> OutputClasses() override;

  const FlagSet& flags() const { return flags_; }
  // Reads the same field as OutputClasses() but without recording a call, so use this one for
  // inspection. It is null until a list is set.
  const host::Ptr<host::IOutputClass>& output_classes() const { return output_classes_; }

 private:
  FlagSet flags_;
  host::Ptr<host::IOutputClass> output_classes_;
};

// One bit of a bit enumeration. Beyond the number and texts it may point to a method reference, a
// class and a status class, each of them null until set and each held as a shared object, not a
// private copy.
class BitEnumValue final : public host::IBitEnumValue, public HostObject {
 public:
  static constexpr const char* kInterface = "IBitEnumValue";
  explicit BitEnumValue(Context context) : HostObject(std::move(context), kInterface) {}
  void Value(std::int32_t bit) override;
  void Description(const host::WText& text) override;
  void Help(const host::WText& text) override;
  void Action(const host::Ptr<host::IItemRef>& method) override;
  void Class(const host::Ptr<host::IVariableClass>& classes) override;
  void SetStatusClass(const host::Ptr<host::IStatusClass>& status_class) override;
  // Inside this class the method hides the type of the same name, so code here that needs the type
  // has to write qirhart::StatusClass.
  host::Ptr<host::IStatusClass> StatusClass() override;

  const std::optional<std::int32_t>& value() const { return value_; }
  const std::optional<host::WText>& description() const { return description_; }
  const std::optional<host::WText>& help() const { return help_; }
  const host::Ptr<host::IItemRef>& action() const { return action_; }
  const host::Ptr<host::IVariableClass>& classes() const { return classes_; }
  const host::Ptr<host::IStatusClass>& status_class() const { return status_class_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<host::WText> description_;
  std::optional<host::WText> help_;
  host::Ptr<host::IItemRef> action_;
  host::Ptr<host::IVariableClass> classes_;
  host::Ptr<host::IStatusClass> status_class_;
};

// A plain sequence of indexes with no check for order or repeats. They are 16 bits wide while
// ArrayElement indexes have 32, so an index above 32767 does not fit here.
class IndexValueList final : public host::IIndexValueList, public HostObject {
 public:
  static constexpr const char* kInterface = "IIndexValueList";
  explicit IndexValueList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(std::int16_t index) override;
  const std::vector<std::int16_t>& values() const { return values_; }

 private:
  std::vector<std::int16_t> values_;
};

// Describes how a variable's value is typed, shown and limited. The setters do not consult each
// other: bounds, entries and index lists are stored whatever the kind is, so a reader has to
// decide which of them apply. Attributes may therefore arrive in any order.
class VariableType final : public host::IVariableType, public HostObject {
 public:
  static constexpr const char* kInterface = "IVariableType";
  explicit VariableType(Context context) : HostObject(std::move(context), kInterface) {}

  void Kind(std::int16_t kind) override;
  void Size(std::int16_t size) override;
  void ScalingFactor(const host::Variant& factor) override;
  void DisplayFormat(const host::WText& format) override;
  void EditFormat(const host::WText& format) override;
  void AuxiliarySetting(std::int32_t value) override;
  void MinValue(std::int16_t index, const host::Variant& value) override;
  void MaxValue(std::int16_t index, const host::Variant& value) override;
  void MaxEnumValue(std::int32_t value) override;
  void MaxBitValue(std::int32_t bit) override;
  void AddEnumEntry(std::int32_t value, const host::Ptr<host::IEnumValue>& entry) override;
  void AddBitEnumEntry(std::int32_t bit, const host::Ptr<host::IBitEnumValue>& entry) override;
  // Throws a HostError with kNotFound when the key is absent or its entry is null, so callers need
  // no null check but must expect the exception.
  host::Ptr<host::IEnumValue> EnumEntry(std::int32_t value) override;
  void SetIndexedArray(const host::Ptr<host::IArray>& array) override;
  host::Ptr<host::IArray> IndexedArray() override;
  void SetIndexValues(const host::Ptr<host::IIndexValueList>& list) override;
  host::Ptr<host::IIndexValueList> IndexValues() override;

  // Entries keyed by the value they were added under, in the order of their first add; adding a value
  // again replaces its entry in place.
  template <class Entry>
  using Entries = std::vector<std::pair<std::int32_t, host::Ptr<Entry>>>;

  // The host starts every attribute request of the variable with empty entry lists, so the entries are
  // always those of the last request (a value a conditional definition drops does not linger).
  void clear_entries();

  const std::optional<std::int16_t>& kind() const { return kind_; }
  const std::optional<std::int16_t>& size() const { return size_; }
  const std::optional<host::Variant>& scaling_factor() const { return scaling_factor_; }
  const std::optional<host::WText>& display_format() const { return display_format_; }
  const std::optional<host::WText>& edit_format() const { return edit_format_; }
  const std::optional<std::int32_t>& auxiliary_setting() const { return auxiliary_setting_; }
  // Iterates in ascending index order, not in the order of writing. An absent index means that no
  // bound was written, so use find or contains rather than assume that the indexes run without
  // gaps.
  const std::map<std::int16_t, host::Variant>& min_values() const { return min_values_; }
  const std::map<std::int16_t, host::Variant>& max_values() const { return max_values_; }
  // Stored exactly as passed to MaxEnumValue and not derived from the entries, so the two can
  // differ. The same holds for the highest bit value.
  const std::optional<std::int32_t>& max_enum_value() const { return max_enum_value_; }
  const std::optional<std::int32_t>& max_bit_value() const { return max_bit_value_; }
  const Entries<host::IEnumValue>& entries() const { return entries_; }
  const Entries<host::IBitEnumValue>& bits() const { return bits_; }
  const host::Ptr<host::IArray>& indexed_array() const { return indexed_array_; }
  const host::Ptr<host::IIndexValueList>& index_values() const { return index_values_; }

 private:
  // The optionals separate "never written" from a written zero or empty text. Once written they
  // stay set, because clear_entries does not touch them.
  std::optional<std::int16_t> kind_;
  std::optional<std::int16_t> size_;
  std::optional<host::Variant> scaling_factor_;
  std::optional<host::WText> display_format_;
  std::optional<host::WText> edit_format_;
  std::optional<std::int32_t> auxiliary_setting_;
  // Kept across clear_entries as well: a bound from an earlier request remains until the same
  // index is written again.
  std::map<std::int16_t, host::Variant> min_values_;
  std::map<std::int16_t, host::Variant> max_values_;
  std::optional<std::int32_t> max_enum_value_;
  std::optional<std::int32_t> max_bit_value_;
  // Vectors of pairs instead of maps, to preserve the order of the entries. Keys stay unique only
  // because additions go through the replacing helper, so do not append to them directly.
  Entries<host::IEnumValue> entries_;
  Entries<host::IBitEnumValue> bits_;
  // Both this pointer and the index list stay null until set, and their getters return that null
  // unchanged.
  host::Ptr<host::IArray> indexed_array_;
  host::Ptr<host::IIndexValueList> index_values_;
};

// The variable item as the component fills it in. Texts, flags and action lists are stored here,
// while the class and type details sit in two objects of their own that are reached through
// Class() and Type().
class Variable final : public host::IVariable, public ItemObject {
 public:
  static constexpr const char* kInterface = "IVariable";
  explicit Variable(Context context);

  void Reference(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> AsItem() override;
  void Label(const host::WText& text) override;
  void Help(const host::WText& text) override;
  void Unit(const host::WText& text) override;
  // Returns the same object on each call, as there is no setter for it; flags set through the
  // returned pointer are at once visible in classes().
  host::Ptr<host::IVariableClass> Class() override;
  void Handling(std::int16_t index, host::VBool value) override;
  host::Ptr<host::IVariableType> Type() override;
  // May install a foreign or null descriptor, so type() has to be tested, and cast before the
  // VariableType accessors can be used.
  void SetType(const host::Ptr<host::IVariableType>& type) override;
  void EditActions(const host::Ptr<host::INameList>& methods, std::int32_t a, std::int32_t b) override;
  void ReadActions(const host::Ptr<host::INameList>& methods, std::int32_t a, std::int32_t b) override;
  void SetValidity(host::VBool valid) override;
  host::VBool Validity() override;
  // Records the request and then delegates to current_value(), which gives the same result without
  // the recording.
  host::Variant Value() override;

  host::Ptr<host::IObject> as_object() override;

  const std::optional<host::WText>& label() const { return label_; }
  const std::optional<host::WText>& help() const { return help_; }
  const std::optional<host::WText>& unit() const { return unit_; }
  const std::shared_ptr<VariableClass>& classes() const { return class_; }
  // Handling flags: 0 writable, 1 readable; both true until the component writes them.
  const FlagSet& handling() const { return handling_; }
  const host::Ptr<host::IVariableType>& type() const { return type_; }
  const host::Ptr<host::INameList>& edit_actions() const { return edit_actions_; }
  const host::Ptr<host::INameList>& read_actions() const { return read_actions_; }
  host::VBool validity() const { return validity_; }
  // The host's current value of the variable (the value store, by the variable's name).
  host::Variant current_value() const;

 private:
  std::optional<host::WText> label_;
  std::optional<host::WText> help_;
  std::optional<host::WText> unit_;
  // Kept as the concrete class, since it is not replaced after construction; that spares readers
  // of flags() a cast. The type below is replaceable and so is held by its interface.
  std::shared_ptr<VariableClass> class_;
  // Starts empty, so the default of true has to come from the reader: an absent index means true
  // here. true_flags leaves absent indexes out and would show a fresh variable with neither flag.
  FlagSet handling_;
  host::Ptr<host::IVariableType> type_;
  host::Ptr<host::INameList> edit_actions_;
  host::Ptr<host::INameList> read_actions_;
  // Starts as true, so a variable whose validity was never written reports itself as valid.
  host::VBool validity_ = host::kTrue;
};

}  // namespace qirhart
