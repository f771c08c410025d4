// What a HART-IP server does with the messages of one client, whatever carries them and without sockets or
// timers: session initiate, keep-alive, the token-passing frames passed to the device, close, the
// inactivity time the session keeps, and the burst frames published to it. The server's connections drive
// it and carry out what it answers.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "hart/hart_ip.h"
#include "hart/link.h"

namespace hart::ip {

struct SessionLimits {
  int max_sessions = 4;  // among every client of the server
  std::uint32_t min_inactivity_ms = 1000;
  std::uint32_t max_inactivity_ms = 120000;
};

class ServerSession {
 public:
  // `sessions` counts the sessions of the whole server.
  ServerSession(FrameResponder& device, std::atomic<int>& sessions, SessionLimits limits)
      : device_(device), sessions_(sessions), limits_(limits) {}
  ~ServerSession() { end(); }
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  struct Outcome {
    std::optional<Message> answer;       // nothing: nothing goes back (the device stayed silent)
    std::chrono::milliseconds delay{0};  // the answer goes this much later (a late device)
    // The inactivity timer starts again with this time: the session's, once the client has one.
    std::optional<std::chrono::milliseconds> inactivity;
    bool finish = false;  // the client is done with once the answer has gone
    std::string note;     // a line for the server's log
  };
  Outcome handle(const Message& message);

  // Whether the message opens a session for a client that has none: a session initiate the server can
  // take (version 1, a whole body, a known master type). It alone may take a place on the server.
  static bool opens_session(const Message& message);
  // The answer to a client that has no session, for a message that opens none here: an initiate is refused
  // (status 15 when only the room for it is missing), a frame or a keep-alive needs a session first (16), a
  // close is granted, the rest as with a session. Nothing of the client is kept, so a server may answer
  // any stranger this way without giving it a place.
  static Outcome answer_sessionless(const Message& message);

  // The publish message that carries a burst frame to this client; nothing without a session.
  std::optional<Message> publish(const Frame& burst);

  // Ends the session (the client closed, went inactive or was lost); the place is free for another.
  void end();
  bool has_session() const { return session_; }

 private:
  Outcome initiate(const Message& message);
  Outcome pass(const Message& message);

  FrameResponder& device_;
  std::atomic<int>& sessions_;
  SessionLimits limits_;
  std::uint32_t inactivity_ms_ = 0;
  std::uint16_t published_ = 0;  // the sequence number of the last publish message
  bool session_ = false;
};

}  // namespace hart::ip
