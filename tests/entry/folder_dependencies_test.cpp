// Dependencies between folders run one way. The data model calls into the item folders, which never reach
// back, so that a kind's table and procedures build and change without it. The host's front ends (the
// command line, the web workbench) call into its engine, which never reaches back, knows no command-line or
// HTTP library or terminal, and never prints: a third front end can start the same jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every line of a C++ source below `folder` that holds `text`, as "file:line: line" (of a CMakeLists.txt
// with `build_files`).
std::vector<std::string> lines_with(const std::string& folder, const std::string& text, bool build_files = false) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QIR_SOURCE_DIR) / folder)) {
    const auto extension = entry.path().extension();
    const bool wanted =
        build_files ? entry.path().filename() == "CMakeLists.txt" : extension == ".h" || extension == ".cpp";
    if (!entry.is_regular_file() || !wanted) continue;
    std::ifstream source(entry.path());
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
      if (line.find(text) != std::string::npos) {
        found.push_back(entry.path().lexically_relative(QIR_SOURCE_DIR).string() + ":" + std::to_string(number) + ": " +
                        line);
      }
    }
  }
  return found;
}

// Every line of a C++ source below `folder` that includes a header of the folder `forbidden`.
std::vector<std::string> includes_of(const std::string& folder, const std::string& forbidden) {
  return lines_with(folder, "#include \"" + forbidden + "/");
}

TEST(FolderDependencies, ComponentPartsBelowTheDataModelNeverIncludeIt) {
  for (const char* folder : {"items", "methods", "resources"}) {
    ASSERT_TRUE(fs::is_directory(fs::path(QIR_SOURCE_DIR) / folder)) << folder;
    EXPECT_EQ(includes_of(folder, "entry"), std::vector<std::string>{}) << folder;
  }
}

TEST(FolderDependencies, TheHostsFrontEndsCallTheEngineWhichNeverCallsThem) {
  const std::string host = "tools/qirhost";
  for (const char* folder : {"engine", "cli", "web"})
    ASSERT_TRUE(fs::is_directory(fs::path(QIR_SOURCE_DIR) / host / folder));
  for (const char* front_end : {"cli", "web"})
    EXPECT_EQ(includes_of(host + "/engine", host + "/" + front_end), std::vector<std::string>{}) << front_end;
  // The command line starts the workbench (`qirhost ui`); the workbench never needs the command line.
  EXPECT_EQ(includes_of(host + "/web", host + "/cli"), std::vector<std::string>{});
}

TEST(FolderDependencies, TheEngineKnowsNoFrontEndsLibrariesAndNeverPrints) {
  // The plant's monitor is a library as the engine is: the command line prints what it finds.
  for (const std::string folder : {"tools/qirhost/engine", "tools/qirhost/monitor"}) {
    for (const char* text : {"#include <CLI/", "#include <httplib.h>", "#include <termios.h>", "#include <iostream>",
                             "isatty", "std::cout", "std::cerr", "std::clog", "printf(", "puts("}) {
      EXPECT_EQ(lines_with(folder, text), std::vector<std::string>{}) << folder << ": " << text;
    }
  }
}

// The monitor is built on the engine alone and started by the front ends (`qirhost monitor`, the workbench's
// plant list): the engine never reaches it, and it never reaches a front end, in its sources or in what it
// links; the workbench may show what it finds.
TEST(FolderDependencies, TheMonitorStandsOnTheEngineAndTheFrontEndsStartIt) {
  const std::string host = "tools/qirhost";
  ASSERT_TRUE(fs::is_directory(fs::path(QIR_SOURCE_DIR) / host / "monitor"));
  for (const char* front_end : {"cli", "web"})
    EXPECT_EQ(includes_of(host + "/monitor", host + "/" + front_end), std::vector<std::string>{}) << front_end;
  EXPECT_EQ(includes_of(host + "/engine", host + "/monitor"), std::vector<std::string>{});
  for (const char* library : {"qirhost_cli", "qirhost_web"})
    EXPECT_EQ(lines_with(host + "/monitor", library, true), std::vector<std::string>{}) << library;
  EXPECT_EQ(lines_with(host + "/engine", "qirhost_monitor", true), std::vector<std::string>{});
}

}  // namespace
