#include "hart/hart_ip_server.h"

#include <asio.hpp>
#include <atomic>
#include <csignal>
#include <deque>
#include <map>
#include <stdexcept>

#include "hart/hart_ip_session.h"

namespace hart {

namespace {

using asio::ip::tcp;
using asio::ip::udp;

// The answer to a message whose length the server cannot take.
ip::Message nak_to(const ip::Header& to) { return {{1, ip::kNak, to.id, 0, to.sequence, 0}, {}}; }

}  // namespace

// The clients' side of the server, named (not file-local) because the server's state holds its UDP peers.
namespace serving {
class Peer;
class UdpPeer;
}  // namespace serving

struct HartIpServer::Impl {
  FrameResponder& device;
  HartIpServerOptions options;
  // Before the clients, which give their places back as they go, even when the server ends.
  std::atomic<int> sessions{0};
  std::atomic<int> clients{0};               // TCP connections and UDP peers
  std::unique_ptr<asio::io_context> own_io;  // nothing when the loop is given
  asio::io_context& io;
  asio::ip::tcp::acceptor acceptor{io};
  asio::ip::udp::socket datagrams{io};
  asio::ip::udp::endpoint sender;
  std::map<asio::ip::udp::endpoint, std::shared_ptr<serving::UdpPeer>> udp_peers;
  std::vector<std::weak_ptr<serving::Peer>> peers;  // every client, for the burst frames
  asio::steady_timer burst_timer{io};
  asio::signal_set signals{io};
  bool accept_failing = false;  // said once for a run of failed accepts
  bool refusing = false;        // said once for a run of refused clients
  bool displacing = false;      // said once for a run of clients that gave way to newcomers
  Log log;

  Impl(FrameResponder& d, HartIpServerOptions o)
      : device(d), options(std::move(o)), own_io(std::make_unique<asio::io_context>()), io(*own_io) {}
  Impl(asio::io_context& loop, FrameResponder& d, HartIpServerOptions o) : device(d), options(std::move(o)), io(loop) {}
  void accept();
  void refuse(asio::ip::tcp::socket& socket);
  void receive_datagram();
  void receive_from_stranger(ByteView bytes);
  // Whether a newcomer finds a place, made for it when every place is taken; false when no client may give
  // way.
  bool room_for_newcomer();
  // In burst mode the device's burst frames go to every client with a session, as publish messages.
  void publish_bursts();
  bool full() const { return clients.load() >= options.max_connections; }
  void note_refusal() {
    if (!refusing) note("refusing clients: " + std::to_string(options.max_connections) + " are served at once");
    refusing = true;
  }
  // Answers wait for the socket only up to a bound; beyond it they are dropped, as a network may drop
  // datagrams, so that a flood of strays cannot pile them up in memory.
  void send_datagram(const asio::ip::udp::endpoint& to, Bytes bytes) {
    if (datagrams_unsent >= kMostUnsentDatagrams) return;
    ++datagrams_unsent;
    auto held = std::make_shared<Bytes>(std::move(bytes));
    datagrams.async_send_to(asio::buffer(*held), to,
                            [this, held](const asio::error_code&, std::size_t) { --datagrams_unsent; });
  }
  static constexpr std::size_t kMostUnsentDatagrams = 256;
  std::size_t datagrams_unsent = 0;
  void close_sockets() {
    asio::error_code ignored;
    acceptor.close(ignored);
    datagrams.close(ignored);
    burst_timer.cancel();
    signals.cancel(ignored);
  }
  // The listening sockets and every client: what remains on the loop is cancelled work.
  void close_all();
  void note(const std::string& line) {
    if (log) log(line);
  }
};

namespace serving {

using asio::ip::tcp;
using asio::ip::udp;

// One client and its session, whatever carries its messages: the session's life, its inactivity timer,
// and the device's answers in the order of the requests.
class Peer : public std::enable_shared_from_this<Peer> {
 public:
  explicit Peer(HartIpServer::Impl& server)
      : server_(server),
        session_(server.device, server.sessions,
                 {server.options.max_sessions, server.options.min_inactivity_ms, server.options.max_inactivity_ms}),
        inactivity_(server.io),
        delay_(server.io) {}
  virtual ~Peer() = default;

  void start() {
    ++server_.clients;
    counted_ = true;
    server_.peers.push_back(weak_from_this());
    arm(server_.options.initiate_within);
  }

  void publish(const Frame& burst) {
    if (finished_) return;
    if (auto message = session_.publish(burst)) send(*message);
  }

  // A client that holds a place and has no session yet (a connection that has sent no initiate).
  bool without_session() const { return !finished_ && !session_.has_session(); }
  // Gives the client's place up at once, to a newcomer.
  void give_way() {
    finished_ = true;
    held_.clear();
    let_go();
  }

 protected:
  // The client's next message. While the device is late with an answer, what follows waits for it, up to
  // a bound beyond which the client is flooding.
  void receive(ip::Message message) {
    if (held_.size() >= kMostHeld) return overflow();
    held_.push_back(std::move(message));
    drain();
  }
  void send(const ip::Message& message) { transmit(ip::encode(message)); }
  void nak(const ip::Header& to) { send(nak_to(to)); }
  // The client is done with: nothing more is taken from it, and its session's place is free at once,
  // whatever is still to be sent to it.
  void finish() {
    if (finished_) return;
    finished_ = true;
    held_.clear();
    end_session();
    hang_up();
  }
  // Ends the session and the timers; the carrier's own part is the subclass's.
  void stop() {
    finished_ = true;
    end_session();
    if (counted_) --server_.clients;
    counted_ = false;
    inactivity_.cancel();
    delay_.cancel();
  }
  bool finished() const { return finished_; }

  virtual void transmit(Bytes bytes) = 0;
  // Lets the client go once what was sent to it has gone.
  virtual void hang_up() = 0;
  // Lets the client go now.
  virtual void let_go() = 0;
  // The client sent more requests than may wait for the device.
  virtual void overflow() = 0;

  HartIpServer::Impl& server_;

 private:
  void drain() {
    while (!busy_ && !finished_ && !held_.empty()) {
      ip::Message next = std::move(held_.front());
      held_.pop_front();
      handle(next);
    }
  }

  void arm(std::chrono::milliseconds after) {
    inactivity_.expires_after(after);
    inactivity_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec) return;  // re-armed or closed
      self->server_.note("closing an inactive session");
      self->finish();
    });
  }

  void handle(const ip::Message& m) {
    ip::ServerSession::Outcome out = session_.handle(m);
    if (!out.note.empty()) server_.note(out.note);
    if (out.inactivity) arm(*out.inactivity);
    if (out.answer && out.delay.count() > 0) {
      busy_ = true;
      delay_.expires_after(out.delay);
      delay_.async_wait([self = shared_from_this(), answer = std::move(*out.answer)](const asio::error_code& ec) {
        if (ec) return;
        self->busy_ = false;
        self->send(answer);
        self->drain();
      });
    } else if (out.answer) {
      send(*out.answer);
    }
    if (out.finish) finish();
  }

  void end_session() { session_.end(); }

  static constexpr std::size_t kMostHeld = 64;

  ip::ServerSession session_;
  asio::steady_timer inactivity_;
  asio::steady_timer delay_;
  std::deque<ip::Message> held_;
  bool busy_ = false;
  bool finished_ = false;
  bool counted_ = false;
};

// A client on a TCP connection: messages cut from the stream by their length.
class Connection final : public Peer {
 public:
  Connection(HartIpServer::Impl& server, tcp::socket socket)
      : Peer(server), socket_(std::move(socket)), stalled_(server.io) {}

  void open() {
    start();
    read();
  }

 private:
  std::shared_ptr<Connection> self() { return std::static_pointer_cast<Connection>(shared_from_this()); }

  void read() {
    if (closing_) return;
    socket_.async_read_some(asio::buffer(chunk_), [self = self()](const asio::error_code& ec, std::size_t n) {
      if (ec) return self->close();
      self->decoder_.feed(ByteView(self->chunk_.data(), n));
      self->process();
    });
  }

  void process() {
    while (!closing_) {
      auto next = decoder_.next();
      if (!next) break;
      if (auto* error = std::get_if<ip::StreamError>(&*next)) {
        server_.note(error->reason);
        nak(error->header);
        if (error->fault == ip::StreamFault::BadLength) finish();
        continue;
      }
      receive(std::get<ip::Message>(std::move(*next)));
    }
    read();
  }

  void transmit(Bytes bytes) override {
    if (closed_) return;
    if (unsent_ + bytes.size() > server_.options.max_unsent_bytes) {
      return abort("closing a connection whose client reads no answers");
    }
    unsent_ += bytes.size();
    queue_.push_back(std::move(bytes));
    if (!writing_) write();
  }

  void overflow() override {
    server_.note("closing a connection whose client sends more requests than the device can take");
    close();
  }

  void hang_up() override {
    closing_ = true;
    if (!writing_) close();
  }
  void let_go() override { close(); }

  // An answer that cannot leave in time ends the connection: its client reads nothing, and the system's
  // buffers are full. A connection hung up (its session closed or timed out) so goes too, though the last
  // answers to it could not be sent.
  void write() {
    writing_ = true;
    stalled_.expires_after(server_.options.send_within);
    stalled_.async_wait([self = self()](const asio::error_code& ec) {
      if (!ec) self->abort("closing a connection whose client takes no answers");
      // else the answer went, or the connection closed
    });
    asio::async_write(socket_, asio::buffer(queue_.front()), [self = self()](const asio::error_code& ec, std::size_t) {
      self->writing_ = false;
      self->stalled_.cancel();
      if (ec) return self->close();
      self->unsent_ -= self->queue_.front().size();
      self->queue_.pop_front();
      if (!self->queue_.empty()) return self->write();
      if (self->closing_) self->close();
    });
  }

  // Ends the connection at once, with what waits for the client dropped: a close in order would leave the
  // system sending it to a client that takes nothing.
  void abort(const std::string& why) {
    server_.note(why);
    asio::error_code ignored;
    socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    close();
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    stop();
    stalled_.cancel();
    asio::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  tcp::socket socket_;
  asio::steady_timer stalled_;  // while an answer is being written
  ip::StreamDecoder decoder_;
  std::array<std::uint8_t, 512> chunk_{};
  std::deque<Bytes> queue_;
  std::size_t unsent_ = 0;  // the bytes in queue_
  bool writing_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

// A client over UDP with a session, known by its address and port: each datagram holds its messages whole.
// A sender becomes one with the session initiate that opens its session, and is forgotten when the session
// ends.
class UdpPeer final : public Peer {
 public:
  UdpPeer(HartIpServer::Impl& server, udp::endpoint client) : Peer(server), client_(std::move(client)) {}

  void take(ByteView datagram) {
    ip::StreamDecoder decoder;
    decoder.feed(datagram);
    take(decoder);
  }
  // The opening initiate, and what its datagram holds after it.
  void take(ip::Message initiate, ip::StreamDecoder& rest) {
    receive(std::move(initiate));
    take(rest);
  }

 private:
  void take(ip::StreamDecoder& decoder) {
    while (!finished()) {
      auto next = decoder.next();
      if (!next) break;
      if (auto* error = std::get_if<ip::StreamError>(&*next)) {
        server_.note(error->reason);
        nak(error->header);
        continue;
      }
      receive(std::get<ip::Message>(std::move(*next)));
    }
  }

  void transmit(Bytes bytes) override { server_.send_datagram(client_, std::move(bytes)); }
  void overflow() override {}  // the surplus is dropped, as a network may drop datagrams

  void hang_up() override {
    stop();
    server_.udp_peers.erase(client_);  // a later datagram from the client starts anew
  }
  void let_go() override { hang_up(); }

  udp::endpoint client_;
};

}  // namespace serving

void HartIpServer::Impl::close_all() {
  close_sockets();
  for (const auto& weak : std::vector<std::weak_ptr<serving::Peer>>(peers))
    if (auto peer = weak.lock()) peer->give_way();
  peers.clear();
  udp_peers.clear();
}

void HartIpServer::Impl::publish_bursts() {
  burst_timer.expires_after(device.burst_period());
  burst_timer.async_wait([this](const asio::error_code& ec) {
    if (ec || !acceptor.is_open()) return;  // closed by stop()
    std::erase_if(peers, [](const std::weak_ptr<serving::Peer>& peer) { return peer.expired(); });
    if (sessions.load() > 0) {
      if (auto burst = device.burst()) {
        for (const auto& weak : peers)
          if (auto peer = weak.lock()) peer->publish(*burst);
      }
    }
    publish_bursts();
  });
}

// A host opens its session as soon as it is connected: the client that has held a place longest without
// one is idle or a stray, and gives its place to the newcomer. Only clients with a session so fill the
// room for good.
bool HartIpServer::Impl::room_for_newcomer() {
  if (!full()) {
    displacing = false;
    return true;
  }
  for (const auto& weak : peers) {  // the oldest first
    auto peer = weak.lock();
    if (!peer || !peer->without_session()) continue;
    if (!displacing) note("the room is full: the connection waiting longest for a session gives way to a newcomer");
    displacing = true;
    peer->give_way();
    return !full();
  }
  return false;
}

void HartIpServer::Impl::accept() {
  acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;  // closed by stop()
    if (ec) {
      // Out of descriptors (EMFILE, ENFILE) or a connection gone before it was taken: the server stays and
      // accepts again after a pause, once the clients that hold the descriptors have gone.
      if (!accept_failing) note("cannot accept a connection: " + ec.message() + "; trying again");
      accept_failing = true;
      auto pause = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(100));
      pause->async_wait([this, pause](const asio::error_code& waited) {
        if (!waited && acceptor.is_open()) accept();
      });
      return;
    }
    accept_failing = false;
    if (!room_for_newcomer()) {
      refuse(socket);
    } else {
      refusing = false;
      asio::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      socket.set_option(asio::socket_base::send_buffer_size(options.send_buffer_bytes), ignored);
      std::make_shared<serving::Connection>(*this, std::move(socket))->open();
    }
    accept();
  });
}

// What the client sent already is read first, so that closing ends the connection in order (a close
// with bytes unread would reset it).
void HartIpServer::Impl::refuse(tcp::socket& socket) {
  note_refusal();
  asio::error_code ec;
  socket.non_blocking(true, ec);
  std::array<std::uint8_t, 512> unread;
  for (int i = 0; i < 8 && !ec; ++i) socket.read_some(asio::buffer(unread), ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

// A datagram from a sender without a session. UDP has no connection whose acceptance could be bounded: a
// sender becomes a client, with a place of its own, only by a session initiate the server takes. Anything
// else is answered as a client without a session is (no answer to what is no request, nor to bytes that
// hold no header), and nothing of it is kept, so that strays from any number of ports hold no place. Nor
// are they noted: a note each would let a flood fill the log.
void HartIpServer::Impl::receive_from_stranger(ByteView bytes) {
  ip::StreamDecoder decoder;
  decoder.feed(bytes);
  while (auto next = decoder.next()) {
    if (auto* error = std::get_if<ip::StreamError>(&*next)) {
      send_datagram(sender, ip::encode(nak_to(error->header)));
      continue;
    }
    ip::Message& message = std::get<ip::Message>(*next);
    if (ip::ServerSession::opens_session(message) && sessions.load() < options.max_sessions) {
      if (!room_for_newcomer()) {
        note_refusal();
      } else {
        refusing = false;
        auto peer = std::make_shared<serving::UdpPeer>(*this, sender);
        udp_peers[sender] = peer;
        peer->start();
        peer->take(std::move(message), decoder);
        return;
      }
    }
    // An initiate without room for it is refused here (status 15), as the session would refuse it.
    if (auto answer = ip::ServerSession::answer_sessionless(message).answer) {
      send_datagram(sender, ip::encode(*answer));
    }
  }
}

// A datagram is read once the socket has one, into a buffer of the loop's thread, and handled before the
// next is read: the servers that share a loop share that buffer (64 KiB each would be 64 MiB for a
// thousand devices).
void HartIpServer::Impl::receive_datagram() {
  datagrams.async_wait(udp::socket::wait_read, [this](const asio::error_code& ec) {
    if (ec == asio::error::operation_aborted || !datagrams.is_open()) return;  // closed by stop()
    thread_local std::vector<std::uint8_t> buffer(65536);
    asio::error_code read_error = ec;
    std::size_t n = 0;
    if (!read_error) n = datagrams.receive_from(asio::buffer(buffer), sender, 0, read_error);
    if (!read_error) {
      const ByteView bytes(buffer.data(), n);
      if (auto known = udp_peers.find(sender); known != udp_peers.end()) {
        std::shared_ptr<serving::UdpPeer> held = known->second;  // the peer may forget itself as it takes them
        held->take(bytes);
      } else {
        receive_from_stranger(bytes);
      }
    }
    receive_datagram();
  });
}

HartIpServer::HartIpServer(FrameResponder& device, HartIpServerOptions options)
    : impl_(std::make_unique<Impl>(device, std::move(options))) {}

HartIpServer::HartIpServer(asio::io_context& loop, FrameResponder& device, HartIpServerOptions options)
    : impl_(std::make_unique<Impl>(loop, device, std::move(options))) {}

HartIpServer::~HartIpServer() {
  if (impl_->own_io)
    stop();
  else
    impl_->close_all();
}

void HartIpServer::listen() {
  asio::error_code ec;
  auto address = asio::ip::make_address(impl_->options.address, ec);
  if (ec) throw std::runtime_error("\"" + impl_->options.address + "\" is no IP address");
  // A port left to the system is free for TCP, not always for UDP (another program's datagram socket may
  // hold that number): then another port is taken, a few times at most.
  const int tries = impl_->options.port == 0 ? 20 : 1;
  for (int attempt = 1;; ++attempt) {
    tcp::endpoint endpoint(address, impl_->options.port);
    impl_->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(endpoint, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      throw std::runtime_error("cannot listen on " + impl_->options.address + ":" +
                               std::to_string(impl_->options.port) + ": " + ec.message());
    }
    // UDP on the port TCP got: one port serves both, as HART-IP devices do.
    udp::endpoint datagram_endpoint(address, port());
    impl_->datagrams.open(datagram_endpoint.protocol(), ec);
    if (!ec) impl_->datagrams.bind(datagram_endpoint, ec);
    if (!ec) impl_->datagrams.non_blocking(true, ec);  // a wake-up without a datagram reads nothing
    if (!ec) break;
    const std::string failed =
        "cannot receive UDP on " + impl_->options.address + ":" + std::to_string(port()) + ": " + ec.message();
    asio::error_code ignored;
    impl_->datagrams.close(ignored);
    impl_->acceptor.close(ignored);
    if (ec != asio::error::address_in_use || attempt >= tries) throw std::runtime_error(failed);
  }
  impl_->accept();
  impl_->receive_datagram();
  impl_->publish_bursts();
}

std::uint16_t HartIpServer::port() const {
  asio::error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

namespace {
void require_own_loop(const std::unique_ptr<asio::io_context>& own) {
  if (!own) throw std::logic_error("a HART-IP server on a given loop is run by the loop's owner");
}
}  // namespace

void HartIpServer::run() {
  require_own_loop(impl_->own_io);
  impl_->io.run();
}

void HartIpServer::start() {
  require_own_loop(impl_->own_io);
  thread_ = std::thread([this] { run(); });
}

void HartIpServer::close() { impl_->close_all(); }

void HartIpServer::stop() {
  asio::post(impl_->io, [this] {
    impl_->close_sockets();
    impl_->io.stop();
  });
  if (thread_.joinable()) thread_.join();
}

void HartIpServer::stop_on_signals() {
  require_own_loop(impl_->own_io);
  impl_->signals.add(SIGINT);
  impl_->signals.add(SIGTERM);
  impl_->signals.async_wait([this](const asio::error_code& ec, int) {
    if (ec) return;
    impl_->close_sockets();
    impl_->io.stop();
  });
}

int HartIpServer::sessions() const { return impl_->sessions.load(); }

int HartIpServer::connections() const { return impl_->clients.load(); }

void HartIpServer::set_log(Log log) { impl_->log = std::move(log); }

}  // namespace hart
