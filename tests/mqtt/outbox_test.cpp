// The publisher's outbox on its own: order, the bound and what it gives up, statuses that give way to
// newer ones, a lost connection, and the report of what was dropped.
#include "tools/qirhost/engine/mqtt/outbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using qirhost::mqtt::DropCounts;
using qirhost::mqtt::Message;
using qirhost::mqtt::Outbox;
using qirhost::mqtt::Outgoing;

Message event(const std::string& payload) { return Message{"qirhost/devices/FT-101/events", payload, false, {}}; }
Message status(const std::string& tag, const std::string& payload) {
  return Message{"qirhost/devices/" + tag + "/status", payload, true, tag};
}

std::vector<std::string> payloads(const std::vector<Outgoing>& batch) {
  std::vector<std::string> texts;
  for (const Outgoing& out : batch) texts.push_back(out.message.payload);
  return texts;
}

// Hands out everything and gives each message the packet id 1, 2, 3...
std::vector<std::string> send_all(Outbox& outbox, int& next_id) {
  const auto batch = outbox.take_to_send(100);
  for (const Outgoing& out : batch) outbox.sent(out.number, next_id++);
  return payloads(batch);
}

TEST(Outbox, WhenFullTheOldestGiveWayAndAreCountedByKind) {
  Outbox outbox(3);
  EXPECT_FALSE(outbox.add(status("FT-100", "s")));
  EXPECT_FALSE(outbox.add(event("e1")));
  EXPECT_FALSE(outbox.add(event("e2")));
  EXPECT_TRUE(outbox.add(event("e3")));
  EXPECT_TRUE(outbox.add(event("e4")));
  EXPECT_EQ(outbox.size(), 3u);
  EXPECT_EQ(outbox.dropped().statuses, 1u);
  EXPECT_EQ(outbox.dropped().events, 1u);
  int id = 1;
  EXPECT_THAT(send_all(outbox, id), testing::ElementsAre("e2", "e3", "e4"));
}

TEST(Outbox, WhatIsOnItsWayIsNotGivenUpWhileAnythingElseCanBe) {
  Outbox outbox(3);
  for (const char* payload : {"e1", "e2", "e3"}) outbox.add(event(payload));
  const auto on_its_way = outbox.take_to_send(2);
  outbox.sent(on_its_way[0].number, 1);
  outbox.sent(on_its_way[1].number, 2);
  outbox.add(event("e4"));  // e3 gives way: e1 and e2 may already be at the broker
  EXPECT_EQ(outbox.dropped().events, 1u);
  outbox.connection_lost();
  int id = 3;
  EXPECT_THAT(send_all(outbox, id), testing::ElementsAre("e1", "e2", "e4"));
  outbox.add(event("e5"));  // everything is on its way: the oldest is forgotten
  EXPECT_FALSE(outbox.acknowledged(3));
  EXPECT_THAT(send_all(outbox, id), testing::ElementsAre("e5"));
}

TEST(Outbox, AStatusNotYetSentGivesWayToANewerOneOfTheSameDevice) {
  Outbox outbox(10);
  outbox.add(status("FT-101", "old"));
  outbox.add(event("e1"));
  outbox.add(status("FT-102", "other"));
  outbox.add(status("FT-101", "new"));
  EXPECT_EQ(outbox.superseded(), 1u);
  int id = 1;
  // The newer status goes where it was published: after the event it follows.
  EXPECT_THAT(send_all(outbox, id), testing::ElementsAre("e1", "other", "new"));

  // One already on its way stays: its PUBACK is still to come.
  outbox.add(status("FT-101", "newest"));
  EXPECT_EQ(outbox.size(), 4u);
  EXPECT_EQ(outbox.superseded(), 1u);
}

TEST(Outbox, TheWindowBoundsWhatIsOnItsWay) {
  Outbox outbox(10);
  for (const char* payload : {"e1", "e2", "e3"}) outbox.add(event(payload));
  auto first = outbox.take_to_send(2);
  EXPECT_THAT(payloads(first), testing::ElementsAre("e1", "e2"));
  outbox.sent(first[0].number, 7);
  outbox.sent(first[1].number, 8);
  EXPECT_TRUE(outbox.take_to_send(2).empty());
  EXPECT_TRUE(outbox.acknowledged(7));
  EXPECT_FALSE(outbox.acknowledged(7));
  EXPECT_THAT(payloads(outbox.take_to_send(2)), testing::ElementsAre("e3"));
}

TEST(Outbox, ALostConnectionSendsAllThatWasNotAcknowledgedAgainInOrder) {
  Outbox outbox(10);
  for (const char* payload : {"e1", "e2", "e3"}) outbox.add(event(payload));
  int id = 1;
  send_all(outbox, id);
  EXPECT_TRUE(outbox.acknowledged(2));  // e2's PUBACK came, e1's and e3's not
  outbox.add(event("e4"));
  outbox.connection_lost();
  EXPECT_FALSE(outbox.acknowledged(1));  // a PUBACK of the lost connection means nothing now
  EXPECT_THAT(send_all(outbox, id), testing::ElementsAre("e1", "e3", "e4"));
  EXPECT_FALSE(outbox.done());
  for (int packet = 4; packet < 7; ++packet) EXPECT_TRUE(outbox.acknowledged(packet));
  EXPECT_TRUE(outbox.done());
}

TEST(Outbox, WhatWasDroppedIsReportedUntilAReportIsAcknowledged) {
  Outbox outbox(1);
  outbox.add(event("e1"));
  outbox.add(event("e2"));
  outbox.add(event("e3"));
  auto report = outbox.report_to_send();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->events, 2u);
  outbox.report_sent(*report, 5);
  EXPECT_FALSE(outbox.report_to_send());  // on its way
  outbox.connection_lost();
  ASSERT_TRUE(outbox.report_to_send());  // lost with the connection: told again

  report = outbox.report_to_send();
  outbox.report_sent(*report, 6);
  outbox.add(event("e4"));  // gives e3 up while the report is on its way
  EXPECT_FALSE(outbox.report_acknowledged(5));
  EXPECT_TRUE(outbox.report_acknowledged(6));
  report = outbox.report_to_send();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->events, 1u);  // only what came after the report
  EXPECT_EQ(outbox.dropped().events, 3u);
}

}  // namespace
