#include "hart/serial_async_link.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <asio.hpp>
#include <cerrno>
#include <cstring>

#include "hart/async_requests.h"

namespace hart {

namespace {

// A read of a raw line set to return at once (no character wanted, no wait) finds nothing as 0 bytes, which
// the loop takes for the end of the line: one character wanted, the non-blocking line says "not yet".
bool wait_for_a_character(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  t.c_cc[VMIN] = 1;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

// Everything here runs on the loop's thread. A handler the loop calls holds the Impl, and is passed over
// when what it waited for has gone since: another opening of the line (`opening`), another request
// (`request`).
struct SerialAsyncLink::Impl : std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& loop, SerialOptions o) : io(loop), options(std::move(o)) {}

  asio::io_context& io;
  const SerialOptions options;
  asio::posix::stream_descriptor line{io};
  FrameDecoder decoder;
  std::array<std::uint8_t, 256> input{};
  async::Requests requests{io};
  asio::steady_timer answer_timer{io};
  unsigned opening = 0;
  unsigned request = 0;
  bool busy = false;
  std::optional<std::uint8_t> awaited;  // the command of the request on the line
  std::string damaged;                  // the last damaged frame seen while it waits
  BurstHandler burst;

  void pump() {
    if (busy || requests.empty()) return;
    if (!requests.may_go([self = shared_from_this()] { self->pump(); })) return;
    std::string error;
    if (!line.is_open() && !open(error)) return finish(LinkResult::failed(error));
    busy = true;
    send(requests.front());
  }

  bool open(std::string& error) {
    const int fd = ::open(options.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      error = "cannot open " + options.path + ": " + std::strerror(errno);
      return false;
    }
    if (!set_hart_line(fd) || !wait_for_a_character(fd)) {
      error = "cannot set up " + options.path + " as a HART line: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    line.assign(fd);
    ++opening;
    decoder.reset();
    read(opening);
    return true;
  }

  void shut() {
    ++opening;
    asio::error_code ignored;
    line.close(ignored);
  }

  void send(const async::Waiting& waiting) {
    ::tcflush(line.native_handle(), TCIFLUSH);  // whatever was on the line before belongs to no answer of ours
    decoder.reset();
    damaged.clear();
    awaited = waiting.frame.command;
    const unsigned id = ++request;
    auto bytes = std::make_shared<const Bytes>(encode_frame(waiting.frame, options.preambles));
    asio::async_write(line, asio::buffer(*bytes),
                      [self = shared_from_this(), id, bytes](const asio::error_code& ec, std::size_t) {
                        if (!ec || id != self->request || !self->awaited) return;
                        self->shut();
                        self->finish(LinkResult::failed("cannot send on " + self->options.path + ": " + ec.message()));
                      });
    answer_timer.expires_after(waiting.timeout > std::chrono::milliseconds(0) ? waiting.timeout : options.timeout);
    answer_timer.async_wait([self = shared_from_this(), id](const asio::error_code& ec) {
      if (ec || id != self->request || !self->awaited) return;
      self->finish(self->damaged.empty() ? LinkResult::silent() : LinkResult::damaged(self->damaged));
    });
  }

  void finish(LinkResult result) {
    awaited.reset();
    answer_timer.cancel();
    busy = false;
    requests.answer_front(std::move(result));
    pump();
  }

  void read(unsigned id) {
    line.async_read_some(asio::buffer(input),
                         [self = shared_from_this(), id](const asio::error_code& ec, std::size_t n) {
                           if (id != self->opening) return;
                           if (ec) {
                             self->shut();
                             if (self->awaited)
                               self->finish(LinkResult::failed("the line " + self->options.path + " closed"));
                             return;
                           }
                           self->decoder.feed(ByteView(self->input.data(), n));
                           while (auto next = self->decoder.next()) {
                             self->heard(std::move(*next));
                             if (id != self->opening) return;
                           }
                           self->read(id);
                         });
  }

  // A frame off the line: the reply awaited, a burst, or (the modem's echo of our own request, a reply
  // to another command) one to pass over.
  void heard(std::variant<Frame, FrameError> next) {
    if (auto* error = std::get_if<FrameError>(&next)) {
      if (awaited) damaged = error->reason;
      return;
    }
    Frame& frame = std::get<Frame>(next);
    if (frame.type == FrameType::Burst) {
      if (burst) burst(frame);
      return;
    }
    if (awaited && frame.type == FrameType::Reply && frame.command == *awaited) finish({std::move(frame), {}});
  }

  void close() {
    requests.fail_all(options.path);
    awaited.reset();
    answer_timer.cancel();
    busy = false;
    shut();
  }
};

SerialAsyncLink::SerialAsyncLink(asio::io_context& io, SerialOptions options)
    : path_(options.path), impl_(std::make_shared<Impl>(io, std::move(options))) {}

SerialAsyncLink::~SerialAsyncLink() {
  asio::dispatch(impl_->io, [impl = impl_] {
    impl->close();
    impl->burst = nullptr;
  });
}

void SerialAsyncLink::submit(Frame request, std::chrono::milliseconds timeout, Completion done) {
  asio::dispatch(impl_->io, [impl = impl_, frame = std::move(request), timeout, done = std::move(done)]() mutable {
    impl->requests.push({std::move(frame), timeout, std::move(done)});
    impl->pump();
  });
}

void SerialAsyncLink::set_min_gap(std::chrono::milliseconds gap) {
  asio::dispatch(impl_->io, [impl = impl_, gap] { impl->requests.min_gap = gap; });
}

void SerialAsyncLink::close() {
  asio::dispatch(impl_->io, [impl = impl_] { impl->close(); });
}

void SerialAsyncLink::set_burst_handler(BurstHandler handler) {
  asio::dispatch(impl_->io,
                 [impl = impl_, handler = std::move(handler)]() mutable { impl->burst = std::move(handler); });
}

}  // namespace hart
