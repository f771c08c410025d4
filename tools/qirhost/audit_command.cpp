// qirhost audit: the audit trail, oldest record first, one line each or as one JSON array.
#include <iostream>

#include "tools/qirhost/audit/audit_listing.h"
#include "tools/qirhost/audit/audit_time.h"
#include "tools/qirhost/audit_options.h"

namespace qirhost {
namespace {

struct AuditListOptions {
  std::optional<std::int64_t> device_id;
  std::string since;
  bool json = false;
  std::string file;
};

int list_audit(const AuditListOptions& options) {
  audit::Filter filter;
  filter.device_id = options.device_id;
  if (!options.since.empty()) {
    filter.since = audit::since_bound(options.since);
    // A date that cannot be parsed stops the command before the database is read, rather than
    // listing the records unfiltered.
    if (!filter.since) {
      throw UsageError("--since " + options.since + " is no date: YYYY-MM-DD or a UTC time YYYY-MM-DDTHH:MM:SSZ");
    }
  }
  // default_file is called only without --audit, since it throws when there is no data folder.
  const auto entries =
      audit::read_entries(options.file.empty() ? audit::default_file() : std::filesystem::path(options.file), filter);
  if (options.json) {
    // Starting from an array makes an empty result print as [] instead of null.
    auto listing = nlohmann::ordered_json::array();
    for (const auto& entry : entries) listing.push_back(audit::listing_json(entry));
    std::cout << listing.dump(2) << "\n";
  } else {
    for (const auto& entry : entries) std::cout << audit::listing_line(entry) << "\n";
  }
  return 0;
}

const SubcommandRegistrar audit_registrar(
    "audit", "list what qirhost sent to devices and the method runs, oldest first",
    [](CLI::App& command, const GlobalOptions&) -> Action {
      // The options are shared because CLI11 keeps references to these fields and fills them while
      // parsing, after this function has returned. The returned action holds the same object,
      // which keeps it alive and lets the action see the parsed values.
      auto options = std::make_shared<AuditListOptions>();
      command.add_option("--device-id", options->device_id, "only the records of the device with this id");
      command.add_option("--since", options->since, "only records from this UTC date or time on (YYYY-MM-DD)");
      command.add_flag("--json", options->json, "one JSON array of the records");
      command.add_option("--audit", options->file, "the audit trail database (default as for write)");
      return [options] { return list_audit(*options); };
    });

}  // namespace
}  // namespace qirhost
