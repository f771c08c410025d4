// qirhost serve: offers the simulated device to other hosts, over HART-IP on TCP and UDP, both on one port
// (loopback unless another address is given), and, with --pty, over a pseudo-terminal that stands in for a
// serial HART modem. The first line printed names the TCP address; UDP is the same with hart-ip+udp://.
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "hart/hart_ip_server.h"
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
};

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

int serve(const HostOptions& globals, const ServeOptions& options) {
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
  if (server_opts.address != "127.0.0.1" && server_opts.address != "::1") {
    std::cerr << "qirhost: serving on " << server_opts.address << ", not only this machine\n";
  }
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
      return [&globals, options] { return serve(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
