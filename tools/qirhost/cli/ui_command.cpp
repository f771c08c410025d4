// qirhost ui: the workbench in the browser for one device session (the simulated device unless the device
// options name another, or a data set with --offline), served until Ctrl-C or SIGTERM. On loopback it
// needs nothing more; on any other address the page needs the access token printed with its address.
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <iostream>
#include <thread>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/web/web_server.h"

extern char** environ;

namespace qirhost {
namespace {

struct UiOptions {
  std::string listen = "127.0.0.1:8080";
  bool open = false;
  bool token = false;
  web::WorkbenchOptions workbench;
};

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

int serve_workbench(const HostOptions& globals, const UiOptions& options) {
  const ListenAddress address = listen_address(options.listen);
  const double prompt_timeout = options.workbench.prompt_timeout;
  if (!(prompt_timeout > 0 && prompt_timeout <= 86400))
    throw BadInput("--prompt-timeout must be a number of seconds more than 0, at most 86400 (a day)");
  const bool token_needed = options.token || !web::is_loopback(address.host);
  const std::string token = token_needed ? web::random_token() : "";

  web::EventHub events;
  web::Workbench workbench(globals, options.workbench, events, Interruption::instance());
  web::WebServer server(workbench, events, web::AccessGuard({}, token));
  // The address is known once bound (port 0 takes a free one): then the guard learns it.
  const int port = server.bind(address.host, address.port);
  server.guard().set_address(own_hosts(address, port), port);

  Interruption& interruption = Interruption::instance();
  interruption.arm();
  std::thread serving([&] { server.serve(); });
  const std::string shown_host = address.host == "0.0.0.0" ? "127.0.0.1" : address.host;
  const std::string url =
      "http://" + shown_host + ":" + std::to_string(port) + "/" + (token.empty() ? "" : "?token=" + token);
  std::cerr << "qirhost: the workbench is at " << url << " (Ctrl-C ends it)\n" << std::flush;
  if (options.open) open_in_browser(url);

  interruption.wait(std::chrono::hours(24 * 365 * 100), true);
  std::cerr << "qirhost: stopping the workbench\n";
  workbench.stop();
  events.close();
  server.stop();
  serving.join();
  return 0;
}

const SubcommandRegistrar ui_registrar(
    "ui", "serve the workbench for the device in the browser (the simulated device unless told otherwise)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<UiOptions>();
      command.add_option("--listen", options->listen,
                         "HOST:PORT to serve at (default 127.0.0.1:8080; port 0: any free one)");
      command.add_flag("--open", options->open, "open the page in the desktop's browser");
      command.add_flag("--token", options->token, "ask for the access token on loopback too");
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
      return [&globals, options] { return serve_workbench(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
