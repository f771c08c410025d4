#include "tools/qirhost/engine/mqtt/publisher.h"

#include <fmt/format.h>
#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit/audit_who.h"
#include "tools/qirhost/engine/mqtt/mosquitto_library.h"
#include "tools/qirhost/engine/mqtt/payloads.h"
#include "tools/qirhost/engine/mqtt/tcp_probe.h"
#include "tools/qirhost/engine/mqtt/topics.h"

namespace qirhost::mqtt {
namespace {

using namespace std::chrono_literals;

// Messages handed to the connection and not yet acknowledged: libmosquitto's own default, so that it
// never queues what the outbox holds.
constexpr std::size_t kInFlightWindow = 20;
// The longest the thread sleeps on the socket, so that keep-alives and a TLS record read only in part
// are seen to soon enough.
constexpr auto kLongestSleep = 250ms;

std::string count_text(std::uint64_t count, const char* one, const char* many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::string client_id(const std::string& host) {
  // Unique among the publishers of this process as well, or the broker would take each one's session
  // for the other's.
  static std::atomic<unsigned> instances{0};
  return fmt::format("qirhost-{}-{}-{}", host, ::getpid(), ++instances);
}

}  // namespace

void mosquitto_library_ready() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

Publisher::Publisher(PublisherOptions options, Notices& notices)
    : options_(std::move(options)),
      notices_(notices),
      host_(options_.host.empty() ? audit::who_is_here("").host : options_.host),
      outbox_(options_.buffer_limit) {
  mosquitto_library_ready();
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw MqttError(std::string("The MQTT publisher cannot start: ") + std::strerror(errno));
  thread_ = std::thread([this] { run(); });
}

Publisher::~Publisher() {
  close(options_.shutdown_wait);
  ::close(wake_fd_);
}

void Publisher::wait_connected(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const bool settled = changed_.wait_for(lock, wait, [&] { return connected_ || !first_error_.empty() || closed_; });
  if (connected_) return;
  if (!first_error_.empty()) throw MqttError(first_error_);
  if (!settled) {
    throw MqttError(fmt::format("The MQTT broker at {} did not take a connection within {:g} s",
                                options_.broker.masked(), std::chrono::duration<double>(wait).count()));
  }
  throw MqttError("The MQTT publisher for " + options_.broker.masked() + " was closed");
}

void Publisher::publish(const plant::Event& event) {
  const std::string& prefix = options_.broker.prefix;
  file(Message{event.device.tag.empty() ? plant_events_topic(prefix) : device_events_topic(prefix, event.device.tag),
               payload_text(event_json(event)), false, std::nullopt});
}

void Publisher::publish(const plant::DeviceStatus& status) {
  file(Message{device_status_topic(options_.broker.prefix, status.device.tag), payload_text(status_json(status)), true,
               status.device.tag});
}

void Publisher::file(Message message) {
  bool say_full = false;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    ++published_;
    if (outbox_.add(std::move(message)) && !drop_said_) say_full = drop_said_ = true;
  }
  if (say_full) {
    notices_.notice(fmt::format(
        "MQTT: {} wait for the broker at {}, as many as are kept: the oldest are given up from now on, and a "
        "\"dropped\" event will tell how many",
        count_text(options_.buffer_limit, "message", "messages"), options_.broker.masked()));
  }
  wake();
}

bool Publisher::flush(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return outbox_.done(); });
}

void Publisher::close(std::chrono::milliseconds flush_wait) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    close_deadline_ = Clock::now() + flush_wait;
  }
  changed_.notify_all();
  wake();
  if (thread_.joinable()) thread_.join();
}

PublisherCounts Publisher::counts() const {
  std::lock_guard lock(mutex_);
  PublisherCounts counts;
  counts.published = published_;
  counts.acknowledged = acknowledged_;
  counts.dropped = outbox_.dropped();
  counts.superseded = outbox_.superseded();
  counts.waiting = outbox_.size();
  counts.connected = connected_;
  return counts;
}

void Publisher::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
}

// The thread: connect, serve until the connection is lost, pause (longer after each failure), again,
// until close() and the outbox is empty or the flush wait is over.
void Publisher::run() {
  Clock::duration pause = options_.first_retry;
  while (!ending_unconnected()) {
    std::string failure;
    if (connect_once(failure)) {
      last_failure_said_.clear();
      if (!serve()) break;
      pause = options_.first_retry;
      wait_before_retry(pause);
      continue;
    }
    drop_connection();
    if (given_up()) break;  // the attempt was cut short by the end, not refused
    {
      std::lock_guard lock(mutex_);
      if (!ever_connected_ && first_error_.empty()) first_error_ = failure;
    }
    changed_.notify_all();
    // Said once, not at every try: a broker away for an hour is one line.
    if (failure != last_failure_said_) notices_.notice("MQTT: " + failure + "; trying again");
    last_failure_said_ = failure;
    wait_before_retry(pause);
    pause = std::min<Clock::duration>(pause * 2, options_.longest_retry);
  }
  std::size_t left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left = outbox_.size();
  }
  changed_.notify_all();
  if (left > 0) {
    notices_.notice(fmt::format("MQTT: {} could not be delivered to the broker at {} before the end",
                                count_text(left, "message", "messages"), options_.broker.masked()));
  }
}

bool Publisher::ending_unconnected() {
  std::lock_guard lock(mutex_);
  return closing_ && (outbox_.done() || Clock::now() >= close_deadline_);
}

bool Publisher::given_up() {
  std::lock_guard lock(mutex_);
  return closing_ && Clock::now() >= close_deadline_;
}

void Publisher::wait_before_retry(Clock::duration pause) {
  const auto retry_at = Clock::now() + pause;
  std::unique_lock lock(mutex_);
  while (true) {
    const auto until = closing_ ? std::min(retry_at, close_deadline_) : retry_at;
    if (Clock::now() >= until || (closing_ && outbox_.done())) return;
    changed_.wait_until(lock, until);
  }
}

bool Publisher::connect_once(std::string& failure) {
  const BrokerUrl& broker = options_.broker;
  connection_ = mosquitto_new(client_id(host_).c_str(), true, this);
  if (connection_ == nullptr) {
    failure = "libmosquitto could not make a client for " + broker.masked();
    return false;
  }
  mosquitto_connect_callback_set(connection_, on_connect);
  mosquitto_publish_callback_set(connection_, on_publish);
  mosquitto_max_inflight_messages_set(connection_, kInFlightWindow);
  if (!broker.user.empty()) {
    mosquitto_username_pw_set(connection_, broker.user.c_str(), broker.password ? broker.password->c_str() : nullptr);
  }
  if (broker.tls) {
    const int rc = options_.ca_file.empty()
                       ? mosquitto_int_option(connection_, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                       : mosquitto_tls_set(connection_, options_.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      failure =
          "The CA file " + options_.ca_file + " for " + broker.masked() + " cannot be used: " + mosquitto_strerror(rc);
      return false;
    }
  }

  const auto unreachable = tcp_probe(broker.host, broker.port, options_.connect_timeout, [this] { return given_up(); });
  if (!unreachable.empty()) {
    failure = "No MQTT broker answers at " + broker.masked() + ": " + unreachable;
    return false;
  }
  connack_ = -1;
  int rc = mosquitto_connect(connection_, broker.host.c_str(), broker.port, options_.keepalive_seconds);
  const auto deadline = Clock::now() + options_.connect_timeout;
  while (rc == MOSQ_ERR_SUCCESS && connack_ < 0 && Clock::now() < deadline && !given_up()) {
    rc = pump(deadline - Clock::now());
  }
  // A refusal ends the read that brought it with an error of its own: the broker's answer says more.
  if (connack_ > 0) {
    failure = "The MQTT broker at " + broker.masked() + " refused the login: " + mosquitto_connack_string(connack_);
  } else if (rc == MOSQ_ERR_TLS) {
    failure = "The TLS connection to the MQTT broker at " + broker.masked() +
              " failed: no handshake with a certificate that the " +
              (options_.ca_file.empty() ? std::string("system's CA store") : "CA file " + options_.ca_file) +
              " trusts and that names the host";
  } else if (rc == MOSQ_ERR_ERRNO) {
    failure = "The MQTT broker at " + broker.masked() + " cannot be reached: " + std::strerror(errno);
  } else if (rc != MOSQ_ERR_SUCCESS) {
    failure = "The MQTT broker at " + broker.masked() + " closed the connection before the login was answered (" +
              mosquitto_strerror(rc) + ")";
  } else if (connack_ < 0) {
    failure = fmt::format("The MQTT broker at {} did not answer the login within {:g} s", broker.masked(),
                          std::chrono::duration<double>(options_.connect_timeout).count());
  }
  return failure.empty();
}

// Connected: hands out what waits, reads the acknowledgements, keeps the connection alive. False when it
// ended because the publisher closes, true when the connection was lost.
bool Publisher::serve() {
  std::size_t waiting;
  bool again;
  {
    std::lock_guard lock(mutex_);
    connected_ = true;
    again = ever_connected_;
    ever_connected_ = true;
    waiting = outbox_.size();
  }
  changed_.notify_all();
  notices_.notice(again ? fmt::format("MQTT: connected again to {}; {} go out", options_.broker.masked(),
                                      count_text(waiting, "waiting message", "waiting messages"))
                        : "MQTT: connected to " + options_.broker.masked());

  int rc = MOSQ_ERR_SUCCESS;
  bool ending = false;
  while (rc == MOSQ_ERR_SUCCESS) {
    rc = hand_out();
    if (rc != MOSQ_ERR_SUCCESS) break;
    Clock::duration longest = kLongestSleep;
    {
      std::lock_guard lock(mutex_);
      if (closing_ && (outbox_.done() || Clock::now() >= close_deadline_)) {
        ending = true;
        break;
      }
      if (closing_) longest = std::min<Clock::duration>(longest, close_deadline_ - Clock::now());
    }
    rc = pump(longest);
  }
  if (ending) {
    mosquitto_disconnect(connection_);
  } else {
    std::lock_guard lock(mutex_);
    waiting = outbox_.size();
  }
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
    outbox_.connection_lost();
  }
  changed_.notify_all();
  drop_connection();
  if (!ending) {
    notices_.notice(fmt::format("MQTT: the connection to {} was lost ({}); {} wait for it", options_.broker.masked(),
                                mosquitto_strerror(rc), count_text(waiting, "message", "messages")));
  }
  return !ending;
}

// The drop report first, as it tells of what came before, then the outbox in order.
int Publisher::hand_out() {
  std::optional<DropCounts> report;
  std::vector<Outgoing> batch;
  {
    std::lock_guard lock(mutex_);
    report = outbox_.report_to_send();
    batch = outbox_.take_to_send(kInFlightWindow);
  }
  if (report) {
    const std::string payload = payload_text(event_json(dropped_event(*report)));
    int packet_id = 0;
    const int rc = mosquitto_publish(connection_, &packet_id, plant_events_topic(options_.broker.prefix).c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, false);
    if (rc != MOSQ_ERR_SUCCESS) return rc;
    std::lock_guard lock(mutex_);
    outbox_.report_sent(*report, packet_id);
  }
  for (const Outgoing& out : batch) {
    int packet_id = 0;
    const Message& message = out.message;
    const int rc =
        mosquitto_publish(connection_, &packet_id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                          message.payload.data(), 1, message.retain);
    if (rc != MOSQ_ERR_SUCCESS) return rc;
    std::lock_guard lock(mutex_);
    outbox_.sent(out.number, packet_id);
  }
  return MOSQ_ERR_SUCCESS;
}

// Sleeps on the socket (and the wake-up of publish() and close()) for at most `longest`, then lets
// libmosquitto read, write and keep the connection alive. libmosquitto's own loop would select() on the
// socket, which fails for a descriptor beyond 1023: a monitor with a link per device has that many.
int Publisher::pump(Clock::duration longest) {
  const int socket = mosquitto_socket(connection_);
  if (socket < 0) return MOSQ_ERR_NO_CONN;
  const auto sleep = std::clamp<Clock::duration>(longest, Clock::duration::zero(), kLongestSleep);
  pollfd ready[2] = {{socket, static_cast<short>(POLLIN | (mosquitto_want_write(connection_) ? POLLOUT : 0)), 0},
                     {wake_fd_, POLLIN, 0}};
  ::poll(ready, 2, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(sleep).count()));
  if (ready[1].revents & POLLIN) {
    std::uint64_t count;
    [[maybe_unused]] const auto read = ::read(wake_fd_, &count, sizeof count);
  }
  if (ready[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    if (const int rc = mosquitto_loop_read(connection_, 1); rc != MOSQ_ERR_SUCCESS) return rc;
  }
  if (mosquitto_want_write(connection_)) {
    if (const int rc = mosquitto_loop_write(connection_, 1); rc != MOSQ_ERR_SUCCESS) return rc;
  }
  return mosquitto_loop_misc(connection_);
}

void Publisher::drop_connection() {
  if (connection_ != nullptr) mosquitto_destroy(connection_);
  connection_ = nullptr;
}

plant::Event Publisher::dropped_event(const DropCounts& counts) const {
  plant::Event event;
  event.time = audit::utc_now();
  event.kind = plant::EventKind::kDropped;
  event.message = fmt::format("{} and {} could not be delivered to the MQTT broker in time and were given up",
                              count_text(counts.events, "event", "events"),
                              count_text(counts.statuses, "device status", "device statuses"));
  event.details = {{"events", counts.events}, {"samples", 0}, {"statuses", counts.statuses}};
  event.host = host_;
  return event;
}

void Publisher::on_connect(struct mosquitto*, void* self, int code) { static_cast<Publisher*>(self)->connack_ = code; }

void Publisher::on_publish(struct mosquitto*, void* self, int packet_id) {
  auto& publisher = *static_cast<Publisher*>(self);
  {
    std::lock_guard lock(publisher.mutex_);
    if (publisher.outbox_.report_acknowledged(packet_id)) {
      publisher.drop_said_ = false;
      ++publisher.acknowledged_;
    } else if (publisher.outbox_.acknowledged(packet_id)) {
      ++publisher.acknowledged_;
    }
  }
  publisher.changed_.notify_all();
}

}  // namespace qirhost::mqtt
