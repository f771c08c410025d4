// The services the host hands to every item procedure: the registry that takes the items at
// initialisation, the log, the kernel that looks items up, and the component model that holds them.
#pragma once

#include <functional>
#include <map>
#include <set>

#include "qirhart/objects/item_objects.h"

namespace qirhart {

class ItemRegistry final : public host::IItemRegistry, public HostObject {
 public:
  static constexpr const char* kInterface = "IItemRegistry";
  // Told of every item added, with its reference as it stands when added.
  using OnAdd = std::function<void(const host::Ptr<host::IItem>&)>;
  ItemRegistry(Context context, OnAdd on_add)
      : HostObject(std::move(context), kInterface), on_add_(std::move(on_add)) {}
  void Add(const host::Ptr<host::IItem>& item) override;

 private:
  OnAdd on_add_;
};

class Logger final : public host::ILogger, public HostObject {
 public:
  static constexpr const char* kInterface = "ILogger";
  explicit Logger(Context context) : HostObject(std::move(context), kInterface) {}
  void Write(const host::WText& line) override;

  const std::vector<host::WText>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  void keep_first(std::size_t count) {
    if (lines_.size() > count) lines_.resize(count);
  }

 private:
  std::vector<host::WText> lines_;
};

// What the kernel needs of the host that registered the items.
class ItemDirectory {
 public:
  virtual ~ItemDirectory() = default;
  // The registered item of that name and reference kind, or of that name in any kind; nullptr if none.
  virtual ItemObject* find(const host::WText& name, std::int16_t kind) = 0;
  virtual ItemObject* find_any(const host::WText& name) = 0;
  // Computes a registered item that has not been computed yet (not for unregistered objects).
  virtual void ensure_computed(ItemObject& item) = 0;
};

// Looks up registered items by reference. A lookup answers the item as computed, computing it first if
// that has not happened yet, and answers an empty Ptr when nothing is found.
class Kernel final : public host::IKernel, public HostObject {
 public:
  static constexpr const char* kInterface = "IKernel";
  Kernel(Context context, ItemDirectory* directory)
      : HostObject(std::move(context), kInterface), directory_(directory) {}

  host::Ptr<host::IVariable> Variable(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IArray> Array(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::ICollection> Collection(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> ArrayElement(const host::Ptr<host::IArray>& array, const host::Variant& index) override;
  host::Ptr<host::IItem> CollectionMember(const host::Ptr<host::ICollection>& collection,
                                          const host::WText& member) override;

  // The host going away: later lookups find nothing.
  void detach() { directory_ = nullptr; }

  // Faults for tests. A hidden name is found by no lookup, also not as the target of an element or a
  // member; a redirection makes an element or member answer the named item (any kind), or nothing for
  // an empty name, whatever the array or collection defines.
  void hide(const host::WText& name) { hidden_.insert(name); }
  void restore(const host::WText& name) { hidden_.erase(name); }
  void redirect_element(const host::WText& array, std::int32_t index, const host::WText& target);
  void redirect_member(const host::WText& collection, const host::WText& member, const host::WText& target);

 private:
  ItemObject* lookup(const host::Ptr<host::IItemRef>& ref, std::int16_t kind);
  host::Ptr<host::IItem> answer(ItemObject* item);
  host::Ptr<host::IItem> answer_redirect(const host::WText& target);

  ItemDirectory* directory_;
  std::set<host::WText> hidden_;
  std::map<std::pair<host::WText, std::int32_t>, host::WText> element_redirects_;
  std::map<std::pair<host::WText, host::WText>, host::WText> member_redirects_;
};

class ComponentModel final : public host::IComponentModel, public HostObject {
 public:
  static constexpr const char* kInterface = "IComponentModel";
  using RuntimeFactory = std::function<host::Ptr<host::IMethodRuntime>(const host::Ptr<host::IObject>& context,
                                                                       const host::WText& method)>;

  ComponentModel(Context context, host::Ptr<host::IItemRegistry> registry, host::Ptr<host::ILogger> logger)
      : HostObject(std::move(context), kInterface), registry_(std::move(registry)), logger_(std::move(logger)) {}

  host::Ptr<host::IItemRegistry> Registry() override;
  host::Ptr<host::ILogger> Logger() override;
  // Without a runtime factory the host cannot run method bodies and says so with a HostError.
  host::Ptr<host::IMethodRuntime> CreateMethodRuntime(const host::Ptr<host::IObject>& context,
                                                      const host::WText& method_name) override;

  void set_runtime_factory(RuntimeFactory factory) { runtime_factory_ = std::move(factory); }

 private:
  host::Ptr<host::IItemRegistry> registry_;
  host::Ptr<host::ILogger> logger_;
  RuntimeFactory runtime_factory_;
};

}  // namespace qirhart
