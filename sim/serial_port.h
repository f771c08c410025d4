// The simulated device on a serial line: it reads frames off a terminal, answers with preambles, and keeps
// quiet for frames that are not its own. A pseudo-terminal pair stands in for the modem and its cable.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "hart/link.h"

namespace sim {

// A pseudo-terminal pair set to the HART line: the device holds the master side, a host opens `slave_path`.
// The slave stays open here too, so the line survives hosts that come and go.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_path;
};
Pty open_pty();  // throws std::runtime_error
void close_pty(Pty& pty);

// The device's side of the line. A frame whose characters stop coming for longer than `kCharacterGap`
// is dropped, and the device listens for the next one (a host that died mid-frame must not leave it deaf
// until 255 more bytes arrived). A reply that the host does not take off the line within `kReplyDeadline`
// is dropped too: the device thread never waits on a reader that does not read. In burst mode the device
// sends its burst frames while the line is quiet (no request coming in for a character gap), so a master
// finds its turn between two bursts; a burst nobody reads is lost after `kBurstDeadline`.
class SerialPortDevice {
 public:
  // The line allows one character time (9.2 ms at 1200 bit/s) between characters; a pseudo-terminal and
  // the scheduler add their own delays, so the device waits a few character times more before it gives up.
  static constexpr std::chrono::milliseconds kCharacterGap{50};
  static constexpr std::chrono::milliseconds kReplyDeadline{2000};
  static constexpr std::chrono::milliseconds kBurstDeadline{50};

  SerialPortDevice(hart::FrameResponder& device, int fd);
  ~SerialPortDevice();

  // Serves on a thread of its own until stop(), or in the caller until `stop` turns true.
  void start();
  void stop();
  void run(const std::atomic<bool>& stop);

 private:
  void answer(const hart::FrameResponder::Answer& answer);
  // Sends the frame with the device's preambles; gives up at the deadline.
  void send(const hart::Frame& frame, std::chrono::milliseconds deadline);

  hart::FrameResponder& device_;
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
