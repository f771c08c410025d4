// What the host tells before a value is written, in-process against the engine on a data set's values: why
// a variable is not valid (the value of another that would make it valid), and which values ask for a
// confirmation because they change what the loop current means.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "qirhart/text.h"
#include "tests/support/engine.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/validity_reason.h"
#include "tools/qirhost/engine/write_caution.h"

namespace qirtest {
namespace {

struct ValidityCase {
  const char* variable;
  std::vector<std::string> assignments;  // set in the data set first
  const char* language;
  const char* said;
  // The device's own software revision, which a data set keeps and no assignment changes.
  std::optional<std::int32_t> amp_sw_rev = std::nullopt;
};

class WhyNotValid : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(WhyNotValid, NamesTheValueThatWouldMakeItValid) {
  const ValidityCase& c = GetParam();
  TempFolder folder;
  const auto file = folder.path() / "ft.json";
  make_offline_data_set(file, c.assignments);
  qirhost::OfflineSession session(engine_options());
  session.load(file.string());
  if (c.amp_sw_rev) session.values().set(L"amp_sw_rev", *c.amp_sw_rev);
  const hart::ValueStore held = session.values();
  EXPECT_EQ(qirhost::why_not_valid(session.host(), qirhart::wide(c.variable), c.language), c.said);
  // The entries tried are never left behind in what the host holds.
  EXPECT_EQ(session.values().get(L"flow_range_switch"), held.get(L"flow_range_switch"));
  EXPECT_EQ(session.values().get(L"amp_sw_rev"), held.get(L"amp_sw_rev"));
  EXPECT_EQ(qirhost::why_not_valid(session.host(), qirhart::wide(c.variable), c.language), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, WhyNotValid,
    ::testing::Values(
        ValidityCase{"flow_range2_value", {}, "en", "valid when Dual Range is On"},
        ValidityCase{"flow_range2_value", {"flow_range_switch=1"}, "en", ""},
        ValidityCase{"flow_damping_value", {}, "en", ""},
        // an integer the component compares with a bound
        ValidityCase{"amplifier_mode", {}, "en", "valid when amp_sw_rev is at least 30100", 20000},
        ValidityCase{"amplifier_mode", {}, "de", "gültig, wenn amp_sw_rev mindestens 30100 ist", 20000},
        ValidityCase{"amplifier_delay", {"amplifier_mode=0"}, "en", "valid when amp_sw_rev is at least 30100", 20000},
        ValidityCase{"amplifier_delay", {"amplifier_mode=1"}, "en", "valid when Ampl. Mode is Normal", 30200},
        ValidityCase{"amplifier_mode", {}, "en", "", 30100}));

TEST(WhyNotValidInGerman, UsesTheComponentsGermanTexts) {
  TempFolder folder;
  const auto file = folder.path() / "ft.json";
  make_offline_data_set(file);
  qirhost::OfflineSession session(engine_options());
  session.load(file.string());
  EXPECT_THAT(qirhost::why_not_valid(session.host(), L"flow_range2_value", "de"),
              ::testing::StartsWith("gültig, wenn "));
}

TEST(WriteCautions, ARangeOrAnOutputFunctionMovesTheLoopAUnitDoesNot) {
  qirhost::OfflineSession session(engine_options());
  const auto cautions = qirhost::write_cautions(
      session.definitions(),
      {L"flow_damping_value", L"flow_range1_value", L"flow_units", L"transfer_function", L"tag", L"low_flow_cutoff"});
  ASSERT_EQ(cautions.size(), 4u);
  EXPECT_EQ(cautions[0].name, L"flow_range1_value");
  EXPECT_EQ(cautions[0].kind, qirhost::CautionKind::kRange);
  EXPECT_TRUE(cautions[0].moves_loop);
  EXPECT_EQ(cautions[1].name, L"flow_units");
  EXPECT_EQ(cautions[1].kind, qirhost::CautionKind::kUnit);
  EXPECT_FALSE(cautions[1].moves_loop);
  EXPECT_EQ(cautions[2].kind, qirhost::CautionKind::kOutputFunction);
  EXPECT_EQ(cautions[3].name, L"low_flow_cutoff");
  EXPECT_EQ(qirhost::loop_warning(session.host(), cautions, "en"),
            "the loop current may change (Range 1, Xfer fnctn, Lo flo cutoff): put the loop in manual control first");
  EXPECT_EQ(qirhost::loop_warning(session.host(), {cautions[1]}, "en"), "");
}

// A simulated current fixes the loop as the loop test does; the alarm type sets the current of a failure.
TEST(WriteCautions, TheAnalogSimulationAndTheAlarmCurrentMoveTheLoop) {
  qirhost::OfflineSession session(engine_options());
  const auto cautions =
      qirhost::write_cautions(session.definitions(), {L"analog_simulation_select", L"flow_alarm_type"});
  ASSERT_EQ(cautions.size(), 2u);
  for (const auto& caution : cautions) {
    EXPECT_EQ(caution.kind, qirhost::CautionKind::kOutputFunction);
    EXPECT_TRUE(caution.moves_loop);
  }
  EXPECT_EQ(qirhost::loop_warning(session.host(), cautions, "en"),
            "the loop current may change (Analog Sim, Alarm Type): put the loop in manual control first");
}

// A relay's function is an output function too: its write asks first, with no word about the loop.
TEST(WriteCautions, ARelaysFunctionAsksWithoutMovingTheLoop) {
  qirhost::OfflineSession session(engine_options());
  const auto cautions = qirhost::write_cautions(session.definitions(), {L"relais1_fct_select", L"relais2_fct_select"});
  ASSERT_EQ(cautions.size(), 2u);
  for (const auto& caution : cautions) {
    EXPECT_EQ(caution.kind, qirhost::CautionKind::kOutputFunction);
    EXPECT_FALSE(caution.moves_loop);
  }
  EXPECT_EQ(qirhost::loop_warning(session.host(), cautions, "en"), "");
}

}  // namespace
}  // namespace qirtest
