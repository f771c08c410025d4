#include "tools/qirhost/engine/variable_access.h"

#include <set>

#include "hart/response_codes.h"
#include "hart/status.h"
#include "qirhart/text.h"

namespace qirhost {

namespace {

bool carries(const std::vector<hart::DataItemDef>& items, const std::wstring& variable) {
  for (const auto& item : items)
    if (!item.constant && !item.info && !item.index && item.variable == variable) return true;
  return false;
}

// The request's index variable when the request holds nothing else; empty for an empty request; nothing
// when it carries values.
std::optional<std::wstring> index_only(const std::vector<hart::DataItemDef>& request) {
  std::wstring index;
  for (const auto& item : request) {
    if (item.constant || !item.index || item.variable.empty()) return std::nullopt;
    index = item.variable;
  }
  return index;
}

std::optional<std::wstring> index_of(const std::vector<hart::DataItemDef>& request) {
  for (const auto& item : request)
    if (item.index && !item.variable.empty()) return item.variable;
  return std::nullopt;
}

// Sets an index for the time of a lookup or a send, and puts the host's value back afterwards.
class IndexScope {
 public:
  IndexScope(hart::ValueStore& values, const std::wstring& variable, const host::Variant& value)
      : values_(values), variable_(variable), held_(values.contains(variable)), kept_(values.get(variable)) {
    if (!variable_.empty()) values_.set(variable_, value);
  }
  ~IndexScope() {
    if (variable_.empty()) return;
    if (held_)
      values_.set(variable_, kept_);
    else
      values_.erase(variable_);
  }

 private:
  hart::ValueStore& values_;
  std::wstring variable_;
  bool held_;
  host::Variant kept_;
};

}  // namespace

std::optional<Route> VariableAccess::read_route(const std::wstring& variable) { return find(variable, false); }
std::optional<Route> VariableAccess::write_route(const std::wstring& variable) { return find(variable, true); }

std::optional<Route> VariableAccess::find(const std::wstring& variable, bool write) {
  auto key = std::make_pair(variable, write);
  if (auto it = routes_.find(key); it != routes_.end()) return it->second;
  auto& defs = device_.definitions();
  auto& values = device_.values();
  const auto wanted = write ? hart::Operation::Write : hart::Operation::Read;
  std::optional<Route> found;
  // Commands that need no index first, then those that reach the variable through one.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (int number : defs.command_numbers()) {
      auto command = defs.command(number, values);
      if (!command || command->operation != wanted) continue;
      auto index = write ? index_of(command->request) : index_only(command->request);
      if (!write && !index) continue;  // a read whose request carries values (a tag to look for)
      const bool indexed = index && !index->empty();
      if (pass == 0 && !indexed) {
        if (carries(write ? command->request : command->reply, variable)) found = Route{number, {}, {}};
      } else if (pass == 1 && indexed) {
        auto index_def = defs.variable(*index, values);
        if (!index_def) continue;
        for (const auto& [value, text] : index_def->entries) {
          IndexScope scope(values, *index, value);
          auto layout = defs.command(number, values);
          if (layout && carries(write ? layout->request : layout->reply, variable)) {
            found = Route{number, *index, value};
            break;
          }
        }
      }
      if (found) break;
    }
  }
  routes_[key] = found;
  return found;
}

std::string VariableAccess::response_text(int command, int code) {
  auto def = device_.definitions().command(command, device_.values());
  const hart::ResponseCodeDef* rc = def ? def->response(code) : nullptr;
  // A code the command does not describe still means what it means for every HART device.
  return rc ? qirhart::utf8(rc->description) : std::string(hart::generic_response_meaning(code));
}

hart::Exchange VariableAccess::send(const Route& route) {
  // The index keeps the value it was sent with: the reply carries it back anyway.
  if (!route.index_variable.empty()) device_.values().set(route.index_variable, route.index);
  hart::Exchange ex = device_.channel().exchange(route.command, device_.values());
  if (ex.tries == 0) throw BadInput(ex.error);
  device_.after_exchange(ex);
  // The channel's text names the command and the endpoint.
  if (!ex.outcome.answered) throw DeviceRefusal(ex.error, -1, DeviceRefusal::Kind::kNoAnswer, ex.outcome.sent);
  const int code = ex.outcome.response_code;
  if (code & hart::kCommError) throw DeviceRefusal(ex.error, code, DeviceRefusal::Kind::kNoAnswer, ex.outcome.sent);
  if (hart::is_error_code(code)) {
    std::string text = response_text(route.command, code);
    throw DeviceRefusal("command " + std::to_string(route.command) + " answered " + std::to_string(code) +
                            (text.empty() ? "" : " \"" + text + "\""),
                        code, DeviceRefusal::Kind::kRefused, ex.outcome.sent);
  }
  // A success that lacks the reply's data would leave the host showing values the device never sent.
  if (ex.command && !ex.decoded.complete && ex.decoded.error.empty()) {
    const auto& reply = ex.command->reply;
    const std::size_t got = ex.decoded.items.size();
    std::string missing = got < reply.size() && !reply[got].variable.empty()
                              ? " (" + qirhart::utf8(reply[got].variable) + " missing)"
                              : "";
    throw DeviceRefusal("command " + std::to_string(route.command) + " answered " + std::to_string(code) +
                            " without all the data its reply carries" + missing,
                        code, DeviceRefusal::Kind::kIncomplete, ex.outcome.sent);
  }
  return ex;
}

hart::Exchange VariableAccess::read(const std::wstring& variable) {
  auto route = read_route(variable);
  if (!route) throw BadInput("no command of the device reads " + qirhart::utf8(variable));
  return send(*route);
}

hart::Exchange VariableAccess::write(const Route& route, const std::map<std::wstring, host::Variant>& values) {
  auto& store = device_.values();
  std::optional<hart::CommandDef> command;
  {
    IndexScope scope(store, route.index_variable, route.index);
    command = device_.definitions().command(route.command, store);
  }
  if (!command) throw BadInput("the device has no command " + std::to_string(route.command));
  // The request's other values go out as the device holds them now.
  std::set<int> done;
  for (const auto& item : command->request) {
    if (item.constant || item.variable.empty() || item.index || values.count(item.variable)) continue;
    auto other = read_route(item.variable);
    if (!other) throw BadInput("the write needs " + qirhart::utf8(item.variable) + ", which no command reads");
    if (other->index_variable.empty() && !done.insert(other->command).second) continue;
    try {
      send(*other);
    } catch (const DeviceRefusal& refusal) {
      throw WriteNotSent(qirhart::utf8(item.variable) + ", which the request carries too, could not be read: " +
                             refusal.what(),
                         refusal.kind() == DeviceRefusal::Kind::kNoAnswer && refusal.code() < 0);
    }
  }
  // The host holds the new values only once the device took them: a refusal, no answer or a reply the host
  // cannot use leaves what it held before (a unit taken early would show every value given in it wrongly).
  std::map<std::wstring, std::optional<host::Variant>> held;
  for (const auto& [name, value] : values) {
    held[name] = store.contains(name) ? std::optional<host::Variant>(store.get(name)) : std::nullopt;
    store.set(name, value);
  }
  try {
    return send(route);
  } catch (...) {
    for (const auto& [name, before] : held) {
      if (before)
        store.set(name, *before);
      else
        store.erase(name);
    }
    throw;
  }
}

}  // namespace qirhost
