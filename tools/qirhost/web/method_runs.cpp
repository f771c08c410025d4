/*
 * Runs one method at a time on a thread of its own and turns its prompts into events that pages
 * can answer. start takes the device, hands it to the method and launches run, which gives it back
 * before it publishes the end. On that thread PageUser blocks in ask or pause, while answer, abort
 * and current come in from other threads and change what it waits for. Both sides share the flags,
 * the waiting prompt and its answer under mutex_, and changed_ wakes the sleeper. control_ is
 * taken before mutex_ and keeps start and stop apart.
 */
#include "tools/qirhost/web/method_runs.h"

#include "hart/link.h"
#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/json/event_json.h"
#include "tools/qirhost/engine/json/json_input.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/method_run.h"
#include "tools/qirhost/engine/run_audit.h"
#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/run_reads.h"
#include "tools/qirhost/engine/run_record.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {
namespace {

using qirhart::utf8;

// The user of a run started from the page: prompts become events, answers come from any page.
class PageUser final : public qirhart::runtime::UserInterface {
 public:
  PageUser(MethodRuns& runs, Workbench& workbench, std::string language)
      : runs_(runs), workbench_(workbench), language_(std::move(language)) {}

  bool acknowledge(const host::WText& text) override {
    if (runs_.aborted()) return false;
    // Whatever the answer holds counts as yes; only an abort before or during the wait gives
    // false.
    return runs_.ask({{"kind", "acknowledge"}, {"text", utf8(text)}}).has_value();
  }

  // A pause asked for while the run is being aborted is part of the way out: waited in full.
  bool delay(std::int32_t seconds, const host::WText& text) override {
    if (runs_.aborted()) {
      runs_.tell({{"kind", "message"}, {"text", utf8(text)}, {"seconds", seconds}});
      runs_.pause(seconds, false);
      return true;
    }
    runs_.tell({{"kind", "delay"}, {"text", utf8(text)}, {"seconds", seconds}});
    return runs_.pause(seconds, true);
  }

  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override {
    Json shown = Json::array();
    for (const auto& option : options) shown.push_back(utf8(option));
    // The prompt lives across the rounds, so the words of a refusal go out with the next asking.
    for (Json prompt{{"kind", "select"}, {"text", utf8(text)}, {"options", shown}};;) {
      if (runs_.aborted()) return std::nullopt;
      auto answer = runs_.ask(prompt);
      if (!answer) return std::nullopt;
      // Options count from 0: of three, 0 to 2 are taken, while 3, 1.5 or the text "1" is refused
      // and asked again.
      if (answer->is_number_integer() && *answer >= 0 && *answer < static_cast<int>(options.size()))
        return answer->get<std::int32_t>();
      prompt["refused"] = "choose one of the " + std::to_string(options.size()) + " options";
    }
  }

  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override {
    Json prompt{{"kind", "value"}, {"text", utf8(text)}, {"variable", utf8(variable)}, {"current", utf8(shown)}};
    describe(variable, prompt);
    for (;;) {
      if (runs_.aborted()) return std::nullopt;
      auto answer = runs_.ask(prompt);
      if (!answer) return std::nullopt;
      // An answer may come as text or as a bare JSON number: 12.5 becomes "12.5", and both go
      // through the same parsing.
      const std::string typed = answer->is_string() ? answer->get<std::string>() : answer->dump();
      // An empty entry keeps the value as it is, handed back without the checks below.
      if (typed.empty()) return current;
      std::optional<host::Variant> value = entered(variable, typed);
      if (!value) {
        prompt["refused"] = quoted_input(typed) + " is no value of this kind";
      } else if (auto refusal = qirhart::runtime::entry_refusal(*value)) {
        prompt["refused"] = *refusal;
      } else {
        return value;
      }
    }
  }

  void show(const host::WText& text) override { runs_.tell({{"kind", "message"}, {"text", utf8(text)}}); }
  bool stop_requested() override { return runs_.aborted(); }

 private:
  // The label, unit and range the page shows with the entry field.
  void describe(const host::WText& variable, Json& prompt) {
    // A variable without a definition is still asked for, just with no label, unit or range.
    auto def = workbench_.definitions().variable(variable, workbench_.host().values());
    if (!def) return;
    ValueDisplay display(workbench_.host(), workbench_.definitions());
    const Shown shown = display.show(variable);
    prompt["label"] = shown.label;
    prompt["unit"] = shown.unit;
    // A range may be open at one end: a minimum of 0 alone gives {"min": 0, "max": null}.
    if (def->min || def->max) {
      prompt["range"] = {{"min", def->min ? Json(*def->min) : Json(nullptr)},
                         {"max", def->max ? Json(*def->max) : Json(nullptr)}};
    }
  }

  // Text that does not fit the definition comes back as nothing instead of an exception, so that
  // enter_value asks again and the run goes on.
  std::optional<host::Variant> entered(const host::WText& variable, const std::string& typed) {
    auto def = workbench_.definitions().variable(variable, workbench_.host().values());
    if (def) {
      try {
        return typed_value(*def, typed);
      } catch (const BadInput&) {
        return std::nullopt;
      }
    }
    return qirhart::parse_value(typed);
  }

  MethodRuns& runs_;
  Workbench& workbench_;
  std::string language_;
};

// The run's events to every page.
class PageEvents final : public qirhart::runtime::EventSink {
 public:
  PageEvents(MethodRuns& runs) : runs_(runs) {}
  void event(const qirhart::runtime::Event& event) override {
    runs_.tell({{"kind", "event"}, {"event", event_json(event)}});
  }

 private:
  MethodRuns& runs_;
};

}  // namespace

// The run's thread uses this object's members, so it has to be joined before they go.
MethodRuns::~MethodRuns() { stop(); }

Json MethodRuns::start(const std::string& name, const std::string& language, const std::string& reason) {
  check_language(language);
  if (!workbench_.online()) throw RequestError(409, "offline: methods run on a device");
  // Held to the end of start: two starts cannot both replace thread_, and stop cannot slip in
  // between the check of closed_ and the new thread, which it would then not join.
  std::lock_guard control(control_);
  if (closed_) throw RequestError(409, "the workbench is stopping: no method starts now");
  // From the check of the method's validity to the run, the device is held: nothing changes it between.
  auto device = workbench_.hold_device();
  host::WText method;
  try {
    method = offered_method(workbench_.host(), name, workbench_.globals().language);
  } catch (const MethodNotOffered& error) {
    throw RequestError(400, error.what());
  } catch (const BadInput& error) {
    throw RequestError(404, error.what());
  }
  // The run before this one has given the device back: what is left of its thread needs neither lock held here.
  if (thread_.joinable()) thread_.join();
  int id = 0;
  {
    // Set before the thread exists, so that current and abort know the run as soon as its number
    // is returned. An abort left over from the run before would otherwise end this one at its
    // first prompt.
    std::lock_guard lock(mutex_);
    running_ = true;
    abort_ = false;
    waiting_.reset();
    answer_.reset();
    name_ = name;
    id = ++run_;
    attended_ = std::chrono::steady_clock::now();
    unattended_ = false;
  }
  workbench_.give_device_to_method(device);
  // Everything but this object is captured by value, since start returns while the run goes on.
  thread_ = std::thread([this, id, method, language, reason] { run(id, method, language, reason); });
  return {{"run", id}};
}

void MethodRuns::run(int id, std::wstring method, std::string language, std::string reason) {
  KeptNotices told;
  // Stands unless the job returns a result, so an exception is reported to the pages as a failure
  // with its text.
  RunEnd end = RunEnd::kFailed;
  {
    DeviceSession& device = *workbench_.device();
    // The run keeps the link's session from its first exchange to its end, as `qirhost run` does; between
    // runs the workbench's requests renew a lost session.
    DeviceSession::OneLinkSession one_session(device, told);
    try {
      // The run reads what it needs as it first needs it, as `qirhost run` does: the values the host holds
      // from the pages' views are the host's already.
      MethodRun job(device, method, language);
      PageUser user(*this, workbench_, language);
      PageEvents page(*this);
      auto trail = workbench_.trail();
      const MethodRunResult result = job.run({
          .user = user,
          .shown = &page,
          .trail = trail ? *trail : nullptr,
          .reason = reason,
          .stop = workbench_.stopping(),
          .notices = told,
          .answers = [this] { return answers_end(); },
      });
      end = result.end;
    } catch (const std::exception& error) {
      told.notice(qirhart::describe_error(error));
    }
  }
  // The block above has ended the job and its link session, so the device goes back with nothing
  // of this run still using it.
  workbench_.take_device_from_method();
  const std::string message = told.text();
  {
    // A new start may hold the device by now, but it joins this thread before it sets running_, so
    // this cannot clear the next run's flag.
    std::lock_guard lock(mutex_);
    running_ = false;
    waiting_.reset();
  }
  workbench_.events().publish("method",
                              {{"run", id}, {"kind", "end"}, {"outcome", run_end_word(end)}, {"message", message}});
  // A method may change what the device holds: every page shows its values afresh.
  workbench_.events().publish("values", {{"names", Json::array()}, {"all", true}});
  changed_.notify_all();
}

std::optional<Json> MethodRuns::ask(Json prompt) {
  std::unique_lock lock(mutex_);
  if (abort_) return std::nullopt;
  // Prompt numbers go on rising through refusals and runs: when prompt 7 is refused and asked
  // again as 8, a late answer to 7 does not match and gets a 409.
  prompt["run"] = run_;
  prompt["prompt"] = ++prompts_;
  waiting_ = prompt;
  answer_.reset();
  // Published with mutex_ held, so no answer can be looked at before the prompt is registered as
  // waiting.
  workbench_.events().publish("method", prompt);
  await_answer(lock);
  waiting_.reset();
  // An abort wins over an answer that came in at the same time. Past this line answer_ is set, as
  // await_answer returns only on one or the other.
  if (abort_) return std::nullopt;
  Json answer = std::move(*answer_);
  answer_.reset();
  return answer;
}

void MethodRuns::await_answer(std::unique_lock<std::mutex>& lock) {
  using Clock = std::chrono::steady_clock;
  // Whether a page is open is looked at this often; an answer or an abort ends the wait at once.
  constexpr std::chrono::seconds kLookForPages{1};
  const auto timeout =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(workbench_.options().prompt_timeout));
  // Starts at now, so each prompt gets the full timeout even when the last request was long ago.
  auto watched = Clock::now();
  while (!abort_ && !answer_) {
    const auto now = Clock::now();
    if (workbench_.events().streams() > 0) watched = now;
    // An open page moves the deadline along with it. With a timeout of 60 s, a page last seen at
    // 100 s and a last request at 90 s, the wait ends at 160 s.
    const auto until = std::max(watched, attended_) + timeout;
    if (now >= until) {
      // Tells this end from an abort somebody asked for; answers_end passes it on to the run.
      unattended_ = true;
      abort_ = true;
      return;
    }
    changed_.wait_until(lock, std::min(until, now + kLookForPages));
  }
}

AnswersEnd MethodRuns::answers_end() {
  std::lock_guard lock(mutex_);
  AnswersEnd end;
  if (unattended_) end.unattended_after = workbench_.options().prompt_timeout;
  return end;
}

void MethodRuns::answer(const Json& request) {
  std::lock_guard lock(mutex_);
  // Even a request refused below shows that somebody is there, and puts off the deadline.
  attended_ = std::chrono::steady_clock::now();
  if (!request.is_object() || !request.contains("answer"))
    throw RequestError(400, "the body must be {\"run\": N, \"prompt\": P, \"answer\": A}");
  const std::int64_t run = whole_member(request, "run").value_or(-1);
  const std::int64_t prompt = whole_member(request, "prompt").value_or(-1);
  if (!waiting_ || run != run_ || prompt != (*waiting_)["prompt"])
    throw RequestError(409, "that prompt is not waiting for an answer");
  answer_ = request["answer"];
  // Sent before mutex_ is let go: ask needs it to publish the next prompt, so pages hear of this
  // answer first.
  workbench_.events().publish("method", {{"run", run_}, {"kind", "answered"}, {"prompt", (*waiting_)["prompt"]}});
  changed_.notify_all();
}

void MethodRuns::abort(const Json& request) {
  {
    std::lock_guard lock(mutex_);
    // The number must match, so a late abort meant for run 4 does not end run 5.
    if (!running_ || whole_member(request, "run").value_or(-1) != run_)
      throw RequestError(409, "that method is not running");
  }
  // Called after the block has released mutex_, which request_abort locks again.
  request_abort();
}

void MethodRuns::request_abort() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // Only a request: the method's thread notices it in its waits or when it next calls aborted,
    // and may run on for a while.
    abort_ = true;
  }
  changed_.notify_all();
}

bool MethodRuns::aborted() {
  std::lock_guard lock(mutex_);
  return abort_;
}

void MethodRuns::tell(const Json& event) {
  Json told = event;
  {
    std::lock_guard lock(mutex_);
    told["run"] = run_;
  }
  workbench_.events().publish("method", told);
}

// True when the whole time has passed, false when an abort cut it short or was there already.
// mutex_ is free during the wait, so pages are still served.
bool MethodRuns::pause(int seconds, bool cuttable) {
  if (seconds <= 0) return true;
  std::unique_lock lock(mutex_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (!cuttable) {
    // The condition is never true, so wakeups meant for others just resume the wait until its time
    // is up.
    changed_.wait_until(lock, until, [] { return false; });
    return true;
  }
  return !changed_.wait_until(lock, until, [&] { return abort_; });
}

Json MethodRuns::current() {
  std::lock_guard lock(mutex_);
  // Asking for the state counts as attendance too. A page opened in mid-run finds the waiting
  // prompt here, having missed its event.
  attended_ = std::chrono::steady_clock::now();
  if (!running_) return {{"run", nullptr}};
  return {{"run", run_}, {"name", name_}, {"prompt", waiting_ ? *waiting_ : Json(nullptr)}};
}

bool MethodRuns::running() {
  std::lock_guard lock(mutex_);
  return running_;
}

void MethodRuns::page_gone() {
  // One page leaving does not matter while another still listens; the last one to go ends the run.
  if (workbench_.events().streams() == 0) request_abort();
}

void MethodRuns::stop() {
  std::lock_guard control(control_);
  closed_ = true;
  // Abort before join, or a method waiting at a prompt would hold up the stop. The join still
  // waits for the method's way out, its uncut pauses included, so this must not be called on the
  // run's own thread. A second call finds nothing to join.
  request_abort();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qirhost::web
