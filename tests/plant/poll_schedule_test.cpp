// The poll schedule of one link: each device at its own interval, one request at a time, the device due
// longest first, and a device that does not answer leaves the others their polls.
#include "tools/qirhost/engine/plant/poll_schedule.h"

#include <gtest/gtest.h>

#include <map>

#include "tools/qirhost/engine/plant/plant_links.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using qirhost::plant::LinkSchedule;

// Runs the link for `span`: each poll of a device takes its time on the line and ends answered or not.
struct Line {
  LinkSchedule schedule;
  LinkSchedule::Time now{};
  std::map<std::size_t, std::chrono::milliseconds> takes;
  std::map<std::size_t, bool> silent;
  std::map<std::size_t, int> polls;
  std::vector<std::size_t> order;

  void run(LinkSchedule::Clock::duration span) {
    const auto end = now + span;
    while (now < end) {
      auto device = schedule.start(now);
      if (!device) {
        ASSERT_TRUE(schedule.next_due().has_value());
        now = std::max(now, *schedule.next_due());
        continue;
      }
      EXPECT_FALSE(schedule.start(now).has_value()) << "one request at a time on a link";
      EXPECT_FALSE(schedule.next_due().has_value());
      now += takes[*device];
      schedule.finished(now, !silent[*device]);
      ++polls[*device];
      order.push_back(*device);
    }
  }
};

TEST(LinkScheduleTest, EachDeviceIsPolledAtItsOwnInterval) {
  Line line;
  const std::size_t fast = line.schedule.add(1s, line.now);
  const std::size_t slow = line.schedule.add(5s, line.now);
  line.takes = {{fast, 100ms}, {slow, 100ms}};
  line.run(60s);
  EXPECT_EQ(line.polls[fast], 60);
  EXPECT_EQ(line.polls[slow], 12);
}

TEST(LinkScheduleTest, NothingIsDueBeforeItsTime) {
  LinkSchedule schedule;
  const LinkSchedule::Time start{};
  schedule.add(10s, start + 3s);
  EXPECT_FALSE(schedule.start(start).has_value());
  EXPECT_EQ(schedule.next_due(), start + 3s);
  ASSERT_EQ(schedule.start(start + 3s), 0u);
  schedule.finished(start + 4s, true);
  EXPECT_EQ(schedule.next_due(), start + 13s) << "on its cadence, an interval after it was due";
}

// A line slower than the plant asks: every device is due all the time, and they take turns.
TEST(LinkScheduleTest, DevicesTakeTurnsWhenTheLineCannotKeepUp) {
  Line line;
  for (int i = 0; i < 4; ++i) line.takes[line.schedule.add(100ms, line.now)] = 1s;
  line.run(40s);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(line.polls[static_cast<std::size_t>(i)], 10);
  for (std::size_t i = 4; i < line.order.size(); ++i) EXPECT_EQ(line.order[i], line.order[i - 4]);
}

// A silent device waits out a timeout on every try; the devices that answer keep their polls.
TEST(LinkScheduleTest, ASilentDeviceDoesNotStarveTheOthers) {
  Line line;
  const std::size_t silent = line.schedule.add(1s, line.now);
  const std::size_t a = line.schedule.add(1s, line.now);
  const std::size_t b = line.schedule.add(1s, line.now);
  line.takes = {{silent, 3s}, {a, 50ms}, {b, 50ms}};
  line.silent[silent] = true;
  line.run(60s);
  EXPECT_GE(line.polls[a], 19);
  EXPECT_GE(line.polls[b], 19);
  EXPECT_LE(line.polls[silent], line.polls[a]);
  for (std::size_t i = 1; i < line.order.size(); ++i)
    EXPECT_FALSE(line.order[i] == silent && line.order[i - 1] == silent) << "twice in a row at poll " << i;
}

// The plant as the monitor polls it: a schedule per link whatever form names it, only the devices monitored.
TEST(PlantLinksTest, OneScheduleForEachLinkWithTheDevicesMonitoredBehindIt) {
  qirhost::plant::Plant plant;
  plant.poll_interval = 10;
  plant.devices = {
      {.tag = "FT-1", .link = "hart-ip://10.0.0.5", .polling_address = 1, .poll_interval = 2.0},
      {.tag = "FT-2", .link = "serial:/dev/ttyUSB0", .polling_address = 0},
      {.tag = "PT-3", .link = "hart-ip://10.0.0.5:5094", .polling_address = 2, .monitor = false},
      {.tag = "FT-4", .link = "hart-ip+udp://10.0.0.5:5094", .polling_address = 3},
  };
  const LinkSchedule::Time start{};
  auto links = qirhost::plant::plant_links(plant, start);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].link, "hart-ip://10.0.0.5");
  EXPECT_EQ(links[0].devices, (std::vector<std::size_t>{0, 3})) << "PT-3 is listed only";
  EXPECT_EQ(links[1].devices, (std::vector<std::size_t>{1}));
  ASSERT_EQ(links[0].schedule.start(start), 0u);
  links[0].schedule.finished(start, true);
  ASSERT_EQ(links[0].schedule.start(start), 1u);
  links[0].schedule.finished(start, true);
  EXPECT_EQ(links[0].schedule.next_due(), start + 2s) << "FT-1's own interval";
}

}  // namespace
}  // namespace qirtest
