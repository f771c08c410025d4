// The engineer at a terminal: answers line by line, "a" or the end of input aborts.
#include "tools/qirhost/dialogue/terminal_user.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qirhost::TerminalUser;

TEST(TerminalUser, AcknowledgeContinuesOnEnterAndAbortsOnAOrEndOfInput) {
  std::istringstream in("\na\n");
  std::ostringstream out;
  TerminalUser user(in, out);
  EXPECT_TRUE(user.acknowledge(L"first"));
  EXPECT_FALSE(user.acknowledge(L"second"));
  EXPECT_FALSE(user.acknowledge(L"third"));  // end of input
  EXPECT_NE(out.str().find("first"), std::string::npos);
}

TEST(TerminalUser, SelectionAsksAgainUntilTheAnswerIsAnOption) {
  std::istringstream in("7\nx\n2\na\n");
  std::ostringstream out;
  TerminalUser user(in, out);
  const std::vector<std::wstring> options = {L"4mA", L"20mA", L"Other", L"End"};
  EXPECT_EQ(user.select(L"Choose analog output level", options), 2);
  EXPECT_EQ(user.select(L"Choose analog output level", options), std::nullopt);
  EXPECT_NE(out.str().find("2: Other"), std::string::npos);
}

TEST(TerminalUser, ValueEntryTakesTheValueFormsAndKeepsTheValueOnAnEmptyLine) {
  std::istringstream in("4.5\n\nnot a value\n\"TAG\"\n");
  std::ostringstream out;
  TerminalUser user(in, out);
  EXPECT_EQ(user.enter_value(L"Enter meter value", L"flow_analog_value", 12.0, L"12.00"), host::Variant(4.5));
  EXPECT_EQ(user.enter_value(L"Enter meter value", L"flow_analog_value", 12.0, L"12.00"), host::Variant(12.0));
  EXPECT_EQ(user.enter_value(L"Tag", L"tag", host::Variant{}, L""), host::Variant(std::wstring(L"TAG")));
  EXPECT_EQ(user.enter_value(L"Tag", L"tag", host::Variant{}, L""), std::nullopt);
}

TEST(TerminalUser, ValueEntryTheVariableRefusesIsAskedAgainWithTheReason) {
  std::istringstream in("500\n2.5\n");
  std::ostringstream out;
  TerminalUser user(in, out);
  qirhart::runtime::EntryCheckScope check([](const host::Variant& value) -> std::optional<std::string> {
    if (host::to_double(value) > 100) return "flow_damping_value must be between 0.01 and 100 s";
    return std::nullopt;
  });
  EXPECT_EQ(user.enter_value(L"Damping", L"flow_damping_value", 1.0, L"1.00"), host::Variant(2.5));
  EXPECT_NE(out.str().find("flow_damping_value must be between 0.01 and 100 s; again: "), std::string::npos)
      << out.str();
}

TEST(TerminalUser, NoCheckOutsideAValueEntryPrompt) {
  {
    qirhart::runtime::EntryCheckScope check([](const host::Variant&) { return std::optional<std::string>("no"); });
  }
  EXPECT_EQ(qirhart::runtime::entry_refusal(host::Variant(1.0)), std::nullopt);
}

}  // namespace
