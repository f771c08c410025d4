/*
 * Follows a finished exchange by running the read actions of the variables it stored. after()
 * first publishes the communication status, then gathers the methods through a per-variable cache,
 * and run() executes them one by one on the same session and channel.
 */
#include "tools/qirhost/engine/read_actions.h"

#include <algorithm>

#include "hart/status.h"
#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/runtime/user_interface.h"

namespace qirhost {
namespace {

constexpr const wchar_t* kLastCommunicationStatus = L"__QIR__LASTCOMMUNICATIONSTATUS";
constexpr std::int32_t kNoAnswer = 255;

}  // namespace

ReadActions::ReadActions(qirhart::Session& host, hart::CommandChannel& channel) : host_(host), channel_(channel) {}

// The list is computed on first request and kept, empty ones too, so later value changes do not
// alter it. Names the host has no method for are dropped.
const std::vector<host::WText>& ReadActions::actions_of(const host::WText& variable) {
  auto known = actions_.find(variable);
  if (known != actions_.end()) return known->second;
  std::vector<host::WText> methods;
  if (auto state = qirhart::computed_state<qirhart::VariableState>(host_, variable, host::kVariableRef);
      state && state->read_actions) {
    for (const auto& name : *state->read_actions)
      if (name && host_.item(*name, host::kMethodRef)) methods.push_back(*name);
  }
  return actions_.emplace(variable, std::move(methods)).first->second;
}

void ReadActions::after(const hart::Exchange& exchange) {
  const auto& outcome = exchange.outcome;
  std::int32_t status = kNoAnswer;
  // A response code without the communication error bit counts as 0; no answer at all gives 255.
  if (outcome.answered) status = (outcome.response_code & hart::kCommError) ? outcome.response_code : 0;
  host_.values().set(kLastCommunicationStatus, status);
  std::vector<host::WText> due;
  // A method shared by several stored variables runs once per exchange, at its first place in the
  // order.
  for (const auto& variable : outcome.stored)
    for (const auto& method : actions_of(variable))
      if (std::find(due.begin(), due.end(), method) == due.end()) due.push_back(method);
  for (const auto& method : due) run(method);
}

// A read action asks nobody anything and sends nothing of its own accord; a prompt it made would be
// cancelled.
void ReadActions::run(const host::WText& method) {
  qirhart::runtime::ScriptedUser nobody({});
  qirhart::runtime::SessionItems items(host_);
  qirhart::runtime::MethodService service(host_.context(), channel_, items, nobody);
  service.install(host_);
  host::VBool in_abort = host::kFalse;
  host_.model().ExecuteMethodBody(host_.kernel(), host_.component_model(), method, nullptr, in_abort);
  // The factory is cleared before the service it was installed from goes out of scope.
  host_.set_method_runtime_factory(nullptr);
}

}  // namespace qirhost
