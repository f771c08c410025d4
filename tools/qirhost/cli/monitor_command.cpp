// qirhost monitor --plant FILE [--store URL] [--mqtt URL]: the plant's monitor, one process for the whole
// plant (docs/monitor.md). Every device of the plant file is polled on one thread; each event is printed on
// standard output (one line: tag, kind, message), kept in the store and published to the broker; notices
// (a link, the store or the broker away and back) go to standard error. SIGTERM or SIGINT stops the polls,
// writes what waits within a few seconds and ends with exit status 0, as `serve` does.
#include <signal.h>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <iostream>
#include <mutex>

#include "tools/qirhost/cli/error_notes.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit/audit_who.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/mqtt/publisher.h"
#include "tools/qirhost/engine/plant/plant_file.h"
#include "tools/qirhost/engine/store/store_location.h"
#include "tools/qirhost/monitor/monitor.h"
#include "tools/qirhost/monitor/record_writer.h"

namespace qirhost {
namespace {

struct MonitorOptions {
  std::string plant;
  std::string store;
  std::string audit;
  std::string history;
  std::string mqtt;
  std::string mqtt_ca;
  double interval = 0;  // 0: the plant file's
  int timeout = 0;      // milliseconds; 0: the links' own
};

// How long the records and messages still waiting may take once a signal came: a service manager waits
// some seconds before it kills.
constexpr std::chrono::milliseconds kStoreFlush{2500};
constexpr std::chrono::milliseconds kBrokerFlush{1500};
constexpr std::chrono::seconds kBrokerFirstConnection{5};

// Notices from every thread of the monitor, to standard error without holding any of them up.
class StandardErrorNotices final : public Notices {
 public:
  explicit StandardErrorNotices(ErrorNotes& notes) : notes_(notes) {}
  void notice(const std::string& text) override { notes_(text); }

 private:
  ErrorNotes& notes_;
};

// One line per event for the operator at the terminal: the tag, the kind, the message.
class EventLines {
 public:
  void print(const plant::Event& event) {
    std::lock_guard lock(mutex_);
    std::cout << (event.device.tag.empty() ? "-" : event.device.tag) << " " << plant::event_kind_name(event.kind) << " "
              << event.message << std::endl;
  }

 private:
  std::mutex mutex_;
};

int run_monitor(const HostOptions& globals, const MonitorOptions& options) {
  const plant::Plant plant = plant::read_plant(options.plant);
  if (options.interval != 0 &&
      (options.interval < plant::kShortestPollInterval || options.interval > plant::kLongestPollInterval))
    throw BadInput("--interval takes 0.1 to 86400 seconds");
  static_assert(plant::kShortestPollInterval == 0.1 && plant::kLongestPollInterval == 86400, "the words above");
  std::optional<mqtt::PublisherOptions> broker;
  if (!options.mqtt.empty()) {
    broker.emplace();
    try {
      broker->broker = mqtt::parse_broker_url(options.mqtt, mqtt::password_from_environment());
    } catch (const mqtt::BrokerUrlError& error) {
      throw BadInput(error.what());
    }
    broker->ca_file = options.mqtt_ca;
  }
  const store::Location where = record_location(options.store, options.audit, options.history);

  ErrorNotes notes("qirhost monitor: ");
  StandardErrorNotices notices(notes);
  HostOptions host = globals;
  host.notices = &notices;
  EventLines lines;

  auto records = store::open_store(where, {store::Part::kAudit, store::Part::kHistory});
  records->sign(audit::who_is_here(""));
  monitor::WriterSettings writer_settings;
  std::unique_ptr<mqtt::Publisher> publisher;
  writer_settings.dropped = [&lines, &publisher](const plant::Event& event) {
    lines.print(event);
    if (publisher) publisher->publish(event);
  };
  if (broker) {
    publisher = std::make_unique<mqtt::Publisher>(*broker, notices);
    publisher->wait_connected(kBrokerFirstConnection);
  }
  monitor::RecordWriter writer(*records, notices, writer_settings);

  monitor::MonitorSettings settings;
  if (options.interval != 0) settings.interval = options.interval;
  settings.link_timeout = std::chrono::milliseconds(options.timeout);
  monitor::MonitorOutputs outputs;
  outputs.writer = &writer;
  outputs.publisher = publisher.get();
  outputs.event = [&lines](const plant::Event& event) { lines.print(event); };
  monitor::Monitor monitor(host, plant, options.plant, settings, outputs);

  asio::signal_set signals(monitor.loop(), SIGINT, SIGTERM);
  signals.async_wait([&monitor](const asio::error_code& error, int) {
    if (!error) monitor.stop();
  });
  notices.notice("watching " + std::to_string(monitor.devices()) + (monitor.devices() == 1 ? " device" : " devices") +
                 " on " + std::to_string(monitor.links()) + (monitor.links() == 1 ? " link" : " links") +
                 ", records in " + records->where() + (publisher ? ", events to " + publisher->broker().masked() : ""));
  monitor.run();
  writer.close(kStoreFlush);
  if (publisher) publisher->close(kBrokerFlush);
  return 0;
}

const SubcommandRegistrar monitor_registrar(
    "monitor", "watch the plant file's devices: verdicts, configuration changes and drift, devices lost and back",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<MonitorOptions>();
      command.add_option("--plant", options->plant, "the plant file (qirhost plant scan makes one)")
          ->type_name("FILE")
          ->required();
      auto* audit = command
                        .add_option("--audit", options->audit,
                                    "the SQLite file of events and configuration versions (default audit.db)")
                        ->type_name("FILE");
      auto* history = command
                          .add_option("--history", options->history,
                                      "the SQLite file of the polled values (default history.db beside it)")
                          ->type_name("FILE");
      command
          .add_option("--store", options->store,
                      "keep the records in this PostgreSQL database instead of the files: "
                      "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB (default $QIRHOST_STORE)")
          ->type_name("URL")
          ->excludes(audit)
          ->excludes(history);
      auto* mqtt =
          command
              .add_option(
                  "--mqtt", options->mqtt,
                  "publish events and statuses to this broker: mqtt[s]://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX] "
                  "(a password may come from $QIRHOST_MQTT_PASSWORD)")
              ->type_name("URL");
      command
          .add_option("--mqtt-ca", options->mqtt_ca, "mqtts://: the CA certificates to trust (default the system's)")
          ->type_name("FILE")
          ->needs(mqtt);
      command.add_option("--interval", options->interval,
                         "seconds between two polls of each device, over the plant file's intervals");
      command
          .add_option("--timeout", options->timeout, "milliseconds each answer may take (default 2000 over HART-IP)")
          ->check(CLI::Range(1, 60000));
      return [&globals, options] { return run_monitor(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
