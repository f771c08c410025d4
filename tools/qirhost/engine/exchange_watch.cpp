/*
 * Keeps a time stamp per variable and the state of the link up to date from a callback on the
 * session's channel. Each exchange either refreshes the stamps of the values it stored and clears
 * the loss, or records the failure and leaves the stamps alone. State changes under the mutex, and
 * then the listener is told.
 */
#include "tools/qirhost/engine/exchange_watch.h"

namespace qirhost {

ExchangeWatch::ExchangeWatch(DeviceSession& device) : device_(device) {
  const WallTime now = std::chrono::system_clock::now();
  for (const auto& [name, value] : device.values().all()) read_[name] = now;
  link_.last_answer = now;
  device.channel().watch([this](int command, const hart::Exchange& exchange) { exchanged(command, exchange); });
}

// The callback holds this object's address, so an empty one takes its place before the object
// goes.
ExchangeWatch::~ExchangeWatch() { device_.channel().watch({}); }

std::optional<WallTime> ExchangeWatch::read_at(const std::wstring& variable) const {
  std::lock_guard lock(mutex_);
  auto found = read_.find(variable);
  if (found == read_.end()) return std::nullopt;
  return found->second;
}

LinkHealth ExchangeWatch::link() const {
  std::lock_guard lock(mutex_);
  return link_;
}

void ExchangeWatch::listen(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void ExchangeWatch::exchanged(int command, const hart::Exchange& exchange) {
  const WallTime now = std::chrono::system_clock::now();
  // A copy taken under the lock lets the listener run after its release, so it may itself call
  // link() or read_at() without a deadlock.
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    // A reply with an error code is an answer all the same: the link works, and its status bytes are the
    // device's of this moment.
    if (exchange.outcome.answered && exchange.failure == hart::LinkFailure::kNone) {
      for (const auto& name : exchange.outcome.stored) read_[name] = now;
      link_.last_answer = now;
      link_.lost_since.reset();
      link_.failure.clear();
      link_.silent = false;
    } else {
      // Failures at 10:00 and 10:05 leave 10:00 here; the sentence and the silent flag follow the
      // latest one.
      if (!link_.lost_since) link_.lost_since = now;
      link_.failure = exchange.error;
      link_.silent = exchange.failure == hart::LinkFailure::kSilent;
    }
    listener = listener_;
  }
  if (listener) listener(command, exchange);
}

}  // namespace qirhost
