// The audit trail as the commands that send values to a device use it: `--audit FILE`, `--store URL`,
// `--no-audit`, and whose device a record names.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "hart/command_channel.h"
#include "hart/definitions.h"
#include "hart/value_store.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace qirhost {

struct AuditOptions {
  std::string file;   // empty: the default file
  std::string store;  // --store URL: a PostgreSQL database instead of the file (QIRHOST_STORE when empty)
  bool off = false;
  std::string user;    // --user: the engineer's name, kept beside the account the process runs under
  std::string reason;  // --reason: why the values are sent
};

// Why a name or a reason cannot go into the trail (a control character would forge or break a listing
// line, a text without end would fill it); nothing when it can. `what`: "--user", "\"reason\"".
std::optional<std::string> record_text_refusal(const std::string& what, const std::string& text);

// Where the records are kept, as store::choose_location chooses from the options (each empty when not
// given) and the QIRHOST_STORE setting. Throws BadInput for a URL that names no PostgreSQL database.
store::Location record_location(const std::string& store_url, const std::string& audit_file,
                                const std::string& history_file = {});

// The store named by the options, its audit trail opened before anything is sent so that a trail that
// cannot be kept stops the command first, signed by who is here; nothing with --no-audit. Throws BadInput
// for a --user or --reason the trail cannot take or a --store that is no PostgreSQL URL (exit status 2),
// audit::AuditError or store::StoreError (exit status 1).
std::unique_ptr<store::Store> open_audit(const AuditOptions& options);

// The device as the host's values name it (command 0 and the tag).
audit::Device audit_device(const hart::ValueStore& values);

// A value as a frame carried it, exactly: a float as the single-precision number the device received, in
// the fewest digits that give it back (4.02, not the 4.0 a display format might round it to).
std::string sent_text(const host::Variant& value, const std::optional<hart::VariableDef>& def);

// The values a request carried, by variable, as sent_text writes them.
std::map<std::wstring, std::string> sent_texts(const std::vector<hart::SentValue>& sent, hart::Definitions& definitions,
                                               const hart::ValueStore& values);

}  // namespace qirhost
