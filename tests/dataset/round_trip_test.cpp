// The commissioning round trip on a served device, over each link an engineer meets: the configuration
// uploaded, edited offline, compared with the device, downloaded, compared again, and every change in the
// audit trail with the value before and after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

enum class Link { kHartIpTcp, kHartIpUdp, kSerial };

class RoundTrip : public ::testing::TestWithParam<Link> {
 protected:
  RoundTrip() : served_(GetParam() == Link::kSerial) {}

  std::string device() const {
    switch (GetParam()) {
      case Link::kHartIpTcp: return served_.url;
      case Link::kHartIpUdp: return "hart-ip+udp://" + served_.url.substr(std::string("hart-ip://").size());
      case Link::kSerial: return served_.serial;
    }
    return {};
  }
  std::string file() const { return (folder_.path() / "ft.json").string(); }
  std::string database() const { return (folder_.path() / "audit.db").string(); }

  ProgramRun on_device(std::vector<std::string> args) const {
    args.insert(args.end(), {"--device", device()});
    return qirhost(args);
  }

  Served served_;
  TempFolder folder_;
};

TEST_P(RoundTrip, UploadEditCompareDownloadCompareAudit) {
  const ProgramRun upload = on_device({"upload", "-o", file()});
  ASSERT_EQ(upload.status, 0) << upload.err;
  const ProgramRun same = on_device({"compare", file(), "device"});
  ASSERT_EQ(same.status, 0) << same.out << same.err;

  const ProgramRun edit =
      qirhost({"offline", "set", file(), "flow_damping_value=4.5", "flow_range1_value=25", "tag=FT-300"});
  ASSERT_EQ(edit.status, 0) << edit.err;
  const ProgramRun differs = on_device({"compare", file(), "device"});
  EXPECT_EQ(differs.status, 1) << differs.err;
  for (const char* name : {"flow_damping_value", "flow_range1_value", "tag"})
    EXPECT_THAT(differs.out, HasSubstr(name)) << differs.out;

  const ProgramRun download = on_device({"download", file(), "--audit", database()});
  ASSERT_EQ(download.status, 0) << download.out << download.err;
  EXPECT_THAT(download.out, HasSubstr("\n3 confirmed, "));
  EXPECT_THAT(download.out, HasSubstr("confirmed    flow_damping_value           4.50 s\n"));

  const ProgramRun equal = on_device({"compare", file(), "device"});
  EXPECT_EQ(equal.status, 0) << equal.out << equal.err;

  const ProgramRun audit = qirhost({"audit", "--json", "--audit", database()});
  ASSERT_EQ(audit.status, 0) << audit.err;
  std::map<std::string, Json> changes;
  for (const auto& record : Json::parse(audit.out)) changes[record["variable"]] = record;
  ASSERT_EQ(changes.size(), 3u) << audit.out;
  EXPECT_EQ(changes["flow_damping_value"]["before"], "1.00 s");
  EXPECT_EQ(changes["flow_damping_value"]["after"], "4.50 s");
  EXPECT_EQ(changes["tag"]["before"], "FT-101");
  EXPECT_EQ(changes["tag"]["after"], "FT-300");
  EXPECT_THAT(changes["flow_range1_value"]["after"].get<std::string>(), HasSubstr("25"));
  for (const auto& [name, record] : changes) {
    EXPECT_EQ(record["source"], "download") << name;
    EXPECT_EQ(record["tag"], "FT-101") << name << ": the device as it was named when the value was sent";
  }
}

// A unit and a range changed offline: the device converts the values given in it when the unit is
// written, the download reads them again and writes those that still differ (the range), and the device
// ends up as the data set.
TEST_P(RoundTrip, AUnitChangeIsFollowedByTheValuesGivenInIt) {
  ASSERT_EQ(on_device({"upload", "-o", file()}).status, 0);
  ASSERT_EQ(qirhost({"offline", "set", file(), "flow_units=17", "flow_range1_value=1500"}).status, 0);  // L/min
  const ProgramRun download = on_device({"download", file(), "--no-audit"});
  ASSERT_EQ(download.status, 0) << download.out << download.err;
  EXPECT_THAT(download.out, HasSubstr("confirmed    flow_units                   L/min (17)\n"));
  EXPECT_THAT(download.out, HasSubstr("confirmed    flow_range1_value            1500 L/min\n"));
  EXPECT_THAT(download.out, HasSubstr("unchanged    low_flow_cutoff              5 L/min\n"));
  // Every value the data set may write is as the data set has it; only values that mean nothing under
  // the data set's own values (not written) may still differ.
  const ProgramRun compared = on_device({"compare", file(), "device"});
  for (const char* name :
       {"flow_units", "flow_range1_value", "low_flow_cutoff", "frequency_upper_range_limit", "relais2_switch_on_point"})
    EXPECT_THAT(compared.out, Not(HasSubstr("(" + std::string(name) + ")"))) << compared.out;
}

// A backup restored: the configuration uploaded with its codes, the device then changed in many ways (a
// unit, ranges, dual range, relay functions and points, the pulse output, damping, tag, date, the codes),
// the backup downloaded: the device equals the backup again.
TEST_P(RoundTrip, ABackupRestoredIsTheDeviceAgain) {
  const std::string backup = (folder_.path() / "backup.json").string();
  ASSERT_EQ(on_device({"upload", "--with-codes", "-o", backup}).status, 0);
  const std::vector<std::vector<std::string>> changes = {
      {"flow_units=17", "flow_range1_value=1500"},
      {"flow_range_switch=1"},
      {"flow_range2_value=700", "relais1_fct_select=6", "relais1_switch_on_point=900", "relais1_switch_off_point=800"},
      {"freq_pulse_switch=1", "flow_damping_value=7.5", "tag=CHANGED", "date=2025-01-02"},
      {"customer_code=2222", "code_entry=2222"},
  };
  for (const auto& change : changes) {
    std::vector<std::string> write = {"write", "--no-audit"};
    write.insert(write.end(), change.begin(), change.end());
    const ProgramRun changed = on_device(write);
    ASSERT_EQ(changed.status, 0) << changed.err;
  }
  EXPECT_EQ(on_device({"compare", backup, "device"}).status, 1);

  const ProgramRun restored = on_device({"download", backup, "--no-audit"});
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  const ProgramRun compared = on_device({"compare", backup, "device"});
  EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
  EXPECT_THAT(compared.out, HasSubstr("no differences"));
  // Even what the backup's settings leave out of effect: the device took it while it still could.
  EXPECT_THAT(compared.out, Not(HasSubstr("not in effect"))) << compared.out;
}

INSTANTIATE_TEST_SUITE_P(Links, RoundTrip, ::testing::Values(Link::kHartIpTcp, Link::kHartIpUdp, Link::kSerial),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           switch (info.param) {
                             case Link::kHartIpTcp: return "HartIpTcp";
                             case Link::kHartIpUdp: return "HartIpUdp";
                             case Link::kSerial: return "SerialLine";
                           }
                           return "";
                         });

}  // namespace
}  // namespace qirtest
