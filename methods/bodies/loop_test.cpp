// The loop test: drives the analog output to fixed currents the user chooses, until he ends the test; the
// abort methods then take the output back to normal.
#include "methods/bodies/bodies.h"
#include "methods/bodies/device_commands.h"

namespace component::methods::bodies {
namespace {

const WText kT1 =
    L"WARN-Loop should be removed from automatic control|fr|ATTENTION- Sortir la boucle du mode automatique|de|WARNUNG-Automat. Steuerg. sollte abgeschaltet werd|kt|.b.WARN .e.ru-puno o-tokonntoro-ruwo kaizyositekudasai";
const WText kT2 =
    L"Choose analog output level|fr|Choisir le niveau de sortie analogique|de|Wert Analogausgang wählen|kt|anarogusyuturyoku reberuwo senntakusitekudasai";
// The position of an option in this list is the number the selection returns, so all four
// translations keep the same order, and it must match the constants below.
const WText kT3 =
    L"4mA;20mA;Other;End|fr|4mA;20mA;Autre;Fin|de|4mA;20mA;Anderer Wert;Ende|kt|4.b.mA;20mA;.e.sonota;syuuryou";
const WText kT4 = L"Output|fr|Sortie|de|Ausgang|kt|syuturyoku";
const WText kT5 =
    L"Aborting method due to last error|fr|Abandon dû à la dernière erreur|de|Abbruch Vorgang wg. letzt. Fehler|kt|era-niyori tyuusisimasita";
const WText kT6 =
    L"Fld dev output is fixed at %0 mA|fr|La sortie de l'instrument est fixée à %0 mA|de|Ausgang Feldgerät fest auf %0 mA|kt|fwi-rudodebaisuno syuturyokuwo %0 .b.mA.e.ni koteisiteimasu";

// The options of T3.
constexpr std::int32_t kFourMilliamps = 0;
constexpr std::int32_t kTwentyMilliamps = 1;
constexpr std::int32_t kOtherValue = 2;
// Stays the highest option: the loop in loop_test runs on while the choice is below it.
constexpr std::int32_t kEnd = 3;

// Response codes of command 40 after which the user simply chooses again.
bool out_of_range(std::uint8_t code) { return code == kValueTooHigh || code == kValueTooLow; }

}  // namespace

// Each round takes a choice, puts the current into the analog value, sends command 40 and judges
// response code 0 of the status array. Codes 3 and 4 lead back to the menu, any other nonzero code
// to an abort.
void loop_test(Frame& f) {
  auto status = f.char_array(L"status", 3);
  auto& choice = f.integer(L"choice");
  auto& var_id = f.identifiers(L"var_id", 1);
  auto& use_abort_method = f.integer(L"use_abort_method");
  auto disp_string1 = f.char_array(L"disp_string1", 60);
  auto disp_string2 = f.char_array(L"disp_string2", 60);
  auto& slen1 = f.integer(L"slen1");
  auto& slen2 = f.integer(L"slen2");
  auto& rt = f.obtain_runtime();
  slen1 = 60;
  slen2 = 60;

  f.store(disp_string1, kT1);
  f.acknowledge(disp_string1);

  // The way out as long as no fixed current has been accepted; the first success below replaces
  // it.
  rt.AddAbortMethod(L"return_to_normal");
  rt.SetHandling(0);
  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);
  rt.SetHandlingEx(0);
  // 0 until the device first accepts a current, then 1, so the abort methods are swapped only
  // once.
  use_abort_method = 0;

  do {
    f.store(disp_string1, kT2);
    f.store(disp_string2, kT3);
    choice = f.select_from_list(disp_string1, nullptr, disp_string2);

    switch (choice) {
      // The value must be assigned before command 40 goes out. The three numbers give the source
      // position of this use: line, element column, member column.
      case kFourMilliamps: rt.AssignFloat(f.analog_value_name(64, 79, 85), 4); break;
      case kTwentyMilliamps: rt.AssignFloat(f.analog_value_name(68, 79, 85), 20); break;
      case kOtherValue: {
        f.store(disp_string1, kT4);
        const WText name = f.analog_value_name(73, 103, 109);
        // The entry is not range-checked here; a current the device finds too high or too low
        // comes back as code 3 or 4.
        f.get_dev_var_value(disp_string1, nullptr, name);
        break;
      }
      default:  // End
        f.process_abort();
        break;
    }

    f.send(kFixedCurrent, status);

    // With code 3 on the first choice neither branch applies: return_to_normal stays registered
    // and the next round tries again.
    if (use_abort_method == 0) {
      const std::uint8_t code = status->Element(0);
      if (code != 0 && !out_of_range(code)) {
        f.display_response_status(kFixedCurrent, code);
        f.store(disp_string1, kT5);
        f.delay(2, disp_string1);
        f.process_abort();
      }
      if (status->Element(0) == 0) {
        // A fixed current is now in force: ending the test must take the output out of it.
        rt.RemoveAbortMethod(L"return_to_normal");
        rt.AddAbortMethod(L"leave_fixed_current_mode");
        use_abort_method = 1;
      }
    }

    // Also covers refusals after an earlier success, when the block above is skipped; the abort
    // then runs leave_fixed_current_mode.
    if (const std::uint8_t code = status->Element(0); code != 0) {
      f.display_response_status(kFixedCurrent, code);
      if (!out_of_range(code)) {
        f.store(disp_string1, kT5);
        f.delay(2, disp_string1);
        f.process_abort();
      }
    } else {
      // Fills the "%0" of T6, so the message shows the analog value.
      var_id[0] = f.variable_id(f.analog_value_name(107, 84, 90));
      f.store(disp_string1, kT6);
      f.acknowledge(disp_string1, &var_id);
    }
  } while (choice < kEnd);

  f.process_abort();
}

}  // namespace component::methods::bodies
