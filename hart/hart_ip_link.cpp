#include "hart/hart_ip_link.h"

#include <asio.hpp>
#include <regex>

namespace hart {

using Clock = std::chrono::steady_clock;

std::optional<HartIpOptions> parse_hart_ip_url(const std::string& url) {
  static const std::regex form(R"(hart-ip://([^:/\s]+)(?::(\d{1,5}))?/?)");
  std::smatch m;
  if (!std::regex_match(url, m, form)) return std::nullopt;
  HartIpOptions options;
  options.host = m[1];
  if (m[2].matched) {
    int port = std::stoi(m[2]);
    if (port < 1 || port > 65535) return std::nullopt;
    options.port = static_cast<std::uint16_t>(port);
  }
  return options;
}

// Blocking steps with a deadline, made of asynchronous operations run until they end or time runs out.
struct HartIpLink::Io {
  asio::io_context context;
  asio::ip::tcp::socket socket{context};
  ip::StreamDecoder decoder;

  // Runs the started operation until `done` or the deadline; cancels it at the deadline.
  bool run(bool& done, Clock::time_point deadline) {
    context.restart();
    context.run_until(deadline);
    if (!done) {
      asio::error_code ignored;
      socket.cancel(ignored);
      context.restart();
      context.run();
    }
    return done;
  }

  bool connect(const std::string& host, std::uint16_t port, Clock::time_point deadline, std::string& error) {
    asio::error_code ec;
    asio::ip::tcp::resolver resolver(context);
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec) {
      error = "cannot resolve " + host + ": " + ec.message();
      return false;
    }
    bool done = false;
    asio::async_connect(socket, endpoints, [&](const asio::error_code& e, const auto&) {
      ec = e;
      done = true;
    });
    if (!run(done, deadline)) {
      error = "no connection to " + host + ":" + std::to_string(port) + " in time";
      return false;
    }
    if (ec) {
      error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + ec.message();
      return false;
    }
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    return true;
  }

  bool write(const Bytes& bytes, Clock::time_point deadline, std::string& error) {
    bool done = false;
    asio::error_code ec;
    asio::async_write(socket, asio::buffer(bytes), [&](const asio::error_code& e, std::size_t) {
      ec = e;
      done = true;
    });
    if (!run(done, deadline) || ec) {
      error = ec ? "sending failed: " + ec.message() : "sending timed out";
      return false;
    }
    return true;
  }

  // The next whole message from the stream.
  std::optional<ip::Message> read(Clock::time_point deadline, std::string& error) {
    std::array<std::uint8_t, 512> chunk;
    for (;;) {
      if (auto next = decoder.next()) {
        if (auto* m = std::get_if<ip::Message>(&*next)) return *m;
        error = "the server sent a message that cannot be read: " + std::get<ip::StreamError>(*next).reason;
        return std::nullopt;
      }
      if (decoder.broken()) {
        error = "the server's stream cannot be read any more";
        return std::nullopt;
      }
      bool done = false;
      asio::error_code ec;
      std::size_t got = 0;
      socket.async_read_some(asio::buffer(chunk), [&](const asio::error_code& e, std::size_t n) {
        ec = e;
        got = n;
        done = true;
      });
      if (!run(done, deadline)) {
        error = "no answer in time";
        return std::nullopt;
      }
      if (ec) {
        error = ec == asio::error::eof ? "the server closed the connection" : "receiving failed: " + ec.message();
        return std::nullopt;
      }
      decoder.feed(ByteView(chunk.data(), got));
    }
  }
};

HartIpLink::HartIpLink(HartIpOptions options) : options_(std::move(options)) {}

HartIpLink::~HartIpLink() { close(); }

std::string HartIpLink::describe() const { return "hart-ip://" + options_.host + ":" + std::to_string(options_.port); }

bool HartIpLink::connect(std::string& error) {
  io_ = std::make_unique<Io>();
  if (!io_->connect(options_.host, options_.port, Clock::now() + options_.timeout, error)) {
    io_.reset();
    return false;
  }
  if (connection_tap_) {
    asio::error_code ec;
    auto local = io_->socket.local_endpoint(ec);
    connection_tap_(true, ec ? 0 : local.port(), options_.port);
  }
  return true;
}

void HartIpLink::drop() {
  if (!io_) return;
  asio::error_code ec;
  io_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  io_->socket.close(ec);
  io_.reset();
  session_ = false;
  granted_ms_ = 0;
  if (connection_tap_) connection_tap_(false, 0, options_.port);
}

std::optional<ip::Message> HartIpLink::request(std::uint8_t id, Bytes body, std::string& error) {
  ip::Message out{{1, ip::kRequest, id, 0, ++sequence_, 0}, std::move(body)};
  Bytes bytes = ip::encode(out);
  const auto deadline = Clock::now() + options_.timeout;
  if (!io_->write(bytes, deadline, error)) return std::nullopt;
  if (tap_) tap_(true, bytes);
  for (;;) {
    auto in = io_->read(deadline, error);
    if (!in) return std::nullopt;
    if (tap_) tap_(false, ip::encode(*in));
    // Publish messages (burst data) and answers to earlier, abandoned requests are passed over.
    if (in->header.type != ip::kResponse && in->header.type != ip::kNak) continue;
    if (in->header.sequence != out.header.sequence) continue;
    if (in->header.type == ip::kNak) {
      error = "the server refused the message (NAK)";
      return std::nullopt;
    }
    last_activity_ = Clock::now();
    return in;
  }
}

bool HartIpLink::initiate(std::string& error) {
  if (!io_ && !connect(error)) return false;
  ip::SessionInitiate asked{static_cast<std::uint8_t>(options_.primary_master ? 1 : 0), options_.inactivity_ms};
  auto answer = request(ip::kSessionInitiate, ip::encode_body(asked), error);
  if (!answer) {
    drop();
    return false;
  }
  // 0: the session exists; 8: it exists with the timer adjusted. Anything else refuses it.
  if (answer->header.status != ip::kSuccess && answer->header.status != ip::kTimerAdjusted) {
    error = "the server refused the session (status " + std::to_string(answer->header.status) + ")";
    drop();
    return false;
  }
  auto granted = ip::parse_session_initiate(answer->body);
  granted_ms_ = granted ? granted->inactivity_ms : options_.inactivity_ms;
  session_ = true;
  return true;
}

bool HartIpLink::keep_alive() {
  if (!session_) return false;
  std::string error;
  auto answer = request(ip::kKeepAlive, {}, error);
  if (!answer || answer->header.status != ip::kSuccess) {
    drop();
    return false;
  }
  return true;
}

void HartIpLink::close() {
  if (session_) {
    std::string error;
    request(ip::kSessionClose, {}, error);
  }
  drop();
}

LinkResult HartIpLink::transact(const Frame& request_frame) {
  std::string error;
  // A session idle for half its inactivity time is kept alive first; one the server dropped is renewed.
  if (session_ && Clock::now() - last_activity_ > std::chrono::milliseconds(granted_ms_ / 2)) keep_alive();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!session_ && !initiate(error)) return {std::nullopt, error};
    auto answer = request(ip::kTokenPassing, encode_frame(request_frame), error);
    if (!answer) {
      if (error == "no answer in time") return {std::nullopt, "the device gave no answer in time"};
      drop();  // the connection broke: renew the session once
      continue;
    }
    if (answer->header.status == ip::kAccessRestricted && attempt == 0) {
      drop();  // the server no longer knows the session: start a new one
      continue;
    }
    if (answer->header.status != ip::kSuccess) {
      return {std::nullopt, "the server answered status " + std::to_string(answer->header.status)};
    }
    auto parsed = parse_frame(answer->body);
    if (auto* e = std::get_if<FrameError>(&parsed)) return {std::nullopt, "damaged reply: " + e->reason};
    return {std::get<Frame>(parsed), {}};
  }
  return {std::nullopt, error};
}

}  // namespace hart
