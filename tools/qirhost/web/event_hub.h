// What the workbench tells every open page as it happens: values a write or a read changed, a method's
// prompts, trend samples, the status. Each event gets the next number; a page's stream waits for events
// after the last one it got, so a page that reconnects misses nothing still kept.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/notices.h"

namespace qirhost::web {

struct Event {
  std::uint64_t id = 0;
  std::string type;  // "values", "method", "trend", "status", ...
  std::string data;  // JSON
};

class EventHub {
 public:
  void publish(const std::string& type, const Json& data);
  // The events after `last` (the oldest kept when `last` is older), waiting up to `timeout` for one; none
  // once the hub is closed or nothing came.
  std::vector<Event> after(std::uint64_t last, std::chrono::milliseconds timeout);
  std::uint64_t last_id() const;
  // Called after each event is kept, with no lock of the hub's held: wakes whoever sends the events on.
  void on_publish(std::function<void()> listener);
  // Ends every wait: the server is stopping.
  void close();
  bool closed() const;

  // The pages listening now: a method run whose page is gone ends through its abort path.
  void stream_opened();
  void stream_closed();
  int streams() const;

 private:
  static constexpr std::size_t kKept = 512;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> kept_;
  std::uint64_t next_id_ = 1;
  bool closed_ = false;
  int streams_ = 0;
  std::function<void()> listener_;
};

// A job's notices as every page's messages.
class PageNotices : public Notices {
 public:
  explicit PageNotices(EventHub& events) : events_(events) {}
  void notice(const std::string& text) override { events_.publish("message", {{"text", text}}); }

 private:
  EventHub& events_;
};

// One event in the stream's wire form: "id: N\nevent: TYPE\ndata: JSON\n\n".
std::string stream_text(const Event& event);

}  // namespace qirhost::web
