#include "tools/qirhost/web/event_streams.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace qirhost::web {
namespace {

using StreamClock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStillHereAfter{1};
// A client that takes nothing of what is kept for it for this long, or lets this much pile up, is dropped.
constexpr std::chrono::seconds kStalledStream{10};
constexpr std::size_t kKeptForClient = 512 * 1024;

// The answer's body is sent in chunks (its head said so): one per write.
std::string chunk(const std::string& text) {
  char size[24];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  return size + text + "\r\n";
}

}  // namespace

struct EventStreams::Stream {
  std::unique_ptr<ClientConnection> connection;
  std::string client;
  std::uint64_t after = 0;  // the last event it has been given
  std::string unsent;
  StreamClock::time_point last_given;  // an event or a line: the next line is due a second after
  StreamClock::time_point last_taken;  // when the client last took something, or had nothing to take
};

EventStreams::Ticket::~Ticket() {
  if (streams_) streams_->release(client_);
}

EventStreams::EventStreams(EventHub& events, std::function<void()> closed)
    : events_(events), closed_(std::move(closed)), wakeup_(std::make_shared<Wakeup>()) {
  events_.on_publish([wakeup = wakeup_] { wakeup->wake(); });
  thread_ = std::thread([this] { run(); });
}

EventStreams::~EventStreams() { stop(); }

std::optional<EventStreams::Ticket> EventStreams::reserve(const std::string& client) {
  std::lock_guard lock(mutex_);
  if (stopped_ || held_in_all_ >= kAtMost || held_[client] >= kPerClient) return std::nullopt;
  ++held_[client];
  ++held_in_all_;
  return Ticket(this, client);
}

void EventStreams::release(const std::string& client) {
  std::lock_guard lock(mutex_);
  if (--held_[client] <= 0) held_.erase(client);
  --held_in_all_;
}

void EventStreams::adopt(std::unique_ptr<ClientConnection> connection, Ticket ticket, std::uint64_t after) {
  auto stream = std::make_unique<Stream>();
  stream->connection = std::move(connection);
  stream->client = ticket.client_;
  stream->after = after;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // The place goes with the stream now: released when it ends.
    ticket.streams_ = nullptr;
    adopted_.push_back(std::move(stream));
  }
  wakeup_->wake();
}

void EventStreams::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  events_.on_publish(nullptr);
  wakeup_->wake();
  if (thread_.joinable()) thread_.join();
}

void EventStreams::run() {
  std::vector<std::unique_ptr<Stream>> open;
  std::vector<pollfd> polled;
  for (bool stopping = false; !stopping;) {
    const auto now = StreamClock::now();
    auto next = now + kStillHereAfter;
    polled.assign(1, pollfd{wakeup_->fd(), POLLIN, 0});
    for (const auto& stream : open) {
      const short wanted = POLLIN | POLLRDHUP | (stream->unsent.empty() ? 0 : POLLOUT);
      polled.push_back(pollfd{stream->connection->fd(), wanted, 0});
      next = std::min(next, stream->last_given + kStillHereAfter);
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, StreamClock::duration::zero()));
    ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
    wakeup_->drain();

    std::vector<bool> gone(open.size(), false);
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!(polled[i + 1].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) continue;
      // A page says nothing on its stream: whatever it sends is dropped, and its end ends the stream.
      ClientConnection& connection = *open[i]->connection;
      const ssize_t got = connection.receive_now(1024);
      connection.take(connection.received().size());
      gone[i] = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
    }
    {
      std::lock_guard lock(mutex_);
      stopping = stopped_;
      for (auto& stream : adopted_) {
        stream->last_given = stream->last_taken = StreamClock::now();
        // The page learns at once that its stream is open.
        stream->unsent = chunk(": open\n\n");
        open.push_back(std::move(stream));
        gone.push_back(false);
        events_.stream_opened();
      }
      adopted_.clear();
    }

    // The events each stream has not had yet (those still kept).
    if (!open.empty()) {
      std::uint64_t oldest = open.front()->after;
      for (const auto& stream : open) oldest = std::min(oldest, stream->after);
      const std::vector<Event> published = events_.after(oldest, std::chrono::milliseconds(0));
      for (auto& stream : open) {
        for (const auto& event : published) {
          if (event.id <= stream->after) continue;
          stream->unsent += chunk(stream_text(event));
          stream->after = event.id;
          stream->last_given = StreamClock::now();
        }
      }
    }

    const auto sending = StreamClock::now();
    for (std::size_t i = 0; i < open.size(); ++i) {
      Stream& stream = *open[i];
      if (gone[i]) continue;
      if (stream.unsent.empty() && sending - stream.last_given >= kStillHereAfter) {
        stream.unsent = chunk(": still here\n\n");
        stream.last_given = sending;
      }
      if (stream.unsent.empty()) {
        stream.last_taken = sending;
        continue;
      }
      const ssize_t sent = stream.connection->send_now(stream.unsent);
      if (sent > 0) {
        stream.unsent.erase(0, static_cast<std::size_t>(sent));
        stream.last_taken = sending;
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        gone[i] = true;
      }
      if (stream.unsent.size() > kKeptForClient || sending - stream.last_taken > kStalledStream) gone[i] = true;
    }

    // Those that end, and every one once the server stops.
    std::vector<std::unique_ptr<Stream>> kept, ended;
    for (std::size_t i = 0; i < open.size(); ++i) (gone[i] || stopping ? ended : kept).push_back(std::move(open[i]));
    open.swap(kept);
    for (auto& stream : ended) {
      const std::string client = stream->client;
      stream.reset();
      release(client);
      events_.stream_closed();
      if (closed_) closed_();
    }
  }
}

}  // namespace qirhost::web
