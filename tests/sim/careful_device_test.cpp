// The simulated device changes nothing when it answers an error, and carries out nothing it answers with a
// communication error: whatever it had taken of a request by the time it found the fault is undone.
#include <cmath>

#include "hart/status.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

class CarefulDeviceTest : public SimTest {
 protected:
  void SetUp() override { ASSERT_EQ(rc(0), 0); }  // the unique address
  // The request of `command` built from the host's values, then changed by `edit`, answered directly.
  std::optional<Frame> answer_edited(int command, const std::function<void(Bytes&)>& edit) {
    auto def = bench.codec->command(command, bench.values());
    EXPECT_TRUE(def);
    Bytes counted = bench.codec->encode(def->request, bench.values());
    edit(counted);
    return bench.device()
        .answer({FrameType::Request, bench.channel->address(), {}, static_cast<std::uint8_t>(command), counted})
        .reply;
  }
};

TEST_F(CarefulDeviceTest, ADateItCannotHoldIsNotStored) {
  ASSERT_EQ(rc(13), 0);
  const host::Variant date = value(L"date");
  // Day 0 of month 13: the last three bytes of command 18's request are the date.
  auto reply = answer_edited(18, [](Bytes& counted) {
    counted[counted.size() - 3] = 0x00;
    counted[counted.size() - 2] = 0x0D;
    counted[counted.size() - 1] = 0xFF;
  });
  ASSERT_TRUE(reply);
  EXPECT_TRUE(is_error_code(reply->response_code())) << int(reply->response_code());
  ASSERT_EQ(rc(13), 0);  // command 13 still reports the date it had
  EXPECT_EQ(value(L"date"), date);
}

TEST_F(CarefulDeviceTest, AnIndexTakenFromAFailedRequestIsUndone) {
  set(L"variable_array_index", std::int32_t{23});
  ASSERT_EQ(rc(144), 0);
  const host::Variant index = bench.device().get(L"variable_array_index");
  // Command 145 for another parameter, cut off after its index.
  set(L"variable_array_index", std::int32_t{114});  // code entry
  set(L"code_entry", std::int32_t{0});
  auto reply = answer_edited(145, [](Bytes& counted) { counted.resize(1); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->response_code(), 5);  // too few data bytes
  EXPECT_EQ(bench.device().get(L"variable_array_index"), index);
}

TEST_F(CarefulDeviceTest, ACommunicationErrorCarriesOutNothing) {
  bench.simulator.apply_reply("34=136");  // 0x88: the check byte did not match
  set(L"flow_damping_value", 9.0);
  auto reply = answer_edited(34, [](Bytes&) {});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->response_code(), 0x88);
  EXPECT_EQ(host::to_double(bench.device().get(L"flow_damping_value")), 1.0);
}

TEST_F(CarefulDeviceTest, ARangeEndingAtNaNOrInfinityIsRefused) {
  for (double end : {std::nan(""), HUGE_VAL}) {
    set(L"flow_units", std::int32_t{19});  // as the device holds it
    set(L"flow_upper_range_value", end);
    set(L"flow_lower_range_value", 0.0);
    EXPECT_EQ(rc(35), 2);
    EXPECT_EQ(host::to_double(bench.device().get(L"flow_upper_range_value")), 60.0);
    EXPECT_TRUE(std::isfinite(host::to_double(bench.device().get(L"flow_value"))));
  }
}

}  // namespace
}  // namespace simtest
