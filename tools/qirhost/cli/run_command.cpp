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
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/dialogue/answer_lines.h"
#include "tools/qirhost/cli/terminal_user.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/interruption.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/json/event_json.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/run_audit.h"
#include "tools/qirhost/engine/run_device.h"
#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/run_reads.h"
#include "tools/qirhost/engine/run_record.h"
#include "tools/qirhost/cli/run_user.h"
#include "tools/qirhost/cli/terminal_progress.h"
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

// What a value prompt tells about its variable: label, unit and range or entries in the run's language,
// computed under the values the host holds when it asks.
EntryFactsSource entry_facts_of(qirhart::Session& session, hart::Definitions& shown_in, ValueDisplay& display) {
  return [&session, &shown_in, &display](const host::WText& variable) -> std::optional<EntryFacts> {
    auto def = shown_in.variable(variable, session.values());
    if (!def) return std::nullopt;
    EntryFacts facts;
    facts.label = qirhart::utf8(def->label);
    while (!facts.label.empty() && facts.label.back() == ' ') facts.label.pop_back();
    facts.unit = display.unit(variable, session.values());
    facts.min = def->min;
    facts.max = def->max;
    switch (def->type.kind) {
      case host::TypeKind::Float: facts.kind = EntryFacts::Kind::kNumber; break;
      case host::TypeKind::PackedAscii:
      case host::TypeKind::Date: facts.kind = EntryFacts::Kind::kText; break;
      case host::TypeKind::Enumerated:
        facts.kind = EntryFacts::Kind::kChoice;
        for (const auto& [value, text] : def->entries) facts.choices.emplace_back(value, qirhart::utf8(text));
        break;
      default: facts.kind = EntryFacts::Kind::kWholeNumber; break;
    }
    return facts;
  };
}

// The run's reads, quietly: what the component logs while the host plans and decodes them is the host's
// business, not the method's, and stays out of the run's transcript.
// A host offers only the methods that are valid for the values it holds.
void check_offered(qirhart::Session& session, const host::WText& method) {
  existing_item(session, qirhart::utf8(method), host::kMethodRef);
  auto state = qirhart::computed_state<qirhart::MethodState>(session, method, host::kMethodRef);
  if (state && !state->valid) {
    throw BadInput("method " + qirhart::utf8(method) +
                     " is not available: it is not valid for the device's current values");
  }
}

int run_method(const HostOptions& globals, const RunOptions& options) {
  check_language(options.language);
  if (options.cancel_at && *options.cancel_at < 1) throw BadInput("--cancel-at counts prompts from 1");
  const auto settings = parse_settings(options.settings);
  const host::WText method = qirhart::wide(options.method);

  // A trail that cannot be kept stops the run before anything goes on the line.
  const auto trail = open_audit(options.audit);
  // The device first: a simulated device has its own session with the component.
  auto device = connect_device(globals, options.device, options.scripted());
  auto session = open_session(globals);
  check_setting_names(*session, settings);
  if (!options.pcap.empty()) device->capture_to(options.pcap);
  device->attach(*session);

  // What the host holds before it offers the method: the device's identity, the engineer's edits, and
  // the values the method's validity depends on, read as the host computes it; a record or an audit trail
  // names the device by its tag too. A device of another type gets nothing but command 0. The rest is read
  // as the run first needs it.
  check_device_identity(device->channel(), device->definitions(), session->values());
  RunReads reads(device->channel(), device->definitions(), session->values());
  for (const auto& setting : settings) reads.keep(setting.name, setting.value);
  // Each batch of reads on a terminal line of its own, timed from its start and gone before the dialogue
  // goes on.
  std::optional<TerminalProgress> reads_shown;
  reads.on_progress([&reads_shown](const std::string& line) {
    if (line.empty()) {
      reads_shown.reset();
    } else {
      if (!reads_shown) reads_shown.emplace();
      reads_shown->show(line);
    }
  });
  // The units the prompts show are known before the reads begin: finding them reads nothing.
  qirhart::SessionDefinitions shown_in(*session, options.language);
  ValueDisplay display(*session, shown_in);
  const ReadingChannel::Reader read = quiet_reads(*session, reads);
  ReadsMissing reading(*session, read);
  check_offered(*session, method);
  if (!options.record.empty() || trail) read({L"tag"});
  device->arm_faults();
  ReadingChannel channel(device->channel(), *session, device->definitions(), read);

  Interruption& interruption = Interruption::instance();
  std::unique_ptr<qirhart::runtime::UserInterface> user;
  std::unique_ptr<DescriptorLines> terminal;
  if (options.scripted()) {
    user = std::make_unique<qirhart::runtime::ScriptedUser>(options.answers, options.cancel_at);
  } else {
    terminal = std::make_unique<DescriptorLines>(STDIN_FILENO, interruption.wake_fd());
    user = std::make_unique<TerminalUser>(
        *terminal, std::cout, DialogueSettings{options.language, entry_facts_of(*session, shown_in, display)});
  }
  RunUser runtime_user(*user, *device, interruption, terminal.get(), options.language);

  std::optional<JsonLinesTranscript> transcript;
  if (options.transcript) transcript.emplace(std::cout);
  std::optional<RunRecord> record;
  if (!options.record.empty()) {
    record.emplace(options.record);
    record->heading(options.method, device->describe(), session->values());
  }
  TranscriptTee files(transcript ? &*transcript : nullptr, record ? &*record : nullptr);
  RunOutcome outcome(options.method, interruption, std::cerr, options.language);
  TranscriptTee shown(&files, &outcome);
  std::optional<RunAudit> audited;
  if (trail) {
    audited.emplace(*trail, options.method, device->definitions(), session->values(), globals.told(),
                    options.audit.reason);
  }
  if (audited) {
    reads.on_first_read([&](const std::wstring& name) { audited->device_read(name); });
    channel.on_exchange([&](int command, const hart::CommandOutcome& sent, const hart::ValueStore& values) {
      audited->exchanged(command, sent, values);
    });
  }
  TranscriptTee sink(&shown, audited ? &*audited : nullptr);

  qirhart::runtime::SessionItems items(*session);
  qirhart::runtime::MethodService service(session->context(), channel, items, runtime_user, &sink, options.language);
  service.watch_log(session->log_lines());
  service.watch_failures([&outcome](const std::string& line) { outcome.exchange_failed(line); });
  service.install(*session);
  // From here on an interrupt ends the method through its abort methods instead of ending the program.
  interruption.arm();
  host::VBool in_abort = host::kFalse;
  session->model().ExecuteMethodBody(session->kernel(), session->component_model(), method, nullptr, in_abort);
  session->set_method_runtime_factory(nullptr);
  const int status = outcome.finish(runtime_user.input_ended(), runtime_user.script_error());
  return audited ? audited->finish(status, outcome.end()) : status;
}

const SubcommandRegistrar run_registrar(
    "run", "run a method of the device, interactively or from a script of answers",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<RunOptions>();
      command.add_option("METHOD", options->method, "the method's name, for example loop_test")->required();
      add_set_option(command, options->settings);
      add_repeatable_option(command, "--answer", options->answers,
                            "the next selection (0-based option index) or value entry (3, 2.5, \"text\")");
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
