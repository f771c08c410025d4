// qirhost show reads what it shows and nothing else: on a 1200 bit/s line every exchange is a third of a
// second of silence for the engineer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(ShowReads, TheTrendMenuInThreeExchangesAfterTheIdentity) {
  TempFolder folder;
  const auto capture = folder.path() / "trend.pcap";
  const ProgramRun run = qirhost({"show", "menuObserveTrend", "--pcap", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("PV (flow_value): "));
  EXPECT_THAT(run.out, HasSubstr("Tot (flow_totalisator): "));
  const std::vector<int> requests = requests_in(capture);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0], 0);
  // Command 13 for the identity lines (tag, descriptor, date), then the menu's values.
  const auto after_identity = std::count_if(requests.begin(), requests.end(), [](int c) { return c != 0 && c != 13; });
  EXPECT_LE(after_identity, 3) << ::testing::PrintToString(requests);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 3), 1);
}

TEST(ShowReads, EachCommandOfTheWholeViewOnce) {
  TempFolder folder;
  const auto capture = folder.path() / "whole.pcap";
  const ProgramRun run = qirhost({"show", "--pcap", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::pair<int, int>, int> sent;  // command, index byte
  for (const auto& captured : hart::frames_in_capture(capture)) {
    if (captured.frame.type != hart::FrameType::Request) continue;
    const int index = captured.frame.command == 144 && !captured.frame.data().empty() ? captured.frame.data()[0] : -1;
    ++sent[{captured.frame.command, index}];
  }
  for (const auto& [command, times] : sent)
    EXPECT_EQ(times, 1) << "command " << command.first << " index " << command.second;
}

}  // namespace
}  // namespace qirtest
