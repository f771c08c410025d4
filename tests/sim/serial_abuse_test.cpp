// The simulated device on a serial line a host misuses: a frame that breaks off, and a host that sends
// and never reads. After each, an ordinary exchange must work.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "hart/serial_link.h"
#include "sim/serial_port.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

class SerialAbuseTest : public SerialTest {
 protected:
  // A second opening of the line, for bytes no proper host would send.
  int raw_line() {
    int fd = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    return fd;
  }
  void expect_ordinary_read() {
    SerialOptions o = options();
    o.timeout = std::chrono::milliseconds(1000);
    SerialLink link(o);
    HartChannel channel(*bench.codec, link);
    Exchange read = channel.exchange(1, bench.values());
    EXPECT_TRUE(read.outcome.answered) << read.error;
  }
};

TEST_F(SerialAbuseTest, AFrameThatBreaksOffIsForgottenAfterTheCharacterGap) {
  int fd = raw_line();
  // Preambles, a short-frame delimiter, an address, a command and a byte count of 255: the device would
  // otherwise take the next 255 bytes, the next host's requests, as this frame's data.
  const std::uint8_t start[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x01, 0xFF};
  ASSERT_EQ(::write(fd, start, sizeof start), static_cast<ssize_t>(sizeof start));
  std::this_thread::sleep_for(sim::SerialPortDevice::kCharacterGap * 4);
  ::close(fd);
  expect_ordinary_read();
}

TEST_F(SerialAbuseTest, AHostThatNeverReadsDoesNotHoldTheDevice) {
  SerialLink identify(options());
  HartChannel channel(*bench.codec, identify);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  // About 300 KB of requests, their replies left on the line.
  const Bytes request = encode_frame({FrameType::Request, channel.address(), {}, 1, {}}, 5);
  int fd = raw_line();
  std::size_t written = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (written < 300000 && std::chrono::steady_clock::now() < until) {
    ssize_t n = ::write(fd, request.data(), request.size());
    if (n > 0)
      written += static_cast<std::size_t>(n);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(fd);
  EXPECT_GT(written, 3000u);
  // The device keeps its thread: it stops when asked, though its replies fill the line.
  auto stopped = std::async(std::launch::async, [this] { line.stop(); });
  const bool in_time = stopped.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  ::tcflush(pty.slave, TCIOFLUSH);  // frees a device stuck on the full line, should the check fail
  stopped.wait();
  EXPECT_TRUE(in_time);
  line.start();
  expect_ordinary_read();
}

}  // namespace
}  // namespace simtest
