// qirhost ui: the workbench in the browser for one device session (the simulated device unless the device
// options name another, or a data set with --offline), or with --plant the list of a plant's devices, which
// a monitor inside the workbench polls; served until Ctrl-C or SIGTERM. On loopback it needs nothing more;
// on any other address the page needs the access token printed with its address.
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <iostream>
#include <thread>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit/audit_who.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/plant/plant_file.h"
#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/monitor/monitor.h"
#include "tools/qirhost/monitor/record_writer.h"
#include "tools/qirhost/web/plant_view.h"
#include "tools/qirhost/web/web_server.h"

extern char** environ;

namespace qirhost {
namespace {

struct UiOptions {
  std::string listen = "127.0.0.1:8080";
  bool open = false;
  bool token = false;
  std::string plant;  // the plant file: its list instead of one device
  web::WorkbenchOptions workbench;
};

// How long the events and samples still waiting for the store may take once the workbench stops.
constexpr std::chrono::milliseconds kStoreFlush{2500};
// How long a device's workbench stays open once no page shows it (the page went back to the list).
constexpr std::chrono::seconds kDeviceBenchIdle{30};

struct ListenAddress {
  std::string host;  // as typed; an IPv6 address in brackets
  int port = 0;
};

ListenAddress listen_address(const std::string& text) {
  const auto colon = text.rfind(':');
  const std::string expected = "--listen takes HOST:PORT (127.0.0.1:8080, [::1]:8080, 0.0.0.0:8080), not " + text;
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) throw BadInput(expected);
  ListenAddress address{text.substr(0, colon), 0};
  const std::string port = text.substr(colon + 1);
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) throw BadInput(expected);
  address.port = std::stoi(port);
  if (address.port > 65535) throw BadInput(expected);
  if (address.host.find(':') != std::string::npos && address.host.front() != '[') throw BadInput(expected);
  return address;
}

// The Host headers a page of this server sends: the address it was opened at. On loopback any of its
// names; on every interface (0.0.0.0) any name, the token standing guard.
std::set<std::string> own_hosts(const ListenAddress& address, int port) {
  const std::string at = ":" + std::to_string(port);
  if (address.host == "0.0.0.0" || address.host == "[::]") return {};
  if (web::is_loopback(address.host)) return {"127.0.0.1" + at, "localhost" + at, "[::1]" + at, address.host + at};
  return {address.host + at};
}

void open_in_browser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::cerr << "qirhost: cannot start xdg-open: open " << url << " yourself\n";
    return;
  }
  std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

// A period in seconds within [low, high], refused with the bounds named.
CLI::Validator seconds_within(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& text) {
        double seconds = 0;
        try {
          seconds = std::stod(text);
        } catch (const std::exception&) {
        }
        return seconds >= low && seconds <= high ? std::string()
                                                 : fmt::format("takes {} to {} seconds, not {}", low, high, text);
      },
      "");
}

struct Listening {
  ListenAddress address;
  std::string token;  // empty: none needed
};

Listening listening(const UiOptions& options) {
  const ListenAddress address = listen_address(options.listen);
  const bool token_needed = options.token || !web::is_loopback(address.host);
  return {address, token_needed ? web::random_token() : ""};
}

// Serves until Ctrl-C or SIGTERM; `stopping` then ends what the server serves before the server itself.
int serve_until_stopped(web::WebServer& server, web::EventHub& events, const Listening& at, bool open,
                        const std::function<void()>& stopping) {
  // The address is known once bound (port 0 takes a free one): then the guard learns it.
  const int port = server.bind(at.address.host, at.address.port);
  server.guard().set_address(own_hosts(at.address, port), port);

  Interruption& interruption = Interruption::instance();
  interruption.arm();
  std::thread serving([&] { server.serve(); });
  const std::string shown_host = at.address.host == "0.0.0.0" ? "127.0.0.1" : at.address.host;
  const std::string url =
      "http://" + shown_host + ":" + std::to_string(port) + "/" + (at.token.empty() ? "" : "?token=" + at.token);
  std::cerr << "qirhost: the workbench is at " << url << " (Ctrl-C ends it)\n" << std::flush;
  if (open) open_in_browser(url);

  interruption.wait(std::chrono::hours(24 * 365 * 100), true);
  std::cerr << "qirhost: stopping the workbench\n";
  stopping();
  events.close();
  server.stop();
  serving.join();
  return 0;
}

int serve_workbench(const HostOptions& globals, const UiOptions& options) {
  const Listening at = listening(options);
  const double prompt_timeout = options.workbench.prompt_timeout;
  if (!(prompt_timeout > 0 && prompt_timeout <= 86400))
    throw BadInput("--prompt-timeout must be a number of seconds more than 0, at most 86400 (a day)");

  web::EventHub events;
  web::Workbench workbench(globals, options.workbench, events, Interruption::instance());
  web::WebServer server(workbench, events, web::AccessGuard({}, at.token));
  return serve_until_stopped(server, events, at, options.open, [&] { workbench.stop(); });
}

// The plant's list: its devices polled by a monitor on a thread of its own, their events kept in the store
// (none with --no-audit: then the list shows the events since the start); each device's workbench opened
// when a page asks for it, over the device's own link.
int serve_plant(const HostOptions& globals, const UiOptions& options) {
  const web::WorkbenchOptions& bench = options.workbench;
  if (!bench.offline.empty() || device_options_given(bench.device, bench.pcap, bench.delays))
    throw BadInput("--plant lists the devices: no device options and no --offline with it");
  const plant::Plant plant = plant::read_plant(options.plant);
  const Listening at = listening(options);

  std::unique_ptr<store::Store> records;  // the monitor's writer's
  std::unique_ptr<store::Store> reading;  // the page's requests'
  std::unique_ptr<monitor::RecordWriter> writer;
  if (!bench.audit.off) {
    const store::Location where = record_location(bench.audit.store, bench.audit.file, bench.history);
    records = store::open_store(where, {store::Part::kAudit, store::Part::kHistory});
    records->sign(audit::who_is_here(bench.audit.user));
    reading = store::open_store(where);
    writer = std::make_unique<monitor::RecordWriter>(*records, globals.told());
  }

  web::EventHub events;
  std::unique_ptr<web::PlantView> view;
  monitor::MonitorOutputs outputs;
  outputs.writer = writer.get();
  // The monitor hands nothing on before it runs, and the view is made before that.
  outputs.event = [&view](const plant::Event& event) { view->event_happened(event); };
  outputs.status = [&view](const plant::DeviceStatus& status) { view->status_changed(status); };
  monitor::Monitor monitor(globals, plant, options.plant, {}, outputs);
  view = std::make_unique<web::PlantView>(events, monitor.statuses(), reading.get());

  std::vector<plant::DeviceRef> devices;
  for (const auto& device : monitor.statuses()) devices.push_back(device.device);
  web::DeviceBenches benches(globals, bench, devices, Interruption::instance(), kDeviceBenchIdle);

  web::WebServer server(*view, benches, events, web::AccessGuard({}, at.token));
  std::thread polling([&monitor] { monitor.run(); });
  const int status = serve_until_stopped(server, events, at, options.open, [&] {
    benches.stop();
    monitor.stop();
    polling.join();
  });
  if (writer) writer->close(kStoreFlush);
  return status;
}

const SubcommandRegistrar ui_registrar(
    "ui", "serve the workbench for the device in the browser (the simulated device unless told otherwise)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<UiOptions>();
      command.add_option("--listen", options->listen,
                         "HOST:PORT to serve at (default 127.0.0.1:8080; port 0: any free one)");
      command.add_flag("--open", options->open, "open the page in the desktop's browser");
      command.add_flag("--token", options->token, "ask for the access token on loopback too");
      command
          .add_option("--plant", options->plant,
                      "list the plant file's devices, polled by a monitor inside the workbench, instead of one "
                      "device's workbench")
          ->type_name("FILE");
      command.add_option("--offline", options->workbench.offline, "work on a data set FILE instead of a device")
          ->type_name("FILE");
      auto* history =
          command.add_option("--history", options->workbench.history,
                             "the history database of the trend (default history.db beside the audit trail)");
      command
          .add_option("--prompt-timeout", options->workbench.prompt_timeout,
                      "seconds a method's prompt waits with no page open and no answer before the method is "
                      "cancelled through its abort methods (default 60)")
          ->type_name("S");
      command
          .add_option("--refresh", options->workbench.refresh,
                      "read the dynamic values every S seconds (0.1 to 60) instead of at the connection menu's "
                      "dynamic refresh (5 s unless changed there)")
          ->type_name("S")
          ->check(seconds_within(0.1, 60));
      command
          .add_option("--static-refresh", options->workbench.static_refresh,
                      "read the other values every S seconds (0.1 to 3600) instead of at the connection menu's "
                      "static refresh (5 min unless changed there)")
          ->type_name("S")
          ->check(seconds_within(0.1, 3600));
      add_device_options(command, options->workbench.device);
      add_pcap_option(command, options->workbench.pcap);
      add_delay_option(command, options->workbench.delays);
      add_audit_options(command, options->workbench.audit);
      command.get_option("--store")->excludes(history);
      return [&globals, options] {
        return options->plant.empty() ? serve_workbench(globals, *options) : serve_plant(globals, *options);
      };
    });

}  // namespace
}  // namespace qirhost
