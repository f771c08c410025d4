// An interrupted write stops after the exchange on the line: what was sent is read back and shown, what
// was not is named, and the program ends with the signal's status. Driven with a real signal against a
// served device whose answer to the first write comes late.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(WriteInterruptTest, StopsAfterTheExchangeOnTheLineAndNamesWhatWasNotSent) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-delay", "34=1200"}), 60);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://"));
  TempFolder folder;
  const auto capture = folder.path() / "write.pcap";
  InteractiveProgram write(
      qirhost_command({"write", "flow_damping_value=2.5", "tag=NEWTAG", "--device", url, "--pcap", capture.string()}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!requested_in_capture(capture, 34) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(requested_in_capture(capture, 34));
  write.signal(SIGINT);  // while the device takes its time over the damping
  const ProgramRun ended = write.finish();
  const ProgramRun tag = qirhost({"read", "tag", "--device", url});
  server.stop();

  EXPECT_EQ(ended.status, 130) << ended.err;
  EXPECT_FALSE(ended.killed);
  EXPECT_THAT(ended.out, HasSubstr("(flow_damping_value): 1.00 s -> 2.50 s"));  // sent, so read back
  EXPECT_THAT(ended.err, HasSubstr("tag not written: interrupted before it was sent"));
  EXPECT_FALSE(requested_in_capture(capture, 18));
  EXPECT_THAT(tag.out, HasSubstr("FT-101"));
}

}  // namespace
}  // namespace qirtest
