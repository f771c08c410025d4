// The workbench with many pages and scripts at once, as a real `qirhost ui` process meets them: the trend
// started and stopped from eight pages together, writes, fresh reads, pages opened and closed, and one
// method asked for by two pages at the same moment. Every answer is clear (2xx, or a 4xx that says why),
// the process lives through it, and SIGTERM still ends it promptly: at once when nothing runs, and right
// after the abort methods when a loop current is fixed, the loop then back to normal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"
#include "tests/threads/workbench_pages.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCurrentFixed = 0x08;  // device_status: the loop current is fixed

std::string listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Seconds the server took to end after SIGTERM, and its exit status.
std::pair<double, int> end_with_sigterm(WorkbenchServer& server) {
  const auto sent = Clock::now();
  const int status = server.stop(SIGTERM);
  return {std::chrono::duration<double>(Clock::now() - sent).count(), status};
}

// Requests from threads of their own until told to stop, but at least a few rounds each (and at most a bound).
class Load {
 public:
  Load(int port, AnswerLog& log) : port_(port), log_(log) {}
  ~Load() { finish(); }

  // `round` sends one round of the thread's requests.
  void add(int threads, const std::function<void(int port, AnswerLog&, int n)>& round) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this, round] {
        // A few rounds even when what the load runs beside ends at once: the load is there to meet it.
        for (int n = 0; n < kRounds && (n < kLeastRounds || !stop_); ++n) round(port_, log_, n);
      });
    }
  }
  void finish() {
    stop_ = true;
    for (auto& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  static constexpr int kRounds = 60;
  static constexpr int kLeastRounds = 5;
  int port_;
  AnswerLog& log_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Two pages ask for the loop test at the same moment: one run starts, the other page is told a method runs.
// Both pages see its prompts; one answers, the other aborts it. Answers: the run's number.
int run_from_two_pages(int port, AnswerLog& log, Page& first, Page& second) {
  std::latch together(2);
  std::optional<httplib::Result> asked[2];
  std::thread pages[2];
  for (int i = 0; i < 2; ++i) {
    pages[i] = std::thread([&, i] {
      together.arrive_and_wait();
      asked[i].emplace(ask(port, "POST", "/api/methods/start", {{"name", "loop_test"}}));
    });
  }
  for (auto& page : pages) page.join();
  int run = -1, refused = 0;
  for (const auto& answer : asked) {
    log.note("method start", *answer);
    if (*answer && (*answer)->status == 200) run = nlohmann::json::parse((*answer)->body)["run"];
    if (*answer && (*answer)->status == 409) ++refused;
  }
  EXPECT_EQ(refused, 1) << "one of two pages starting a method at once is refused";
  if (run < 0) return run;

  const auto warning = first.wait_for("method", event_of_run(run, "acknowledge"));
  EXPECT_TRUE(warning && second.wait_for("method", event_of_run(run, "acknowledge")));
  if (!warning) return run;
  const int prompt = (*warning)["prompt"];
  log.note("method answer", answer_prompt(port, run, *warning, true));
  EXPECT_TRUE(first.wait_for("method", [&](const nlohmann::json& event) {
    return event.value("run", -1) == run && event.value("kind", "") == "answered" && event.value("prompt", 0) == prompt;
  }));
  EXPECT_TRUE(second.wait_for("method", event_of_run(run, "select", prompt)));
  log.note("method abort", ask(port, "POST", "/api/methods/abort", {{"run", run}}));
  for (Page* page : {&first, &second})
    EXPECT_TRUE(page->wait_for("method", event_of_run(run, "end"))) << "the run's end reaches every page";
  return run;
}

TEST(WorkbenchUnderLoad, EveryRequestIsAnsweredClearlyAndSigtermStillEndsTheServer) {
  TempFolder folder;
  WorkbenchServer server({"--no-audit", "--history", (folder.path() / "history.db").string()});
  ASSERT_GT(server.port, 0) << server.first_line;
  const int port = server.port;
  AnswerLog log;
  {
    Load load(port, log);
    load.add(8, [](int port, AnswerLog& log, int) {
      log.note("trend start", ask(port, "POST", "/api/trend/start", {{"interval", 0.1}}));
      log.note("trend stop", ask(port, "POST", "/api/trend/stop"));
    });
    load.add(2, [](int port, AnswerLog& log, int n) {
      log.note("write", ask(port, "POST", "/api/write", {{"values", {{"flow_damping_value", n % 2 ? "2.5" : "3.5"}}}}));
    });
    load.add(2, [](int port, AnswerLog& log, int) {
      log.note("fresh menu", ask(port, "GET", "/api/menus/menuObserveTrend?fresh=1"));
      log.note("read", ask(port, "POST", "/api/read", {{"names", {"flow_value", "flow_damping_value"}}}));
      log.note("trend", ask(port, "GET", "/api/trend"));
      log.note("status", ask(port, "GET", "/api/status"));
    });
    load.add(2, [](int port, AnswerLog&, int) {
      Page page(port);
      EXPECT_TRUE(page.open()) << "a page's event stream opens while others close";
    });

    Page first(port), second(port);
    ASSERT_TRUE(first.open() && second.open());
    for (int round = 0; round < 2; ++round) EXPECT_GE(run_from_two_pages(port, log, first, second), 0);
  }
  EXPECT_EQ(listed(log.unclear()), "");
  EXPECT_GT(log.answers(), 100);

  // Still serving; a trend samples while the server is told to end.
  const auto trend = ask(port, "POST", "/api/trend/start", {{"interval", 0.1}});
  ASSERT_TRUE(trend && trend->status == 200);
  const auto [seconds, status] = end_with_sigterm(server);
  EXPECT_EQ(status, 0) << "the server ended as a SIGTERM ends it, not by a crash";
  EXPECT_LT(seconds, 2.0);
}

// The device's status bits as another host reads them from the served device.
int device_status(const std::string& url) {
  const ProgramRun read = qirhost({"status", "--json", "--device", url});
  const auto shown = nlohmann::json::parse(read.out, nullptr, false);
  if (!shown.is_object()) return -1;
  for (const auto& byte : shown["status"])
    if (byte["variable"] == "device_status") return byte["value"];
  return -1;
}

TEST(WorkbenchUnderLoad, SigtermAtAFixedCurrentEndsRightAfterTheAbortMethodsWithTheLoopNormal) {
  Served served(false);
  ASSERT_EQ(served.url.rfind("hart-ip://", 0), 0u) << served.url;
  WorkbenchServer server({"--no-audit", "--device", served.url});
  ASSERT_GT(server.port, 0) << server.first_line;
  const int port = server.port;
  Page page(port);
  ASSERT_TRUE(page.open());
  ASSERT_TRUE(loop_test_at_20_ma(port, page));
  ASSERT_EQ(device_status(served.url) & kCurrentFixed, kCurrentFixed) << "the loop current is fixed at 20 mA";

  // The abort methods wait 3 s before they send level 0; the server ends within 2 s after that.
  const auto [seconds, status] = end_with_sigterm(server);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 3.0 + 2.0);
  EXPECT_EQ(device_status(served.url), 0) << "the loop current is back to normal";
}

}  // namespace
}  // namespace qirtest
