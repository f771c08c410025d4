#include "hart/hart_ip_carrier.h"

#include <asio.hpp>

#include "hart/hart_ip_client.h"

namespace hart::ip {

namespace {

// Runs the started operation until its handler ran or the deadline passed. At the deadline the operation
// is cancelled and its handler run (it reports the cancellation): the step did not end in time.
bool run_until(asio::io_context& io, const bool& done, Clock::time_point deadline,
               const std::function<void()>& cancel) {
  // A context that ran out of work in the step before stays stopped; without the restart,
  // run_until would return at once and the handler would not run.
  io.restart();
  io.run_until(deadline);
  if (done) return true;
  cancel();
  // The cancelled handler still refers to the caller's locals, so it has to run before they go out
  // of scope. The result stays false even if `done` becomes true here.
  io.restart();
  io.run();
  return false;
}

// Runs a send that `start` begins with the completion handler it is given, until it is done or the deadline.
template <class Start>
bool send_until(asio::io_context& io, Start start, Clock::time_point deadline, const std::function<void()>& cancel,
                std::string& error) {
  bool done = false;
  asio::error_code ec;
  start([&](const asio::error_code& e, std::size_t) {
    ec = e;
    done = true;
  });
  if (!run_until(io, done, deadline, cancel)) {
    error = "sending took too long";
    return false;
  }
  if (ec) error = sending_failed(ec.message());
  return !ec;
}

// The wait actually available, in whole milliseconds: if finding the host used 300 ms of 2000, the
// message says "1700 ms".
std::string millis(Clock::time_point deadline, Clock::time_point started) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - started).count()) + " ms";
}

class TcpCarrier final : public Carrier {
 public:
  TcpCarrier(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

  bool open(Clock::time_point deadline, std::string& error) override {
    const std::string where = host_ + ":" + std::to_string(port_);
    asio::error_code ec;
    asio::ip::tcp::resolver resolver(io_);
    auto endpoints = resolver.resolve(host_, std::to_string(port_), ec);
    if (ec) {
      error = cannot_find_host(host_, lowercase_first(ec.message()));
      return false;
    }
    const auto started = Clock::now();
    bool done = false;
    asio::async_connect(socket_, endpoints, [&](const asio::error_code& e, const auto&) {
      ec = e;
      done = true;
    });
    if (!run_until(io_, done, deadline, [this] { cancel(); })) {
      error = cannot_connect(where, "no answer within " + millis(deadline, started));
      return false;
    }
    if (ec) {
      error = cannot_connect(where, lowercase_first(ec.message()));
      return false;
    }
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    return true;
  }

  bool send(const Bytes& bytes, Clock::time_point deadline, std::string& error) override {
    return send_until(
        io_, [&](auto handler) { asio::async_write(socket_, asio::buffer(bytes), handler); }, deadline,
        [this] { cancel(); }, error);
  }

  Received receive(Clock::time_point deadline) override {
    std::array<std::uint8_t, 512> chunk;
    for (;;) {
      if (auto next = decoder_.next()) {
        if (auto* m = std::get_if<Message>(&*next)) return {*m, false, {}, false, port_};
        return {std::nullopt, false, "it sent a message that cannot be read: " + std::get<StreamError>(*next).reason,
                false};
      }
      if (decoder_.broken()) return {std::nullopt, false, "its stream cannot be read any more", false};
      bool done = false;
      asio::error_code ec;
      std::size_t got = 0;
      socket_.async_read_some(asio::buffer(chunk), [&](const asio::error_code& e, std::size_t n) {
        ec = e;
        got = n;
        done = true;
      });
      if (!run_until(io_, done, deadline, [this] { cancel(); })) return {std::nullopt, true, {}, false};
      if (ec == asio::error::eof || ec == asio::error::connection_reset) {
        return {std::nullopt, false, "it closed the connection", true};
      }
      if (ec) return {std::nullopt, false, receiving_failed(ec.message()), false};
      decoder_.feed(ByteView(chunk.data(), got));
    }
  }

  std::uint16_t local_port() const override {
    asio::error_code ec;
    auto local = socket_.local_endpoint(ec);
    return ec ? 0 : local.port();
  }

  // decoder_ keeps its bytes, so a new connection needs a new carrier.
  void close() override {
    asio::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

 private:
  void cancel() {
    asio::error_code ignored;
    socket_.cancel(ignored);
  }

  std::string host_;
  std::uint16_t port_;
  asio::io_context io_;
  // Declared after io_, which it is built on and must not outlive.
  asio::ip::tcp::socket socket_{io_};
  StreamDecoder decoder_;
};

// A server may answer the session initiate from another port than the one it was asked on (some devices
// give each session a port of its own). Until the session is settled, datagrams from any port of the
// server's host may be that answer; the link tells which one was, and from then on the session's port is
// the only one: a datagram from another port of the host (a stray, or a forgery) is neither taken nor
// followed, so it cannot turn the session's requests elsewhere. Datagrams from other hosts are never the
// server's.
class UdpCarrier final : public Carrier {
 public:
  UdpCarrier(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

  bool open(Clock::time_point, std::string& error) override {
    asio::error_code ec;
    asio::ip::udp::resolver resolver(io_);
    auto endpoints = resolver.resolve(host_, std::to_string(port_), ec);
    if (ec || endpoints.empty()) {
      error = cannot_find_host(host_, ec ? lowercase_first(ec.message()) : "");
      return false;
    }
    server_ = *endpoints.begin();
    socket_.open(server_.protocol(), ec);
    if (!ec) socket_.bind(asio::ip::udp::endpoint(server_.protocol(), 0), ec);
    if (ec) {
      error =
          "cannot open a UDP socket for " + host_ + ":" + std::to_string(port_) + ": " + lowercase_first(ec.message());
      return false;
    }
    return true;
  }

  bool send(const Bytes& bytes, Clock::time_point deadline, std::string& error) override {
    return send_until(
        io_, [&](auto handler) { socket_.async_send_to(asio::buffer(bytes), server_, handler); }, deadline,
        [this] { cancel(); }, error);
  }

  Received receive(Clock::time_point deadline) override {
    for (;;) {
      bool done = false;
      asio::error_code ec;
      std::size_t got = 0;
      asio::ip::udp::endpoint sender;
      socket_.async_receive_from(asio::buffer(datagram_), sender, [&](const asio::error_code& e, std::size_t n) {
        ec = e;
        got = n;
        done = true;
      });
      if (!run_until(io_, done, deadline, [this] { cancel(); })) return {std::nullopt, true, {}, false};
      // An ICMP error a previous datagram brought back is not this answer.
      if (ec == asio::error::connection_refused) continue;
      if (ec) return {std::nullopt, false, receiving_failed(ec.message()), false};
      if (settled_ ? sender != server_ : sender.address() != server_.address()) continue;
      auto message = message_of_datagram(ByteView(datagram_.data(), got));
      if (!message) continue;
      return {std::move(*message), false, {}, false, sender.port()};
    }
  }

  void settle_on(std::uint16_t port) override {
    server_.port(port);
    settled_ = true;
  }

  std::uint16_t local_port() const override {
    asio::error_code ec;
    auto local = socket_.local_endpoint(ec);
    return ec ? 0 : local.port();
  }

  void close() override {
    asio::error_code ec;
    socket_.close(ec);
  }

 private:
  void cancel() {
    asio::error_code ignored;
    socket_.cancel(ignored);
  }

  std::string host_;
  std::uint16_t port_;
  asio::io_context io_;
  asio::ip::udp::socket socket_{io_};
  asio::ip::udp::endpoint server_;  // where messages go: the port asked, then the session's
  bool settled_ = false;
  // Larger than any UDP payload over IPv4, so such a datagram is not cut short.
  std::array<std::uint8_t, 65536> datagram_{};
};

}  // namespace

// The carrier is returned unopened; the caller owns it and must call open first.
std::unique_ptr<Carrier> make_carrier(Transport transport, const std::string& host, std::uint16_t port) {
  if (transport == Transport::kUdp) return std::make_unique<UdpCarrier>(host, port);
  return std::make_unique<TcpCarrier>(host, port);
}

}  // namespace hart::ip
