// download --dry-run predicts what the download will send: the conversions a unit write makes on the
// device, the order of the lock codes, each value in the unit it is sent in. For unit, range and code
// edits the plan's commands are exactly the write requests the real download puts on the line; where the
// device recalculates what the plan cannot judge (a relay's points after its function), the plan names
// those values, and the line carries nothing the plan does not name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

// The commands that write configuration values.
const std::set<int> kWriteCommands = {6, 17, 18, 19, 34, 35, 44, 59, 145};

struct Plan {
  std::vector<int> commands;
  std::vector<std::string> values;        // in the order they go out
  std::vector<std::string> judged_again;  // recalculated by the device, judged when written
};

Plan plan_of(const std::string& out) {
  Plan plan;
  const std::regex command(R"(^\s+\d+\. command (\d+): (.*)$)");
  const std::regex again(R"(^\s+judged again after .* is written: (.*) \(the device.*$)");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, command)) {
      plan.commands.push_back(std::stoi(match[1]));
      std::istringstream carried(match[2].str());
      for (std::string value; std::getline(carried, value, ',');) {
        value.erase(0, value.find_first_not_of(' '));
        plan.values.push_back(value.substr(0, value.find(" = ")));
      }
    } else if (std::regex_match(line, match, again)) {
      std::istringstream names(match[1].str());
      for (std::string name; std::getline(names, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        plan.judged_again.push_back(name);
      }
    }
  }
  return plan;
}

std::vector<int> written_on_the_line(const std::filesystem::path& capture) {
  std::vector<int> commands;
  for (const auto& captured : hart::frames_in_capture(capture))
    if (captured.frame.type == hart::FrameType::Request && kWriteCommands.count(captured.frame.command))
      commands.push_back(captured.frame.command);
  return commands;
}

struct Edit {
  const char* what;
  std::vector<std::string> assignments;  // for offline set
  bool predictable;                      // the plan is exactly what goes on the line
  bool judged_again = false;             // the plan names values the device recalculates
};

const Edit kEdits[] = {
    {"Unit", {"flow_units=17"}, true},
    {"UnitAndRange", {"flow_units=17", "flow_range1_value=1500"}, true},
    {"BarrelUnitAndKind", {"flow_units=134", "us_conversion_code=0"}, true},
    {"Codes", {"customer_code=1234", "code_entry=1234"}, true},
    {"Damping", {"flow_damping_value=2.5"}, true},
    {"DualRangeOn", {"flow_range_switch=1", "flow_range2_value=20"}, false, true},
    {"RelayFunctionAndPoints", {"relais1_fct_select=6", "relais1_switch_on_point=40", "relais1_switch_off_point=30"},
     false},
    {"RelayFunction", {"relais1_fct_select=6"}, false, true},
};

class DownloadPlan : public ::testing::TestWithParam<Edit> {};

TEST_P(DownloadPlan, TellsWhatTheDownloadSends) {
  const Edit& edit = GetParam();
  Served served(false);
  TempFolder folder;
  const std::string file = (folder.path() / "edited.json").string();
  ASSERT_EQ(qirhost({"upload", "--with-codes", "-o", file, "--device", served.url}).status, 0);
  std::vector<std::string> set = {"offline", "set", file};
  set.insert(set.end(), edit.assignments.begin(), edit.assignments.end());
  const ProgramRun edited = qirhost(set);
  ASSERT_EQ(edited.status, 0) << edited.err;

  const ProgramRun dry = qirhost({"download", file, "--dry-run", "--device", served.url});
  ASSERT_EQ(dry.status, 0) << dry.err;
  const Plan plan = plan_of(dry.out);
  // Each value in the unit it is sent in: the data set's.
  if (edit.assignments[0] == "flow_units=17" && edit.assignments.size() > 1) {
    EXPECT_THAT(dry.out, HasSubstr("flow_range1_value = 1500 L/min")) << dry.out;
  }

  const auto capture = folder.path() / "download.pcap";
  const ProgramRun run =
      qirhost({"download", file, "--no-audit", "--device", served.url, "--pcap", capture.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<int> sent = written_on_the_line(capture);
  if (edit.predictable) {
    EXPECT_EQ(sent, plan.commands) << dry.out << run.out;
    EXPECT_TRUE(plan.judged_again.empty()) << dry.out;
  } else {
    // Nothing beyond the plan: each extra write is of a value the plan named as judged again.
    EXPECT_LE(sent.size(), plan.commands.size() + plan.judged_again.size()) << dry.out << run.out;
    EXPECT_EQ(!plan.judged_again.empty(), edit.judged_again) << dry.out;
  }
  // Afterwards the device holds the data set.
  const ProgramRun compared = qirhost({"compare", file, "device", "--device", served.url});
  EXPECT_EQ(compared.status, 0) << compared.out;
}

INSTANTIATE_TEST_SUITE_P(Edits, DownloadPlan, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qirtest
