// qirhost run METHOD: runs a method body as a host runs it from a menu or as an edit action, on the
// device's values as an upload reads them, interactively on a terminal or from a script of answers.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>

#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/text.h"
#include "tools/qirhost/audit_options.h"
#include "tools/qirhost/device_identity_check.h"
#include "tools/qirhost/dialogue/answer_lines.h"
#include "tools/qirhost/dialogue/terminal_user.h"
#include "tools/qirhost/host_setup.h"
#include "tools/qirhost/interruption.h"
#include "tools/qirhost/item_lookup.h"
#include "tools/qirhost/json/event_json.h"
#include "tools/qirhost/languages.h"
#include "tools/qirhost/run_audit.h"
#include "tools/qirhost/run_device.h"
#include "tools/qirhost/run_outcome.h"
#include "tools/qirhost/run_record.h"
#include "tools/qirhost/run_user.h"
#include "tools/qirhost/upload.h"

namespace qirhost {
namespace {

struct RunOptions {
  std::string method;
  std::vector<std::string> settings;
  std::vector<std::string> answers;
  std::optional<int> cancel_at;
  std::string language = "en";
  bool transcript = false;
  std::string record;
  AuditOptions audit;
  DeviceOptions device;

  // A scripted run never reads the terminal; on the simulated device it does not wait out delays.
  bool scripted() const { return transcript || !answers.empty() || cancel_at.has_value(); }
};

void check_setting_names(const qirhart::Session& session, const std::vector<qirhart::Assignment>& settings) {
  for (const auto& setting : settings) {
    if (!session.item(setting.name, host::kVariableRef)) {
      throw UsageError("--set names no variable of the component: " + qirhart::utf8(setting.name));
    }
  }
}

// A host offers only the methods that are valid for the values it holds.
void check_offered(qirhart::Session& session, const host::WText& method) {
  existing_item(session, qirhart::utf8(method), host::kMethodRef);
  auto state = qirhart::computed_state<qirhart::MethodState>(session, method, host::kMethodRef);
  if (state && !state->valid) {
    throw UsageError("method " + qirhart::utf8(method) +
                     " is not available: it is not valid for the device's current values");
  }
}

int run_method(const GlobalOptions& globals, const RunOptions& options) {
  check_language(options.language);
  if (options.cancel_at && *options.cancel_at < 1) throw UsageError("--cancel-at counts prompts from 1");
  const auto settings = parse_settings(options.settings);
  const host::WText method = qirhart::wide(options.method);

  // A trail that cannot be kept stops the run before anything goes on the line.
  const auto trail = open_audit(options.audit);
  // The device first: a simulated device has its own session with the component.
  auto device = connect_device(globals, options.device, options.scripted());
  auto session = open_session(globals);
  check_setting_names(*session, settings);
  device->attach(*session);

  // What the host holds before it offers methods: the device's values, then the engineer's edits. A
  // device of another type gets nothing but command 0.
  check_device_identity(device->channel(), device->definitions(), session->values());
  upload(device->channel(), device->definitions(), session->values());
  for (const auto& setting : settings) session->values().set(setting.name, setting.value);
  check_offered(*session, method);
  device->arm_faults();

  Interruption& interruption = Interruption::instance();
  std::unique_ptr<qirhart::runtime::UserInterface> user;
  std::unique_ptr<DescriptorLines> terminal;
  if (options.scripted()) {
    user = std::make_unique<qirhart::runtime::ScriptedUser>(options.answers, options.cancel_at);
  } else {
    terminal = std::make_unique<DescriptorLines>(STDIN_FILENO, interruption.wake_fd());
    user = std::make_unique<TerminalUser>(*terminal, std::cout);
  }
  RunUser runtime_user(*user, *device, interruption, terminal.get());

  std::optional<JsonLinesTranscript> transcript;
  if (options.transcript) transcript.emplace(std::cout);
  std::optional<RunRecord> record;
  if (!options.record.empty()) {
    record.emplace(options.record);
    record->heading(options.method, device->describe(), session->values());
  }
  TranscriptTee files(transcript ? &*transcript : nullptr, record ? &*record : nullptr);
  RunOutcome outcome(options.method, interruption, std::cerr);
  TranscriptTee shown(&files, &outcome);
  std::optional<RunAudit> audited;
  if (trail) audited.emplace(*trail, options.method, device->definitions(), session->values());
  TranscriptTee sink(&shown, audited ? &*audited : nullptr);

  qirhart::runtime::SessionItems items(*session);
  qirhart::runtime::MethodService service(session->context(), device->channel(), items, runtime_user, &sink,
                                          options.language);
  service.watch_log(session->log_lines());
  service.watch_failures([&outcome](const std::string& line) { outcome.exchange_failed(line); });
  service.install(*session);
  // From here on an interrupt ends the method through its abort methods instead of ending the program.
  interruption.arm();
  host::VBool in_abort = host::kFalse;
  session->model().ExecuteMethodBody(session->kernel(), session->component_model(), method, nullptr, in_abort);
  session->set_method_runtime_factory(nullptr);
  const int status = outcome.finish(runtime_user.input_ended(), runtime_user.script_error());
  return audited ? audited->finish(status) : status;
}

const SubcommandRegistrar run_registrar(
    "run", "run a method of the device, interactively or from a script of answers",
    [](CLI::App& command, const GlobalOptions& globals) -> Action {
      auto options = std::make_shared<RunOptions>();
      command.add_option("METHOD", options->method, "the method's name, for example loop_test")->required();
      add_set_option(command, options->settings);
      add_repeatable_option(command, "--answer", options->answers,
                            "the next selection (0-based option index) or value entry (3, 2.5, \"text\")");
      command.add_option("--cancel-at", options->cancel_at, "cancel the N-th prompt (1-based), delays included");
      add_language_option(command, options->language, "language of the prompts");
      command.add_flag("--transcript", options->transcript, "print the run's events as JSON lines");
      command.add_option("--record", options->record,
                         "append the run, with the date and the device's identity and tag, to FILE");
      add_audit_options(command, options->audit);
      add_device_options(command, options->device);
      return [&globals, options] { return run_method(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
