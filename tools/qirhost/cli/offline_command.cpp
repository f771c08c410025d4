// qirhost offline new|set: a data set made and edited without a device (engine/offline_edit.h), every
// change of the command line judged together.
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/offline_edit.h"

namespace qirhost {
namespace {

// One set of options serves both subcommands, so the fields of the one that was not given stay at
// their defaults.
struct OfflineOptions {
  std::string output;                    // new: -o FILE
  std::string file;                      // set: FILE
  std::vector<std::string> assignments;  // set: NAME=VALUE...
  bool with_codes = false;               // new: --with-codes
  bool keep_numbers = false;             // set: --keep-numbers
};

// The text is complete before write_output is called, so a failure while making it leaves an
// existing output file untouched. An empty name, when -o was not given, stands for `-`.
void put(const std::string& output, const DataSet& data_set) {
  const std::string text = data_set_text(data_set);
  write_output(output.empty() ? "-" : output, text);
}

// The simulated device's configuration as it starts: a data set an engineer edits into a device's.
int new_data_set(const HostOptions& globals, const OfflineOptions& options) {
  // Checked first, so that an unwritable FILE is known before the data set is built. An empty name
  // is skipped because check_output would take it for a file's name; put sends it to standard
  // output.
  if (!options.output.empty()) check_output(options.output);
  put(options.output, new_offline_data_set(globals, options.with_codes));
  return 0;
}

// All assignments go to edit_data_set in one call, and nothing is printed unless it returns.
int set_values(const HostOptions& globals, const OfflineOptions& options) {
  const OfflineChanges changes = edit_data_set(globals, options.file, options.assignments, options.keep_numbers);
  for (const auto& shown : changes.changed) std::cout << ValueDisplay::line(shown) << "\n";
  for (const auto& conversion : changes.conversions) {
    // The same list is told in two ways: converted numbers are results and go to standard output,
    // while kept numbers now mean something else and are a warning on standard error.
    if (options.keep_numbers) {
      std::cerr << "qirhost: " << qirhart::utf8(conversion.name) << " keeps its number: " << conversion.after
                << " now, " << conversion.before << " before\n";
    } else {
      std::cout << "converted: " << qirhart::utf8(conversion.name) << " " << conversion.before << " -> "
                << conversion.after << "\n";
    }
  }
  return 0;
}

const SubcommandRegistrar offline_registrar(
    "offline", "make or edit a data set without a device", [](CLI::App& command, const HostOptions& globals) -> Action {
      // The parser writes into these fields after this function has returned; the action's copy of
      // the pointer keeps them alive until it has run.
      auto options = std::make_shared<OfflineOptions>();
      // Exactly one subcommand must be given, which lets the action below take anything but `new`
      // as `set`.
      command.require_subcommand(1);
      CLI::App* made = command.add_subcommand("new", "a data set of the simulated device's configuration");
      made->add_option("-o,--output", options->output, "write the data set to FILE (whole or not at all)")
          ->type_name("FILE");
      made->add_flag("--with-codes", options->with_codes,
                     "keep the lock codes (customer_code, code_entry) in the data set, so that a download writes them");
      CLI::App* set = command.add_subcommand("set", "change values of a data set, judged as the component judges them");
      set->add_option("FILE", options->file, "the data set, rewritten whole")->required();
      set->add_option("NAME=VALUE", options->assignments,
                      "by name or label: flow_damping_value=2.5, tag=FT-200, flow_units=m3/h")
          ->required();
      set->add_flag("--keep-numbers", options->keep_numbers,
                    "a unit changed keeps the numbers of the values given in it (which then mean something "
                    "else) instead of converting them as the device does");
      return [&globals, options, made] {
        return made->parsed() ? new_data_set(globals, *options) : set_values(globals, *options);
      };
    });

}  // namespace
}  // namespace qirhost
