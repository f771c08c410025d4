// The method bodies, grouped by purpose (one source file per group).
#pragma once

#include "methods/frame.h"

namespace component::methods::bodies {

// Loop test.
void loop_test(Frame& f);
// DAC trim.
void dac_trim(Frame& f);
// Master reset.
void flow_master_reset(Frame& f);
// Output simulation and fixed-current methods.
void enter_exit_current_simulation(Frame& f);
void enter_exit_frequency_simulation(Frame& f);
void leave_fixed_current_mode(Frame& f);
void return_to_normal(Frame& f);
void warning_message(Frame& f);
// Counter resets and housekeeping.
void reset_totalizer_method(Frame& f);
void reset_batch_cycle_method(Frame& f);
void reset_configuration_changed_flag(Frame& f);  // __QIR__ResetCCFMethod
void give_update_notice(Frame& f);
void header_status_update(Frame& f);

}  // namespace component::methods::bodies
