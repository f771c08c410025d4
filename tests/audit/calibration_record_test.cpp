// What the D/A trim and the loop test leave as calibration records: the levels, the reference readings,
// the trims sent, as found and as left; listed by `qirhost audit --calibrations` and named in the report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

class CalibrationRecordTest : public ::testing::Test {
 protected:
  std::string database() const { return (folder_.path() / "audit.db").string(); }

  Json calibrations() const {
    const ProgramRun run = qirhost({"audit", "--calibrations", "--json", "--audit", database()});
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
  }

  TempFolder folder_;
};

TEST_F(CalibrationRecordTest, ATrimKeepsItsReadingsTrimsAsFoundAndAsLeft) {
  // At 4 mA the meter reads 4.02, the trim is not yet right ("No"), the next reading 4.01 is ("Yes"); at
  // 20 mA the meter reads 20.05 and the one trim is right.
  const ProgramRun run = qirhost({"run", "dac_trim", "--answer", "4.02", "--answer", "1", "--answer", "4.01",
                                  "--answer", "0", "--answer", "20.05", "--answer", "0", "--audit", database(),
                                  "--reason", "yearly check"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json listed = calibrations();
  ASSERT_EQ(listed.size(), 1u) << listed.dump(2);
  const Json& c = listed[0];
  EXPECT_EQ(c["method"], "dac_trim");
  EXPECT_EQ(c["outcome"], "completed");
  EXPECT_EQ(c["reason"], "yearly check");
  ASSERT_EQ(c["points"].size(), 2u);
  const Json& zero = c["points"][0];
  EXPECT_EQ(zero["level"], "4");
  EXPECT_EQ(zero["readings"], Json({"4.02", "4.01"}));
  EXPECT_EQ(zero["as_found"], "4.02");
  EXPECT_EQ(zero["as_left"], "4");
  ASSERT_EQ(zero["trims"].size(), 2u);
  EXPECT_EQ(zero["trims"][0], Json({{"command", 45}, {"sent", "4.02"}, {"response_code", 0}}));
  EXPECT_EQ(zero["trims"][1]["sent"], "4.01");
  const Json& gain = c["points"][1];
  EXPECT_EQ(gain["level"], "20");
  EXPECT_EQ(gain["as_found"], "20.05");
  EXPECT_EQ(gain["as_left"], "20");
  EXPECT_EQ(gain["trims"][0]["command"], 46);

  const ProgramRun text = qirhost({"audit", "--calibrations", "--audit", database()});
  EXPECT_THAT(text.out, HasSubstr("calibration dac_trim  completed  4 mA: found 4.02, readings 4.02 4.01, command 45 "
                                  "4.02/0, command 45 4.01/0, left 4  20 mA: found 20.05"));
  EXPECT_THAT(text.out, HasSubstr("reason: yearly check\n"));
  // The calibration is not one of the changes the plain listing shows.
  EXPECT_THAT(qirhost({"audit", "--audit", database()}).out, Not(HasSubstr("calibration")));
}

TEST_F(CalibrationRecordTest, ATrimCancelledBeforeTheMeterAgreedLeavesNoAsLeft) {
  const ProgramRun run = qirhost({"run", "dac_trim", "--answer", "4.02", "--audit", database()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json listed = calibrations();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["outcome"], "cancelled by the user");
  ASSERT_EQ(listed[0]["points"].size(), 1u);
  EXPECT_EQ(listed[0]["points"][0]["as_found"], "4.02");
  EXPECT_EQ(listed[0]["points"][0]["as_left"], nullptr);
}

TEST_F(CalibrationRecordTest, ALoopTestKeepsEachLevelAndWhatTheDeviceAnswered) {
  // 4 mA, then 20 mA refused as too high, then 12.5 mA, then End.
  const ProgramRun run = qirhost({"run", "loop_test", "--answer", "0", "--answer", "1", "--answer", "2", "--answer",
                                  "12.5", "--answer", "3", "--sim-reply", "40=0,3", "--audit", database()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json listed = calibrations();
  ASSERT_EQ(listed.size(), 1u);
  const Json& points = listed[0]["points"];
  ASSERT_EQ(points.size(), 3u) << points.dump(2);
  EXPECT_EQ(points[0]["level"], "4");
  EXPECT_EQ(points[0]["answered"], "4");
  EXPECT_EQ(points[1]["level"], "20");
  EXPECT_EQ(points[1]["response_code"], 3);
  EXPECT_EQ(points[1]["answered"], nullptr);
  EXPECT_EQ(points[2]["level"], "12.5");
  for (const auto& point : points) {
    EXPECT_TRUE(point["readings"].empty());
    EXPECT_EQ(point["as_found"], nullptr);
  }
}

TEST_F(CalibrationRecordTest, TheReportNamesTheDevicesLastCalibration) {
  const ProgramRun none = qirhost({"report", "--audit", database()});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_THAT(none.out, Not(HasSubstr("Last calibration")));

  qirhost({"run", "loop_test", "--answer", "0", "--answer", "3", "--audit", database()});
  qirhost({"run", "dac_trim", "--answer", "4.02", "--answer", "0", "--answer", "20.05", "--answer", "0", "--audit",
           database()});
  const ProgramRun report = qirhost({"report", "--audit", database()});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("Last calibration: "));
  EXPECT_THAT(report.out, HasSubstr("calibration dac_trim  completed  4 mA: found 4.02"));
}

}  // namespace
}  // namespace qirtest
