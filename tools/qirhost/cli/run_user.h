// The user as a method run meets him: the dialogue at the terminal or the script of answers, with what the
// host does around them.
// - A stop (an interrupt, the end of the terminal's input, a script answer that fits no prompt) cancels the
//   prompts without asking; a pause begun after it is part of the way out (an abort method's) and is waited
//   in full, since the device needs it.
// - A script's pauses pass on the simulated device's clock at once, as they would have in real time, so
//   that the device has done what the pause waits for (a self test after a reset). Any other device keeps
//   the wall clock: the host waits, with a countdown when standard error is a terminal, and an interrupt
//   cuts the wait short.
#pragma once

#include <optional>
#include <string>

#include "qirhart/runtime/user_interface.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/engine/dialogue/answer_lines.h"
#include "tools/qirhost/engine/device_session.h"

namespace qirhost {

class RunUser final : public qirhart::runtime::UserInterface {
 public:
  // `terminal`: the lines the dialogue reads, when it reads the terminal.
  RunUser(UserInterface& user, DeviceSession& device, const Interruption& interruption,
          const DescriptorLines* terminal, std::string language = "en")
      : user_(user),
        device_(device),
        interruption_(interruption),
        terminal_(terminal),
        language_(std::move(language)) {}

  bool acknowledge(const host::WText& text) override;
  bool delay(std::int32_t seconds, const host::WText& text) override;
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override;
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override;
  void show(const host::WText& text) override { user_.show(text); }
  bool stop_requested() override;

  bool input_ended() const { return terminal_ && terminal_->ended(); }
  // The script's answer that did not fit its prompt, with why.
  const std::optional<std::string>& script_error() const { return script_error_; }

 private:
  template <typename Ask>
  auto answered(Ask ask) -> decltype(ask());
  bool pass(std::int32_t seconds, bool cuttable);

  UserInterface& user_;
  DeviceSession& device_;
  const Interruption& interruption_;
  const DescriptorLines* terminal_;
  std::string language_;  // of the countdown
  std::optional<std::string> script_error_;
};

}  // namespace qirhost
