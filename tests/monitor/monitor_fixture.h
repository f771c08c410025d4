// What the monitor's tests share: one simulated plant served by a `qirhost serve --devices` process for the
// whole program (each test watches devices of its own, so that what one injects no other meets), changes
// injected through its control interface, plant files naming some of its devices, and the real
// `qirhost monitor` process, read line by line as an operator's terminal shows it.
#pragma once

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/plant/plant_file.h"

namespace qirtest {

// Device n of the plant (1-based): see docs/plant_simulation.md for how each differs.
inline constexpr int kPlantDevices = 16;

class ServedPlant {
 public:
  ServedPlant()
      : socket_((folder_.path() / "control.sock").string()),
        serve_(qirhost_command({"serve", "--devices", std::to_string(kPlantDevices), "--hart-ip", "127.0.0.1:0",
                                "--control", socket_}),
               600) {
    for (int n = 1; n <= kPlantDevices; ++n) {
      const std::string line = serve_.read_line();
      urls_.push_back(line.substr(0, line.find(' ')));
    }
    serve_.read_line();  // the control line: everything serves from now on
  }

  const std::string& url(int device) const { return urls_.at(static_cast<std::size_t>(device - 1)); }
  static std::string tag(int device) { return (device < 10 ? "FT-000" : "FT-00") + std::to_string(device); }

  // The control interface's answer to `request`; fails the test unless it says ok.
  nlohmann::json control(const nlohmann::json& request) {
    asio::io_context io;
    asio::local::stream_protocol::socket connection(io);
    connection.connect(asio::local::stream_protocol::endpoint(socket_));
    asio::write(connection, asio::buffer(request.dump() + "\n"));
    asio::streambuf in;
    asio::read_until(connection, in, '\n');
    std::istream lines(&in);
    std::string answer;
    std::getline(lines, answer);
    auto json = nlohmann::json::parse(answer);
    EXPECT_EQ(json["ok"], true) << request.dump() << " -> " << answer;
    return json;
  }

  // A plant file of the devices given, polled every `interval` seconds; `approved` by device number.
  std::filesystem::path plant_file(const std::filesystem::path& folder, const std::vector<int>& devices,
                                   double interval = 0.2, const std::map<int, std::string>& approved = {}) const {
    qirhost::plant::Plant plant;
    plant.poll_interval = interval;
    for (int n : devices) {
      qirhost::plant::PlantDevice device;
      device.tag = tag(n);
      device.link = url(n);
      if (auto found = approved.find(n); found != approved.end()) device.approved = found->second;
      plant.devices.push_back(device);
    }
    const auto file = folder / "plant.json";
    qirhost::plant::write_plant(file, plant);
    return file;
  }

 private:
  TempFolder folder_;
  std::string socket_;
  BackgroundProgram serve_;
  std::vector<std::string> urls_;
};

// The program's one plant, served from the first test that asks until the program ends.
inline ServedPlant& served_plant() {
  static ServedPlant plant;
  return plant;
}

// `qirhost monitor` running beside the test: its events read from standard output as they come.
class MonitorRun {
 public:
  explicit MonitorRun(const std::vector<std::string>& args)
      : program_(qirhost_command([&] {
                   std::vector<std::string> all{"monitor", "--timeout", "300"};
                   all.insert(all.end(), args.begin(), args.end());
                   return all;
                 }()),
                 60) {}

  // Once the monitor said what it watches: its links, store and broker are set up.
  bool started() { return program_.wait_for_err("watching "); }
  bool shows(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return program_.wait_for_out(text, limit);
  }
  bool says(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return program_.wait_for_err(text, limit);
  }
  // SIGTERM, then everything it wrote and its exit status; `took` how long it took to end.
  ProgramRun stop(std::chrono::duration<double>* took = nullptr) {
    const auto began = std::chrono::steady_clock::now();
    program_.signal(SIGTERM);
    ProgramRun run = program_.finish();
    if (took) *took = std::chrono::steady_clock::now() - began;
    return run;
  }

 private:
  InteractiveProgram program_;
};

}  // namespace qirtest
