// The options many subcommands share: the device and its link, the simulated device's settings and faults,
// a capture, the component's values, the language, the audit trail and the store that keeps it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/device_options.h"

namespace qirhost {

// `--pcap FILE`.
void add_pcap_option(CLI::App& command, std::string& path);
// `--sim-delay COMMAND=MS`, repeatable: the simulated device answers COMMAND that much later (an answer
// later than the link's timeout counts as none).
void add_delay_option(CLI::App& command, std::vector<std::string>& delays);
// --device, --address and the simulated device's --sim-* options.
void add_device_options(CLI::App& command, DeviceOptions& options);
// The simulated device's --sim-* options alone, for what offers no other device.
void add_simulated_device_options(CLI::App& command, DeviceOptions& options);
// `--set NAME=VALUE`, repeatable.
void add_set_option(CLI::App& command, std::vector<std::string>& settings);
// `--lang`, English unless asked, so that what a script reads never depends on the machine's settings.
// A language the host knows, given there, becomes the language of the host's errors too (main.cpp).
void add_language_option(CLI::App& command, std::string& language, const std::string& what);
// --audit, --store, --no-audit, --user and --reason.
void add_audit_options(CLI::App& command, AuditOptions& options);
// `--store URL`: the PostgreSQL database that keeps the records instead of the SQLite files, which it
// excludes (their options, where the command has them, are `files`).
CLI::Option* add_store_option(CLI::App& command, std::string& url, const std::vector<CLI::Option*>& files);

}  // namespace qirhost
