// The data model calls into the item folders; the item folders never reach back into the data model, so
// that a kind's table and procedures build and change without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every line of a C++ source below `folder` that includes a header of `forbidden`, as "file:line: text".
std::vector<std::string> includes_of(const std::string& folder, const std::string& forbidden) {
  std::vector<std::string> found;
  const std::string include = "#include \"" + forbidden + "/";
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QIR_SOURCE_DIR) / folder)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream source(entry.path());
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
      if (line.find(include) != std::string::npos) {
        found.push_back(entry.path().lexically_relative(QIR_SOURCE_DIR).string() + ":" + std::to_string(number) + ": " +
                        line);
      }
    }
  }
  return found;
}

TEST(FolderDependencies, ComponentPartsBelowTheDataModelNeverIncludeIt) {
  for (const char* folder : {"items", "methods", "resources"}) {
    ASSERT_TRUE(fs::is_directory(fs::path(QIR_SOURCE_DIR) / folder)) << folder;
    EXPECT_EQ(includes_of(folder, "entry"), std::vector<std::string>{}) << folder;
  }
}

}  // namespace
