/*
 * Keeps the state of methods, their byte arrays and keyed values. Component calls are recorded and
 * then work on the same fields that the unrecorded lower-case methods use, so text the host writes
 * with set_text is what the component reads through Text. A character array has to be given a size
 * before text can be stored, since writing never makes it grow.
 */
#include "qirhart/objects/method_objects.h"

namespace qirhart {

void MethodClass::Flag(std::int16_t index, host::VBool value) {
  record("Flag", index, BoolArg{value});
  flags_[index] = value;
}

// The class object exists from the start, so Class() never returns null. It is numbered after the
// method and its item view.
Method::Method(Context context) : ItemObject(context, kInterface), class_(make_object<MethodClass>(context)) {}

void Method::Init(const host::Ptr<host::IItemRef>& ref) {
  record("Init", ref);
  reference_ = ref;
}

host::Ptr<host::IItem> Method::AsItem() {
  record("AsItem");
  return view();
}

void Method::Label(const host::WText& text) {
  record("Label", text);
  label_ = text;
}

void Method::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

host::Ptr<host::IMethodClass> Method::Class() {
  record("Class");
  return class_;
}

void Method::SetValidity(host::VBool valid) {
  record("SetValidity", BoolArg{valid});
  validity_ = valid;
}

// True until SetValidity says otherwise.
host::VBool Method::Validity() {
  record("Validity");
  return validity_;
}

host::Ptr<host::IObject> Method::as_object() { return std::dynamic_pointer_cast<host::IMethod>(shared_from_this()); }

void MethodCharArray::Size(std::int32_t size) {
  record("Size", size);
  // Checked before the cast below, which would turn -1 into a huge size.
  if (size < 0) {
    throw host::HostError(host::kInvalidArgument, L"IMethodCharArray.Size", L"negative size");
  }
  // Resizing keeps the bytes that still fit and fills new ones with zero: "ABC" cut to 2 and grown
  // to 4 is A, B, 0, 0.
  bytes_.resize(static_cast<std::size_t>(size), '\0');
}

host::WText MethodCharArray::Text() {
  record("Text");
  return text();
}

void MethodCharArray::SetText(const host::WText& text) {
  record("SetText", text);
  set_text(text);
}

// Reaches bytes beyond the first zero, which Text does not show.
std::uint8_t MethodCharArray::Element(std::int32_t index) {
  record("Element", index);
  if (index < 0 || index >= size()) {
    throw host::HostError(host::kInvalidArgument, L"IMethodCharArray.Element",
                          L"index " + std::to_wstring(index) + L" outside the array");
  }
  return static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(index)]);
}

host::WText MethodCharArray::text() const {
  host::WText text;
  for (char c : bytes_) {
    if (c == '\0') break;
    // Going through unsigned char keeps byte 0xE9 at 233 where plain char is signed.
    text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  return text;
}

void MethodCharArray::set_byte(std::int32_t index, std::uint8_t value) {
  // An index outside the array is ignored, whereas Element throws.
  if (index >= 0 && index < size()) bytes_[static_cast<std::size_t>(index)] = static_cast<char>(value);
}

void MethodCharArray::set_text(const host::WText& text) {
  // Clears leftovers first: writing "A" over "XYZ" must not read back as "AYZ".
  std::fill(bytes_.begin(), bytes_.end(), '\0');
  // No room is kept for a final zero: size 3 stores "ABCD" as "ABC", and text() then stops at the
  // end of the array.
  for (std::size_t i = 0; i < text.size() && i < bytes_.size(); ++i) {
    const wchar_t c = text[i];
    bytes_[i] = static_cast<char>(c >= 0 && c <= 0xFF ? c : L'?');
  }
}

void ValueCollection::Add(const host::WText& key, const host::LocalRef& value) {
  record("Add", key, value);
  // Adding a=1, b=2, a=3 leaves a=3, b=2 and a count of 2.
  for (auto& [held, local] : entries_) {
    if (held == key) {
      local = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

std::int32_t ValueCollection::Count() {
  record("Count");
  return static_cast<std::int32_t>(entries_.size());
}

// The pointer refers into entries_, so adding a new key can invalidate it; replacing a value
// changes what it points to.
const host::LocalRef* ValueCollection::find(const host::WText& key) const {
  for (const auto& [held, local] : entries_) {
    if (held == key) return &local;
  }
  return nullptr;
}

}  // namespace qirhart
