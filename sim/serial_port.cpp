/*
 * Carries frames between a file descriptor and a frame responder. The loop in run() polls for
 * bytes, feeds them to a decoder and hands each decoded frame or frame error to the device;
 * answer() waits out any delay and send() writes the encoded reply. Bursts go out from the same
 * loop when the line is idle, so replies and bursts never interleave. start() runs that loop on a
 * thread which stop() ends through a shared atomic flag.
 */
#include "sim/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "hart/serial_link.h"

namespace sim {

Pty open_pty() {
  Pty pty;
  char name[256] = {};
  if (::openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  }
  hart::set_hart_line(pty.slave);  // raw from the start: no echo, no line editing
  pty.slave_path = name;
  return pty;
}

void close_pty(Pty& pty) {
  if (pty.master >= 0) ::close(pty.master);
  if (pty.slave >= 0) ::close(pty.slave);
  // With both ends back at -1, a second call closes nothing.
  pty.master = pty.slave = -1;
}

SerialPortDevice::SerialPortDevice(hart::FrameResponder& device, int fd) : device_(device), fd_(fd) {}

SerialPortDevice::~SerialPortDevice() { stop(); }

void SerialPortDevice::start() {
  stop_ = false;
  // Writes that would block come back at once, so that a full line never holds the device thread.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] { run(stop_); });
}

void SerialPortDevice::stop() {
  // The flag ends the loops in run() and send(), but a delayed answer sleeps to its end first, so
  // the join can take up to five seconds.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void SerialPortDevice::answer(const hart::FrameResponder::Answer& answer) {
  if (!answer.reply) return;
  // A late device: bounded, so a stop is never held up for long.
  if (answer.delay.count() > 0) std::this_thread::sleep_for(std::min(answer.delay, std::chrono::milliseconds(5000)));
  send(*answer.reply, kReplyDeadline);
}

void SerialPortDevice::send(const hart::Frame& frame, std::chrono::milliseconds within) {
  hart::Bytes bytes = hart::encode_frame(frame, device_.reply_preambles());
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::size_t done = 0;
  while (done < bytes.size() && !stop_) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // A write may take only part of the frame; the next one goes on from this offset.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (std::chrono::steady_clock::now() >= deadline) return;  // nobody reads the line: the frame is lost
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    } else {
      return;
    }
  }
}

void SerialPortDevice::run(const std::atomic<bool>& stop) {
  hart::FrameDecoder decoder;
  std::uint8_t chunk[256];
  auto last_byte = std::chrono::steady_clock::now();
  auto next_burst = last_byte;
  while (!stop) {
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(kCharacterGap.count()));
    if (ready <= 0) {
      const auto now = std::chrono::steady_clock::now();
      if (decoder.buffered() > 0 && now - last_byte > kCharacterGap) decoder.reset();
      if (decoder.buffered() == 0 && now - last_byte > kCharacterGap && now >= next_burst) {
        // Counted from now, not from the last due time, so bursts missed during a long exchange do
        // not follow in a bunch.
        next_burst = now + device_.burst_period();
        if (auto burst = device_.burst()) send(*burst, kBurstDeadline);
      }
      continue;
    }
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no host on the line just now
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    // Checked here too, because bytes that piled up while an answer was being sent make poll
    // return at once and skip the idle branch.
    if (decoder.buffered() > 0 && now - last_byte > kCharacterGap) decoder.reset();  // the frame broke off
    last_byte = now;
    decoder.feed(hart::ByteView(chunk, static_cast<std::size_t>(n)));
    // One read can complete several frames, so the decoder is drained before polling again.
    while (auto next = decoder.next()) {
      if (auto* frame = std::get_if<hart::Frame>(&*next))
        answer(device_.answer(*frame));
      else
        answer(device_.answer_damaged(std::get<hart::FrameError>(*next)));
    }
  }
}

}  // namespace sim
