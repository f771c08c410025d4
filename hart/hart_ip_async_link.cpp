#include "hart/hart_ip_async_link.h"

#include <algorithm>
#include <asio.hpp>
#include <deque>
#include <optional>

#include "hart/async_requests.h"
#include "hart/hart_ip_client.h"

namespace hart {

namespace {

using LoopClock = std::chrono::steady_clock;

// Half the granted time leaves room for a keep-alive that must be tried again.
std::chrono::milliseconds keep_alive_interval(std::uint32_t granted_ms) {
  return std::chrono::milliseconds(std::max<std::uint32_t>(granted_ms / 2, 1));
}

}  // namespace

// Everything here runs on the loop's thread. A handler the loop calls holds the Impl (so that it outlives
// the link while the loop finishes with it) and is passed over when what it waited for has gone since:
// another connection (`connection` counts them), another try of a message (its sequence number).
struct HartIpAsyncLink::Impl : std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& loop, HartIpOptions o)
      : io(loop), options(std::move(o)), where(options.host + ":" + std::to_string(options.port)) {}

  using Opened = std::function<void(std::optional<std::string> failure)>;
  // The one message out and what waits for its answer.
  struct Exchange {
    std::uint8_t id;
    Bytes body;
    std::chrono::milliseconds timeout;
    int tries_left;
    ip::Header sent;
    std::function<void(ip::Answer)> done;
  };

  asio::io_context& io;
  const HartIpOptions options;
  const std::string where;
  const bool udp_transport = options.transport == ip::Transport::kUdp;

  asio::ip::tcp::resolver resolver{io};
  asio::ip::tcp::socket tcp{io};
  asio::ip::udp::socket udp{io};
  asio::ip::udp::endpoint server;  // over UDP, where messages go: the port asked, then the session's
  asio::ip::udp::endpoint sender;
  bool settled = false;
  ip::StreamDecoder decoder;
  Bytes input = Bytes(ip::kMaxMessage + 1);
  std::deque<std::shared_ptr<const Bytes>> outgoing;
  bool writing = false;
  asio::steady_timer connect_timer{io}, answer_timer{io}, keep_alive_timer{io};
  bool connect_timed_out = false;

  unsigned connection = 0;
  bool connected = false;
  bool session = false;
  bool busy = false;  // a request, a keep-alive or a close is on its way: the rest waits
  std::uint32_t granted_ms = 0;
  std::uint16_t sequence = 0;
  bool new_session_allowed = true;
  bool lost_before_hold = false;  // the session `lost` tells of ended before new sessions were disallowed
  std::string lost;               // how the last session ended, when the device ended it
  LoopClock::time_point last_activity;
  async::Requests requests{io};
  std::optional<Exchange> exchange;
  BurstHandler burst;
  Notice notice;

  // --- requests, one at a time

  void submit(async::Waiting request) {
    requests.push(std::move(request));
    pump();
  }

  void pump() {
    if (busy) return;
    if (requests.empty()) return arm_keep_alive();
    if (!requests.may_go([self = shared_from_this()] { self->pump(); })) return;
    busy = true;
    keep_alive_timer.cancel();
    attempt(0);
  }

  // A connection that broke, or a session the server forgot, is renewed once (unless the caller holds it).
  void attempt(int renewal) {
    if (session) return send_frame(renewal);
    open_session([this, renewal](std::optional<std::string> failure) {
      if (failure) return finish(LinkResult::failed(*failure));
      send_frame(renewal);
    });
  }

  void send_frame(int renewal) {
    const async::Waiting& request = requests.front();
    const auto timeout = request.timeout > std::chrono::milliseconds(0) ? request.timeout : options.timeout;
    start(ip::kTokenPassing, encode_frame(request.frame), timeout, [this, renewal](ip::Answer answer) {
      ip::Passed passed = ip::passed(where, answer);
      if (passed.result) return finish(std::move(*passed.result));
      lose_session(passed.lost);
      if (renewal == 0) return attempt(1);
      finish(LinkResult::failed(lost));
    });
  }

  void finish(LinkResult result) {
    busy = false;
    requests.answer_front(std::move(result));
    pump();
  }

  void close() {
    requests.fail_all(where);
    exchange.reset();
    answer_timer.cancel();
    keep_alive_timer.cancel();
    busy = false;
    lost.clear();
    if (!session) return drop();
    busy = true;
    start(ip::kSessionClose, {}, options.timeout, [this](const ip::Answer&) {
      busy = false;
      drop();
      pump();
    });
  }

  // --- the session

  void open_session(Opened opened) {
    if (!lost.empty()) {
      if (!new_session_allowed && !lost_before_hold) return opened(lost);
      if (notice) notice(lost + "; a new session is opened");
      lost.clear();
    }
    if (connected) return initiate(std::move(opened));
    connect([this, opened](std::optional<std::string> failure) {
      if (failure) return opened(std::move(failure));
      initiate(opened);
    });
  }

  void initiate(Opened opened) {
    ip::SessionInitiate asked{static_cast<std::uint8_t>(options.primary_master ? 1 : 0), options.inactivity_ms};
    start(ip::kSessionInitiate, ip::encode_body(asked), options.timeout, [this, opened](ip::Answer answer) {
      const ip::Initiated initiated =
          ip::initiated(where, answer, ip::tries_of(options.transport, ip::kSessionInitiate, options.session_retries),
                        options.inactivity_ms);
      if (!initiated.granted_ms) {
        drop();
        return opened(initiated.error);
      }
      // Only this answer, to this initiate, says where the session is: nothing that comes later moves it.
      if (udp_transport) {
        server.port(answer.port);
        settled = true;
      }
      granted_ms = *initiated.granted_ms;
      session = true;
      opened(std::nullopt);
    });
  }

  void arm_keep_alive() {
    if (!session || busy) return;
    keep_alive_timer.expires_at(last_activity + keep_alive_interval(granted_ms));
    keep_alive_timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->keep_alive_due();
    });
  }

  void keep_alive_due() {
    if (!session || busy || !requests.empty()) return;
    if (LoopClock::now() < last_activity + keep_alive_interval(granted_ms)) return arm_keep_alive();
    busy = true;
    start(ip::kKeepAlive, {}, options.timeout, [this](const ip::Answer& answer) {
      busy = false;
      if (auto gone = ip::keep_alive_lost(where, answer)) lose_session(*gone);
      pump();
    });
  }

  void lose_session(const std::string& why) {
    drop();
    lost = why;
    lost_before_hold = false;
  }

  // Ends the connection (the socket, over UDP) and the session on it; what the loop still holds of them
  // is passed over.
  void drop() {
    ++connection;
    keep_alive_timer.cancel();
    connect_timer.cancel();
    session = false;
    granted_ms = 0;
    connected = false;
    settled = false;
    decoder = ip::StreamDecoder{};
    outgoing.clear();
    writing = false;
    asio::error_code ignored;
    if (tcp.is_open()) {
      tcp.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      tcp.close(ignored);
    }
    if (udp.is_open()) udp.close(ignored);
  }

  // --- one message and its answer

  void start(std::uint8_t id, Bytes body, std::chrono::milliseconds timeout, std::function<void(ip::Answer)> done) {
    exchange = Exchange{id, std::move(body), timeout, ip::tries_of(options.transport, id, options.session_retries) - 1,
                        {}, std::move(done)};
    send_try();
  }

  // Each try has a number of its own, so that a late answer to an earlier try is not taken for the answer
  // to this one.
  void send_try() {
    ip::Message out{{1, ip::kRequest, exchange->id, 0, ++sequence, 0}, exchange->body};
    exchange->sent = out.header;
    write(ip::encode(out));
    answer_timer.expires_after(exchange->timeout);
    answer_timer.async_wait([self = shared_from_this(), number = out.header.sequence](const asio::error_code& ec) {
      if (!ec) self->answer_due(number);
    });
  }

  void answer_due(std::uint16_t number) {
    if (!exchange || exchange->sent.sequence != number) return;
    if (exchange->tries_left > 0) {
      --exchange->tries_left;
      return send_try();
    }
    ip::Answer silence;
    silence.silent = true;
    answered(std::move(silence));
  }

  void answered(ip::Answer answer) {
    Exchange done = std::move(*exchange);
    exchange.reset();
    answer_timer.cancel();
    done.done(std::move(answer));
  }

  // A message from the server: the answer waited for, a burst frame, or one to pass over.
  void received(ip::Message message, std::uint16_t port) {
    const ip::Header& h = message.header;
    if (h.type == ip::kPublish) {
      if (h.id != ip::kTokenPassing || !burst) return;
      auto parsed = parse_frame(message.body);
      if (auto* frame = std::get_if<Frame>(&parsed); frame && frame->type == FrameType::Burst) burst(*frame);
      return;
    }
    if (!exchange) return;
    switch (ip::answers(exchange->sent, h)) {
      case ip::Answers::kNo: return;
      case ip::Answers::kRefused: return answered(ip::refused());
      case ip::Answers::kYes:
        last_activity = LoopClock::now();
        return answered({std::move(message), false, {}, false, port});
    }
  }

  // The connection ended or broke: the message waiting for an answer gets this instead; an idle session is
  // lost with it.
  void connection_failed(std::string error, bool closed) {
    ip::Answer failed{std::nullopt, false, std::move(error), closed};
    if (exchange) return answered(std::move(failed));
    lose_session(ip::lost_by(where, failed));
  }

  // --- the connection

  void connect(Opened opened) {
    const unsigned id = connection;
    asio::error_code ec;
    const auto address = asio::ip::make_address(options.host, ec);
    if (!ec) return connect_to({asio::ip::tcp::endpoint(address, options.port)}, std::move(opened));
    resolver.async_resolve(
        options.host, std::to_string(options.port),
        [self = shared_from_this(), id, opened](const asio::error_code& e,
                                                asio::ip::tcp::resolver::results_type found) {
          if (id != self->connection) return;
          if (e || found.empty()) {
            return opened(ip::cannot_find_host(self->options.host, e ? ip::lowercase_first(e.message()) : ""));
          }
          self->connect_to({found.begin(), found.end()}, opened);
        });
  }

  void connect_to(std::vector<asio::ip::tcp::endpoint> endpoints, Opened opened) {
    const unsigned id = connection;
    if (udp_transport) {
      asio::error_code ec;
      server = asio::ip::udp::endpoint(endpoints.front().address(), options.port);
      udp.open(server.protocol(), ec);
      if (!ec) udp.bind(asio::ip::udp::endpoint(server.protocol(), 0), ec);
      if (ec) {
        drop();
        return opened("cannot open a UDP socket for " + where + ": " + ip::lowercase_first(ec.message()));
      }
      connected = true;
      read_datagram(id);
      return opened(std::nullopt);
    }
    connect_timed_out = false;
    connect_timer.expires_after(options.timeout);
    connect_timer.async_wait([self = shared_from_this(), id](const asio::error_code& ec) {
      if (ec || id != self->connection) return;
      self->connect_timed_out = true;
      asio::error_code ignored;
      self->tcp.close(ignored);
    });
    asio::async_connect(tcp, endpoints,
                        [self = shared_from_this(), id, opened](const asio::error_code& ec, const auto&) {
                          if (id != self->connection) return;
                          self->connected_or_not(ec, opened);
                        });
  }

  void connected_or_not(const asio::error_code& ec, const Opened& opened) {
    connect_timer.cancel();
    if (connect_timed_out || ec) {
      const std::string why = connect_timed_out ? "no answer within " + std::to_string(options.timeout.count()) + " ms"
                                                : ip::lowercase_first(ec.message());
      drop();
      return opened(ip::cannot_connect(where, why));
    }
    asio::error_code ignored;
    tcp.set_option(asio::ip::tcp::no_delay(true), ignored);
    connected = true;
    read_stream(connection);
    opened(std::nullopt);
  }

  void write(Bytes bytes) {
    outgoing.push_back(std::make_shared<const Bytes>(std::move(bytes)));
    if (!writing) write_next();
  }

  void write_next() {
    writing = true;
    auto bytes = outgoing.front();
    auto written = [self = shared_from_this(), id = connection, bytes](const asio::error_code& ec, std::size_t) {
      if (id != self->connection) return;
      self->writing = false;
      self->outgoing.pop_front();
      if (ec) return self->connection_failed(ip::sending_failed(ec.message()), false);
      if (!self->outgoing.empty()) self->write_next();
    };
    if (udp_transport) {
      udp.async_send_to(asio::buffer(*bytes), server, written);
    } else {
      asio::async_write(tcp, asio::buffer(*bytes), written);
    }
  }

  void read_stream(unsigned id) {
    tcp.async_read_some(
        asio::buffer(input), [self = shared_from_this(), id](const asio::error_code& ec, std::size_t n) {
          if (id != self->connection) return;
          if (ec == asio::error::eof || ec == asio::error::connection_reset) {
            return self->connection_failed("it closed the connection", true);
          }
          if (ec) return self->connection_failed(ip::receiving_failed(ec.message()), false);
          self->decoder.feed(ByteView(self->input.data(), n));
          while (auto next = self->decoder.next()) {
            if (auto* error = std::get_if<ip::StreamError>(&*next)) {
              return self->connection_failed("it sent a message that cannot be read: " + error->reason, false);
            }
            self->received(std::get<ip::Message>(std::move(*next)), self->options.port);
            if (id != self->connection) return;  // what the message brought ended the connection
          }
          if (self->decoder.broken()) return self->connection_failed("its stream cannot be read any more", false);
          self->read_stream(id);
        });
  }

  // A server may answer the session initiate from another port than the one it was asked on: until the
  // session is settled, datagrams from any port of the server's host may be that answer; from then on only
  // the session's port is heard (the blocking client's carrier does the same).
  void read_datagram(unsigned id) {
    udp.async_receive_from(
        asio::buffer(input), sender, [self = shared_from_this(), id](const asio::error_code& ec, std::size_t n) {
          if (id != self->connection) return;
          // An ICMP error a previous datagram brought back is no answer.
          if (ec == asio::error::connection_refused) return self->read_datagram(id);
          if (ec) return self->connection_failed(ip::receiving_failed(ec.message()), false);
          const bool heard =
              self->settled ? self->sender == self->server : self->sender.address() == self->server.address();
          if (heard) {
            if (auto message = ip::message_of_datagram(ByteView(self->input.data(), n))) {
              self->received(std::move(*message), self->sender.port());
              if (id != self->connection) return;
            }
          }
          self->read_datagram(id);
        });
  }
};

HartIpAsyncLink::HartIpAsyncLink(asio::io_context& io, HartIpOptions options)
    : impl_(std::make_shared<Impl>(io, std::move(options))) {}

HartIpAsyncLink::~HartIpAsyncLink() {
  asio::dispatch(impl_->io, [impl = impl_] {
    impl->close();
    impl->burst = nullptr;
    impl->notice = nullptr;
  });
}

void HartIpAsyncLink::submit(Frame request, std::chrono::milliseconds timeout, Completion done) {
  asio::dispatch(impl_->io, [impl = impl_, frame = std::move(request), timeout, done = std::move(done)]() mutable {
    impl->submit({std::move(frame), timeout, std::move(done)});
  });
}

void HartIpAsyncLink::set_min_gap(std::chrono::milliseconds gap) {
  asio::dispatch(impl_->io, [impl = impl_, gap] { impl->requests.min_gap = gap; });
}

void HartIpAsyncLink::allow_new_session(bool allowed) {
  asio::dispatch(impl_->io, [impl = impl_, allowed] {
    impl->new_session_allowed = allowed;
    // A session lost before the hold began (its keep-alive found it gone while the link was idle) is none
    // of the holder's: its first request opens the session it then holds.
    if (!allowed) impl->lost_before_hold = !impl->lost.empty();
  });
}

void HartIpAsyncLink::close() {
  asio::dispatch(impl_->io, [impl = impl_] { impl->close(); });
}

void HartIpAsyncLink::set_burst_handler(BurstHandler handler) {
  asio::dispatch(impl_->io,
                 [impl = impl_, handler = std::move(handler)]() mutable { impl->burst = std::move(handler); });
}

void HartIpAsyncLink::set_notice(Notice notice) {
  asio::dispatch(impl_->io, [impl = impl_, notice = std::move(notice)]() mutable { impl->notice = std::move(notice); });
}

std::string HartIpAsyncLink::describe() const {
  return (impl_->udp_transport ? "hart-ip+udp://" : "hart-ip://") + impl_->where;
}

std::string HartIpAsyncLink::endpoint() const { return impl_->where; }

}  // namespace hart
