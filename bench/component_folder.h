// The folder the benchmarks load the component from.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace qirbench {

// QIR_COMPONENT_DIR chooses another build of the component.
inline std::filesystem::path component_folder() {
  const char* folder = std::getenv("QIR_COMPONENT_DIR");
  return folder && *folder ? folder : QIR_COMPONENT_BUILD_DIR;
}

}  // namespace qirbench
