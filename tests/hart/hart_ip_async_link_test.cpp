// The asynchronous HART-IP client against the real server serving the simulated device in this process:
// many links on one loop and one thread, a device silent or late, a session the server drops, a server that
// goes away and comes back, a close with requests waiting; over TCP and UDP.
#include "hart/hart_ip_async_link.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/hart/async_fixture.h"
#include "tests/sim/sim_fixture.h"

namespace hart {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The answers a link's requests got, in the order they came.
struct Answers {
  std::vector<LinkResult> results;
  std::vector<std::thread::id> threads;
  AsyncLink::Completion next() {
    return [this](LinkResult result) {
      results.push_back(std::move(result));
      threads.push_back(std::this_thread::get_id());
    };
  }
};

class AsyncLinkTest : public ::testing::TestWithParam<ip::Transport> {
 protected:
  sim::Simulator simulator{simtest::component_folder()};
  sim::Device& device() { return simulator.device(); }
  Frame command(int number) { return request_to(device(), number); }
  TestLoop loop;
  asio::io_context& io = loop.io;

  HartIpOptions options_for(std::uint16_t port) {
    HartIpOptions options;
    options.port = port;
    options.transport = GetParam();
    options.timeout = 1000ms;
    options.session_retries = 1;
    return options;
  }
  std::string endpoint(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

  LinkResult ask(AsyncLink& link, int number, std::chrono::milliseconds timeout = 0ms) {
    return loop.ask(link, command(number), timeout);
  }
  bool run_until(const std::function<bool()>& done) { return loop.run_until(done); }
  void run_for(std::chrono::milliseconds time) { loop.run_for(time); }
};

// Fifty servers, fifty links on one loop, four requests queued on each at once: every request is answered,
// each link's in the order submitted, every handler on the loop's thread, and all the sessions stand side by
// side.
TEST_P(AsyncLinkTest, FiftyLinksArePolledSideBySideOnOneThread) {
  constexpr int kLinks = 50;
  constexpr int kRequests = 4;
  std::vector<std::unique_ptr<Served>> servers;
  std::vector<std::unique_ptr<HartIpAsyncLink>> links;
  std::vector<Answers> answers(kLinks);
  for (int i = 0; i < kLinks; ++i) {
    servers.push_back(std::make_unique<Served>(device()));
    links.push_back(std::make_unique<HartIpAsyncLink>(io, options_for(servers.back()->port())));
  }
  const int numbers[kRequests] = {0, 1, 2, 3};
  for (int i = 0; i < kLinks; ++i) {
    for (int number : numbers) links[i]->submit(command(number), answers[i].next());
  }
  ASSERT_TRUE(run_until([&] {
    for (const Answers& a : answers)
      if (a.results.size() < kRequests) return false;
    return true;
  }));
  for (int i = 0; i < kLinks; ++i) {
    ASSERT_EQ(answers[i].results.size(), std::size_t{kRequests}) << "link " << i;
    for (int r = 0; r < kRequests; ++r) {
      expect_reply_to(answers[i].results[r], numbers[r]);
      EXPECT_EQ(answers[i].threads[r], std::this_thread::get_id());
    }
    EXPECT_EQ(servers[i]->server().sessions(), 1) << "link " << i;
  }
}

// A request may come from another thread: it is queued on the loop's, and answered there, in order.
TEST_P(AsyncLinkTest, RequestsFromAnotherThreadAreAnsweredOnTheLoopsInOrder) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  Answers answers;
  std::thread submitter([&] {
    for (int i = 0; i < 20; ++i) link.submit(command(i % 4), answers.next());
  });
  const bool all = run_until([&] { return answers.results.size() == 20; });
  submitter.join();
  ASSERT_TRUE(all);
  for (int i = 0; i < 20; ++i) {
    expect_reply_to(answers.results[i], i % 4);
    EXPECT_EQ(answers.threads[i], std::this_thread::get_id());
  }
}

TEST_P(AsyncLinkTest, ASessionTheServerDroppedIsRenewedAndTold) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  std::vector<std::string> notices;
  link.set_notice([&notices](const std::string& text) { notices.push_back(text); });
  expect_reply_to(ask(link, 0), 0);
  served.restart();
  expect_reply_to(ask(link, 1), 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("the HART-IP session with " + endpoint(served.port())), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("; a new session is opened"), std::string::npos) << notices[0];
  EXPECT_EQ(served.server().sessions(), 1);
}

// A caller whose requests belong to one session holds it: its loss is a link failure, and once the hold is
// let go the next request opens a new session.
TEST_P(AsyncLinkTest, AHeldSessionTheServerDroppedIsALinkFailure) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  expect_reply_to(ask(link, 0), 0);
  link.allow_new_session(false);
  served.restart();
  LinkResult lost = ask(link, 1);
  EXPECT_EQ(lost.failure, LinkFailure::kLink);
  EXPECT_FALSE(lost.reply);
  EXPECT_EQ(lost.error.rfind("the HART-IP session with " + endpoint(served.port()), 0), 0u) << lost.error;
  EXPECT_EQ(served.server().sessions(), 0);
  link.allow_new_session(true);
  expect_reply_to(ask(link, 1), 1);
}

// Requests waiting when the link closes are answered once each, with a link failure naming the server; the
// session ends on the server; a request after the close opens a new session.
TEST_P(AsyncLinkTest, CloseAnswersEveryWaitingRequestOnce) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  std::vector<int> calls(5, 0);
  std::vector<LinkResult> results(5);
  for (int i = 0; i < 5; ++i) {
    link.submit(command(i), [&, i](LinkResult result) {
      ++calls[i];
      results[i] = std::move(result);
      if (i == 0) link.close();  // the first is answered: the other four wait
    });
  }
  ASSERT_TRUE(run_until([&] { return calls[4] > 0; }));
  ASSERT_TRUE(run_until([&] { return served.server().sessions() == 0; }));
  run_for(100ms);
  EXPECT_EQ(calls, std::vector<int>(5, 1));
  expect_reply_to(results[0], 0);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(results[i].failure, LinkFailure::kLink);
    EXPECT_EQ(results[i].error,
              "the link to " + endpoint(served.port()) + " was closed before the request was answered");
  }
  expect_reply_to(ask(link, 1), 1);
}

// A link destroyed with requests waiting answers them as a close does, when the loop runs next.
TEST_P(AsyncLinkTest, ALinkDestroyedWithRequestsWaitingAnswersThemOnce) {
  Served served(device());
  int calls = 0;
  {
    HartIpAsyncLink link(io, options_for(served.port()));
    for (int i = 0; i < 3; ++i) {
      link.submit(command(0), [&calls](const LinkResult& result) {
        ++calls;
        EXPECT_EQ(result.failure, LinkFailure::kLink);
      });
    }
  }
  run_for(200ms);
  EXPECT_EQ(calls, 3);
}

TEST_P(AsyncLinkTest, ALinkIsMadeFromTheDevicesAddress) {
  const std::string scheme = GetParam() == ip::Transport::kUdp ? "hart-ip+udp://" : "hart-ip://";
  auto link = make_async_link(io, scheme + "127.0.0.1:5999");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->describe(), scheme + "127.0.0.1:5999");
  EXPECT_EQ(link->endpoint(), "127.0.0.1:5999");
  EXPECT_EQ(make_async_link(io, "serial:/dev/ttyS0")->describe(), "serial:/dev/ttyS0");
  EXPECT_FALSE(make_async_link(io, "tcp://127.0.0.1:5999"));
}

INSTANTIATE_TEST_SUITE_P(Transports, AsyncLinkTest, ::testing::Values(ip::Transport::kTcp, ip::Transport::kUdp),
                         [](const auto& info) { return info.param == ip::Transport::kUdp ? "Udp" : "Tcp"; });

// The same, where the wall clock runs: answers that time out or come late, gaps, keep-alives.
class AsyncLinkWaits : public AsyncLinkTest {};

// A silent device: the request times out as silent, and the next one, once the device speaks again, is
// answered on the same session.
TEST_P(AsyncLinkWaits, ASilentDeviceTimesOutAndTheNextRequestIsAnswered) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  device().set_silent(0);
  LinkResult silent = ask(link, 0, 200ms);
  EXPECT_EQ(silent.failure, LinkFailure::kSilent);
  EXPECT_FALSE(silent.reply);
  device().set_silent(0, false);
  expect_reply_to(ask(link, 0), 0);
  EXPECT_EQ(served.server().sessions(), 1);
}

// A late answer is no answer to a request that gave up before it came, nor to the request after it; a
// request that allows for the delay gets it.
TEST_P(AsyncLinkWaits, ALateAnswerIsPassedOverAndALongerTimeoutWaitsForIt) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  expect_reply_to(ask(link, 1), 1);  // the session stands before the device is late
  device().set_delay(0, 400ms);
  EXPECT_EQ(ask(link, 0, 150ms).failure, LinkFailure::kSilent);
  expect_reply_to(ask(link, 1, 2000ms), 1);
  expect_reply_to(ask(link, 0, 2000ms), 0);
}

// While the server is away each request is answered at once (a link failure naming the server over TCP,
// silence over UDP, which cannot tell); when it is back the link finds it again.
TEST_P(AsyncLinkWaits, AServerThatGoesAwayAndComesBackIsFoundAgain) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  expect_reply_to(ask(link, 0), 0);
  const std::uint16_t port = served.port();
  served.stop();
  LinkResult away = ask(link, 0, 200ms);
  EXPECT_FALSE(away.reply);
  if (GetParam() == ip::Transport::kTcp) {
    EXPECT_EQ(away.failure, LinkFailure::kLink);
    EXPECT_EQ(away.error.rfind("cannot connect to " + endpoint(port) + ": ", 0), 0u) << away.error;
  } else {
    EXPECT_EQ(away.failure, LinkFailure::kSilent);
  }
  served.start(port);
  expect_reply_to(ask(link, 1), 1);
}

// Requests on a line that must not be polled faster: each goes the gap after the last one's answer.
TEST_P(AsyncLinkWaits, RequestsKeepTheGapAskedFor) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  link.set_min_gap(150ms);
  std::vector<Clock::time_point> answered;
  for (int i = 0; i < 3; ++i) {
    link.submit(command(0), [&answered](const LinkResult& result) {
      EXPECT_TRUE(result.reply) << result.error;
      answered.push_back(Clock::now());
    });
  }
  ASSERT_TRUE(run_until([&] { return answered.size() == 3; }));
  EXPECT_GE(answered[1] - answered[0], 150ms);
  EXPECT_GE(answered[2] - answered[1], 150ms);
}

// An idle session asked with a short inactivity time stays: the loop's keep-alives hold it, and no new
// session is needed afterwards.
TEST_P(AsyncLinkWaits, AnIdleSessionIsKeptAliveByTheLoop) {
  Served served(device());
  HartIpOptions options = options_for(served.port());
  options.inactivity_ms = 1000;  // a keep-alive every half second
  HartIpAsyncLink link(io, options);
  int notices = 0;
  link.set_notice([&notices](const std::string&) { ++notices; });
  expect_reply_to(ask(link, 0), 0);
  run_for(2500ms);
  EXPECT_EQ(served.server().sessions(), 1);
  expect_reply_to(ask(link, 1), 1);
  EXPECT_EQ(notices, 0);
}

// Where the session cannot be had, the asynchronous client says what the blocking one says: a server with
// no room for another session, and no server at all (refused over TCP, unanswered over UDP).
TEST_P(AsyncLinkWaits, FailuresAreToldInTheBlockingClientsWords) {
  Served served(device());
  HartIpOptions options = options_for(served.port());
  options.timeout = 200ms;
  std::vector<std::unique_ptr<HartIpLink>> holders;
  for (int i = 0; i < 4; ++i) {
    holders.push_back(std::make_unique<HartIpLink>(options));
    ASSERT_TRUE(holders.back()->transact(command(0)).reply);
  }
  auto expect_same = [&](const std::string& situation) {
    HartIpLink blocking(options);
    HartIpAsyncLink asynchronous(io, options);
    const LinkResult expected = blocking.transact(command(0));
    const LinkResult got = ask(asynchronous, 0);
    EXPECT_EQ(expected.failure, LinkFailure::kLink) << situation;
    EXPECT_EQ(got.failure, expected.failure) << situation;
    EXPECT_EQ(got.error, expected.error) << situation;
  };
  expect_same("a server without room");
  holders.clear();
  served.stop();
  expect_same("no server");
}

// A request on the wire when the link closes is answered once, by the close: its late answer, when it
// comes, is no second one.
TEST_P(AsyncLinkWaits, CloseAnswersTheRequestOnTheWireOnce) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  expect_reply_to(ask(link, 0), 0);
  device().set_delay(1, 300ms);
  Answers answers;
  link.submit(command(1), answers.next());
  link.submit(command(0), answers.next());
  run_for(100ms);
  link.close();
  ASSERT_TRUE(run_until([&] { return served.server().sessions() == 0; }));
  run_for(400ms);  // the late answer has come meanwhile
  ASSERT_EQ(answers.results.size(), 2u);
  for (const LinkResult& result : answers.results) EXPECT_EQ(result.failure, LinkFailure::kLink) << result.error;
}

// While the device bursts, its burst frames go to the handler, and the requests between them get their
// own answers.
TEST_P(AsyncLinkWaits, BurstFramesGoToTheHandlerBesideTheAnswers) {
  Served served(device());
  HartIpAsyncLink link(io, options_for(served.port()));
  std::vector<Frame> bursts;
  link.set_burst_handler([&bursts](const Frame& frame) { bursts.push_back(frame); });
  expect_reply_to(ask(link, 0), 0);  // bursts go to sessions only
  device().set(L"burst_command_number", std::int32_t{3});
  device().set(L"burst_mode_select", std::int32_t{1});
  for (int round = 0; round < 3; ++round) {
    expect_reply_to(ask(link, 1), 1);
    run_for(400ms);
  }
  device().set(L"burst_mode_select", std::int32_t{0});
  ASSERT_FALSE(bursts.empty());
  for (const Frame& burst : bursts) {
    EXPECT_EQ(burst.type, FrameType::Burst);
    EXPECT_EQ(burst.command, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, AsyncLinkWaits, ::testing::Values(ip::Transport::kTcp, ip::Transport::kUdp),
                         [](const auto& info) { return info.param == ip::Transport::kUdp ? "Udp" : "Tcp"; });

}  // namespace
}  // namespace hart
