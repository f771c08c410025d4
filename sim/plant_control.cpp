/*
 * Serves a control interface for a running plant, one request per line, on a Unix socket or a
 * loopback TCP port. The given text is parsed into an address, and the constructor opens the
 * matching one of two acceptors. Each accepted client then alternates between reading a line and
 * writing its answer, so its answers leave in the order of its requests. All of this runs as
 * handlers on the plant's own loop, where changes to the devices belong. Pending handlers share
 * ownership of the state and clients, and closing cancels them through the sockets.
 */
#include "sim/plant_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <cctype>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace sim {

namespace {

using asio::ip::tcp;
using asio::local::stream_protocol;

// Caps a client's read buffer; the newline counts towards it.
constexpr std::size_t kLongestRequest = 65536;
constexpr int kMostControlClients = 8;

// False for an empty text, so a name ending in a colon is taken as a path.
bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// A slash anywhere, or no digits after the last colon, makes the text a path. "[::1]:5000" splits
// at the last colon into "[::1]" and 5000, and the brackets then come off because make_address
// takes none.
ControlAddress ControlAddress::parse(const std::string& text) {
  ControlAddress where;
  if (text.empty()) throw std::invalid_argument("--control wants a socket path or a loopback ADDRESS:PORT");
  const auto colon = text.rfind(':');
  if (text.find('/') != std::string::npos || colon == std::string::npos || !all_digits(text.substr(colon + 1))) {
    where.path = text;
    return where;
  }
  std::string address = text.substr(0, colon);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  const std::string digits = text.substr(colon + 1);
  // More than five digits become 65536, which the next check refuses, so std::stol never sees a
  // number too long for it. Port 0 passes and lets the system pick one.
  const long port = digits.size() > 5 ? 65536 : std::stol(digits);
  if (port > 65535) throw std::invalid_argument("--control has no port number: " + text);
  asio::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec)
    throw std::invalid_argument("--control wants a loopback IP address (127.0.0.1 or ::1), not \"" + address + "\"");
  if (!ip.is_loopback()) {
    throw std::invalid_argument("--control listens on loopback only (127.0.0.1 or ::1), not on " + address +
                                ": anyone who reaches it can change the plant");
  }
  where.address = address;
  where.port = static_cast<std::uint16_t>(port);
  return where;
}

// The listening sockets and the clients of one control interface, held by the loop's waiting work.
struct PlantControl::State : std::enable_shared_from_this<PlantControl::State> {
  Plant& plant;
  tcp::acceptor tcp_acceptor;
  stream_protocol::acceptor local_acceptor;
  std::string path;
  // A refused client has no entry here, so the size of the map is the number of clients served.
  std::map<int, std::function<void()>> clients;  // hanging up each client served now, by its number
  int next_client = 0;
  bool closed = false;

  explicit State(Plant& p) : plant(p), tcp_acceptor(p.loop()), local_acceptor(p.loop()) {}

  // Runs from the plant's stop, the destructor or a failed constructor; repeated calls do nothing.
  // Hanging up goes over a copy, so the loop does not depend on the map staying unchanged.
  void close() {
    if (closed) return;
    closed = true;
    asio::error_code ignored;
    tcp_acceptor.close(ignored);
    local_acceptor.close(ignored);
    for (auto& [number, hang_up] : std::map<int, std::function<void()>>(clients)) hang_up();
    clients.clear();
    if (!path.empty()) ::unlink(path.c_str());
  }

  template <class Socket>
  void serve(Socket socket);
  template <class Acceptor>
  void accept(Acceptor& acceptor);
};

namespace {

// One client: a line in, its answer out, until it hangs up.
template <class Socket>
class ControlClient : public std::enable_shared_from_this<ControlClient<Socket>> {
 public:
  ControlClient(std::shared_ptr<PlantControl::State> state, Socket socket, int number)
      : state_(std::move(state)), socket_(std::move(socket)), buffer_(kLongestRequest), number_(number) {}

  // The handler holds the client, and nothing else owns it between steps: once no read or write is
  // pending, it is destroyed.
  void read() {
    asio::async_read_until(
        socket_, buffer_, '\n',
        [self = this->shared_from_this()](const asio::error_code& ec, std::size_t n) { self->take(ec, n); });
  }
  void hang_up() {
    asio::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
  // An error answer, and the client let go once it has gone.
  void say_and_go(const std::string& error) {
    reply_ = nlohmann::json{{"ok", false}, {"error", error}}.dump() + "\n";
    asio::async_write(socket_, asio::buffer(reply_),
                      [self = this->shared_from_this()](const asio::error_code&, std::size_t) { self->gone(); });
  }

 private:
  void take(const asio::error_code& ec, std::size_t n) {
    // The read ends with not_found when the buffer is full and holds no newline.
    if (ec == asio::error::not_found) return say_and_go("a request is one line of at most 65536 bytes");
    if (ec) return gone();
    // n counts up to and including the newline, but more may have arrived. With "a\nb\n" n is 2:
    // the line is "a", and "b\n" stays buffered for the next read.
    std::string line(asio::buffers_begin(buffer_.data()), asio::buffers_begin(buffer_.data()) + n - 1);
    buffer_.consume(n);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A blank line gets no answer.
    if (line.find_first_not_of(" \t") == std::string::npos) return read();
    // Kept in a member because the write refers to these bytes until it completes.
    reply_ = PlantControl::answer(state_->plant, line) + "\n";
    asio::async_write(socket_, asio::buffer(reply_),
                      [self = this->shared_from_this()](const asio::error_code& ec, std::size_t) {
                        if (ec) return self->gone();
                        self->read();
                      });
  }
  // Erasing a number that is not in the map, such as -1 or one that close() already cleared, has
  // no effect.
  void gone() {
    hang_up();
    state_->clients.erase(number_);
  }

  std::shared_ptr<PlantControl::State> state_;
  Socket socket_;
  asio::streambuf buffer_;
  std::string reply_;
  int number_;
};

}  // namespace

template <class Socket>
void PlantControl::State::serve(Socket socket) {
  if (static_cast<int>(clients.size()) >= kMostControlClients) {  // the tests and a benchmark need a few
    std::make_shared<ControlClient<Socket>>(shared_from_this(), std::move(socket), -1)
        ->say_and_go(std::to_string(kMostControlClients) + " clients are served at once; try again when one has gone");
    return;
  }
  auto client = std::make_shared<ControlClient<Socket>>(shared_from_this(), std::move(socket), next_client);
  std::weak_ptr<ControlClient<Socket>> weak = client;
  // Held weakly: the client owns the state, so a strong pointer here would keep both alive in a
  // cycle.
  clients[next_client++] = [weak] {
    if (auto held = weak.lock()) held->hang_up();
  };
  client->read();
}

template <class Acceptor>
void PlantControl::State::accept(Acceptor& acceptor) {
  // Holding the state keeps the acceptor, one of its members, valid while the accept waits. Each
  // accept starts the next, even after a failed one.
  acceptor.async_accept([self = shared_from_this(), &acceptor](const asio::error_code& ec, auto socket) {
    // An accept that completed just before close() may still be queued with no error; the flag
    // keeps it from being served.
    if (self->closed || ec == asio::error::operation_aborted) return;
    if (!ec) self->serve(std::move(socket));
    self->accept(acceptor);
  });
}

namespace {

// A socket file left by a plant that ended without removing it is taken over; one a plant still listens
// on, or a file that is no socket, is not.
void clear_stale_socket(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link to a socket is refused as no socket.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISSOCK(info.st_mode))
    throw std::runtime_error(path + " exists and is no socket: the control interface needs another path");
  // The connect blocks and uses its own context, so the plant's loop need not be running.
  asio::io_context probe;
  stream_protocol::socket socket(probe);
  asio::error_code ec;
  socket.connect(stream_protocol::endpoint(path), ec);
  if (!ec) throw std::runtime_error(path + " is in use: another process listens on it");
  ::unlink(path.c_str());
}

}  // namespace

// Each step runs while ec is clear, so the error reported is that of the first step that failed.
PlantControl::PlantControl(Plant& plant, const ControlAddress& where) : state_(std::make_shared<State>(plant)) {
  asio::error_code ec;
  if (!where.path.empty()) {
    clear_stale_socket(where.path);
    stream_protocol::endpoint endpoint(where.path);
    state_->local_acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
      // Owner-only from its creation: nobody else may change the plant, not even for a moment.
      const mode_t before = ::umask(0077);
      state_->local_acceptor.bind(endpoint, ec);
      ::umask(before);
    }
    // Set after a successful bind, so close() removes no file that this interface did not create.
    if (!ec) state_->path = where.path;
    if (!ec) state_->local_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      state_->close();
      throw std::runtime_error("cannot listen on " + where.path + ": " + ec.message());
    }
    state_->accept(state_->local_acceptor);
  } else {
    tcp::endpoint endpoint(asio::ip::make_address(where.address), where.port);
    state_->tcp_acceptor.open(endpoint.protocol(), ec);
    if (!ec) state_->tcp_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) state_->tcp_acceptor.bind(endpoint, ec);
    if (!ec) state_->tcp_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      state_->close();
      throw std::runtime_error("cannot listen on " + where.address + ":" + std::to_string(where.port) + ": " +
                               ec.message());
    }
    state_->accept(state_->tcp_acceptor);
  }
  // The callback shares the state, so it stays valid if the plant stops after this object is gone.
  plant.on_stop([state = state_] { state->close(); });
}

PlantControl::~PlantControl() {
  // On the loop's thread, or after it ended: what still waits is cancelled and runs on the plant's loop.
  state_->close();
}

// The TCP port is asked of the socket, so port 0 shows as the one the system chose; once closed,
// the TCP form gives an empty text.
std::string PlantControl::where() const {
  if (!state_->path.empty()) return state_->path;
  asio::error_code ec;
  auto endpoint = state_->tcp_acceptor.local_endpoint(ec);
  if (ec) return "";
  const std::string address = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(endpoint.port());
}

}  // namespace sim
