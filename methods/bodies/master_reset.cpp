// The master reset: resets the electronics, lets them run the self test, then reports every set bit of
// the first two transmitter-specific status bytes, or that the reset went well.
#include "methods/binary_shift.h"
#include "methods/bodies/bodies.h"
#include "methods/bodies/device_commands.h"

namespace component::methods::bodies {
namespace {

const WText kR1 =
    L"About to reset the slave device  NOTE-Loop should be removed from automatic control|049Reset des Messgeraetes wird durchgefuehrt  HINWEIS-Automatische Kontrolle abschalten";
const WText kR2 = L"Reset in progress, please wait|049Reset wird durchgefuehrt, bitte warten";
const WText kR3 = L"Device maybe stuck in selftest.|049Geraet kann im Selbsttest haengen";
const WText kR4 = L"Master Reset OK";
const WText kR5 =
    L"Aborting method due to last error|fr|Abandon dû à la dernière erreur|de|Abbruch Vorgang wg. letzt. Fehler|kt|era-niyori tyuusisimasita";

// Shows the response text, then R5, and aborts the method.
void give_up(Frame& f, const CharArray& status, const CharArray& disp_string1, std::int32_t command) {
  f.display_response_status(command, status->Element(0));
  f.store(disp_string1, kR5);
  f.delay(2, disp_string1);
  f.process_abort();
}

std::int32_t next_bit(std::int32_t x) { return std::get<std::int32_t>(binary_shift::LShift(Variant(x), 1)); }

// Every set bit of one status byte, lowest first, with the text of the variable that describes the byte.
void report_bits(Frame& f, std::int32_t& x, const CharArray& xmtr_status, std::int32_t byte, const wchar_t* variable) {
  for (x = 1; x < 256; x = next_bit(x)) {
    if ((xmtr_status->Element(byte) & x) != 0) f.display_xmtr_status(variable, x);
  }
}

}  // namespace

void flow_master_reset(Frame& f) {
  auto status = f.char_array(L"status", 3);
  auto xmtr_status = f.char_array(L"xmtr_status", 25);
  f.identifiers(L"var_id", 1);
  auto& x = f.integer(L"x");
  auto disp_string1 = f.char_array(L"disp_string1", 60);
  f.integer(L"slen1");
  auto& rt = f.obtain_runtime();

  rt.AddAbortMethod(L"return_to_normal");
  f.acknowledge(kR1);
  f.send(kMasterReset, status);
  f.delay(3, kR2);
  // The electronics restart: a device that does not answer the next command is reported, not aborted.
  rt.SetHandlingOption(2);
  if (status->Element(0) != 0) give_up(f, status, disp_string1, kMasterReset);

  f.get_more_status(status, xmtr_status);
  if (rt.LastResult() == kNoAnswer) {
    f.acknowledge(kR3);
    return;
  }

  if (xmtr_status->Element(0) != 0 || xmtr_status->Element(1) != 0) {
    if (status->Element(0) != 0) give_up(f, status, disp_string1, kAdditionalStatus);
    report_bits(f, x, xmtr_status, 0, L"xmtr_specific_status_0");
    report_bits(f, x, xmtr_status, 1, L"xmtr_specific_status_1");
    return;
  }
  if (status->Element(0) != 0) give_up(f, status, disp_string1, kAdditionalStatus);
  f.acknowledge(kR4);
}

}  // namespace component::methods::bodies
