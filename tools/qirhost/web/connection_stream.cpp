/*
 * Gives the HTTP library blocking reads and writes on top of a connection that never waits itself.
 * read() and write() try the connection and, when it has nothing to give or take, wait in
 * ready_for(), which also watches the server's stop.
 */
#include "tools/qirhost/web/connection_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qirhost::web {
namespace {

// How often a wait looks at the server's stop.
constexpr std::chrono::milliseconds kStopLook{100};
constexpr std::size_t kReceiveAtOnce = 16 * 1024;

}  // namespace

bool ConnectionStream::ready_for(short events, Clock::time_point until) const {
  for (;;) {
    if (stopping_) return false;
    const auto now = Clock::now();
    if (now >= until) return false;
    const auto step = std::min<Clock::duration>(until - now, kStopLook);
    pollfd polled{connection_.fd(), events, 0};
    // Rounded up, since a remainder under a millisecond would become 0 and make the loop spin.
    // With 250 ms left the waits are at most 100, 100 and 50 ms.
    const int got = ::poll(&polled, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(step).count()));
    // An error or hang-up also counts as ready; the receive or send that follows reports it.
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

bool ConnectionStream::is_readable() const {
  return !connection_.received().empty() || ready_for(POLLIN, std::min(deadline_, Clock::now() + kStalled));
}

bool ConnectionStream::is_writable() const { return ready_for(POLLOUT, Clock::now() + kStalled); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  while (connection_.received().empty()) {
    if (!ready_for(POLLIN, std::min(deadline_, Clock::now() + kStalled))) return -1;
    const ssize_t got = connection_.receive_now(kReceiveAtOnce);
    if (got == 0) return 0;
    // Readiness can prove empty, so EAGAIN goes back to waiting, with a new stall limit but the
    // same deadline.
    if (got < 0 && errno != EAGAIN && errno != EINTR) return -1;
  }
  const std::string_view kept = connection_.received();
  // Bytes kept from an earlier receive are handed over first, without a wait, and what exceeds
  // `size` stays for the next read.
  const std::size_t count = std::min(size, kept.size());
  std::memcpy(ptr, kept.data(), count);
  connection_.take(count);
  taken_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  for (;;) {
    const ssize_t sent = connection_.send_now(std::string_view(ptr, size));
    // May be less than `size`: the caller sends the rest. The request's deadline does not bound
    // the answer, only the stall limit of each wait does.
    if (sent >= 0) return sent;
    if (errno != EAGAIN && errno != EINTR) return -1;
    if (!ready_for(POLLOUT, Clock::now() + kStalled)) return -1;
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  const SocketAddress address = socket_address(connection_.fd(), true);
  ip = address.ip;
  port = address.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  const SocketAddress address = socket_address(connection_.fd(), false);
  ip = address.ip;
  port = address.port;
}

}  // namespace qirhost::web
