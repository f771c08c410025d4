/*
 * Binds the audit flags to an AuditOptions, turns the filled options into an open trail, and
 * describes the connected device from values the host already holds. The options have their final
 * content only once the command line is parsed, so the trail is to be opened after that. A null
 * trail is a normal result and means that no record is kept.
 */
#include "tools/qirhost/audit_options.h"

#include "host/values.h"
#include "qirhart/text.h"

namespace qirhost {
namespace {

std::optional<std::int64_t> held_number(const hart::ValueStore& values, const wchar_t* name) {
  const host::Variant value = values.get(name);
  // A value that is not a number leaves the field unset instead of turning into 0.
  if (!host::is_number(value)) return std::nullopt;
  return static_cast<std::int64_t>(host::to_double(value));
}

}  // namespace

void add_audit_options(CLI::App& command, AuditOptions& options) {
  auto* file = command.add_option("--audit", options.file,
                                  "the audit trail database (default $XDG_DATA_HOME/qirhost/audit.db or "
                                  "~/.local/share/qirhost/audit.db)");
  command.add_flag("--no-audit", options.off, "keep no record of what is sent")->excludes(file);
}

std::unique_ptr<audit::AuditTrail> open_audit(const AuditOptions& options) {
  if (options.off) return nullptr;
  return std::make_unique<audit::AuditTrail>(options.file.empty() ? audit::default_file()
                                                                  : std::filesystem::path(options.file));
}

audit::Device audit_device(const hart::ValueStore& values) {
  audit::Device device{held_number(values, L"manufacturer_id"),
                       held_number(values, L"device_type"),
                       held_number(values, L"device_id"),
                       {}};
  const host::Variant tag_value = values.get(L"tag");
  if (const auto* tag = std::get_if<host::WText>(&tag_value); tag) {
    // Trailing blanks are padding here: "FT-101  " becomes "FT-101", and a tag of blanks alone
    // ends as the empty text.
    std::string text = qirhart::utf8(*tag);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    device.tag = text;
  }
  return device;
}

}  // namespace qirhost
