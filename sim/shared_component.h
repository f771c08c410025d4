// One session of the component for many simulated devices (a plant of them): loading the component and
// registering its items takes megabytes and a good part of a second, the same for every device. Each device
// keeps its own values; while the component computes a definition for one of them, the session holds that
// device's values, so that what follows values (an indexed command's layout, a variable's limits in the unit
// chosen) follows the device asking.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "hart/definitions.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"

namespace sim {

class SharedComponent {
 public:
  explicit SharedComponent(const std::filesystem::path& component_folder);
  ~SharedComponent();

  // The definitions as the device whose values are `values` sees them; `values` outlives the result.
  std::unique_ptr<hart::Definitions> definitions_for(hart::ValueStore& values);
  // The values a device leaves the factory with, worked out once (filling them takes every command's
  // layout); the identity is the factory's, each device then gets its own.
  const hart::ValueStore& factory_values();

 private:
  class Borrowed;
  std::unique_ptr<qirhart::Session> session_;
  std::unique_ptr<qirhart::SessionDefinitions> definitions_;
  std::recursive_mutex mutex_;  // one device's values in the session at a time
  std::unique_ptr<hart::ValueStore> factory_;
};

}  // namespace sim
