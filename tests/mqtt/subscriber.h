// A subscriber as another system of the plant runs one: a libmosquitto client on its own thread that keeps
// every message it is sent, with its QoS and retain flag, for the test to wait for and read.
#pragma once

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qirhost/engine/mqtt/mosquitto_library.h"

namespace qirtest {

struct Received {
  std::string topic;
  nlohmann::json payload;  // null when the payload is no JSON
  int qos = 0;
  bool retained = false;
};

struct SubscriberOptions {
  std::uint16_t port = 0;
  std::string filter = "#";
  // A session of its own at the broker, kept while it is away (clean session off); "" for a fresh one.
  std::string session;
  std::string user, password;
  std::string ca_file;  // TLS, trusting this CA
  // False to come back to a session that holds the subscription already: subscribing again would have the
  // broker send its retained messages once more.
  bool subscribe = true;
};

class Subscriber {
 public:
  // Returns once the broker acknowledged the subscription (or the login, coming back to a session); throws
  // when it did not within seconds.
  explicit Subscriber(const SubscriberOptions& options) {
    qirhost::mqtt::mosquitto_library_ready();
    client_ = mosquitto_new(options.session.empty() ? nullptr : options.session.c_str(), options.session.empty(), this);
    if (!options.user.empty()) mosquitto_username_pw_set(client_, options.user.c_str(), options.password.c_str());
    if (!options.ca_file.empty())
      mosquitto_tls_set(client_, options.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
      static_cast<Subscriber*>(self)->keep(*message);
    });
    mosquitto_subscribe_callback_set(
        client_, [](mosquitto*, void* self, int, int, const int*) { static_cast<Subscriber*>(self)->ready(); });
    if (!options.subscribe) {
      mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int code) {
        if (code == 0) static_cast<Subscriber*>(self)->ready();
      });
    }
    if (mosquitto_connect(client_, "127.0.0.1", options.port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS ||
        (options.subscribe && mosquitto_subscribe(client_, nullptr, options.filter.c_str(), 1) != MOSQ_ERR_SUCCESS)) {
      end();
      throw std::runtime_error("the test's subscriber cannot connect to port " + std::to_string(options.port));
    }
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return ready_; })) {
      lock.unlock();
      end();
      throw std::runtime_error("the broker did not take the test's subscriber");
    }
  }
  ~Subscriber() { end(); }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  // The messages so far, once there are `count` of them or the wait is over.
  std::vector<Received> wait_for(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return received_.size() >= count; });
    return received_;
  }
  // Disconnects; what it was sent stays to be read.
  void leave() { end(); }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void ready() {
    std::lock_guard lock(mutex_);
    ready_ = true;
    changed_.notify_all();
  }
  void keep(const mosquitto_message& message) {
    Received received{message.topic, nullptr, message.qos, message.retain};
    const std::string payload(static_cast<const char*>(message.payload), static_cast<std::size_t>(message.payloadlen));
    received.payload = nlohmann::json::parse(payload, nullptr, false);
    if (received.payload.is_discarded()) received.payload = nullptr;
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(received));
    changed_.notify_all();
  }
  void end() {
    if (client_ == nullptr) return;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    client_ = nullptr;
  }

  mosquitto* client_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;  // subscribed, or back in its session
  std::vector<Received> received_;
};

}  // namespace qirtest
