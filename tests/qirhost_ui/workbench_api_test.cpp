// The workbench's API as a page or a script meets it: a real `qirhost ui` process on the simulated device,
// spoken to over HTTP. Every change goes through the same checked path as the command line; every bad
// request gets a clear 4xx with a message; foreign pages and missing tokens are kept out. Bodies made to
// do harm (members of the wrong type, a key given twice, deep nesting) are rows of the attack table
// (workbench_attack_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

// Drives real workbench processes over HTTP and checks status codes, JSON bodies and the event
// stream. Tests on the WorkbenchApi fixture share one server for their suite, so a write outlasts
// its test and those that change the damping set it back to 1; the others start a server with the
// options they need. Method runs are stepped through prompt by prompt with prompt_of(), and stream
// tests read /api/events until their callback returns false. entry_named() searches a menu depth
// first and returns a pointer into the Json it was given, which must outlive the pointer.
const Json* entry_named(const Json& menu, const std::string& name) {
  for (const auto& entry : menu["entries"]) {
    if (entry.value("name", "") == name) return &entry;
    // The name is compared before the descent, so a submenu can itself be found by name, and only
    // entries of kind "menu" are taken to hold entries of their own.
    if (entry.value("kind", "") == "menu")
      if (const Json* found = entry_named(entry, name)) return found;
  }
  return nullptr;
}

// The suite's workbench keeps an audit trail of its own: tests running beside it write to theirs, and the
// last entry is this suite's.
class WorkbenchApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder comes first because the server's audit file lies in it; the teardown goes the
    // other way round, so the process is gone before its folder is.
    folder_ = new TempFolder();
    server_ = new WorkbenchServer({"--audit", (folder_->path() / "audit.db").string()});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }
  // Pointers, so that the process starts with the suite and not before main(). The teardown resets
  // them because a derived suite fills the same two again.
  static WorkbenchServer* server_;
  static TempFolder* folder_;
};
WorkbenchServer* WorkbenchApi::server_ = nullptr;
TempFolder* WorkbenchApi::folder_ = nullptr;

TEST_F(WorkbenchApi, ShowsTheDeviceItsMenusAndTheirValues) {
  // Without a port no request below could be answered, so the test stops here and shows the first
  // line the program printed.
  ASSERT_GT(server_->port, 0) << server_->first_line;
  const Json identity = server_->get("/api/identity");
  EXPECT_EQ(identity["online"], true);
  EXPECT_EQ(identity["tag"], "FT-101");
  EXPECT_EQ(identity["verdict"], "OK");
  EXPECT_FALSE(identity["write_protect"].get<std::string>().empty());

  const Json menus = server_->get("/api/menus");
  EXPECT_EQ(menus["root"], "root_menu");
  EXPECT_FALSE(menus["tree"]["menus"].empty());
  // The place of the entry in the list is left open: one match anywhere turns `observe` true and
  // it stays true.
  bool observe = false;
  for (const auto& entry : menus["standard"])
    observe |= entry["entry"] == "observe" && entry["menu"] == "menuObserveTrend";
  EXPECT_TRUE(observe) << menus["standard"].dump();

  const Json trend = server_->get("/api/menus/menuObserveTrend");
  const Json* flow = entry_named(trend, "flow_value");
  // An assertion that stops the test, since the lines below dereference the pointer.
  ASSERT_NE(flow, nullptr) << trend.dump();
  EXPECT_FALSE((*flow)["value"].get<std::string>().empty());
  EXPECT_TRUE((*flow)["raw"].is_number());
  EXPECT_FALSE((*flow)["unit"].get<std::string>().empty());

  // In German the labels change, the names do not.
  const Json german = server_->get("/api/menus/menuObserveTrend?lang=de");
  ASSERT_NE(entry_named(german, "flow_value"), nullptr);
}

TEST_F(WorkbenchApi, AnEnumerationCarriesItsEntriesAndARangeItsLimits) {
  const Json output = server_->get("/api/menus/flow_root_analog_output");
  const Json* damping = entry_named(output, "flow_damping_value");
  ASSERT_NE(damping, nullptr) << output.dump();
  // The upper limit the refusals elsewhere rest on: 250 and 700 are beyond it and get 422, while
  // 2.5 and 7 are taken.
  EXPECT_EQ((*damping)["range"]["max"], 100.0);
  EXPECT_EQ((*damping)["writable"], true);
  // An enumeration's choices come with the item that is read, so a page can offer them without
  // asking again.
  const Json units = server_->post("/api/read", {{"names", {"flow_units"}}});
  ASSERT_EQ(units["items"].size(), 1u);
  EXPECT_GT(units["items"][0]["entries"].size(), 3u);
}

TEST_F(WorkbenchApi, AWriteIsCheckedSentReadBackAndAudited) {
  int status = 0;
  const Json written = server_->post("/api/write", {{"values", {{"flow_damping_value", "2.5"}}}}, &status);
  ASSERT_EQ(status, 200) << written.dump();
  ASSERT_EQ(written["results"].size(), 1u);
  // "confirmed" goes with a value read back: the text "2.5" was sent, and `held` gives what the
  // device holds, in its display format and with the unit.
  EXPECT_EQ(written["results"][0]["outcome"], "confirmed");
  EXPECT_EQ(written["results"][0]["held"], "2.50 s");

  const Json read = server_->post("/api/read", {{"names", {"flow_damping_value"}}});
  EXPECT_EQ(read["items"][0]["value"], "2.50");

  const Json audit = server_->get("/api/audit?limit=5");
  ASSERT_FALSE(audit["entries"].empty()) << audit.dump();
  // The newest entry stands last, and no other suite writes to this trail, so the last one must be
  // this write's.
  EXPECT_THAT(audit["entries"].back().dump(), HasSubstr("flow_damping_value"));

  // Set back to 1, because AForeignPageOrHostIsRefused expects to read "1.00" whichever test ran
  // before it.
  server_->post("/api/write", {{"values", {{"flow_damping_value", "1"}}}});
}

// One refused request and the answer it must get. `what` also becomes the test's name, so two rows
// must not share it, not even after its blanks have turned into underscores.
struct BadRequest {
  const char* what;
  const char* method;
  const char* path;
  const char* body;  // nullptr: none
  int status;
  const char* message;  // a part of the error
};

// The test framework runs the inherited SetUpTestSuite() for this suite too, so these requests get
// a server and an audit trail of their own.
class WorkbenchBadRequest : public WorkbenchApi, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(WorkbenchBadRequest, IsAClear4xxWithAMessage) {
  const BadRequest& bad = GetParam();
  auto client = server_->client();
  // Whatever is not "GET" is sent as a JSON POST, and a row without a body would post an empty
  // one.
  httplib::Result answer = std::string(bad.method) == "GET"
                               ? client.Get(bad.path)
                               : client.Post(bad.path, bad.body ? bad.body : "", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, bad.status) << answer->body;
  // Parsing with exceptions off turns an answer that is no JSON into a discarded value, which the
  // check for an object then reports together with the body.
  const Json body = Json::parse(answer->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << answer->body;
  EXPECT_THAT(body.value("error", ""), HasSubstr(bad.message));
}

// The rows also pin which status fits which mistake. A value that cannot be understood is 400
// ("fast"), one that is understood but out of range is 422 (250 against a limit of 100), an
// unknown name is 404, and an answer no prompt waits for is 409. The number 1e999 is valid JSON
// text but far beyond the largest double, about 1.8e308, so it has to be refused by name instead
// of turning into infinity.
INSTANTIATE_TEST_SUITE_P(
    Requests, WorkbenchBadRequest,
    ::testing::Values(
        BadRequest{"no JSON", "POST", "/api/write", "{values:", 400, "no JSON"},
        BadRequest{"no values", "POST", "/api/write", "{}", 400, "values"},
        BadRequest{"unknown variable", "POST", "/api/write", R"({"values": {"flow_damping": "2"}})", 404,
                   "did you mean flow_damping_value"},
        BadRequest{"above the range", "POST", "/api/write", R"({"values": {"flow_damping_value": "250"}})", 422,
                   "not written"},
        BadRequest{"not a number", "POST", "/api/write", R"({"values": {"flow_damping_value": "fast"}})", 400, "fast"},
        BadRequest{"read only", "POST", "/api/write", R"({"values": {"flow_value": "3"}})", 400, "read only"},
        BadRequest{"unknown menu", "GET", "/api/menus/menu_nowhere", nullptr, 404, "menu_nowhere"},
        BadRequest{"unknown item", "GET", "/api/items/FLOW_VALUE", nullptr, 404, "did you mean flow_value"},
        BadRequest{"unknown language", "GET", "/api/menus?lang=xx", nullptr, 400, "xx"},
        BadRequest{"unknown method", "POST", "/api/methods/start", R"({"name": "loop_tset"})", 404, "loop_test"},
        BadRequest{"answer to no prompt", "POST", "/api/methods/answer", R"({"run": 99, "prompt": 1, "answer": 0})",
                   409, "not waiting"},
        BadRequest{"no such request", "GET", "/api/nothing", nullptr, 404, "no such"},
        BadRequest{"no such file", "GET", "/../../etc/passwd", nullptr, 404, "no such"},
        BadRequest{"not a data set", "POST", "/api/datasets/compare", R"({"data_set": {"format": "x"}})", 400,
                   "not a data set"},
        BadRequest{"unknown language of a download", "POST", "/api/datasets/download",
                   R"({"data_set": {"format": "x"}, "lang": "xx"})", 400, "unknown language xx"},
        BadRequest{"bad history time", "GET", "/api/history?vars=flow_value&since=yesterday", nullptr, 400,
                   "yesterday"},
        BadRequest{"a number no double holds", "POST", "/api/trend/start", R"({"interval": 1e999})", 400,
                   "the body: interval: a number too large to be held"},
        BadRequest{"an audit limit that is no number", "GET", "/api/audit?limit=all", nullptr, 400,
                   "limit must be a whole number from 0 to 1000"},
        BadRequest{"an audit limit beyond a page", "GET", "/api/audit?limit=5000", nullptr, 400,
                   "limit must be a whole number from 0 to 1000"},
        BadRequest{"an audit page before no id", "GET", "/api/audit?before=-3", nullptr, 400, "before must be"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "no JSON" becomes "no_JSON".
      std::string name = info.param.what;
      // The cast to unsigned char is needed because isalnum() is undefined for negative values,
      // which a plain char can hold.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// The trail comes a page at a time, newest last; `before` asks for the page before one.
TEST_F(WorkbenchApi, TheAuditTrailIsPagedNewestLast) {
  int status = 0;
  // Three entries of known order, 2, 3 and 1; ending on 1 also leaves the damping as the other
  // tests expect it.
  for (const char* damping : {"2", "3", "1"}) {
    server_->post("/api/write", {{"values", {{"flow_damping_value", damping}}}}, &status);
    ASSERT_EQ(status, 200);
  }
  const Json latest = server_->get("/api/audit?limit=1", &status);
  ASSERT_EQ(status, 200) << latest.dump();
  ASSERT_EQ(latest["entries"].size(), 1u);
  // The page holds one entry, the write of 1, while at least the writes of 2 and 3 are older, so
  // there is more to fetch.
  EXPECT_EQ(latest["more"], true);
  EXPECT_EQ(latest["entries"][0]["after"], "1.00 s");
  const std::int64_t id = latest["entries"][0]["id"];
  // `before` excludes the id it names. The two entries next to it are the writes of 2 and 3, and
  // within the page they still stand oldest first.
  const Json before = server_->get("/api/audit?limit=2&before=" + std::to_string(id));
  ASSERT_EQ(before["entries"].size(), 2u) << before.dump();
  EXPECT_EQ(before["entries"][0]["after"], "2.00 s");
  EXPECT_EQ(before["entries"][1]["after"], "3.00 s");
  // The ids are consecutive here because nothing else wrote to this trail between the three
  // requests.
  EXPECT_EQ(before["entries"][1]["id"], id - 1);
  // No entry has an id below 1, so this page is the end of the trail, however large its limit.
  EXPECT_EQ(server_->get("/api/audit?limit=1000&before=1")["more"], false);
}

TEST_F(WorkbenchApi, AChangeThatIsNoJsonPostIsRefused) {
  // A browser lets any page send a form of this type to another host without asking that host
  // first; a JSON body from elsewhere needs a preflight request. The content type alone is
  // therefore reason enough to refuse.
  auto answer = server_->client().Post("/api/write", "values=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 415);
}

TEST_F(WorkbenchApi, AForeignPageOrHostIsRefused) {
  auto client = server_->client();
  // The request is well formed and its value within range, so the Origin is the one thing left to
  // refuse it for.
  auto foreign_origin = client.Post("/api/write", {{"Origin", "http://evil.example"}},
                                    R"({"values": {"flow_damping_value": "3"}})", "application/json");
  ASSERT_TRUE(foreign_origin);
  EXPECT_EQ(foreign_origin->status, 403);
  // The port is right and the connection reaches this server; only the name in the Host differs,
  // as when a foreign name has been made to resolve to this machine.
  auto rebound = client.Get("/api/identity", {{"Host", "evil.example:" + std::to_string(server_->port)}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  // An Origin header is not refused as such: the workbench's own address in it passes.
  auto own_origin = client.Get("/api/identity", {{"Origin", "http://" + server_->host()}});
  ASSERT_TRUE(own_origin);
  EXPECT_EQ(own_origin->status, 200);
  // Nothing was written by the refused request.
  EXPECT_EQ(server_->post("/api/read", {{"names", {"flow_damping_value"}}})["items"][0]["value"], "1.00");
}

TEST_F(WorkbenchApi, ThePageIsServedWithAPolicyThatKeepsItToItsOwnFiles) {
  auto page = server_->client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->get_header_value("Content-Type"), HasSubstr("text/html"));
  // With this policy the browser runs scripts from the workbench's own address only, and no inline
  // ones.
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"), HasSubstr("script-src 'self'"));

  auto icon = server_->client().Get("/api/icons/device.png");
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->status, 200);
  // A PNG file starts with 8 bytes of signature, then 4 of length and 4 of chunk type; the width
  // fills bytes 16 to 19 and the height 20 to 23. The checks below read up to index 23, so more
  // than 24 bytes are asked for first.
  ASSERT_GT(icon->body.size(), 24u);
  // The signature's first byte is no letter; "PNG" follows it at 1 to 3.
  EXPECT_EQ(icon->body.substr(1, 3), "PNG");
  // The picture's width and height, big-endian in the header chunk: 48 by 48.
  EXPECT_EQ(static_cast<unsigned char>(icon->body[19]), 48);
  EXPECT_EQ(static_cast<unsigned char>(icon->body[23]), 48);
}

TEST(WorkbenchToken, IsAskedForWhenTheServerSaysSo) {
  WorkbenchServer server({"--token", "--no-audit"});
  ASSERT_FALSE(server.token.empty()) << server.first_line;
  auto client = server.client();
  auto without = client.Get("/api/identity");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->status, 401);
  auto wrong = client.Get("/api/identity", {{"Authorization", "Bearer 0123"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  auto bearer = client.Get("/api/identity", {{"Authorization", "Bearer " + server.token}});
  ASSERT_TRUE(bearer);
  EXPECT_EQ(bearer->status, 200);

  // The address printed carries the token: the page gets it as a cookie scripts cannot read.
  auto visit = client.Get(("/?token=" + server.token).c_str());
  ASSERT_TRUE(visit);
  // The token in the address is answered with a redirect, and the cookie comes with that same
  // reply.
  EXPECT_EQ(visit->status, 303);
  const std::string cookie = visit->get_header_value("Set-Cookie");
  EXPECT_THAT(cookie, HasSubstr("HttpOnly"));
  EXPECT_THAT(cookie, HasSubstr("SameSite=Strict"));
  // Only NAME=VALUE goes back to the server; what follows the first semicolon is meant for the
  // browser.
  auto with_cookie = client.Get("/api/identity", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(with_cookie);
  EXPECT_EQ(with_cookie->status, 200);
}

// A browser keeps one set of cookies for a host whatever the port: two workbenches on one machine each
// name their cookie by their port, so that opening the second leaves the first page in.
TEST(WorkbenchToken, TwoWorkbenchesOnOneHostKeepTheirOwnCookies) {
  // Both run at once, so the system cannot give them the same port, and the names built from the
  // ports must differ.
  WorkbenchServer first({"--token", "--no-audit"}), second({"--token", "--no-audit"});
  ASSERT_FALSE(first.token.empty() || second.token.empty()) << first.first_line << second.first_line;
  // The cookie each sets, as "NAME=VALUE".
  auto cookie_of = [](const WorkbenchServer& server) {
    auto visit = server.client().Get(("/?token=" + server.token).c_str());
    // A visit that got no answer gives an empty cookie, so the name check below fails instead of a
    // null result being dereferenced.
    const std::string cookie = visit ? visit->get_header_value("Set-Cookie") : "";
    return cookie.substr(0, cookie.find(';'));
  };
  const std::string first_cookie = cookie_of(first), second_cookie = cookie_of(second);
  // The name is the part before the equals sign: a workbench on port 40001 would set
  // qirhost_token_40001.
  EXPECT_EQ(first_cookie.substr(0, first_cookie.find('=')), "qirhost_token_" + std::to_string(first.port));
  EXPECT_NE(first_cookie.substr(0, first_cookie.find('=')), second_cookie.substr(0, second_cookie.find('=')));
  // The browser sends both to each.
  for (const WorkbenchServer* server : {&first, &second}) {
    // One header carries both cookies, so each server has to pick its own by name and must not be
    // put off by the other's.
    auto answer = server->client().Get("/api/identity", {{"Cookie", first_cookie + "; " + second_cookie}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << server->port;
  }
  auto foreign = first.client().Get("/api/identity", {{"Cookie", second_cookie}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 401) << "the other workbench's cookie does not open this one";
}

TEST(WorkbenchMethod, AnAbortedLoopTestLeavesTheLoopCurrentNormal) {
  WorkbenchServer server({"--no-audit"});
  int status = 0;
  const Json started = server.post("/api/methods/start", {{"name", "loop_test"}}, &status);
  ASSERT_EQ(status, 200) << started.dump();
  const int run = started["run"];
  Json prompt = prompt_of(server, "acknowledge");
  ASSERT_FALSE(prompt.is_null());
  // While it runs, the device is the method's.
  server.post("/api/read", {{"names", {"flow_value"}}}, &status);
  // A read of its own would come between the method's exchanges, so it is refused as a conflict
  // until the run has ended.
  EXPECT_EQ(status, 409);
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", true}});
  prompt = prompt_of(server, "select");
  ASSERT_FALSE(prompt.is_null());
  // Options are counted from 0: the answer 1 below picks this second one, 20 mA.
  EXPECT_EQ(prompt["options"][1], "20mA");
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", 1}});
  // The current is fixed at 20 mA: the method says so, then asks again.
  prompt = prompt_of(server, "acknowledge", prompt["prompt"]);
  // The kinds of prompt come round again in this method, which is why the number of the prompt
  // just answered was passed along when asking for the next.
  ASSERT_FALSE(prompt.is_null());
  EXPECT_THAT(prompt["text"].get<std::string>(), HasSubstr("fixed at 20.00 mA"));
  // The status is the method's own replies': a fixed current is checked function, at once.
  const Json during = server.get("/api/status", &status);
  // Unlike the read refused above, the status is answered while the method holds the device.
  EXPECT_EQ(status, 200) << during.dump();
  EXPECT_EQ(during["verdict"], "Check function") << during.dump();
  EXPECT_EQ(during["held"], true);
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", true}});
  prompt = prompt_of(server, "select", prompt["prompt"]);
  ASSERT_FALSE(prompt.is_null());
  // The abort comes while the method waits for a choice and the current is still fixed at 20 mA,
  // so returning to normal is left to the run's ending.
  server.post("/api/methods/abort", {{"run", run}}, &status);
  EXPECT_EQ(status, 200);
  // The status is asked only after the run's end has been seen; asked sooner, it could still show
  // the fixed current.
  ASSERT_FALSE(prompt_of(server, "end").is_null());
  const Json health = server.get("/api/status");
  EXPECT_EQ(health["verdict"], "OK") << health.dump();
}

// While a page listens, the live values are read at the refresh period and reach it with their times.
TEST(WorkbenchEvents, LiveValuesReachTheStreamAtTheRefreshPeriod) {
  WorkbenchServer server({"--no-audit", "--refresh", "0.2"});
  std::string stream;
  // A chunk may end in the middle of an event. Only the blank line after it shows that the event
  // is complete, so stopping at its name alone could leave half a JSON text to parse.
  const auto whole = [&] {
    const auto at = stream.find("event: live");
    return at != std::string::npos && stream.find("\n\n", at) != std::string::npos;
  };
  auto client = server.client();
  // The stream stays open by itself, so this call returns only because the callback answers false
  // once a whole live event is there.
  client.Get("/api/events", [&](const char* data, size_t length) {
    stream.append(data, length);
    return !whole();
  });
  const auto at = stream.find("event: live\ndata: ");
  ASSERT_NE(at, std::string::npos) << stream;
  // 18 is the length of "event: live", the newline and "data: " (11 + 1 + 6). The JSON starts
  // there and runs to the next newline, as it is sent on one line.
  const Json live = Json::parse(stream.substr(at + 18, stream.find('\n', at + 18) - at - 18));
  EXPECT_EQ(live["lang"], "en");
  for (const char* name : {"flow_value", "flow_analog_value", "flow_percent_range", "flow_totalisator"}) {
    EXPECT_TRUE(live["values"][name]["raw"].is_number()) << name << " " << live.dump();
    EXPECT_TRUE(live["values"][name]["read_at"].is_string()) << name;
  }
}

TEST(WorkbenchEvents, ATrendSampleReachesTheStreamAsItIsRead) {
  WorkbenchServer server({"--no-audit"});
  std::string stream;
  // Reading the stream blocks until a trend event comes, so it needs a thread of its own while
  // this one starts the trend.
  std::thread listening([&] {
    auto client = server.client();
    client.Get("/api/events", [&](const char* data, size_t length) {
      stream.append(data, length);
      return stream.find("event: trend") == std::string::npos;
    });
  });
  // Gives the listener time to connect before the trend starts, so that the first samples find it
  // there.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  const Json trend = server.post("/api/trend/start", {{"interval", 0.2}}, &status);
  ASSERT_EQ(status, 200) << trend.dump();
  EXPECT_EQ(trend["variables"].size(), 3u);
  // `stream` has no lock: it may be looked at only after the join, which also waits for the first
  // sample to have arrived.
  listening.join();
  server.post("/api/trend/stop", Json::object());
  EXPECT_THAT(stream, HasSubstr("\"flow_value\""));
  const Json history = server.get("/api/history?vars=flow_value");
  EXPECT_FALSE(history["rows"].empty()) << history.dump();
}

// A script that starts a trend before any page has read the device gets the units with the start, not
// only with the first sample.
TEST(WorkbenchEvents, ATrendStartedFirstNamesItsUnitsAtOnce) {
  WorkbenchServer server({"--no-audit"});
  int status = 0;
  // The units are taken from this reply itself, and with an hour between samples the trend adds
  // next to nothing before it is stopped.
  const Json trend = server.post("/api/trend/start", {{"interval", 3600}}, &status);
  ASSERT_EQ(status, 200) << trend.dump();
  server.post("/api/trend/stop", Json::object());
  ASSERT_EQ(trend["variables"].size(), 3u) << trend.dump();
  for (const auto& variable : trend["variables"]) EXPECT_NE(variable.value("unit", ""), "") << variable.dump();
}

// What the device session meets reaches the pages, not only standard error: a warning in a reply, and a
// refused sample, which costs the trend that sample and nothing more.
TEST(WorkbenchEvents, WhatTheTrendMeetsIsToldToThePagesAndTheTrendGoesOn) {
  TempFolder folder;
  // The simulated device answers command 3 with code 8 and then 16. The messages expected below
  // tell them apart: 8 is a warning beside a reply that still counts, 16 refuses the sample.
  WorkbenchServer server({"--no-audit", "--history", (folder.path() / "history.db").string(), "--sim-reply", "3=8,16"});
  std::string stream;
  const auto samples = [&] {
    std::size_t count = 0;
    // Each search starts one character after the last match, so an event is counted once.
    for (auto at = stream.find("event: trend"); at != std::string::npos; at = stream.find("event: trend", at + 1))
      ++count;
    return count;
  };
  std::thread listening([&] {
    auto client = server.client();
    client.Get("/api/events", [&](const char* data, size_t length) {
      stream.append(data, length);
      return samples() < 2;
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  server.post("/api/trend/start", {{"interval", 0.2}}, &status);
  ASSERT_EQ(status, 200);
  // The listener leaves at the second trend event, not the first: that leaves room for the refused
  // sample to be reported, and shows that the trend goes on giving samples.
  listening.join();
  server.post("/api/trend/stop", Json::object());
  EXPECT_THAT(stream, HasSubstr("event: message\ndata: {\"text\":\"command 3 answered 8 \\\"Update fail\\\"\"}"));
  EXPECT_THAT(stream, HasSubstr("a trend sample was not read: command 3 answered 16"));
}

TEST(WorkbenchDataSet, IsUploadedComparedAndDownloadedWithItsReport) {
  WorkbenchServer server({"--no-audit"});
  auto uploaded = server.client().Post("/api/datasets/upload", "{}", "application/json");
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 200) << uploaded->body;
  Json data_set = Json::parse(uploaded->body);
  // A data set travels: the device's lock codes stay out of it, as `qirhost upload` leaves them out.
  EXPECT_FALSE(data_set["values"].contains("customer_code")) << uploaded->body;
  EXPECT_FALSE(data_set["values"].contains("code_entry")) << uploaded->body;
  // The only change to what was just read from the device, so the comparison must find exactly
  // this one difference.
  data_set["values"]["flow_damping_value"]["value"] = 4.0;

  // Labels in the language asked.
  const Json compared = server.post("/api/datasets/compare", {{"data_set", data_set}, {"lang", "de"}});
  ASSERT_EQ(compared["differences"].size(), 1u) << compared.dump();
  EXPECT_EQ(compared["differences"][0]["name"], "flow_damping_value");
  EXPECT_EQ(compared["differences"][0]["label"], "Dämpfung PV");

  // Labels and values in the language asked; the status words stay the host's English ones.
  int status = 0;
  const Json report = server.post("/api/datasets/download", {{"data_set", data_set}, {"lang", "de"}}, &status);
  ASSERT_EQ(status, 200) << report.dump();
  bool confirmed = false;
  for (const auto& row : report["rows"]) {
    // The rows are searched by name, so their order is free; `confirmed` stays false if the
    // damping has no row at all.
    if (row["name"] == "flow_damping_value") confirmed = row["status"] == "confirmed";
    if (row["name"] == "flow_noise_suppression") {
      EXPECT_EQ(row["value"], "Aus (0)") << row.dump();
    }
  }
  EXPECT_TRUE(confirmed) << report.dump();
  // The data set that differed before the download now equals the device, so the 4.0 was really
  // written and not only reported.
  EXPECT_EQ(server.post("/api/datasets/compare", {{"data_set", data_set}})["equal"], true);
}

TEST(WorkbenchOffline, EditsAreHeldAndSavedAsADataSet) {
  // A data set to work on: the simulated device's own configuration.
  WorkbenchServer online({"--no-audit"});
  auto uploaded = online.client().Post("/api/datasets/upload", "{}", "application/json");
  ASSERT_TRUE(uploaded);
  TempFolder folder;
  const std::string file = (folder.path() / "configuration.json").string();
  {
    // The inner block closes the stream, so the whole text is in the file before the second
    // process opens it.
    std::ofstream out(file);
    out << uploaded->body;
  }
  // Started on the file while the first workbench still runs; its edits go to the data set it has
  // loaded.
  WorkbenchServer offline({"--offline", file});
  const Json identity = offline.get("/api/identity");
  EXPECT_EQ(identity["online"], false);
  EXPECT_EQ(offline.get("/api/menus")["root"], "offline_root_menu");
  int status = 0;
  offline.post("/api/write", {{"values", {{"flow_damping_value", "7"}}}}, &status);
  EXPECT_EQ(status, 200);
  offline.post("/api/write", {{"values", {{"flow_damping_value", "700"}}}}, &status);
  // The range is checked without a device too: 7 is within the limit of 100, 700 is not.
  EXPECT_EQ(status, 422);
  const Json saved = offline.get("/api/datasets/current");
  // The refused 700 has left the earlier edit in place.
  EXPECT_EQ(saved["values"]["flow_damping_value"]["value"], 7.0) << saved.dump();
}

// Each change the page makes carries its reason to the trail, beside who runs the workbench; the
// workbench's own --reason stands in for a request that gives none.
TEST(WorkbenchAudit, WritesDownloadsAndMethodRunsAreRecordedWithWhoAndWhy) {
  TempFolder folder;
  const std::string database = (folder.path() / "audit.db").string();
  // The reason given here is the fallback: the second write below names none and must be recorded
  // with it, while the first keeps its own.
  WorkbenchServer server({"--audit", database, "--user", "J. Doe", "--reason", "commissioning"});
  int status = 0;
  server.post("/api/write", {{"values", {{"flow_damping_value", "2.5"}}}, {"reason", "noisy reading"}}, &status);
  ASSERT_EQ(status, 200);
  server.post("/api/write", {{"values", {{"flow_damping_value", "3"}}}}, &status);
  ASSERT_EQ(status, 200);
  // A reason must be text on one line. A number and a text with a line break are both refused
  // before anything is written, so neither adds to the four records counted below.
  for (const Json& bad : {Json(7), Json("two\nlines")}) {
    const Json refused =
        server.post("/api/write", {{"values", {{"flow_damping_value", "4"}}}, {"reason", bad}}, &status);
    EXPECT_EQ(status, 400) << bad.dump();
    EXPECT_THAT(refused["error"].get<std::string>(), HasSubstr("reason"));
  }
  auto uploaded = server.client().Post("/api/datasets/upload", "{}", "application/json");
  ASSERT_TRUE(uploaded);
  Json data_set = Json::parse(uploaded->body);
  // The device holds 3 by now, so the download has one value to change and adds one record.
  data_set["values"]["flow_damping_value"]["value"] = 5.0;
  const Json downloaded =
      server.post("/api/datasets/download", {{"data_set", data_set}, {"reason", "restore the saved set"}}, &status);
  ASSERT_EQ(status, 200) << downloaded.dump();
  // Nothing was changed on the device without reaching the trail.
  EXPECT_TRUE(downloaded["unrecorded"].empty());
  const Json started = server.post("/api/methods/start", {{"name", "loop_test"}, {"reason", "loop check"}}, &status);
  ASSERT_EQ(status, 200) << started.dump();
  const Json prompt = prompt_of(server, "acknowledge");
  ASSERT_FALSE(prompt.is_null());
  server.post("/api/methods/abort", {{"run", started["run"]}});
  // The run's record carries its outcome, so the trail is read only after the run has ended.
  ASSERT_FALSE(prompt_of(server, "end").is_null());

  // The trail is read by a second process from the same database, while the workbench is still
  // running.
  const ProgramRun listed = qirhost({"audit", "--json", "--audit", database});
  const Json records = Json::parse(listed.out);
  ASSERT_EQ(records.size(), 4u) << records.dump(2);
  const std::vector<std::string> reasons = {"noisy reading", "commissioning", "restore the saved set", "loop check"};
  // The list comes oldest first: the two writes, the download, then the method run, matching the
  // order of `reasons`.
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]["reason"], reasons[i]) << i;
    EXPECT_EQ(records[i]["user"], "J. Doe");
    EXPECT_FALSE(records[i]["account"].get<std::string>().empty());
  }
  EXPECT_EQ(records[3]["outcome"], "cancelled by the user");
}

TEST(WorkbenchLife, EndsOnSigtermAbortingAMethodFirst) {
  WorkbenchServer server({"--no-audit"});
  server.post("/api/methods/start", {{"name", "loop_test"}});
  // The signal has to arrive in the middle of a run, so the test waits until the method stands at
  // its first prompt.
  ASSERT_FALSE(prompt_of(server, "acknowledge").is_null());
  // Nobody answers that prompt, so an exit status of 0 shows that the waiting run did not keep the
  // process from ending in good order.
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace qirtest
