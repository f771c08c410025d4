// `qirhost serve` in the background, as a device on the network or a serial line that outlives each
// qirhost run: what one run writes, the next reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/qirhost.h"

namespace qirtest {

// The port of a HART-IP URL as `qirhost serve` prints it (hart-ip://127.0.0.1:PORT); 0 when it has none.
inline std::uint16_t port_of(const std::string& url) {
  const auto colon = url.rfind(':');
  return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

// The first lines the server prints name where it serves: the HART-IP URL, then (with `pty`) the serial
// line.
struct Served {
  BackgroundProgram server;
  std::string url;
  std::string serial;
  // `device`: options of the simulated device served (--sim-set, --sim-delay, ...).
  explicit Served(bool pty, std::vector<std::string> device = {})
      : server(qirhost_command([&] {
                 std::vector<std::string> args{"serve", "--hart-ip", "127.0.0.1:0", "--duration", "60"};
                 if (pty) args.push_back("--pty");
                 args.insert(args.end(), device.begin(), device.end());
                 return args;
               }()),
               90) {
    url = server.read_line();
    if (pty) serial = server.read_line();
  }
};

}  // namespace qirtest
