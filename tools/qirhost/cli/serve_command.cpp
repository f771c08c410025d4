// qirhost serve: offers the simulated device to other hosts, over HART-IP on TCP and UDP, both on one port
// (loopback unless another address is given), and, with --pty, over a pseudo-terminal that stands in for a
// serial HART modem. The first line printed names the TCP address; UDP is the same with hart-ip+udp://.
// With --devices, a simulated plant instead (docs/plant_simulation.md): one line per link, then the control
// interface's.
#include <signal.h>
#include <unistd.h>

#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "hart/hart_ip_server.h"
#include "sim/plant.h"
#include "sim/plant_control.h"
#include "sim/plant_devices.h"
#include "sim/serial_port.h"
#include "sim/simulator.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/error_notes.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/device_session.h"

namespace qirhost {
namespace {

struct ServeOptions {
  std::string hart_ip = "127.0.0.1:5094";
  bool pty = false;
  double duration = 0;
  DeviceOptions device;
  std::vector<std::string> delays;
  std::optional<int> devices;  // nothing: the one device, as without the option
  bool multidrop = false;
  std::string control;
};

constexpr int kMostPlantDevices = 10000;

hart::HartIpServerOptions server_options(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw BadInput("--hart-ip wants ADDRESS:PORT, not " + text);
  hart::HartIpServerOptions options;
  options.address = text.substr(0, colon);
  if (options.address.size() > 2 && options.address.front() == '[' && options.address.back() == ']') {
    options.address = options.address.substr(1, options.address.size() - 2);
  }
  int port = -1;
  try {
    port = std::stoi(text.substr(colon + 1));
  } catch (const std::exception&) {
  }
  if (port < 0 || port > 65535) throw BadInput("--hart-ip has no port number: " + text);
  options.port = static_cast<std::uint16_t>(port);
  return options;
}

void warn_beyond_loopback(const std::string& address) {
  if (address != "127.0.0.1" && address != "::1") {
    std::cerr << "qirhost: serving on " << address << ", not only this machine\n";
  }
}

// The plant: every link on one loop, the control interface on it too, until a signal or --duration.
int serve_plant(const HostOptions& globals, const ServeOptions& options) {
  if (*options.devices < 1 || *options.devices > kMostPlantDevices)
    throw BadInput("--devices takes 1 to " + std::to_string(kMostPlantDevices) + " devices");
  if (options.pty) throw BadInput("--pty serves the one device; --devices serves over HART-IP only");
  const auto server_opts = server_options(options.hart_ip);
  std::optional<sim::ControlAddress> control_address;
  try {
    if (!options.control.empty()) control_address = sim::ControlAddress::parse(options.control);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }
  sim::PlantOptions plant_opts;
  plant_opts.devices = *options.devices;
  plant_opts.multidrop = options.multidrop;
  plant_opts.address = server_opts.address;
  plant_opts.first_port = server_opts.port;
  plant_opts.component_folder = globals.component_folder;
  ErrorNotes notes("qirhost serve: ");  // before the plant's servers, which note into it to their end
  std::unique_ptr<sim::Plant> plant;
  try {
    plant = std::make_unique<sim::Plant>(plant_opts);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }
  for (auto& device : plant->devices()) {
    set_up_simulated_values(*device.simulator, options.device);
    arm_simulated_faults(*device.simulator, options.device, options.delays);
  }

  std::unique_ptr<sim::PlantControl> control;
  try {
    plant->listen();
    if (control_address) control = std::make_unique<sim::PlantControl>(*plant, *control_address);
  } catch (const std::runtime_error& error) {
    throw BadInput(error.what());
  }
  // A signal or the end of --duration stops the plant; the loop then runs out of work and run() returns.
  // Taken before the lines are printed: a script may signal as soon as it has read them.
  asio::signal_set signals(plant->loop(), SIGINT, SIGTERM);
  asio::steady_timer duration(plant->loop());
  signals.async_wait([&](const asio::error_code& ec, int) {
    if (ec) return;
    duration.cancel();
    plant->stop();
  });
  if (options.duration > 0) {
    duration.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.duration)));
    duration.async_wait([&](const asio::error_code& ec) {
      if (ec) return;
      asio::error_code ignored;
      signals.cancel(ignored);
      plant->stop();
    });
  }
  warn_beyond_loopback(server_opts.address);
  plant->set_log([&notes](const std::string& line) { notes(line); });
  for (const auto& link : plant->links()) {
    std::cout << link.url;
    for (int index : link.devices) {
      auto& device = plant->devices()[static_cast<std::size_t>(index)];
      std::cout << " " << device.polling_address << "=" << sim::plant_tag_of(device.simulator->device());
    }
    std::cout << "\n";
  }
  if (control) std::cout << "control " << control->where() << "\n";
  std::cout << std::flush;

  plant->run();
  control.reset();
  return 0;
}

int serve(const HostOptions& globals, const ServeOptions& options) {
  if (options.devices) return serve_plant(globals, options);
  if (options.multidrop || !options.control.empty())
    throw BadInput(std::string(options.multidrop ? "--multidrop" : "--control") + " serves a plant: give --devices N");
  auto server_opts = server_options(options.hart_ip);
  sim::Simulator simulator(globals.component_folder);
  set_up_simulated_values(simulator, options.device);
  arm_simulated_faults(simulator, options.device, options.delays);

  ErrorNotes notes("qirhost serve: ");  // before the server, which notes into it to its end
  hart::HartIpServer server(simulator.device(), server_opts);
  try {
    server.listen();
  } catch (const std::runtime_error& error) {
    throw BadInput(error.what());
  }
  warn_beyond_loopback(server_opts.address);
  server.set_log([&notes](const std::string& line) { notes(line); });
  std::cout << "hart-ip://" << server_opts.address << ":" << server.port() << std::endl;

  sim::Pty pty;
  std::unique_ptr<sim::SerialPortDevice> line;
  if (options.pty) {
    pty = sim::open_pty();
    line = std::make_unique<sim::SerialPortDevice>(simulator.device(), pty.master);
    line->start();
    std::cout << "serial:" << pty.slave_path << std::endl;
  }

  server.stop_on_signals();
  // --duration ends the serving as a SIGTERM would; an earlier signal ends the wait for it.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread timer;
  if (options.duration > 0) {
    timer = std::thread([&, seconds = options.duration] {
      std::unique_lock lock(mutex);
      if (!ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done; }))
        ::kill(::getpid(), SIGTERM);
    });
  }
  server.run();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  if (timer.joinable()) timer.join();
  if (line) line->stop();
  sim::close_pty(pty);
  return 0;
}

const SubcommandRegistrar serve_registrar(
    "serve",
    "offer the simulated device over HART-IP, TCP and UDP on one port (and a pseudo-terminal), until interrupted",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ServeOptions>();
      command.add_option("--hart-ip", options->hart_ip,
                         "ADDRESS:PORT to listen on, for TCP and UDP alike (default 127.0.0.1:5094); prints "
                         "hart-ip://ADDRESS:PORT, and hart-ip+udp://ADDRESS:PORT reaches the same device");
      command.add_flag("--pty", options->pty, "also serve on a pseudo-terminal, as a serial HART modem would");
      command.add_option("--duration", options->duration, "stop after SECONDS");
      add_simulated_device_options(command, options->device);
      add_delay_option(command, options->delays);
      command
          .add_option("--devices", options->devices,
                      "serve a plant of N simulated devices, on consecutive ports from --hart-ip's (port 0: "
                      "free ports); prints one line per link: URL POLLING_ADDRESS=TAG...")
          ->type_name("N");
      command.add_flag("--multidrop", options->multidrop,
                       "with --devices: up to 15 devices a port, at polling addresses 1 to 15, as on a multidrop loop");
      command
          .add_option("--control", options->control,
                      "with --devices: take changes as JSON lines on a Unix socket PATH (owner only) or on "
                      "127.0.0.1:PORT; prints control PATH or control ADDRESS:PORT")
          ->type_name("PATH|ADDRESS:PORT");
      return [&globals, options] { return serve(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
