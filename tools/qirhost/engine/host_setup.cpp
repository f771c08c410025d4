/*
 * Prepares a session for a job: opens it on a component folder, turns NAME=VALUE texts into
 * assignments, applies them and passes on the failures the session recorded. Mistakes in the input
 * are thrown as BadInput, which front ends tell apart from other errors. Parsing comes before
 * applying, and applying checks the names itself.
 */
#include "tools/qirhost/engine/host_setup.h"

#include <filesystem>

#include "platform/platform.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"

namespace qirhost {

std::unique_ptr<qirhart::Session> open_session(const HostOptions& globals) {
  const std::filesystem::path folder = globals.component_folder;
  // With an error code the check does not throw, so a path that cannot be examined is reported
  // like a missing folder.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw BadInput("component folder not found: " + globals.component_folder);
  }
  std::unique_ptr<qirhart::Session> session;
  // Only the opening is translated to BadInput; what initialise() throws passes through unchanged.
  try {
    session = std::make_unique<qirhart::Session>(folder);
  } catch (const platform::PlatformError& failure) {
    throw BadInput(failure.what());
  }
  session->initialise();
  return session;
}

namespace {

// NAME=TEXT for an enumeration NAME whose entry TEXT names.
std::optional<qirhart::Assignment> entry_setting(qirhart::Session& session, const std::string& setting) {
  // The first equals sign divides the text, so the entry's own text may contain others. An empty
  // name is refused.
  const auto equals = setting.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  const host::WText name = qirhart::wide(setting.substr(0, equals));
  qirhart::SessionDefinitions definitions(session);
  auto def = definitions.variable(name, session.values());
  // Other types yield nothing here, and the caller then reports the setting as malformed.
  if (!def || def->type.kind != host::TypeKind::Enumerated) return std::nullopt;
  auto value = qirhart::parse_value(std::string_view(setting).substr(equals + 1), def->entries);
  if (!value) return std::nullopt;
  return qirhart::Assignment{name, *value};
}

}  // namespace

std::vector<qirhart::Assignment> parse_settings(const std::vector<std::string>& settings, qirhart::Session* session) {
  std::vector<qirhart::Assignment> parsed;
  for (const auto& setting : settings) {
    auto assignment = qirhart::parse_assignment(setting);
    // The literal forms go first; entry names are tried only for what they reject, and only when a
    // session is there to look the variable up in.
    if (!assignment && session) assignment = entry_setting(*session, setting);
    if (!assignment) {
      throw BadInput("malformed --set " + setting + " (expected NAME=VALUE with VALUE 3, 2.5, \"text\" or nothing)");
    }
    parsed.push_back(std::move(*assignment));
  }
  return parsed;
}

void check_setting_names(const qirhart::Session& session, const std::vector<qirhart::Assignment>& settings) {
  for (const auto& setting : settings) {
    if (!session.item(setting.name, host::kVariableRef)) {
      throw BadInput("--set names no variable of the component: " + qirhart::utf8(setting.name));
    }
  }
}

void apply_settings(qirhart::Session& session, const std::vector<qirhart::Assignment>& settings) {
  // All names are checked before the first value is set, so one wrong name leaves the session's
  // values as they were.
  check_setting_names(session, settings);
  for (const auto& setting : settings) session.values().set(setting.name, setting.value);
}

// The result is true when there were failures, not when all went well.
bool report_failures(const qirhart::Session& session, Notices& notices) {
  for (const auto& failure : session.failures()) notices.notice(qirhart::utf8(failure.item) + ": " + failure.message);
  return !session.failures().empty();
}

}  // namespace qirhost
