// The method items as the host receives them: label, help, class flags and validity.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/test_host.h"

namespace {

using qirtest::TestHost;
using qirtest::wide;

// Computes the attributes and validity of methods through a TestHost, then checks both the
// resulting item and the individual calls made on it. The table test compares end results read as
// JSON, while the trace tests pin which setters run and in what order, which the end result alone
// cannot show. Some validity rules read host variables, so those tests set write_protect or
// assign_batch_variable before computing. Validity can be produced by ComputeMethodAttrs and by
// ComputeMethodValidity, and both must agree.
struct ExpectedMethod {
  const char* name;
  const char* label;  // nullptr: never written
  const char* help;   // nullptr: never written
  int class_flag;     // the one class flag set after all were cleared; -1: class flags untouched
};

// One row for each method the host registers; a method added or renamed without its row here fails
// the set comparison at the end of the table test. Texts are compared as whole strings, language
// markers included, so nothing here parses them. An empty string and nullptr are different
// expectations: the first means the text was written as empty, the second that it was left alone.
const ExpectedMethod kMethods[] = {
    {"loop_test", "Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto",
     "Loop test- Allows the User to manually manipulate the Analog Output to a selected constant output value.|fr|Test de boucle- Permet à l'utilisateur de donner manuellement à la sortie analogique une valeur constante.|de|Meßkreistest- ermöglicht es, den Analogausgang auf einen gewünschten festen Wert einzustellen.|kt|ru-putesuto - anarogusyuturyokuwo yu-za-gasenntakusita ataide koteisyuturyokusimasu",
     -1},
    {"dac_trim", "D/A trim|fr|Ajustage CNA|de|D/A Abgleich|kt|.b.D/A .e.torimu",
     "Digital to Analog Trim- Allows the calibration of a selected Analog Output with an external reference at the operating endpoints of the Analog Output.|fr|Ajustage de sortie analogique- Permet l'étalonnage d'une sortie analogique sélectionnée par rapport à une référence externe aux limites de la plage de fonctionnement de la sortie analogique.|de|Digital zu Analog Abgleich- ermöglicht die Einstellung eines gewählten Analogausgangs mit einem Referenznormal an den Endpunkten des analogen Ausgangs.|kt|.b.D/A .e.torimu (dezitaru/anarogu torimu) - opere-thinngu enndopoinntonitaisuru anarogusyuturyokuto gaibusizikeitono kyaribure-syonnwo okonaimasu.",
     -1},
    {"leave_fixed_current_mode",
     "Leaving fixed crnt mode|fr|Stie mde courant cst|de|Ende Fest-Stromausgang|kt|kotei dennryuumo-dowo owarimasu",
     "Leaving Fixed Current Mode- Takes the Analog Output out of a mode where the output was a constant value, and returns the output to a mode where the output the tracks the input.|fr|Sortie du mode courant constant- Fait sortir la sortie analogique sélectionnée du mode courant constant pour la ramener dans un mode où elle suit les variations du signal d'entrée.|de|Fest-Stromausgang beenden- Der analoge Ausgang war auf einen bestimmten Ausgangswert fest eingestellt. Es erfolgt die Rückkehr zu der Betriebsart, bei der der Ausgang wieder dem Eingangswert folgt.",
     -1},
    {"return_to_normal",
     "Aborting return to normal|fr|Abandon retour norm|de|Abbruch Rückk. zu normal|kt|no-marumo-doni modosimasu",
     nullptr, -1},
    {"warning_message", "Set loop to manual|fr|Mettre bcle en man|de|Kreis a.Hand nehm.|kt|ru-puwo manyuarunisimasu",
     nullptr, -1},
    {"reset_totalizer_method", "Reset Totalizer|049Reset Summe",
     "Reset Totalizer - Reset the totalizer and the totalizer overflow counter.|049Reset Summe - Ruecksetzen des Summenzaehlers und der Ueberlaeufe des Summenzaehlers.",
     -1},
    {"reset_batch_cycle_method", "Reset Batch Cycles|049Res. Dosierzaehler",
     "Reset Batch Cycles - Reset the batch cycle counter.|049Reset Dosierzaehler - Ruecksetzen des Dosierzaehlers.",
     -1},
    {"enter_exit_current_simulation", "", nullptr, -1},
    {"enter_exit_frequency_simulation", "", nullptr, -1},
    {"flow_master_reset", "Master reset",
     "Commands the electronics to reset and perform a selftest. Reports any errors occured.|049Fuehrt Reset der Geraeteelektronik und Selbsttest durch, aufgetretene Fehler werden gemeldet.",
     -1},
    {"give_update_notice", "Edit Notice|049Hinweis",
     "Notify the operator that this information must be sent before further editing.|049Hinweis an den Bediener, diese Information zum Geraet zu senden, bevor weitere Aenderungen vorgenommen werden.",
     -1},
    {"__QIR__ResetCCFMethod", "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers",
     "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually.|de|Zurücksetzen des Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell zurückgesetzt werden.",
     9},
    {"header_status_update", "Updates header Status", nullptr, 0},
};

class MethodItems : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so every test starts with its own TestHost.
  TestHost host;

  // Answers the calls recorded while ComputeMethodAttrs runs for the named method. The method
  // object is fetched before the traced lambda starts, so fetching it does not show up among the
  // calls.
  std::vector<std::string> trace_attrs(const std::wstring& name) {
    auto method = host.method(name);
    return host.trace([&] { host.model().ComputeMethodAttrs(host.kernel(), host.component_model(), name, method); },
                      name);
  }
};

TEST_F(MethodItems, EveryMethodHasItsLabelHelpAndClassFlags) {
  // These two values make the rules of dac_trim and reset_batch_cycle_method answer true. With
  // write protection on, or a batch variable of 0, those two rows would fail the validity check
  // below.
  host.set_value(L"write_protect", std::int16_t{0});
  host.set_value(L"assign_batch_variable", std::int16_t{1});
  std::set<std::string> checked;
  for (const ExpectedMethod& m : kMethods) {
    SCOPED_TRACE(m.name);
    checked.insert(m.name);
    nlohmann::json got = host.compute(wide(m.name));
    // A text that was never written must read as JSON null, which does not compare equal to the
    // empty string expected for the simulation methods.
    EXPECT_EQ(got["label"], m.label ? nlohmann::json(m.label) : nlohmann::json());
    EXPECT_EQ(got["help"], m.help ? nlohmann::json(m.help) : nlohmann::json());
    // A flag of -1 demands an empty array, and any other number demands exactly that one flag: 9
    // must read as [9], with no second flag beside it.
    EXPECT_EQ(got["class"], m.class_flag < 0 ? nlohmann::json::array() : nlohmann::json::array({m.class_flag}));
    EXPECT_EQ(got["validity"], true);
  }
  std::set<std::string> registered;
  nlohmann::json dump = host.dump();
  for (const auto& [name, _] : dump["methods"].items()) registered.insert(name);
  // Comparing the sets works in both directions: it catches a registered method that has no row as
  // well as a row whose method is not registered.
  EXPECT_EQ(checked, registered);
}

TEST_F(MethodItems, AttributesSetValidityLabelHelpClassFlagsInThisOrder) {
  // With write protection on, the rule for dac_trim answers false, so its call can be told apart
  // from the initial SetValidity(true).
  host.set_value(L"write_protect", std::int16_t{1});
  auto calls = trace_attrs(L"dac_trim");
  ASSERT_GE(calls.size(), 4u);
  std::vector<std::string> order;
  for (const auto& call : calls) {
    // rfind with position 0 is a prefix test. The dot in the prefix matters, because without it
    // the IMethodClass calls would match too. Cutting at the parenthesis drops the arguments, so
    // only the call names are compared.
    if (call.rfind("IMethod.", 0) == 0) order.push_back(call.substr(0, call.find('(')));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"IMethod.SetValidity", "IMethod.SetValidity", "IMethod.Label", "IMethod.Help"}));
  std::vector<std::string> validity;
  for (const auto& call : calls) {
    if (call.rfind("IMethod.SetValidity", 0) == 0) validity.push_back(call);
  }
  // The order counts: true is written first and the rule's false overrides it. The reverse order
  // would leave a write-protected device offering the trim.
  EXPECT_EQ(validity, (std::vector<std::string>{"IMethod.SetValidity(true)", "IMethod.SetValidity(false)"}));
}

TEST_F(MethodItems, HousekeepingMethodsClearAllElevenFlagsThenSetTheirOwn) {
  const std::pair<const wchar_t*, int> cases[] = {{L"__QIR__ResetCCFMethod", 9}, {L"header_status_update", 0}};
  for (const auto& [name, flag] : cases) {
    SCOPED_TRACE(qirtest::utf8(name));
    // Flags the host held before do not survive.
    auto method = host.method(name);
    method->Class()->Flag(3, host::kTrue);
    // 9 - flag is the flag of the other method in the list: 9 - 9 = 0 for the first case and 9 - 0
    // = 9 for the second. Flag 3 belongs to neither, so the presets cover both a foreign flag and
    // an unrelated one.
    method->Class()->Flag(9 - flag, host::kTrue);
    auto calls = trace_attrs(name);
    std::vector<std::string> flags;
    for (const auto& call : calls) {
      if (call.rfind("IMethodClass.Flag", 0) == 0) flags.push_back(call);
    }
    std::vector<std::string> expected;
    // Expects twelve calls: false for flags 0 to 10, then true for the method's own flag. Setting
    // must come last, since clearing afterwards would wipe it; for flag 9 the list holds Flag(9,
    // false) at index 9 and Flag(9, true) at the end.
    for (int i = 0; i <= 10; ++i) expected.push_back("IMethodClass.Flag(" + std::to_string(i) + ", false)");
    expected.push_back("IMethodClass.Flag(" + std::to_string(flag) + ", true)");
    EXPECT_EQ(flags, expected);
    // The trace proves which calls were made; this reads back the state they leave.
    EXPECT_EQ(host.compute(name)["class"], nlohmann::json::array({flag}));
  }
}

TEST_F(MethodItems, SimulationMethodsSetOnlyAnEmptyLabel) {
  for (const wchar_t* name : {L"enter_exit_current_simulation", L"enter_exit_frequency_simulation"}) {
    // The whole trace is compared, so one extra call, such as a help text or a validity, fails the
    // test.
    EXPECT_EQ(trace_attrs(name), (std::vector<std::string>{"IMethod.Label(\"\")"})) << qirtest::utf8(name);
  }
}

// The value is a Variant so that a case can supply either a 16-bit or a 32-bit integer.
struct ValidityCase {
  const wchar_t* method;
  const wchar_t* variable;
  host::Variant value;
  bool valid;
};

TEST_F(MethodItems, ValidityRulesInBothProcedures) {
  // Write protection blocks the trim for 1 and for 251, so only 0 is shown to allow it. The batch
  // reset runs the other way: 0 refuses it, 1 and 3 allow it. The 32-bit entries show that the
  // rules do not depend on the integer's width.
  const ValidityCase cases[] = {
      {L"dac_trim", L"write_protect", std::int16_t{0}, true},
      {L"dac_trim", L"write_protect", std::int16_t{1}, false},
      {L"dac_trim", L"write_protect", std::int32_t{251}, false},
      {L"reset_batch_cycle_method", L"assign_batch_variable", std::int16_t{0}, false},
      {L"reset_batch_cycle_method", L"assign_batch_variable", std::int16_t{1}, true},
      {L"reset_batch_cycle_method", L"assign_batch_variable", std::int32_t{3}, true},
  };
  for (const ValidityCase& c : cases) {
    SCOPED_TRACE(qirtest::utf8(c.method) + " with " + qirtest::utf8(c.variable) + " " +
                 std::to_string(host::to_double(c.value)));
    host.set_value(c.variable, c.value);
    auto method = host.method(c.method);
    // Start from the opposite validity: both procedures must set it.
    method->SetValidity(host::to_vbool(!c.valid));
    // This procedure also returns the validity, so the return value is checked here; after
    // ComputeMethodAttrs the method itself is asked.
    EXPECT_EQ(host.model().ComputeMethodValidity(host.kernel(), host.component_model(), c.method, method),
              host::to_vbool(c.valid));
    // The validity is turned round again because the first procedure has just set it to the
    // expected value, and the second check would otherwise pass even if ComputeMethodAttrs wrote
    // nothing.
    method->SetValidity(host::to_vbool(!c.valid));
    host.model().ComputeMethodAttrs(host.kernel(), host.component_model(), c.method, method);
    EXPECT_EQ(method->Validity(), host::to_vbool(c.valid));
  }
}

TEST_F(MethodItems, ValidityProcedureSetsTrueThenTheRule) {
  // A batch variable of 0 makes the rule answer false, so the second call differs from the first.
  host.set_value(L"assign_batch_variable", std::int16_t{0});
  auto method = host.method(L"reset_batch_cycle_method");
  auto calls = host.trace(
      [&] {
        host.model().ComputeMethodValidity(host.kernel(), host.component_model(), L"reset_batch_cycle_method", method);
      },
      L"reset_batch_cycle_method");
  std::vector<std::string> method_calls;
  for (const auto& call : calls) {
    if (call.rfind("IMethod.", 0) == 0) method_calls.push_back(call);
  }
  // Only the first two calls are pinned, and later ones may follow. The assertion stops the test
  // before the indexing below could run past the end.
  ASSERT_GE(method_calls.size(), 2u);
  EXPECT_EQ(method_calls[0], "IMethod.SetValidity(true)");
  EXPECT_EQ(method_calls[1], "IMethod.SetValidity(false)");
}

TEST_F(MethodItems, OtherMethodsKeepTheHostsValidity) {
  auto method = host.method(L"loop_test");
  // False is the value that the procedure's initial SetValidity(true) would overwrite, so a method
  // wrongly given that treatment shows up in the return value.
  method->SetValidity(host::kFalse);
  auto calls = host.trace(
      [&] {
        EXPECT_EQ(host.model().ComputeMethodValidity(host.kernel(), host.component_model(), L"loop_test", method),
                  host::kFalse);
      },
      L"loop_test");
  // Even writing the same false again would count as a failure, which the return value could not
  // reveal.
  for (const auto& call : calls) EXPECT_EQ(call.rfind("IMethod.SetValidity", 0), std::string::npos) << call;
}

TEST_F(MethodItems, UnknownNamesDoNothing) {
  // Two names differ from a real method only in letter case, so matching must be case-sensitive;
  // the other two are not among the methods in the table.
  for (const wchar_t* name : {L"Loop_test", L"LOOP_TEST", L"root_menu", L"flow_value"}) {
    auto method = host.method(L"loop_test");
    auto calls = host.trace([&] {
      host.model().ComputeMethodAttrs(host.kernel(), host.component_model(), name, method);
      host.model().ComputeMethodValidity(host.kernel(), host.component_model(), name, method);
      host::VBool in_abort = host::kFalse;
      host.model().ExecuteMethodBody(host.kernel(), host.component_model(), name, nullptr, in_abort);
    });
    // Reading the validity is all that happens.
    for (const auto& call : calls) EXPECT_EQ(call, "IMethod.Validity()");
  }
}

}  // namespace
