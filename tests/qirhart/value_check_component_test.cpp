// The value check against the device's own variables, as the session computes them from the component.
#include <gtest/gtest.h>

#include "hart/codec.h"
#include "hart/value_check.h"
#include "qirhart/session_definitions.h"
#include "tests/support/test_host.h"

namespace {

struct ComponentCase {
  const wchar_t* variable;
  host::Variant value;
  const char* refusal;  // nullptr: the value fits
};

TEST(ValueCheckOfTheComponent, FollowsWhatTheComponentSaysOfEachVariable) {
  qirtest::TestHost host;
  // clang-format off
  const ComponentCase cases[] = {
      {L"flow_damping_value", 0.01, nullptr},
      {L"flow_damping_value", 100.5, "flow_damping_value must be between 0.01 and 100 s"},
      {L"flow_units", std::int32_t{19}, nullptr},
      {L"flow_units", std::int32_t{7}, "flow_units must be one of 24 \"L/s\", 17 \"L/min\", 138 \"L/h\", "
       "241 \"hl/min\", 242 \"hl/h\", 28 \"Cum/s\", 131 \"Cum/min\", 19 \"Cum/h\", 16 \"gal/min\", "
       "136 \"gal/h\", 235 \"gal/d\", 23 \"Mgal/d\", 133 \"bbl/min\", 134 \"bbl/h\", 135 \"bbl/d\", "
       "26 \"Cuft/s\", 243 \"cc/min\""},
      {L"polling_address", std::int32_t{15}, nullptr},
      {L"polling_address", std::int32_t{16}, "polling_address must be between 0 and 15"},
      {L"message", host::WText(L"SIMULATED HART 5 FLOWMETER"), nullptr},
      {L"descriptor", host::WText(L"MAGMETER RACK 123"), "descriptor holds at most 16 characters (17 given)"},
      {L"date", host::WText(L"2024-02-29"), nullptr},
      {L"code_entry", std::int32_t{-2}, "code_entry must be between -1 and 9999"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto def = qirhart::variable_definition(host.session(), c.variable);
    ASSERT_TRUE(def) << hart::narrow(c.variable);
    auto refusal = hart::value_refusal(*def, c.value, hart::narrow(def->unit));
    if (c.refusal)
      EXPECT_EQ(refusal.value_or("(accepted)"), c.refusal);
    else
      EXPECT_EQ(refusal, std::nullopt) << *refusal;
  }
}

}  // namespace

// A host that shows the device in another language gets the variable's texts in it, and the default text
// where the component gives none in that language.
TEST(VariableDefinitionInALanguage, TakesThatSegmentOrTheDefault) {
  qirtest::TestHost host;
  auto german = qirhart::variable_definition(host.session(), L"customer_code", "de");
  ASSERT_TRUE(german);
  EXPECT_EQ(german->label, L"Kundencode");
  auto japanese = qirhart::variable_definition(host.session(), L"customer_code", "kt");
  ASSERT_TRUE(japanese);
  EXPECT_EQ(japanese->label, L"Customer Code");
  qirhart::SessionDefinitions in_german(host.session(), "de");
  auto simulation = in_german.variable(L"analog_simulation_select", host.session().values());
  ASSERT_TRUE(simulation);
  EXPECT_EQ(simulation->label, L"Simu Strom");
  ASSERT_FALSE(simulation->entries.empty());
  EXPECT_EQ(simulation->entries.front(), (std::pair<std::int32_t, std::wstring>{0, L"Aus"}));
}
