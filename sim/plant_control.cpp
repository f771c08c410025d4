#include "sim/plant_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <asio.hpp>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sim/plant_devices.h"

namespace sim {

namespace {

using Json = nlohmann::json;
using asio::ip::tcp;
using asio::local::stream_protocol;

constexpr std::size_t kLongestRequest = 65536;
constexpr int kMostControlClients = 8;

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a request names, or a sentence saying what is missing.
struct BadRequest : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

std::string text_field(const Json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end() || !it->is_string()) throw BadRequest(std::string("\"") + name + "\" is missing or no text");
  return it->get<std::string>();
}

Plant::PlantDevice& device_named(Plant& plant, const Json& request) {
  auto it = request.find("device");
  Plant::PlantDevice* found = nullptr;
  std::string said;
  if (it != request.end() && it->is_number_integer()) {
    found = plant.find(it->get<int>());
    said = std::to_string(it->get<long long>());
  } else if (it != request.end() && it->is_string()) {
    said = it->get<std::string>();
    found = plant.find(said);
  } else {
    throw BadRequest("\"device\" names no device: give its number or its tag");
  }
  if (!found) {
    throw BadRequest("no device " + said + " in this plant (numbers 1 to " + std::to_string(plant.devices().size()) +
                     ", or a tag)");
  }
  return *found;
}

Json device_entry(Plant& plant, Plant::PlantDevice& entry) {
  Device& device = entry.simulator->device();
  Json fixed = nullptr;
  if (auto current = device.fixed_current()) fixed = *current;
  return {{"number", entry.number},
          {"tag", plant_tag_of(device)},
          {"link", plant.links()[entry.link].url},
          {"polling_address", entry.polling_address},
          {"device_id", static_cast<std::int64_t>(host::to_double(device.get(L"device_id")))},
          {"device_status", device.device_status()},
          {"silent", device.absent()},
          {"write_protected", device.write_protected()},
          {"fixed_current", fixed},
          {"replacements", entry.replacements}};
}

std::string status_option(const Json& request) {
  const std::string byte = text_field(request, "byte");
  auto bits = request.find("bits");
  if (bits != request.end() && bits->is_number_integer()) return byte + "=" + std::to_string(bits->get<long long>());
  if (bits != request.end() && bits->is_string()) return byte + "=" + bits->get<std::string>();
  throw BadRequest("\"bits\" is missing: a number of 0 to 255, or \"0x00\" to \"0xFF\"");
}

constexpr const char* kOps[] = {"list",    "set_status",  "clear_status",
                                "write",   "silent",      "back",
                                "replace", "fix_current", "reset_configuration_changed"};

Json handle(Plant& plant, const Json& request) {
  const std::string op = text_field(request, "op");
  if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps)) {
    std::string known;
    for (const char* name : kOps) known += std::string(known.empty() ? "" : ", ") + name;
    throw BadRequest("unknown op \"" + op + "\" (" + known + ")");
  }
  if (op == "list") {
    Json devices = Json::array();
    for (auto& device : plant.devices()) devices.push_back(device_entry(plant, device));
    return {{"devices", devices}};
  }
  Plant::PlantDevice& device = device_named(plant, request);
  Simulator& simulator = *device.simulator;
  if (op == "set_status") {
    simulator.apply_status(status_option(request));
  } else if (op == "clear_status") {
    simulator.apply_status_clear(status_option(request));
  } else if (op == "write") {
    const std::string name = text_field(request, "name");
    auto value = request.find("value");
    if (value == request.end() || !(value->is_number() || value->is_string()))
      throw BadRequest("\"value\" is missing: a number or a text");
    simulator.apply_write(name + "=" + (value->is_string() ? value->get<std::string>() : value->dump()));
  } else if (op == "silent" || op == "back") {
    simulator.device().set_absent(op == "silent");
  } else if (op == "replace") {
    std::optional<std::uint32_t> id;
    if (auto given = request.find("device_id"); given != request.end()) {
      if (!given->is_number_integer() || given->get<long long>() < 0 || given->get<long long>() > 0xFFFFFF)
        throw BadRequest("\"device_id\" is no device id (0 to 16777215)");
      id = given->get<std::uint32_t>();
      for (auto& other : plant.devices()) {
        if (host::to_double(other.simulator->device().get(L"device_id")) == *id)
          throw BadRequest("device " + std::to_string(other.number) + " has device id " + std::to_string(*id));
      }
    }
    plant.replace(device, id);
  } else if (op == "fix_current") {
    auto level = request.find("milliamperes");
    if (level == request.end()) throw BadRequest("\"milliamperes\" is missing: a current, or null to free the loop");
    if (level->is_null()) {
      simulator.device().fix_current(std::nullopt);
    } else if (!level->is_number() || !(level->get<double>() >= 3.8 && level->get<double>() <= 25.0)) {
      throw BadRequest("\"milliamperes\" is no loop current (3.8 to 25 mA, or null)");
    } else if (device.polling_address != 0) {
      throw BadRequest("device " + std::to_string(device.number) + " is at polling address " +
                       std::to_string(device.polling_address) + ": its loop current stays at 4 mA");
    } else {
      simulator.device().fix_current(level->get<double>());
    }
  } else {  // reset_configuration_changed
    simulator.device().reset_configuration_changed();
  }
  return {{"device", device_entry(plant, device)}};
}

}  // namespace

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

std::string PlantControl::answer(Plant& plant, const std::string& line) {
  Json request;
  Json reply;
  try {
    request = Json::parse(line);
  } catch (const Json::exception&) {
    return Json{{"ok", false}, {"error", "a request is one JSON object on a line; this is no JSON"}}.dump();
  }
  if (!request.is_object()) return Json{{"ok", false}, {"error", "a request is one JSON object on a line"}}.dump();
  try {
    reply = handle(plant, request);
    reply["ok"] = true;
  } catch (const std::exception& error) {  // std::invalid_argument from the device's checks, too
    reply = {{"ok", false}, {"error", error.what()}};
  }
  if (auto id = request.find("id"); id != request.end()) reply["id"] = *id;
  return reply.dump();
}

// The listening sockets and the clients of one control interface, held by the loop's waiting work.
struct PlantControl::State : std::enable_shared_from_this<PlantControl::State> {
  Plant& plant;
  tcp::acceptor tcp_acceptor;
  stream_protocol::acceptor local_acceptor;
  std::string path;
  std::map<int, std::function<void()>> clients;  // hanging up each client served now, by its number
  int next_client = 0;
  bool closed = false;

  explicit State(Plant& p) : plant(p), tcp_acceptor(p.loop()), local_acceptor(p.loop()) {}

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

 private:
  void take(const asio::error_code& ec, std::size_t n) {
    if (ec == asio::error::not_found) return say_and_go("a request is one line of at most 65536 bytes");
    if (ec) return gone();
    std::string line(asio::buffers_begin(buffer_.data()), asio::buffers_begin(buffer_.data()) + n - 1);
    buffer_.consume(n);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) return read();
    reply_ = PlantControl::answer(state_->plant, line) + "\n";
    asio::async_write(socket_, asio::buffer(reply_),
                      [self = this->shared_from_this()](const asio::error_code& ec, std::size_t) {
                        if (ec) return self->gone();
                        self->read();
                      });
  }
  void say_and_go(const std::string& error) {
    reply_ = nlohmann::json{{"ok", false}, {"error", error}}.dump() + "\n";
    asio::async_write(socket_, asio::buffer(reply_),
                      [self = this->shared_from_this()](const asio::error_code&, std::size_t) { self->gone(); });
  }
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
  if (static_cast<int>(clients.size()) >= kMostControlClients) {
    asio::error_code ignored;
    socket.close(ignored);  // a few clients at a time: the tests and a benchmark
    return;
  }
  auto client = std::make_shared<ControlClient<Socket>>(shared_from_this(), std::move(socket), next_client);
  std::weak_ptr<ControlClient<Socket>> weak = client;
  clients[next_client++] = [weak] {
    if (auto held = weak.lock()) held->hang_up();
  };
  client->read();
}

template <class Acceptor>
void PlantControl::State::accept(Acceptor& acceptor) {
  acceptor.async_accept([self = shared_from_this(), &acceptor](const asio::error_code& ec, auto socket) {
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
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISSOCK(info.st_mode))
    throw std::runtime_error(path + " exists and is no socket: the control interface needs another path");
  asio::io_context probe;
  stream_protocol::socket socket(probe);
  asio::error_code ec;
  socket.connect(stream_protocol::endpoint(path), ec);
  if (!ec) throw std::runtime_error(path + " is in use: another process listens on it");
  ::unlink(path.c_str());
}

}  // namespace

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
  plant.on_stop([state = state_] { state->close(); });
}

PlantControl::~PlantControl() {
  // On the loop's thread, or after it ended: what still waits is cancelled and runs on the plant's loop.
  state_->close();
}

std::string PlantControl::where() const {
  if (!state_->path.empty()) return state_->path;
  asio::error_code ec;
  auto endpoint = state_->tcp_acceptor.local_endpoint(ec);
  if (ec) return "";
  const std::string address = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(endpoint.port());
}

}  // namespace sim
