// qirhost history VAR...: reads a device's samples back from the historian, as CSV (as trend writes it) or
// drawn as an SVG plot; without a variable, lists what the history holds.
#include <fmt/format.h>

#include <iostream>
#include <optional>
#include <sstream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/history/historian.h"
#include "tools/qirhost/engine/history/history_plot.h"
#include "tools/qirhost/engine/history/sample_csv.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_lookup.h"

namespace qirhost {
namespace {

struct HistoryOptions {
  std::vector<std::string> variables;
  std::string since;
  std::string until;
  std::optional<std::int64_t> device_id;
  std::string csv;
  std::string svg;
  std::string history;
  std::string store;
};

// An option not given arrives as empty text and becomes no bound, so that side of the range stays
// open; text that cannot be read as a time is refused and not taken as open.
std::optional<history::Time> bound(const std::string& text, const char* option) {
  if (text.empty()) return std::nullopt;
  auto time = history::time_bound(text);
  if (!time) {
    throw BadInput(std::string(option) + " takes YYYY-MM-DD or a UTC time YYYY-MM-DDTHH:MM[:SS][Z], not " + text);
  }
  return time;
}

// The device asked for, or the one device the history holds.
std::int64_t chosen_device(store::Store& historian, const std::optional<std::int64_t>& asked) {
  if (asked) return *asked;
  const auto devices = historian.devices();
  if (devices.size() <= 1) return devices.empty() ? 0 : devices.front();
  std::string ids;
  for (auto id : devices) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  throw BadInput("the history holds several devices (" + ids + "): choose one with --device-id N");
}

// What the history holds, for an engineer who does not yet know what to ask of it.
int list_contents(store::Store& records, const std::string& where) {
  const std::vector<history::KeptVariable> kept = records.contents();
  if (kept.empty()) {
    std::cout << "The history " << where << " holds no samples (qirhost trend keeps them).\n";
    return 0;
  }
  std::cout << "The history " << where << " holds:\n";
  std::optional<std::int64_t> device;
  for (const auto& variable : kept) {
    if (variable.device_id != device) std::cout << "  device " << variable.device_id << "\n";
    device = variable.device_id;
    std::cout << fmt::format("    {:<24} {:>8} samples  {} to {}\n", variable.variable, variable.samples,
                             audit::utc_text(variable.first), audit::utc_text(variable.last));
  }
  std::cout << "Read them with: qirhost history VAR... [--device-id N] [--since T] [--until T] [--csv F | --svg F]\n";
  return 0;
}

int show_history(const HostOptions& globals, const HistoryOptions& options) {
  const auto since = bound(options.since, "--since");
  const auto until = bound(options.until, "--until");
  if (since && until && *until <= *since) throw BadInput("--until must come after --since");
  const store::Location location = record_location(options.store, {}, options.history);
  // The history named as today's listing names it: its file, or the database's URL without a password.
  const auto where = [&location](store::Store& records) {
    if (!location.url.empty()) return records.where();
    return (location.history_file.empty() ? history::default_file() : std::filesystem::path(location.history_file))
        .string();
  };
  if (options.variables.empty()) {
    if (!options.csv.empty() || !options.svg.empty()) throw BadInput("--csv and --svg need the variables to read");
    const auto records = store::open_store_to_read(location);
    return list_contents(*records, where(*records));
  }
  // A label names its variable as well as its name does; the history keeps names.
  std::vector<std::string> variables;
  {
    auto host = open_session(globals);
    for (const auto& typed : options.variables)
      variables.push_back(qirhart::utf8(existing_item(*host, typed, host::kVariableRef, globals.language)));
  }
  for (const auto& output : {options.csv, options.svg})
    if (!output.empty()) check_output(output);

  history::SampleTable table;
  table.variables = variables;
  table.units.resize(variables.size());
  {  // a history never kept is empty, and is not made
    const auto records = store::open_store_to_read(location);
    table = records->read(chosen_device(*records, options.device_id), variables, since, until);
  }

  std::ostringstream csv;
  history::write_csv(csv, table);
  if (!options.csv.empty()) write_output(options.csv, csv.str());
  if (!options.svg.empty()) write_output(options.svg, history::svg_plot(table));
  if (options.csv.empty() && options.svg.empty()) std::cout << csv.str() << std::flush;
  return 0;
}

const SubcommandRegistrar history_registrar(
    "history", "read sampled values back from the history, as CSV or an SVG plot",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<HistoryOptions>();
      command.add_option("VAR", options->variables,
                         "variables, by name or label, for example flow_value (none: list what the history holds)");
      command.add_option("--since", options->since, "from this UTC time on (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS][Z])");
      command.add_option("--until", options->until, "up to, not including, this UTC time");
      command.add_option("--device-id", options->device_id, "the device's id (needed when the history holds several)");
      command.add_option("--csv", options->csv, "write CSV to FILE (default: standard output)")->type_name("FILE");
      command.add_option("--svg", options->svg, "draw the samples as an SVG plot into FILE")->type_name("FILE");
      auto* file = command.add_option("--history", options->history,
                                      "the history database (default history.db beside the audit trail)");
      add_store_option(command, options->store, {file});
      return [&globals, options] { return show_history(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
