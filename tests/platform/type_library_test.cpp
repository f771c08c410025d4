// Reading a type library's text form.
#include "platform/type_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Parses the text form of a type library and checks the classes, operations and parameters it
// yields, then the errors for malformed text. The form is a library line followed by class lines,
// each with its indented operations beneath it, so an operation belongs to the class above.
// Malformed text raises a PlatformError that names the place and what was expected there.
TEST(TypeLibraryText, ReadsClassesOperationsAndParametersInOrder) {
  // The spacing around the commas is uneven and an empty line separates the classes on purpose:
  // neither may affect the result.
  const auto library = platform::parse_type_library(
      "library Pump 2.1\n"
      "class Impeller : IImpeller\n"
      "  void Start()\n"
      "  text Rename(in text Old,inout text New , out int32 Count)\n"
      "\n"
      "class Valve : IValve\n");
  EXPECT_EQ(library.name, "Pump");
  EXPECT_EQ(library.version, "2.1");
  ASSERT_EQ(library.classes.size(), 2u);
  const auto* impeller = library.find_class("Impeller");
  ASSERT_NE(impeller, nullptr);
  EXPECT_EQ(impeller->interface_name, "IImpeller");
  ASSERT_EQ(impeller->operations.size(), 2u);
  EXPECT_EQ(impeller->operations[0], (platform::OperationDescription{"void", "Start", {}}));
  // signature writes the parameters back with uniform spacing, so "Old,inout text New , out"
  // becomes "Old, inout text New, out". This checks direction, type, name and order in one
  // comparison.
  EXPECT_EQ(signature(impeller->operations[1]), "text Rename(in text Old, inout text New, out int32 Count)");
  EXPECT_TRUE(library.find_class("Valve")->operations.empty());
  // Class lookup is case-sensitive and answers null when nothing matches.
  EXPECT_EQ(library.find_class("valve"), nullptr);
}

struct Malformed {
  const char* text;
  const char* line;      // the line the message names
  const char* expected;  // what it says was expected there
};

class MalformedTypeLibrary : public ::testing::TestWithParam<Malformed> {};

// Both parts must be in the message: the place and the expected form.
TEST_P(MalformedTypeLibrary, IsRefusedNamingTheLineAndWhatWasExpected) {
  try {
    platform::parse_type_library(GetParam().text);
    FAIL() << "accepted";
  } catch (const platform::PlatformError& error) {
    EXPECT_THAT(error.what(), AllOf(HasSubstr(GetParam().line), HasSubstr(GetParam().expected)));
  }
}

// Lines count from 1, the library line included; text without lines is reported as "empty"
// instead. A line of two spaces is refused as an incomplete operation, although a wholly empty
// line is skipped in the test above. A trailing comma, as in "(in text A,)", counts as one more
// parameter with nothing in it.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedTypeLibrary,
    ::testing::Values(Malformed{"", "empty", "library NAME VERSION"},
                      Malformed{"class A : IA\n", "line 1", "library NAME VERSION"},
                      Malformed{"library L\n", "line 1", "library NAME VERSION"},
                      Malformed{"library L 1\n  void Run()\n", "line 2", "a class before its operations"},
                      Malformed{"library L 1\nclass A IA\n", "line 2", "class NAME : INTERFACE"},
                      Malformed{"library L 1\nclass A : IA\nclass A : IB\n", "line 3", "each class once"},
                      Malformed{"library L 1\nclass A : IA\n  void Run\n", "line 3", "RESULT NAME(PARAMETERS)"},
                      Malformed{"library L 1\nclass A : IA\n  \n", "line 3", "RESULT NAME(PARAMETERS)"},
                      Malformed{"library L 1\nclass A : IA\n  Run()\n", "line 3",
                                "a result type and an operation name"},
                      Malformed{"library L 1\nclass A : IA\n  void Run(in text)\n", "line 3", "DIRECTION TYPE NAME"},
                      Malformed{"library L 1\nclass A : IA\n  void Run(in text A,)\n", "line 3", "DIRECTION TYPE NAME"},
                      Malformed{"library L 1\nclass A : IA\n  void Run(by text A)\n", "line 3", "in, out or inout"}));

TEST(TypeLibraryResource, LibraryWithoutResourcesIsNamed) {
  // The test program itself exports no resource entry point.
  EXPECT_THROW(platform::load_type_library(reinterpret_cast<const void*>(&platform::parse_type_library)),
               platform::PlatformError);
}

}  // namespace
