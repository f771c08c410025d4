/*
 * Answers a page's requests about one device as JSON, working either on a connected device or on a
 * data set loaded without one. The JSON requests here share one pattern: check the language, take
 * the device lock, bring the host's value store up to date where needed, then build the answer
 * from that store. The store is shared by the requests, so a read for one page changes what the
 * next one finds held. A running method takes the device over by a flag beside the lock; requests
 * are refused until it gives the device back, except that the status may then be answered from
 * held values.
 */
#include "tools/qirhost/web/workbench.h"

#include <algorithm>

#include "hart/universal_commands.h"
#include "qirhart/item_views.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/device_health.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/item_description.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/live_values.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/refresh_settings.h"
#include "tools/qirhost/engine/report_job.h"
#include "tools/qirhost/engine/shown_reads.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/value_relations.h"
#include "tools/qirhost/web/live_feed.h"
#include "tools/qirhost/web/method_runs.h"
#include "tools/qirhost/web/picture_png.h"
#include "tools/qirhost/web/trend_feed.h"

namespace qirhost::web {
namespace {

using qirhart::utf8;

// The standard entries the component names for the host's own functions, by what the page offers them for.
struct StandardEntry {
  // Handed to StdMenuEntry in menu_tree, which answers the name of the component's menu for it, or
  // an empty name when there is none.
  int id;
  const char* entry;
};
// Printing is the online or the offline printed configuration; the status display is the host's own view.
constexpr const wchar_t* kMenusBesideTheRoot[] = {L"menu_Diagnosis", L"menu_Lock", L"menu_Reset"};
// Both print entries stand here, but menu_tree passes over id 2 with a device and id 3 offline, so
// an answer holds at most one of them. The order here is the order of the answer's "standard"
// list.
constexpr StandardEntry kStandardEntries[] = {{1, "upload"}, {3, "print"},       {2, "print"},      {4, "observe"},
                                              {6, "status"}, {11, "simulation"}, {12, "connection"}};

// A menu as nested JSON: variables described, sub-menus nested, methods with their validity.
class MenuJson : public MenuVisitor {
 public:
  // With `menus_only` the children go under "menus" instead of "entries", and variables and
  // methods are dropped before `describe` is called, so a caller that wants the bare tree may pass
  // a stub.
  MenuJson(std::function<Json(const host::WText&)> describe, qirhart::Session& host, std::string language,
           bool menus_only)
      : describe_(std::move(describe)), host_(host), language_(std::move(language)), menus_only_(menus_only) {}

  // Opens a menu on top of the stack; whatever the walk reports next goes into it until the
  // matching leave.
  void enter(const host::WText& name, const std::optional<host::WText>& label, int) override {
    Json menu{{"kind", "menu"}, {"name", utf8(name)}, {"label", label_or_name(label, name, language_)}};
    menu[menus_only_ ? "menus" : "entries"] = Json::array();
    open_.push_back(std::move(menu));
  }
  // Closes the innermost menu and hands it to its parent. For a root holding A: enter root, enter
  // A, leave A puts A into the root's array, leave root puts the root into `result`. Each enter
  // needs its leave, or a menu stays on the stack and `result` is never set.
  void leave(const host::WText&, int) override {
    Json done = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
      result = std::move(done);
    } else {
      open_.back()[menus_only_ ? "menus" : "entries"].push_back(std::move(done));
    }
  }
  void variable(const host::WText& name, const qirhart::MenuItemState& entry, int) override {
    if (menus_only_) return;
    Json described = describe_(name);
    // Belongs to the entry in this menu, not to the variable as such, and is set after the
    // description so that it replaces any value of that key there.
    described["read_only"] = qirhart::qualified(entry, 1);
    open_.back()["entries"].push_back(std::move(described));
  }
  void method(const host::WText& name, int) override {
    if (menus_only_) return;
    // The state may be missing; the method is then still listed and counts as valid. Only a state
    // that says so makes it invalid.
    auto method = qirhart::computed_state<qirhart::MethodState>(host_, name, host::kMethodRef);
    open_.back()["entries"].push_back({{"kind", "method"},
                                       {"name", utf8(name)},
                                       {"label", label_or_name(method ? method->label : std::nullopt, name, language_)},
                                       {"valid", !method || method->valid}});
  }

  Json result;

 private:
  std::function<Json(const host::WText&)> describe_;
  qirhart::Session& host_;
  std::string language_;
  bool menus_only_;
  // The menus entered and not yet left, outermost first; the last one is being filled.
  std::vector<Json> open_;
};

// Looks for the name in the menu itself and then in everything below it. It follows "menus" only,
// so it fits trees built with `menus_only`; in a menu with "entries" it would see no further than
// the top.
bool in_tree(const Json& menu, const std::string& name) {
  if (menu.value("name", "") == name) return true;
  const auto below = menu.find("menus");
  return below != menu.end() &&
         std::any_of(below->begin(), below->end(), [&](const Json& m) { return in_tree(m, name); });
}

// An unknown name becomes a 404 here; left as BadInput, it would reach the page as a 400.
host::WText known_item(qirhart::Session& host, const std::string& name, std::int16_t kind,
                       const std::string& language) {
  try {
    return existing_item(host, name, kind, language);
  } catch (const BadInput& error) {
    throw RequestError(404, error.what());
  }
}

}  // namespace

RequestError method_is_running() { return RequestError(409, "a method is running: answer or abort it first"); }

// The requests call this before they take the device lock, so a language the host does not have is
// refused without waiting for another request to finish.
void check_requested_language(const std::string& language) {
  try {
    check_language(language);
  } catch (const BadInput& error) {
    throw RequestError(400, error.what());
  }
}

Workbench::Workbench(const HostOptions& globals, const WorkbenchOptions& options, EventHub& events,
                     StopSignal& stopping)
    : globals_(globals),
      stopping_(stopping),
      options_(options),
      events_(events),
      page_notices_(events),
      told_(globals.told(), page_notices_),
      session_options_(globals) {
  // Must come before either session is built: both are made from these options, and through
  // `told_` their notices get to the page's events as well.
  session_options_.notices = &told_;
  if (!options.offline.empty()) {
    // Device options beside a data set are refused rather than silently ignored.
    if (device_options_given(options.device, options.pcap, options.delays))
      throw BadInput("--offline works on a data set without a device: no device options with it");
    // On this path `device_` and `trail_` stay empty. The rest of the class tells online from
    // offline by testing `device_`.
    offline_ = std::make_unique<OfflineSession>(session_options_);
    data_set_ = offline_->load(options.offline);
    // The header names the device the data set was read from, as a device's identity names it.
    hold_data_set_identity(offline_->values(), data_set_->device);
  } else {
    // A trail that cannot be kept stops the workbench before anything is sent.
    trail_ = open_audit(options.audit);
    device_ = std::make_unique<DeviceSession>(session_options_, options.device, options.pcap, options.delays);
    hold_default_refresh(device_->values());
    connected_values_ = device_->values();
  }
  // These three are given the workbench itself, so they come last: host() needs one of the two
  // sessions to be there.
  methods_ = std::make_unique<MethodRuns>(*this);
  trend_ = std::make_unique<TrendFeed>(*this);
  live_ = std::make_unique<LiveFeed>(*this, options.refresh, options.static_refresh);
}

// The method runs and the feeds refer back to this object, so they are stopped while its members
// still exist.
Workbench::~Workbench() { stop(); }

// Runs again from the destructor after an explicit call, so stopping the method runs and halting
// the feeds must each bear being done twice.
void Workbench::stop() {
  if (methods_) methods_->stop();
  if (trend_) trend_->halt();
  if (live_) live_->halt();
}

// The constructor fills exactly one of the two sessions, so when there is no device the offline
// one is there.
qirhart::Session& Workbench::host() { return device_ ? device_->host() : offline_->host(); }
hart::Definitions& Workbench::definitions() {
  // The cast gives both arms of the conditional one type.
  return device_ ? static_cast<hart::Definitions&>(device_->definitions()) : offline_->definitions();
}
store::Location Workbench::record_location() const {
  return qirhost::record_location(options_.audit.store, options_.audit.file, options_.history);
}

// Nothing when no trail is kept, as offline; otherwise a pointer the workbench still owns, which
// the caller must not delete.
std::optional<store::Store*> Workbench::trail() {
  if (!trail_) return std::nullopt;
  return trail_.get();
}

// Waits for a request that has the device, but not for a method: the flag is tested once the lock
// is held, and when it is set the lock is released by the throw and the caller gets a 409. The
// caller keeps the returned lock for as long as it uses the host or its values.
std::unique_lock<std::mutex> Workbench::hold_device() {
  std::unique_lock lock(device_lock_);
  if (method_holds_device_) throw method_is_running();
  return lock;
}

// Neither waits nor throws. When another holds the lock or a method has the device, the lock comes
// back not owned, so the caller must test owns_lock() before touching anything.
std::unique_lock<std::mutex> Workbench::device_if_free() {
  std::unique_lock lock(device_lock_, std::try_to_lock);
  if (lock.owns_lock() && method_holds_device_) lock.unlock();
  return lock;
}

// The caller shows its lock as proof that nobody else is using the device; a lock of another
// mutex, or one device_if_free() returned not owned, is a logic_error. The flag outlasts that
// lock: once it is released, requests are refused until take_device_from_method().
void Workbench::give_device_to_method(const std::unique_lock<std::mutex>& held) {
  if (held.mutex() != &device_lock_ || !held.owns_lock()) throw std::logic_error("the device is not held");
  method_holds_device_ = true;
}

// Takes the lock itself, so a thread that already holds the device must not call it: the mutex is
// not recursive, and it would wait for itself.
void Workbench::take_device_from_method() {
  std::lock_guard lock(device_lock_);
  method_holds_device_ = false;
}

// For answers that may be incomplete: a failure only sends the page a message, and the caller goes
// on with what is held. The caller holds the device. Offline there is nothing to read.
void Workbench::read_shown(const std::vector<std::wstring>& menus) {
  if (!device_) return;
  ValueDisplay display(*device_);
  if (auto failure = read_what_is_shown(*device_, display, menus, {}))
    events_.publish("message", {{"text", "not all values were read: " + *failure}});
}

namespace {

// What a read that failed dropped gets back what the host had, with the time it was read then.
void keep_unread(hart::ValueStore& values, const std::vector<std::wstring>& names, const hart::ValueStore& before) {
  // Names the read did bring keep their new value. With a, b and c dropped and the read failing
  // after a, a stays new while b and c get their old values back, if they had any.
  for (const auto& name : names)
    if (!values.contains(name) && before.contains(name)) values.set(name, before.get(name));
}

}  // namespace

// Needs a device, and the caller holding it. The values are dropped first, so that what is held
// afterwards was brought by this read; on an UploadFailure the old ones return and the request
// fails, so old values are not answered as new.
void Workbench::read_again(const std::vector<std::wstring>& variables) {
  // A copy, since the next line erases from the store itself.
  const hart::ValueStore before = host().values();
  for (const auto& name : variables) host().values().erase(name);
  try {
    read_with_context(*device_, variables, {}, [](const std::wstring&) {});
  } catch (const UploadFailure& failure) {
    keep_unread(host().values(), variables, before);
    throw live_->read_failure(failure.what());
  }
}

// The status is read afresh for every look at it: it is what changes while the page is open.
void Workbench::forget_status() {
  // Once these are gone, a status read that fails leaves no old value to be taken for a current
  // one; identity() then shows write protection as an empty text unless the read got that far.
  for (const wchar_t* name : status_variables()) host().values().erase(name);
  host().values().erase(L"write_protect");
}

// Describes what the host holds and asks the device for nothing; a caller that wants new values
// reads them first. `shown_in` and `display` carry the page's language.
Json Workbench::described(const std::wstring& name, const std::string& language, hart::Definitions& shown_in,
                          ValueDisplay& display) {
  Json entry{{"kind", "variable"}, {"name", utf8(name)}};
  const Json attributes = variable_attributes(host(), shown_in, display, name, language);
  for (const auto& [key, value] : attributes.items())
    if (key != "display_format") entry[key] = value;
  if (entry.value("type", "") == "packed ASCII" || entry.value("type", "") == "ASCII")
    entry["length"] = entry.value("size", 0);
  // A variable not held is still described, with an empty "value" and a null "raw", so the page
  // can list it before it has been read.
  const bool held = host().values().contains(name);
  entry["value"] = held ? display.show(name).value : "";
  // A lock code's value is the device's secret: the page gets it as it shows it, hidden.
  entry["raw"] = held && !audit::is_secret(utf8(name)) ? json_value(host().values().get(name)) : Json(nullptr);
  // When the host read it from the device; a value the host holds itself was never read.
  auto state = qirhart::computed_state<qirhart::VariableState>(host(), name, host::kVariableRef);
  // Null in three cases: the variable is not held, its state cannot be computed, or the host holds
  // the value itself.
  entry["read_at"] = held && state && !held_by_host(*state) ? live_->read_at(name) : Json(nullptr);
  entry["dynamic"] = state && changes_by_itself(*state);
  return entry;
}

// Answers even when the device reads only partly: each failed read below is caught and becomes a
// message or an unknown verdict. The reads come before the lines, the texts and the header, which
// are all built from the store.
Json Workbench::identity(const std::string& language) {
  check_requested_language(language);
  auto lock = hold_device();
  live_->use_language(language);
  Json out{{"online", online()}, {"languages", host_languages()}};
  out["icons"] = {{"device", "/api/icons/device.png"}, {"manufacturer", "/api/icons/manufacturer.png"}};
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  if (device_) {
    read_shown({kHeaderMenu});
    std::vector<std::wstring> live;
    // Only what the header menu did not bring is asked for: with A and B kept live and A on the
    // menu and read, just B is read here.
    for (const auto& name : live_->header_live())
      if (!host().values().contains(name)) live.push_back(name);
    if (!live.empty()) {
      try {
        read_with_context(*device_, live, {}, [](const std::wstring&) {});
      } catch (const UploadFailure& failure) {
        events_.publish("message", {{"text", std::string("not all values were read: ") + failure.what()}});
      }
    }
    out["link"] = device_->describe();
    VariableAccess access(*device_);
    forget_status();
    try {
      read_status(*device_, access);
      out["verdict"] = verdict_text(device_health(host(), language).verdict);
    } catch (const DeviceRefusal& refusal) {
      // Caught here because a refusal that got out would turn the whole answer into a 502, and the
      // page would lose the identity over its verdict.
      out["verdict"] = "unknown";
      out["verdict_detail"] = refusal.what();
    }
  } else {
    out["link"] = "offline";
    out["data_set"] = {{"file", options_.offline}, {"created", data_set_->created}, {"source", data_set_->source}};
  }
  Json lines = Json::array();
  for (int number : {hart::kReadUniqueIdentifier, hart::kReadTagDescriptorDate}) {
    auto command = definitions().command(number, host().values());
    if (!command) continue;
    // Starts at the third item of the reply; a reply of two items or fewer adds no lines.
    for (std::size_t i = 2; i < command->reply.size(); ++i) {
      const auto& item = command->reply[i];
      // Only items that name a variable have a value to show.
      if (item.constant || item.variable.empty()) continue;
      const Shown shown = display.show(item.variable);
      lines.push_back({{"name", shown.name}, {"label", shown.label}, {"value", shown.value}, {"unit", shown.unit}});
    }
  }
  out["lines"] = lines;
  // Empty when the value is not held, whereas the device id below is then null and a revision is
  // left out altogether.
  auto text = [&](const wchar_t* name) {
    return host().values().contains(name) ? display.show(name).value : std::string();
  };
  out["manufacturer"] = text(L"manufacturer_id");
  out["device_type"] = text(L"device_type");
  out["device_id"] = host().values().contains(L"device_id") ? json_value(host().values().get(L"device_id")) : Json();
  out["tag"] = text(L"tag");
  Json revisions = Json::object();
  for (const auto& [key, name] :
       {std::pair{"universal", L"universal_revision"}, std::pair{"transmitter", L"transmitter_revision"},
        std::pair{"software", L"software_revision"}})
    if (host().values().contains(name)) revisions[key] = json_value(host().values().get(name));
  out["revisions"] = revisions;
  out["write_protect"] = text(L"write_protect");
  out["header"] = header(language, shown_in, display);
  out["refresh"] = live_->refresh_json();
  out["link_state"] = live_->link_json();
  return out;
}

// The component's header menu, then the header's other live values; each says whether it is kept live.
Json Workbench::header(const std::string& language, hart::Definitions& shown_in, ValueDisplay& display) {
  // The menu's variables keep their order and the live ones not among them follow. With A, B on
  // the menu and B, C live, the answer lists A, B, C, and "live" is false, true, true.
  std::vector<std::wstring> names = variables_shown(host(), {kHeaderMenu});
  const auto& live = live_->header_live();
  for (const auto& name : live)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  Json entries = Json::array();
  for (const auto& name : names) {
    Json entry = described(name, language, shown_in, display);
    entry["live"] = std::find(live.begin(), live.end(), name) != live.end();
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Starts no read of its own: labels and validity follow from the values held when the page asks.
Json Workbench::menu_tree(const std::string& language) {
  check_requested_language(language);
  auto lock = hold_device();
  const host::WText root = device_ ? L"root_menu" : L"offline_root_menu";
  MenuJson tree([](const host::WText&) { return Json(); }, host(), language, true);
  walk_menu(host(), root, tree);
  // The device's own menus no other menu lists: what the status points to, its lock and its reset.
  if (device_)
    for (const wchar_t* extra : kMenusBesideTheRoot) {
      // Passed over when the component lacks the menu or the tree already holds it. The tree grows
      // as the loop goes, so an extra menu found below an earlier extra is not listed twice
      // either.
      if (!host().item(extra, host::kMenuRef) || in_tree(tree.result, utf8(extra))) continue;
      MenuJson beside([](const host::WText&) { return Json(); }, host(), language, true);
      walk_menu(host(), extra, beside);
      tree.result["menus"].push_back(std::move(beside.result));
    }
  Json standard = Json::array();
  host::IKernelInformation& identity = host().identity();
  for (const auto& [id, entry] : kStandardEntries) {
    // Of the two printed configurations only the one that fits is kept: id 3 with a device, id 2
    // offline.
    if (id == (device_ ? 2 : 3)) continue;
    const host::WText menu = identity.StdMenuEntry(id);
    if (menu.empty()) continue;
    auto state = qirhart::computed_state<qirhart::MenuState>(host(), menu, host::kMenuRef);
    // An entry whose menu the host cannot give a state for is still listed, with "exists" false.
    standard.push_back({{"entry", entry},
                        {"menu", utf8(menu)},
                        {"label", label_or_name(state ? state->label : std::nullopt, menu, language)},
                        {"exists", state.has_value()}});
  }
  // Every method, menu or not (the loop test is reached by name), valid or not under the values held, and
  // whether the page offers it; offline none is, there is no device to run it on.
  const std::vector<std::string> offered = device_ ? offered_methods() : std::vector<std::string>{};
  Json methods = Json::array();
  std::vector<const qirhart::Session::Item*> items;
  for (const auto& item : host().items())
    if (item.kind == host::kMethodRef) items.push_back(&item);
  // Sorted by name and not by label, so the order is the same in every language.
  std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const auto* item : items) {
    auto method = qirhart::computed_state<qirhart::MethodState>(host(), item->name, host::kMethodRef);
    methods.push_back({{"name", utf8(item->name)},
                       {"label", label_or_name(method ? method->label : std::nullopt, item->name, language)},
                       {"valid", !method || method->valid},
                       {"offered", std::find(offered.begin(), offered.end(), utf8(item->name)) != offered.end()}});
  }
  return {
      {"root", utf8(root)}, {"tree", tree.result}, {"standard", standard}, {"methods", methods}, {"online", online()}};
}

// Without `fresh` the menu may show values read earlier, and a failed read is only a message. With
// it, a failed read fails the request.
Json Workbench::menu(const std::string& name, const std::string& language, bool fresh) {
  check_requested_language(language);
  auto lock = hold_device();
  const host::WText menu = known_item(host(), name, host::kMenuRef, globals_.language);
  if (fresh && device_) {
    // Read again or an error: never what was read before, as if it were fresh.
    const std::vector<std::wstring> shown = variables_shown(host(), {menu});
    // Copied before the values are dropped, so that a failure can put back what was not read
    // again.
    const hart::ValueStore before = host().values();
    for (const auto& variable : shown) host().values().erase(variable);
    ValueDisplay reading(*device_);
    if (auto failure = read_what_is_shown(*device_, reading, {menu}, {})) {
      keep_unread(host().values(), shown, before);
      throw live_->read_failure("not all values were read: " + *failure);
    }
  }
  // Also runs after a fresh read. Here a failure no longer stops the answer.
  read_shown({menu});
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  // The description refers to this function's locals, so the visitor must not outlive the call.
  // The walk comes after the reads and so works on the values they brought.
  MenuJson view([&](const host::WText& variable) { return described(variable, language, shown_in, display); }, host(),
                language, false);
  walk_menu(host(), menu, view);
  return view.result;
}

// Finds an item of whatever kind and describes it from what the host holds, without a read; an
// unknown name is a 404.
Json Workbench::item(const std::string& name, const std::string& language) {
  check_requested_language(language);
  auto lock = hold_device();
  DescribedItem item;
  try {
    item = find_any_item(host(), name, globals_.language);
  } catch (const BadInput& error) {
    throw RequestError(404, error.what());
  }
  qirhart::SessionDefinitions shown_in(host(), language);
  return describe_item(host(), shown_in, item, language, true);
}

Json Workbench::read(const std::vector<std::string>& names, const std::string& language) {
  check_requested_language(language);
  auto lock = hold_device();
  std::vector<std::wstring> wanted;
  // Every name is resolved before anything is dropped or read, so one unknown name refuses the
  // request and leaves the values as they were. The answer keeps the order asked for, and a name
  // given twice appears twice.
  for (const auto& name : names) wanted.push_back(known_item(host(), name, host::kVariableRef, globals_.language));
  // Offline the values of the data set are answered as they are held.
  if (device_) read_again(wanted);
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  Json items = Json::array();
  for (const auto& name : wanted) items.push_back(described(name, language, shown_in, display));
  return {{"items", items}};
}

// Offline is refused with a 409. While a method runs, the status last held is answered with "held"
// set; when none is held either, the 409 of hold_device() goes on to the page.
Json Workbench::status(const std::string& language) {
  check_requested_language(language);
  if (!device_) throw RequestError(409, "offline: there is no device to ask for its status");
  // Declared outside the try so that the lock, once taken, lasts until the answer is built.
  std::unique_lock<std::mutex> lock;
  try {
    lock = hold_device();
  } catch (const RequestError&) {
    // A method holds the device: its own replies carry the status bytes, as held.
    if (auto held = live_->held_status(language)) {
      (*held)["held"] = true;
      return *held;
    }
    throw;
  }
  live_->use_language(language);
  // Comes after the held answer above, which needs these values, and before the read, so that the
  // answer shows only what the device says now.
  forget_status();
  try {
    // The status event, should the verdict change, goes out with the replies (LiveFeed).
    Json shown = status_display_json(*device_, language);
    shown["read_at"] = live_->read_at(L"device_status");
    return shown;
  } catch (const DeviceRefusal& refusal) {
    // Here the status is the whole answer, so a refusal fails the request; identity() answers
    // "unknown" instead.
    throw live_->read_failure(refusal.what());
  }
}

// Takes no device lock, so the pictures can be had while a method runs; they come from the
// component's identity, offline too. The routes let only the two names through, so the 404 is for
// other callers.
std::string Workbench::icon(const std::string& which) {
  host::IKernelInformation& identity = host().identity();
  if (which == "device") return png_of(identity.DeviceIcon());
  if (which == "manufacturer") return png_of(identity.ManufacturerIcon());
  throw RequestError(404, "no icon " + which + " (device or manufacturer)");
}

}  // namespace qirhost::web
