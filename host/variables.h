// Variables and their type descriptors, enumeration entries and status classes.
#pragma once

#include "host/items.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

// Declares the interfaces that describe a variable to the host: its type, limits, enumeration
// entries, status classes and handling. Entries are filled first and added to an IVariableType,
// which SetType attaches to the variable. For bit enumerations the chain goes deeper: a bit entry
// holds a status class, which holds an output class made of entries. Flags are addressed by number
// and take a VBool, where true is -1.
class IVariableClass : public IObject {
 public:
  virtual void Flag(std::int16_t index, VBool value) = 0;  // 13 class flags, 0..12
};

class IEnumValue : public IObject {
 public:
  static constexpr const char* kClassName = "EnumValue";
  virtual void Value(std::int32_t value) = 0;
  virtual void Description(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual WText DescriptionText() = 0;
};

class IOutputClassEntry : public IObject {
 public:
  static constexpr const char* kClassName = "OutputClassEntry";
  // The listed kinds skip 1, so they do not form a continuous range to loop over.
  virtual void Kind(std::int16_t kind) = 0;                // 0 dynamic variable, 2 analog output, 3 all
  virtual void Flag(std::int16_t index, VBool value) = 0;  // 0 manual, 1 bad
};

class IOutputClass : public IObject {
 public:
  static constexpr const char* kClassName = "OutputClass";
  virtual void Add(const Ptr<IOutputClassEntry>& entry) = 0;
};

class IStatusClass : public IObject {
 public:
  static constexpr const char* kClassName = "StatusClass";
  virtual void Flag(std::int16_t index, VBool value) = 0;
  virtual void SetOutputClasses(const Ptr<IOutputClass>& list) = 0;
  virtual Ptr<IOutputClass> OutputClasses() = 0;
};

class IBitEnumValue : public IObject {
 public:
  static constexpr const char* kClassName = "BitEnumValue";
  virtual void Value(std::int32_t bit) = 0;
  virtual void Description(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual void Action(const Ptr<IItemRef>& method) = 0;        // always empty here
  virtual void Class(const Ptr<IVariableClass>& classes) = 0;  // always empty here
  virtual void SetStatusClass(const Ptr<IStatusClass>& status_class) = 0;
  virtual Ptr<IStatusClass> StatusClass() = 0;
};

class IIndexValueList : public IObject {
 public:
  static constexpr const char* kClassName = "IndexValueList";
  // Indexes here are 16 bits wide while IArrayElement::Index takes 32, so an element index above
  // 32767 cannot be listed.
  virtual void Add(std::int16_t index) = 0;
};

class IVariableType : public IObject {
 public:
  static constexpr const char* kClassName = "VariableType";
  virtual void Kind(std::int16_t kind) = 0;
  virtual void Size(std::int16_t size) = 0;
  virtual void ScalingFactor(const Variant& factor) = 0;
  virtual void DisplayFormat(const WText& format) = 0;
  virtual void EditFormat(const WText& format) = 0;
  virtual void AuxiliarySetting(std::int32_t value) = 0;
  // The C++ type of the argument picks the alternative: Variant(10) holds a 32-bit integer, and a
  // 16-bit limit needs Variant(std::int16_t{10}).
  virtual void MinValue(std::int16_t index, const Variant& value) = 0;
  virtual void MaxValue(std::int16_t index, const Variant& value) = 0;
  virtual void MaxEnumValue(std::int32_t value) = 0;
  virtual void MaxBitValue(std::int32_t bit) = 0;
  // The key is an argument of its own because IEnumValue has no getter for its value; EnumEntry
  // later searches by such a value.
  virtual void AddEnumEntry(std::int32_t value, const Ptr<IEnumValue>& entry) = 0;
  virtual void AddBitEnumEntry(std::int32_t bit, const Ptr<IBitEnumValue>& entry) = 0;
  // The entry for `value`; raises a HostError when the type has no such entry.
  virtual Ptr<IEnumValue> EnumEntry(std::int32_t value) = 0;
  virtual void SetIndexedArray(const Ptr<IArray>& array) = 0;
  virtual Ptr<IArray> IndexedArray() = 0;
  virtual void SetIndexValues(const Ptr<IIndexValueList>& list) = 0;
  virtual Ptr<IIndexValueList> IndexValues() = 0;
};

class IVariable : public IObject {
 public:
  static constexpr const char* kClassName = "Variable";
  virtual void Reference(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Label(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual void Unit(const WText& text) = 0;
  // There is no matching setter, so class flags are set on the object returned here.
  virtual Ptr<IVariableClass> Class() = 0;
  // A read-only variable takes two calls: Handling(0, kFalse) and Handling(1, kTrue).
  virtual void Handling(std::int16_t index, VBool value) = 0;  // 0 writable, 1 readable
  virtual Ptr<IVariableType> Type() = 0;
  virtual void SetType(const Ptr<IVariableType>& type) = 0;
  virtual void EditActions(const Ptr<INameList>& methods, std::int32_t a, std::int32_t b) = 0;
  virtual void ReadActions(const Ptr<INameList>& methods, std::int32_t a, std::int32_t b) = 0;
  virtual void SetValidity(VBool valid) = 0;
  // Test the result with from_vbool, not by comparing it with 1: true is -1.
  virtual VBool Validity() = 0;
  // element_at_index passes this variant on unconverted as the array index, so an index variable
  // has to hold a value that names an element.
  virtual Variant Value() = 0;  // the host's current value
};

}  // namespace host

#pragma GCC visibility pop
