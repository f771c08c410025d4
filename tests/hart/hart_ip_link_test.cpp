// The HART-IP client over a scripted carrier: which of the messages that come back answers a request.
#include "hart/hart_ip_link.h"

#include <gtest/gtest.h>

#include <deque>

namespace hart {
namespace {

// Answers each message sent with the messages the test queued for it, in order; the sequence number of
// each is filled in from the request unless the script gave one.
class ScriptedCarrier : public ip::Carrier {
 public:
  struct Incoming {
    Incoming(ip::Message m, std::uint16_t from = ip::kPort) : message(std::move(m)), port(from) {}
    ip::Message message;
    std::uint16_t port;  // the server's port it comes from
  };
  struct Script {
    std::deque<std::deque<Incoming>> answers;  // per message sent
    std::vector<ip::Header> sent;
    std::vector<std::uint16_t> settled_on;  // the ports the link settled the session on
  };
  explicit ScriptedCarrier(Script& script) : script_(script) {}
  bool open(ip::Clock::time_point, std::string&) override { return true; }
  bool send(const Bytes& message, ip::Clock::time_point, std::string&) override {
    script_.sent.push_back(ip::parse_header(message));
    return true;
  }
  ip::Received receive(ip::Clock::time_point) override {
    const std::size_t request = script_.sent.size() - 1;
    if (request >= script_.answers.size() || script_.answers[request].empty()) return {std::nullopt, true, {}, false};
    Incoming next = script_.answers[request].front();
    script_.answers[request].pop_front();
    if (next.message.header.sequence == 0) next.message.header.sequence = script_.sent.back().sequence;
    return {next.message, false, {}, false, next.port};
  }
  void settle_on(std::uint16_t port) override { script_.settled_on.push_back(port); }
  std::uint16_t local_port() const override { return 50000; }
  void close() override {}

 private:
  Script& script_;
};

ip::Message answer(std::uint8_t id, Bytes body = {}, std::uint8_t type = ip::kResponse) {
  return {{1, type, id, 0, 0, 0}, std::move(body)};
}

Frame reply_of(std::uint8_t command, std::uint8_t value) {
  return {FrameType::Reply, Address::unique(0x3E, 0x52, 0x123456), {}, command, {0, 0, value}};
}

TEST(HartIpLinkAnswers, OnlyAResponseToTheVeryMessageAnswersIt) {
  ScriptedCarrier::Script script;
  script.answers.push_back({answer(ip::kSessionInitiate, ip::encode_body(ip::SessionInitiate{}))});
  // A burst, a response of another message id with the request's sequence number, then the answer.
  Frame burst = reply_of(1, 7);
  burst.type = FrameType::Burst;
  script.answers.push_back({answer(ip::kTokenPassing, encode_frame(burst), ip::kPublish),
                            answer(ip::kKeepAlive, encode_frame(reply_of(1, 8))),
                            answer(ip::kTokenPassing, encode_frame(reply_of(1, 9)))});
  HartIpLink link({}, [&script] { return std::make_unique<ScriptedCarrier>(script); });
  LinkResult result = link.transact({FrameType::Request, Address::unique(0x3E, 0x52, 0x123456), {}, 1, {}});
  ASSERT_TRUE(result.reply) << result.error;
  EXPECT_EQ(encode_frame(*result.reply), encode_frame(reply_of(1, 9)));
}

// The session's port is taken from the answer to the initiate alone: not from a message before it that is
// no answer (another number, another message id), nor from any message after it.
TEST(HartIpLinkAnswers, TheSessionIsSettledOnThePortOfTheInitiatesAnswerOnly) {
  ScriptedCarrier::Script script;
  ip::Message late_initiate = answer(ip::kSessionInitiate, ip::encode_body(ip::SessionInitiate{}));
  late_initiate.header.sequence = 7;
  script.answers.push_back({{late_initiate, 6001},
                            {answer(ip::kKeepAlive), 6002},
                            {answer(ip::kSessionInitiate, ip::encode_body(ip::SessionInitiate{})), 5095}});
  script.answers.push_back({{answer(ip::kTokenPassing, encode_frame(reply_of(1, 9))), 6003}});
  script.answers.push_back({{answer(ip::kKeepAlive), 6004}});
  HartIpLink link({}, [&script] { return std::make_unique<ScriptedCarrier>(script); });
  ASSERT_TRUE(link.transact({FrameType::Request, Address::unique(0x3E, 0x52, 0x123456), {}, 1, {}}).reply);
  EXPECT_TRUE(link.keep_alive());
  EXPECT_EQ(script.settled_on, std::vector<std::uint16_t>{5095});
}

}  // namespace
}  // namespace hart
