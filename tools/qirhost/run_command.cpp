// qirhost run METHOD: runs a method body as a host runs it from a menu or as an edit action, on the
// device's values as an upload reads them, interactively on a terminal or from a script of answers.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/text.h"
#include "tools/qirhost/device_identity_check.h"
#include "tools/qirhost/dialogue/answer_lines.h"
#include "tools/qirhost/dialogue/terminal_user.h"
#include "tools/qirhost/host_setup.h"
#include "tools/qirhost/interruption.h"
#include "tools/qirhost/json/event_json.h"
#include "tools/qirhost/run_device.h"
#include "tools/qirhost/run_outcome.h"
#include "tools/qirhost/run_record.h"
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
  DeviceOptions device;

  // A scripted run never reads the terminal; on the simulated device it does not wait out delays.
  bool scripted() const { return transcript || !answers.empty() || cancel_at.has_value(); }
};

// The user as the run meets him, the dialogue or the script, with what the host does around it.
// - A stop (an interrupt, the end of the terminal's input, a script answer that fits no prompt) cancels the
//   prompts without asking; a pause begun after it is part of the way out (an abort method's) and is waited
//   in full, since the device needs it.
// - A script's pauses pass on the simulated device's clock at once, as they would have in real time, so
//   that the device has done what the pause waits for (a self test after a reset). Any other device keeps
//   the wall clock: the host waits, with a countdown when standard error is a terminal, and an interrupt
//   cuts the wait short.
class RunUser final : public qirhart::runtime::UserInterface {
 public:
  RunUser(UserInterface& user, DeviceConnection& device, const Interruption& interruption,
          const DescriptorLines* terminal)
      : user_(user), device_(device), interruption_(interruption), terminal_(terminal) {}

  bool acknowledge(const host::WText& text) override { return !stop_requested() && user_.acknowledge(text); }
  bool delay(std::int32_t seconds, const host::WText& text) override {
    if (stop_requested()) {
      user_.show(text);
      pass(seconds, false);
      return true;
    }
    return user_.delay(seconds, text) && pass(seconds, true);
  }
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override {
    if (stop_requested()) return std::nullopt;
    return answered([&] { return user_.select(text, options); });
  }
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override {
    if (stop_requested()) return std::nullopt;
    return answered([&] { return user_.enter_value(text, variable, current, shown); });
  }
  void show(const host::WText& text) override { user_.show(text); }
  bool stop_requested() override { return interruption_.requested() || script_error_ || input_ended(); }

  bool input_ended() const { return terminal_ && terminal_->ended(); }
  const std::optional<std::string>& script_error() const { return script_error_; }

 private:
  // A script answer that fits no prompt cancels it: the run ends through its abort methods.
  template <typename Ask>
  auto answered(Ask ask) -> decltype(ask()) {
    try {
      return ask();
    } catch (const qirhart::runtime::ScriptError& error) {
      script_error_ = error.what();
      return std::nullopt;
    }
  }

  bool pass(std::int32_t seconds, bool cuttable) {
    if (seconds <= 0 || device_.let_time_pass(seconds)) return true;
    const bool countdown = ::isatty(STDERR_FILENO) == 1;
    bool waited = true;
    for (std::int32_t left = seconds; left > 0 && waited; --left) {
      if (countdown) std::cerr << "\r  waiting " << left << " s " << std::flush;
      waited = interruption_.wait(std::chrono::seconds(1), cuttable);
    }
    if (countdown) std::cerr << "\r                     \r" << std::flush;
    return waited;
  }

  UserInterface& user_;
  DeviceConnection& device_;
  const Interruption& interruption_;
  const DescriptorLines* terminal_;
  std::optional<std::string> script_error_;
};

void check_language(const std::string& language) {
  for (const char* known : {"en", "de", "fr", "kt"}) {
    if (language == known) return;
  }
  throw UsageError("unknown language " + language + " (en, de, fr or kt)");
}

void check_setting_names(const qirhart::Session& session, const std::vector<qirhart::Assignment>& settings) {
  for (const auto& setting : settings) {
    if (!session.item(setting.name, host::kVariableRef)) {
      throw UsageError("--set names no variable of the component: " + qirhart::utf8(setting.name));
    }
  }
}

// A host offers only the methods that are valid for the values it holds.
void check_offered(qirhart::Session& session, const host::WText& method) {
  if (!session.item(method, host::kMethodRef)) {
    throw UsageError("the component has no method named " + qirhart::utf8(method));
  }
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
  TranscriptTee sink(&files, &outcome);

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
  return outcome.finish(runtime_user.input_ended(), runtime_user.script_error());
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
      command.add_option("--lang", options->language, "language of the prompts: en, de, fr or kt");
      command.add_flag("--transcript", options->transcript, "print the run's events as JSON lines");
      command.add_option("--record", options->record,
                         "append the run, with the date and the device's identity and tag, to FILE");
      add_device_options(command, options->device);
      return [&globals, options] { return run_method(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
