// What the host learns of its device from every exchange on the line, whoever sent it (a page's read, a
// write, a trend sample, a method's own commands): when each value was last read from the device, when the
// device last answered and since when it has not, and why. A host that shows values says with each how old
// it is, and never shows old values as fresh once the link has failed.
//
// The exchanges happen on whichever thread holds the device; what the watch keeps is read from any thread,
// under the watch's own lock. The listener is called on the exchanging thread, with that lock released.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/qirhost/engine/device_session.h"

namespace qirhost {

using WallTime = std::chrono::system_clock::time_point;

struct LinkHealth {
  std::optional<WallTime> last_answer;  // the last usable reply
  std::optional<WallTime> lost_since;   // the first exchange without a usable reply since; nothing while it answers
  std::string failure;                  // the last such exchange's sentence
  bool silent = false;                  // that exchange met silence (no answer), not a failed link or a damaged reply

  bool lost() const { return lost_since.has_value(); }
};

class ExchangeWatch {
 public:
  using Listener = std::function<void(int command, const hart::Exchange& exchange)>;

  // Watches the session's channel until destroyed. The values the host holds already were read at the
  // session's start (its identity): they are stamped now.
  explicit ExchangeWatch(DeviceSession& device);
  ~ExchangeWatch();
  ExchangeWatch(const ExchangeWatch&) = delete;
  ExchangeWatch& operator=(const ExchangeWatch&) = delete;

  // When the value was last stored from a reply; nothing for a value never read (one the host holds itself).
  std::optional<WallTime> read_at(const std::wstring& variable) const;
  LinkHealth link() const;
  // Told after each exchange, on the thread that sent it.
  void listen(Listener listener);

 private:
  void exchanged(int command, const hart::Exchange& exchange);

  DeviceSession& device_;
  mutable std::mutex mutex_;
  std::map<std::wstring, WallTime> read_;  // guarded by mutex_, as is what follows
  LinkHealth link_;
  Listener listener_;
};

}  // namespace qirhost
