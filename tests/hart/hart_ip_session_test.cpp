// The HART-IP server's session logic without sockets: the sessions its clients share, the inactivity time
// each request renews, the publish messages that carry burst frames to the clients with a session, and the
// answers to clients without one.
#include "hart/hart_ip_session.h"

#include <gtest/gtest.h>

namespace hart::ip {
namespace {

class SilentDevice : public FrameResponder {
 public:
  Answer answer(const Frame&) override { return {}; }
  Answer answer_damaged(const FrameError&) override { return {}; }
};

Message request(std::uint8_t id, std::uint16_t sequence, Bytes body = {}) {
  return {{1, kRequest, id, 0, sequence, 0}, std::move(body)};
}

Message initiate(std::uint16_t sequence, std::uint32_t inactivity_ms = 30000) {
  return request(kSessionInitiate, sequence, encode_body(SessionInitiate{1, inactivity_ms}));
}

class ServerSessionTest : public ::testing::Test {
 protected:
  SilentDevice device;
  std::atomic<int> sessions{0};
  SessionLimits limits{1, 1000, 60000};
};

TEST_F(ServerSessionTest, PublishMessagesGoOnlyToASessionNumberedFromOne) {
  ServerSession client(device, sessions, limits);
  const Frame burst{FrameType::Burst, Address::unique(0x3E, 0x52, 0x123456), {}, 3, {0, 0, 7}};
  EXPECT_FALSE(client.publish(burst));
  ASSERT_EQ(client.handle(initiate(1)).answer->header.status, kSuccess);
  for (std::uint16_t expected : {1, 2}) {
    auto published = client.publish(burst);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->header.type, kPublish);
    EXPECT_EQ(published->header.id, kTokenPassing);
    EXPECT_EQ(published->header.sequence, expected);
    EXPECT_EQ(published->body, encode_frame(burst));
  }
  auto closed = client.handle(request(kSessionClose, 2));
  EXPECT_TRUE(closed.finish);
  EXPECT_TRUE(closed.inactivity) << "a session's close keeps it alive up to its answer, as any request of it";
  EXPECT_FALSE(client.publish(burst));
}

TEST_F(ServerSessionTest, TheSessionsAreSharedAndFreedWhenAClientGoes) {
  auto first = std::make_unique<ServerSession>(device, sessions, limits);
  ServerSession second(device, sessions, limits);
  EXPECT_EQ(first->handle(initiate(1)).answer->header.status, kSuccess);
  auto refused = second.handle(initiate(1));
  EXPECT_EQ(refused.answer->header.status, kSessionsInUse);
  EXPECT_TRUE(refused.finish);
  EXPECT_EQ(sessions.load(), 1);
  first.reset();  // its connection was lost
  EXPECT_EQ(sessions.load(), 0);
  EXPECT_EQ(second.handle(initiate(2)).answer->header.status, kSuccess);
}

TEST_F(ServerSessionTest, EachRequestOfASessionRenewsItsInactivityTime) {
  ServerSession client(device, sessions, limits);
  // Before a session nothing keeps the client; a request of another kind is refused.
  auto early = client.handle(request(kTokenPassing, 1, {0x02, 0x80, 0x00, 0x00, 0x82}));
  EXPECT_FALSE(early.inactivity);
  EXPECT_EQ(early.answer->header.status, kAccessRestricted);
  auto granted = client.handle(initiate(2, 500));
  EXPECT_EQ(granted.answer->header.status, kTimerAdjusted);
  EXPECT_EQ(granted.inactivity, std::chrono::milliseconds(1000));
  // The device stays silent: so does the server, but the session was used.
  auto passed = client.handle(request(kTokenPassing, 3, {0x02, 0x80, 0x00, 0x00, 0x82}));
  EXPECT_FALSE(passed.answer);
  EXPECT_EQ(passed.inactivity, std::chrono::milliseconds(1000));
  EXPECT_EQ(client.handle(request(kKeepAlive, 4)).inactivity, std::chrono::milliseconds(1000));
  // A response from a client is no request: nothing is done.
  Message stray = request(kKeepAlive, 5);
  stray.header.type = kResponse;
  auto ignored = client.handle(stray);
  EXPECT_FALSE(ignored.answer || ignored.inactivity || ignored.finish);
}

// The server answers a UDP sender without a session from answer_sessionless alone, keeping nothing of it:
// that answer must be the one a client without a session gets, and only a session initiate the server can
// take may open a session.
TEST_F(ServerSessionTest, AClientWithoutASessionIsAnsweredWithoutTakingAPlace) {
  Message response = request(kKeepAlive, 1);
  response.header.type = kResponse;
  Message version_2 = request(kKeepAlive, 1);
  version_2.header.version = 2;
  const struct {
    const char* what;
    Message message;
    std::optional<std::uint8_t> status;  // nothing: no answer
  } cases[] = {
      {"keep-alive", request(kKeepAlive, 1), kAccessRestricted},
      {"frame", request(kTokenPassing, 1, {0x02, 0x80, 0x00, 0x00, 0x82}), kAccessRestricted},
      {"token-passing without a frame", request(kTokenPassing, 1), kAccessRestricted},
      {"session close", request(kSessionClose, 1), kSuccess},
      {"initiate cut short", request(kSessionInitiate, 1, {0x01}), kTooFewBytes},
      {"initiate of master type 2", request(kSessionInitiate, 1, {0x02, 0, 0, 0x75, 0x30}), kInvalidSelection},
      {"unknown message id", request(9, 1), kInvalidSelection},
      {"version 2", version_2, kVersionNotSupported},
      {"response", response, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ServerSession::opens_session(c.message));
    auto stateless = ServerSession::answer_sessionless(c.message);
    ServerSession client(device, sessions, limits);
    auto handled = client.handle(c.message);
    ASSERT_EQ(stateless.answer.has_value(), c.status.has_value());
    ASSERT_EQ(handled.answer.has_value(), c.status.has_value());
    if (c.status) {
      EXPECT_EQ(stateless.answer->header.status, *c.status);
      EXPECT_EQ(encode(*stateless.answer), encode(*handled.answer));
    }
    EXPECT_EQ(stateless.finish, handled.finish);
    EXPECT_FALSE(stateless.inactivity || handled.inactivity);  // nothing keeps the client
    EXPECT_EQ(sessions.load(), 0);
  }
  // A well-formed initiate opens a session; where none may be opened it is refused as when all are taken.
  EXPECT_TRUE(ServerSession::opens_session(initiate(1)));
  EXPECT_EQ(ServerSession::answer_sessionless(initiate(1)).answer->header.status, kSessionsInUse);
  EXPECT_EQ(sessions.load(), 0);
}

}  // namespace
}  // namespace hart::ip
