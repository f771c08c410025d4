// The monitor's record writer in this process against a real PostgreSQL server stopped under it: what the
// store could not take waits within its bound and is written when the store is back; beyond the bound the
// oldest are given up, said in a notice and kept as a "dropped" event with the counts.
#include "tools/qirhost/monitor/record_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/postgres_server.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using namespace std::chrono_literals;
using qirhost::KeptNotices;
using qirhost::monitor::RecordWriter;
using qirhost::monitor::WriterSettings;
using qirhost::plant::Event;
using qirhost::plant::EventKind;
using testing::HasSubstr;

Event verdict(int number) {
  Event event;
  event.kind = EventKind::kVerdict;
  event.device.tag = "FT-" + std::to_string(number);
  event.device.device_id = 0x200000 + number;
  event.verdict = "Failure";
  event.message = event.device.tag + ": Failure";
  return event;
}

qirhost::history::Sample sample(int second) {
  return {std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 + second)),
          {{"loop_current", 4.0 + second, "mA"}}};
}

class StoreAway : public testing::Test {
 protected:
  StoreAway() : url_(qirtest::postgres().socket_url(qirtest::postgres().new_database())) {
    store_ = qirhost::store::open_store({url_, "", ""});
  }
  ~StoreAway() override {
    if (stopped_) qirtest::postgres().start();
  }
  WriterSettings quick(std::size_t events, std::size_t samples) {
    WriterSettings settings;
    settings.event_limit = events;
    settings.sample_limit = samples;
    settings.batch_period = 50ms;
    settings.first_retry = 50ms;
    settings.longest_retry = 200ms;
    settings.dropped = [this](const Event& event) { dropped_.push_back(event); };
    return settings;
  }
  void stop_server() {
    qirtest::postgres().stop();
    stopped_ = true;
  }
  void start_server() {
    qirtest::postgres().start();
    stopped_ = false;
  }
  std::vector<Event> events() { return qirhost::store::open_store_to_read({url_, "", ""})->events(); }

  std::string url_;
  std::unique_ptr<qirhost::store::Store> store_;
  KeptNotices notices_;
  std::vector<Event> dropped_;  // the writer's thread tells, before flush() returns
  bool stopped_ = false;
};

TEST_F(StoreAway, WhatWaitsWithinTheBoundIsWrittenInOrderWhenTheStoreIsBack) {
  RecordWriter writer(*store_, notices_, quick(10, 10));
  writer.keep(verdict(1));
  ASSERT_TRUE(writer.flush(5s));
  stop_server();
  for (int number = 2; number <= 4; ++number) writer.keep(verdict(number));
  for (int second = 0; second < 3; ++second) writer.keep(0x200002, sample(second));
  EXPECT_FALSE(writer.flush(1s)) << "nothing is written while the server is away";
  EXPECT_THAT(notices_.text(), HasSubstr("takes no records now"));
  EXPECT_THAT(notices_.text(), testing::Not(HasSubstr("password")));
  start_server();
  ASSERT_TRUE(writer.flush(10s)) << notices_.text();
  EXPECT_THAT(notices_.text(), HasSubstr("takes records again"));

  std::vector<std::string> tags;
  for (const auto& event : events()) tags.push_back(event.device.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"FT-1", "FT-2", "FT-3", "FT-4"}));
  EXPECT_EQ(store_->read(0x200002, {"loop_current"}, std::nullopt, std::nullopt).rows.size(), 3u);
  EXPECT_EQ(writer.counts().events_dropped, 0u);
  EXPECT_TRUE(dropped_.empty());
}

TEST_F(StoreAway, BeyondTheBoundTheOldestAreGivenUpAndADroppedEventCountsThem) {
  RecordWriter writer(*store_, notices_, quick(2, 3));
  stop_server();
  for (int number = 1; number <= 5; ++number) writer.keep(verdict(number));
  for (int second = 0; second < 7; ++second) writer.keep(0x200001, sample(second));
  EXPECT_THAT(notices_.text(), HasSubstr("the oldest are given up"));
  start_server();
  ASSERT_TRUE(writer.flush(10s)) << notices_.text();

  const auto kept = events();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].device.tag, "FT-4");
  EXPECT_EQ(kept[1].device.tag, "FT-5");
  EXPECT_EQ(kept[2].kind, EventKind::kDropped);
  EXPECT_EQ(kept[2].details, nlohmann::json({{"events", 3}, {"samples", 4}}));
  EXPECT_EQ(kept[2].message, "3 events and 4 samples could not be kept while the store was away");
  ASSERT_EQ(dropped_.size(), 1u) << "the monitor is told, to print and publish it";
  const auto rows = store_->read(0x200001, {"loop_current"}, std::nullopt, std::nullopt).rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].values[0], 8.0) << "the newest samples are the ones kept";
}

TEST_F(StoreAway, CloseGivesUpAfterItsWaitAndSaysWhatIsLeft) {
  auto writer = std::make_unique<RecordWriter>(*store_, notices_, quick(10, 10));
  stop_server();
  writer->keep(verdict(1));
  const auto began = std::chrono::steady_clock::now();
  writer->close(500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
  EXPECT_THAT(notices_.text(), HasSubstr("1 event and 0 samples could not be written to "));
}

}  // namespace
