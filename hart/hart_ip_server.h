// A HART-IP server over TCP and UDP (on one port number) exposing one device (the simulated device):
// sessions with initiate, keep-alive and close, an inactivity close, and error answers to malformed
// messages. It listens on loopback unless told otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "hart/hart_ip.h"
#include "hart/link.h"

namespace asio {
class io_context;
}

namespace hart {

struct HartIpServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = ip::kPort;  // 0: any free port (see port())
  int max_sessions = 4;
  // TCP connections (with or without a session) and UDP clients (a UDP sender is one only with a session)
  // served at once. When all are taken, the connection waiting longest for a session gives way to a
  // newcomer; with a session in every place, one more connection is closed as soon as it is accepted and a
  // session initiate over UDP is answered with status 15. Idle clients so cannot use up the process's
  // descriptors and memory, nor lock out hosts.
  int max_connections = 16;
  // The inactivity time a client may ask for; a request outside is adjusted (status 8). The upper bound
  // is short so that a session its client abandoned frees its place within minutes.
  std::uint32_t min_inactivity_ms = 1000;
  std::uint32_t max_inactivity_ms = 120000;
  // How long a connection may stay without a session: only a session initiate ends this wait.
  std::chrono::milliseconds initiate_within{10000};
  // What the system buffers of the answers to each TCP client (left to itself, it lets the buffer grow to
  // megabytes for a client that does not read). HART-IP answers are a few hundred bytes each.
  int send_buffer_bytes = 65536;
  // Answers a TCP client may leave unread beyond what the system buffers for it: a client that reads no
  // further loses its connection.
  std::size_t max_unsent_bytes = 65536;
  // How long an answer may take to leave for a TCP client: a client that takes none loses its connection,
  // however little is waiting for it.
  std::chrono::milliseconds send_within{10000};
};

// Error answers: a response echoing the message id and sequence number, without a body, with the status
//   14 for a version other than 1, 2 for an unknown message id or master type, 5 for a body too short
//   (or a token-passing message holding no frame), 16 for a message that needs a session first, 15 when
//   every session is taken.
// A message longer than ip::kMaxMessage is skipped unread and answered with a NAK; a length shorter than
// the header leaves the stream unreadable: NAK, then the connection is closed (over UDP, the rest of that
// datagram is dropped). Requests that pile up while the device is late with an answer are bounded: a TCP
// client that sends more loses its connection, a UDP client's surplus is dropped. A UDP client is known by
// its address and port, and is one only from the session initiate that opens its session until the session
// ends (close, inactivity): before and after, its datagrams are answered as a client without a session is
// answered, and nothing of them is kept, so that stray datagrams take no place. A damaged frame goes to the device,
// which answers it with a communication error where it can tell the frame was its own. While the device bursts, each of
// its burst frames goes to every client with a session as a publish message. What the server does with each client's
// messages is hart/hart_ip_session.h; this class carries them.
//
// A server runs on an event loop of its own (run(), start(), stop()), or on one it is given, which many
// servers share (a plant of devices served by one thread): the loop's owner runs it, and ends the server with
// close() on the loop's thread; once every server on it is closed (and nothing else waits on it), the loop's
// run() returns. Such a server is destroyed after that run (or before the loop ever ran), before the loop.
class HartIpServer {
 public:
  HartIpServer(FrameResponder& device, HartIpServerOptions options = {});
  HartIpServer(asio::io_context& loop, FrameResponder& device, HartIpServerOptions options = {});
  ~HartIpServer();

  // Binds and listens on TCP and UDP; throws std::runtime_error naming the address when it cannot.
  void listen();
  std::uint16_t port() const;
  // Serves until stop(); run() blocks, start() serves on a thread of its own. Not for a server on a given
  // loop (std::logic_error).
  void run();
  void start();
  void stop();
  // Ends run() on SIGINT or SIGTERM.
  void stop_on_signals();
  // Stops listening and lets every client go, on the loop's thread: nothing of the server is left waiting
  // on the loop once the cancelled work has run.
  void close();
  int sessions() const;
  // The TCP connections and UDP clients served now.
  int connections() const;

  using Log = std::function<void(const std::string&)>;
  void set_log(Log log);

  struct Impl;  // the connections reach it

 private:
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace hart
