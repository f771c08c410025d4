#include "tools/qirhost/web/live_feed.h"

#include <algorithm>

#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/device_health.h"
#include "tools/qirhost/engine/live_values.h"
#include "tools/qirhost/engine/read_plan.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost::web {
namespace {

using Clock = std::chrono::steady_clock;

// How often the thread looks whether a round is due: a change of the settings takes effect within it.
constexpr std::chrono::milliseconds kLook{100};
// A lost link is tried again this often, or at the dynamic period when that is shorter.
constexpr std::chrono::duration<double> kRetry{2.0};

Json time_json(const std::optional<WallTime>& time) { return time ? Json(audit::utc_text(*time)) : Json(nullptr); }

Clock::duration ticks(std::chrono::duration<double> seconds) {
  return std::chrono::duration_cast<Clock::duration>(seconds);
}

}  // namespace

LiveFeed::LiveFeed(Workbench& workbench, double dynamic_every, double static_every)
    : workbench_(workbench), given_(dynamic_every), given_static_(static_every) {
  if (!workbench_.online()) return;
  DeviceSession& device = *workbench_.device();
  periods_ = refresh_periods(device.values());
  header_live_ = header_live_variables(device.host(), device.definitions());
  watch_ = std::make_unique<ExchangeWatch>(device);
  for (const wchar_t* name : status_variables())
    if (device.values().contains(name)) status_seen_.set(name, device.values().get(name));
  watch_->listen([this](int, const hart::Exchange& exchange) { exchanged(exchange); });
  thread_ = std::thread([this] { run(); });
}

LiveFeed::~LiveFeed() { halt(); }

void LiveFeed::halt() {
  {
    std::lock_guard lock(mutex_);
    halted_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LiveFeed::use_language(const std::string& language) {
  std::lock_guard lock(mutex_);
  // The status is made in it at the next reply.
  if (languages_.insert(language).second) status_bytes_.clear();
}

void LiveFeed::settings_changed() {
  if (!watch_) return;
  {
    std::lock_guard lock(mutex_);
    periods_ = refresh_periods(workbench_.device()->values());
    given_ = 0;
    given_static_ = 0;
    next_dynamic_ = Clock::now() + ticks(periods_.dynamic);
    next_static_ = Clock::now() + ticks(periods_.fixed);
  }
  workbench_.events().publish("refresh", refresh_json());
}

Json LiveFeed::refresh_json() const {
  std::lock_guard lock(mutex_);
  return {{"dynamic", dynamic_period().count()},
          {"static", static_period().count()},
          {"given", given_ > 0},
          {"static_given", given_static_ > 0}};
}

std::chrono::duration<double> LiveFeed::dynamic_period() const {
  return given_ > 0 ? std::chrono::duration<double>(given_) : periods_.dynamic;
}

std::chrono::duration<double> LiveFeed::static_period() const {
  return given_static_ > 0 ? std::chrono::duration<double>(given_static_) : periods_.fixed;
}

Json LiveFeed::link_json() const {
  if (!watch_) return nullptr;
  const LinkHealth link = watch_->link();
  return {{"lost_since", time_json(link.lost_since)},
          {"last_answer", time_json(link.last_answer)},
          {"error", link.failure},
          {"silent", link.silent}};
}

Json LiveFeed::read_at(const std::wstring& variable) const {
  return watch_ ? time_json(watch_->read_at(variable)) : Json(nullptr);
}

RequestError LiveFeed::read_failure(const std::string& reason) const {
  const LinkHealth link = watch_ ? watch_->link() : LinkHealth{};
  if (!link.lost()) return RequestError(502, reason, {{"link", link_json()}});
  return RequestError(link.silent ? 504 : 502, "not read: " + link.failure, {{"link", link_json()}});
}

std::optional<Json> LiveFeed::held_status(const std::string& language) const {
  std::lock_guard lock(mutex_);
  auto found = status_.find(language);
  if (found == status_.end()) return std::nullopt;
  return found->second;
}

// On the thread that exchanged, the device held by it.
void LiveFeed::exchanged(const hart::Exchange& exchange) {
  DeviceSession& device = *workbench_.device();
  const LinkHealth link = watch_->link();
  // The status bytes as the reply carries them: the device status in every reply, the others in those
  // whose layout has them. A method's run stores its replies into the host's values only after this.
  const auto& names = status_variables();
  if (exchange.outcome.answered && exchange.failure == hart::LinkFailure::kNone)
    for (const auto& item : exchange.decoded.items)
      if (std::find(names.begin(), names.end(), item.variable) != names.end())
        status_seen_.set(item.variable, item.value);
  std::vector<std::optional<double>> bytes;
  for (const wchar_t* name : names) {
    const host::Variant seen = status_seen_.get(name);
    bytes.push_back(host::is_number(seen) ? std::optional(host::to_double(seen)) : std::nullopt);
  }
  bool link_changed = false;
  std::set<std::string> languages;
  {
    std::lock_guard lock(mutex_);
    if (link.lost() != lost_) {
      lost_ = link.lost();
      link_changed = true;
      // A lost link is tried again soon, whatever the refresh.
      if (lost_) next_dynamic_ = Clock::now() + kLook;
    }
    if (bytes != status_bytes_) {
      status_bytes_ = bytes;
      languages = languages_;
    }
  }
  if (link_changed) workbench_.events().publish("link", link_json());
  if (languages.empty()) return;
  // The status bytes changed: the verdict as this reply leaves it, a method's replies included.
  std::map<std::string, Json> made;
  const Json read_at = this->read_at(L"device_status");
  for (const auto& language : languages) {
    Json shown = held_status_display_json(device, language, status_seen_);
    shown["read_at"] = read_at;
    made[language] = std::move(shown);
  }
  Json told;
  {
    std::lock_guard lock(mutex_);
    for (auto& [language, shown] : made) status_[language] = shown;
    const std::string verdict = made["en"].value("verdict", "");
    if (verdict != verdict_) {
      verdict_ = verdict;
      told = made["en"];
    }
  }
  if (!told.is_null()) workbench_.events().publish("status", told);
}

void LiveFeed::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, kLook, [&] { return halted_; })) return;
    }
    const Due now = due();
    if (!now.dynamic && !now.fixed) continue;
    auto device = workbench_.device_if_free();
    if (!device.owns_lock()) continue;  // a request or a method holds it: at the next look
    if (now.fixed) static_round();
    if (now.dynamic) dynamic_round();
    std::lock_guard lock(mutex_);
    const auto dynamic = dynamic_period();
    if (now.fixed) next_static_ = Clock::now() + ticks(static_period());
    if (now.dynamic)
      next_dynamic_ = Clock::now() + ticks(lost_ ? std::min(kRetry, dynamic.count() > 0 ? dynamic : kRetry) : dynamic);
  }
}

LiveFeed::Due LiveFeed::due() {
  // Nobody looks: nothing is refreshed, and the device is left alone.
  const bool looked_at = workbench_.events().streams() > 0;
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  const auto dynamic = dynamic_period();
  if (!looked_at || !looked_at_) {
    // A page that opens has just read what it shows: the first round comes a period later.
    looked_at_ = looked_at;
    next_dynamic_ = now + ticks(dynamic);
    next_static_ = now + ticks(static_period());
    return {};
  }
  return {.dynamic = (dynamic.count() > 0 || lost_) && now >= next_dynamic_,
          .fixed = static_period().count() > 0 && !lost_ && now >= next_static_};
}

// The values that change by themselves, as the host holds them: the header's, the status bytes and every
// other one a page has shown.
std::vector<std::wstring> LiveFeed::dynamic_names() {
  DeviceSession& device = *workbench_.device();
  std::vector<std::wstring> names = header_live_;
  auto add = [&](const std::wstring& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const wchar_t* name : status_variables()) add(name);
  for (const auto& [name, value] : device.values().all())
    if (kind_of(name) == Kind::kDynamic) add(name);
  return names;
}

LiveFeed::Kind LiveFeed::kind_of(const std::wstring& variable) {
  auto known = kinds_.find(variable);
  if (known != kinds_.end()) return known->second;
  qirhart::Session& host = workbench_.host();
  const Kind kind = held_by_host(host, variable)        ? Kind::kHost
                    : changes_by_itself(host, variable) ? Kind::kDynamic
                                                        : Kind::kStatic;
  return kinds_.emplace(variable, kind).first->second;
}

void LiveFeed::dynamic_round() {
  DeviceSession& device = *workbench_.device();
  const std::vector<std::wstring> names = dynamic_names();
  const ReadPlan plan = plan_reads(device.definitions(), device.values(), names);
  VariableAccess access(device);
  std::set<std::wstring> read;
  for (const auto& planned : plan.reads) {
    try {
      const hart::Exchange exchange = access.send(Route{planned.command, planned.index_variable, planned.index});
      read.insert(exchange.outcome.stored.begin(), exchange.outcome.stored.end());
    } catch (const DeviceRefusal& refusal) {
      // No answer: the link is lost (the watch has told the pages), and the rest would meet the same.
      if (refusal.kind() == DeviceRefusal::Kind::kNoAnswer) break;
    }
  }
  if (read.empty()) return;
  std::set<std::string> languages;
  {
    std::lock_guard lock(mutex_);
    languages = languages_;
  }
  for (const auto& language : languages) {
    qirhart::SessionDefinitions shown_in(device.host(), language);
    ValueDisplay display(device.host(), shown_in);
    Json values = Json::object();
    for (const auto& name : names) {
      if (!read.count(name)) continue;
      const Shown shown = display.show(name);
      values[shown.name] = {{"value", shown.value},
                            {"unit", shown.unit},
                            {"raw", json_value(device.values().get(name))},
                            {"read_at", read_at(name)}};
    }
    workbench_.events().publish("live", {{"lang", language}, {"values", values}});
  }
}

// The other values the host holds from the device, read again; one the device does not give now keeps
// what was read before (with its time), and the pages are told which ones changed.
void LiveFeed::static_round() {
  DeviceSession& device = *workbench_.device();
  std::vector<std::wstring> names;
  for (const auto& [name, value] : device.values().all())
    if (kind_of(name) == Kind::kStatic) names.push_back(name);
  const hart::ValueStore before = device.values();
  for (const auto& name : names) device.values().erase(name);
  try {
    read_with_context(device, names, {}, [](const std::wstring&) {});
  } catch (const UploadFailure&) {
    // what was not read keeps its value, below
  }
  Json changed = Json::array();
  for (const auto& name : names) {
    if (!device.values().contains(name))
      device.values().set(name, before.get(name));
    else if (!host::equal_values(device.values().get(name), before.get(name)))
      changed.push_back(qirhart::utf8(name));
  }
  if (!changed.empty()) workbench_.events().publish("values", {{"names", changed}});
}

}  // namespace qirhost::web
