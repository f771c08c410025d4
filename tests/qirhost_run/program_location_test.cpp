// Without --component, qirhost loads the component from beside itself (where the build puts it relative to
// the program), so a copied or installed tree never reaches into the tree it was built in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

fs::path built_component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

TEST(ProgramLocation, TheDefaultComponentIsTheOneBesideTheProgram) {
  TempFolder tree;
  // The build's layout: <tree>/tools/qirhost/qirhost and <tree>/component.
  const fs::path program = tree.path() / "tools" / "qirhost" / "qirhost";
  fs::create_directories(program.parent_path());
  fs::create_directories(tree.path() / "component");
  fs::copy_file(QIRHOST_PROGRAM, program);
  fs::copy_file(built_component_folder() / "QIRKAL_H7E520101.so", tree.path() / "component" / "QIRKAL_H7E520101.so");

  const ProgramRun copied = run_program({program.string(), "info"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_THAT(copied.out, HasSubstr("ServerPath: " + (tree.path() / "component").string() + "\n"));

  fs::remove_all(tree.path() / "component");
  const ProgramRun alone = run_program({program.string(), "info"});
  EXPECT_NE(alone.status, 0);
  EXPECT_THAT(alone.err, HasSubstr((tree.path() / "component").string()));
  EXPECT_THAT(alone.out, Not(HasSubstr("ServerPath")));
}

}  // namespace
}  // namespace qirtest
