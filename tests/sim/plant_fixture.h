// A simulated plant served in this process on a loop of its own thread, its control interface on TCP,
// and a host that reads its devices over HART-IP.
#pragma once

#include <asio.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "hart/hart_ip_link.h"
#include "sim/plant.h"
#include "sim/plant_control.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {

using Json = nlohmann::json;

// Loaded once for every plant of the program: each would take a second to load its own.
inline sim::SharedComponent& plant_component() {
  static sim::SharedComponent component(component_folder());
  return component;
}

// The host's side: its own session with the component, for the layouts of the requests and replies.
struct PlantHost {
  qirhart::Session session{component_folder()};
  std::unique_ptr<SessionDefinitions> definitions;
  std::unique_ptr<Codec> codec;
  PlantHost() {
    session.initialise();
    definitions = std::make_unique<SessionDefinitions>(session);
    codec = std::make_unique<Codec>(*definitions);
  }
  static PlantHost& shared() {
    static PlantHost host;
    return host;
  }
};

class PlantTest : public ::testing::Test {
 protected:
  void serve(int devices, bool multidrop = false) {
    sim::PlantOptions options;
    options.devices = devices;
    options.multidrop = multidrop;
    options.first_port = 0;
    plant_ = std::make_unique<sim::Plant>(plant_component(), options);
    plant_->listen();
    control_ = std::make_unique<sim::PlantControl>(*plant_, sim::ControlAddress::parse("127.0.0.1:0"));
    control_at_ = control_->where();
    links_ = plant_->links();
    serving_ = std::thread([this] { plant_->run(); });
  }
  void TearDown() override {
    if (!plant_) return;
    plant_->stop();
    serving_.join();
    control_.reset();
    plant_.reset();
  }

  // One request over the control interface, and its answer.
  Json ask(const Json& request) {
    if (!control_socket_) {
      control_socket_ = std::make_unique<asio::ip::tcp::socket>(client_io_);
      const auto colon = control_at_.rfind(':');
      control_socket_->connect({asio::ip::make_address(control_at_.substr(0, colon)),
                                static_cast<std::uint16_t>(std::stoi(control_at_.substr(colon + 1)))});
    }
    asio::write(*control_socket_, asio::buffer(request.dump() + "\n"));
    const std::size_t n = asio::read_until(*control_socket_, control_in_, '\n');
    std::string line(asio::buffers_begin(control_in_.data()), asio::buffers_begin(control_in_.data()) + n);
    control_in_.consume(n);
    return Json::parse(line);
  }

  // The values a host reads from the device at `polling_address` behind link `link` with `commands`
  // (identified by command 0 first); nothing when a command goes unanswered.
  std::optional<hart::ValueStore> read(std::size_t link, const std::vector<int>& commands, int polling_address = 0,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    HartIpOptions options;
    options.port = links_.at(link).port;
    options.timeout = timeout;
    HartIpLink hart_ip(options);
    ChannelOptions channel_options;
    channel_options.polling_address = static_cast<std::uint8_t>(polling_address);
    channel_options.retries = 0;
    HartChannel channel(*PlantHost::shared().codec, hart_ip, channel_options);
    hart::ValueStore values;
    for (int command : commands) {
      Exchange exchange = channel.exchange(command, values);
      if (!exchange.outcome.answered) return std::nullopt;
      EXPECT_FALSE(hart::is_error_code(exchange.outcome.response_code)) << "command " << command;
    }
    return values;
  }
  static double number(const hart::ValueStore& values, const wchar_t* name) {
    return host::to_double(values.get(name));
  }

  std::unique_ptr<sim::Plant> plant_;
  std::unique_ptr<sim::PlantControl> control_;
  std::string control_at_;
  std::vector<sim::Plant::PlantLink> links_;
  std::thread serving_;
  asio::io_context client_io_;
  std::unique_ptr<asio::ip::tcp::socket> control_socket_;
  asio::streambuf control_in_;
};

}  // namespace simtest
