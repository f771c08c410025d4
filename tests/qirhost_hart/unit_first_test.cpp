// A value given in a unit is written only once the device took that unit: whatever keeps the unit from
// the device (a refusal, Busy, no answer, a damaged reply, an audit trail that cannot keep the record, an
// interruption), the range given in it is never sent, the host goes on holding the unit the device holds,
// and the engineer is told. Each way in (write, download, the workbench's write) against a served device,
// checked in the capture and on the device afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/full_disk.h"
#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kWriteUnits = 44;
constexpr int kWriteMember = 145;  // how the range values are written

enum class Way { kWrite, kDownload, kWorkbench };

struct UnitTrouble {
  const char* what;
  std::vector<std::string> device;  // the served device's options
  bool audit_fails = false;         // the trail refuses the unit's record
  bool interrupt = false;           // SIGINT while the device takes its time over the unit
  bool device_took_unit = false;    // the device acted on the unit, though the host could not know it
};

const UnitTrouble kTroubles[] = {
    {"Refused", {"--sim-reply", "44=16"}},
    {"Busy", {"--sim-reply", "44=32"}},
    {"NoAnswer", {"--sim-silent", "44"}},
    {"DamagedReply", {"--sim-fault", "44=short"}, false, false, true},
    {"AuditFails", {}, true},
    // The exchange on the line finishes: the device holds the new unit, the range stays unsent.
    {"Interrupted", {"--sim-delay", "44=1500"}, false, true, true},
};

// The data set the device holds, with the unit changed to L/s (the values given in it converted) and
// range 1 set to 20 in it.
std::filesystem::path data_set_in_litres(const std::string& url, const TempFolder& folder) {
  const auto file = folder.path() / "litres.json";
  ProgramRun upload = qirhost({"upload", "-o", file.string(), "--device", url});
  EXPECT_EQ(upload.status, 0) << upload.err;
  ProgramRun set = qirhost({"offline", "set", file.string(), "flow_units=24", "flow_range1_value=20"});
  EXPECT_EQ(set.status, 0) << set.err;
  return file;
}

class UnitFirst : public ::testing::TestWithParam<std::tuple<Way, UnitTrouble>> {};

TEST_P(UnitFirst, NoValueGivenInAUnitTheDeviceDidNotTakeIsSent) {
  const auto& [way, trouble] = GetParam();
  if (way == Way::kWorkbench && trouble.interrupt) GTEST_SKIP() << "a signal ends the workbench itself";
  Served served(false, trouble.device);
  TempFolder folder;
  const auto capture = folder.path() / "capture.pcap";
  const auto trail = folder.path() / "audit.db";
  // The trail takes every record but the unit's.
  if (trouble.audit_fails) fill_disk_at(trail, "BEFORE INSERT ON entries WHEN NEW.variable = 'flow_units'");
  const std::vector<std::string> link = {"--device", served.url, "--pcap", capture.string(), "--audit", trail.string()};

  std::string said;  // how the range's fate reached the engineer
  int status = 0;
  if (way == Way::kWorkbench) {
    std::vector<std::string> args = link;
    WorkbenchServer workbench(args);
    ASSERT_GT(workbench.port, 0) << workbench.first_line;
    const Json answer =
        workbench.post("/api/write", {{"values", {{"flow_units", "24"}, {"flow_range1_value", "20"}}}}, &status);
    workbench.stop();
    for (const auto& result : answer["results"]) {
      if (result["name"] != "flow_range1_value") continue;
      EXPECT_EQ(result["outcome"], "not sent") << answer.dump();
      EXPECT_EQ(result["detail"], "its unit flow_units was not written") << answer.dump();
      said = result["detail"];
    }
    EXPECT_FALSE(said.empty()) << answer.dump();
  } else {
    std::vector<std::string> args;
    if (way == Way::kWrite) {
      args = {"write", "flow_units=24", "flow_range1_value=20"};
    } else {
      args = {"download", data_set_in_litres(served.url, folder).string()};
    }
    args.insert(args.end(), link.begin(), link.end());
    ProgramRun run;
    if (trouble.interrupt) {
      InteractiveProgram program(qirhost_command(args));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!requested_in_capture(capture, kWriteUnits) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      program.signal(SIGINT);
      run = program.finish();
    } else {
      run = qirhost(args);
    }
    status = run.status;
    said = run.out + run.err;
    EXPECT_EQ(run.status, trouble.interrupt ? 130 : 1) << run.err;
    if (way == Way::kWrite && !trouble.device_took_unit) {
      EXPECT_THAT(run.out, Not(HasSubstr("L/s"))) << run.out;  // nothing shown in a unit the device does not hold
    }
    if (way == Way::kDownload) {
      EXPECT_THAT(run.out, HasSubstr("unsent       flow_range1_value")) << run.out;
    }
    if (!trouble.interrupt) {
      EXPECT_THAT(said, HasSubstr("its unit flow_units was not written")) << said;
    }
  }

  // The range never went on the line.
  EXPECT_FALSE(requested_in_capture(capture, kWriteMember)) << trouble.what;
  // The device holds the unit and range it held; the trail holds nothing given in L/s.
  ProgramRun held = qirhost({"read", "flow_units", "flow_range1_value", "--device", served.url});
  served.server.stop();
  EXPECT_THAT(held.out, Not(HasSubstr("(flow_range1_value): 20")));
  if (!trouble.device_took_unit) {
    EXPECT_THAT(held.out, HasSubstr("(flow_units): Cum/h")) << held.out;
  }
  ProgramRun audit = qirhost({"audit", "--audit", trail.string()});
  EXPECT_THAT(audit.out, Not(HasSubstr("flow_range1_value"))) << audit.out;
  EXPECT_THAT(audit.out, Not(HasSubstr("L/s confirmed"))) << audit.out;
}

std::string case_name(const ::testing::TestParamInfo<UnitFirst::ParamType>& info) {
  const Way way = std::get<0>(info.param);
  const std::string name = way == Way::kWrite ? "Write" : way == Way::kDownload ? "Download" : "Workbench";
  return name + std::get<1>(info.param).what;
}

INSTANTIATE_TEST_SUITE_P(Ways, UnitFirst,
                         ::testing::Combine(::testing::Values(Way::kWrite, Way::kDownload, Way::kWorkbench),
                                            ::testing::ValuesIn(kTroubles)),
                         case_name);

}  // namespace
}  // namespace qirtest
