// Faults of the device and of the line: forced response codes, silence, late answers, damaged requests,
// commands the device does not know, and the host's retries.
#include "hart/status.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Makes the device or the line misbehave and checks both what the host sees and what the device
// has stored. Faults are set on the device object or given to the simulator as text, such as
// "34=7" for a command and its code. The channel repeats a request after silence or a
// communication error, up to four tries, but takes a response code as an answer. Frames that the
// channel would not build are handed to the link or the device directly.
TEST_F(SimTest, ForcedResponseCodesComeOneEachThenNormalAnswers) {
  ASSERT_EQ(rc(0), 0);
  // The codes are used up in order, one per request: 6, then 16, then the normal 0.
  bench.device().force_replies(1, {6, 16});
  Exchange first = send(1);
  EXPECT_EQ(first.outcome.response_code, 6);
  EXPECT_TRUE(first.outcome.data.empty());  // an error carries the status bytes only
  EXPECT_EQ(first.tries, 1);                // a response code is an answer: no retry
  EXPECT_EQ(rc(1), 16);
  EXPECT_EQ(rc(1), 0);
}

TEST_F(SimTest, ForcedErrorDoesNotCarryOutTheCommand) {
  bench.simulator.apply_reply("34=7");
  set(L"flow_damping_value", 9.0);
  EXPECT_EQ(rc(34), 7);
  // Read again because the host's values still hold the 9.0 that was refused.
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_damping_value"), 1.0);
}

TEST_F(SimTest, ForcedWarningCarriesOutTheCommand) {
  bench.simulator.apply_reply("34=8");
  set(L"flow_damping_value", 9.0);
  Exchange ex = send(34);
  EXPECT_EQ(ex.outcome.response_code, 8);
  // The reply echoes the damping as one 4-byte float, as a normal answer would.
  EXPECT_EQ(ex.outcome.data.size(), 4u);
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_damping_value"), 9.0);
}

TEST_F(SimTest, DeviceThatKeepsItsValuesAnswersSuccessWithTheOldValue) {
  bench.simulator.apply_fault("34=keep");
  set(L"flow_damping_value", 9.0);
  Exchange ex = send(34);
  EXPECT_EQ(ex.outcome.response_code, 0);
  // The code reports success, so only the echoed value, which has replaced the host's 9.0, shows
  // that nothing was stored.
  EXPECT_EQ(number(L"flow_damping_value"), 1.0);  // the reply's echo
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_damping_value"), 1.0);
}

TEST_F(SimTest, ShortReplyLacksTheLastDataByte) {
  ASSERT_EQ(rc(0), 0);
  // The full length is measured first, so the test does not depend on how long the reply to
  // command 15 is.
  const std::size_t whole = send(15).outcome.data.size();
  bench.simulator.apply_fault("15=short");
  Exchange ex = send(15);
  EXPECT_EQ(ex.outcome.response_code, 0);
  EXPECT_EQ(ex.outcome.data.size(), whole - 1);
  EXPECT_FALSE(ex.decoded.complete);
}

TEST_F(SimTest, FaultOptionNamesAKnownFault) {
  // In turn: no equals sign, no fault name, an unknown fault, a command that is not a number, and
  // one too large for a byte.
  for (const char* option : {"34", "34=", "34=late", "x=keep", "300=keep"})
    EXPECT_THROW(bench.simulator.apply_fault(option), std::invalid_argument) << option;
}

TEST_F(SimTest, NormalAnswerToCommand40EchoesTheFixedLevel) {
  set(L"flow_analog_value", 12.0);
  ASSERT_EQ(rc(40), 0);
  bench.simulator.apply_reply("40=16");
  set(L"flow_analog_value", 20.0);
  // The forced refusal means the 20 mA is not taken up, so the level stays at 12.
  EXPECT_EQ(rc(40), 16);
  set(L"flow_analog_value", 0.0);
  bench.device().set_silent(40);  // nothing changes while silent
  EXPECT_FALSE(send(40).outcome.answered);
  bench.device().set_silent(40, false);
  set(L"flow_analog_value", 99.0);
  // The host's value was set to 99 beforehand, so the 12 that follows is the device's own.
  EXPECT_EQ(rc(2), 0);
  EXPECT_EQ(number(L"flow_analog_value"), 12.0);
}

TEST_F(SimTest, SilentCommandIsTriedFourTimesThenNotAnswered) {
  ASSERT_EQ(rc(0), 0);
  bench.simulator.apply_silent("48");
  Exchange ex = send(48);
  EXPECT_FALSE(ex.outcome.answered);
  // The first request and three retries.
  EXPECT_EQ(ex.tries, 4);
  EXPECT_NE(ex.error.find("no answer"), std::string::npos) << ex.error;
  EXPECT_EQ(rc(1), 0);  // other commands still answer
}

TEST_F(SimTest, AnswerLaterThanTheTimeoutCountsAsNone) {
  ASSERT_EQ(rc(0), 0);
  bench.device().set_delay(1, std::chrono::milliseconds(2000));
  EXPECT_FALSE(send(1).outcome.answered);
  bench.device().set_delay(1, std::chrono::milliseconds(100));
  EXPECT_TRUE(send(1).outcome.answered);
}

TEST_F(SimTest, DamagedRequestGetsACommunicationError) {
  ASSERT_EQ(rc(0), 0);
  Bytes request = encode_frame({FrameType::Request, Address::unique(126, 82, 0x123456), {}, 1, {}});
  // Inverts the check byte, the last of the frame, and leaves the address readable.
  request.back() ^= 0xFF;
  auto parsed = parse_frame(request);
  ASSERT_TRUE(std::holds_alternative<FrameError>(parsed));
  // Only the parse error is passed on, so it has to carry the address by which the device decides
  // whether to answer.
  auto answer = bench.device().answer_damaged(std::get<FrameError>(parsed));
  ASSERT_TRUE(answer.reply);
  EXPECT_EQ(answer.reply->response_code(), kCommError | kChecksumError);
  EXPECT_TRUE(answer.reply->data().empty());
  // Damage addressed to another device is not answered.
  Bytes other = encode_frame({FrameType::Request, Address::unique(126, 82, 0x654321), {}, 1, {}});
  other.back() ^= 0xFF;
  EXPECT_FALSE(bench.device().answer_damaged(std::get<FrameError>(parse_frame(other))).reply);
}

TEST_F(SimTest, UnknownCommandIsNotImplemented) {
  ASSERT_EQ(rc(0), 0);
  // Sent over the link because the command has no definition from which the channel could build a
  // request.
  auto got = bench.link.transact({FrameType::Request, bench.channel->address(), {}, 5, {}});
  ASSERT_TRUE(got.reply);
  EXPECT_EQ(got.reply->response_code(), 64);
  EXPECT_EQ(got.reply->counted.size(), 2u);
}

TEST_F(SimTest, TooFewDataBytesAreRefused) {
  ASSERT_EQ(rc(0), 0);
  // Damping needs a 4-byte float and only two bytes are given; command 144 below lacks its index
  // altogether.
  auto got = bench.link.transact({FrameType::Request, bench.channel->address(), {}, 34, {0x40, 0x20}});
  ASSERT_TRUE(got.reply);
  EXPECT_EQ(got.reply->response_code(), 5);
  got = bench.link.transact({FrameType::Request, bench.channel->address(), {}, 144, {}});
  ASSERT_TRUE(got.reply);
  EXPECT_EQ(got.reply->response_code(), 5);
}

// A link that damages the first replies it carries.
class FlakyLink : public Link {
 public:
  // Keeps a reference, so the inner link must outlive this one.
  FlakyLink(Link& inner, int damaged) : inner_(inner), damaged_(damaged) {}
  LinkResult transact(const Frame& request) override {
    // Counts down on each call. Starting from 2, the first two calls are damaged and the third
    // passes through.
    if (damaged_-- > 0) {
      // The request never reaches the inner link. The reply is made up here from a communication
      // error byte and a zero device status.
      Frame comm{FrameType::Reply, request.address, {}, request.command, {kCommError | kParityError, 0}};
      return {comm, {}};
    }
    return inner_.transact(request);
  }
  std::string describe() const override { return "flaky"; }

 private:
  Link& inner_;
  int damaged_;
};

TEST_F(SimTest, CommunicationErrorsAreRetried) {
  FlakyLink flaky(bench.link, 2);
  HartChannel channel(*bench.codec, flaky);
  Exchange ex = channel.exchange(0, bench.values());
  EXPECT_TRUE(ex.outcome.answered);
  EXPECT_EQ(ex.outcome.response_code, 0);
  // Two damaged replies and one good one.
  EXPECT_EQ(ex.tries, 3);

  // 100 is far more than the channel will try, so every reply it gets is damaged.
  FlakyLink hopeless(bench.link, 100);
  HartChannel gives_up(*bench.codec, hopeless);
  ex = gives_up.exchange(0, bench.values());
  // Unlike silence, a damaged reply still counts as answered, and the last error is reported as
  // the response code.
  EXPECT_TRUE(ex.outcome.answered);
  EXPECT_EQ(ex.outcome.response_code, kCommError | kParityError);
  EXPECT_EQ(ex.tries, 4);
}

TEST_F(SimTest, RequestThatCannotBeBuiltIsNotSent) {
  ASSERT_EQ(rc(0), 0);
  set(L"tag", host::WText(L"FAR TOO LONG FOR A TAG"));
  set(L"descriptor", host::WText(L"X"));
  set(L"date", host::WText(L"2024-01-01"));
  Exchange ex = send(18);
  // The tag does not fit, while the descriptor and date are valid, so the error must name the tag
  // and nothing goes out.
  EXPECT_EQ(ex.tries, 0);
  EXPECT_NE(ex.error.find("tag"), std::string::npos) << ex.error;
  // Where exchange reports the failure in its result, send throws.
  EXPECT_THROW(bench.channel->send(18, bench.values()), std::exception);
}

}  // namespace
}  // namespace simtest
