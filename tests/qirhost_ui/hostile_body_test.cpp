// A hostile request body while a method holds the loop current: the nesting that crashed the workbench
// (recursion in the JSON writer, the loop left fixed at its level) is a 400 where the body is read, the
// method goes on waiting for its answer, and its way out still returns the loop to normal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/process_memory.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(WorkbenchHostileBody, NestedArraysAsAMethodAnswerAreRefusedAndTheLoopReturnsToNormal) {
  WorkbenchServer server({"--no-audit"});
  ASSERT_GT(server.port, 0) << server.first_line;
  int status = 0;
  const Json started = server.post("/api/methods/start", {{"name", "loop_test"}}, &status);
  ASSERT_EQ(status, 200) << started.dump();
  const int run = started["run"];
  Json prompt = prompt_of(server, "acknowledge");
  ASSERT_FALSE(prompt.is_null());
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", true}});
  prompt = prompt_of(server, "select");
  ASSERT_FALSE(prompt.is_null());
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", 0}});
  // The current is fixed at 4 mA, and the method asks to go on.
  prompt = prompt_of(server, "acknowledge", prompt["prompt"]);
  ASSERT_FALSE(prompt.is_null());
  ASSERT_THAT(prompt["text"].get<std::string>(), HasSubstr("fixed at 4.00 mA"));

  const long before = resident_kib(server.pid());
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::string answer = R"({"run": )" + std::to_string(run) + R"(, "prompt": )" + prompt["prompt"].dump() +
                             R"(, "answer": )" + nested + "}";
  for (const std::string& body : {answer, nested}) {
    auto refused = server.client().Post("/api/methods/answer", body, "application/json");
    ASSERT_TRUE(refused) << "the workbench did not answer";
    EXPECT_EQ(refused->status, 400) << refused->body.substr(0, 200);
    EXPECT_THAT(refused->body, HasSubstr("nested deeper than 64 levels"));
  }
  const long after = resident_kib(server.pid());
  RecordProperty("resident_kib_before", std::to_string(before));
  RecordProperty("resident_kib_after", std::to_string(after));
  std::cout << "workbench resident set before the nested bodies " << before << " KiB, after " << after << " KiB\n";

  // The same prompt still waits; an ordinary answer is taken, and Abort ends the run through its abort
  // methods, which take the loop back to normal.
  const Json current = server.get("/api/methods/current", &status);
  ASSERT_EQ(status, 200);
  EXPECT_EQ(current["prompt"]["prompt"], prompt["prompt"]);
  server.post("/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", true}}, &status);
  EXPECT_EQ(status, 200);
  ASSERT_FALSE(prompt_of(server, "select", prompt["prompt"]).is_null());
  server.post("/api/methods/abort", {{"run", run}}, &status);
  EXPECT_EQ(status, 200);
  ASSERT_FALSE(prompt_of(server, "end").is_null());
  const Json health = server.get("/api/status");
  EXPECT_EQ(health["verdict"], "OK") << health.dump();
  const Json read = server.post("/api/read", {{"names", {"flow_damping_value"}}}, &status);
  EXPECT_EQ(status, 200) << read.dump();
}

}  // namespace
}  // namespace qirtest
