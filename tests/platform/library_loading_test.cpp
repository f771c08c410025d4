// Loading component libraries and creating their classes by (library, class name).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/platform.h"
#include "qirhart/session.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

using qirhart::kComponentLibrary;

// Loads libraries with platform::load_library and creates objects with create_instance, covering
// refused files, the classes the component offers and the factory registry beneath. load_error
// turns a PlatformError into its text and answers "(loaded)" on success, so an unexpected success
// appears in the failure message. Factories are found by library name, so a library must be loaded
// or registered before its classes can be created.
std::string load_error(const std::filesystem::path& folder, const std::string& name) {
  try {
    platform::load_library(folder, name);
  } catch (const platform::PlatformError& error) {
    return error.what();
  }
  return "(loaded)";
}

TEST(LibraryLoading, MissingFileIsNamedInTheError) {
  qirtest::TempFolder folder;
  EXPECT_THAT(load_error(folder.path(), "absent"),
              AllOf(HasSubstr("not found"), HasSubstr((folder.path() / "absent.so").string())));
}

TEST(LibraryLoading, FileThatIsNoLibraryIsNamedInTheError) {
  qirtest::TempFolder folder;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the loader opens it.
  std::ofstream(folder.path() / "garbage.so") << "this is text, not a library";
  EXPECT_THAT(load_error(folder.path(), "garbage"),
              AllOf(HasSubstr("cannot load"), HasSubstr((folder.path() / "garbage.so").string())));
}

TEST(LibraryLoading, LibraryWithoutClassEntryPointIsRefusedAndNotRegistered) {
  EXPECT_THAT(load_error(QIR_FIXTURE_DIR, "plain_library"),
              AllOf(HasSubstr("qir_component_create"),
                    HasSubstr((std::filesystem::path(QIR_FIXTURE_DIR) / "plain_library.so").string())));
  // A refused library must leave nothing behind: creating from it throws as for an unknown
  // library, and it has no address.
  EXPECT_THROW(platform::create_instance("plain_library", "Anything"), platform::PlatformError);
  EXPECT_EQ(platform::library_address("plain_library"), nullptr);
}

TEST(LibraryLoading, ComponentCreatesItsTwoClassesAndNothingElse) {
  platform::load_library(QIR_COMPONENT_BUILD_DIR, kComponentLibrary);
  EXPECT_TRUE(host::query<host::IDDDataModel>(platform::create_instance(kComponentLibrary, "DDDataModel")));
  EXPECT_TRUE(host::query<host::IKernelInformation>(platform::create_instance(kComponentLibrary, "KernelInformation")));
  // A known library answers null for a class it does not have, whereas an unknown library throws.
  // Class names are case-sensitive.
  EXPECT_FALSE(platform::create_instance(kComponentLibrary, "ddDataModel"));
  EXPECT_FALSE(platform::create_instance(kComponentLibrary, "Variable"));
  EXPECT_FALSE(platform::create_instance(kComponentLibrary, ""));
}

TEST(LibraryLoading, EveryCreationIsANewInstance) {
  platform::load_library(QIR_COMPONENT_BUILD_DIR, kComponentLibrary);
  // Both objects are alive during the comparison, so different pointers really mean two instances
  // and not a reused address.
  EXPECT_NE(platform::create_instance(kComponentLibrary, "DDDataModel"),
            platform::create_instance(kComponentLibrary, "DDDataModel"));
}

TEST(ClassFactories, UnknownLibraryIsAnError) {
  EXPECT_THROW(platform::create_instance("NoSuchLibrary", "Anything"), platform::PlatformError);
}

TEST(ClassFactories, LaterRegistrationReplacesEarlierAndUnregisteringRemoves) {
  struct Marker : host::IObject {
    explicit Marker(int n) : number(n) {}
    int number;
  };
  // This factory ignores the class name and would answer any request with number 1, so it would
  // give itself away below if it were still consulted.
  platform::register_class_factory("Markers", [](std::string_view) { return std::make_shared<Marker>(1); });
  platform::register_class_factory("Markers", [](std::string_view name) -> host::Ptr<host::IObject> {
    if (name != "Marker") return nullptr;
    return std::make_shared<Marker>(2);
  });
  auto marker = host::query<Marker>(platform::create_instance("Markers", "Marker"));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->number, 2);
  // Null shows that the second factory alone is asked; falling back to the first would have
  // produced a Marker.
  EXPECT_FALSE(platform::create_instance("Markers", "Other"));

  platform::unregister_class_factory("Markers");
  // Unregistering does not bring the replaced factory back: the name is unknown again and creating
  // throws.
  EXPECT_THROW(platform::create_instance("Markers", "Marker"), platform::PlatformError);
}

}  // namespace
