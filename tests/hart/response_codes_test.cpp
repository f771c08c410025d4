// Generic meanings of response codes, for codes a command does not describe.
#include "hart/response_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(GenericResponseMeaning, NamesTheCodesEveryDeviceShares) {
  EXPECT_EQ(hart::generic_response_meaning(7), "In write protect mode");
  EXPECT_EQ(hart::generic_response_meaning(16), "Access restricted");
  EXPECT_EQ(hart::generic_response_meaning(32), "Busy");
  EXPECT_EQ(hart::generic_response_meaning(64), "Command not implemented");
}

TEST(GenericResponseMeaning, LeavesCommandSpecificAndUnknownCodesToTheCommand) {
  for (int code : {8, 12, 15, 17, 63, 65, 127}) EXPECT_EQ(hart::generic_response_meaning(code), "") << code;
}

}  // namespace
