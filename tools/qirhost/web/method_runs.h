// Methods run from the page: one at a time, on a thread of their own that holds the device for the whole
// run. Each prompt goes to every page as a `method` event and waits for an answer from any of them; an
// abort (the Abort button, the last page closed, the server stopping) cancels the prompt waiting and ends
// the method through its abort methods, whose own pauses are waited in full, so that the device is left as
// they leave it (a loop current back to normal). A run nobody watches any more (started by a script that has
// gone, with no page open) is cancelled the same way once a prompt has waited the workbench's prompt
// timeout: a loop current is never left fixed for want of an answer. The locks and their order: workbench.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/run_outcome.h"

namespace qirhost::web {

class Workbench;

class MethodRuns {
 public:
  explicit MethodRuns(Workbench& workbench) : workbench_(workbench) {}
  ~MethodRuns();
  MethodRuns(const MethodRuns&) = delete;
  MethodRuns& operator=(const MethodRuns&) = delete;

  // {"run": N}. RequestError 409 while one runs or offline, 404 for no such method, 400 for a method not
  // valid for the device's values now. `reason`: why, as the audit trail keeps it.
  Json start(const std::string& name, const std::string& language, const std::string& reason = {});
  // {"run": N, "prompt": P, "answer": A}; RequestError 409 for a prompt no longer waiting.
  void answer(const Json& request);
  void abort(const Json& request);
  // {"run", "name", "prompt"} (the prompt waiting, or null), or {"run": null}. Like an answer, it tells that
  // someone watches the run.
  Json current();
  bool running();
  // The last page closed: a method it ran must not go on unseen.
  void page_gone();
  // Aborts a run and waits for its abort methods to finish; no run starts after it.
  void stop();

  // For the run's user: publishes the prompt and waits; nothing once the run is aborted.
  std::optional<Json> ask(Json prompt);
  bool aborted();
  void tell(const Json& event);
  // Lets the time of a pause pass; false when an abort cut it short (`cuttable`).
  bool pause(int seconds, bool cuttable);

 private:
  void run(int id, std::wstring method, std::string language, std::string reason);
  void request_abort();
  // With mutex_ held: waits for an answer or an abort; none coming while nobody watches cancels the run.
  void await_answer(std::unique_lock<std::mutex>& lock);
  AnswersEnd answers_end();

  Workbench& workbench_;
  std::mutex control_;  // start and stop, one at a time: the owner of thread_
  std::thread thread_;
  bool closed_ = false;  // guarded by control_
  std::mutex mutex_;     // what follows
  std::condition_variable changed_;
  bool running_ = false;
  int run_ = 0;
  std::string name_;
  bool abort_ = false;
  int prompts_ = 0;
  std::optional<Json> waiting_;  // the prompt waiting for an answer
  std::optional<Json> answer_;
  std::chrono::steady_clock::time_point attended_;  // the last start, answer or look at the run
  bool unattended_ = false;                         // the run was cancelled for want of anyone watching
};

}  // namespace qirhost::web
