// The simulated device on a hand-driven clock, and the host's side of the wire: its own session with the
// component, the codec over its definitions and a channel over the in-process link.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hart/hart_channel.h"
#include "hart/serial_link.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "sim/serial_port.h"
#include "sim/simulator.h"

namespace simtest {

using namespace hart;
using qirhart::SessionDefinitions;

inline std::filesystem::path component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

// The simulated device and a host session in one process.
struct Bench {
  sim::ManualClock* clock = new sim::ManualClock;
  sim::Simulator simulator{component_folder(), std::unique_ptr<sim::Clock>(clock)};
  qirhart::Session host{component_folder()};
  std::unique_ptr<SessionDefinitions> definitions;
  std::unique_ptr<Codec> codec;
  InProcessLink link{simulator.device(), std::chrono::milliseconds(500)};
  std::unique_ptr<HartChannel> channel;

  Bench() {
    host.initialise();
    definitions = std::make_unique<SessionDefinitions>(host);
    codec = std::make_unique<Codec>(*definitions);
    channel = std::make_unique<HartChannel>(*codec, link);
  }
  sim::Device& device() { return simulator.device(); }
  hart::ValueStore& values() { return host.values(); }
};

class SimTest : public ::testing::Test {
 protected:
  Bench bench;

  Exchange send(int command) { return bench.channel->exchange(command, bench.values()); }
  // Sends and expects an answer; answers the response code.
  int rc(int command) {
    Exchange ex = send(command);
    EXPECT_TRUE(ex.outcome.answered) << "command " << command << ": " << ex.error;
    return ex.outcome.response_code;
  }
  host::Variant value(const wchar_t* name) { return bench.values().get(name); }
  double number(const wchar_t* name) { return host::to_double(bench.values().get(name)); }
  void set(const wchar_t* name, host::Variant v) { bench.values().set(name, std::move(v)); }
  void later(double seconds) { bench.clock->advance(sim::Seconds(seconds)); }
  // Writes the parameter at `index` of the parameter index map as a host does: reads it first (so that its
  // unit travels as the device shows it), then sends the new value. Answers the response code.
  int write_member(int index, const wchar_t* name, host::Variant v) {
    set(L"variable_array_index", std::int32_t{index});
    EXPECT_EQ(rc(144), 0) << "index " << index;
    set(name, std::move(v));
    return rc(145);
  }
  // A value as the device holds it now.
  double held(const wchar_t* name) { return host::to_double(bench.device().get(name)); }
};

// The simulated device on the device's side of a pseudo-terminal pair, serving from SetUp to TearDown; a
// host opens `options().path`.
class SerialTest : public SimTest {
 protected:
  sim::Pty pty = sim::open_pty();
  sim::SerialPortDevice line{bench.device(), pty.master};
  void SetUp() override { line.start(); }
  void TearDown() override {
    line.stop();
    sim::close_pty(pty);
  }
  SerialOptions options() {
    SerialOptions o;
    o.path = pty.slave_path;
    return o;
  }
};

}  // namespace simtest
