#include "tools/qirhost/cli/common_options.h"

#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/languages.h"

namespace qirhost {

void add_pcap_option(CLI::App& command, std::string& path) {
  command.add_option(
      "--pcap", path,
      "write the session's HART traffic to FILE (pcap, as HART-IP over TCP, or over UDP for a UDP session)");
}

void add_delay_option(CLI::App& command, std::vector<std::string>& delays) {
  // The COMMAND=MS texts are collected as they are; their form is not checked at this point.
  add_repeatable_option(command, "--sim-delay", delays,
                        "COMMAND=MS: the simulated device answers COMMAND that much later");
}

void add_device_options(CLI::App& command, DeviceOptions& options) {
  command.add_option("--device", options.device,
                     "sim (default), hart-ip://HOST:PORT (TCP), hart-ip+udp://HOST:PORT or serial:/dev/TTY");
  command.add_option("--address", options.address, "the device's polling address, 0 (default) to 63")
      ->check(CLI::Range(0, 63));
  add_simulated_device_options(command, options);
}

void add_simulated_device_options(CLI::App& command, DeviceOptions& options) {
  add_repeatable_option(command, "--sim-set", options.sim_settings, "NAME=VALUE: a value of the simulated device");
  add_repeatable_option(command, "--sim-status", options.sim_status,
                        "NAME=BITS: these bits of device_status or xmtr_specific_status_0 to _3 stay on "
                        "(BITS decimal or 0x hexadecimal)");
  add_repeatable_option(command, "--sim-reply", options.sim_replies,
                        "COMMAND=RC[,RC...]: the next sends of COMMAND answer with these response codes");
  add_repeatable_option(command, "--sim-silent", options.sim_silent,
                        "COMMAND: the simulated device does not answer it");
  command.add_option("--sim-silent-after", options.sim_silent_after,
                     "ANSWERS: the simulated device answers that many requests, then falls silent");
  add_repeatable_option(command, "--sim-fault", options.sim_faults,
                        "COMMAND=keep: the simulated device answers COMMAND with success but keeps its values; "
                        "COMMAND=short: its reply to COMMAND lacks the last data byte");
}

void add_set_option(CLI::App& command, std::vector<std::string>& settings) {
  add_repeatable_option(
      command, "--set", settings,
      "NAME=VALUE: 3 an integer, 2.5 a double, \"text\" a text, empty for no value; an entry by its text or unit "
      "symbol (flow_units=m3/h)");
}

void add_language_option(CLI::App& command, std::string& language, const std::string& what) {
  // The help text takes its languages from languages_listed, but the parser accepts other words
  // too. A command has to call check_language itself before it uses the value.
  command.add_option("--lang", language, what + ": " + languages_listed(" (default)"));
}

void add_audit_options(CLI::App& command, AuditOptions& options) {
  auto* file = command.add_option("--audit", options.file,
                                  "the audit trail database (default $XDG_DATA_HOME/qirhost/audit.db or "
                                  "~/.local/share/qirhost/audit.db)");
  add_store_option(command, options.store, {file});
  auto* off = command.add_flag("--no-audit", options.off, "keep no record of what is sent")->excludes(file);
  command
      .add_option("--user", options.user, "your name, recorded beside the account qirhost runs under and the host name")
      ->excludes(off);
  command.add_option("--reason", options.reason, "why the values are sent (a work order, a fault), recorded with them")
      ->excludes(off);
}

CLI::Option* add_store_option(CLI::App& command, std::string& url, const std::vector<CLI::Option*>& files) {
  auto* store = command
                    .add_option("--store", url,
                                "keep the records in this PostgreSQL database instead of the files: "
                                "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB (default $QIRHOST_STORE)")
                    ->type_name("URL");
  for (auto* file : files) store->excludes(file);
  return store;
}

}  // namespace qirhost
