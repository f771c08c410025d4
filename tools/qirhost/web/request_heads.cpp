#include "tools/qirhost/web/request_heads.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>

namespace qirhost::web {
namespace {

using HeadClock = std::chrono::steady_clock;

// After a refusal the client's further bytes are read and dropped for a moment before the connection is
// closed: closed with bytes unread, the system would reset it, and the client might lose the answer.
constexpr std::chrono::seconds kLinger{1};
constexpr std::size_t kReadAtOnce = 4096;

std::string refusal_text(int status, const char* reason, const std::string& message) {
  const std::string body = "{\"error\":\"" + message + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\n" + body;
}

const std::string& too_large_text() {
  static const std::string text =
      refusal_text(431, "Request Header Fields Too Large",
                   "the request's head is too large: at most " + std::to_string(kHeadLines) + " lines and " +
                       std::to_string(kHeadBytes) + " bytes");
  return text;
}

const std::string& too_slow_text() {
  static const std::string text =
      refusal_text(408, "Request Timeout",
                   "the request did not arrive whole within " + std::to_string(kHeadDeadline.count()) + " s");
  return text;
}

struct BodyAnnounced {
  std::size_t length = 0;      // by its Content-Length
  bool in_chunks = false;      // its end only its reader finds
  bool asks_to_go_on = false;  // sent only once the server says so (Expect: 100-continue)
  bool unreadable = false;     // a length no server would take: the worker refuses it
};

BodyAnnounced body_announced(std::string_view head) {
  BodyAnnounced body;
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos && at + 2 < head.size();) {
    const std::size_t end = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, end - at - 2);
    at = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    body.in_chunks = body.in_chunks || name == "transfer-encoding";
    body.asks_to_go_on = body.asks_to_go_on || name == "expect";
    if (name != "content-length") continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string_view::npos)
      body.unreadable = true;
    else
      body.length = std::stoul(std::string(value));
  }
  return body;
}

// Where the head of `received` ends (after its empty line), if it is whole within the bounds' bytes.
std::optional<std::size_t> head_end(std::string_view received) {
  const std::size_t end = received.substr(0, kHeadBytes).find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return end + 4;
}

}  // namespace

HeadState head_state(std::string_view received) {
  const std::optional<std::size_t> end = head_end(received);
  // The lines of the head (the empty line that ends it is none of them), or of what came so far.
  const std::string_view head = received.substr(0, end ? *end - 2 : kHeadBytes);
  if (static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n')) > kHeadLines) return HeadState::kTooLarge;
  if (!end) return received.size() >= kHeadBytes ? HeadState::kTooLarge : HeadState::kIncomplete;
  const BodyAnnounced body = body_announced(head);
  const bool awaited = !body.in_chunks && !body.asks_to_go_on && !body.unreadable && body.length <= kBodyAwaited;
  return !awaited || received.size() >= *end + body.length ? HeadState::kWhole : HeadState::kIncomplete;
}

std::optional<std::size_t> request_length(std::string_view received) {
  const std::optional<std::size_t> end = head_end(received);
  if (!end) return std::nullopt;
  const BodyAnnounced body = body_announced(received.substr(0, *end - 2));
  if (body.in_chunks || body.unreadable) return std::nullopt;
  return *end + body.length;
}

struct RequestHeads::Waiting {
  std::unique_ptr<ClientConnection> connection;
  HeadClock::time_point until;
  bool refused = false;  // answered 431 or 408: only lingering until closed
};

RequestHeads::RequestHeads(Ready ready) : ready_(std::move(ready)) {
  thread_ = std::thread([this] { run(); });
}

RequestHeads::~RequestHeads() { stop(); }

void RequestHeads::admit(std::unique_ptr<ClientConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    arrived_.push_back(std::move(connection));
  }
  wakeup_.wake();
}

void RequestHeads::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wakeup_.wake();
  if (thread_.joinable()) thread_.join();
}

void RequestHeads::run() {
  std::deque<Waiting> waiting;  // the longest waiting first
  std::vector<pollfd> polled;
  for (;;) {
    const auto now = HeadClock::now();
    auto next = now + std::chrono::seconds(1);
    polled.assign(1, pollfd{wakeup_.fd(), POLLIN, 0});
    for (const auto& each : waiting) {
      polled.push_back(pollfd{each.connection->fd(), POLLIN | POLLRDHUP, 0});
      next = std::min(next, each.until);
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, HeadClock::duration::zero()));
    ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
    wakeup_.drain();

    std::vector<std::unique_ptr<ClientConnection>> arrived;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      arrived.swap(arrived_);
    }
    const auto checked = HeadClock::now();
    // Looked at below: those polled that have something to say, those past their time, and the newcomers,
    // which may have sent their head already (a kept connection may even hold it).
    const std::size_t polled_count = waiting.size();
    for (auto& connection : arrived) waiting.push_back(Waiting{std::move(connection), checked + kHeadDeadline, false});

    std::deque<Waiting> kept;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      Waiting& each = waiting[i];
      const bool readable = i >= polled_count || polled[i + 1].revents != 0;
      if (!readable && each.until > checked) {
        kept.push_back(std::move(each));
        continue;
      }
      ClientConnection& connection = *each.connection;
      bool ended = false;  // the client closed its side, or the connection failed
      if (readable) {
        const ssize_t got = connection.receive_now(kReadAtOnce);
        ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
      }
      if (each.refused) {
        connection.take(connection.received().size());
        if (!ended && each.until > checked) kept.push_back(std::move(each));
        continue;
      }
      // A client that sent its whole request and then closed its side still reads the answer.
      const HeadState state = head_state(connection.received());
      if (state == HeadState::kWhole) {
        ready_(std::move(each.connection));
        continue;
      }
      if (ended) continue;
      const bool late = each.until <= checked;
      if (state == HeadState::kIncomplete && !late) {
        kept.push_back(std::move(each));
        continue;
      }
      // A connection that waited for its next request in silence is only closed; any other is told why.
      if (state == HeadState::kIncomplete && connection.received().empty()) continue;
      connection.send_now(state == HeadState::kTooLarge ? too_large_text() : too_slow_text());
      ::shutdown(connection.fd(), SHUT_WR);
      each.refused = true;
      each.until = checked + kLinger;
      kept.push_back(std::move(each));
    }
    // Past the bound, the connections that have waited longest make room.
    while (kept.size() > kWaitingConnections) kept.pop_front();
    waiting.swap(kept);
  }
}

}  // namespace qirhost::web
