// The monitor's judgement of one device, poll by poll: verdict changes judged as `qirhost status` judges,
// the configuration-changed bit and the uploads due while it stays set, a device lost after three missed
// polls and back, another device at its address, a device silent from its first poll. One judge, one
// component session, serves every device.
#include "tools/qirhost/engine/plant/device_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/engine.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using qirhost::plant::DeviceWatch;
using qirhost::plant::PollOutcome;
using qirhost::plant::StatusBytes;
using qirhost::plant::StatusJudge;
using qirhost::plant::WallTime;
using Bytes4 = std::array<std::uint8_t, 4>;

class Judged : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = qirhost::open_session(engine_options()).release();
    judge_ = new StatusJudge(*session_);
  }
  static void TearDownTestSuite() {
    delete judge_;
    delete session_;
  }
  static qirhart::Session* session_;
  static StatusJudge* judge_;
};
qirhart::Session* Judged::session_ = nullptr;
StatusJudge* Judged::judge_ = nullptr;

hart::DeviceIdentity identity(int device_type, std::uint32_t device_id) {
  hart::DeviceIdentity identity;
  identity.universal_revision = 5;
  identity.manufacturer_id = 126;
  identity.device_type = device_type;
  identity.device_id = device_id;
  return identity;
}

enum class Who { kNotPolled, kOurs, kAnotherOfOurs, kForeign };

// One poll: silent, or the device status byte and command 48's bytes, and whose identity command 0 gave.
struct Poll {
  int at;                     // seconds after the first poll
  std::optional<int> status;  // none: no answer
  std::optional<Bytes4> specific = Bytes4{0, 0, 0, 0};
  Who who = Who::kOurs;
  // What it should make happen: "kind" or "kind:verdict after" per event, the status's verdict, an upload due.
  std::vector<std::string> events = {};
  std::string verdict = "OK";
  bool upload_due = false;
};

struct WatchCase {
  const char* name;
  std::vector<Poll> polls;
};

class WatchScenario : public Judged, public ::testing::WithParamInterface<WatchCase> {};

const WallTime kStart = WallTime(std::chrono::sys_days(std::chrono::year(2027) / 1 / 5)) + 4h;

PollOutcome outcome_of(const Poll& poll) {
  const WallTime time = kStart + std::chrono::seconds(poll.at);
  if (!poll.status) return PollOutcome::silent(time, "no answer");
  PollOutcome outcome;
  outcome.time = time;
  outcome.answered = true;
  outcome.device_status = static_cast<std::uint8_t>(*poll.status);
  outcome.specific_status = poll.specific;
  switch (poll.who) {
    case Who::kOurs: outcome.identity = identity(82, 1193046); break;
    case Who::kAnotherOfOurs: outcome.identity = identity(82, 4242); break;
    case Who::kForeign: outcome.identity = identity(5, 77); break;
    case Who::kNotPolled: break;
  }
  return outcome;
}

TEST_P(WatchScenario, GivesTheEventsOfEachPoll) {
  qirhost::plant::DeviceRef device{"FT-101", "Unit 3", "hart-ip://127.0.0.1:5094", 0, 126, 82, 1193046};
  DeviceWatch watch(device, *judge_);
  for (const Poll& poll : GetParam().polls) {
    SCOPED_TRACE("poll at " + std::to_string(poll.at) + " s");
    const auto step = watch.poll(outcome_of(poll));
    std::vector<std::string> events;
    for (const auto& event : step.events) {
      events.push_back(qirhost::plant::event_kind_name(event.kind) + std::string(event.verdict.empty() ? "" : ":") +
                       event.verdict);
      EXPECT_EQ(event.time, qirhost::audit::utc_text(kStart + std::chrono::seconds(poll.at)));
      EXPECT_EQ(event.device.tag, "FT-101");
      EXPECT_THAT(event.message, ::testing::StartsWith("FT-101: "));
    }
    EXPECT_EQ(events, poll.events);
    EXPECT_EQ(watch.status().verdict, poll.verdict);
    EXPECT_EQ(watch.status().online, poll.status.has_value());
    EXPECT_EQ(step.upload_due, poll.upload_due);
  }
}

constexpr Bytes4 kClear{0, 0, 0, 0};
constexpr Bytes4 kEmptyPipe{0, 0, 0x20, 0};    // all outputs bad: Failure
constexpr Bytes4 kCoilCurrent{0x10, 0, 0, 0};  // Hardware, Correctable: Maintenance required

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchScenario,
    ::testing::Values(
        WatchCase{"FaultOnAndOff",
                  {{0, 0x00},
                   {10, 0x00, kEmptyPipe, Who::kOurs, {"verdict:Failure"}, "Failure"},
                   {20, 0x00, kEmptyPipe, Who::kOurs, {}, "Failure"},
                   {30, 0x00, kClear, Who::kOurs, {"verdict:OK"}}}},
        // The loop current fixed (device_status 0x08) puts the analog output in manual mode.
        WatchCase{"FixedCurrent",
                  {{0, 0x00}, {10, 0x08, kClear, Who::kOurs, {"verdict:Check function"}, "Check function"}}},
        // A status byte carried by a poll without command 48 is judged with the specific bytes known before.
        WatchCase{"MalfunctionWithoutCommand48",
                  {{0, 0x00, kEmptyPipe, Who::kOurs, {"verdict:Failure"}, "Failure"},
                   {10, 0x80, std::nullopt, Who::kNotPolled, {}, "Failure"},
                   {20, 0x00, std::nullopt, Who::kNotPolled, {}, "Failure"},
                   {30, 0x00, kClear, Who::kNotPolled, {"verdict:OK"}}}},
        WatchCase{"FirstVerdictNotOk",
                  {{0, 0x00, kCoilCurrent, Who::kOurs, {"verdict:Maintenance required"}, "Maintenance required"}}},
        // The bit rises once; while it stays set an upload is due again at the static period (300 s), and
        // it rises again after the engineer reset it.
        WatchCase{"ConfigurationBit",
                  {{0, 0x00},
                   {10, 0x40, kClear, Who::kOurs, {"configuration_changed:OK"}, "OK", true},
                   {20, 0x40},
                   {300, 0x40},
                   {310, 0x40, kClear, Who::kOurs, {}, "OK", true},
                   {320, 0x40},
                   {330, 0x00},
                   {340, 0x40, kClear, Who::kOurs, {"configuration_changed:OK"}, "OK", true}}},
        WatchCase{"ConfigurationBitSetAtTheFirstAnswer",
                  {{0, 0x40, kClear, Who::kOurs, {"configuration_changed:OK"}, "OK", true}, {10, 0x40}}},
        WatchCase{"LostAfterThreeMissesAndBack",
                  {{0, 0x00},
                   {10, std::nullopt},
                   {20, std::nullopt},
                   {30, std::nullopt, kClear, Who::kOurs, {"lost:OK"}},
                   {40, std::nullopt},
                   {50, 0x00, kClear, Who::kOurs, {"back:OK"}}}},
        // Back with the bit set: what was changed while it was away is uploaded, without a new event.
        WatchCase{"BackWithTheBitSet",
                  {{0, 0x40, kClear, Who::kOurs, {"configuration_changed:OK"}, "OK", true},
                   {10, std::nullopt},
                   {20, std::nullopt},
                   {30, std::nullopt, kClear, Who::kOurs, {"lost:OK"}},
                   {40, 0x40, kClear, Who::kOurs, {"back:OK"}, "OK", true}}},
        WatchCase{"Replaced",
                  {{0, 0x00},
                   {10, 0x00, kEmptyPipe, Who::kAnotherOfOurs, {"replaced:Failure", "verdict:Failure"}, "Failure"},
                   {20, 0x00, kEmptyPipe, Who::kAnotherOfOurs, {}, "Failure"}}},
        WatchCase{"SilentFirstPoll",
                  {{0, std::nullopt, kClear, Who::kOurs, {}, ""}, {10, 0x00, kClear, Who::kOurs, {}, "OK"}}},
        WatchCase{"NeverSeenIsLost",
                  {{0, std::nullopt, kClear, Who::kOurs, {}, ""},
                   {10, std::nullopt, kClear, Who::kOurs, {}, ""},
                   {20, std::nullopt, kClear, Who::kOurs, {"lost"}, ""},
                   {30, 0x00, kClear, Who::kOurs, {"back:OK"}, "OK"}}},
        // Another device type's status bits mean what its own description says: no verdict.
        WatchCase{"AnotherDeviceType",
                  {{0, 0x00},
                   {10, 0x80, kEmptyPipe, Who::kForeign, {"replaced"}, ""},
                   {20, 0x80, kEmptyPipe, Who::kForeign, {}, ""}}}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

TEST_F(Judged, TheVerdictIsStatussForTheSameBytes) {
  struct Case {
    StatusBytes bytes;
    qirhost::Verdict verdict;
  };
  const Case cases[] = {
      {{0x00, std::nullopt}, qirhost::Verdict::kOk},
      {{0x80, std::nullopt}, qirhost::Verdict::kFailure},                 // malfunction
      {{0x50, std::nullopt}, qirhost::Verdict::kOk},                      // more status, configuration changed: nothing
      {{0x00, Bytes4{0x02, 0, 0, 0}}, qirhost::Verdict::kCheckFunction},  // current output simulation
      {{0x00, Bytes4{0, 0x08, 0, 0}}, qirhost::Verdict::kMaintenanceRequired},
      {{0x00, Bytes4{0, 0, 0, 0x01}}, qirhost::Verdict::kFailure},  // current output overflow: outputs bad
      {{0x08, Bytes4{0x10, 0, 0, 0}}, qirhost::Verdict::kMaintenanceRequired},
  };
  for (const auto& c : cases) {
    hart::ValueStore held;
    held.set(L"device_status", host::Variant{c.bytes.device_status});
    if (c.bytes.specific)
      for (int i = 0; i < 4; ++i)
        held.set(qirhost::status_variables()[i + 1], host::Variant{(*c.bytes.specific)[static_cast<std::size_t>(i)]});
    EXPECT_EQ(qirhost::device_health(*session_, "en", held).verdict, c.verdict) << int(c.bytes.device_status);
    EXPECT_EQ(judge_->verdict(c.bytes), c.verdict) << int(c.bytes.device_status);
    EXPECT_EQ(judge_->verdict(c.bytes), c.verdict) << "judged again from what the judge keeps";
  }
}

// Two devices judged by one judge keep their own verdicts: nothing of one device's bytes stays in the
// shared session.
TEST_F(Judged, OneJudgeServesEveryDevice) {
  DeviceWatch failing({"FT-1", "", "sim", 0, {}, {}, {}}, *judge_);
  DeviceWatch fine({"FT-2", "", "sim", 1, {}, {}, {}}, *judge_);
  for (int round = 0; round < 2; ++round) {
    failing.poll(outcome_of({round * 10, 0x00, kEmptyPipe}));
    fine.poll(outcome_of({round * 10, 0x00, kClear}));
  }
  EXPECT_EQ(failing.status().verdict, "Failure");
  EXPECT_EQ(fine.status().verdict, "OK");
  EXPECT_FALSE(session_->values().get(L"xmtr_specific_status_2").index() == 1 &&
               std::get<std::uint8_t>(session_->values().get(L"xmtr_specific_status_2")) == 0x20);
}

TEST_F(Judged, TheStatusChangesOnlyWithWhatItSays) {
  DeviceWatch watch({"FT-101", "", "sim", 0, {}, {}, {}}, *judge_);
  EXPECT_TRUE(watch.poll(outcome_of({0, 0x00})).status_changed) << "first seen";
  EXPECT_FALSE(watch.poll(outcome_of({10, 0x00})).status_changed) << "only its time";
  EXPECT_TRUE(watch.poll(outcome_of({20, 0x40})).status_changed) << "configuration changed";
  EXPECT_TRUE(watch.poll(outcome_of({30, std::nullopt})).status_changed) << "offline";
  EXPECT_EQ(watch.status().last_seen, qirhost::audit::utc_text(kStart + 20s));
  EXPECT_EQ(watch.status().time, qirhost::audit::utc_text(kStart + 30s));
}

TEST_F(Judged, TheEventsSayWhatHappened) {
  DeviceWatch watch({"FT-101", "Unit 3", "hart-ip://127.0.0.1:5094", 0, 126, 82, 1193046}, *judge_);
  watch.poll(outcome_of({0, 0x00}));
  const auto failed = watch.poll(outcome_of({10, 0x00, kEmptyPipe}));
  ASSERT_EQ(failed.events.size(), 1u);
  EXPECT_EQ(failed.events[0].message, "FT-101: Failure (was OK)");
  EXPECT_EQ(failed.events[0].previous, "OK");
  EXPECT_EQ(failed.events[0].device.area, "Unit 3");
  const auto replaced = watch.poll(outcome_of({20, 0x00, kEmptyPipe, Who::kAnotherOfOurs}));
  ASSERT_FALSE(replaced.events.empty());
  EXPECT_EQ(replaced.events[0].message,
            "FT-101: another device answers at hart-ip://127.0.0.1:5094 polling address 0: manufacturer 126, device "
            "type 82, device id 4242 (was manufacturer 126, device type 82, device id 1193046)");
  EXPECT_EQ(replaced.events[0].previous, "manufacturer 126, device type 82, device id 1193046");
  EXPECT_EQ(replaced.events[0].device.device_id, 4242);
  watch.poll(PollOutcome::silent(kStart + 30s, "cannot connect to 127.0.0.1:5094: connection refused"));
  watch.poll(PollOutcome::silent(kStart + 40s, "cannot connect to 127.0.0.1:5094: connection refused"));
  const auto lost =
      watch.poll(PollOutcome::silent(kStart + 50s, "cannot connect to 127.0.0.1:5094: connection refused"));
  ASSERT_EQ(lost.events.size(), 1u);
  EXPECT_EQ(lost.events[0].message,
            "FT-101: lost, 3 polls in a row without an answer (cannot connect to 127.0.0.1:5094: connection refused)");
}

TEST_F(Judged, TheStaticPeriodIsTheSessions) {
  EXPECT_EQ(judge_->static_period(), 300s);  // a host's default until the engineer chose another
}

}  // namespace
}  // namespace qirtest
