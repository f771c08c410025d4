// `qirhost run` as a script uses it: the program built beside the tests, the component from the tests'
// environment, the transcript read back as events.
#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/story.h"

namespace qirtest {

inline std::vector<std::string> qirhost_command(const std::vector<std::string>& args) {
  std::vector<std::string> command = {QIRHOST_PROGRAM};
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) {
    command.insert(command.end(), {"--component", folder});
  }
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

inline ProgramRun qirhost(const std::vector<std::string>& args, unsigned limit_seconds = 60) {
  return run_program(qirhost_command(args), limit_seconds);
}

inline std::vector<nlohmann::ordered_json> events_of(const std::string& transcript) {
  std::vector<nlohmann::ordered_json> events;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) events.push_back(nlohmann::ordered_json::parse(line));
  }
  return events;
}

// The run's story without host log lines (what other items log while commands are built is theirs).
inline std::vector<std::string> story_without_log(const std::string& transcript) {
  std::vector<std::string> out;
  for (const auto& line : story(events_of(transcript))) {
    if (line.rfind("log ", 0) != 0) out.push_back(line);
  }
  return out;
}

}  // namespace qirtest
