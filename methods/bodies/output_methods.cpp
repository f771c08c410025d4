// Output simulation switching and the methods that take the output out of a fixed current.
#include "methods/bodies/bodies.h"
#include "methods/bodies/device_commands.h"

namespace component::methods::bodies {
namespace {

const WText kS1 =
    L"About to Enter Simulation Mode or Changing Value|049Einschalten Simulationsmodus oder Veraendern des Werts";
const WText kS2 = L"About to Exit Simulation Mode|049Simulationsmodus wird abgeschaltet";
const WText kS3 = L"Simulation mode entered or Value changed|049Simulationsmode eingeschaltet oder Wert veraendert";
const WText kS4 = L"Simulation mode finished|049Simulationsmode abgeschaltet";

const WText kF1 =
    L"Returning fld dev to original output|fr|Rétablissement signal de sortie originel|de|Feldgerät zurück zu Original Ausgang|kt|fwi-rudodebaisuwo motono syuturyokuni modosimasu";
const WText kF2 =
    L"NOTE-Loop may be returned to automatic control|fr|NOTA- La boucle peut être remise en mode automatique|de|HINWEIS- Autom. Steuerg ev. wieder einschalten|kt|.b.NOTE - .e.ru-puwo o-tokonntoro-runi modositekudasai";
const WText kF3 =
    L"WARN-Remove loop from automatic control before sending. You may return loop to automatic control after sending.|fr|ATTENTION- Sortir la boucle du mode automatique avant de transmettre.|de|WARNUNG-Vor Senden die automatische Steuerung abschalten. Nach Senden autom. Steuerg. ev. wieder einschalten.|kt|.b.WARN - .e.de-tawo sousinnsurumaeni ru-puno o-tokonntoro-ruwo kaizyositekudasai. sousinnwo syuuryousitara ru-puwo o-tokonntoro-runi modositekudasai.";
// Shown instead of F2 when the device did not take the output out of fixed current mode (each segment
// fits the 60 characters of the display array).
const WText kF4 =
    L"WARN-Fld dev output may still be fixed. Check loop|fr|ATTENTION- Sortie peut-être encore fixe. Vérifier|de|WARNUNG-Ausgang evtl. noch fest. Kreis prüfen|kt|.b.WARN .e.syuturyokuha mada koteino kanouseigaarimasu";

// Positions of the simulation selections in variable_array.
constexpr std::int32_t kAnalogSimulationIndex = 23;
constexpr std::int32_t kFrequencySimulationIndex = 39;

// How often leave_fixed_current_mode asks the device to leave fixed current mode. Run as an abort method,
// no abort check can end its loop, so a device that keeps refusing would hold the host forever.
constexpr int kLeaveTries = 3;

}  // namespace

void enter_exit_current_simulation(Frame& f) {
  auto status = f.char_array(L"status", 3);
  auto& csimstat = f.integer(L"csimstat");
  auto& dummy = f.integer(L"dummy");
  auto& rt = f.obtain_runtime();

  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);
  csimstat = rt.IntValue(L"analog_simulation_select");
  f.acknowledge(csimstat != 0 ? kS1 : kS2);
  rt.AssignInt(L"variable_array_index", kAnalogSimulationIndex);
  dummy = f.send(kWriteArrayMember, status);
  f.delay(3, csimstat != 0 ? kS3 : kS4);
}

void enter_exit_frequency_simulation(Frame& f) {
  f.char_array(L"status", 3);
  auto& csimstat = f.integer(L"csimstat");
  auto& rt = f.obtain_runtime();

  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);
  csimstat = rt.IntValue(L"freq_simulation_select");
  f.acknowledge(csimstat != 0 ? kS1 : kS2);
  rt.AssignInt(L"variable_array_index", kFrequencySimulationIndex);
  f.send_command(kWriteArrayMember);
  f.delay(3, csimstat != 0 ? kS3 : kS4);
}

void leave_fixed_current_mode(Frame& f) {
  auto status = f.char_array(L"status", 3);
  f.identifiers(L"var_id", 1);
  auto disp_string1 = f.char_array(L"disp_string1", 60);
  auto& slen1 = f.integer(L"slen1");
  auto& rt = f.obtain_runtime();
  slen1 = 60;

  // The fixed current level 0 asks the device to leave fixed current mode.
  rt.AssignFloat(f.analog_value_name(435, 63, 69), 0);
  rt.SetHandling(0);
  rt.SetHandlingEx(0);
  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);

  // Repeated until the device accepts, at most kLeaveTries times. A try without an answer counts as a
  // refusal: the status array then holds nothing the device said.
  bool left = false;
  for (int tries = 0; !left && tries < kLeaveTries; ++tries) {
    f.store(disp_string1, kF1);
    f.delay(3, disp_string1);
    f.send(kFixedCurrent, status);
    if (rt.LastResult() == kNoAnswer) continue;
    const std::uint8_t code = status->Element(0);
    if (code != 0) f.display_response_status(kFixedCurrent, code);
    left = code == 0;
  }

  f.store(disp_string1, left ? kF2 : kF4);
  f.acknowledge(disp_string1);
}

void return_to_normal(Frame& f) {
  auto disp_string1 = f.char_array(L"disp_string1", 60);
  auto& slen1 = f.integer(L"slen1");
  f.obtain_runtime();
  slen1 = 60;

  f.store(disp_string1, kF2);
  f.acknowledge(disp_string1);
}

void warning_message(Frame& f) {
  auto disp_string1 = f.char_array(L"disp_string1", 126);
  auto& slen1 = f.integer(L"slen1");
  f.obtain_runtime();
  slen1 = 125;

  f.store(disp_string1, kF3);
  f.acknowledge(disp_string1);
}

}  // namespace component::methods::bodies
