/*
 * Samples the trend menu's variables on a background thread and answers with the trend's state. A
 * start prepares the job while it holds the device, resets the shared state and launches the
 * thread; each sample is then published and kept for later answers. control_ covers the thread's
 * whole life and is taken before the device and before mutex_, which guards what the sampler and
 * the requests share. The sample callback takes mutex_ but not control_, so the thread can be
 * joined with control_ held.
 */
#include "tools/qirhost/web/trend_feed.h"

#include <optional>

#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/store/store_location.h"
#include "tools/qirhost/engine/trend_job.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/web/method_runs.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {
namespace {

// What a stopped trend ends with; nobody reads it.
constexpr int kStopped = 1;

// The units the trend's variables are shown in, read before the answer to its start names them: the first
// sample may come an interval later.
void read_units(DeviceSession& session, const std::vector<std::wstring>& variables) {
  ValueDisplay display(session);
  std::vector<std::wstring> units;
  // Only units that have no value in the session yet are asked for; when none is left, nothing is
  // read from the device.
  for (const auto& name : variables)
    if (auto unit = display.unit_to_read(name); unit && !session.values().contains(*unit)) units.push_back(*unit);
  if (units.empty()) return;
  try {
    read_with_context(session, units, {}, [](const std::wstring&) {});
  } catch (const UploadFailure&) {
    // the units come with the first sample, which reads them again
  }
}

}  // namespace

TrendFeed::~TrendFeed() { halt(); }

Json TrendFeed::start(const Json& request, const std::string& language) {
  if (!workbench_.online()) throw RequestError(409, "offline: a trend samples a device");
  std::optional<double> asked;
  if (request.is_object() && request.contains("interval")) {
    const Json& interval = request["interval"];
    // -1 stands for an interval that is no number, since get<double> would throw on a string. The
    // is_number test below refuses it whatever is said of -1, and value_or supplies a message if
    // there is none.
    const auto refusal = trend_interval_refusal("\"interval\"", interval.is_number() ? interval.get<double>() : -1);
    if (!interval.is_number() || refusal)
      throw RequestError(400, refusal.value_or("\"interval\" must be a number of seconds"));
    asked = interval.get<double>();
  }
  // Told at once, before anything waits for the device or the trend's other requests.
  if (workbench_.methods().running()) throw method_is_running();
  {
    std::lock_guard control(control_);
    if (closed_) throw RequestError(409, "the workbench is stopping: the trend starts no more");
    // A trend sampling already goes on as it is; only a stopped one starts anew.
    if (!thread_.joinable()) {
      auto history = open_history();
      TrendJob::Setup setup;
      setup.skip_failed_samples = true;
      // A plain pointer: the store itself moves into the thread's closure below, and moving a
      // unique_ptr leaves its object where it is, so the pointer holds for the run.
      setup.historian = history.get();
      std::unique_ptr<TrendJob> job;
      {
        // Held for the preparation alone and released before the thread starts, which asks for the
        // device anew through device_if_free.
        auto device = workbench_.hold_device();
        DeviceSession& session = *workbench_.device();
        if (asked)
          setup.interval = TrendJob::Seconds(*asked);
        else
          setup.interval = default_trend_interval(session);
        job = std::make_unique<TrendJob>(session, trend_variables(session, trend_menu(session.host())), setup);
        read_units(session, job->variables());
      }
      auto stop = std::make_shared<StopFlag>();
      {
        std::lock_guard lock(mutex_);
        variables_ = job->variables();
        // Answers remembered for the earlier variables no longer hold. samples_ is left as it is,
        // so a trend started again goes on after the samples of the last one.
        shown_.clear();
        running_ = true;
        stop_ = stop;
        interval_ = setup.interval.count();
      }
      thread_ = std::thread([this, job = std::move(job), history = std::move(history), stop] {
        PageNotices told(workbench_.events());
        job->run(
            *stop,
            [this](const history::Sample& taken) {
              Json values = Json::object();
              for (const auto& reading : taken.readings) values[reading.variable] = reading.value;
              Json sample = {{"time", audit::utc_text(taken.time)}, {"values", values}};
              // Published before the sample is moved into samples_ and before mutex_ is taken.
              // From the 601st sample on, the oldest is dropped for each new one.
              workbench_.events().publish("trend", sample);
              std::lock_guard lock(mutex_);
              samples_.push_back(std::move(sample));
              if (samples_.size() > kKept) samples_.pop_front();
            },
            told, [this] { return workbench_.device_if_free(); });
      });
    }
  }
  // control_ is released by now, so waiting for the device here holds up no other start or stop.
  return state(language);
}

Json TrendFeed::stop(const std::string& language) {
  {
    std::lock_guard control(control_);
    end_sampling();
  }
  return state(language);
}

void TrendFeed::halt() {
  std::lock_guard control(control_);
  // Set under control_, so that a start waiting its turn behind this one finds it and is refused.
  closed_ = true;
  end_sampling();
}

void TrendFeed::end_sampling() {
  std::shared_ptr<StopFlag> stop;
  {
    // mutex_ is held only to copy the flag: the sample callback needs it, and a join with it held
    // could wait forever. With no trend started, the flag is null and there is no thread to join,
    // so a repeated call does nothing more.
    std::lock_guard lock(mutex_);
    stop = stop_;
  }
  if (stop) stop->request(kStopped);
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  running_ = false;
}

std::unique_ptr<store::Store> TrendFeed::open_history() {
  try {
    return store::open_store(workbench_.record_location(), {store::Part::kHistory});
  } catch (const std::exception& error) {
    workbench_.events().publish("message", {{"text", std::string("the trend keeps no history: ") + error.what()}});
    // The null goes into the job's setup, and the trend starts without a historian.
    return nullptr;
  }
}

Json TrendFeed::variables_json(const std::string& language) {
  std::unique_lock<std::mutex> device;
  try {
    device = workbench_.hold_device();
  } catch (const RequestError&) {
    std::lock_guard lock(mutex_);
    if (auto shown = shown_.find(language); shown != shown_.end()) return shown->second;
    throw;
  }
  qirhart::SessionDefinitions shown_in(workbench_.host(), language);
  ValueDisplay display(workbench_.host(), shown_in);
  std::vector<std::wstring> variables;
  {
    std::lock_guard lock(mutex_);
    variables = variables_;
  }
  // No trend has started yet, so the menu's variables are taken as they are now.
  if (variables.empty() && workbench_.online())
    variables = trend_variables(*workbench_.device(), trend_menu(workbench_.host()));
  Json out = Json::array();
  for (const auto& name : variables) {
    const Shown shown = display.show(name);
    out.push_back({{"name", shown.name}, {"label", shown.label}, {"unit", shown.unit}});
  }
  Json shown{{"menu", qirhart::utf8(trend_menu(workbench_.host()))}, {"variables", out}};
  std::lock_guard lock(mutex_);
  // A start may have replaced variables_ since they were copied, and an answer for the old ones
  // must not be remembered. Names taken from the menu before the first start differ from the empty
  // variables_ and are not remembered either.
  if (!variables.empty() && variables == variables_) shown_[language] = shown;
  return shown;
}

Json TrendFeed::state(const std::string& language) {
  if (!workbench_.online()) return {{"running", false}, {"variables", Json::array()}, {"samples", Json::array()}};
  // Called before mutex_ is taken, because it locks mutex_ itself.
  Json shown = variables_json(language);
  std::lock_guard lock(mutex_);
  Json samples = Json::array();
  for (const auto& sample : samples_) samples.push_back(sample);
  // False as soon as a stop is requested, even while the thread still finishes its last sample.
  return {{"running", running_ && stop_ && !stop_->requested()},
          {"interval", interval_},
          {"menu", shown["menu"]},
          {"variables", shown["variables"]},
          {"samples", samples}};
}

}  // namespace qirhost::web
