// A HART-IP client over TCP or UDP: one session (initiate, keep-alive, close) carrying token-passing
// frames. While the session is idle a timer of its own keeps it alive, so that a session waits as long as
// the engineer does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "hart/hart_ip.h"
#include "hart/hart_ip_carrier.h"
#include "hart/hart_ip_client.h"
#include "hart/link.h"

namespace hart {

class BackgroundTimer;

struct HartIpOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = ip::kPort;
  ip::Transport transport = ip::Transport::kTcp;
  std::chrono::milliseconds timeout{2000};  // for each answer
  std::uint32_t inactivity_ms = 30000;      // asked for in Session Initiate; the server may adjust it
  bool primary_master = true;
  // Over UDP, further tries of a session message (initiate, keep-alive, close) whose answer was lost.
  // Frames are tried again by the channel, as on every link.
  int session_retries = 3;
};

// "hart-ip://HOST:PORT" (TCP) or "hart-ip+udp://HOST:PORT" (port 5094 when left out); nothing when the text
// is of neither form.
std::optional<HartIpOptions> parse_hart_ip_url(const std::string& url);

class HartIpLink : public Link {
 public:
  explicit HartIpLink(HartIpOptions options);
  // What carries the messages instead of a socket to the options' host: a new one for each connection.
  using Carriers = std::function<std::unique_ptr<ip::Carrier>()>;
  HartIpLink(HartIpOptions options, Carriers carriers);
  ~HartIpLink() override;  // closes the session

  LinkResult transact(const Frame& request) override;
  // The device's publish messages carry its burst frames.
  std::optional<Frame> next_burst(std::chrono::steady_clock::time_point deadline) override;
  std::string describe() const override;
  std::string endpoint() const override;
  void allow_new_session(bool allowed) override;

  // Sends Keep Alive now; false when the session is gone.
  bool keep_alive();
  // Sends Session Close and drops the connection.
  void close();
  // The inactivity time the server granted (0 before a session).
  std::uint32_t granted_inactivity_ms() const;
  ip::Transport transport() const { return options_.transport; }

  // Told when a new session replaces one the device lost (the text says what happened).
  using Notice = std::function<void(const std::string&)>;
  void set_notice(Notice notice) { notice_ = std::move(notice); }
  // Sees every whole message sent (true) and received (false), for a capture.
  using Tap = std::function<void(bool from_client, ByteView message)>;
  void set_tap(Tap tap) { tap_ = std::move(tap); }
  // Called when a connection (TCP) or socket (UDP) opens (true) or closes (false), for a capture.
  using ConnectionTap = std::function<void(bool open, std::uint16_t client_port, std::uint16_t server_port)>;
  void set_connection_tap(ConnectionTap tap) { connection_tap_ = std::move(tap); }

 private:
  // Everything below runs with `mutex_` held: the caller's requests and the timer's keep-alives take turns.
  std::optional<std::string> open_session();
  bool connect(std::string& error);
  bool initiate(std::string& error);
  void drop();
  void lose_session(const std::string& why);
  bool send_keep_alive();
  void keep_alive_due();
  void arm_keep_alive();
  ip::Answer request(std::uint8_t id, const Bytes& body);

  HartIpOptions options_;
  Carriers carriers_;
  mutable std::mutex mutex_;
  std::unique_ptr<ip::Carrier> carrier_;
  std::uint16_t sequence_ = 0;
  std::uint32_t granted_ms_ = 0;
  bool session_ = false;
  bool new_session_allowed_ = true;
  bool lost_before_hold_ = false;  // the session lost_ tells of ended before new sessions were disallowed
  std::string lost_;               // how the last session ended, when the device ended it
  std::chrono::steady_clock::time_point last_activity_;
  Notice notice_;
  Tap tap_;
  ConnectionTap connection_tap_;
  std::unique_ptr<BackgroundTimer> keep_alive_timer_;  // last: its thread goes before the rest
};

}  // namespace hart
