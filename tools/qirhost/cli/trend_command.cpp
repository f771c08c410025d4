// qirhost trend [MENU]: samples the variables of the component's trend menu (or MENU) at an interval and
// shows them live on a terminal, or writes them as CSV; every sample goes into the historian too.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "qirhart/item_views.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/trend_chart.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/history/sample_csv.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/store/store_location.h"
#include "tools/qirhost/engine/trend_job.h"

namespace qirhost {
namespace {

using TrendSeconds = std::chrono::duration<double>;

struct TrendOptions {
  std::string menu;
  std::optional<double> interval;
  std::optional<double> duration;
  std::string csv;
  std::string history;
  std::string store;
  bool no_history = false;
  bool burst = false;
  std::string language = kDefaultLanguage;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

// One entry for each reading, in the sample's order and with none skipped. csv_line receives
// values without names, so position alone ties a value to its column in the header.
std::vector<std::optional<double>> values_of(const history::Sample& sample) {
  std::vector<std::optional<double>> values;
  for (const auto& reading : sample.readings) values.emplace_back(reading.value);
  return values;
}

// Where the samples go as they are taken.
class TrendOutputs {
 public:
  explicit TrendOutputs(const TrendOptions& options) {
    // Lines go out as they are sampled: into the file (a link's, a FIFO's reader) or with `-` to
    // standard output, which then carries no chart.
    if (is_standard_output(options.csv)) {
      csv_ = &std::cout;
    } else if (!options.csv.empty()) {
      file_.open(options.csv, std::ios::trunc);
      if (!file_) throw BadInput("cannot write " + options.csv);
      csv_ = &file_;
    }
    if (::isatty(STDOUT_FILENO) == 1 && csv_ != &std::cout) {
      chart_out_ = &std::cout;
    } else if (!csv_) {
      csv_ = &std::cout;
    }
  }

  // The CSV and the history name each variable and its unit as the host does; the chart shows them as
  // `for_chart` gives them.
  using ChartTexts = std::function<history::Sample(history::Sample)>;
  // To be called once, before the first add: without it the CSV has no header and no chart is
  // drawn. It is separate from the constructor because the variables, the heading and the words
  // are worked out only after the device session is open, while the output file is tried before
  // that.
  void start(const std::vector<std::wstring>& variables, const std::string& heading, ChartWords words,
             ChartTexts for_chart) {
    std::vector<std::string> names;
    for (const auto& name : variables) names.push_back(qirhart::utf8(name));
    if (csv_) *csv_ << history::csv_header(names) << '\n' << std::flush;
    if (chart_out_) chart_.emplace(*chart_out_, heading, TrendChart::kWidth, std::move(words));
    for_chart_ = std::move(for_chart);
  }

  // Each line whole and at once, so that whatever ends the trend leaves complete lines.
  void add(const history::Sample& sample) {
    if (csv_) *csv_ << history::csv_line(sample.time, values_of(sample)) + '\n' << std::flush;
    // for_chart_ takes its sample by value, so the labels and translated units it puts in reach
    // the chart only, and the caller's sample keeps the host's names.
    if (chart_) chart_->add(for_chart_(sample));
  }

 private:
  std::ofstream file_;
  // Not owned: null, std::cout or this object's own file_. Because it can point into the object, a
  // TrendOutputs has to stay where it was built.
  std::ostream* csv_ = nullptr;
  std::ostream* chart_out_ = nullptr;
  std::optional<TrendChart> chart_;
  // May hold only a reference to its target, as run_trend passes a std::ref; the target must then
  // live until the last add.
  ChartTexts for_chart_;
};

std::string seconds_text(TrendSeconds time) { return history::number_text(time.count()) + " s"; }

// The chart's variables by their labels, with their units, in the language asked.
class ChartLanguage {
 public:
  // Labels are looked up once, here, for all the variables; units are looked up again for each
  // sample, from the values the session holds at that moment.
  ChartLanguage(DeviceSession& device, const std::vector<std::wstring>& variables, const std::string& language)
      : device_(device), shown_in_(device.host(), language), shown_(device.host(), shown_in_) {
    for (const auto& name : variables) {
      const std::string label = shown_.show(name).label;
      // A variable with an empty label goes by its own name, so that its line on the chart can
      // still be told from the others.
      labels_[qirhart::utf8(name)] = label.empty() ? qirhart::utf8(name) : label;
    }
  }

  history::Sample operator()(history::Sample sample) {
    for (auto& reading : sample.readings) {
      // Taken before the label overwrites reading.variable: the unit lookup needs the variable's
      // own name.
      const std::wstring name = qirhart::wide(reading.variable);
      if (!reading.unit.empty()) reading.unit = shown_.unit(name, device_.values());
      // The map's operator[] yields an empty label for a name it does not hold, so the constructor
      // must be given every variable that a sample can carry.
      reading.variable = labels_[reading.variable];
    }
    return sample;
  }

 private:
  DeviceSession& device_;
  // Declared before shown_, which is constructed from it; members are initialised in the order of
  // declaration.
  qirhart::SessionDefinitions shown_in_;
  ValueDisplay shown_;
  std::map<std::string, std::string> labels_;
};

int run_trend(const HostOptions& globals, TrendOptions options) {
  check_language(options.language);
  if (options.interval)
    if (auto refusal = trend_interval_refusal("--interval", *options.interval)) throw BadInput(*refusal);
  if (options.duration && !(*options.duration > 0)) throw BadInput("--duration must be more than 0 seconds");
  // A trend of a set length on the simulated device lives through its time at once.
  options.device.time_by_caller = options.device.device == "sim" && options.duration.has_value();

  // A history that cannot be kept stops the trend before anything goes on the line.
  std::unique_ptr<store::Store> historian;
  if (!options.no_history)
    historian = store::open_store(record_location(options.store, {}, options.history), {store::Part::kHistory});
  TrendOutputs outputs(options);

  DeviceSession device(globals, options.device, options.pcap, options.delays);
  const std::wstring menu = options.menu.empty() ? trend_menu(device.host()) : qirhart::wide(options.menu);
  const std::vector<std::wstring> variables = trend_variables(device, menu);
  TrendJob::Setup setup;
  setup.interval = options.interval ? TrendSeconds(*options.interval) : default_trend_interval(device);
  if (options.duration) setup.duration = TrendSeconds(*options.duration);
  setup.burst = options.burst;
  setup.historian = historian.get();
  TrendJob job(device, variables, setup);

  const std::string& language = options.language;
  auto menu_state = qirhart::computed_state<qirhart::MenuState>(device.host(), menu, host::kMenuRef);
  const std::string heading =
      say(Phrase::kTrendHeading, language,
          {label_or_name(menu_state ? menu_state->label : std::nullopt, menu, language), seconds_text(setup.interval)});
  ChartLanguage chart_language(device, job.variables(), language);
  outputs.start(
      job.variables(), heading,
      {say(Phrase::kChartLowest, language), say(Phrase::kChartHighest, language), say(Phrase::kChartLatest, language)},
      std::ref(chart_language));

  Interruption& interruption = Interruption::instance();
  interruption.arm();
  const TrendJob::Result result = job.run(
      interruption, [&outputs](const history::Sample& sample) { outputs.add(sample); }, globals.told());
  if (!result.failure.empty()) std::cerr << "qirhost: the trend ends: " << result.failure << "\n";
  return result.status;
}

const SubcommandRegistrar trend_registrar(
    "trend", "sample the device's dynamic values at an interval: a live chart on a terminal, else CSV",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<TrendOptions>();
      command.add_option("MENU", options->menu, "the menu whose variables are sampled (default: the trend menu)");
      command.add_option("--interval", options->interval,
                         "seconds between samples (default: the dynamic refresh period, or 5)");
      command.add_option("--duration", options->duration, "stop after this many seconds (default: at Ctrl-C)");
      command.add_option("--csv", options->csv, "write the samples as CSV to FILE")->type_name("FILE");
      auto* history = command.add_option("--history", options->history,
                                         "the history database (default history.db beside the audit trail)");
      auto* store = add_store_option(command, options->store, {history});
      command.add_flag("--no-history", options->no_history, "keep no samples in the history")
          ->excludes(history)
          ->excludes(store);
      command.add_flag("--burst", options->burst,
                       "sample the device's burst frames of command 3 (burst mode on for the trend, off after it)");
      add_language_option(command, options->language, "language of the chart's labels, units and words");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return run_trend(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
