#include "hart/hart_ip_server.h"

#include <asio.hpp>
#include <atomic>
#include <csignal>
#include <deque>
#include <stdexcept>

namespace hart {

namespace {

using asio::ip::tcp;

ip::Message response(const ip::Header& to, std::uint8_t status, Bytes body = {}) {
  return {{1, ip::kResponse, to.id, status, to.sequence, 0}, std::move(body)};
}

}  // namespace

struct HartIpServer::Impl {
  FrameResponder& device;
  HartIpServerOptions options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::signal_set signals{io};
  std::atomic<int> sessions{0};
  Log log;

  Impl(FrameResponder& d, HartIpServerOptions o) : device(d), options(std::move(o)) {}
  void accept();
  void note(const std::string& line) {
    if (log) log(line);
  }
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HartIpServer::Impl& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), inactivity_(server.io), delay_(server.io) {}

  void start() {
    arm(server_.options.initiate_within);
    read();
  }

 private:
  void arm(std::chrono::milliseconds after) {
    inactivity_.expires_after(after);
    inactivity_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec) return;  // re-armed or closed
      self->server_.note("closing an inactive connection");
      self->close();
    });
  }

  void read() {
    if (reading_ || closing_) return;
    reading_ = true;
    socket_.async_read_some(asio::buffer(chunk_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                              self->reading_ = false;
                              if (ec) {
                                self->close();
                                return;
                              }
                              self->decoder_.feed(ByteView(self->chunk_.data(), n));
                              self->process();
                            });
  }

  void process() {
    while (!busy_ && !closing_) {
      auto next = decoder_.next();
      if (!next) break;
      if (auto* error = std::get_if<ip::StreamError>(&*next)) {
        server_.note(error->reason);
        send({{1, ip::kNak, error->header.id, 0, error->header.sequence, 0}, {}});
        if (error->fault == ip::StreamFault::BadLength) closing_ = true;
        continue;
      }
      handle(std::get<ip::Message>(*next));
    }
    if (closing_) {
      if (!writing_) close();
      return;
    }
    if (!busy_) read();
  }

  void handle(const ip::Message& m) {
    const ip::Header& h = m.header;
    if (h.type != ip::kRequest) return;  // a server answers requests only
    arm(session_ ? std::chrono::milliseconds(inactivity_ms_) : server_.options.initiate_within);
    if (h.version != 1) return send(response(h, ip::kVersionNotSupported));
    switch (h.id) {
      case ip::kSessionInitiate: return initiate(m);
      case ip::kSessionClose:
        end_session();
        send(response(h, ip::kSuccess));
        closing_ = true;
        return;
      case ip::kKeepAlive: return send(response(h, session_ ? ip::kSuccess : ip::kAccessRestricted));
      case ip::kTokenPassing: return pass(m);
      default: return send(response(h, ip::kInvalidSelection));
    }
  }

  void initiate(const ip::Message& m) {
    auto asked = ip::parse_session_initiate(m.body);
    if (!asked) return send(response(m.header, ip::kTooFewBytes));
    if (asked->master_type > 1) return send(response(m.header, ip::kInvalidSelection));
    if (!session_) {
      if (server_.sessions.fetch_add(1) >= server_.options.max_sessions) {
        server_.sessions.fetch_sub(1);
        send(response(m.header, ip::kSessionsInUse));
        closing_ = true;
        return;
      }
      session_ = true;
    }
    ip::SessionInitiate granted = *asked;
    granted.inactivity_ms =
        std::clamp(asked->inactivity_ms, server_.options.min_inactivity_ms, server_.options.max_inactivity_ms);
    inactivity_ms_ = granted.inactivity_ms;
    arm(std::chrono::milliseconds(inactivity_ms_));
    send(response(m.header, granted.inactivity_ms == asked->inactivity_ms ? ip::kSuccess : ip::kTimerAdjusted,
                  ip::encode_body(granted)));
  }

  void pass(const ip::Message& m) {
    if (!session_) return send(response(m.header, ip::kAccessRestricted));
    auto parsed = parse_frame(m.body);
    FrameResponder::Answer answer;
    if (auto* frame = std::get_if<Frame>(&parsed)) {
      answer = server_.device.answer(*frame);
    } else {
      auto& error = std::get<FrameError>(parsed);
      server_.note("damaged frame: " + error.reason);
      if (!error.header) return send(response(m.header, ip::kTooFewBytes));
      answer = server_.device.answer_damaged(error);
    }
    if (!answer.reply) return;  // the device stays silent; so does the server
    ip::Message out = response(m.header, ip::kSuccess, encode_frame(*answer.reply));
    if (answer.delay.count() <= 0) return send(std::move(out));
    // A late device: hold the following messages until its answer went out.
    busy_ = true;
    delay_.expires_after(answer.delay);
    delay_.async_wait([self = shared_from_this(), out = std::move(out)](const asio::error_code& ec) mutable {
      if (ec) return;
      self->busy_ = false;
      self->send(std::move(out));
      self->process();
    });
  }

  void send(ip::Message message) {
    queue_.push_back(ip::encode(message));
    if (!writing_) write();
  }

  void write() {
    writing_ = true;
    asio::async_write(socket_, asio::buffer(queue_.front()),
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                        self->writing_ = false;
                        if (ec) {
                          self->close();
                          return;
                        }
                        self->queue_.pop_front();
                        if (!self->queue_.empty()) return self->write();
                        if (self->closing_) self->close();
                      });
  }

  void end_session() {
    if (session_) server_.sessions.fetch_sub(1);
    session_ = false;
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    end_session();
    asio::error_code ec;
    inactivity_.cancel();
    delay_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  HartIpServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer inactivity_;
  asio::steady_timer delay_;
  ip::StreamDecoder decoder_;
  std::array<std::uint8_t, 512> chunk_{};
  std::deque<Bytes> queue_;
  std::uint32_t inactivity_ms_ = 0;
  bool session_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool busy_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace

void HartIpServer::Impl::accept() {
  acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
    if (ec) return;  // closed by stop()
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(*this, std::move(socket))->start();
    accept();
  });
}

HartIpServer::HartIpServer(FrameResponder& device, HartIpServerOptions options)
    : impl_(std::make_unique<Impl>(device, std::move(options))) {}

HartIpServer::~HartIpServer() { stop(); }

void HartIpServer::listen() {
  asio::error_code ec;
  auto address = asio::ip::make_address(impl_->options.address, ec);
  if (ec) throw std::runtime_error("\"" + impl_->options.address + "\" is no IP address");
  tcp::endpoint endpoint(address, impl_->options.port);
  impl_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + impl_->options.address + ":" + std::to_string(impl_->options.port) +
                             ": " + ec.message());
  }
  impl_->accept();
}

std::uint16_t HartIpServer::port() const {
  asio::error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void HartIpServer::run() { impl_->io.run(); }

void HartIpServer::start() {
  thread_ = std::thread([this] { run(); });
}

void HartIpServer::stop() {
  asio::post(impl_->io, [this] {
    asio::error_code ec;
    impl_->acceptor.close(ec);
    impl_->io.stop();
  });
  if (thread_.joinable()) thread_.join();
}

void HartIpServer::stop_on_signals() {
  impl_->signals.add(SIGINT);
  impl_->signals.add(SIGTERM);
  impl_->signals.async_wait([this](const asio::error_code& ec, int) {
    if (ec) return;
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->io.stop();
  });
}

int HartIpServer::sessions() const { return impl_->sessions.load(); }

void HartIpServer::set_log(Log log) { impl_->log = std::move(log); }

}  // namespace hart
