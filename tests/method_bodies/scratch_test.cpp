/*
 * Runs one method chosen through environment variables and prints its host calls and story,
 * asserting nothing; without M the test is skipped.
 */
#include <iostream>
#include "tests/method_bodies/body_run.h"
namespace qirtest {
TEST_F(MethodBodyTest, Scratch) {
  const char* m = std::getenv("M");
  if (!m) GTEST_SKIP();
  std::vector<std::string> answers;
  if (const char* a = std::getenv("A")) { std::string s = a; size_t p; while ((p = s.find(',')) != std::string::npos) { answers.push_back(s.substr(0,p)); s = s.substr(p+1);} if (!s.empty()) answers.push_back(s);}
  std::optional<int> cancel; if (const char* c = std::getenv("C")) cancel = std::atoi(c);
  // R pairs a command with a code: "40=3" makes the first send of command 40 answer code 3, later
  // ones 0.
  if (const char* r = std::getenv("R")) { int cmd, code; if (sscanf(r, "%d=%d", &cmd, &code)==2) device.reply(cmd, {{true, (uint8_t)code}}); }
  auto r = run(wide(m), answers, cancel, std::getenv("IA") != nullptr);
  for (auto& c : r.calls) std::cout << c << "\n";
  std::cout << "----\n";
  for (auto& s : r.story()) std::cout << s << "\n";
}
}
