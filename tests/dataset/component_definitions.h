// The component's variable and command definitions, loaded once for the tests that read data sets: the
// reader checks every value against its variable.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "qirhart/session_definitions.h"

namespace qirtest {

inline hart::Definitions& component_definitions() {
  static qirhart::Session session([] {
    const char* folder = std::getenv("QIR_COMPONENT_DIR");
    return std::filesystem::path(folder && *folder ? folder : QIR_COMPONENT_BUILD_DIR);
  }());
  static qirhart::SessionDefinitions definitions = [] {
    session.initialise();
    return qirhart::SessionDefinitions(session);
  }();
  return definitions;
}

}  // namespace qirtest
