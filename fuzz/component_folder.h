// The component the targets that load it take: QIR_COMPONENT_DIR when set, else the build's own.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace fuzz {

inline std::filesystem::path component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

}  // namespace fuzz
