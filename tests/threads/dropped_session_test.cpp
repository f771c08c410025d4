// A method run from the workbench keeps one HART-IP session for the whole run, as `qirhost run` does: when
// the device drops the session in the middle of the run, the method meets no answer for the rest of it and
// no new session is opened. Between runs the workbench renews the session for the pages' requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/cutting_proxy.h"
#include "tests/support/served_device.h"
#include "tests/threads/workbench_pages.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(WorkbenchDroppedSession, TheRunMeetsNoAnswerAndOpensNoNewSession) {
  Served served(false);
  ASSERT_EQ(served.url.rfind("hart-ip://", 0), 0u) << served.url;
  CuttingProxy proxy(port_of(served.url));
  ASSERT_GT(proxy.port(), 0);
  WorkbenchServer server({"--no-audit", "--device", "hart-ip://127.0.0.1:" + std::to_string(proxy.port())});
  ASSERT_GT(server.port, 0) << server.first_line;
  const int port = server.port;
  Page page(port);
  ASSERT_TRUE(page.open());

  const auto fixed = loop_test_at_20_ma(port, page);
  ASSERT_TRUE(fixed);
  const int run = fixed->run;
  auto answer = [&](const nlohmann::json& prompt, const nlohmann::json& value) {
    answer_prompt(port, run, prompt, value);
  };
  ASSERT_THAT(fixed->fixed["text"].get<std::string>(), HasSubstr("20.00 mA"));
  ASSERT_EQ(proxy.initiates(), 1);

  // The device drops the session while the engineer reads that the current is fixed; then 4 mA is chosen.
  proxy.cut();
  answer(fixed->fixed, true);
  const auto again = page.wait_for("method", event_of_run(run, "select", fixed->fixed["prompt"]));
  ASSERT_TRUE(again);
  answer(*again, 0);
  // The method ends through its abort methods, whose notes the page acknowledges; they try to take the
  // loop back to normal three times, each after a pause of 3 s. (A run that went on in a new session would
  // ask for the next level: it is ended there.)
  std::optional<nlohmann::json> end;
  for (int last = (*again)["prompt"], step = 0; !end && step < 10; ++step) {
    const auto next = page.wait_for("method", [&](const nlohmann::json& event) {
      return event_of_run(run, "end")(event) || event_of_run(run, "acknowledge", last)(event) ||
             event_of_run(run, "select", last)(event);
    });
    ASSERT_TRUE(next);
    if ((*next)["kind"] == "end") {
      end = next;
    } else {
      last = (*next)["prompt"];
      answer(*next, (*next)["kind"] == "select" ? Json((*next)["options"].size() - 1) : Json(true));
    }
  }
  ASSERT_TRUE(end);

  EXPECT_EQ(proxy.initiates(), 1) << "the run opened a new session";
  EXPECT_EQ(proxy.connections(), 1);
  std::vector<nlohmann::json> sends;
  for (const auto& event : page.events("method"))
    if (event.value("run", -1) == run && event.value("kind", "") == "event" && event["event"]["event"] == "send")
      sends.push_back(event["event"]);
  ASSERT_GE(sends.size(), 3u) << "20 mA, 4 mA and the abort methods' level 0";
  EXPECT_EQ(sends[0]["response_code"], 0) << "20 mA, before the session was dropped";
  for (std::size_t i = 1; i < sends.size(); ++i)
    EXPECT_TRUE(sends[i]["response_code"].is_null()) << "an answer after the session was dropped: " << sends[i].dump();
  EXPECT_EQ((*end)["outcome"], "failed") << end->dump();
  EXPECT_THAT((*end)["message"].get<std::string>(), HasSubstr("no answer")) << end->dump();
  // The link's own words for the lost session come once, before the method's.
  EXPECT_THAT((*end)["message"].get<std::string>(), ::testing::StartsWith("the HART-IP session with ")) << end->dump();

  // Once the run is over, a page's request is served in a new session.
  const auto fresh = ask(port, "GET", "/api/menus/menuObserveTrend?fresh=1");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 200) << fresh->body;
  EXPECT_EQ(proxy.initiates(), 2);
}

}  // namespace
}  // namespace qirtest
