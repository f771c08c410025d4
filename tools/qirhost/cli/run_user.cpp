/*
 * Puts stop checks and waiting around another user interface, which does the actual asking.
 * Prompts test for a stop before they reach that user, and a misfit script answer counts as a stop
 * from then on. Delays share one wait, which tries the device's clock before the wall clock.
 */
#include "tools/qirhost/cli/run_user.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "tools/qirhost/engine/dialogue/host_phrases.h"

namespace qirhost {

bool RunUser::acknowledge(const host::WText& text) { return !stop_requested() && user_.acknowledge(text); }

bool RunUser::delay(std::int32_t seconds, const host::WText& text) {
  if (stop_requested()) {
    // Shown without the user's own delay, and true whatever the wait returns, so this pause is not
    // reported as cancelled.
    user_.show(text);
    pass(seconds, false);
    return true;
  }
  return user_.delay(seconds, text) && pass(seconds, true);
}

std::optional<std::int32_t> RunUser::select(const host::WText& text, const std::vector<host::WText>& options) {
  if (stop_requested()) return std::nullopt;
  return answered([&] { return user_.select(text, options); });
}

std::optional<host::Variant> RunUser::enter_value(const host::WText& text, const host::WText& variable,
                                                  const host::Variant& current, const host::WText& shown) {
  if (stop_requested()) return std::nullopt;
  return answered([&] { return user_.enter_value(text, variable, current, shown); });
}

bool RunUser::stop_requested() { return interruption_.requested() || script_error_ || input_ended(); }

// A script answer that fits no prompt cancels it: the run ends through its abort methods.
template <typename Ask>
auto RunUser::answered(Ask ask) -> decltype(ask()) {
  try {
    return ask();
  } catch (const qirhart::runtime::ScriptError& error) {
    // Nothing here clears this text, so later prompts come back cancelled without reaching the
    // user.
    script_error_ = error.what();
    return std::nullopt;
  }
}

bool RunUser::pass(std::int32_t seconds, bool cuttable) {
  if (seconds <= 0 || device_.let_time_pass(std::chrono::seconds(seconds))) return true;
  const bool countdown = ::isatty(STDERR_FILENO) == 1;
  bool waited = true;
  // A delay of 3 counts 3, 2, 1 in one-second waits; a wait that returns false ends the loop
  // early.
  for (std::int32_t left = seconds; left > 0 && waited; --left) {
    if (countdown) std::cerr << "\r\x1b[K  " << say(Phrase::kWaiting, language_, {std::to_string(left)}) << std::flush;
    waited = interruption_.wait(std::chrono::seconds(1), cuttable);
  }
  if (countdown) std::cerr << "\r\x1b[K" << std::flush;
  return waited;
}

}  // namespace qirhost
