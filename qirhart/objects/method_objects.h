// Method items, method-local character arrays and the keyed collection (compiler attributes, locals).
#pragma once

#include <string>

#include "qirhart/objects/variable_objects.h"

namespace qirhart {

class MethodClass final : public host::IMethodClass, public HostObject {
 public:
  static constexpr const char* kInterface = "IMethodClass";
  explicit MethodClass(Context context) : HostObject(std::move(context), kInterface) {}
  void Flag(std::int16_t index, host::VBool value) override;
  const FlagSet& flags() const { return flags_; }

 private:
  FlagSet flags_;
};

class Method final : public host::IMethod, public ItemObject {
 public:
  static constexpr const char* kInterface = "IMethod";
  explicit Method(Context context);
  void Init(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> AsItem() override;
  void Label(const host::WText& text) override;
  void Help(const host::WText& text) override;
  host::Ptr<host::IMethodClass> Class() override;
  void SetValidity(host::VBool valid) override;
  host::VBool Validity() override;

  host::Ptr<host::IObject> as_object() override;

  const std::optional<host::WText>& label() const { return label_; }
  const std::optional<host::WText>& help() const { return help_; }
  const std::shared_ptr<MethodClass>& classes() const { return class_; }
  host::VBool validity() const { return validity_; }

 private:
  std::optional<host::WText> label_;
  std::optional<host::WText> help_;
  std::shared_ptr<MethodClass> class_;
  host::VBool validity_ = host::kTrue;
};

// Bytes of 8-bit characters, as many as the size declared. A text is stored truncated to the size;
// characters beyond 8 bits are stored as '?'.
class MethodCharArray final : public host::IMethodCharArray, public HostObject {
 public:
  static constexpr const char* kInterface = "IMethodCharArray";
  explicit MethodCharArray(Context context) : HostObject(std::move(context), kInterface) {}
  void Size(std::int32_t size) override;
  host::WText Text() override;
  void SetText(const host::WText& text) override;
  std::uint8_t Element(std::int32_t index) override;

  std::int32_t size() const { return static_cast<std::int32_t>(bytes_.size()); }
  // The characters up to the first zero byte.
  host::WText text() const;
  const std::string& bytes() const { return bytes_; }
  // The host writes replies into the array (for example the status bytes of a command).
  void set_byte(std::int32_t index, std::uint8_t value);
  void set_text(const host::WText& text);

 private:
  std::string bytes_;
};

class ValueCollection final : public host::IValueCollection, public HostObject {
 public:
  static constexpr const char* kInterface = "IValueCollection";
  explicit ValueCollection(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::WText& key, const host::LocalRef& value) override;
  std::int32_t Count() override;

  // In the order added; adding a key again replaces its value in place.
  const std::vector<std::pair<host::WText, host::LocalRef>>& entries() const { return entries_; }
  const host::LocalRef* find(const host::WText& key) const;

 private:
  std::vector<std::pair<host::WText, host::LocalRef>> entries_;
};

}  // namespace qirhart
