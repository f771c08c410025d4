// The plant's events and device statuses to an MQTT broker (docs/mqtt.md): each event as JSON, QoS 1, not
// retained; each device's status as JSON, QoS 1, retained, so that a subscriber that comes later sees the
// last one. One thread of its own talks to the broker for the whole plant: publish() only files the
// message and returns. What the broker has not acknowledged waits in a bounded outbox through a lost
// connection, which the thread opens again with a growing pause, and goes out in order once it is back.
// What the operator should hear (connected, lost, back, messages given up) goes to the notices, from the
// publisher's thread as well as the caller's: give a sink that takes notices from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/qirhost/engine/mqtt/broker_url.h"
#include "tools/qirhost/engine/mqtt/outbox.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/plant/plant_event.h"

struct mosquitto;

namespace qirhost::mqtt {

// The broker refused the login, could not be reached, or its TLS certificate is not trusted. The text
// names the broker by its masked URL.
class MqttError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PublisherOptions {
  BrokerUrl broker;
  std::string ca_file;               // mqtts://: the CA certificates to trust; "" trusts the system's store
  std::size_t buffer_limit = 10000;  // messages waiting for the broker's acknowledgement
  std::chrono::milliseconds first_retry{500};
  std::chrono::milliseconds longest_retry{30000};
  std::chrono::milliseconds connect_timeout{5000};  // the broker's TCP connection, then its answer to the login
  int keepalive_seconds = 30;
  std::chrono::milliseconds shutdown_wait{3000};  // how long the destructor waits for the outbox to empty
  std::string host;                               // the machine "dropped" events name; "" is this one's name
};

struct PublisherCounts {
  std::uint64_t published = 0;     // messages given to publish()
  std::uint64_t acknowledged = 0;  // messages the broker took (PUBACK), "dropped" events included
  DropCounts dropped;              // given up to make room
  std::uint64_t superseded = 0;    // statuses that gave way to a newer one of the same device unsent
  std::size_t waiting = 0;         // in the outbox now
  bool connected = false;
};

class Publisher {
 public:
  // Starts the thread, which connects at once. Throws MqttError when libmosquitto cannot be set up.
  Publisher(PublisherOptions options, Notices& notices);
  ~Publisher();  // close(options.shutdown_wait), unless closed before
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Waits for the first connection: returns once it is open; throws MqttError at the first attempt that
  // fails (the login refused, no broker at the address, an untrusted certificate) or when `wait` is over.
  // The publisher goes on trying either way: a monitor may refuse to start, or start and let it try.
  void wait_connected(std::chrono::milliseconds wait);

  void publish(const plant::Event& event);
  void publish(const plant::DeviceStatus& status);

  // Waits until the broker acknowledged everything published (and every "dropped" event), or `wait` is
  // over; true when nothing waits.
  bool flush(std::chrono::milliseconds wait);
  // Waits up to `flush_wait` for the outbox to empty, then leaves the broker and ends the thread. What
  // still waits is said in a notice. Publishing after close() is ignored.
  void close(std::chrono::milliseconds flush_wait);

  PublisherCounts counts() const;
  const BrokerUrl& broker() const { return options_.broker; }

 private:
  using Clock = std::chrono::steady_clock;

  void file(Message message);
  void run();
  bool connect_once(std::string& failure);
  bool serve();
  int hand_out();
  int pump(Clock::duration longest);
  void wait_before_retry(Clock::duration pause);
  bool ending_unconnected();
  bool given_up();
  void wake();
  void drop_connection();
  plant::Event dropped_event(const DropCounts& counts) const;

  static void on_connect(struct mosquitto*, void* self, int code);
  static void on_publish(struct mosquitto*, void* self, int packet_id);

  const PublisherOptions options_;
  Notices& notices_;
  const std::string host_;
  int wake_fd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Outbox outbox_;
  std::uint64_t published_ = 0;
  std::uint64_t acknowledged_ = 0;
  bool connected_ = false;
  bool ever_connected_ = false;
  std::string first_error_;  // of the first attempt that failed before any connection
  bool closing_ = false;
  bool closed_ = false;
  Clock::time_point close_deadline_;
  bool drop_said_ = false;  // the notice of a full outbox, once until a report is told

  // The publisher's thread only.
  struct mosquitto* connection_ = nullptr;
  int connack_ = -1;  // the broker's answer to the login; -1 while none came
  std::string last_failure_said_;

  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace qirhost::mqtt
