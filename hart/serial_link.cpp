/*
 * Exchanges HART frames over a terminal opened non-blocking, with poll doing the waiting against a
 * steady-clock deadline. A transaction discards pending input, writes the request and feeds what
 * arrives to a decoder of its own until the matching reply is found. Listening for bursts uses a
 * second decoder that lives as long as the link, so a frame split between two calls is still
 * completed, unless a transaction in between resets it.
 */
#include "hart/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace hart {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as waiting forever.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool write_all(int fd, const Bytes& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // A full output buffer or a write that took nothing waits here for room; a partial write has
    // already advanced `done`, so the loop resumes at the first unsent byte.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
  }
  return true;
}

}  // namespace

std::optional<SerialOptions> parse_serial_url(const std::string& url) {
  const std::string prefix = "serial:";
  // The bare prefix is refused, but the path after it is not checked here; opening it does that.
  if (url.rfind(prefix, 0) != 0 || url.size() == prefix.size()) return std::nullopt;
  SerialOptions options;
  options.path = url.substr(prefix.size());
  return options;
}

bool set_hart_line(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B1200);
  ::cfsetospeed(&t, B1200);
  // CSIZE is a multi-bit field, so it is cleared before CS8 is set. Parity has to be set after
  // cfmakeraw, which turns it off. CLOCAL ignores the modem control lines and CREAD enables the
  // receiver.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With both at zero a read returns at once with whatever is there, leaving the waiting to poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) == 0) return true;
  // A pseudo-terminal carries no parity and may refuse it: it stands in for the modem without one.
  struct stat st {};
  // Majors 136 to 143 are the Linux Unix98 pseudo-terminal slaves; another device that refuses the
  // settings is a failure.
  bool pseudo = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
  if (!pseudo) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

SerialLink::SerialLink(SerialOptions options) : options_(std::move(options)) {
  // O_NOCTTY keeps the line from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  fd_ = ::open(options_.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw std::runtime_error("cannot open " + options_.path + ": " + std::strerror(errno));
  if (!set_hart_line(fd_)) {
    // Saved first because close may change errno.
    std::string reason = std::strerror(errno);
    ::close(fd_);
    throw std::runtime_error("cannot set up " + options_.path + " as a HART line: " + reason);
  }
  ::tcflush(fd_, TCIOFLUSH);
}

SerialLink::~SerialLink() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Frame> SerialLink::next_burst(Clock::time_point deadline) {
  std::uint8_t chunk[256];
  for (;;) {
    // Decoded frames are drained before more is read, since one chunk can hold several; those
    // after the returned burst wait in the decoder for the next call. Other frames and damaged
    // ones are dropped.
    while (auto next = listening_.next()) {
      if (auto* frame = std::get_if<Frame>(&*next); frame && frame->type == FrameType::Burst) return *frame;
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) return std::nullopt;  // a signal: the caller decides
    if (ready <= 0) return std::nullopt;
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return std::nullopt;
    listening_.feed(ByteView(chunk, static_cast<std::size_t>(n)));
  }
}

LinkResult SerialLink::transact(const Frame& request) {
  ::tcflush(fd_, TCIFLUSH);  // whatever was on the line before belongs to no answer of ours
  // The flush may have cut a burst in two, and its first half must not be joined to later bytes.
  listening_.reset();
  // One deadline covers sending the request and waiting for the reply.
  const auto deadline = Clock::now() + options_.timeout;
  if (!write_all(fd_, encode_frame(request, options_.preambles), deadline)) {
    return LinkResult::failed("cannot send on " + options_.path + ": " + std::strerror(errno));
  }
  FrameDecoder decoder;
  std::string damaged;
  std::uint8_t chunk[256];
  for (;;) {
    while (auto next = decoder.next()) {
      if (auto* frame = std::get_if<Frame>(&*next)) {
        // Our own request echoed by the modem and other devices' bursts are not the answer.
        if (frame->type == FrameType::Reply && frame->command == request.command) return {*frame, {}};
      } else {
        // A damaged frame does not end the wait, as a good reply may still follow; the latest
        // reason is reported only if time runs out.
        damaged = std::get<FrameError>(*next).reason;
      }
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, remaining_ms(deadline));
    // The deadline is fixed, so retrying after a signal does not lengthen the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return damaged.empty() ? LinkResult::silent() : LinkResult::damaged(damaged);
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return LinkResult::failed("the line " + options_.path + " closed");
    decoder.feed(ByteView(chunk, static_cast<std::size_t>(n)));
  }
}

}  // namespace hart
