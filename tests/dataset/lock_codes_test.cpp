// The lock codes are the device's protection: never shown in any output, kept in a data set only when the
// engineer asks, written in an order no interruption turns into a lock-out, and a download that ends with
// the device protected (or finds it protected with no codes to lift it) says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

constexpr const char* kCode = "4321";

// The device's codes set to 4321 (an unprotected device: the entry matches the customer code).
const std::vector<std::string> kCodedDevice = {"--sim-set", "customer_code=4321", "--sim-set", "code_entry=4321"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct ShownCase {
  const char* what;
  std::vector<std::string> args;
};

class LockCodesShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(LockCodesShown, NeverInClear) {
  const ProgramRun run = qirhost(with(GetParam().args, kCodedDevice));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out + run.err, Not(HasSubstr(kCode))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LockCodesShown,
    ::testing::Values(ShownCase{"Read", {"read", "customer_code", "code_entry"}},
                      ShownCase{"ShowLockMenu", {"show", "menu_Lock"}},
                      ShownCase{"Describe", {"describe", "customer_code"}},
                      ShownCase{"DescribeJson", {"describe", "code_entry", "--json"}},
                      ShownCase{"Upload", {"upload"}},
                      ShownCase{"Report", {"report"}}),
    [](const auto& info) { return std::string(info.param.what); });

Json uploaded(const std::vector<std::string>& args) {
  const ProgramRun run = qirhost(with(args, kCodedDevice));
  EXPECT_EQ(run.status, 0) << run.err;
  return Json::parse(run.out);
}

TEST(LockCodes, ADataSetHoldsThemOnlyWhenAskedAndNeverTheirText) {
  const Json plain = uploaded({"upload"});
  EXPECT_FALSE(plain["values"].contains("customer_code"));
  EXPECT_FALSE(plain["values"].contains("code_entry"));

  const Json coded = uploaded({"upload", "--with-codes"});
  ASSERT_TRUE(coded["values"].contains("customer_code"));
  EXPECT_EQ(coded["values"]["customer_code"]["value"], 4321);
  EXPECT_EQ(coded["values"]["customer_code"]["text"], "(hidden)");
  EXPECT_EQ(coded["values"]["code_entry"]["text"], "(hidden)");

  // A data set without codes and the device (which has them) differ in nothing.
  TempFolder folder;
  const auto file = folder.path() / "plain.json";
  std::ofstream(file) << plain.dump(1);
  const ProgramRun compared = qirhost(with({"compare", file.string(), "device"}, kCodedDevice));
  EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
}

class LockCodeDownload : public ::testing::Test {
 protected:
  std::string data_set(const std::vector<std::string>& made, const std::vector<std::string>& edits) {
    const std::string file = (folder_.path() / "codes.json").string();
    ProgramRun run = qirhost(with({"offline", "new", "-o", file}, made));
    EXPECT_EQ(run.status, 0) << run.err;
    if (!edits.empty()) {
      run = qirhost(with({"offline", "set", file}, edits));
      EXPECT_EQ(run.status, 0) << run.err;
    }
    return file;
  }
  std::vector<std::string> audited(const std::vector<std::string>& args) {
    return with(args, {"--audit", (folder_.path() / "audit.db").string()});
  }
  // The variables the trail recorded, in the order they were sent.
  std::vector<std::string> sent_in_order() {
    const ProgramRun run = qirhost({"audit", "--json", "--audit", (folder_.path() / "audit.db").string()});
    std::vector<std::string> names;
    if (run.out.empty()) return names;
    for (const auto& record : Json::parse(run.out)) names.push_back(record["variable"]);
    return names;
  }
  TempFolder folder_;
};

TEST_F(LockCodeDownload, WithoutCodesTheDevicesCodesAreLeftAloneAndSaidSo) {
  const std::string file = data_set({}, {"flow_damping_value=2.5"});
  const ProgramRun run = qirhost(audited(with({"download", file}, kCodedDevice)));
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_THAT(run.out, HasSubstr("the data set holds no lock codes: the device's codes were left as they are"));
  EXPECT_EQ(sent_in_order(), std::vector<std::string>{"flow_damping_value"});
}

TEST_F(LockCodeDownload, AProtectedDeviceAndNoCodesWritesNothing) {
  const std::string file = data_set({}, {"flow_damping_value=2.5"});
  for (const bool dry_run : {true, false}) {
    std::vector<std::string> args = {"download", file, "--sim-set", "customer_code=5678"};
    if (dry_run) args.push_back("--dry-run");
    const ProgramRun run = qirhost(audited(args));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.err, HasSubstr("the device is write-protected and the data set holds no lock codes: nothing was "
                                   "written; lift the protection with qirhost write code_entry=CODE"));
  }
  EXPECT_TRUE(sent_in_order().empty());
}

// On a device without a customer code, a customer code written before its entry would protect the device
// until the entry follows: the entry goes first, so no moment of the download has the device locked.
TEST_F(LockCodeDownload, OnADeviceWithoutCustomerCodeTheEntryGoesFirst) {
  const std::string file = data_set({"--with-codes"}, {"customer_code=1234", "code_entry=1234"});
  const ProgramRun run = qirhost(audited({"download", file}));
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(sent_in_order(), (std::vector<std::string>{"code_entry", "customer_code"}));
  EXPECT_THAT(run.out, Not(HasSubstr("write-protected")));
}

// The entry refused, the customer code taken: the device ends protected, which the data set did not ask for.
TEST_F(LockCodeDownload, ADeviceLeftProtectedIsTheReportsLastLine) {
  const std::string file = data_set({"--with-codes"}, {"customer_code=1234", "code_entry=1234"});
  const ProgramRun run = qirhost(audited({"download", file, "--sim-reply", "145=16"}));
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  std::string last;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) last = line;
  EXPECT_EQ(last, "the device is write-protected after the download") << run.out;
}

// Another master changes a value the download found as the data set has it: the end's read shows it.
TEST_F(LockCodeDownload, AValueAnotherMasterChangedIsNotReportedUnchanged) {
  const std::string file = data_set({}, {"flow_damping_value=2.5"});
  Served served(false, {"--sim-delay", "34=1500"});
  const auto capture = folder_.path() / "download.pcap";
  InteractiveProgram download(
      qirhost_command(audited({"download", file, "--device", served.url, "--pcap", capture.string()})));
  // Once the damping goes out, the download has read what the device held at its start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!requested_in_capture(capture, 34) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const ProgramRun other = qirhost({"write", "display_contrast=70", "--no-audit", "--device", served.url});
  const ProgramRun run = download.finish();
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_THAT(run.out, HasSubstr("unconfirmed  display_contrast             70 %  (changed by another master during the "
                                 "download)"));
}

}  // namespace
}  // namespace qirtest
