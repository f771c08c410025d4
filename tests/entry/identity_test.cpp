// The device identity the component reports before its data model is loaded, and the resources it
// carries.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/component_entry.h"
#include "platform/platform.h"
#include "platform/type_library.h"
#include "qirhart/session.h"

namespace {

using qirhart::kComponentLibrary;

// Loads the library from `folder`, creates its KernelInformation object and asks that object for
// the identity interface. The load must come first, because the creation names only the library
// and not the folder it should come from.
host::Ptr<host::IKernelInformation> load_identity(const std::filesystem::path& folder) {
  platform::load_library(folder, kComponentLibrary);
  return host::query<host::IKernelInformation>(platform::create_instance(kComponentLibrary, "KernelInformation"));
}

// Each test gets a newly created identity from the build folder. A null result is a fatal failure
// in SetUp, so googletest skips the test body and no test dereferences it.
class Identity : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(identity = load_identity(QIR_COMPONENT_BUILD_DIR)); }
  host::Ptr<host::IKernelInformation> identity;
};

TEST_F(Identity, ReportsTheDeviceItDescribes) {
  EXPECT_EQ(identity->ServerName(), L"QIRKAL_H7E520101.dll");
  EXPECT_EQ(identity->DeviceDescription(), L"Flow (Magmeter - Rack Version)");
  EXPECT_EQ(identity->DeviceName(), L"Taveno / 71 / V2.04.00");
  EXPECT_EQ(identity->ManufacturerName(), L"Varden+Holm");
  EXPECT_EQ(identity->ExternalHelpFile(), L"");
}

TEST_F(Identity, LocalVersionKeepsItsLeadingBlank) {
  const auto version = identity->GetLocalVersion();
  EXPECT_EQ(version, L" 1.4.188.39");
  EXPECT_EQ(version.size(), 11u);
}

TEST_F(Identity, StandardMenuEntries) {
  // Ids 4 and 5 share one menu, so a menu's name does not identify its id. The message on each
  // check therefore gives the id.
  const std::map<std::int32_t, std::wstring> expected = {
      {-1, L""},
      {0, L""},
      {1, L"UPLOAD_MENU_DTM"},
      {2, L"menu_Print_Offline"},
      {3, L"menu_Print_Online"},
      {4, L"menuObserveTrend"},
      {5, L"menuObserveTrend"},
      {6, L"__QIR__status_display"},
      {7, L""},
      {8, L""},
      {9, L""},
      {10, L""},
      {11, L"menu_Simulation"},
      {12, L"__QIR__connection_menu"},
      {13, L""},
      {1000, L""},
  };
  for (const auto& [id, menu] : expected) EXPECT_EQ(identity->StdMenuEntry(id), menu) << "menu id " << id;
}

TEST_F(Identity, HasNoExtendedMenuEntries) {
  for (std::int32_t index : {-1, 0, 1, 7}) {
    EXPECT_EQ(identity->ExtMenuEntry(index), L"") << index;
    // The three arguments start with recognisable values, so that even a zero or an empty text
    // written to them would show. They are declared inside the loop, which gives each index a
    // fresh set.
    std::int32_t application = 77;
    std::wstring name = L"as passed";
    std::wstring description = L"left alone";
    identity->GetExtMenuDescription(index, application, name, description);
    EXPECT_EQ(application, 77);
    EXPECT_EQ(name, L"as passed");
    EXPECT_EQ(description, L"left alone");
  }
}

TEST_F(Identity, IconsAreTheirSizesIn24BitColourAndNewEachTime) {
  struct Expected {
    // A pointer to member function lets one loop body check both icons, each against its own edge
    // length.
    host::Ptr<host::IPicture> (host::IKernelInformation::*load)();
    std::int32_t size;
  };
  for (const auto& [load, size] : {Expected{&host::IKernelInformation::ManufacturerIcon, 32},
                                   Expected{&host::IKernelInformation::DeviceIcon, 48}}) {
    auto picture = ((*identity).*load)();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), size);
    EXPECT_EQ(picture->Height(), size);
    EXPECT_EQ(picture->BitsPerPixel(), 24);
    // Three bytes a pixel and no padding after a row: 32 * 32 * 3 = 3072 bytes for the
    // manufacturer's icon, 48 * 48 * 3 = 6912 for the device's.
    EXPECT_EQ(picture->Pixels().size(), std::size_t(size * size * 3));
    // The second call must give another object with the same contents, so the pointers differ
    // while the pixels are equal.
    auto again = ((*identity).*load)();
    EXPECT_NE(again, picture);
    EXPECT_EQ(again->Pixels(), picture->Pixels());
  }
  EXPECT_NE(identity->DeviceIcon()->Pixels(), identity->ManufacturerIcon()->Pixels());
}

// The maker's monogram has its yellow underline near the bottom: the rows come top first.
TEST_F(Identity, IconRowsRunFromTheTop) {
  auto picture = identity->ManufacturerIcon();
  // Reads the three bytes of one pixel from rows that follow each other without gaps. In the
  // 32-pixel icon, (10, 26) starts at byte (26 * 32 + 10) * 3 = 2526. Nothing checks the range, so
  // x and y must lie inside the picture.
  auto pixel = [&](int x, int y) {
    const auto* p = &picture->Pixels()[(y * picture->Width() + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 255, 255}));
  // The bytes run blue, green, red, which makes 40, 200, 245 a yellow. Row 26 is the mirror of row
  // 5 in a picture of 32 rows (31 - 26 = 5), so an image stored upside down would swap this value
  // with the next one.
  EXPECT_EQ(pixel(10, 26), (std::vector<int>{40, 200, 245}));
  EXPECT_EQ(pixel(10, 5), (std::vector<int>{40, 30, 190}));
}

TEST_F(Identity, ServerPathIsTheBuildFolderWithoutTrailingSeparator) {
  // The paths are compared as text, so ServerPath has to equal the folder's resolved form, without
  // symbolic links or dot segments.
  EXPECT_EQ(identity->ServerPath(), std::filesystem::canonical(QIR_COMPONENT_BUILD_DIR).wstring());
  EXPECT_NE(identity->ServerPath().back(), L'/');
}

TEST(IdentityElsewhere, ServerPathFollowsTheFolderTheLibraryIsLoadedFromButServerNameDoesNot) {
  // The random suffix keeps simultaneous runs apart. It also gives copy_file a new target, since
  // without options it fails when the file already exists.
  const auto folder =
      std::filesystem::temp_directory_path() / ("qir-identity-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::path(QIR_COMPONENT_BUILD_DIR) / "QIRKAL_H7E520101.so",
                             folder / "QIRKAL_H7E520101.so");
  // Both objects are used after the second load, so each must keep answering for the copy it came
  // from and not for the one loaded last.
  auto moved = load_identity(folder);
  auto original = load_identity(QIR_COMPONENT_BUILD_DIR);  // later tests find the build folder's again

  // canonical needs a folder that exists, so this comparison has to come before remove_all.
  EXPECT_EQ(moved->ServerPath(), std::filesystem::canonical(folder).wstring());
  EXPECT_NE(moved->ServerPath(), original->ServerPath());
  EXPECT_EQ(moved->ServerName(), original->ServerName());
  // The icons come from the copy that was loaded, which still carries them.
  EXPECT_EQ(moved->DeviceIcon()->Width(), 48);
  std::filesystem::remove_all(folder);
}

TEST(ComponentResources, StringTableAndVersionInformation) {
  platform::load_library(QIR_COMPONENT_BUILD_DIR, kComponentLibrary);
  // The resource functions below find their data through this address, so the library must be
  // loaded before it is asked for.
  const void* library = platform::library_address(kComponentLibrary);
  EXPECT_EQ(platform::load_string(library, 1000), L"VARDEN+HOLM");
  EXPECT_EQ(platform::load_string(library, 1001), std::nullopt);
  const std::map<std::string, std::string> version = {
      {"FileVersion", "1.04.0188"},
      {"ProductVersion", "1.4.188.39"},
      {"ProductName", "Taveno / 71 / V2.04.00"},
      {"CompanyName", "Varden+Holm"},
      {"InternalName", "QIRKAL_H7E520101"},
      {"OriginalFilename", "QIRKAL_H7E520101.dll"},
      {"OLESelfRegister", ""},
  };
  // Comparing whole maps makes a missing or additional key fail just as a wrong value does.
  EXPECT_EQ(platform::load_version_info(library), version);
  // The same id fails in two ways: load_picture throws, while load_resource returns a result that
  // tests false.
  EXPECT_THROW(platform::load_picture(library, 102), platform::PlatformError);
  EXPECT_FALSE(platform::load_resource(library, platform::kIconGroupResource, 102));
}

// Joins the names with single blanks in the order of the description; the first gets no blank
// because `names` is still empty. A changed order therefore fails the comparison as a missing name
// does.
std::string operation_names(const platform::ClassDescription& description) {
  std::string names;
  for (const auto& operation : description.operations) names += (names.empty() ? "" : " ") + operation.name;
  return names;
}

TEST(ComponentResources, TypeLibraryDescribesTheTwoClassesTheLibraryCreates) {
  platform::load_library(QIR_COMPONENT_BUILD_DIR, kComponentLibrary);
  const auto library = platform::load_type_library(platform::library_address(kComponentLibrary));
  ASSERT_TRUE(library);
  EXPECT_EQ(library->name, kComponentLibrary);
  // With exactly two classes, and both found by name below, there is no room for a third.
  ASSERT_EQ(library->classes.size(), 2u);

  const auto* data_model = library->find_class("DDDataModel");
  ASSERT_NE(data_model, nullptr);
  EXPECT_EQ(data_model->interface_name, "IDDDataModel");
  // The object is created under the name read from the type library, so the description and the
  // creation have to agree.
  EXPECT_TRUE(host::query<host::IDDDataModel>(platform::create_instance(kComponentLibrary, data_model->name)));
  EXPECT_EQ(operation_names(*data_model),
            "InitVariables InitCommands InitMenus InitEditDisplays InitMethods InitRelations InitArrays "
            "InitCollections ComputeVarAttrs ComputeVarType ComputeVarValidity ComputeCmdAttrs ComputeMenuAttrs "
            "ComputeMethodAttrs ComputeMethodValidity ComputeRefreshSpecifier ComputeUnitSpecifier "
            "ComputeArrayAttrs ComputeCollectionAttrs ComputeEditDisplayAttrs ComputeWriteAsOneSpecifier "
            "ExecuteMethodBody GetCompilerAttrs");
  // Positions count from 0 in the list above: 10 is ComputeVarValidity and 21 is
  // ExecuteMethodBody. An operation inserted before either one shifts them.
  EXPECT_EQ(signature(data_model->operations[10]),
            "bool16 ComputeVarValidity(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, "
            "inout IVariable Obj)");
  EXPECT_EQ(signature(data_model->operations[21]),
            "void ExecuteMethodBody(in IKernel Kernel, in IComponentModel ComponentModel, in text Name, "
            "in IObject Obj, inout bool16 InAbort)");

  const auto* identity = library->find_class("KernelInformation");
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->interface_name, "IKernelInformation");
  EXPECT_TRUE(host::query<host::IKernelInformation>(platform::create_instance(kComponentLibrary, identity->name)));
  EXPECT_EQ(operation_names(*identity),
            "ServerName DeviceDescription DeviceName GetLocalVersion ManufacturerName DeviceIcon "
            "ManufacturerIcon ServerPath ExternalHelpFile StdMenuEntry ExtMenuEntry GetExtMenuDescription");
  EXPECT_EQ(signature(identity->operations.back()),
            "void GetExtMenuDescription(in int32 Index, out int32 ApplicationID, out text Name, "
            "out text Description)");
}

}  // namespace
