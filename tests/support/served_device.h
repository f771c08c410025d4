// `qirhost serve` in the background, as a device on the network or a serial line that outlives each
// qirhost run: what one run writes, the next reads.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qirhost.h"

namespace qirtest {

// The first lines the server prints name where it serves: the HART-IP URL, then (with `pty`) the serial
// line.
struct Served {
  BackgroundProgram server;
  std::string url;
  std::string serial;
  explicit Served(bool pty)
      : server(qirhost_command(
                   pty ? std::vector<std::string>{"serve", "--hart-ip", "127.0.0.1:0", "--pty", "--duration", "60"}
                       : std::vector<std::string>{"serve", "--hart-ip", "127.0.0.1:0", "--duration", "60"}),
               90) {
    url = server.read_line();
    if (pty) serial = server.read_line();
  }
};

}  // namespace qirtest
