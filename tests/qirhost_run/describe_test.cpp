// Finding one's way in the device: qirhost list and describe, the closest names offered for a name that
// is none of the component's, and the texts in each language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_description.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"

namespace qirtest {
namespace {

using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

// Runs the program with describe, list, read and show, and checks its exit status and what it
// prints, while the name lookups behind those subcommands are called directly in this process.
// described() puts "describe" before the arguments and --json after them, then parses the output;
// a run that fails is recorded as a test failure and gives a null Json, so error text is not
// handed to the parser. Each call is a run of its own, so device settings must be passed in the
// same call that reads their effect. Values that must last between runs go through an offline
// file.
Json described(std::vector<std::string> args) {
  args.insert(args.begin(), "describe");
  args.push_back("--json");
  const ProgramRun run = qirhost(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? Json::parse(run.out) : Json();
}

// Contains lets the device have further entries, but the object it looks for must match whole: an
// extra key fails it, and so does another key order, since ordered_json compares its members in
// order.
TEST(Describe, AnEnumerationWithItsEntriesAndWhatItIsTheUnitOf) {
  const Json units = described({"flow_units"});
  EXPECT_EQ(units["kind"], "variable");
  EXPECT_EQ(units["type"], "enumeration");
  EXPECT_THAT(units["entries"], Contains(Json{{"value", 17}, {"text", "L/min"}, {"help", ""}}));
  // An enumeration's value is the entry's text followed by its code in brackets.
  EXPECT_EQ(units["value"], "Cum/h (19)");
  EXPECT_THAT(units["relations"]["unit_of"], Contains("flow_range1_value"));
  // ElementsAre fixes both the content and the order of this list, unlike the Contains checks
  // around it.
  EXPECT_THAT(units["relations"]["a_change_reads_again"], ElementsAre("us_conversion_code", "totalizer_overflow"));
  EXPECT_THAT(units["written_by"], Contains(Json{{"command", 44}}));
  EXPECT_THAT(units["menus"], Contains(Json{{"name", "upload_variables"}, {"label", "write variables"}}));
}

// The same variable is described twice, with the range switch as it stands and then with it set to
// 1, so that validity is seen to follow the switch.
TEST(Describe, ARangeWithItsUnitAndAValidityThatDependsOnTheRangeSwitch) {
  const Json off = described({"flow_range2_value"});
  EXPECT_EQ(off["valid"], false);
  EXPECT_THAT(off["depends_on"], ElementsAre("flow_range_switch"));
  // The comparison is with the whole object, so this also checks that a range without an upper
  // limit has no max key at all.
  EXPECT_EQ(off["range"], (Json{{"min", 0.0}, {"unit", "Cum/h"}}));
  EXPECT_EQ(off["relations"]["unit_variable"], "flow_units");

  EXPECT_EQ(described({"flow_range2_value", "--sim-set", "flow_range_switch=1"})["valid"], true);
}

// The item is the same in both runs and only code_entry differs, which shows that the lock comes
// from that variable and not from the item's kind. The locked description must also name
// code_entry under depends_on, so a reader can find out what to change.
TEST(Describe, SensorDataAreWritableOnlyUnderTheServiceCode) {
  const Json locked = described({"sensor_calf_positive"});
  EXPECT_EQ(locked["writable"], false);
  EXPECT_THAT(locked["depends_on"], Contains("code_entry"));
  EXPECT_EQ(described({"sensor_calf_positive", "--sim-set", "code_entry=3071"})["writable"], true);
}

TEST(Describe, AMethodAndAMenu) {
  const Json method = described({"loop_test"});
  EXPECT_EQ(method["kind"], "method");
  EXPECT_EQ(method["label"], "Loop test");
  EXPECT_EQ(method["valid"], true);

  const Json menu = described({"menu_Diagnosis"});
  EXPECT_EQ(menu["kind"], "menu");
  // A menu's entry gives just the name and kind here; adding a key such as a label to the output
  // would break this match.
  EXPECT_THAT(menu["entries"], Contains(Json{{"name", "device_status"}, {"kind", "variable"}}));
}

TEST(Describe, TextFormReadsAsKeyAndValueAndHidesTheLockCodes) {
  const ProgramRun run = qirhost({"describe", "flow_damping_value"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("label: PV Damp\n"));
  // The line breaks and indentation are part of the expected text, so each number must end where
  // shown: a minimum printed as 0.010 would fail.
  EXPECT_THAT(run.out, HasSubstr("range:\n  min: 0.01\n  max: 100.0\n  unit: s\n"));
  EXPECT_THAT(run.out, HasSubstr("written by:\n  - command 34\n"));

  // The code is set to a known number first, so that the last check has something to search for.
  // Seeing "(hidden)" alone would not prove that the number is absent from the rest of the output.
  const ProgramRun code = qirhost({"describe", "customer_code", "--sim-set", "customer_code=4321"});
  ASSERT_EQ(code.status, 0) << code.err;
  EXPECT_THAT(code.out, HasSubstr("value: (hidden)\n"));
  EXPECT_THAT(code.out, Not(HasSubstr("4321")));
}

TEST(Describe, OfflineUnderADataSetsValues) {
  TempFolder folder;
  const std::string file = (folder.path() / "ft.json").string();
  // The order matters: new creates the file, set changes two values in it, and the descriptions
  // below read them back. ASSERT stops the test at a failed step, because the later ones depend on
  // the file.
  ASSERT_EQ(qirhost({"offline", "new", "-o", file}).status, 0);
  ASSERT_EQ(qirhost({"offline", "set", file, "flow_range_switch=1", "flow_damping_value=7"}).status, 0);
  EXPECT_EQ(described({"flow_range2_value", "--offline", file})["valid"], true);
  // The 7 that was set comes back in the variable's display format, with two decimals.
  EXPECT_EQ(described({"flow_damping_value", "--offline", file})["value"], "7.00");
  // A data set and a device are two sources for the same values, so giving both is refused with
  // status 2 instead of one silently winning.
  const ProgramRun both = qirhost({"describe", "flow_units", "--offline", file, "--device", "sim", "--address", "3"});
  EXPECT_EQ(both.status, 2);
}

// One row: the --lang code, the item to describe and the label expected for it.
struct LanguageCase {
  const char* language;
  const char* item;
  const char* label;
};

class DescribeInLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Each language's segment, the default where a text has none in it, and the Japanese texts without the
// brackets around their Latin passages.
TEST_P(DescribeInLanguage, ShowsTheLanguagesTextOrTheDefault) {
  const Json item = described({GetParam().item, "--lang", GetParam().language});
  EXPECT_EQ(item["label"], GetParam().label);
}

// The two Italian rows belong together: flow_damping_value falls back to the default "PV Damp"
// while menu_Lock has its own Italian text, so the fallback is made text by text, not for a whole
// language.
INSTANTIATE_TEST_SUITE_P(Languages, DescribeInLanguage,
                         ::testing::Values(LanguageCase{"en", "flow_damping_value", "PV Damp"},
                                           LanguageCase{"de", "flow_damping_value", "Dämpfung PV"},
                                           LanguageCase{"fr", "flow_damping_value", "Amortissement VP"},
                                           LanguageCase{"kt", "flow_damping_value", "PV dannpinngu"},
                                           LanguageCase{"it", "flow_damping_value", "PV Damp"},
                                           LanguageCase{"it", "menu_Lock", "BLOCCO/SBLOCCO"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                           // Test names must be unique within the suite. Neither part is enough
                           // alone, as "it" occurs twice and flow_damping_value five times;
                           // together they give names such as it_menu_Lock.
                           return std::string(info.param.language) + "_" + info.param.item;
                         });

// read and show take the language too; values, units and the program's own words do not change.
TEST(Languages, ReadAndShowInTheChosenLanguage) {
  const ProgramRun read = qirhost({"read", "flow_damping_value", "--lang", "de"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Dämpfung PV (flow_damping_value): 1.00 s\n");
  const ProgramRun show = qirhost({"show", "menuObserveTrend", "--lang", "fr"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_THAT(show.out, HasSubstr("\n  VP (flow_value): "));
  EXPECT_EQ(qirhost({"show", "--lang", "es"}).status, 2);
  // The host's words beside the values in German too.
  const ProgramRun german = qirhost({"show", "--lang", "de"});
  ASSERT_EQ(german.status, 0) << german.err;
  EXPECT_THAT(german.out, HasSubstr("\nGerät an sim\n"));
  // The pattern accepts any reading, since only the unit and the German note after it are under
  // test.
  EXPECT_THAT(german.out, ContainsRegex("\\(flow_analog_value\\): [0-9.]+ mA \\(nur lesbar\\)\n"));
  EXPECT_THAT(german.out, HasSubstr("(flow_range2_value): 30 Cum/h [ungültig]\n"));
  // An enumeration's value is shown by its entry's text in the language.
  EXPECT_EQ(described({"flow_noise_suppression", "--lang", "de"})["value"], "Aus (0)");
}

TEST(List, VariablesWithTypeAndUnitMethodsWithTheirLabels) {
  const ProgramRun variables = qirhost({"list", "variables", "--json"});
  ASSERT_EQ(variables.status, 0) << variables.err;
  // The whole object is compared, so the keys, their order and the unit must all agree.
  EXPECT_THAT(Json::parse(variables.out), Contains(Json{{"name", "flow_damping_value"},
                                                        {"kind", "variable"},
                                                        {"label", "PV Damp"},
                                                        {"type", "float"},
                                                        {"unit", "s"}}));
  const ProgramRun methods = qirhost({"list", "methods", "--lang", "de"});
  ASSERT_EQ(methods.status, 0) << methods.err;
  // The padding between the columns is part of the match, so a change of column width has to be
  // made here too.
  EXPECT_THAT(methods.out, HasSubstr("dac_trim                             method    D/A Abgleich\n"));
  EXPECT_THAT(methods.out, Not(HasSubstr("variable")));
}

// How each subcommand looks up what the engineer typed: a variable (read, write, trend), a menu (show), a
// method (run), an item of any kind (describe), the language (--lang), the names --set gives.
enum class Lookup { kVariable, kMenu, kMethod, kAnyItem, kLanguage, kSetting };

// The typed text and the exact refusal expected for it. The language comes last with a default so
// that rows in English can leave it out; the kLanguage and kSetting lookups do not use it.
struct UnknownNameCase {
  const char* name;
  Lookup lookup;
  const char* typed;
  const char* message;
  const char* language = "en";  // --lang, which words the host's errors too
};

class UnknownName : public ::testing::TestWithParam<UnknownNameCase> {};

// The lookups the subcommands make, made in this process.
TEST_P(UnknownName, IsRefusedWithTheClosestNames) {
  const UnknownNameCase& c = GetParam();
  auto host = qirhost::open_session(engine_options());
  const std::string refusal = refusal_of([&] {
    // Variable, menu and method share existing_item and differ only in the kind asked for, so a
    // name of another kind counts as unknown. A setting is parsed first, and nothing_here=1 is
    // then refused by its name alone.
    switch (c.lookup) {
      case Lookup::kVariable: qirhost::existing_item(*host, c.typed, host::kVariableRef, c.language); break;
      case Lookup::kMenu: qirhost::existing_item(*host, c.typed, host::kMenuRef, c.language); break;
      case Lookup::kMethod: qirhost::existing_item(*host, c.typed, host::kMethodRef, c.language); break;
      case Lookup::kAnyItem: qirhost::find_any_item(*host, c.typed, c.language); break;
      case Lookup::kLanguage: qirhost::check_language(c.typed); break;
      case Lookup::kSetting: qirhost::check_setting_names(*host, qirhost::parse_settings({c.typed})); break;
    }
  });
  EXPECT_EQ(refusal, c.message);
}

// FLOW_VALUE differs from flow_value only in case, loop_tst lacks one letter, and damping is a
// part of three names, which are joined by commas and a final "or". With nothing close, as for
// zzzzzzzz, the sentence ends after the name. flow_value asked for as a method gets no suggestion
// although a variable has that name. French is an accepted language, yet the refusal stays in
// English.
INSTANTIATE_TEST_SUITE_P(
    Subcommands, UnknownName,
    ::testing::Values(
        UnknownNameCase{"ReadInCapitals", Lookup::kVariable, "FLOW_VALUE",
                        "the component has no variable named FLOW_VALUE; did you mean flow_value?"},
        UnknownNameCase{"ShowInAnotherCase", Lookup::kMenu, "menu_diagnosis",
                        "the component has no menu named menu_diagnosis; did you mean menu_Diagnosis?"},
        UnknownNameCase{"RunMisspelt", Lookup::kMethod, "loop_tst",
                        "the component has no method named loop_tst; did you mean loop_test?"},
        UnknownNameCase{"RunAVariable", Lookup::kMethod, "flow_value", "the component has no method named flow_value"},
        UnknownNameCase{"DescribeAPart", Lookup::kAnyItem, "damping",
                        "the component has no item named damping; did you mean display_damping, flow_damping_value or "
                        "write_pv_damping_value?"},
        UnknownNameCase{"NothingClose", Lookup::kAnyItem, "zzzzzzzz", "the component has no item named zzzzzzzz"},
        UnknownNameCase{"UnknownLanguage", Lookup::kLanguage, "es", "unknown language es (en, de, fr, it or kt)"},
        UnknownNameCase{"SettingOfNoVariable", Lookup::kSetting, "nothing_here=1",
                        "--set names no variable of the component: nothing_here"},
        UnknownNameCase{"ReadInGerman", Lookup::kVariable, "FLOW_VALUE",
                        "die Komponente hat keine Variable namens FLOW_VALUE; meinten Sie flow_value?", "de"},
        UnknownNameCase{"DescribeInGerman", Lookup::kAnyItem, "damping",
                        "die Komponente hat kein Element namens damping; meinten Sie display_damping, "
                        "flow_damping_value oder write_pv_damping_value?",
                        "de"},
        UnknownNameCase{"RunInFrenchIsEnglish", Lookup::kMethod, "loop_tst",
                        "the component has no method named loop_tst; did you mean loop_test?", "fr"}),
    [](const ::testing::TestParamInfo<UnknownNameCase>& info) { return info.param.name; });

// The program's status and whole line for a name it does not know, in the subcommands that look names up
// their own way.
TEST(UnknownNameProgram, IsBadInputWithTheClosestNames) {
  // These are whole lines of the error output: the lookup's sentence with "qirhost: " before it
  // and a line break after it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"describe", "damping"},
       "qirhost: the component has no item named damping; did you mean display_damping, flow_damping_value or "
       "write_pv_damping_value?\n"},
      {{"show", "menu_diagnosis", "--lang", "de"},
       "qirhost: die Komponente hat kein Menü namens menu_diagnosis; meinten Sie menu_Diagnosis?\n"},
      {{"list", "things"}, "qirhost: list what? things (variables, methods, menus, commands or all)\n"},
  };
  for (const auto& [args, said] : cases) {
    const ProgramRun run = qirhost(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, said);
    // Nothing may reach standard output on a refusal, so a caller reading it gets no partial
    // result.
    EXPECT_EQ(run.out, "") << args[0];
  }
}

}  // namespace
}  // namespace qirtest
