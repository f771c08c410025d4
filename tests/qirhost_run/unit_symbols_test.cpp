// The one value reader meets unit symbols as people write them: an enumeration of units takes its entry's
// text in any case and the usual symbols ("m3/h" or "m³/h" for "Cum/h"), wherever a value is read: write
// and offline set (typed_value), --set (parse_settings), a script's answers, the workbench (typed_value).
// A text that names no entry is refused with the entries listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qirhart/runtime/user_interface.h"
#include "qirhart/session_definitions.h"
#include "qirhart/value_text.h"
#include "tests/support/engine.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirtest {
namespace {

// One row of the table below: a text as a person types it, and the code it must come to. The typed
// text is narrow while the entries are wide, so symbols such as ³ and ° also have to survive the
// conversion.
struct SymbolCase {
  const char* typed;
  // Empty when the text must match no entry, which is a result to compare like any other and not a
  // row to skip.
  std::optional<std::int32_t> code;
};

// A unit table as the component gives it, with the HART tables' spellings, and two entries one case apart.
const qirhart::EntryTexts kUnits = {{24, L"L/s"},      {17, L"L/min"},   {19, L"Cum/h"},     {131, L"Cum/min"},
                                    {15, L"Cuft/min"}, {243, L"cc/min"}, {121, L"NmlCum/h"}, {32, L"degC"},
                                    {25, L"ML/d"},     {250, L"mL/d"},   {41, L"L"},         {43, L"Cum"}};

TEST(EntryCode, NamesTheEntryByItsTextOrSymbol) {
  // Case is ignored until it has to decide: ML/d gives 25 and mL/d gives 250 by exact spelling,
  // but ml/d fits both equally and so gives nothing. A symbol has to lead to an entry of this
  // table: m3/s finds none because kUnits holds no Cum/s, and m/h is not taken for m3/h.
  for (const SymbolCase& c : std::vector<SymbolCase>{{"Cum/h", 19},
                                                     {"cum/h", 19},
                                                     {"CUM/H", 19},
                                                     {"m3/h", 19},
                                                     {"m³/h", 19},
                                                     {"M3/H", 19},
                                                     {"m3 / h", 19},
                                                     {"m3/min", 131},
                                                     {"ft3/min", 15},
                                                     {"ft³/min", 15},
                                                     {"cm3/min", 243},
                                                     {"CC/MIN", 243},
                                                     {"Nm3/h", 121},
                                                     {"°C", 32},
                                                     {"l/min", 17},
                                                     {"m3", 43},
                                                     {"l", 41},
                                                     {"ML/d", 25},
                                                     {"mL/d", 250},
                                                     {"ml/d", std::nullopt},
                                                     {"m3/s", std::nullopt},
                                                     {"furlong", std::nullopt},
                                                     {"", std::nullopt},
                                                     {"m/h", std::nullopt}})
    EXPECT_EQ(qirhart::entry_code(c.typed, kUnits), c.code) << c.typed;
}

TEST(EntryCode, TheValueFormsComeFirst) {
  // Digits are read as a number before the entries are tried, hence the 16-bit 19 here against the
  // 32-bit code that a symbol gives.
  EXPECT_EQ(qirhart::parse_value("19", kUnits), host::Variant(std::int16_t{19}));
  EXPECT_EQ(qirhart::parse_value("m3/h", kUnits), host::Variant(std::int32_t{19}));
  EXPECT_EQ(qirhart::parse_value("m3/h"), std::nullopt) << "without entries a bare word is no value";
  EXPECT_EQ(qirhart::parse_value("bogus", kUnits), std::nullopt);
}

// Runs the same reading against the unit table of a real session, so the expected codes and texts
// below depend on the component's own entries and not on kUnits.
class ComponentUnits : public ::testing::Test {
 protected:
  // Throws when the definition is absent, so a test stops with a named cause instead of
  // dereferencing an empty optional.
  hart::VariableDef flow_units() {
    auto def = definitions_.variable(L"flow_units", host_->values());
    if (!def) throw std::runtime_error("no flow_units");
    return *def;
  }
  // Must stay declared before definitions_, which is built from *host_: members are initialised in
  // this order and destroyed in reverse.
  std::unique_ptr<qirhart::Session> host_ = qirhost::open_session(engine_options());
  qirhart::SessionDefinitions definitions_{*host_};
};

// write, offline set and the workbench read typed values through typed_value.
TEST_F(ComponentUnits, ATypedUnitIsItsEntrysCode) {
  const hart::VariableDef def = flow_units();
  EXPECT_EQ(qirhost::typed_value(def, "m3/h"), host::Variant(std::int32_t{19}));
  EXPECT_EQ(qirhost::typed_value(def, "m³/h"), host::Variant(std::int32_t{19}));
  EXPECT_EQ(qirhost::typed_value(def, "\"Cum/h\""), host::Variant(std::int32_t{19}));
  EXPECT_EQ(qirhost::typed_value(def, "l/MIN"), host::Variant(std::int32_t{17}));
  EXPECT_EQ(qirhost::typed_value(def, "cm3/min"), host::Variant(std::int32_t{243}));
  // A typed number is expected as the 32-bit code too, unlike the 16-bit value parse_value gives
  // for the same text.
  EXPECT_EQ(qirhost::typed_value(def, "19"), host::Variant(std::int32_t{19}));
}

TEST_F(ComponentUnits, ATextThatNamesNoEntryIsRefusedWithTheEntries) {
  const hart::VariableDef def = flow_units();
  // The whole message is compared, so the order and spelling of the component's entries count. It
  // writes out twelve entries and counts the rest: 12 plus 5 makes 17.
  EXPECT_EQ(refusal_of([&] { qirhost::typed_value(def, "furlong/fortnight"); }),
            "furlong/fortnight is no value of flow_units: flow_units must be one of 24 \"L/s\", 17 \"L/min\", 138 "
            "\"L/h\", 241 \"hl/min\", 242 \"hl/h\", 28 \"Cum/s\", 131 \"Cum/min\", 19 \"Cum/h\", 16 \"gal/min\", 136 "
            "\"gal/h\", 235 \"gal/d\", 23 \"Mgal/d\", and 5 more");
  EXPECT_THAT(refusal_of([&] { qirhost::typed_value(def, "Meile", "de"); }),
              ::testing::StartsWith("Meile ist kein Wert von flow_units: flow_units muss einer dieser Werte sein: 24"));
}

TEST_F(ComponentUnits, SetTakesAUnitSymbolWithTheSession) {
  // The session is passed so that a unit symbol can be looked up among the variable's entries; the
  // results are checked in the order of the arguments.
  const auto settings = qirhost::parse_settings({"flow_units=m3/min", "flow_damping_value=2.5"}, host_.get());
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].value, host::Variant(std::int32_t{131}));
  EXPECT_EQ(settings[1].value, host::Variant(2.5));
  // A unit that names no entry and a word given for a number are refused alike, with the whole
  // argument quoted.
  EXPECT_THAT(refusal_of([&] { qirhost::parse_settings({"flow_units=furlong"}, host_.get()); }),
              ::testing::StartsWith("malformed --set flow_units=furlong"));
  EXPECT_THAT(refusal_of([&] { qirhost::parse_settings({"flow_damping_value=fast"}, host_.get()); }),
              ::testing::StartsWith("malformed --set flow_damping_value=fast"));
}

TEST_F(ComponentUnits, AScriptAnswersAUnitByItsSymbol) {
  // The answers are used up in order, one for each enter_value call. The callback supplies the
  // entries for a variable's name, and it borrows the fixture through this, which outlives the
  // script.
  qirhart::runtime::ScriptedUser script({"m3/h", "bogus"}, std::nullopt,
                                        [this](const host::WText&) { return flow_units().entries; });
  // The value offered is 17, so getting 19 shows that the answer came from the script and not from
  // the default.
  EXPECT_EQ(script.enter_value(L"Unit", L"flow_units", host::Variant(std::int32_t{17}), L"L/min"),
            host::Variant(std::int32_t{19}));
  // The second answer, bogus, must throw; falling back to the offered 17 would let a mistyped
  // script carry on with the wrong unit.
  EXPECT_THROW(script.enter_value(L"Unit", L"flow_units", host::Variant(std::int32_t{17}), L"L/min"),
               qirhart::runtime::ScriptError);
}

}  // namespace
}  // namespace qirtest
