/*
 * Tells from a variable's classes whether it changes by itself or belongs to the host, and gathers
 * the names the header keeps live. The overloads that take a name compute the state through the
 * session and pass it to those that take a state.
 */
#include "tools/qirhost/engine/live_values.h"

#include <algorithm>

#include "hart/universal_commands.h"
#include "qirhart/item_views.h"
#include "tools/qirhost/engine/shown_reads.h"
#include "tools/qirhost/engine/trend_sampler.h"

namespace qirhost {
namespace {

bool has_class(const qirhart::VariableState& state, std::int16_t flag) {
  return std::find(state.classes.begin(), state.classes.end(), flag) != state.classes.end();
}

}  // namespace

// Local outweighs Dynamic: a variable of both classes does not count as changing by itself.
bool changes_by_itself(const qirhart::VariableState& state) {
  return has_class(state, host::class_flags::kDynamic) && !held_by_host(state);
}

bool held_by_host(const qirhart::VariableState& state) { return has_class(state, host::class_flags::kLocal); }

bool changes_by_itself(qirhart::Session& host, const std::wstring& variable) {
  auto state = qirhart::computed_state<qirhart::VariableState>(host, variable, host::kVariableRef);
  // A name without a computed state counts as not changing, so the header leaves it out.
  return state && changes_by_itself(*state);
}

bool held_by_host(qirhart::Session& host, const std::wstring& variable) {
  auto state = qirhart::computed_state<qirhart::VariableState>(host, variable, host::kVariableRef);
  return state && held_by_host(*state);
}

std::vector<std::wstring> header_live_variables(qirhart::Session& host, hart::Definitions& definitions) {
  std::vector<std::wstring> live;
  auto add = [&](const std::wstring& name) {
    // The first place a name is found in decides its position. The cheap search runs first, so a
    // name already listed does not have its state computed again.
    if (std::find(live.begin(), live.end(), name) == live.end() && changes_by_itself(host, name)) live.push_back(name);
  };
  for (const auto& name : variables_shown(host, {kHeaderMenu})) add(name);
  // After the two status bytes every reply begins with.
  if (auto command = definitions.command(hart::kReadLoopCurrentAndPercent, host.values()))
    for (std::size_t i = 2; i < command->reply.size(); ++i)
      if (!command->reply[i].constant && !command->reply[i].variable.empty()) add(command->reply[i].variable);
  for (const auto& name : variables_shown(host, {trend_menu(host)})) add(name);
  return live;
}

}  // namespace qirhost
