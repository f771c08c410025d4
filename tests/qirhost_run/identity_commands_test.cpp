// qirhost info and qirhost classes: what a host learns of the component before it loads the data model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs info and classes and checks the start of what each prints, plus a few lines further down,
// then runs both with a component folder that does not exist. The tests share no state, and each
// starts the program afresh.
TEST(IdentityCommands, InfoPrintsEveryAnswerAsNameValueLines) {
  const auto run = qirtest::qirhost({"info"});
  ASSERT_EQ(run.status, 0) << run.err;
  // StartsWith fixes the order and spacing of these first lines, the two blanks after
  // GetLocalVersion included; a new line may follow them but not come between.
  EXPECT_THAT(run.out, StartsWith("ServerName: QIRKAL_H7E520101.dll\n"
                                  "DeviceDescription: Flow (Magmeter - Rack Version)\n"
                                  "DeviceName: Taveno / 71 / V2.04.00\n"
                                  "GetLocalVersion:  1.4.188.39\n"
                                  "ManufacturerName: Varden+Holm\n"
                                  "DeviceIcon: 48 x 48, 24 bits per pixel\n"
                                  "ManufacturerIcon: 32 x 32, 24 bits per pixel\n"));
  EXPECT_THAT(run.out, HasSubstr("StdMenuEntry(12): __QIR__connection_menu\n"));
}

TEST(IdentityCommands, ClassesPrintsTheTypeLibraryOfClassesTheLibraryCreates) {
  const auto run = qirtest::qirhost({"classes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("library QIRKAL_H7E520101 1.4\nclass DDDataModel : IDDDataModel\n"
                                  "  void InitVariables(in IComponentModel ComponentModel, in INameList "
                                  "CommandList, in INameList RelationList)\n"));
  // The leading line break ties the class to the start of a line.
  EXPECT_THAT(run.out, HasSubstr("\nclass KernelInformation : IKernelInformation\n  text ServerName()\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("not created")));
}

TEST(IdentityCommands, MissingComponentFolderIsNamed) {
  for (const char* command : {"info", "classes"}) {
    // The program is started directly here, with --component placed before the subcommand.
    const auto run = qirtest::run_program({QIRHOST_PROGRAM, "--component", "/nonexistent/qir", command}, 30);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_THAT(run.err, HasSubstr("component folder not found: /nonexistent/qir")) << command;
  }
}

}  // namespace
