// What an engineer types for an item, looked up as every subcommand looks it up (read, write, show, run,
// describe, offline set): a name, or a label in the language of --lang, case aside; a label that several
// items share is refused naming them, and what is neither gets the closest names and labels there are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qirhart/text.h"
#include "tests/support/engine.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_description.h"
#include "tools/qirhost/engine/item_lookup.h"

namespace qirtest {
namespace {

// Looks items up directly in the engine and compares both outcomes of a lookup: the item found and
// the text of the refusal, which is empty on success. A table row opens its own session and asks
// existing_item for one typed text, held to one kind and one language. The lookup through
// find_any_item is given no kind and reports the one it found. The suggestions for a mistyped
// subcommand need no session, as closest_names works on a plain list of words.
struct LabelCase {
  const char* name;
  // The kind narrows the lookup: "PV Damp" finds a variable under kVariable and is refused under
  // kMenu.
  std::int16_t kind;
  const char* typed;
  const char* language;
  const char* found;  // the item's name; nullptr when refused
  // Rows that expect a find leave this out, and the empty default then asserts that nothing was
  // refused. A refusal is compared whole, so a change of wording in either language breaks its
  // row.
  const char* refusal = "";
};

class LabelLookup : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelLookup, FindsTheItemOrSaysWhy) {
  const LabelCase& c = GetParam();
  auto host = qirhost::open_session(engine_options());
  host::WText found;
  // found is declared outside the lambda so that the name is still there once refusal_of has
  // returned the text of the refusal.
  const std::string refusal = refusal_of([&] { found = qirhost::existing_item(*host, c.typed, c.kind, c.language); });
  EXPECT_EQ(refusal, c.refusal);
  // A refused row has a null name, and comparing a string with a null pointer is undefined, so the
  // name is checked just for rows that expect one.
  if (c.found) {
    // The engine's names are wide text, the table's are UTF-8.
    EXPECT_EQ(qirhart::utf8(found), c.found);
  }
}

constexpr std::int16_t kVariable = host::kVariableRef, kMenu = host::kMenuRef, kMethod = host::kMethodRef;

// The German row in capitals needs case folding beyond ASCII: the Ä of "DÄMPFUNG PV" has to match
// the ä of "Dämpfung PV". Refusals repeat the text as typed, so "vol unit" stays in small letters
// there.
INSTANTIATE_TEST_SUITE_P(
    Subcommands, LabelLookup,
    ::testing::Values(
        LabelCase{"AName", kVariable, "flow_damping_value", "en", "flow_damping_value"},
        LabelCase{"AVariablesLabel", kVariable, "PV Damp", "en", "flow_damping_value"},
        LabelCase{"ALabelInAnotherCase", kVariable, "pv DAMP", "en", "flow_damping_value"},
        LabelCase{"AMenusLabel", kMenu, "Relays", "en", "flow_root_relais"},
        LabelCase{"ALabelInTheQuotesAShellWouldTake", kVariable, "\"PV Damp\"", "en", "flow_damping_value"},
        LabelCase{"AMethodsLabel", kMethod, "loop TEST", "en", "loop_test"},
        LabelCase{"AGermanLabelWithItsUmlautInCapitals", kVariable, "DÄMPFUNG PV", "de", "flow_damping_value"},
        LabelCase{
            "TheEnglishLabelIsNotTheGermanOne", kVariable, "PV Damp", "de", nullptr,
            "die Komponente hat keine Variable namens PV Damp; meinten Sie \"Dämpfung PV\" (flow_damping_value)?"},
        LabelCase{"ALabelOfAnotherKind", kMenu, "PV Damp", "en", nullptr, "the component has no menu named PV Damp"},
        LabelCase{"FlowUnitLabelsTwo", kVariable, "Flow Unit", "en", nullptr,
                  "\"Flow Unit\" is the label of several items: flow_unit_selected, flow_units; give one of these "
                  "names"},
        LabelCase{"VolUnitLabelsTwo", kVariable, "vol unit", "en", nullptr,
                  "\"vol unit\" is the label of several items: pulse_output_unit_selected, pulse_output_units; give "
                  "one of these names"},
        LabelCase{"SizeUnitLabelsTwo", kVariable, "Size Unit", "en", nullptr,
                  "\"Size Unit\" is the label of several items: length_unit_selected, length_units; give one of "
                  "these names"},
        LabelCase{"ASharedLabelInGerman", kVariable, "Einh Vol", "de", nullptr,
                  "\"Einh Vol\" ist die Bezeichnung mehrerer Elemente: pulse_output_unit_selected, "
                  "pulse_output_units; geben Sie einen dieser Namen an"},
        LabelCase{"AMisspeltLabelIsSuggested", kVariable, "PV Dmp", "en", nullptr,
                  "the component has no variable named PV Dmp; did you mean \"PV Damp\" (flow_damping_value)?"},
        LabelCase{"AMisspeltMenuLabel", kMenu, "Relay", "en", nullptr,
                  "the component has no menu named Relay; did you mean \"Relays\" (flow_root_relais)?"},
        LabelCase{"ANameIsSuggestedBeforeALabel", kVariable, "FLOW_VALUE", "en", nullptr,
                  "the component has no variable named FLOW_VALUE; did you mean flow_value?"}),
    [](const auto& info) { return std::string(info.param.name); });

// describe takes an item of any kind: a label finds it as well as its name does.
TEST(LabelLookup, DescribeTakesALabelOfAnyKind) {
  auto host = qirhost::open_session(engine_options());
  // No kind goes in, so the result has to carry it beside the name: a method here, a menu for
  // "relays" below.
  const auto method = qirhost::find_any_item(*host, "Loop test", "en");
  EXPECT_EQ(method.name, L"loop_test");
  EXPECT_EQ(method.kind, host::kMethodRef);
  const auto menu = qirhost::find_any_item(*host, "relays", "en");
  EXPECT_EQ(menu.name, L"flow_root_relais");
  // A label shared within one kind stays ambiguous when any kind is allowed, and is refused in the
  // same words as existing_item uses.
  EXPECT_EQ(refusal_of([&] { qirhost::find_any_item(*host, "Size Unit", "en"); }),
            "\"Size Unit\" is the label of several items: length_unit_selected, length_units; give one of these names");
}

struct CloseCase {
  const char* typed;
  // Compared as a whole list, so a second, more distant suggestion would fail the row; empty means
  // that nothing is close enough to offer.
  std::vector<std::string> closest;
};

// The subcommands' names, as main() offers them for a typo: two letters swapped are one step apart.
TEST(ClosestNames, AMisspeltSubcommandGetsTheClosest) {
  const std::vector<std::string> subcommands = {"audit", "compare", "describe", "download", "history", "list", "read",
                                                "run",   "serve",   "show",     "status",   "upload",  "write"};
  // "wrtie" becomes "write" by swapping t and i, which a plain edit distance would count as two
  // changes. "WRITE" shows that case does not count against a match, and "xyzzy" that the nearest
  // name is not offered at any distance.
  for (const CloseCase& c : std::vector<CloseCase>{{"wrtie", {"write"}},
                                                   {"shwo", {"show"}},
                                                   {"stauts", {"status"}},
                                                   {"uplaod", {"upload"}},
                                                   {"raed", {"read"}},
                                                   {"WRITE", {"write"}},
                                                   {"xyzzy", {}}})
    EXPECT_EQ(qirhost::closest_names(c.typed, subcommands), c.closest) << c.typed;
}

}  // namespace
}  // namespace qirtest
