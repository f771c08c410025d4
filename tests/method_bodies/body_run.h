// Runs one method body on the recording test host with the host's method runtime, a scripted user and a
// scripted device channel, and keeps what happened: every host call the component made, the transcript
// events, and the commands with the values they carried.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "hart/command_channel.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/session.h"
#include "tests/support/story.h"
#include "tests/support/test_host.h"
#include "tools/qirhost/engine/json/event_json.h"

namespace qirtest {

// A device that answers each command as scripted (by default: answered, response code 0).
class ScriptedChannel final : public hart::CommandChannel {
 public:
  struct Reply {
    bool answered = true;
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data = {};
  };
  struct Sent {
    int command;
    hart::ValueStore values;  // the values the request was built from
  };

  // The next sends of `command` get these replies, one each, then the default again.
  void reply(int command, std::vector<Reply> replies) {
    for (auto& r : replies) replies_[command].push_back(std::move(r));
  }

  hart::CommandOutcome send(int command, hart::ValueStore& values) override {
    sent.push_back({command, values});
    Reply r;
    if (auto it = replies_.find(command); it != replies_.end() && !it->second.empty()) {
      r = it->second.front();
      it->second.pop_front();
    }
    hart::CommandOutcome outcome;
    outcome.answered = r.answered;
    outcome.response_code = r.code;
    outcome.data = r.data;
    return outcome;
  }

  std::vector<Sent> sent;

 private:
  std::map<int, std::deque<Reply>> replies_;
};

struct BodyRun {
  std::vector<std::string> calls;              // host calls, object numbers replaced by "#"
  std::vector<nlohmann::ordered_json> events;  // transcript events, as `qirhost run --transcript` prints them

  std::vector<std::string> story() const { return qirtest::story(events); }
};

class MethodBodyTest : public ::testing::Test {
 protected:
  TestHost host;
  ScriptedChannel device;

  BodyRun run(const std::wstring& method, std::vector<std::string> answers = {},
              std::optional<int> cancel_at = std::nullopt, bool in_abort = false) {
    qirhart::Session& session = host.session();
    qirhart::runtime::ScriptedUser user(std::move(answers), cancel_at);
    qirhart::runtime::TranscriptLog transcript;
    qirhart::runtime::SessionItems items(session);
    qirhart::runtime::MethodService service(session.context(), device, items, user, &transcript);
    service.watch_log(session.log_lines());
    service.install(session);

    BodyRun result;
    host::VBool abort_flag = in_abort ? host::kTrue : host::kFalse;
    static const std::regex number("#[0-9]+");
    for (const auto& call : host.trace([&] {
           host.model().ExecuteMethodBody(host.kernel(), host.component_model(), method, nullptr, abort_flag);
         })) {
      result.calls.push_back(std::regex_replace(call, number, "#"));
    }
    session.set_method_runtime_factory(nullptr);
    for (const auto& event : transcript.events()) result.events.push_back(qirhost::event_json(event));
    return result;
  }

  // The commands sent, in order.
  std::vector<int> commands() const {
    std::vector<int> out;
    for (const auto& s : device.sent) out.push_back(s.command);
    return out;
  }
};

}  // namespace qirtest
