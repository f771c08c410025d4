/*
 * Cuts what arrives on a descriptor into lines, keeping the bytes after a newline for the next
 * call, and gives up waiting once wake_fd_ turns readable.
 */
#include "tools/qirhost/engine/dialogue/answer_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qirhost {

std::optional<std::string> DescriptorLines::next() {
  for (;;) {
    if (auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (ended_) {
      if (pending_.empty()) return std::nullopt;
      return std::exchange(pending_, {});
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, wake_fd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake is looked at before the read, so a stop wins over input that came with it; a line
    // begun stays in pending_.
    if (ready < 0 || (wake_fd_ >= 0 && (fds[1].revents & POLLIN))) return std::nullopt;
    char buffer[512];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ended_ = true;
    } else {
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace qirhost
