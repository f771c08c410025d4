#include "sim/shared_component.h"

#include <utility>

#include "sim/device.h"

namespace sim {

// The shared definitions for one device: each request swaps the device's values into the session (a swap
// of two maps, nothing copied) and back.
class SharedComponent::Borrowed final : public hart::Definitions {
  SharedComponent& shared_;
  hart::ValueStore& values_;

  // `values` is the device's own store (the device asks with it); any other store is lent for the request
  // as a copy.
  template <class Compute>
  auto with_values(const hart::ValueStore& values, Compute compute) {
    std::lock_guard lock(shared_.mutex_);
    hart::ValueStore copy;
    hart::ValueStore& lent = &values == &values_ ? values_ : (copy = values);
    hart::ValueStore& own = shared_.session_->values();
    std::swap(own, lent);
    struct SwapBack {
      hart::ValueStore& a;
      hart::ValueStore& b;
      ~SwapBack() { std::swap(a, b); }
    } back{own, lent};
    return compute(own);
  }

 public:
  Borrowed(SharedComponent& shared, hart::ValueStore& values) : shared_(shared), values_(values) {}

  std::optional<hart::CommandDef> command(int number, const hart::ValueStore& values) override {
    return with_values(values, [&](hart::ValueStore& own) { return shared_.definitions_->command(number, own); });
  }
  std::optional<hart::VariableDef> variable(const std::wstring& name, const hart::ValueStore& values) override {
    return with_values(values, [&](hart::ValueStore& own) { return shared_.definitions_->variable(name, own); });
  }
  std::vector<int> command_numbers() override { return shared_.definitions_->command_numbers(); }
  std::string language() const override { return shared_.definitions_->language(); }
  std::vector<hart::UnitRelationDef> unit_relations() override {
    return with_values(values_, [&](hart::ValueStore&) { return shared_.definitions_->unit_relations(); });
  }
};

SharedComponent::SharedComponent(const std::filesystem::path& component_folder)
    : session_(std::make_unique<qirhart::Session>(component_folder)) {
  session_->initialise();
  definitions_ = std::make_unique<qirhart::SessionDefinitions>(*session_);
}

SharedComponent::~SharedComponent() = default;

std::unique_ptr<hart::Definitions> SharedComponent::definitions_for(hart::ValueStore& values) {
  return std::make_unique<Borrowed>(*this, values);
}

const hart::ValueStore& SharedComponent::factory_values() {
  std::lock_guard lock(mutex_);
  if (!factory_) {
    auto values = std::make_unique<hart::ValueStore>();
    SteadyClock clock;
    auto definitions = definitions_for(*values);
    Device{*definitions, *values, clock};  // fills the store with the factory's values
    factory_ = std::move(values);
  }
  return *factory_;
}

}  // namespace sim
