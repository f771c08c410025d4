// qirhost audit: the audit trail, oldest record first, one line each or as one JSON array.
#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit_options.h"

namespace qirhost {
namespace {

struct AuditListOptions {
  std::optional<std::int64_t> device_id;
  std::string since;
  bool json = false;
  bool calibrations = false;
  std::optional<std::int64_t> limit;
  std::string file;
  std::string store;
};

// One JSON array of the records, or one line each.
template <typename Record, typename AsJson, typename AsLine>
void print(const std::vector<Record>& records, bool json, AsJson as_json, AsLine as_line) {
  // The array is built whole before it is printed, so an empty result is still valid JSON, []. In
  // line form an empty result prints nothing.
  if (json) {
    auto listing = nlohmann::ordered_json::array();
    for (const auto& record : records) listing.push_back(as_json(record));
    std::cout << listing.dump(2) << "\n";
  } else {
    for (const auto& record : records) std::cout << as_line(record) << "\n";
  }
}

int list_audit(const AuditListOptions& options) {
  audit::Filter filter;
  filter.device_id = options.device_id;
  if (!options.since.empty()) {
    filter.since = audit::since_bound(options.since);
    if (!filter.since) {
      throw BadInput("--since " + options.since + " is no date: YYYY-MM-DD or a UTC time YYYY-MM-DDTHH:MM:SSZ");
    }
  }
  if (options.limit && *options.limit < 0) throw BadInput("--limit must be a number of records, 0 or more");
  const audit::Page page{options.limit ? std::optional<std::size_t>(*options.limit) : std::nullopt, std::nullopt};
  const auto records = store::open_store_to_read(record_location(options.store, options.file));
  if (options.calibrations) {
    print(records->calibrations(filter, page), options.json, audit::calibration_json, audit::calibration_line);
  } else {
    print(records->entries(filter, page), options.json, audit::listing_json, audit::listing_line);
  }
  return 0;
}

const SubcommandRegistrar audit_registrar(
    "audit", "list what qirhost sent to devices and the method runs, oldest first",
    [](CLI::App& command, const HostOptions&) -> Action {
      auto options = std::make_shared<AuditListOptions>();
      command.add_option("--device-id", options->device_id, "only the records of the device with this id");
      command.add_option("--since", options->since, "only records from this UTC date or time on (YYYY-MM-DD)");
      command.add_flag("--json", options->json, "one JSON array of the records");
      command.add_option("--limit", options->limit, "only the latest N records (still oldest first)")->type_name("N");
      command.add_flag("--calibrations", options->calibrations,
                       "the calibrations the loop test and the D/A trim left instead: levels, readings, trims, "
                       "as found and as left");
      auto* file = command.add_option("--audit", options->file, "the audit trail database (default as for write)");
      add_store_option(command, options->store, {file});
      return [options] { return list_audit(*options); };
    });

}  // namespace
}  // namespace qirhost
