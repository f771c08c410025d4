/*
 * Plays the device's side of a method run from a script and turns the recorded transcript into
 * JSON for tests to compare. The harness constructor gives the service the scripted device, user
 * and transcript, then installs it in the host's session. Each send looks for a planned failure
 * first, then a queued outcome.
 */
#include "tests/support/method_harness.h"

#include <algorithm>
#include <stdexcept>

#include "tools/qirhost/engine/json/event_json.h"

namespace qirtest {

hart::CommandOutcome ScriptedDevice::send(int command, hart::ValueStore& values) {
  if (auto it = std::find(unbuildable_.begin(), unbuildable_.end(), command); it != unbuildable_.end()) {
    // One entry goes per failure, so marking a command twice fails two sends; neither reaches
    // sent_ nor uses up a queued outcome.
    unbuildable_.erase(it);
    throw std::runtime_error("no value for a request item");
  }
  sent_.push_back({command, values});
  hart::CommandOutcome outcome{true, 0, 0, {}, {}, {}};
  if (auto it = script_.find(command); it != script_.end() && !it->second.empty()) {
    outcome = it->second.front();
    it->second.pop_front();
  }
  if (outcome.answered) {
    // Replies are not used up: each answered send stores them again, while a silent one leaves the
    // values alone.
    for (const auto& [name, value] : replies_[command]) {
      values.set(name, value);
      outcome.stored.push_back(name);
    }
  }
  return outcome;
}

MethodHarness::MethodHarness(std::vector<std::string> answers, std::optional<int> cancel_at, std::string language)
    : user(std::move(answers), cancel_at),
      items(host.session()),
      service(host.session().context(), device, items, user, &transcript, std::move(language)) {
  service.watch_log(host.session().log_lines());
  service.install(host.session());
}

std::vector<nlohmann::ordered_json> MethodHarness::events(const std::string& kind) const {
  std::vector<nlohmann::ordered_json> chosen;
  for (const auto& event : transcript.events()) {
    nlohmann::ordered_json json = qirhost::event_json(event);
    if (kind.empty() || json["event"] == kind) chosen.push_back(std::move(json));
  }
  return chosen;
}

std::vector<std::string> MethodHarness::lines() const {
  std::vector<std::string> all;
  for (const auto& event : transcript.events()) all.push_back(qirhost::event_json(event).dump());
  return all;
}

}  // namespace qirtest
