// A HART-IP client over TCP: one session (initiate, keep-alive, close) carrying token-passing frames.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hart/hart_ip.h"
#include "hart/link.h"

namespace hart {

struct HartIpOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = ip::kPort;
  std::chrono::milliseconds timeout{2000};  // for each answer
  std::uint32_t inactivity_ms = 30000;      // asked for in Session Initiate; the server may adjust it
  bool primary_master = true;
};

// "hart-ip://HOST:PORT" (port 5094 when left out); nothing when the text is not of that form.
std::optional<HartIpOptions> parse_hart_ip_url(const std::string& url);

class HartIpLink : public Link {
 public:
  explicit HartIpLink(HartIpOptions options);
  ~HartIpLink() override;  // closes the session

  LinkResult transact(const Frame& request) override;
  std::string describe() const override;

  // Sends Keep Alive now; false when the session is gone.
  bool keep_alive();
  // Sends Session Close and drops the connection.
  void close();
  // The inactivity time the server granted (0 before a session).
  std::uint32_t granted_inactivity_ms() const { return granted_ms_; }

  // Sees every whole message sent (true) and received (false), for a capture.
  using Tap = std::function<void(bool from_client, ByteView message)>;
  void set_tap(Tap tap) { tap_ = std::move(tap); }
  // Called when a TCP connection opens (true) or closes (false), for a capture.
  using ConnectionTap = std::function<void(bool open, std::uint16_t client_port, std::uint16_t server_port)>;
  void set_connection_tap(ConnectionTap tap) { connection_tap_ = std::move(tap); }

 private:
  struct Io;
  bool connect(std::string& error);
  bool initiate(std::string& error);
  void drop();
  std::optional<ip::Message> request(std::uint8_t id, Bytes body, std::string& error);

  HartIpOptions options_;
  std::unique_ptr<Io> io_;
  std::uint16_t sequence_ = 0;
  std::uint32_t granted_ms_ = 0;
  bool session_ = false;
  std::chrono::steady_clock::time_point last_activity_;
  Tap tap_;
  ConnectionTap connection_tap_;
};

}  // namespace hart
