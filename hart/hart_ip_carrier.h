// What carries HART-IP messages between the client and a server: a TCP connection (messages cut from the
// byte stream by their length) or a UDP socket (one message per datagram). Every step has a deadline.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "hart/hart_ip.h"

namespace hart::ip {

using Clock = std::chrono::steady_clock;

enum class Transport { kTcp, kUdp };

struct Received {
  std::optional<Message> message;
  bool timed_out = false;  // nothing came in time; the way to the server still stands
  std::string error;       // otherwise, what ended it: "the connection was closed", ...
  bool closed = false;     // the server ended the connection
  std::uint16_t port = 0;  // the server's port the message came from
};

class Carrier {
 public:
  virtual ~Carrier() = default;
  // Connects (TCP) or readies a socket (UDP); false with `error` one sentence naming the server.
  virtual bool open(Clock::time_point deadline, std::string& error) = 0;
  // False with `error` saying why (a lost connection).
  virtual bool send(const Bytes& message, Clock::time_point deadline, std::string& error) = 0;
  virtual Received receive(Clock::time_point deadline) = 0;
  // The answer to the session initiate came from `port`: the session is there. Over UDP every later message
  // goes to that port and only datagrams from it are taken; over TCP the connection is the session already.
  virtual void settle_on(std::uint16_t port) { (void)port; }
  // The client's port, for a capture (0 when unknown).
  virtual std::uint16_t local_port() const = 0;
  virtual void close() = 0;
};

std::unique_ptr<Carrier> make_carrier(Transport transport, const std::string& host, std::uint16_t port);

}  // namespace hart::ip
