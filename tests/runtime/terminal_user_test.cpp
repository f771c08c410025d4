// The engineer at a terminal: answers line by line, "a" or the end of input aborts.
#include "tools/qirhost/cli/terminal_user.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qirhost::TerminalUser;

// One input stream feeds the prompts in order, so each answer depends on how many lines the
// earlier calls consumed: the empty line continues, "a" aborts, and the third call finds nothing
// left to read.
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
  // The first call reads three lines: 7 is past the last of four options, x is no number, and 2 is
  // taken. The "a" is left for the second call, which returns no selection.
  std::istringstream in("7\nx\n2\na\n");
  std::ostringstream out;
  TerminalUser user(in, out);
  const std::vector<std::wstring> options = {L"4mA", L"20mA", L"Other", L"End"};
  EXPECT_EQ(user.select(L"Choose analog output level", options), 2);
  EXPECT_EQ(user.select(L"Choose analog output level", options), std::nullopt);
  // Options are numbered from zero, so the answer 2 means the third one, and the returned index is
  // the number typed.
  EXPECT_NE(out.str().find("2: Other"), std::string::npos);
}

TEST(TerminalUser, ValueEntryTakesTheValueFormsAndKeepsTheValueOnAnEmptyLine) {
  // Four calls share these lines. The empty second line returns the current 12.0, the third call
  // passes over the unquoted words and takes the quoted text without its quotes, and the fourth
  // meets the end of input and returns nothing.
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
  // The check reaches the prompt through its scope, not through an argument, so it has to be alive
  // while enter_value runs. A returned string is the reason for refusal and nullopt accepts: 500
  // is refused, then 2.5 passes.
  qirhart::runtime::EntryCheckScope check([](const host::Variant& value) -> std::optional<std::string> {
    if (host::to_double(value) > 100) return "flow_damping_value must be between 0.01 and 100 s";
    return std::nullopt;
  });
  EXPECT_EQ(user.enter_value(L"Damping", L"flow_damping_value", 1.0, L"1.00"), host::Variant(2.5));
  EXPECT_NE(out.str().find("flow_damping_value must be between 0.01 and 100 s; again: "), std::string::npos)
      << out.str();
}

// What a value prompt knows of its variable decides what it asks for and why it refuses an answer.
struct FactsCase {
  // Becomes the last part of the generated test's name, so it must be unique among the cases and
  // hold only characters GoogleTest accepts in a name.
  const char* name;
  qirhost::EntryFacts facts;
  std::string language;
  std::string typed;  // refused answers, then one that fits
  host::Variant taken;
  // Fragments that must each occur somewhere in the output; their order is not checked.
  std::vector<std::string> told;
};

class TerminalUserFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(TerminalUserFacts, RefusedAnswersAreToldWhyAndAskedAgain) {
  const FactsCase& c = GetParam();
  std::istringstream in(c.typed);
  std::ostringstream out;
  // The lookup ignores the variable's name and gives the case's facts for any variable. It
  // captures the case by reference, which holds because the parameter outlives the user object.
  TerminalUser user(in, out, {c.language, [&c](const host::WText&) { return std::optional(c.facts); }});
  const auto taken = user.enter_value(L"Enter", L"the_variable", 1.0, L"1.00");
  // Stops the test here when input ran out without an accepted answer, since the next line
  // dereferences the result.
  ASSERT_TRUE(taken) << out.str();
  EXPECT_TRUE(host::equal_values(*taken, c.taken)) << out.str();
  for (const auto& told : c.told) EXPECT_NE(out.str().find(told), std::string::npos) << told << "\n" << out.str();
}

// Both numeric kinds share these limits, so a refusal can come from the range or from the kind:
// 0.1 and 250 fail as numbers out of range, while 2.5 lies within it and fails only as a whole
// number.
qirhost::EntryFacts ranged(qirhost::EntryFacts::Kind kind) {
  qirhost::EntryFacts facts;
  facts.label = "PV Damp";
  facts.unit = "s";
  facts.kind = kind;
  facts.min = 0.5;
  facts.max = 100;
  return facts;
}

qirhost::EntryFacts units() {
  qirhost::EntryFacts facts;
  facts.label = "Flow Unit";
  facts.kind = qirhost::EntryFacts::Kind::kChoice;
  // The codes have gaps, so an answer is matched against the list and not against a range: 20 lies
  // between 19 and 24 but is refused, and 22 is returned as the code itself, not as a position.
  facts.choices = {{19, "Cum/h"}, {22, "l/s"}, {24, "l/min"}};
  return facts;
}

// With neither unit nor limits, the prompt shows the bare current value, "[1.00]". Knowing the
// kind is text lets FT-200 be taken without the quotes that an entry without facts uses.
qirhost::EntryFacts text() {
  qirhost::EntryFacts facts;
  facts.label = "Tag";
  facts.kind = qirhost::EntryFacts::Kind::kText;
  return facts;
}

// Each case ends its typed lines with an acceptable answer, because the shared test body requires
// a value. The German case checks that the wording changes with the language while numbers keep
// their decimal point.
INSTANTIATE_TEST_SUITE_P(
    Entries, TerminalUserFacts,
    ::testing::Values(FactsCase{"OutOfRange",
                                ranged(qirhost::EntryFacts::Kind::kNumber),
                                "en",
                                "0.1\n250\n2.5\n",
                                host::Variant(2.5),
                                {"PV Damp [1.00 s] (a number from 0.5 to 100 s; empty keeps 1.00 s",
                                 "0.1 is out of range: 0.5 to 100 s; again: ",
                                 "250 is out of range: 0.5 to 100 s; again: "}},
                      FactsCase{"OutOfRangeInGerman",
                                ranged(qirhost::EntryFacts::Kind::kNumber),
                                "de",
                                "250\n2.5\n",
                                host::Variant(2.5),
                                {"(eine Zahl von 0.5 bis 100 s; leer behält 1.00 s",
                                 "250 liegt außerhalb des Bereichs: 0.5 bis 100 s; bitte erneut: "}},
                      FactsCase{"NotAWholeNumber",
                                ranged(qirhost::EntryFacts::Kind::kWholeNumber),
                                "en",
                                "2.5\nx\n3\n",
                                host::Variant(std::int32_t{3}),
                                {"(a whole number from 0.5 to 100 s;",
                                 "\"2.5\" is not a whole number; again: ", "\"x\" is not a whole number; again: "}},
                      FactsCase{"NotOneOfTheChoices",
                                units(),
                                "en",
                                "20\n22\n",
                                host::Variant(std::int32_t{22}),
                                {"  19: Cum/h\n  22: l/s\n  24: l/min\n", "(the number of one of the choices;",
                                 "20 is not one of the choices (19, 22, 24); again: "}},
                      FactsCase{"TextNeedsNoQuotes",
                                text(),
                                "en",
                                "FT-200\n",
                                host::Variant(std::wstring(L"FT-200")),
                                {"Tag [1.00] (text;"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalUser, NoCheckOutsideAValueEntryPrompt) {
  {
    // This check refuses every value, so if it outlived the inner block the call below would
    // return "no".
    qirhart::runtime::EntryCheckScope check([](const host::Variant&) { return std::optional<std::string>("no"); });
  }
  EXPECT_EQ(qirhart::runtime::entry_refusal(host::Variant(1.0)), std::nullopt);
}

}  // namespace
