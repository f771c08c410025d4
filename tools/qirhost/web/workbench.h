// One device session as the browser workbench serves it: the device online (the simulated device by
// default, or one behind a link) or a data set offline, and everything the page asks of it. Every request
// that reaches the device goes through one lock, in the order the requests came: a write is never mixed
// into another exchange, and two pages on one session see the same device. While a method runs it owns the
// device; other requests are told so at once instead of waiting behind it.
//
// The workbench's locks, always taken in this order and never the other way round:
//   1. the control lock of the method runs, or of the trend: starting and stopping their threads, which are
//      joined under it (the threads themselves never take it);
//   2. the device lock (here), which also guards which method run holds the device;
//   3. the method run's own state (MethodRuns), then the trend's samples (TrendFeed);
//   4. the event hub's (EventHub), which calls nothing.
// A method run holds the device for its whole run without holding the device lock (its prompts wait for the
// engineer); every other user takes the device lock and finds the device held, so none waits behind a run.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/stop_signal.h"
#include "tools/qirhost/web/event_hub.h"

namespace qirhost {
class DeviceSession;
class ValueDisplay;
class ConfigurationDownload;
struct Assignment;
struct DownloadOrder;
}  // namespace qirhost

namespace qirhost::web {

// A request the page or a script got wrong, answered with a 4xx status and the message.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message, Json details = Json::object())
      : std::runtime_error(message), status_(status), details_(std::move(details)) {}
  int status() const { return status_; }
  const Json& details() const { return details_; }

 private:
  int status_;
  Json details_;
};

// The answer to a request that needs the device while a method run holds it: 409.
RequestError method_is_running();

// RequestError 400 naming the languages there are when `language` is none of them.
void check_requested_language(const std::string& language);

struct WorkbenchOptions {
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string offline;  // a data set FILE: no device
  AuditOptions audit;
  std::string history;  // the history database; empty: the default one
  // A prompt of a method run waits this long for an answer while nobody watches the run (no page open, no
  // script asking after it) before the run is cancelled through its abort methods.
  double prompt_timeout = 60;
  double refresh = 0;         // the dynamic values' refresh period in seconds instead of the one held; 0: as held
  double static_refresh = 0;  // the same for the static values
};

class LiveFeed;
class MethodRuns;
class TrendFeed;

class Workbench {
 public:
  // Opens the device (or reads the data set) before the server starts: a device that cannot be reached is
  // the command's failure, not a page's.
  // `stopping`: the server's own stop (on the command line, Ctrl-C or SIGTERM): a method running then ends
  // through its abort methods, with that stop's status.
  Workbench(const HostOptions& globals, const WorkbenchOptions& options, EventHub& events, StopSignal& stopping);
  const HostOptions& globals() const { return globals_; }
  StopSignal& stopping() { return stopping_; }
  ~Workbench();

  bool online() const { return device_ != nullptr; }

  Json identity(const std::string& language);
  // The menus the page offers: the online (or offline) root menu's tree of menus, and the host's standard
  // entries by what they are for.
  Json menu_tree(const std::string& language);
  // A menu with its entries resolved: each variable with label, value, unit, type, range or entries,
  // handling, validity and help; sub-menus nested; methods with their validity. `fresh`: its values are
  // read from the device again, not taken from what the host holds.
  Json menu(const std::string& name, const std::string& language, bool fresh = false);
  Json item(const std::string& name, const std::string& language);
  // Reads the variables from the device again; answers them as `item` does.
  Json read(const std::vector<std::string>& names, const std::string& language);
  // {"values": {NAME: TEXT, ...}, "confirm": bool, "reason": TEXT}: checked whole, then written in order,
  // read back and kept in the audit trail as `qirhost write` does; offline the values are only held.
  Json write(const Json& request);
  // Why a change is made, as the trail keeps it: the request's "reason", else the workbench's --reason.
  // RequestError 400 for one the trail cannot take.
  std::string reason_of(const Json& request) const;
  Json status(const std::string& language);
  // {"values": {NAME: TEXT, ...}, "menu": NAME, "lang": L}: each value checked as a write would check it,
  // nothing sent: {"values": [{name, ok, said}]} and, with "menu", its variables ("items") as they would be
  // with these values held.
  Json check(const Json& request);
  // The configuration report as one printable HTML page, as `qirhost report --html` makes it.
  std::string report_page(const std::string& language);
  // The methods an engineer starts by hand: those the menus list, and the loop test and leaving a fixed
  // current by name; never what the component runs for itself (around an edit or a read, on an abort).
  std::vector<std::string> offered_methods();
  // The component's icons as PNG: "device" or "manufacturer".
  std::string icon(const std::string& which);

  MethodRuns& methods() { return *methods_; }
  TrendFeed& trend() { return *trend_; }
  LiveFeed& live() { return *live_; }

  // The device's configuration as a data set file (JSON text), read as `qirhost upload` reads it.
  std::string upload_data_set();
  // Each value of the data set against the device: {"rows": [...], "differences": N}.
  Json compare_data_set(const Json& file, const std::string& language);
  // Writes the data set to the device as `qirhost download` does: {"rows": [...], "status": ...}.
  // With `dry_run` only the plan, with the question the page asks before it writes: nothing is sent.
  Json download_data_set(const Json& file, bool all, const std::string& language, const std::string& reason = {},
                         bool dry_run = false);
  // The held data set offline, as a file.
  std::string offline_data_set();
  // The latest `at_most` entries of the audit trail before entry `before` (all when none), and whether
  // older ones are left.
  Json audit_entries(std::size_t at_most, std::optional<std::int64_t> before = std::nullopt);
  Json history(const std::vector<std::string>& variables, const std::string& since, const std::string& until);

  // Stops what runs (a method through its abort path, the trend) before the server ends.
  void stop();

  // The device for one request, held until the lock goes; RequestError 409 while a method run holds it.
  std::unique_lock<std::mutex> hold_device();
  // The device when nobody holds it now, else an empty lock: a trend sample is skipped, never waited for.
  std::unique_lock<std::mutex> device_if_free();
  // A method run holds the device from its start (with hold_device()'s lock, so that nothing comes between
  // its check and its run) to its end.
  void give_device_to_method(const std::unique_lock<std::mutex>& held);
  void take_device_from_method();

  // The device, for whoever holds it as above.
  DeviceSession* device() { return device_.get(); }
  qirhart::Session& host();
  hart::Definitions& definitions();
  EventHub& events() { return events_; }
  std::optional<store::Store*> trail();
  // Where the workbench's audit trail and history are kept, as its options name them.
  store::Location record_location() const;
  const WorkbenchOptions& options() const { return options_; }

 private:
  void forget_status();
  void read_shown(const std::vector<std::wstring>& menus);
  // Reads the variables again; what the device does not give keeps the value and time it had, and the
  // failure is RequestError 502 or 504 (no answer) with the reason.
  void read_again(const std::vector<std::wstring>& variables);
  Json header(const std::string& language, hart::Definitions& shown_in, ValueDisplay& display);
  Json described(const std::wstring& name, const std::string& language, hart::Definitions& shown_in,
                 ValueDisplay& display);
  Json write_online(const Json& values, bool confirm, const std::string& reason, bool dry_run,
                    const std::string& language);
  Json write_offline(const Json& values, bool dry_run, const std::string& language);
  // What a write would send and ask before it is sent ("dry_run"); the download's likewise.
  Json write_plan(const std::vector<Assignment>& assignments, const std::vector<std::string>& warnings,
                  const std::string& language);
  Json download_plan(ConfigurationDownload& download, const DownloadOrder& order, bool device_id_differs,
                     const std::string& language);
  // Offline: the text as the variable keeps it; RequestError 400 for one that cannot be held.
  host::Variant offline_value(const std::wstring& name, const std::string& text);
  // Why the variable does not take the value offline, in the words `offline set` uses, in `language`.
  std::optional<std::string> offline_refusal(const std::wstring& name, const host::Variant& value,
                                             const std::string& language);
  host::WText known_item_named(const std::string& name, std::int16_t kind);
  // Takes the host's own settings out of `typed`, checked as the component checks them (RequestError 400
  // or 422 naming the value); keep_host_settings() then keeps them and tells the pages.
  std::vector<std::pair<std::wstring, host::Variant>> host_settings(std::vector<TypedValue>& typed);
  Json keep_host_settings(const std::vector<std::pair<std::wstring, host::Variant>>& settings);
  DataSet fresh_configuration();
  // The variable of that name; RequestError 404 with the closest names when there is none.
  std::wstring known_variable(const std::string& name);

  const HostOptions& globals_;
  StopSignal& stopping_;
  WorkbenchOptions options_;
  EventHub& events_;
  // What the device session and the jobs on it tell goes to every page as well as where the program's
  // notices go.
  PageNotices page_notices_;
  TeeNotices told_;
  HostOptions session_options_;
  std::mutex device_lock_;
  bool method_holds_device_ = false;  // guarded by device_lock_
  std::unique_ptr<DeviceSession> device_;
  hart::ValueStore connected_values_;  // what the host held once the device was identified
  std::unique_ptr<OfflineSession> offline_;
  std::optional<DataSet> data_set_;            // offline: the data set as opened
  std::set<std::wstring> edited_;              // offline: the values edited since
  std::unique_ptr<qirhart::Session> scratch_;  // for comparing data sets: never the device's session
  std::unique_ptr<store::Store> trail_;
  std::unique_ptr<MethodRuns> methods_;
  std::unique_ptr<TrendFeed> trend_;
  std::unique_ptr<LiveFeed> live_;
};

}  // namespace qirhost::web
