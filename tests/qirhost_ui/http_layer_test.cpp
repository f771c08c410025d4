// The workbench's HTTP layer in the test's own process: which listening addresses are the loopback
// interface's, where a request's head stands against its bounds, and the event streams' writer with a
// client that takes nothing, one that goes, and the places each client may hold.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tools/qirhost/web/access_guard.h"
#include "tools/qirhost/web/event_streams.h"
#include "tools/qirhost/web/request_heads.h"

namespace qirtest {
namespace {

using namespace qirhost::web;
using namespace std::chrono_literals;

TEST(LoopbackAddress, IsJudgedByTheAddressNotByHowItIsWritten) {
  struct Case {
    const char* host;
    bool loopback;
  };
  for (const auto& [host, loopback] : std::initializer_list<Case>{
           {"127.0.0.1", true},
           {"127.1.2.3", true},
           {"127.1", true},  // the short form of 127.0.0.1
           {"localhost", true},
           {"::1", true},
           {"[::1]", true},
           {"::ffff:127.0.0.1", true},
           {"[::ffff:127.9.9.9]", true},
           {"0:0:0:0:0:0:0:1", true},
           {"0.0.0.0", false},
           {"::", false},
           {"128.0.0.1", false},
           {"10.127.0.1", false},
           {"::ffff:10.0.0.1", false},
           {"::2", false},
           {"127.0.0.1:8080", false},  // no address
           {"", false},
       })
    EXPECT_EQ(is_loopback(host), loopback) << host;
}

std::string head_of_lines(int lines) {
  std::string head = "GET / HTTP/1.1\r\n";
  for (int i = 1; i < lines; ++i) head += "X-Line: " + std::to_string(i) + "\r\n";
  return head;
}

// A request refused before its body was read leaves the body behind: where the next request begins.
TEST(RequestHead, TellsWhereTheRequestEnds) {
  const std::string post = "POST /api/write HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
  EXPECT_EQ(request_length(post + "1234567890GET / HTTP/1.1\r\n"), post.size() + 10);
  EXPECT_EQ(request_length("GET / HTTP/1.1\r\nHost: x\r\n\r\nGET"), 27u);
  EXPECT_EQ(request_length("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n"), std::nullopt);
  EXPECT_EQ(request_length("GET / HTTP/1.1\r\nHost: x\r\n"), std::nullopt);
}

TEST(RequestHead, IsWholeWithinItsBoundsAndTooLargeBeyondThem) {
  EXPECT_EQ(head_state("GET / HTTP/1.1\r\nHost: x\r\n"), HeadState::kIncomplete);
  EXPECT_EQ(head_state("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), HeadState::kWhole);
  // A small body comes with its head; a larger one is the request's, not the head's.
  const std::string post = "POST /api/write HTTP/1.1\r\ncontent-length:  10 \r\n\r\n";
  EXPECT_EQ(head_state(post + "12345"), HeadState::kIncomplete);
  EXPECT_EQ(head_state(post + "1234567890"), HeadState::kWhole);
  EXPECT_EQ(head_state(post + "1234567890GET / HTTP/1.1"), HeadState::kWhole) << "the next request is not waited for";
  EXPECT_EQ(head_state("POST / HTTP/1.1\r\nContent-Length: 99999\r\n\r\n"), HeadState::kWhole);
  EXPECT_EQ(head_state("POST / HTTP/1.1\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n"), HeadState::kWhole);
  EXPECT_EQ(head_state(head_of_lines(kHeadLines) + "\r\n"), HeadState::kWhole);
  EXPECT_EQ(head_state(head_of_lines(kHeadLines + 1) + "\r\n"), HeadState::kTooLarge);
  EXPECT_EQ(head_state(head_of_lines(kHeadLines + 1)), HeadState::kTooLarge) << "known before its end";
  EXPECT_EQ(head_state("GET / HTTP/1.1\r\nX: " + std::string(kHeadBytes, 'a')), HeadState::kTooLarge);
  EXPECT_EQ(head_state("GET / HTTP/1.1\r\nX: " + std::string(kHeadBytes, 'a') + "\r\n\r\n"), HeadState::kTooLarge);
  EXPECT_EQ(head_state("GET / HTTP/1.1\r\nX: " + std::string(kHeadBytes - 100, 'a') + "\r\n\r\n"), HeadState::kWhole);
}

// An event stream on one end of a socket pair; the test holds the other, as the page's browser would.
class StreamWriter : public ::testing::Test {
 protected:
  StreamWriter() : streams_(hub_, [this] { ++closed_; }) {}
  ~StreamWriter() override {
    streams_.stop();
    if (page_ >= 0) ::close(page_);
  }

  // Opens a stream for `client` that gets the events after `after`.
  bool open(const std::string& client, std::uint64_t after) {
    auto place = streams_.reserve(client);
    int ends[2];
    if (!place || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    streams_.adopt(std::make_unique<ClientConnection>(ends[0]), std::move(*place), after);
    page_ = ends[1];
    return true;
  }
  // What the page has received within `limit`, until it holds `text`.
  std::string received_until(const std::string& text, std::chrono::milliseconds limit = 3s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (received_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      char buffer[4096];
      const ssize_t got = ::recv(page_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0)
        received_.append(buffer, static_cast<std::size_t>(got));
      else
        std::this_thread::sleep_for(5ms);
    }
    return received_;
  }
  bool closed_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (closed_ == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return closed_ > 0;
  }

  EventHub hub_;
  std::atomic<int> closed_{0};
  EventStreams streams_;
  int page_ = -1;
  std::string received_;
};

TEST_F(StreamWriter, SendsWhatThePageMissedThenEachEventAsItComes) {
  hub_.publish("values", {{"names", {"a"}}});
  const std::uint64_t seen = hub_.last_id();
  hub_.publish("values", {{"names", {"missed"}}});
  ASSERT_TRUE(open("127.0.0.1", seen));
  EXPECT_NE(received_until("missed").find("event: values\ndata: {\"names\":[\"missed\"]}"), std::string::npos);
  EXPECT_EQ(received_.find("\"a\""), std::string::npos) << "only what came after the page's last";
  hub_.publish("trend", {{"time", "now"}});
  EXPECT_NE(received_until("event: trend").find("event: trend"), std::string::npos);
  EXPECT_EQ(hub_.streams(), 1);
}

TEST_F(StreamWriter, AClientThatTakesNothingIsDroppedWithoutHoldingAnything) {
  ASSERT_TRUE(open("127.0.0.1", hub_.last_id()));
  const std::string filler(4000, 'x');
  // Far more than the socket and the writer keep for one client; the publisher never waits for it.
  const auto from = std::chrono::steady_clock::now();
  for (int i = 0; i < 600 && closed_ == 0; ++i) hub_.publish("values", {{"filler", filler}});
  EXPECT_LT(std::chrono::steady_clock::now() - from, 2s);
  EXPECT_TRUE(closed_within(3s));
  EXPECT_EQ(hub_.streams(), 0);
}

TEST_F(StreamWriter, APageThatClosesEndsItsStreamAtOnce) {
  ASSERT_TRUE(open("127.0.0.1", hub_.last_id()));
  received_until(": open");
  ::close(page_);
  page_ = -1;
  EXPECT_TRUE(closed_within(500ms));
  EXPECT_EQ(hub_.streams(), 0);
}

TEST_F(StreamWriter, EachClientHoldsAFewPlacesAndAllTogetherSomeDozens) {
  std::vector<EventStreams::Ticket> held;
  for (int i = 0; i < EventStreams::kPerClient; ++i) held.push_back(*streams_.reserve("10.0.0.1"));
  EXPECT_FALSE(streams_.reserve("10.0.0.1"));
  held.pop_back();
  EXPECT_TRUE(streams_.reserve("10.0.0.1")) << "a place given back is free again";
  for (int client = 2; held.size() < static_cast<std::size_t>(EventStreams::kAtMost); ++client)
    if (auto place = streams_.reserve("10.0.0." + std::to_string(client))) held.push_back(std::move(*place));
  EXPECT_FALSE(streams_.reserve("10.0.1.1"));
}

}  // namespace
}  // namespace qirtest
