// The D/A trim: calibrates the analog output at 4 mA (zero trim) and 20 mA (gain trim) against a
// reference meter, then ends by aborting itself so that the output leaves fixed current mode.
#include "methods/bodies/bodies.h"
#include "methods/bodies/device_commands.h"

namespace component::methods::bodies {
namespace {

const WText kD1 =
    L"WARN-Loop should be removed from automatic control|fr|ATTENTION- Sortir la boucle du mode automatique|de|WARNUNG-Automat. Steuerg. sollte abgeschaltet werd|kt|.b.WARN .e.ru-puno o-tokonntoro-ruwo kaizyositekudasai";
const WText kD2 =
    L"Connect reference meter|fr|Relier indicateur de réf|de|Referenzanzeige anschl.|kt|kizyunnno sokuteikini setuzokusimasu";
const WText kD3 =
    L"Setting fld dev output to 4mA|fr|Réglage de la sortie de l'instrument à 4mA|de|Setzen Ausg.Feldgerät auf 4mA|kt|fwi-rudodebaisuno syuturyokuwo 4.b.mA.e.nisimasu";
const WText kD4 =
    L"Enter meter value|fr|Saisir la valeur de l'indicateur|de|Wert Anzeige eing|kt|me-ta-no suutiwo nyuuryokusitekudasai";
const WText kD5 =
    L"Fld dev output %0 mA equal to reference meter?|fr|%0 mA instrument égal à référence ?|de|Ausg.Feldgerät %0 mA gleich m. Ref. Anzeige?|kt|fwi-rudodebaisuno syuturyoku %0 .b.mA.e.to dennryuukeino hyouziha altuteimasuka?";
const WText kD6 = L"Yes;No|fr|Oui;Non|de|Ja;Nein|kt|.b.Yes;No.e.";
const WText kD7 =
    L"Setting fld dev output to 20mA|fr|Réglage de la sortie de l'instrument à 20 mA|de|Setzen Ausg.Feldgerät auf 20mA|kt|fwi-rudodebaisuno syuturyokuwo 20.b.mA.e.nisimasu";
const WText kD8 =
    L"Aborting method due to last error|fr|Abandon dû à la dernière erreur|de|Abbruch Vorgang wg. letzt. Fehler|kt|era-niyori tyuusisimasita";

// One end point of the trim: the command that trims it, the current the output is fixed at, and the
// source positions of the analog value at the reading and at the reset after the trim.
struct EndPoint {
  std::int32_t command;
  double current;
  int entry_line, entry_element_column, entry_member_column;
  int reset_line, reset_element_column, reset_member_column;
};

constexpr EndPoint kZero{kZeroTrim, 4, 169, 95, 101, 171, 71, 77};
constexpr EndPoint kGain{kGainTrim, 20, 203, 95, 101, 205, 71, 77};

struct Locals {
  std::int32_t& retry;
  CharArray status;
  Ids& var_ids;
  CharArray disp_string1;
  CharArray disp_string2;
};

// Shows the response text, then D8, and aborts the method.
void give_up(Frame& f, const Locals& l, std::int32_t command) {
  f.display_response_status(command, l.status->Element(0));
  f.store(l.disp_string1, kD8);
  f.delay(2, l.disp_string1);
  f.process_abort();
}

// The user reads the reference meter and enters the reading, which the trim command sends; the analog
// value goes back to the end point's current. Repeated until the user confirms the output.
void trim_loop(Frame& f, const Locals& l, const EndPoint& at) {
  do {
    f.store(l.disp_string1, kD4);
    const WText entry = f.analog_value_name(at.entry_line, at.entry_element_column, at.entry_member_column);
    f.get_dev_var_value(l.disp_string1, nullptr, entry);
    f.send(at.command, l.status);
    f.runtime().AssignFloat(f.analog_value_name(at.reset_line, at.reset_element_column, at.reset_member_column),
                            at.current);

    const std::uint8_t code = l.status->Element(0);
    if (code == 3 || code == 4) {  // reading too high or too low: ask for it again
      f.display_response_status(at.command, code);
      l.retry = 1;
      continue;
    }
    if (code != 0) {
      give_up(f, l, at.command);
      continue;
    }
    f.store(l.disp_string1, kD5);
    f.store(l.disp_string2, kD6);
    l.retry = f.select_from_list(l.disp_string1, &l.var_ids, l.disp_string2);  // 0 Yes, 1 No
  } while (l.retry != 0);
}

}  // namespace

void dac_trim(Frame& f) {
  auto& retry = f.integer(L"retry");
  auto status = f.char_array(L"status", 3);
  auto& var_ids = f.identifiers(L"var_ids", 2);
  auto disp_string1 = f.char_array(L"disp_string1", 60);
  auto disp_string2 = f.char_array(L"disp_string2", 60);
  auto& slen1 = f.integer(L"slen1");
  auto& slen2 = f.integer(L"slen2");
  auto& rt = f.obtain_runtime();
  slen1 = 60;
  slen2 = 60;
  const Locals l{retry, status, var_ids, disp_string1, disp_string2};

  f.store(disp_string1, kD1);
  f.acknowledge(disp_string1);
  rt.AddAbortMethod(L"return_to_normal");
  f.store(disp_string1, kD2);
  f.acknowledge(disp_string1);
  rt.SetMaskedHandling(255, 0);
  rt.SetHandling(0);
  rt.SetMaskedHandlingEx(255, 0);
  rt.SetHandlingEx(0);
  f.store(disp_string1, kD3);
  f.acknowledge(disp_string1);

  // The fixed current is requested before the abort list changes: if the device refuses it, the output
  // was never fixed and return_to_normal is the right way out.
  rt.AssignFloat(f.analog_value_name(152, 63, 69), 4);
  f.send(kFixedCurrent, status);
  if (status->Element(0) != 0) give_up(f, l, kFixedCurrent);
  rt.RemoveAbortMethod(L"return_to_normal");
  rt.AddAbortMethod(L"leave_fixed_current_mode");

  // "%0" of D5 shows the analog value, in both loops.
  var_ids[0] = f.variable_id(f.analog_value_name(165, 69, 75));
  trim_loop(f, l, kZero);

  f.store(disp_string1, kD7);
  f.acknowledge(disp_string1);
  rt.AssignFloat(f.analog_value_name(191, 63, 69), 20);
  f.send(kFixedCurrent, status);
  if (status->Element(0) != 0) give_up(f, l, kFixedCurrent);
  trim_loop(f, l, kGain);

  // Ending by an abort runs leave_fixed_current_mode, which returns the output to normal.
  f.process_abort();
}

}  // namespace component::methods::bodies
