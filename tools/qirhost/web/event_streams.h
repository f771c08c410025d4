// The pages' event streams, all written by one thread of their own, so that an open page holds no request
// worker. A request for the stream is answered as any other (its client checked, its answer's head sent);
// then its connection comes here, and gets the events after the one it had last, as they are published,
// in the stream's wire form, with a line each second while nothing happens. Nothing waits for a client:
// what a client does not take now is kept for it, and a client that has not taken what is kept for it for
// a while, or lets too much pile up, is dropped (its page reconnects and gets what it missed). A client may
// hold a few streams at once, and the workbench some dozens.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/qirhost/web/client_connection.h"
#include "tools/qirhost/web/event_hub.h"
#include "tools/qirhost/web/wakeup.h"

namespace qirhost::web {

class EventStreams {
 public:
  // Streams open at once, from one client's address and from all together.
  static constexpr int kPerClient = 16;
  static constexpr int kAtMost = 64;

  // `closed`: called on the writer's thread, holding nothing, after a stream has ended (the page gone).
  EventStreams(EventHub& events, std::function<void()> closed);
  ~EventStreams();
  EventStreams(const EventStreams&) = delete;
  EventStreams& operator=(const EventStreams&) = delete;

  // A stream's place, held from its request until the stream opens or the ticket goes.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : streams_(std::exchange(other.streams_, nullptr)), client_(other.client_) {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();

   private:
    friend class EventStreams;
    Ticket(EventStreams* streams, std::string client) : streams_(streams), client_(std::move(client)) {}
    EventStreams* streams_;
    std::string client_;
  };
  // A place for one more stream of `client`; none when it, or everyone together, holds as many as allowed.
  std::optional<Ticket> reserve(const std::string& client);
  // The connection whose answer's head has gone out: from now on it gets every event after `after`.
  void adopt(std::unique_ptr<ClientConnection> connection, Ticket ticket, std::uint64_t after);
  // Ends every stream; none is adopted after.
  void stop();

 private:
  struct Stream;
  void release(const std::string& client);
  void run();

  EventHub& events_;
  std::function<void()> closed_;
  std::shared_ptr<Wakeup> wakeup_;   // shared with the hub's listener, which may outlive a stop by a moment
  std::mutex mutex_;                 // what follows
  std::map<std::string, int> held_;  // places by client, reserved or open
  int held_in_all_ = 0;
  std::vector<std::unique_ptr<Stream>> adopted_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace qirhost::web
