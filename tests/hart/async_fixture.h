// What the asynchronous links' tests share: an event loop run on the test's thread until what it waits for
// has happened (each wait bounded), the simulated device's requests, and a HART-IP server of it.
#pragma once

#include <gtest/gtest.h>

#include <asio.hpp>
#include <functional>
#include <optional>

#include "hart/async_link.h"
#include "hart/hart_ip_server.h"
#include "sim/simulator.h"

namespace hart {

struct TestLoop {
  asio::io_context io;

  // Runs the loop until `done` holds or `within` has passed.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    auto work = asio::make_work_guard(io);
    const auto end = std::chrono::steady_clock::now() + within;
    io.restart();
    while (!done() && std::chrono::steady_clock::now() < end) io.run_one_for(std::chrono::milliseconds(20));
    return done();
  }
  // Runs the loop for `time`, whatever happens.
  void run_for(std::chrono::milliseconds time) {
    run_until([] { return false; }, time);
  }
  // Submits the request and runs the loop until it is answered.
  LinkResult ask(AsyncLink& link, const Frame& request,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(0)) {
    std::optional<LinkResult> answer;
    link.submit(request, timeout, [&answer](LinkResult result) { answer = std::move(result); });
    EXPECT_TRUE(run_until([&] { return answer.has_value(); }))
        << "command " << int{request.command} << " got no answer";
    return answer.value_or(LinkResult::failed("no completion"));
  }
};

inline void expect_reply_to(const LinkResult& result, int command) {
  ASSERT_TRUE(result.reply) << result.error;
  EXPECT_EQ(result.reply->command, command);
  EXPECT_EQ(result.failure, LinkFailure::kNone);
}

// Command 0 goes to polling address 0, as a host's first request; the rest to the device's unique address.
inline Frame request_to(sim::Device& device, int command) {
  return {FrameType::Request,
          command == 0 ? Address::polling(0) : device.unique_address(),
          {},
          static_cast<std::uint8_t>(command),
          {}};
}

// A HART-IP server of the device on a port of its own (the system's choice), which can go away and come
// back on the same port.
class Served {
 public:
  explicit Served(FrameResponder& device) : device_(device) { start(0); }
  std::uint16_t port() const { return port_; }
  HartIpServer& server() { return *server_; }
  void stop() { server_.reset(); }
  void start(std::uint16_t port) {
    HartIpServerOptions options;
    options.port = port;
    server_ = std::make_unique<HartIpServer>(device_, options);
    server_->listen();
    server_->start();
    port_ = server_->port();
  }
  void restart() {
    stop();
    start(port_);
  }

 private:
  FrameResponder& device_;
  std::unique_ptr<HartIpServer> server_;
  std::uint16_t port_ = 0;
};

}  // namespace hart
