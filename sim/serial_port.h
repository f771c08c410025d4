// The simulated device on a serial line: it reads frames off a terminal, answers with preambles, and keeps
// quiet for frames that are not its own. A pseudo-terminal pair stands in for the modem and its cable.
#pragma once

#include <atomic>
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

class SerialPortDevice {
 public:
  SerialPortDevice(hart::FrameResponder& device, int fd);
  ~SerialPortDevice();

  // Serves on a thread of its own until stop(), or in the caller until `stop` turns true.
  void start();
  void stop();
  void run(const std::atomic<bool>& stop);

 private:
  void answer(const hart::FrameResponder::Answer& answer);

  hart::FrameResponder& device_;
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
