// qirhost trace OPERATION NAME: the host calls the component makes in one compute operation.
#include <iostream>

#include "qirhart/operations.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirhost {
namespace {

// Turns one command line into a traced compute operation: the registrar at the end binds the
// arguments to this struct, and the action it returns hands them to run_trace. That opens a
// session, applies the settings, runs the operation and prints its calls.
struct TraceOptions {
  std::string operation;
  std::string item;
  std::vector<std::string> settings;
};

// Joins the names with ", " for the refusal of an unknown operation; no operations give an empty
// string.
std::string operation_names() {
  std::string names;
  for (const auto& operation : qirhart::compute_operations()) {
    if (!names.empty()) names += ", ";
    names += operation.name;
  }
  return names;
}

// Any NAME is traced: one not registered in the operation's kind is handed a fresh object of its kind.
int run_trace(const HostOptions& globals, const TraceOptions& options) {
  // Looked up before the session opens, so a mistyped operation is refused without opening one.
  const auto* operation = qirhart::find_operation(options.operation);
  if (!operation) {
    throw BadInput("unknown operation: " + options.operation + " (one of " + operation_names() + ")");
  }
  auto session = open_session(globals);
  auto settings = parse_settings(options.settings, session.get());
  // Must come before the trace, which runs on this same session.
  apply_settings(*session, settings);
  auto result = qirhart::trace_operation(*session, *operation, qirhart::wide(options.item));
  // Printed before the error is checked, so a failed operation still shows the calls in its
  // result.
  for (const auto& call : result.calls) std::cout << call << "\n";
  if (result.error) {
    std::cerr << "qirhost: " << options.operation << " " << options.item << " failed: " << *result.error << "\n";
    return kExitFailure;
  }
  return 0;
}

const SubcommandRegistrar trace_registrar("trace", "print the host calls of one compute operation",
                                          [](CLI::App& command, const HostOptions& globals) -> Action {
                                            // Shared because CLI11 writes into these fields after
                                            // this lambda has returned; the action's copy of the
                                            // pointer keeps them alive until it runs.
                                            auto options = std::make_shared<TraceOptions>();
                                            command
                                                .add_option("OPERATION", options->operation,
                                                            "a compute operation, for example ComputeVarAttrs")
                                                ->required();
                                            command.add_option("NAME", options->item, "the item's name")->required();
                                            add_set_option(command, options->settings);
                                            return [&globals, options] { return run_trace(globals, *options); };
                                          });

}  // namespace
}  // namespace qirhost
