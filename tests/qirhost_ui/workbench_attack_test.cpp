// The workbench's HTTP side attacked as a careful reviewer attacks it, against one real `qirhost ui` process
// that asks for its token: each row does its harm (and keeps its connections open while it is judged), and
// then an ordinary request with the token must be answered at once. The process's memory before and after
// each row is printed, not judged. A new attack is one more row of kAttacks: what it does (a body sent with
// target.client(), bytes through a RawClient, datagrams at a device the row serves itself) and what must
// have come of it, as an empty text when all is as it should be. A row that waits out a deadline is named
// Waits_... and so labelled wall_clock (tests/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/qirhost_ui/raw_client.h"
#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a row keeps open while the ordinary request is made.
using Held = std::vector<RawClient>;

struct Target {
  int port;
  std::string token;
  std::string host;  // the Host header: "127.0.0.1:PORT"

  std::string head(const std::string& request_line, const std::string& more = "") const {
    return request_line + "\r\nHost: " + host + "\r\nAuthorization: Bearer " + token + "\r\n" + more;
  }
  httplib::Headers bearer() const { return {{"Authorization", "Bearer " + token}}; }
  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(3, 0);
    return client;
  }
};

struct Attack {
  std::string name;
  // Does the harm; answers what went wrong ("" when nothing did), leaving in `held` what stays open.
  std::function<std::string(const Target&, Held& held)> harm;
};

std::string expected(int status, int got, const std::string& what) {
  return got == status ? "" : what + ": " + std::to_string(got) + " instead of " + std::to_string(status);
}

// Connections that each send their head one line at a time, and never its end.
std::string slow_heads(const Target& target, Held& held) {
  for (int i = 0; i < 48; ++i) {
    RawClient& client = held.emplace_back(target.port);
    if (!client.connected() || !client.send(target.head("GET /api/identity HTTP/1.1", "X-Slow: 1\r\n")))
      return "connection " + std::to_string(i) + " could not send its first lines";
  }
  for (auto& client : held)
    if (client.status(0ms) != 0) return "a connection was answered before its head was whole";
  return "";
}

// Connections that each send a whole head and then the start of a body that never ends.
std::string slow_bodies(const Target& target, Held& held) {
  for (int i = 0; i < 48; ++i) {
    RawClient& client = held.emplace_back(target.port);
    const std::string head =
        target.head("POST /api/write HTTP/1.1", "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n");
    if (!client.connected() || !client.send(head + R"({"values": )"))
      return "connection " + std::to_string(i) + " could not send its head";
  }
  return "";
}

// A request refused before its body is read, then another on the same connection: the body left behind
// is not taken for the next request's head.
std::string refused_body_then_a_request(const Target& target, Held&) {
  RawClient client(target.port);
  const std::string body = R"({"values": {"flow_damping_value": "3"}})";
  client.send("POST /api/write HTTP/1.1\r\nHost: " + target.host + "\r\nContent-Type: application/json\r\n" +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
              target.head("GET /api/methods/current HTTP/1.1", "\r\n"));
  const std::string& answers = client.receive_until("HTTP/1.1 200", 3s);
  if (answers.rfind("HTTP/1.1 401", 0) != 0) return "the request without the token: " + answers.substr(0, 20);
  return answers.find("HTTP/1.1 200") == std::string::npos ? "the next request was not answered: " + answers : "";
}

// A whole request, then the client closes its side at once: it is still answered.
std::string a_request_then_its_end(const Target& target, Held&) {
  RawClient client(target.port);
  client.send(target.head("GET /api/methods/current HTTP/1.1", "\r\n"));
  client.close_sending();
  return expected(200, client.status(), "a request whose client closed its side after it");
}

// The head of a request that grows without end before any check of the token.
std::string endless_header_lines(const Target& target, Held&) {
  RawClient client(target.port);
  std::string lines;
  for (int i = 0; i < 30000; ++i) lines += "X-Filler-" + std::to_string(i) + ": abcdefghijklmnopqrstuvwxyz\r\n";
  client.send("GET /api/identity HTTP/1.1\r\nHost: " + target.host + "\r\n" + lines, 3s);
  return expected(431, client.status(), "30,000 header lines");
}

std::string one_huge_header_line(const Target& target, Held&) {
  RawClient client(target.port);
  client.send(target.head("GET /api/identity HTTP/1.1", "X-Huge: " + std::string(64 * 1024, 'a') + "\r\n\r\n"), 3s);
  return expected(431, client.status(), "a header line of 64 KiB");
}

// Connections opened and left silent.
std::string silent_connections(const Target& target, Held& held) {
  for (int i = 0; i < 200; ++i)
    if (!held.emplace_back(target.port).connected()) return "connection " + std::to_string(i) + " was refused";
  return "";
}

// More event streams from one client than it may hold; those it holds stay open.
std::string many_event_streams(const Target& target, Held& held) {
  int open = 0, refused = 0;
  for (int i = 0; i < 24; ++i) {
    RawClient client(target.port);
    client.send(target.head("GET /api/events HTTP/1.1", "\r\n"));
    const int status = client.status();
    open += status == 200;
    refused += status == 429;
    if (status == 200) held.push_back(std::move(client));
  }
  if (open != 16 || refused != 8)
    return std::to_string(open) + " streams opened and " + std::to_string(refused) + " refused, instead of 16 and 8";
  return "";
}

std::string endless_trend_interval(const Target& target, Held&) {
  auto answer = target.client().Post("/api/trend/start", target.bearer(), R"({"interval": 1e300})", "application/json");
  if (!answer) return "no answer to an interval of 1e300 s";
  if (answer->body.find("interval") == std::string::npos)
    return "the refusal does not name the interval: " + answer->body;
  return expected(400, answer->status, "an interval of 1e300 s");
}

// A trend asked for while a method holds the device: told at once, not kept waiting behind the run.
std::string trend_during_a_method(const Target& target, Held&) {
  auto client = target.client();
  auto started = client.Post("/api/methods/start", target.bearer(), R"({"name": "loop_test"})", "application/json");
  if (!started || started->status != 200) return "the loop test did not start";
  const int run = Json::parse(started->body)["run"];
  const auto asked = Clock::now();
  auto trend = client.Post("/api/trend/start", target.bearer(), R"({"interval": 1})", "application/json");
  const auto waited = Clock::now() - asked;
  client.Post("/api/methods/abort", target.bearer(), Json{{"run", run}}.dump(), "application/json");
  for (int i = 0; i < 100; ++i) {
    auto current = client.Get("/api/methods/current", target.bearer());
    if (current && Json::parse(current->body)["run"].is_null()) break;
    std::this_thread::sleep_for(50ms);
  }
  if (waited > 1s) return "the trend's start waited behind the method";
  return expected(409, trend ? trend->status : 0, "a trend started while a method runs");
}

// A head whose end never comes: answered when its time is up, its connection closed.
std::string waits_a_head_that_never_ends(const Target& target, Held&) {
  RawClient client(target.port);
  client.send("GET /api/identity HTTP/1.1\r\nHost: " + target.host + "\r\n");
  const std::string late = expected(408, client.status(8s), "a head that never ends");
  return late.empty() && !client.closed(2s) ? "the connection stayed open after the 408" : late;
}

const std::vector<Attack> kAttacks = {
    {"SlowHeadsOnManyConnections", slow_heads},
    {"SlowBodiesOnManyConnections", slow_bodies},
    {"EndlessHeaderLinesBeforeTheToken", endless_header_lines},
    {"OneHugeHeaderLine", one_huge_header_line},
    {"RefusedBodyThenARequest", refused_body_then_a_request},
    {"ARequestThenItsEnd", a_request_then_its_end},
    {"SilentConnections", silent_connections},
    {"ManyEventStreamsFromOneClient", many_event_streams},
    {"EndlessTrendInterval", endless_trend_interval},
    {"TrendDuringAMethod", trend_during_a_method},
    {"Waits_AHeadThatNeverEnds", waits_a_head_that_never_ends},
};

class WorkbenchAttack : public ::testing::TestWithParam<Attack> {
 protected:
  static void SetUpTestSuite() { server_ = new WorkbenchServer({"--token", "--no-audit"}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static WorkbenchServer* server_;
};
WorkbenchServer* WorkbenchAttack::server_ = nullptr;

TEST_P(WorkbenchAttack, LeavesOrdinaryRequestsAnswered) {
  ASSERT_GT(server_->port, 0) << server_->first_line;
  const Target target{server_->port, server_->token, server_->host()};
  const long before = resident_kib(server_->pid());
  Held held;
  EXPECT_EQ(GetParam().harm(target, held), "");

  const auto asked = Clock::now();
  auto ordinary = target.client().Get("/api/identity", target.bearer());
  const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
  ASSERT_TRUE(ordinary) << "no answer to an ordinary request: " << httplib::to_string(ordinary.error());
  EXPECT_EQ(ordinary->status, 200) << ordinary->body;
  std::printf("%s: VmRSS %ld KiB before, %ld KiB after; the ordinary request took %.3f s\n", GetParam().name.c_str(),
              before, resident_kib(server_->pid()), seconds);
}

INSTANTIATE_TEST_SUITE_P(Attacks, WorkbenchAttack, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return info.param.name; });

// The prompt of the method run numbered after `after`, looked for by asking after the run (which watches it).
Json prompt_after(const WorkbenchServer& server, int after) {
  for (int i = 0; i < 100; ++i) {
    const Json current = server.get("/api/methods/current");
    if (current["prompt"].is_object() && current["prompt"]["prompt"].get<int>() > after) return current["prompt"];
    std::this_thread::sleep_for(20ms);
  }
  return Json();
}

// The loop test started and taken to a loop current fixed at 20 mA: its prompt that says so, or null.
Json loop_fixed_at_20_ma(const WorkbenchServer& server) {
  int status = 0;
  const Json started = server.post("/api/methods/start", {{"name", "loop_test"}}, &status);
  if (status != 200) return Json();
  const int run = started["run"];
  const Json warning = prompt_after(server, 0);
  if (!warning.is_object()) return Json();
  server.post("/api/methods/answer", {{"run", run}, {"prompt", warning["prompt"]}, {"answer", true}});
  const Json level = prompt_after(server, warning["prompt"]);
  if (level.value("kind", "") != "select") return Json();
  server.post("/api/methods/answer", {{"run", run}, {"prompt", level["prompt"]}, {"answer", 1}});
  const Json fixed = prompt_after(server, level["prompt"]);
  return fixed.value("kind", "") == "acknowledge" ? fixed : Json();
}

// Ctrl-C or SIGTERM while every kind of connection is open at once (pages' streams, heads and bodies that
// never end, silent connections) and the loop current is fixed: the workbench ends within 2 s after the
// abort methods, which wait 3 s before they send the loop back to normal.
class WorkbenchStop : public ::testing::TestWithParam<int> {};

TEST_P(WorkbenchStop, EndsRightAfterTheAbortMethodsUnderEveryConnectionLoad) {
  WorkbenchServer server({"--no-audit"});
  ASSERT_GT(server.port, 0) << server.first_line;
  const Target target{server.port, "", server.host()};
  Held held;
  ASSERT_EQ(slow_heads(target, held), "");
  ASSERT_EQ(silent_connections(target, held), "");
  ASSERT_EQ(slow_bodies(target, held), "");
  ASSERT_EQ(many_event_streams(target, held), "");
  ASSERT_TRUE(loop_fixed_at_20_ma(server).is_object());

  const auto sent = Clock::now();
  EXPECT_EQ(server.stop(GetParam()), 0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - sent).count(), 3.0 + 2.0);
}

INSTANTIATE_TEST_SUITE_P(StopSignals, WorkbenchStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

// The prompt of a method run nobody watches (started by a script that went away, no page open).
class WorkbenchUnwatched : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<WorkbenchServer>(
        std::vector<std::string>{"--prompt-timeout", "1", "--audit", (folder_.path() / "audit.db").string()});
    ASSERT_GT(server_->port, 0) << server_->first_line;
  }
  // Whether the run goes on, asked without watching it: the device is still the run's. (The status display
  // answers during a run, from the run's own replies.)
  bool still_running() {
    int status = 0;
    server_->post("/api/read", {{"names", {"flow_value"}}}, &status);
    return status == 409;
  }
  // Seconds until the run ended, looked at without watching it; at most `limit`.
  double seconds_until_it_ends(std::chrono::seconds limit) {
    const auto from = Clock::now();
    while (still_running() && Clock::now() - from < limit) std::this_thread::sleep_for(100ms);
    return std::chrono::duration<double>(Clock::now() - from).count();
  }

  TempFolder folder_;
  std::unique_ptr<WorkbenchServer> server_;
};

TEST_F(WorkbenchUnwatched, AFixedLoopCurrentIsLeftThroughTheAbortMethodsAndTheTrailSaysWhy) {
  ASSERT_TRUE(loop_fixed_at_20_ma(*server_).is_object());

  // Nobody asks after the run from now on: a second of the prompt, then the abort methods' own 3 s.
  const double seconds = seconds_until_it_ends(10s);
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 8.0);
  const Json shown = server_->get("/api/status");
  int device_status = -1;
  for (const auto& byte : shown["status"])
    if (byte.value("variable", "") == "device_status" && byte["value"].is_number()) device_status = byte["value"];
  EXPECT_EQ(device_status, 0) << "the loop current is back to normal: " << shown.dump();
  const Json entries = server_->get("/api/audit?limit=20")["entries"];
  bool recorded = false;
  for (const auto& entry : entries)
    recorded =
        recorded || (entry.value("method", "") == "loop_test" && entry.value("outcome", "") == "cancelled unattended");
  EXPECT_TRUE(recorded) << entries.dump();
}

TEST_F(WorkbenchUnwatched, AnOpenPageOrAScriptAskingAfterTheRunKeepsItsPromptWaiting) {
  int status = 0;
  server_->post("/api/methods/start", {{"name", "loop_test"}}, &status);
  ASSERT_EQ(status, 200);
  ASSERT_TRUE(prompt_after(*server_, 0).is_object());
  // Asked after every half second for twice the timeout.
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(500ms);
    server_->get("/api/methods/current");
  }
  EXPECT_TRUE(still_running());
  {
    RawClient page(server_->port);
    page.send("GET /api/events HTTP/1.1\r\nHost: " + server_->host() + "\r\n\r\n");
    ASSERT_EQ(page.status(), 200);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(still_running()) << "a page is open";
  }
  // The page closed: as the last page closed, the run ends through its abort methods at once.
  EXPECT_LT(seconds_until_it_ends(5s), 5.0);
}

}  // namespace
}  // namespace qirtest
