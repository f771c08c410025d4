// The component's definitions with each command layout computed once per value of its index variables,
// which are all a layout follows (qirhart::SessionDefinitions hands the session nothing else). The session
// computes an indexed layout anew for every request; a target that answers or sends thousands of
// requests a second keeps them here instead. Variables are computed each time: their limits follow units.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hart/definitions.h"

namespace fuzz {

class CachedDefinitions : public hart::Definitions {
 public:
  explicit CachedDefinitions(hart::Definitions& definitions) : definitions_(definitions) {}

  std::optional<hart::CommandDef> command(int number, const hart::ValueStore& values) override {
    auto indexes = index_variables_.find(number);
    if (indexes == index_variables_.end()) {
      auto first = definitions_.command(number, values);
      std::vector<std::wstring> names;
      if (first)
        for (const auto& item : first->request)
          if (item.index && !item.variable.empty()) names.push_back(item.variable);
      indexes = index_variables_.emplace(number, std::move(names)).first;
    }
    Key key{number, {}};
    for (const auto& name : indexes->second) {
      const host::Variant index = values.get(name);
      // An index the device cannot hold as a whole number is not worth keeping a layout for.
      if (!std::holds_alternative<std::int32_t>(index) && !std::holds_alternative<std::int16_t>(index) &&
          !std::holds_alternative<std::uint8_t>(index))
        return definitions_.command(number, values);
      key.second.push_back(static_cast<std::int64_t>(host::to_double(index)));
    }
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second;
    auto layout = definitions_.command(number, values);
    // A hostile reply sets an index to any value: keep a bounded number of layouts.
    if (layouts_.size() < kMostLayouts) layouts_.emplace(key, layout);
    return layout;
  }
  std::optional<hart::VariableDef> variable(const std::wstring& name, const hart::ValueStore& values) override {
    return definitions_.variable(name, values);
  }
  std::vector<int> command_numbers() override {
    if (numbers_.empty()) numbers_ = definitions_.command_numbers();
    return numbers_;
  }

 private:
  using Key = std::pair<int, std::vector<std::int64_t>>;
  static constexpr std::size_t kMostLayouts = 4096;
  hart::Definitions& definitions_;
  std::map<int, std::vector<std::wstring>> index_variables_;
  std::map<Key, std::optional<hart::CommandDef>> layouts_;
  std::vector<int> numbers_;
};

}  // namespace fuzz
