#include "tools/qirhost/engine/trend_sampler.h"

#include <algorithm>

#include "host/values.h"
#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/refresh_settings.h"

namespace qirhost {
namespace {

constexpr int kTrendMenuEntry = 4;
constexpr std::chrono::duration<double> kFallbackInterval{5.0};

bool holds_number(hart::TypeKind kind) {
  switch (kind) {
    case hart::TypeKind::Float:
    case hart::TypeKind::Integer:
    case hart::TypeKind::Unsigned:
    case hart::TypeKind::Enumerated:
    case hart::TypeKind::BitEnumerated:
    case hart::TypeKind::Index: return true;
    default: return false;
  }
}

// Only direct entries that refer to variables count; a submenu is not entered. A menu whose state
// cannot be computed gives an empty list, not an error.
std::vector<std::wstring> menu_variables(qirhart::Session& host, const std::wstring& menu) {
  std::vector<std::wstring> names;
  auto state = qirhart::computed_state<qirhart::MenuState>(host, menu, host::kMenuRef);
  if (!state) return names;
  for (const auto& entry : state->items)
    if (entry.ref && entry.ref->name && entry.ref->kind == host::kVariableRef) names.push_back(*entry.ref->name);
  return names;
}

}  // namespace

std::wstring trend_menu(qirhart::Session& host) { return host.identity().StdMenuEntry(kTrendMenuEntry); }

std::vector<std::wstring> trend_variables(DeviceSession& device, const std::wstring& typed) {
  const std::wstring menu = existing_item(device.host(), qirhart::utf8(typed), host::kMenuRef, device.language());
  std::vector<std::wstring> numeric;
  for (const auto& name : menu_variables(device.host(), menu)) {
    auto def = device.definitions().variable(name, device.values());
    if (def && holds_number(def->type.kind)) {
      numeric.push_back(name);
    } else {
      device.notices().notice(qirhart::utf8(name) + " is left out of the trend: it holds no number");
    }
  }
  if (numeric.empty()) throw BadInput("menu " + qirhart::utf8(menu) + " has no variable that holds a number");
  return numeric;
}

std::chrono::duration<double> default_trend_interval(DeviceSession& device) {
  const auto dynamic = refresh_periods(device.values()).dynamic;
  return dynamic.count() > 0 ? dynamic : kFallbackInterval;
}

TrendSampler::TrendSampler(DeviceSession& device, std::vector<std::wstring> variables)
    : device_(device), access_(device), display_(device), variables_(std::move(variables)) {
  // Planned over all names first, to learn which ones no command reads, and again below over the
  // rest, so that plan_ and variables_ name the same variables.
  plan_ = plan_reads(device_.definitions(), device_.values(), variables_);
  if (plan_.unreadable.empty()) return;
  // Values the host holds itself (a header state, a refresh setting) do not change on the device.
  for (const auto& name : plan_.unreadable) {
    device_.notices().notice(qirhart::utf8(name) + " is left out of the trend: no command of the device reads it");
    variables_.erase(std::find(variables_.begin(), variables_.end(), name));
  }
  if (variables_.empty()) throw BadInput("no command of the device reads a variable of the menu");
  plan_ = plan_reads(device_.definitions(), device_.values(), variables_);
}

history::Sample TrendSampler::take(history::Time time) {
  for (const auto& read : plan_.reads) {
    hart::Exchange ex = access_.send(Route{read.command, read.index_variable, read.index});
    warn(read.command, ex.outcome.response_code);
  }
  return sample(time);
}

void TrendSampler::require_carried_by(int command) const {
  // A read that needs an index does not count, even when its command number matches. With command
  // 3, a plan of one plain read of 3 passes; a plan of 3 and 9 throws and names 9.
  for (const auto& read : plan_.reads) {
    if (read.command == command && read.index_variable.empty()) continue;
    throw BadInput("burst frames of command " + std::to_string(command) +
                     " do not carry every variable of the trend (command " + std::to_string(read.command) +
                     " reads some)");
  }
}

std::optional<history::Sample> TrendSampler::take(const hart::Frame& burst, history::Time time) {
  hart::Exchange ex = device_.channel().take_burst(burst, device_.values());
  // A frame that is not taken as an answer leaves here, before the session's follow-up and the
  // warning record see it.
  if (!ex.outcome.answered) return std::nullopt;
  device_.after_exchange(ex);
  warn(burst.command, ex.outcome.response_code);
  return sample(time);
}

// The last code is kept per command, 0 included, so a warning that clears and returns is told
// again: the codes 8, 8, 0, 8 give a notice for the first and the last.
void TrendSampler::warn(int command, int code) {
  auto told = warned_.find(command);
  if (code != 0 && (told == warned_.end() || told->second != code)) {
    const std::string text = access_.response_text(command, code);
    device_.notices().notice("command " + std::to_string(command) + " answered " + std::to_string(code) +
                             (text.empty() ? "" : " \"" + text + "\""));
  }
  warned_[command] = code;
}

history::Sample TrendSampler::sample(history::Time time) {
  // Done after the first exchanges, so a unit they brought is not read separately, and before the
  // readings are built, so the first sample can already show its units.
  if (!units_read_) read_missing_units();
  history::Sample sample{time, {}};
  for (const auto& name : variables_) {
    sample.readings.push_back(
        {qirhart::utf8(name), host::to_double(device_.values().get(name)), display_.unit(name, device_.values())});
  }
  return sample;
}

void TrendSampler::read_missing_units() {
  // Set before the reads, so a unit the device refuses is not asked for again with every sample.
  units_read_ = true;
  for (const auto& name : variables_) {
    auto unit = display_.unit_variable(name);
    if (!unit || device_.values().contains(*unit)) continue;
    // A unit variable of one entry names its unit without a value from the device.
    auto def = device_.definitions().variable(*unit, device_.values());
    if (def && def->entries.size() == 1) continue;
    try {
      access_.read(*unit);
    } catch (const std::exception&) {
      // drawn without the unit's text
    }
  }
}

BurstMode::BurstMode(DeviceSession& device, int command) : device_(device), access_(device) {
  // The command number must be in the store before 108 is sent, since the route carries no data of
  // its own. The destructor runs only when the constructor has finished, that is, once both 108
  // and 109 have gone through.
  device_.values().set(L"burst_command_number", static_cast<std::int32_t>(command));
  access_.send(Route{108, {}, {}});
  set(1);
}

BurstMode::~BurstMode() {
  // An exception must not leave a destructor, as it would end the program; a failed switch-off
  // becomes a notice instead.
  try {
    set(0);
  } catch (const std::exception& error) {
    device_.notices().notice(std::string("burst mode may still be on: ") + error.what());
  }
}

void BurstMode::set(int mode) {
  device_.values().set(L"burst_mode_select", static_cast<std::int32_t>(mode));
  access_.send(Route{109, {}, {}});
}

}  // namespace qirhost
