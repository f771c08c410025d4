// The frames of a poll and what the monitor reads from their replies.
#include "tools/qirhost/monitor/poll_frames.h"

#include <gtest/gtest.h>

#include "hart/encoding.h"

namespace {

using namespace qirhost::monitor;

hart::Frame reply(std::uint8_t command, std::uint8_t response_code, const hart::Bytes& data) {
  hart::Frame frame;
  frame.type = hart::FrameType::Reply;
  frame.command = command;
  frame.counted = {response_code, 0x40};
  frame.counted.insert(frame.counted.end(), data.begin(), data.end());
  return frame;
}

hart::Bytes command3(float current, int variables) {
  hart::Bytes data;
  hart::put_float(data, current);
  for (int i = 0; i < variables; ++i) {
    data.push_back(static_cast<std::uint8_t>(19 + i));
    hart::put_float(data, 1.5f * static_cast<float>(i + 1));
  }
  return data;
}

TEST(PollFrames, CommandZeroGoesToThePollingAddressTheOthersToTheUniqueOne) {
  const hart::Frame identity = identity_request(3);
  EXPECT_FALSE(identity.address.is_long());
  EXPECT_EQ(identity.address.polling_address(), 3);
  EXPECT_EQ(identity.command, 0);
  const hart::Bytes data{254, 0x7E, 0x52, 5, 7, 1, 1, 0, 0, 0x10, 0x00, 0x07};
  const auto address = unique_address(reply(0, 0, data));
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, hart::Address::unique(0x7E, 0x52, 0x100007));
  EXPECT_FALSE(unique_address(reply(0, 0, {254, 0x7E})));
  EXPECT_FALSE(unique_address(reply(0, 2, {}))) << "an error code carries no identity";
  EXPECT_EQ(request(*address, 48).command, 48);
}

TEST(PollFrames, CommandThreeGivesTheCurrentAndTheVariablesTheReplyCarries) {
  struct Case {
    int variables;
    std::uint8_t response_code;
    bool read;
    int carried;
  };
  for (const Case& c :
       {Case{4, 0, true, 4}, Case{1, 0, true, 1}, Case{0, 0, true, 0}, Case{4, 8, true, 4}, Case{4, 16, false, 0}}) {
    SCOPED_TRACE(std::to_string(c.variables) + " variables, response code " + std::to_string(c.response_code));
    const auto values =
        dynamic_values(reply(3, c.response_code, c.response_code == 16 ? hart::Bytes{} : command3(12.5f, c.variables)));
    ASSERT_EQ(values.has_value(), c.read);
    if (!values) continue;
    EXPECT_FLOAT_EQ(values->loop_current, 12.5f);
    int carried = 0;
    for (const auto& variable : values->variables) carried += variable.has_value();
    EXPECT_EQ(carried, c.carried);
    if (c.carried > 0) {
      EXPECT_EQ(values->variables[0]->unit, 19);
      EXPECT_FLOAT_EQ(values->variables[0]->value, 1.5f);
    }
  }
}

TEST(PollFrames, CommandFortyEightGivesTheFirstFourSpecificStatusBytes) {
  const auto bytes = specific_status(reply(48, 0, {0x10, 0, 0x20, 0, 0, 0, 0}));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::array<std::uint8_t, 4>{0x10, 0, 0x20, 0}));
  EXPECT_FALSE(specific_status(reply(48, 0, {0x10, 0})));
  EXPECT_FALSE(specific_status(reply(48, 64, {})));
}

}  // namespace
