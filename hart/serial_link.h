// A HART modem on a serial line: 1200 baud, 8 data bits, odd parity, 1 stop bit. Requests go out with
// preambles; the reply is taken from the line by the frame decoder.
#pragma once

#include <chrono>
#include <string>

#include "hart/link.h"

namespace hart {

struct SerialOptions {
  std::string path;
  std::chrono::milliseconds timeout{1500};  // for each reply
  std::size_t preambles = 5;
};

// "serial:/dev/ttyUSB0"; nothing when the text is not of that form.
std::optional<SerialOptions> parse_serial_url(const std::string& url);

// Sets a terminal to the HART line settings, raw; false with errno set when it is no terminal.
bool set_hart_line(int fd);

class SerialLink : public Link {
 public:
  // Opens and sets up the line; throws std::runtime_error naming the path and the reason.
  explicit SerialLink(SerialOptions options);
  ~SerialLink() override;
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  LinkResult transact(const Frame& request) override;
  std::optional<Frame> next_burst(std::chrono::steady_clock::time_point deadline) override;
  std::string describe() const override { return "serial:" + options_.path; }
  std::string endpoint() const override { return options_.path; }

 private:
  SerialOptions options_;
  int fd_ = -1;
  FrameDecoder listening_;  // the line between requests, for burst frames
};

}  // namespace hart
