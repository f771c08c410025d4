// What keeps the page live and honest while a device is connected: every exchange on the line (whoever
// sent it, a method's own commands included) tells when each value was read, whether the link still works
// and, through the status bytes every reply carries, the device's verdict; the pages hear of a change at
// once. While a page listens, a thread of its own reads the values that change by themselves at the dynamic
// refresh period and the rest at the static one (refresh_settings.h), and retries a lost link; a round that
// falls due while a request or a method holds the device waits for the next look. The locks: workbench.h
// (this one's is taken with the device held, and taken before the event hub's).
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "tools/qirhost/engine/exchange_watch.h"
#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/refresh_settings.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {

class LiveFeed {
 public:
  // `dynamic_every`, `static_every`: periods in seconds that override those held (qirhost ui --refresh,
  // --static-refresh); 0: none.
  LiveFeed(Workbench& workbench, double dynamic_every, double static_every);
  ~LiveFeed();
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

  // Ends the refreshing for good and waits for a round under way.
  void halt();

  // A page shows texts in `language`: the live values and the status are made in it too from now on.
  void use_language(const std::string& language);
  // With the device held, after the host's refresh settings changed (an engineer's edit): they take
  // effect, the overrides of the periods end, and the pages are told.
  void settings_changed();

  // {"dynamic": S, "static": S}: the periods in seconds (0: no refresh), "given": true while the dynamic
  // one is qirhost ui --refresh's, "static_given" while the static one is --static-refresh's.
  Json refresh_json() const;
  // {"lost_since": T|null, "last_answer": T|null, "error": TEXT, "silent": bool} (times as UTC text).
  Json link_json() const;
  // When the host last read the variable from the device, as UTC text; null for one never read.
  Json read_at(const std::wstring& variable) const;
  // The answer to a read that failed for `reason`: 504 when the device stayed silent, else 502; the link's
  // own words when the link is lost, with the link's state ("link").
  RequestError read_failure(const std::string& reason) const;
  // The status display as the last replies left it (any thread), in a language a page uses.
  std::optional<Json> held_status(const std::string& language) const;
  // The header's live values (live_values.h).
  const std::vector<std::wstring>& header_live() const { return header_live_; }

 private:
  struct Due {
    bool dynamic = false;
    bool fixed = false;
  };
  // What a round does with a value the host holds.
  enum class Kind { kDynamic, kStatic, kHost };
  void exchanged(const hart::Exchange& exchange);
  void run();
  Due due();
  std::chrono::duration<double> dynamic_period() const;  // with mutex_ held, as the others below
  std::chrono::duration<double> static_period() const;
  void dynamic_round();
  void static_round();
  std::vector<std::wstring> dynamic_names();
  Kind kind_of(const std::wstring& variable);

  Workbench& workbench_;
  std::unique_ptr<ExchangeWatch> watch_;  // online only
  std::vector<std::wstring> header_live_;
  std::thread thread_;
  mutable std::mutex mutex_;  // what follows
  std::condition_variable wake_;
  bool halted_ = false;
  std::set<std::string> languages_{"en"};
  RefreshPeriods periods_;
  double given_ = 0;                    // --refresh
  double given_static_ = 0;             // --static-refresh
  std::map<std::string, Json> status_;  // by language
  std::string verdict_;                 // the last told
  bool lost_ = false;                   // as last told
  std::chrono::steady_clock::time_point next_dynamic_, next_static_;
  bool looked_at_ = false;                           // a page listened at the last look
  std::vector<std::optional<double>> status_bytes_;  // as last judged
  // Only with the device held:
  hart::ValueStore status_seen_;  // the status bytes as the replies carried them
  std::map<std::wstring, Kind> kinds_;
};

}  // namespace qirhost::web
