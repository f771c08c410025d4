// A host that runs method bodies: the test host with the host's method service installed, a script of
// answers for the user and a scripted device.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hart/command_channel.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "tests/support/test_host.h"

namespace qirtest {

// A device that answers from a script: each send of a command takes the next outcome queued for it, or
// answers response code 0 with no data when none is queued. Every send is kept with the values it was
// built from.
class ScriptedDevice final : public hart::CommandChannel {
 public:
  struct Sent {
    int command;
    hart::ValueStore values;
  };

  void queue(int command, hart::CommandOutcome outcome) { script_[command].push_back(std::move(outcome)); }
  void answer(int command, std::uint8_t response_code, std::uint8_t device_status = 0) {
    queue(command, {true, response_code, device_status, {}, {}, {}});
  }
  void silent(int command) { queue(command, {false, 0, 0, {}, {}, {}}); }
  // What the device reports back: these values are stored into the host's values on the next answer of
  // `command`.
  void reply_values(int command, std::map<std::wstring, host::Variant> values) {
    replies_[command] = std::move(values);
  }
  // The next send of `command` fails before anything is sent (the host cannot build its request).
  void unbuildable(int command) { unbuildable_.push_back(command); }

  hart::CommandOutcome send(int command, hart::ValueStore& values) override;

  const std::vector<Sent>& sent() const { return sent_; }

 private:
  std::map<int, std::deque<hart::CommandOutcome>> script_;
  std::map<int, std::map<std::wstring, host::Variant>> replies_;
  std::vector<int> unbuildable_;
  std::vector<Sent> sent_;
};

struct MethodHarness {
  explicit MethodHarness(std::vector<std::string> answers = {}, std::optional<int> cancel_at = std::nullopt,
                         std::string language = "en");

  TestHost host;
  ScriptedDevice device;
  qirhart::runtime::ScriptedUser user;
  qirhart::runtime::SessionItems items;
  qirhart::runtime::TranscriptLog transcript;
  qirhart::runtime::MethodService service;

  // The transcript's events of one kind, or all, in the JSON `qirhost run --transcript` prints.
  std::vector<nlohmann::ordered_json> events(const std::string& kind = "") const;
  // Every event as one compact line of that JSON, for readable comparisons.
  std::vector<std::string> lines() const;
};

}  // namespace qirtest
