// The folder a library was loaded from, as the platform reports it.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "qirhart/session.h"
#include "tests/support/temp_folder.h"

namespace {

using qirhart::kComponentLibrary;
// Copies the component into temporary folders, loads it from there and checks that
// folder_of_address names the real folder of the loaded file. The tests share the process-wide
// entry for kComponentLibrary, which each load points at the newest copy, so the fixture loads the
// build folder's component again after each test.
const std::filesystem::path kComponentFile = std::filesystem::path(QIR_COMPONENT_BUILD_DIR) / "QIRKAL_H7E520101.so";

class ModuleFolder : public ::testing::Test {
 protected:
  // Whatever a test loaded, later tests find the component of the build folder again.
  void TearDown() override { platform::load_library(QIR_COMPONENT_BUILD_DIR, kComponentLibrary); }
};

TEST_F(ModuleFolder, FollowsTheFolderTheLibraryWasLoadedFrom) {
  qirtest::TempFolder folder;
  std::filesystem::copy_file(kComponentFile, folder.path() / kComponentFile.filename());
  platform::load_library(folder.path(), kComponentLibrary);

  const auto reported = platform::folder_of_address(platform::library_address(kComponentLibrary));
  // The expected path is made canonical because the temporary folder may itself be reached through
  // a link.
  EXPECT_EQ(reported, std::filesystem::canonical(folder.path()));
  EXPECT_NE(reported.string().back(), '/');
}

TEST_F(ModuleFolder, IsTheRealFolderBehindLinksAndDotSegments) {
  qirtest::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "real");
  std::filesystem::copy_file(kComponentFile, folder.path() / "real" / kComponentFile.filename());
  std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
  // The path goes through a link, a dot segment and a trailing separator, which the final empty
  // part adds. None of them may appear in the reported folder.
  platform::load_library(folder.path() / "link" / "." / "", kComponentLibrary);

  EXPECT_EQ(platform::folder_of_address(platform::library_address(kComponentLibrary)),
            std::filesystem::canonical(folder.path() / "real"));
}

TEST_F(ModuleFolder, OfThePlatformItself) {
  // A function's own address serves as an address inside the platform library.
  const auto folder = platform::folder_of_address(reinterpret_cast<const void*>(&platform::folder_of_address));
  EXPECT_TRUE(std::filesystem::exists(folder / "libqirplatform.so"));
}

TEST(ModuleFolderErrors, AddressInNoLoadedFile) {
  EXPECT_THROW(platform::folder_of_address(nullptr), platform::PlatformError);
}

}  // namespace
