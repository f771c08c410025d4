// What every HART-IP client of this library reads the same way, however it waits: which message answers a
// request, what the answers to a session initiate, a keep-alive and a token-passing message mean, and the
// sentences a failure is told in. The blocking link and the asynchronous one both use it, so that a monitor
// and a command-line run say the same about the same server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hart/hart_ip.h"
#include "hart/hart_ip_carrier.h"
#include "hart/link.h"

namespace hart::ip {

// What came back for a request: its answer, or what stopped it.
struct Answer {
  std::optional<Message> message;
  bool silent = false;  // no answer in time; otherwise `error` says what broke
  std::string error;
  bool closed = false;     // the server closed the connection
  std::uint16_t port = 0;  // the server's port the answer came from
};

enum class Answers { kNo, kYes, kRefused };
// Whether `received` answers the request sent with `sent`: only a response with its message id and
// sequence number does, or a NAK with its number (kRefused). Publish messages (burst data), answers to
// earlier, abandoned requests and responses to another message that carry this one's number are passed over.
Answers answers(const Header& sent, const Header& received);
// The answer to the request whose answer was a NAK.
Answer refused();

// How often a message is sent before its silence counts: over UDP a session message (initiate, keep-alive,
// close) whose answer was lost is tried again; a frame is tried again by the channel, as on every link.
int tries_of(Transport transport, std::uint8_t id, int session_retries);

// The sentences of a lost session, naming the server ("127.0.0.1:5094").
std::string closed_by_device(const std::string& where);
std::string broke(const std::string& where, const std::string& error);
// The session an answer ended without an answer: closed by the server, or broken.
std::string lost_by(const std::string& where, const Answer& answer);

struct Initiated {
  std::optional<std::uint32_t> granted_ms;  // nothing: no session (`error` says why)
  std::string error;
};
// The session an answer to Session Initiate opens; `asked_ms` when the answer grants no time of its own.
Initiated initiated(const std::string& where, const Answer& answer, int tries, std::uint32_t asked_ms);

// The sentence of a session its keep-alive found gone; nothing when the session stands.
std::optional<std::string> keep_alive_lost(const std::string& where, const Answer& answer);

struct Passed {
  std::optional<LinkResult> result;  // nothing: the session is gone (`lost` says how); worth a new one
  std::string lost;
};
// What the answer to a token-passing message brings: the device's reply, its silence, a damaged reply, a
// server that would not pass the frame on, or a lost session.
Passed passed(const std::string& where, const Answer& answer);

// A sentence of the system's (an error code's message) inside one of ours.
std::string lowercase_first(std::string text);
std::string cannot_find_host(const std::string& host, const std::string& why);
std::string cannot_connect(const std::string& where, const std::string& why);
std::string sending_failed(const std::string& system_message);
std::string receiving_failed(const std::string& system_message);

// The message a datagram holds whole; nothing for a part of one (lost, as on the wire) or for bytes that
// are none.
std::optional<Message> message_of_datagram(ByteView datagram);

}  // namespace hart::ip
