// The audit trail as the commands that send values to a device use it: `--audit FILE`, `--no-audit`, and
// whose device a record names.
#pragma once

#include <memory>
#include <string>

#include "hart/value_store.h"
#include "tools/qirhost/audit/audit_trail.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

struct AuditOptions {
  std::string file;  // empty: the default file
  bool off = false;
};

void add_audit_options(CLI::App& command, AuditOptions& options);

// The database named by the options, opened before anything is sent so that a trail that cannot be kept
// stops the command first; nothing with --no-audit. Throws audit::AuditError (exit status 1).
std::unique_ptr<audit::AuditTrail> open_audit(const AuditOptions& options);

// The device as the host's values name it (command 0 and the tag).
audit::Device audit_device(const hart::ValueStore& values);

}  // namespace qirhost
