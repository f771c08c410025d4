/*
 * Numbers events, keeps the latest 512 and hands them to readers by number. publish() wakes both
 * those waiting in after() and the one listener.
 */
#include "tools/qirhost/web/event_hub.h"

namespace qirhost::web {

void EventHub::publish(const std::string& type, const Json& data) {
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    kept_.push_back({next_id_++, type, data.dump()});
    // Event 513 pushes out event 1; a reader that far behind gets no sign of the gap.
    if (kept_.size() > kKept) kept_.pop_front();
    listener = listener_;
  }
  changed_.notify_all();
  // Called on a copy outside the lock, so it may call the hub. It can still run just after
  // on_publish() replaced it, so it must own what it uses.
  if (listener) listener();
}

void EventHub::on_publish(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

std::vector<Event> EventHub::after(std::uint64_t last, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // With `last` 4 and next_id_ 6, event 5 is there and the wait ends at once.
  changed_.wait_for(lock, timeout, [&] { return closed_ || next_id_ - 1 > last; });
  std::vector<Event> events;
  if (closed_) return events;
  for (const auto& event : kept_)
    if (event.id > last) events.push_back(event);
  return events;
}

std::uint64_t EventHub::last_id() const {
  std::lock_guard lock(mutex_);
  return next_id_ - 1;
}

void EventHub::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool EventHub::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventHub::stream_opened() {
  std::lock_guard lock(mutex_);
  ++streams_;
}

void EventHub::stream_closed() {
  {
    std::lock_guard lock(mutex_);
    --streams_;
  }
  changed_.notify_all();
}

int EventHub::streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

std::string stream_text(const Event& event) {
  return "id: " + std::to_string(event.id) + "\nevent: " + event.type + "\ndata: " + event.data + "\n\n";
}

}  // namespace qirhost::web
