// References, lists of references, and the common view of every item object.
#pragma once

#include <map>

#include "qirhart/objects/host_object.h"

namespace qirhart {

class ItemRef final : public host::IItemRef, public HostObject {
 public:
  static constexpr const char* kInterface = "IItemRef";
  explicit ItemRef(Context context) : HostObject(std::move(context), kInterface) {}

  void Set(const host::WText& name, std::int16_t kind) override;
  host::WText Name() override;
  std::int16_t Kind() override;

  // Never set: no name and no kind.
  const std::optional<host::WText>& name() const { return name_; }
  const std::optional<std::int16_t>& kind() const { return kind_; }

 private:
  std::optional<host::WText> name_;
  std::optional<std::int16_t> kind_;
};

// (name, kind) of a reference as the host reads it; nullopt for an empty or foreign reference.
struct RefValue {
  host::WText name;
  std::optional<std::int16_t> kind;
};
std::optional<RefValue> read_ref(const host::Ptr<host::IItemRef>& ref);

// Names of the references of a list, for the host's own reading.
std::vector<std::optional<RefValue>> read_refs(const std::vector<host::Ptr<host::IItemRef>>& refs);

class NameList final : public host::INameList, public HostObject {
 public:
  static constexpr const char* kInterface = "INameList";
  explicit NameList(Context context) : HostObject(std::move(context), kInterface) {}

  void Add(const host::Ptr<host::IItemRef>& ref) override;
  std::int32_t Count() override;
  host::Ptr<host::IItemRef> Item(std::int32_t index) override;

  const std::vector<host::Ptr<host::IItemRef>>& refs() const { return refs_; }

 private:
  std::vector<host::Ptr<host::IItemRef>> refs_;
};

class ItemRefList final : public host::IItemRefList, public HostObject {
 public:
  static constexpr const char* kInterface = "IItemRefList";
  explicit ItemRefList(Context context) : HostObject(std::move(context), kInterface) {}

  void Add(const host::Ptr<host::IItemRef>& ref) override;
  std::int32_t Count() override;
  host::Ptr<host::IItemRef> Item(std::int32_t index) override;

  const std::vector<host::Ptr<host::IItemRef>>& refs() const { return refs_; }
  // The host fills abort lists itself.
  void append(host::Ptr<host::IItemRef> ref) { refs_.push_back(std::move(ref)); }
  void remove_at(std::size_t index) { refs_.erase(refs_.begin() + static_cast<std::ptrdiff_t>(index)); }

 private:
  std::vector<host::Ptr<host::IItemRef>> refs_;
};

class ItemObject;

// The item view of an item object. It lives inside its item object and a pointer to it shares the item
// object's ownership, so a registry holding views keeps the items alive.
class ItemView final : public host::IItem, public HostObject {
 public:
  static constexpr const char* kInterface = "IItem";
  ItemView(Context context, ItemObject& owner) : HostObject(std::move(context), kInterface), owner_(owner) {}

  host::Ptr<host::IItemRef> Reference() override;
  host::Ptr<host::IVariable> AsVariable() override;
  host::Ptr<host::ICommand> AsCommand() override;
  host::Ptr<host::IMenu> AsMenu() override;
  host::Ptr<host::IMethod> AsMethod() override;
  host::Ptr<host::IArray> AsArray() override;
  host::Ptr<host::ICollection> AsCollection() override;

  ItemObject& owner() const { return owner_; }

 private:
  template <class T>
  host::Ptr<T> owner_as();
  ItemObject& owner_;
};

// An item object (variable, command, menu, ...): its reference and its item view.
class ItemObject : public HostObject {
 public:
  ItemObject(Context context, const char* interface_name)
      : HostObject(context, interface_name), view_(context, *this) {}

  // The item object itself, as the interface of its kind.
  virtual host::Ptr<host::IObject> as_object() = 0;
  host::Ptr<host::IItem> view() { return host::Ptr<host::IItem>(shared_from_this(), &view_); }
  const host::Ptr<host::IItemRef>& reference() const { return reference_; }
  // (name, kind) of the item's reference; nullopt while it has none.
  std::optional<RefValue> ref_value() const { return read_ref(reference_); }

 protected:
  host::Ptr<host::IItemRef> reference_;

 private:
  ItemView view_;
};

template <class T>
host::Ptr<T> ItemView::owner_as() {
  return std::dynamic_pointer_cast<T>(owner_.as_object());
}

}  // namespace qirhart
