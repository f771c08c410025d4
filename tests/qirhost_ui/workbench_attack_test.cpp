// The workbench's HTTP side attacked as a careful reviewer attacks it, against one real `qirhost ui` process
// that asks for its token: each row does its harm (and keeps its connections open while it is judged), and
// then an ordinary request with the token must be answered at once. The process's memory before and after
// each row is printed, not judged. A new attack is one more row of kAttacks: what it does (a body sent with
// target.client(), bytes through a RawHttpClient, datagrams at a device the row serves itself) and what must
// have come of it, as an empty text when all is as it should be. A row that waits out a deadline or a
// method's pauses is named Waits_... and so labelled wall_clock (tests/CMakeLists.txt).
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
#include "tests/support/hart_ip_clients.h"
#include "tests/support/process_memory.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a row keeps open or going while the ordinary request is made.
struct Held {
  std::vector<RawHttpClient> connections;
  std::unique_ptr<StrayFlood> strays;
};

struct Target {
  const WorkbenchServer& workbench;  // its get() and post() carry the token
  int port;
  std::string token;
  std::string host;               // the Host header: "127.0.0.1:PORT"
  std::uint16_t device_port = 0;  // where the served device listens, for a row on one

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

// The device a row's workbench speaks to.
enum class Device {
  Simulated,      // the suite's workbench, on the simulated device in its own process
  ServedOverUdp,  // a workbench of the row's own, on a device `qirhost serve` serves, over hart-ip+udp://
};

struct Attack {
  std::string name;
  // Does the harm; answers what went wrong ("" when nothing did), leaving in `held` what stays open.
  std::function<std::string(const Target&, Held& held)> harm;
  Device device = Device::Simulated;
  std::string ordinary = "/api/identity";  // the ordinary request made after the harm
  // For a row on a served device: what is done to the device before the row's workbench starts on it.
  std::function<void(std::uint16_t device_port, Held& held)> first = nullptr;
};

// A row is shown by its name (in test listings too), not its bytes.
void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

std::string expected(int status, int got, const std::string& what) {
  return got == status ? "" : what + ": " + std::to_string(got) + " instead of " + std::to_string(status);
}

// A body the workbench must refuse with `status` and an error that says `message`: "" when it does.
std::string refused(const Target& target, const std::string& path, const std::string& body, int status,
                    const std::string& message) {
  auto answer = target.client().Post(path, target.bearer(), body, "application/json");
  if (!answer) return path + ": no answer";
  const std::string what = path + " " + body.substr(0, 80);
  if (answer->status != status) return expected(status, answer->status, what) + ": " + answer->body.substr(0, 200);
  const Json error = Json::parse(answer->body, nullptr, false);
  if (!error.is_object()) return what + ": the refusal is no JSON object: " + answer->body.substr(0, 200);
  const std::string said = error.value("error", "");
  return said.find(message) == std::string::npos ? what + ": the error does not say \"" + message + "\": " + said : "";
}

// The loop test's levels, as its selection offers them.
constexpr int k4mA = 0, k20mA = 1;

struct FixedLoop {
  int run = 0;
  Json prompt;  // the prompt that says the current is fixed, or null when the loop test did not get there
};

// The loop test started and taken to a loop current fixed at `level`.
FixedLoop loop_fixed_at(const WorkbenchServer& server, int level) {
  int status = 0;
  const Json started = server.post("/api/methods/start", {{"name", "loop_test"}}, &status);
  if (status != 200) return {};
  const int run = started["run"];
  const Json warning = prompt_of(server, "acknowledge");
  if (warning.is_null()) return {};
  server.post("/api/methods/answer", {{"run", run}, {"prompt", warning["prompt"]}, {"answer", true}});
  const Json choice = prompt_of(server, "select", warning["prompt"]);
  if (choice.is_null()) return {};
  server.post("/api/methods/answer", {{"run", run}, {"prompt", choice["prompt"]}, {"answer", level}});
  return {run, prompt_of(server, "acknowledge", choice["prompt"])};
}

// Connections that each send their head one line at a time, and never its end.
std::string slow_heads(const Target& target, Held& held) {
  for (int i = 0; i < 48; ++i) {
    RawHttpClient& client = held.connections.emplace_back(target.port);
    if (!client.connected() || !client.send(target.head("GET /api/identity HTTP/1.1", "X-Slow: 1\r\n")))
      return "connection " + std::to_string(i) + " could not send its first lines";
  }
  for (auto& client : held.connections)
    if (client.status(0ms) != 0) return "a connection was answered before its head was whole";
  return "";
}

// Connections that each send a whole head and then the start of a body that never ends.
std::string slow_bodies(const Target& target, Held& held) {
  for (int i = 0; i < 48; ++i) {
    RawHttpClient& client = held.connections.emplace_back(target.port);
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
  RawHttpClient client(target.port);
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
  RawHttpClient client(target.port);
  client.send(target.head("GET /api/methods/current HTTP/1.1", "\r\n"));
  client.close_sending();
  return expected(200, client.status(), "a request whose client closed its side after it");
}

// The head of a request that grows without end before any check of the token.
std::string endless_header_lines(const Target& target, Held&) {
  RawHttpClient client(target.port);
  std::string lines;
  for (int i = 0; i < 30000; ++i) lines += "X-Filler-" + std::to_string(i) + ": abcdefghijklmnopqrstuvwxyz\r\n";
  client.send("GET /api/identity HTTP/1.1\r\nHost: " + target.host + "\r\n" + lines, 3s);
  return expected(431, client.status(), "30,000 header lines");
}

std::string one_huge_header_line(const Target& target, Held&) {
  RawHttpClient client(target.port);
  client.send(target.head("GET /api/identity HTTP/1.1", "X-Huge: " + std::string(64 * 1024, 'a') + "\r\n\r\n"), 3s);
  return expected(431, client.status(), "a header line of 64 KiB");
}

// Connections opened and left silent.
std::string silent_connections(const Target& target, Held& held) {
  for (int i = 0; i < 200; ++i)
    if (!held.connections.emplace_back(target.port).connected())
      return "connection " + std::to_string(i) + " was refused";
  return "";
}

// More event streams from one client than it may hold; those it holds stay open.
std::string many_event_streams(const Target& target, Held& held) {
  int open = 0, refused = 0;
  for (int i = 0; i < 24; ++i) {
    RawHttpClient client(target.port);
    client.send(target.head("GET /api/events HTTP/1.1", "\r\n"));
    const int status = client.status();
    open += status == 200;
    refused += status == 429;
    if (status == 200) held.connections.push_back(std::move(client));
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
  RawHttpClient client(target.port);
  client.send("GET /api/identity HTTP/1.1\r\nHost: " + target.host + "\r\n");
  const std::string late = expected(408, client.status(8s), "a head that never ends");
  return late.empty() && !client.closed(2s) ? "the connection stayed open after the 408" : late;
}

// 100,000 nested arrays (200 kB) as the answer to a method's prompt while the loop test holds the current
// at 4 mA: refused where the body is read (the JSON writer's recursion once crashed the workbench here,
// the loop left fixed), the prompt goes on waiting, and the run's way out returns the loop to normal.
std::string waits_nested_arrays_as_a_method_answer(const Target& target, Held&) {
  const WorkbenchServer& server = target.workbench;
  const FixedLoop loop = loop_fixed_at(server, k4mA);
  if (!loop.prompt.is_object()) return "the loop test did not fix the current";
  if (loop.prompt.value("text", "").find("fixed at 4.00 mA") == std::string::npos)
    return "the loop test says " + loop.prompt.dump();
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::string answer = R"({"run": )" + std::to_string(loop.run) + R"(, "prompt": )" +
                             loop.prompt["prompt"].dump() + R"(, "answer": )" + nested + "}";
  for (const std::string& body : {answer, nested})
    if (auto fault = refused(target, "/api/methods/answer", body, 400, "nested deeper than 64 levels"); !fault.empty())
      return fault;

  int status = 0;
  const Json current = server.get("/api/methods/current", &status);
  if (status != 200 || current["prompt"]["prompt"] != loop.prompt["prompt"])
    return "the prompt no longer waits: " + current.dump();
  server.post("/api/methods/answer", {{"run", loop.run}, {"prompt", loop.prompt["prompt"]}, {"answer", true}}, &status);
  if (status != 200) return expected(200, status, "an ordinary answer to the same prompt");
  if (prompt_of(server, "select", loop.prompt["prompt"]).is_null()) return "the loop test did not go on";
  server.post("/api/methods/abort", {{"run", loop.run}}, &status);
  if (status != 200) return expected(200, status, "Abort");
  if (prompt_of(server, "end").is_null()) return "the aborted run did not end";
  const Json health = server.get("/api/status");
  if (health["verdict"] != "OK") return "the loop current is not back to normal: " + health.dump();
  const Json read = server.post("/api/read", {{"names", {"flow_damping_value"}}}, &status);
  return expected(200, status, "a read after the run: " + read.dump());
}

// Members of the wrong JSON type: each a 400 that names the member and the type it must have.
std::string wrong_json_types(const Target& target, Held&) {
  struct Body {
    const char* path;
    const char* body;
    const char* message;
  };
  const Body bodies[] = {
      {"/api/methods/answer", R"({"run": "1", "prompt": 1, "answer": 0})",
       "\"run\": expected a whole number, found a text"},
      {"/api/datasets/download", R"({"data_set": {}, "all": "yes"})", "\"all\": expected true or false, found a text"},
      {"/api/write", R"({"values": {"flow_damping_value": "2"}, "confirm": 1})",
       "\"confirm\": expected true or false, found a number"},
      {"/api/read", R"({"names": ["flow_value"], "lang": 5})", "\"lang\": expected a text, found a number"},
      {"/api/methods/start", R"({"name": ["loop_test"]})", "\"name\": expected a text, found an array"},
  };
  for (const Body& bad : bodies)
    if (auto fault = refused(target, bad.path, bad.body, 400, bad.message); !fault.empty()) return fault;
  return "";
}

// A key given twice: refused, and neither of its values is taken (the last once won unseen).
std::string a_key_given_twice(const Target& target, Held&) {
  const auto damping = [&] {
    return target.workbench.post("/api/read", {{"names", {"flow_damping_value"}}})["items"][0].value("value", "");
  };
  const std::string before = damping();
  if (auto fault =
          refused(target, "/api/write", R"({"values": {"flow_damping_value": "2", "flow_damping_value": "3"}})", 400,
                  "the body: values: the key \"flow_damping_value\" is given twice");
      !fault.empty())
    return fault;
  const std::string after = damping();
  return after == before ? "" : "the value changed from " + before + " to " + after;
}

// A body nested one level deeper than any the workbench takes, at every request that reads a body.
std::string nested_beyond_64_levels(const Target& target, Held&) {
  const std::string nested = std::string(65, '[') + std::string(65, ']');
  for (const char* path :
       {"/api/read", "/api/write", "/api/check", "/api/methods/start", "/api/methods/answer", "/api/methods/abort",
        "/api/trend/start", "/api/trend/stop", "/api/datasets/compare", "/api/datasets/download"})
    if (auto fault = refused(target, path, nested, 400, "nested deeper than 64 levels"); !fault.empty()) return fault;
  return "";
}

// Stray datagrams from a hundred ports, a thousand a second, at the server of the device the workbench
// reads over UDP: far more ports than the server has places, and none of them opens a session, so none
// takes a place. They begin before the workbench opens its session and go on while the ordinary request
// reads a menu afresh.
void stray_datagrams_first(std::uint16_t device_port, Held& held) {
  held.strays = std::make_unique<StrayFlood>(device_port, 100, 1000, 6000, 6s);
  std::this_thread::sleep_for(500ms);
}
std::string waits_stray_datagrams_at_the_served_device(const Target&, Held& held) {
  return held.strays && held.strays->sent() > 0 ? "" : "no stray datagram went";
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
    {"WrongJsonTypesInABody", wrong_json_types},
    {"AKeyGivenTwiceInABody", a_key_given_twice},
    {"ABodyNestedBeyond64Levels", nested_beyond_64_levels},
    {"Waits_AHeadThatNeverEnds", waits_a_head_that_never_ends},
    {"Waits_NestedArraysAsAMethodAnswer", waits_nested_arrays_as_a_method_answer},
    {"Waits_StrayDatagramsAtTheServedDevice", waits_stray_datagrams_at_the_served_device, Device::ServedOverUdp,
     "/api/menus/menuObserveTrend?fresh=1", stray_datagrams_first},
};

// The rows on the simulated device share one workbench, started by the first of them that runs.
class WorkbenchAttack : public ::testing::TestWithParam<Attack> {
 protected:
  static WorkbenchServer& simulated() {
    if (!server_) server_ = new WorkbenchServer({"--token", "--no-audit"});
    return *server_;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static WorkbenchServer* server_;
};
WorkbenchServer* WorkbenchAttack::server_ = nullptr;

// hart-ip://HOST:PORT as `qirhost serve` prints it, over UDP.
std::string over_udp(const std::string& url) { return "hart-ip+udp" + url.substr(std::string("hart-ip").size()); }

TEST_P(WorkbenchAttack, LeavesOrdinaryRequestsAnswered) {
  const Attack& attack = GetParam();
  Held held;
  std::unique_ptr<Served> served;
  std::unique_ptr<WorkbenchServer> own;
  if (attack.device == Device::ServedOverUdp) {
    served = std::make_unique<Served>(false);
    ASSERT_NE(port_of(served->url), 0) << served->url;
    if (attack.first) attack.first(port_of(served->url), held);
    own = std::make_unique<WorkbenchServer>(
        std::vector<std::string>{"--token", "--no-audit", "--device", over_udp(served->url)});
  }
  const WorkbenchServer& server = own ? *own : simulated();
  ASSERT_GT(server.port, 0) << server.first_line;
  const Target target{server, server.port, server.token, server.host(),
                      served ? port_of(served->url) : std::uint16_t{0}};
  const long before = resident_kib(server.pid());
  EXPECT_EQ(attack.harm(target, held), "");

  const auto asked = Clock::now();
  auto ordinary = target.client().Get(attack.ordinary, target.bearer());
  const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
  ASSERT_TRUE(ordinary) << "no answer to an ordinary request: " << httplib::to_string(ordinary.error());
  EXPECT_EQ(ordinary->status, 200) << ordinary->body;
  const long after = resident_kib(server.pid());
  RecordProperty("vmrss_kib_before", static_cast<int>(before));
  RecordProperty("vmrss_kib_after", static_cast<int>(after));
  std::printf("%s: VmRSS %ld KiB before, %ld KiB after; the ordinary request took %.3f s\n", attack.name.c_str(),
              before, after, seconds);
  if (held.strays) std::printf("%s: %d stray datagrams sent\n", attack.name.c_str(), held.strays->stop());
}

INSTANTIATE_TEST_SUITE_P(Attacks, WorkbenchAttack, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return info.param.name; });

// Ctrl-C or SIGTERM while every kind of connection is open at once (pages' streams, heads and bodies that
// never end, silent connections) and the loop current is fixed: the workbench ends within 2 s after the
// abort methods, which wait 3 s before they send the loop back to normal.
class WorkbenchStop : public ::testing::TestWithParam<int> {};

TEST_P(WorkbenchStop, EndsRightAfterTheAbortMethodsUnderEveryConnectionLoad) {
  WorkbenchServer server({"--no-audit"});
  ASSERT_GT(server.port, 0) << server.first_line;
  const Target target{server, server.port, "", server.host()};
  Held held;
  ASSERT_EQ(slow_heads(target, held), "");
  ASSERT_EQ(silent_connections(target, held), "");
  ASSERT_EQ(slow_bodies(target, held), "");
  ASSERT_EQ(many_event_streams(target, held), "");
  ASSERT_TRUE(loop_fixed_at(server, k20mA).prompt.is_object());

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
  ASSERT_TRUE(loop_fixed_at(*server_, k20mA).prompt.is_object());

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
  ASSERT_TRUE(prompt_of(*server_, "acknowledge").is_object());
  // Asked after every half second for twice the timeout.
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(500ms);
    server_->get("/api/methods/current");
  }
  EXPECT_TRUE(still_running());
  {
    RawHttpClient page(server_->port);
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
