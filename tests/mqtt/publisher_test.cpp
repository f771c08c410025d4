// The publisher against a real Mosquitto broker, read by a subscriber as another system of the plant
// reads it: events with QoS 1, retained statuses, a login, TLS, and the broker going away and coming back.
#include "tools/qirhost/engine/mqtt/publisher.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "tests/mqtt/subscriber.h"
#include "tests/support/mosquitto_broker.h"

namespace {

using namespace std::chrono_literals;
using qirhost::KeptNotices;
using qirhost::mqtt::MqttError;
using qirhost::mqtt::parse_broker_url;
using qirhost::mqtt::Publisher;
using qirhost::mqtt::PublisherOptions;
using qirtest::MosquittoBroker;
using qirtest::MosquittoOptions;
using qirtest::Received;
using qirtest::Subscriber;
using qirtest::SubscriberOptions;
using testing::HasSubstr;
using testing::Not;

// Short pauses, so that a broker back is found within a fraction of a second.
PublisherOptions quick(const std::string& url, std::size_t buffer_limit = 100) {
  PublisherOptions options;
  options.broker = parse_broker_url(url);
  options.buffer_limit = buffer_limit;
  options.first_retry = 20ms;
  options.longest_retry = 100ms;
  options.connect_timeout = 2s;
  options.shutdown_wait = 500ms;
  options.host = "ws-7";
  return options;
}

qirhost::plant::Event verdict_event(const std::string& tag, int number) {
  qirhost::plant::Event event;
  event.id = number;
  event.time = "2027-01-05T04:30:00.000Z";
  event.kind = qirhost::plant::EventKind::kVerdict;
  event.device.tag = tag;
  event.device.device_id = 1000 + number;
  event.verdict = "Failure";
  event.previous = "OK";
  event.message = tag + ": Failure (was OK)";
  event.host = "ws-7";
  return event;
}

qirhost::plant::DeviceStatus device_status(const std::string& tag, const std::string& verdict) {
  qirhost::plant::DeviceStatus status;
  status.device.tag = tag;
  status.verdict = verdict;
  status.online = true;
  status.time = status.last_seen = "2027-01-05T04:30:00.000Z";
  return status;
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds wait = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::vector<std::int64_t> event_ids(const std::vector<Received>& messages) {
  std::vector<std::int64_t> ids;
  for (const Received& message : messages) {
    if (message.payload.value("kind", "") == "verdict") ids.push_back(message.payload["id"]);
  }
  return ids;
}

TEST(Publisher, EventsArriveWithQos1NotRetainedWithTheirFields) {
  MosquittoBroker broker;
  Subscriber subscriber({.port = broker.port(), .filter = "qirhost/#"});
  KeptNotices notices;
  Publisher publisher(quick(broker.url()), notices);
  publisher.wait_connected(5s);
  publisher.publish(verdict_event("FT-101", 1));
  publisher.publish(verdict_event("FT/102", 2));

  const auto received = subscriber.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].topic, "qirhost/devices/FT-101/events");
  EXPECT_EQ(received[1].topic, "qirhost/devices/FT%2F102/events");
  for (const Received& message : received) {
    EXPECT_EQ(message.qos, 1);
    EXPECT_FALSE(message.retained);
    EXPECT_EQ(message.payload["format"], "qirhost.event/1");
    EXPECT_EQ(message.payload["kind"], "verdict");
    EXPECT_EQ(message.payload["verdict"], "Failure");
    EXPECT_EQ(message.payload["previous"], "OK");
    EXPECT_EQ(message.payload["host"], "ws-7");
  }
  EXPECT_EQ(received[1].payload["device"]["tag"], "FT/102");
  EXPECT_EQ(received[1].payload["device"]["device_id"], 1002);
  EXPECT_TRUE(publisher.flush(5s));
  EXPECT_EQ(publisher.counts().acknowledged, 2u);
  EXPECT_THAT(notices.text(), HasSubstr("MQTT: connected to mqtt://127.0.0.1:"));
}

TEST(Publisher, ThePrefixOfTheUrlLeadsEveryTopic) {
  MosquittoBroker broker;
  Subscriber subscriber({.port = broker.port(), .filter = "#"});
  KeptNotices notices;
  Publisher publisher(quick(broker.url() + "/plant/north"), notices);
  publisher.publish(verdict_event("FT-101", 1));
  publisher.publish(device_status("FT-101", "Failure"));
  const auto received = subscriber.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].topic, "plant/north/devices/FT-101/events");
  EXPECT_EQ(received[1].topic, "plant/north/devices/FT-101/status");
}

TEST(Publisher, TheLastStatusOfEachDeviceWaitsForASubscriberThatComesLater) {
  MosquittoBroker broker;
  KeptNotices notices;
  Publisher publisher(quick(broker.url()), notices);
  publisher.publish(device_status("FT-101", "OK"));
  publisher.publish(device_status("FT-102", "Maintenance required"));
  ASSERT_TRUE(publisher.flush(5s));
  publisher.publish(device_status("FT-101", "Failure"));
  ASSERT_TRUE(publisher.flush(5s));

  Subscriber later({.port = broker.port(), .filter = "qirhost/devices/+/status"});
  const auto received = later.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  std::map<std::string, std::string> verdicts;
  for (const Received& message : received) {
    EXPECT_TRUE(message.retained);
    EXPECT_EQ(message.payload["format"], "qirhost.status/1");
    EXPECT_EQ(message.payload["online"], true);
    verdicts[message.payload["device"]["tag"]] = message.payload["verdict"];
  }
  EXPECT_EQ(verdicts["FT-101"], "Failure");
  EXPECT_EQ(verdicts["FT-102"], "Maintenance required");
}

TEST(Publisher, ShutdownDeliversWhatWaitsFirst) {
  MosquittoBroker broker;
  Subscriber subscriber({.port = broker.port(), .filter = "qirhost/#"});
  KeptNotices notices;
  Publisher publisher(quick(broker.url()), notices);
  for (int number = 1; number <= 50; ++number) publisher.publish(verdict_event("FT-101", number));
  publisher.close(5s);
  EXPECT_EQ(publisher.counts().waiting, 0u);
  std::vector<std::int64_t> expected(50);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(event_ids(subscriber.wait_for(50)), expected);
  publisher.publish(verdict_event("FT-101", 51));  // after close(): ignored
  EXPECT_EQ(publisher.counts().published, 50u);
}

// The monitor's threads publish at once: each thread's events arrive, in the order it published them.
TEST(Publisher, EventsFromSeveralThreadsAllArriveEachInItsOrder) {
  MosquittoBroker broker;
  Subscriber subscriber({.port = broker.port(), .filter = "qirhost/devices/+/events"});
  KeptNotices notices;
  Publisher publisher(quick(broker.url(), 10000), notices);
  constexpr int kThreads = 4, kEach = 100;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int number = 0; number < kEach; ++number) {
        publisher.publish(verdict_event("FT-" + std::to_string(thread), thread * kEach + number));
        if (number % 10 == 0) publisher.publish(device_status("FT-" + std::to_string(thread), "OK"));
        if (number == kEach / 2) (void)publisher.counts();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(publisher.flush(10s));
  EXPECT_EQ(publisher.counts().dropped.events, 0u);
  std::map<std::string, std::vector<std::int64_t>> by_device;
  for (const Received& message : subscriber.wait_for(kThreads * kEach, 10s)) {
    by_device[message.payload["device"]["tag"]].push_back(message.payload["id"]);
  }
  ASSERT_EQ(by_device.size(), static_cast<std::size_t>(kThreads));
  for (int thread = 0; thread < kThreads; ++thread) {
    std::vector<std::int64_t> expected(kEach);
    std::iota(expected.begin(), expected.end(), thread * kEach);
    EXPECT_EQ(by_device["FT-" + std::to_string(thread)], expected);
  }
}

// A login the broker refuses, a broker that is not there, a certificate no one trusts: the first attempt's
// error says so, names the broker by its masked URL, and never holds the password.
TEST(PublisherLogin, AWrongPasswordIsRefusedWithoutShowingIt) {
  MosquittoBroker broker({.users = {{"monitor", "right-horse"}}});
  KeptNotices notices;
  Publisher publisher(quick(broker.url("monitor:wrong-horse@")), notices);
  try {
    publisher.wait_connected(5s);
    FAIL() << "connected with a wrong password";
  } catch (const MqttError& error) {
    EXPECT_THAT(error.what(), HasSubstr("The MQTT broker at mqtt://monitor:***@127.0.0.1:"));
    EXPECT_THAT(error.what(), HasSubstr("refused the login"));
    EXPECT_THAT(error.what(), Not(HasSubstr("wrong-horse")));
  }
  publisher.close(0ms);
  EXPECT_THAT(notices.text(), HasSubstr("refused the login"));
  EXPECT_THAT(notices.text(), Not(HasSubstr("wrong-horse")));
}

TEST(PublisherLogin, ThePasswordFromTheEnvironmentLogsIn) {
  MosquittoBroker broker({.users = {{"monitor", "right-horse"}, {"viewer", "other-horse"}}});
  Subscriber subscriber({.port = broker.port(), .filter = "qirhost/#", .user = "viewer", .password = "other-horse"});
  setenv(qirhost::mqtt::kPasswordVariable, "right-horse", 1);
  PublisherOptions options = quick(broker.url());
  options.broker = parse_broker_url(broker.url("monitor@"), qirhost::mqtt::password_from_environment());
  unsetenv(qirhost::mqtt::kPasswordVariable);
  KeptNotices notices;
  Publisher publisher(options, notices);
  publisher.wait_connected(5s);
  publisher.publish(verdict_event("FT-101", 1));
  EXPECT_EQ(subscriber.wait_for(1).size(), 1u);
  EXPECT_THAT(notices.text(), HasSubstr("connected to mqtt://monitor:***@127.0.0.1:"));
  EXPECT_THAT(notices.text(), Not(HasSubstr("right-horse")));
}

TEST(PublisherLogin, NoBrokerAtTheAddressIsSaid) {
  std::uint16_t port;
  {
    MosquittoBroker gone;  // a port that was free a moment ago, and nothing listens on now
    port = gone.port();
  }
  KeptNotices notices;
  Publisher publisher(quick("mqtt://monitor:pw-123@127.0.0.1:" + std::to_string(port)), notices);
  try {
    publisher.wait_connected(5s);
    FAIL();
  } catch (const MqttError& error) {
    EXPECT_EQ(std::string(error.what()), "No MQTT broker answers at mqtt://monitor:***@127.0.0.1:" +
                                             std::to_string(port) + "/qirhost: Connection refused");
  }
  publisher.close(0ms);
}

// Another program's port, or a broker's host that hangs: the connection is taken, the login never answered.
TEST(PublisherLogin, APortThatNeverAnswersTheLoginIsSaidWithinTheConnectTimeout) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
  for (const char* scheme : {"mqtt://", "mqtts://"}) {
    PublisherOptions options = quick(scheme + std::string("127.0.0.1:") + std::to_string(ntohs(at.sin_port)));
    options.connect_timeout = 200ms;
    KeptNotices notices;
    Publisher publisher(options, notices);
    try {
      publisher.wait_connected(10s);
      FAIL() << scheme;
    } catch (const MqttError& error) {
      EXPECT_THAT(error.what(), HasSubstr("did not answer the login within 0.2 s")) << scheme;
    }
    publisher.close(0ms);
  }
  ::close(listener);
}

TEST(PublisherTls, EventsGoOverTlsToABrokerTheCaFileVouchesFor) {
  MosquittoBroker broker({.tls = true});
  Subscriber subscriber({.port = broker.port(), .filter = "qirhost/#", .ca_file = broker.ca_file().string()});
  PublisherOptions options = quick(broker.url());
  options.ca_file = broker.ca_file().string();
  KeptNotices notices;
  Publisher publisher(options, notices);
  publisher.wait_connected(5s);
  publisher.publish(verdict_event("FT-101", 1));
  const auto received = subscriber.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].payload["id"], 1);
  EXPECT_THAT(notices.text(), HasSubstr("connected to mqtts://127.0.0.1:"));
}

TEST(PublisherTls, ACaFileThatCannotBeReadIsNamed) {
  MosquittoBroker broker({.tls = true});
  PublisherOptions options = quick(broker.url());
  options.ca_file = (broker.ca_file().parent_path() / "no-such-ca.crt").string();
  KeptNotices notices;
  Publisher publisher(options, notices);
  try {
    publisher.wait_connected(5s);
    FAIL();
  } catch (const MqttError& error) {
    EXPECT_THAT(error.what(), HasSubstr("The CA file " + options.ca_file + " for mqtts://127.0.0.1:"));
  }
  publisher.close(0ms);
}

TEST(PublisherTls, TheSystemsStoreDoesNotTrustAThrowAwayCa) {
  MosquittoBroker broker({.tls = true});
  KeptNotices notices;
  Publisher publisher(quick(broker.url()), notices);
  try {
    publisher.wait_connected(5s);
    FAIL() << "trusted a certificate of a throw-away CA";
  } catch (const MqttError& error) {
    EXPECT_THAT(error.what(), HasSubstr("The TLS connection to the MQTT broker at mqtts://127.0.0.1:"));
    EXPECT_THAT(error.what(), HasSubstr("system's CA store"));
  }
  publisher.close(0ms);
}

// The broker stopped and started again on its port. The subscriber's session outlives the restart at the
// broker, so that it is sent what the publisher delivered while it was away.
class BrokerAway : public testing::Test {
 protected:
  void SetUp() override { subscriber_.emplace(watcher()); }
  SubscriberOptions watcher() { return {.port = broker_.port(), .filter = "qirhost/#", .session = "plant-watcher"}; }
  // Stops the broker once the publisher's connection is seen gone, so that what follows waits in its
  // outbox; the subscriber leaves first, its session kept.
  void stop_broker(Publisher& publisher) {
    stop_broker();
    ASSERT_TRUE(eventually([&] { return !publisher.counts().connected; }));
  }
  // Stops it at once, keeping what the subscriber had been sent.
  void stop_broker() {
    subscriber_->leave();  // first: a message on its way to it would be taken but not kept
    before_restart_ = subscriber_->received();
    subscriber_.reset();
    broker_.stop();
  }
  // Starts the broker again and returns everything the subscriber is sent, once there are `count`.
  std::vector<Received> restart_broker(std::size_t count) {
    broker_.start();
    SubscriberOptions back = watcher();
    back.subscribe = false;
    subscriber_.emplace(back);
    return subscriber_->wait_for(count);
  }

  MosquittoBroker broker_{MosquittoOptions{.keep_sessions = true}};
  std::optional<Subscriber> subscriber_;
  std::vector<Received> before_restart_;
  KeptNotices notices_;
};

// Published while the broker goes: what the dying connection took but did not acknowledge is sent again, so
// every event arrives; one may arrive twice (the broker kept it, its PUBACK was lost), none out of order.
TEST_F(BrokerAway, PublishingThroughARestartLosesNothing) {
  Publisher publisher(quick(broker_.url()), notices_);
  publisher.wait_connected(5s);
  constexpr int kEvents = 200;
  std::thread publishing([&] {
    for (int number = 1; number <= kEvents; ++number) {
      publisher.publish(verdict_event("FT-101", number));
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(eventually([&] { return subscriber_->received().size() >= 50; }));
  stop_broker();
  std::this_thread::sleep_for(50ms);
  auto received = restart_broker(0);
  publishing.join();
  ASSERT_TRUE(publisher.flush(10s));
  EXPECT_TRUE(eventually([&] {
    received = before_restart_;
    const auto after = subscriber_->received();
    received.insert(received.end(), after.begin(), after.end());
    const auto ids = event_ids(received);
    return std::set<std::int64_t>(ids.begin(), ids.end()).size() == kEvents;
  }));
  std::vector<std::int64_t> first_seen;
  for (std::int64_t id : event_ids(received)) {
    if (std::find(first_seen.begin(), first_seen.end(), id) == first_seen.end()) first_seen.push_back(id);
  }
  std::vector<std::int64_t> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(first_seen, expected);
}

TEST_F(BrokerAway, NothingWithinTheBufferIsLostAndItComesInOrder) {
  Publisher publisher(quick(broker_.url()), notices_);
  for (int number = 1; number <= 3; ++number) publisher.publish(verdict_event("FT-101", number));
  ASSERT_EQ(subscriber_->wait_for(3).size(), 3u);
  ASSERT_TRUE(publisher.flush(5s));

  stop_broker(publisher);
  for (int number = 4; number <= 10; ++number) publisher.publish(verdict_event("FT-101", number));
  EXPECT_EQ(publisher.counts().waiting, 7u);
  const auto received = restart_broker(7);
  EXPECT_EQ(event_ids(received), (std::vector<std::int64_t>{4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(publisher.flush(5s));
  EXPECT_EQ(publisher.counts().dropped.events, 0u);
  EXPECT_THAT(notices_.text(), HasSubstr("was lost"));
  EXPECT_THAT(notices_.text(), HasSubstr("connected again to mqtt://127.0.0.1:"));
}

TEST_F(BrokerAway, WhenTheBufferOverflowsTheOldestAreDroppedAndADroppedEventSaysHowMany) {
  Publisher publisher(quick(broker_.url(), 5), notices_);
  publisher.wait_connected(5s);
  stop_broker(publisher);
  for (int number = 1; number <= 8; ++number) publisher.publish(verdict_event("FT-101", number));
  EXPECT_EQ(publisher.counts().dropped.events, 3u);
  EXPECT_THAT(notices_.text(), HasSubstr("MQTT: 5 messages wait for the broker at mqtt://127.0.0.1:"));

  const auto received = restart_broker(6);
  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received[0].topic, "qirhost/plant/events");
  EXPECT_EQ(received[0].payload["kind"], "dropped");
  EXPECT_EQ(received[0].payload["details"], (nlohmann::json{{"events", 3}, {"samples", 0}, {"statuses", 0}}));
  EXPECT_EQ(received[0].payload["message"],
            "3 events and 0 device statuses could not be delivered to the MQTT broker in time and were given up");
  EXPECT_EQ(received[0].payload["host"], "ws-7");
  EXPECT_EQ(event_ids(received), (std::vector<std::int64_t>{4, 5, 6, 7, 8}));
  ASSERT_TRUE(publisher.flush(5s));

  // Told once: the next message goes out without a report before it.
  publisher.publish(verdict_event("FT-101", 9));
  EXPECT_EQ(event_ids(subscriber_->wait_for(7)), (std::vector<std::int64_t>{4, 5, 6, 7, 8, 9}));
}

TEST_F(BrokerAway, AStatusSupersededWhileTheBrokerIsAwayGoesOutOnce) {
  Publisher publisher(quick(broker_.url()), notices_);
  publisher.wait_connected(5s);
  stop_broker(publisher);
  publisher.publish(device_status("FT-101", "OK"));
  publisher.publish(verdict_event("FT-101", 1));
  publisher.publish(device_status("FT-101", "Failure"));
  EXPECT_EQ(publisher.counts().waiting, 2u);

  const auto received = restart_broker(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].payload["kind"], "verdict");
  EXPECT_EQ(received[1].topic, "qirhost/devices/FT-101/status");
  EXPECT_EQ(received[1].payload["verdict"], "Failure");
  ASSERT_TRUE(publisher.flush(5s));
  EXPECT_EQ(subscriber_->received().size(), 2u);
}

TEST_F(BrokerAway, ShutdownEndsWithinItsWaitAndSaysWhatIsLeft) {
  Publisher publisher(quick(broker_.url()), notices_);
  publisher.wait_connected(5s);
  stop_broker(publisher);
  publisher.publish(verdict_event("FT-101", 1));
  publisher.publish(verdict_event("FT-101", 2));
  const auto start = std::chrono::steady_clock::now();
  publisher.close(300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // bounded, not hung on the broker
  EXPECT_THAT(notices_.text(), HasSubstr("MQTT: 2 messages could not be delivered to the broker at mqtt://127.0.0.1:"));
}

}  // namespace
