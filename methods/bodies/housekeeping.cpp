// Counter resets, clearing the configuration-changed flag, the edit notice and the status header.
#include "methods/bodies/bodies.h"
#include "methods/bodies/device_commands.h"

namespace component::methods::bodies {
namespace {

// A counter reset writes its request variable, set to 1, to the device through its position in
// variable_array.
struct CounterReset {
  const wchar_t* c1;  // before
  const wchar_t* c2;  // shown for 5 seconds before the request goes out
  const wchar_t* c3;  // after
  const wchar_t* request_variable;
  std::int32_t variable_array_index;
};

constexpr CounterReset kTotalizerReset{L"About to perform Totalizer Reset!|049Summenzaehler wird bald zurueckgesetzt!",
                                       L"Performing Totalizer reset now|049Summenzaehler wird jetzt zurueckgesetzt",
                                       L"Totalizer reset performed|049Summenzaehler zurueckgesetzt",
                                       L"flow_totalizer_reset", 81};

constexpr CounterReset kBatchCycleReset{
    L"About to perform batch cycle counter reset!|049Dosierzaehler wird bald zurueckgesetzt!",
    L"Performing batch cycle counter reset now|049Dosierzaehler wird jetzt zurueckgesetzt",
    L"Batch cycle counter reset performed|049Dosierzaehler zurueckgesetzt", L"reset_batch_cycles", 71};

// The device's answer is not examined: C3 follows whatever it said.
void reset_counter(Frame& f, const CounterReset& reset) {
  auto status = f.char_array(L"status", 3);
  f.identifiers(L"var_id", 1);
  auto& dummy = f.integer(L"dummy");
  auto& rt = f.obtain_runtime();

  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);
  f.acknowledge(reset.c1);
  f.delay(5, reset.c2);
  rt.AssignLong(reset.request_variable, 1);
  rt.AssignInt(L"variable_array_index", reset.variable_array_index);
  dummy = f.send(kWriteArrayMember, status);
  f.delay(3, reset.c3);
}

// Every device status bit except 0x40, the configuration-changed bit, marks the header.
constexpr std::int16_t kHeaderStatusBits = 0xBF;

}  // namespace

void reset_totalizer_method(Frame& f) { reset_counter(f, kTotalizerReset); }

void reset_batch_cycle_method(Frame& f) { reset_counter(f, kBatchCycleReset); }

// Success shows nothing; a refusal shows the response text.
void reset_configuration_changed_flag(Frame& f) {
  auto status = f.char_array(L"status", 3);
  auto& rt = f.obtain_runtime();

  rt.SetHandling(0);
  rt.SetHandlingEx(0);
  rt.SetMaskedHandling(255, 0);
  rt.SetMaskedHandlingEx(255, 0);
  f.send(kResetConfigurationChangeFlag, status);
  if (const std::uint8_t code = status->Element(0); code != 0) {
    f.display_response_status(kResetConfigurationChangeFlag, code);
  }
}

// The edit action of configuration variables: it only takes a runtime.
void give_update_notice(Frame& f) { f.obtain_runtime(); }

// The read action of device_status: condenses the device status and the last communication status into
// header_state and copies it to header_status, for the header menu. No prompt, no abort check.
void header_status_update(Frame& f) {
  auto& rt = f.obtain_runtime();
  const std::int16_t b = rt.IntValue(L"device_status");
  rt.AssignInt(L"header_state", 0);
  if ((b & kHeaderStatusBits) != 0) {
    rt.AssignInt(L"header_state", 1);
  } else if (rt.IntValue(L"__QIR__LASTCOMMUNICATIONSTATUS") != 0) {
    rt.AssignInt(L"header_state", 1);
  }
  rt.AssignVariable(L"header_status", L"header_state");
  rt.SaveValues();
}

}  // namespace component::methods::bodies
