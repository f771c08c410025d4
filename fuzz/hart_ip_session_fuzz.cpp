// The HART-IP server's session logic fed sequences of messages from up to three clients sharing the
// server's sessions, with burst frames published between them and clients lost: no failure; every answer
// is a response to its request (its message id and sequence number); a version other than 1 is answered
// 14; the sessions counted are the clients' that hold one, never more than allowed; a granted inactivity
// time lies within the limits; publish messages go only to a client with a session, numbered 1, 2, 3, ...;
// and a client the server is done with holds no session.
//
// Input: [limits] then steps, each [client] [what] ...: what % 4 == 0 [count] [count bytes] through the
// client's stream decoder, as a connection reads them; 1 a burst published to every client; 2 the client
// lost (a new one takes its place); 3 [mode] how the device answers from now on (bits 0-1: answer, silent,
// late).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hart/hart_ip.h"
#include "hart/hart_ip_session.h"

namespace {

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "hart_ip_session_fuzz: %s\n", what.c_str());
  std::abort();
}

// A device that answers every request with a reply of its own command, stays silent or answers late.
class EchoDevice : public hart::FrameResponder {
 public:
  std::uint8_t mode = 0;
  Answer answer(const hart::Frame& request) override {
    if (mode % 4 == 1) return {};
    hart::Frame reply{hart::FrameType::Reply, request.address, {}, request.command, {0, 0}};
    reply.counted.insert(reply.counted.end(), request.counted.begin(),
                         request.counted.begin() + std::min<std::size_t>(request.counted.size(), 200));
    return {reply, std::chrono::milliseconds(mode % 4 == 2 ? 100 : 0)};
  }
  Answer answer_damaged(const hart::FrameError& error) override {
    if (!error.header) return {};
    hart::Frame reply{hart::FrameType::Reply, error.header->address, {}, error.header->command, {0x88, 0}};
    return {reply, {}};
  }
};

struct Client {
  std::unique_ptr<hart::ip::ServerSession> session;
  hart::ip::StreamDecoder decoder;
  std::uint16_t published = 0;
  bool finished = false;
};

constexpr hart::ip::SessionLimits kLimits{2, 1000, 120000};

void check_answer(const hart::ip::Message& request, const hart::ip::ServerSession::Outcome& out, bool had_session,
                  bool has_session) {
  const hart::ip::Header& h = request.header;
  if (h.type != hart::ip::kRequest) {
    if (out.answer || out.finish || out.inactivity) violated("a message that is no request was acted on");
    return;
  }
  if (had_session && !out.inactivity) violated("a request of a session did not keep it alive");
  if (!had_session && !has_session && out.inactivity) violated("a client without a session was kept alive");
  if (!out.answer) {
    if (h.id != hart::ip::kTokenPassing || h.version != 1 || !had_session) violated("a request went unanswered");
    return;
  }
  const hart::ip::Header& a = out.answer->header;
  if (a.type != hart::ip::kResponse || a.id != h.id || a.sequence != h.sequence || a.version != 1)
    violated("an answer does not answer its request");
  if (h.version != 1 && a.status != hart::ip::kVersionNotSupported) violated("version " + std::to_string(h.version));
  if (h.id == hart::ip::kSessionInitiate && (a.status == hart::ip::kSuccess || a.status == hart::ip::kTimerAdjusted)) {
    auto granted = hart::ip::parse_session_initiate(out.answer->body);
    if (!granted || granted->inactivity_ms < kLimits.min_inactivity_ms ||
        granted->inactivity_ms > kLimits.max_inactivity_ms)
      violated("an inactivity time outside the limits was granted");
    if (!has_session) violated("a granted session is not held");
  }
  if (h.id == hart::ip::kTokenPassing && a.status == hart::ip::kSuccess) {
    auto frame = hart::parse_frame(out.answer->body);
    if (!std::holds_alternative<hart::Frame>(frame) || std::get<hart::Frame>(frame).type != hart::FrameType::Reply)
      violated("a passed frame was answered with no reply frame");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  EchoDevice device;
  std::atomic<int> sessions{0};
  hart::ip::SessionLimits limits = kLimits;
  limits.max_sessions = 1 + data[0] % 2;
  std::array<Client, 3> clients;
  auto fresh = [&](Client& client) {
    client.session.reset();  // its session ends with it
    client.session = std::make_unique<hart::ip::ServerSession>(device, sessions, limits);
    client.decoder = {};
    client.published = 0;
    client.finished = false;
  };
  for (auto& client : clients) fresh(client);
  const hart::Frame burst{hart::FrameType::Burst, hart::Address::unique(0x3E, 0x52, 0x123456), {}, 3, {0, 0, 1}};

  std::size_t at = 1;
  auto take = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    Client& client = clients[take() % clients.size()];
    switch (take() % 4) {
      case 0: {
        const std::size_t count = std::min<std::size_t>(take(), size - at);
        client.decoder.feed(hart::ByteView(data + at, count));
        at += count;
        while (!client.finished) {
          auto next = client.decoder.next();
          if (!next) break;
          auto* message = std::get_if<hart::ip::Message>(&*next);
          if (!message) {
            if (std::get<hart::ip::StreamError>(*next).fault == hart::ip::StreamFault::BadLength) {
              client.finished = true;  // the server closes the connection
              client.session->end();
            }
            continue;
          }
          const bool had = client.session->has_session();
          auto out = client.session->handle(*message);
          check_answer(*message, out, had, client.session->has_session());
          if (out.finish) {
            client.finished = true;
            client.session->end();
          }
        }
        break;
      }
      case 1:
        for (auto& each : clients) {
          auto published = each.session->publish(burst);
          if (published.has_value() != each.session->has_session()) violated("a publish without a session");
          if (!published) continue;
          if (published->header.type != hart::ip::kPublish || published->header.sequence != ++each.published)
            violated("publish messages out of their order");
        }
        break;
      case 2: fresh(client); break;
      default: device.mode = take(); break;
    }
    int held = 0;
    for (const auto& each : clients) {
      held += each.session->has_session();
      if (each.finished && each.session->has_session()) violated("a client done with holds a session");
    }
    if (held != sessions.load() || held > limits.max_sessions)
      violated(std::to_string(held) + " sessions held, " + std::to_string(sessions.load()) + " counted");
  }
  return 0;
}
