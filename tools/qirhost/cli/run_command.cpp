// qirhost run METHOD: runs a method body as a host runs it from a menu or as an edit action, on the
// device's values as it needs them, interactively on a terminal or from a script of answers.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>

#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/run_user.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/cli/terminal_user.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/device_options.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/dialogue/answer_lines.h"
#include "tools/qirhost/engine/entry_limits.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/json/event_json.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/method_run.h"
#include "tools/qirhost/engine/run_audit.h"
#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/run_reads.h"
#include "tools/qirhost/engine/run_record.h"
#include "tools/qirhost/engine/value_display.h"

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
  std::string pcap;

  // A scripted run never reads the terminal; on the simulated device it does not wait out delays.
  bool scripted() const { return transcript || !answers.empty() || cancel_at.has_value(); }
};

int run_method(const HostOptions& globals, const RunOptions& options) {
  check_language(options.language);
  if (options.cancel_at && *options.cancel_at < 1) throw BadInput("--cancel-at counts prompts from 1");
  const host::WText method = qirhart::wide(options.method);

  // A trail that cannot be kept stops the run before anything goes on the line.
  const auto trail = open_audit(options.audit);
  // The whole run is one session with the device: a session lost midway is told, not replaced, and the
  // simulated device's faults are armed after the host's own reads, so that they meet the method. The
  // --set names are checked before anything goes on the line.
  DeviceOptions device_options = options.device;
  device_options.time_by_caller = options.scripted();
  DeviceSession device(globals, device_options, options.pcap, {}, SessionNeeds::method_run());
  qirhart::Session& session = device.host();
  const auto settings = parse_settings(options.settings, &session);
  check_setting_names(session, settings);

  // What the host holds before it offers the method: the device's identity, the engineer's edits, and
  // the values the method's validity depends on, read as the host computes it; a record or an audit trail
  // names the device by its tag too. A device of another type gets nothing but command 0. The rest is read
  // as the run first needs it.
  device.identify(Accepted::kThisDeviceType);
  MethodRun run(device, method, options.language);
  for (const auto& setting : settings) run.reads().keep(setting.name, setting.value);
  // Each batch of reads on a terminal line of its own, timed from its start and gone before the dialogue
  // goes on.
  std::optional<TerminalProgress> reads_shown;
  run.reads().on_progress([&reads_shown](const std::string& line) {
    if (line.empty()) {
      reads_shown.reset();
    } else {
      if (!reads_shown) reads_shown.emplace();
      reads_shown->show(line);
    }
  });
  // The units the prompts show are known before the reads begin: finding them reads nothing.
  qirhart::SessionDefinitions shown_in(session, options.language);
  ValueDisplay display(session, shown_in);
  offered_method(session, options.method, options.language);
  if (!options.record.empty() || trail) run.read({L"tag"});
  device.arm_faults();

  Interruption& interruption = Interruption::instance();
  std::unique_ptr<qirhart::runtime::UserInterface> user;
  std::unique_ptr<DescriptorLines> terminal;
  if (options.scripted()) {
    // An answer for an enumeration may be an entry's text or unit symbol, as everywhere values are read.
    auto entries_of = [&session, &shown_in](const host::WText& variable) {
      auto def = shown_in.variable(variable, session.values());
      return def && def->type.kind == host::TypeKind::Enumerated ? def->entries : qirhart::EntryTexts{};
    };
    // A script is held to the limits a person at the prompt is: what the device would refuse is never
    // sent, the run ends through its abort methods instead. An empty answer sends nothing to judge.
    auto host_check = [facts = entry_facts_of(session, shown_in, display, run), language = options.language](
                          const host::WText& variable, const std::string& typed,
                          const host::Variant& value) -> std::optional<std::string> {
      if (host::is_empty(value)) return std::nullopt;
      return entry_value_refusal(typed, value, facts(variable), language);
    };
    user = std::make_unique<qirhart::runtime::ScriptedUser>(options.answers, options.cancel_at, entries_of, host_check);
  } else {
    terminal = std::make_unique<DescriptorLines>(STDIN_FILENO, interruption.wake_fd());
    user = std::make_unique<TerminalUser>(
        *terminal, std::cout, DialogueSettings{options.language, entry_facts_of(session, shown_in, display, run)});
  }
  RunUser runtime_user(*user, device, interruption, terminal.get(), options.language);

  std::optional<JsonLinesTranscript> transcript;
  if (options.transcript) transcript.emplace(std::cout);
  std::optional<RunRecord> record;
  if (!options.record.empty()) {
    record.emplace(options.record);
    record->heading(options.method, device.describe(), session.values());
  }
  TranscriptTee files(transcript ? &*transcript : nullptr, record ? &*record : nullptr);
  const MethodRunResult result = run.run({
      .user = runtime_user,
      .shown = &files,
      .trail = trail.get(),
      .reason = options.audit.reason,
      .stop = interruption,
      .notices = globals.told(),
      // From here on an interrupt ends the method through its abort methods instead of ending the program.
      .starting = [&interruption] { interruption.arm(); },
      .answers =
          [&runtime_user] {
            AnswersEnd end;
            end.input_ended = runtime_user.input_ended();
            end.script_error = runtime_user.script_error();
            return end;
          },
      .shown_as = options.transcript   ? RunShown::kEvents
                  : options.scripted() ? RunShown::kNothing
                                       : RunShown::kWords,
  });
  return result.status;
}

const SubcommandRegistrar run_registrar(
    "run", "run a method of the device, interactively or from a script of answers",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<RunOptions>();
      command
          .add_option("METHOD", options->method, "the method's name or label, for example loop_test or \"Loop test\"")
          ->required();
      add_set_option(command, options->settings);
      add_repeatable_option(
          command, "--answer", options->answers,
          "the next selection (0-based option index) or value entry (3, 2.5, \"text\", an entry's text or "
          "unit symbol)");
      command.add_option("--cancel-at", options->cancel_at, "cancel the N-th prompt (1-based), delays included");
      add_language_option(command, options->language, "language of the prompts and the host's words");
      command.add_flag("--transcript", options->transcript, "print the run's events as JSON lines");
      command.add_option("--record", options->record,
                         "append the run, with the date and the device's identity and tag, to FILE");
      add_audit_options(command, options->audit);
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      return [&globals, options] { return run_method(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
