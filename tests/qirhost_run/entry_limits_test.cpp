// The limits a method's value entry takes, as both front ends ask for them (entry_limits): the
// component's own where it gives them, else, for the loop current a method fixes, the levels the output
// can give under the current span the device holds.
#include "tools/qirhost/engine/entry_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qirhart/session_definitions.h"
#include "tests/support/engine.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirtest {
namespace {

struct LimitsCase {
  const char* name;
  std::wstring variable;
  host::Variant current_range;  // what the device holds; empty: not read yet, or not answered
  std::optional<double> min;
  std::optional<double> max;
  bool asks_for_the_span;
  qirhost::EntryMeaning meaning = qirhost::EntryMeaning::kLevel;
};

void PrintTo(const LimitsCase& c, std::ostream* os) { *os << c.name; }

class EntryLimitsTest : public ::testing::TestWithParam<LimitsCase> {
 protected:
  std::unique_ptr<qirhart::Session> host_ = qirhost::open_session(engine_options());
  qirhart::SessionDefinitions definitions_{*host_};
};

TEST_P(EntryLimitsTest, AreTheComponentsOrTheLevelsTheOutputCanGive) {
  const LimitsCase& c = GetParam();
  const auto def = definitions_.variable(c.variable, host_->values());
  ASSERT_TRUE(def);
  std::vector<std::wstring> asked;
  const qirhost::EntryLimits limits = qirhost::entry_limits(
      definitions_, *def, host_->values(),
      [&](const std::wstring& name) {
        asked.push_back(name);
        return c.current_range;
      },
      c.meaning);
  EXPECT_EQ(limits.min, c.min);
  EXPECT_EQ(limits.max, c.max);
  // Only the loop current's limits depend on a value the run may have to read first.
  EXPECT_EQ(asked, c.asks_for_the_span ? std::vector<std::wstring>{L"current_range"} : std::vector<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(
    MethodEntries, EntryLimitsTest,
    ::testing::Values(LimitsCase{"LoopCurrentOfTheNormalSpan", L"flow_analog_value", std::int32_t{0}, 3.8, 20.5, true},
                      LimitsCase{"LoopCurrentOfTheWideSpan", L"flow_analog_value", std::int32_t{1}, 3.8, 25.0, true},
                      LimitsCase{"LoopCurrentWithTheSpanUnknown", L"flow_analog_value", host::Variant(), 3.8, 20.5,
                                 true},
                      LimitsCase{"TheComponentsOwnLimits", L"flow_damping_value", std::int32_t{1}, 0.01, 100.0, false},
                      // A reference meter may read 3.5 mA at the 4 mA end point: the device judges it.
                      LimitsCase{"AMetersReadingOfTheLoopCurrent", L"flow_analog_value", std::int32_t{0}, std::nullopt,
                                 std::nullopt, false, qirhost::EntryMeaning::kReading}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryMeaning, TheDaTrimEntersReadingsEveryOtherMethodLevels) {
  EXPECT_EQ(qirhost::entry_meaning_in(L"dac_trim"), qirhost::EntryMeaning::kReading);
  EXPECT_EQ(qirhost::entry_meaning_in(L"loop_test"), qirhost::EntryMeaning::kLevel);
}

}  // namespace
}  // namespace qirtest
