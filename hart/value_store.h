// The host's current values of the device's variables, by variable name.
#pragma once

#include <map>
#include <string>

#include "host/values.h"

namespace hart {

class ValueStore {
 public:
  // The empty value for a variable that holds none.
  host::Variant get(const host::WText& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? host::Variant{} : it->second;
  }
  void set(const host::WText& name, host::Variant value) { values_[name] = std::move(value); }
  bool contains(const host::WText& name) const { return values_.count(name) != 0; }
  void erase(const host::WText& name) { values_.erase(name); }
  const std::map<host::WText, host::Variant>& all() const { return values_; }

 private:
  std::map<host::WText, host::Variant> values_;
};

}  // namespace hart
