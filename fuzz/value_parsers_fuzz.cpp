// The value parsers of the command line on arbitrary text, and the value check on whatever they parse:
// `--set NAME=VALUE` of the host, `--sim-set NAME=VALUE` of the simulated device and the value typed for a
// variable by `qirhost write` and `offline` (VAR=VALUE). None may fail other than by refusing the text;
// a value they give is checked, and taken into the device's form, without failing.
//
// The first input byte chooses the parser (and, for a typed value, the second the variable); the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/component_folder.h"
#include "hart/value_check.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "qirhart/value_text.h"
#include "sim/simulator.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/value_display.h"

namespace {

struct Host {
  qirhart::Session session{fuzz::component_folder()};
  std::unique_ptr<qirhart::SessionDefinitions> definitions;
  sim::Simulator simulator{fuzz::component_folder(), std::make_unique<sim::ManualClock>()};
  std::vector<std::wstring> variables;

  Host() {
    session.initialise();
    definitions = std::make_unique<qirhart::SessionDefinitions>(session);
    for (const auto& item : session.items())
      if (item.kind == host::kVariableRef) variables.push_back(item.name);
  }

  // The value checked as `qirhost write` checks it, with the variable computed for the values the host
  // holds and for those with the value in place (a unit and a range given on one line are judged together).
  void check(const std::wstring& name, const host::Variant& value) {
    hart::ValueStore& values = session.values();
    for (int with_value = 0; with_value < 2; ++with_value) {
      const hart::ValueStore held = values;
      if (with_value) values.set(name, value);
      if (auto def = definitions->variable(name, values)) {
        (void)hart::value_refusal(*def, value, "unit");
        (void)hart::as_device_keeps(*def, value);
      }
      values = held;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0: {  // --set NAME=VALUE
      auto assignment = qirhart::parse_assignment(text);
      if (assignment && host.session.item(assignment->name, host::kVariableRef))
        host.check(assignment->name, assignment->value);
      (void)qirhart::parse_value(text);
      break;
    }
    case 1: {  // --sim-set NAME=VALUE, the device's value put back after
      auto assignment = qirhart::parse_assignment(text);
      sim::Device& device = host.simulator.device();
      const host::Variant held = assignment ? device.get(assignment->name) : host::Variant{};
      try {
        host.simulator.apply_set(text);
      } catch (const std::invalid_argument&) {
        break;
      }
      if (!assignment) __builtin_trap();  // taken, though the host's parser refuses it
      device.set(assignment->name, held);
      break;
    }
    default: {  // qirhost write VAR=VALUE, the value typed for the variable
      const std::wstring& name = host.variables[data[1] % host.variables.size()];
      auto def = host.definitions->variable(name, host.session.values());
      if (!def) break;
      try {
        host.check(name, qirhost::typed_value(*def, text));
      } catch (const qirhost::BadInput&) {
      }
    }
  }
  return 0;
}
