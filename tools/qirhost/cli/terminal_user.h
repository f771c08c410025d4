// The engineer at a terminal as the user of a method run: prompts go to `out`, answers come line by line
// from `in`. An end of input, a stop, or the answer "a" cancels a prompt; an empty line keeps a variable's
// value. A refused answer is asked again with the reason; the host's own words are in the dialogue's
// language (English or German).
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "qirhart/runtime/user_interface.h"
#include "tools/qirhost/engine/dialogue/answer_lines.h"
#include "tools/qirhost/engine/dialogue/value_entry.h"

namespace qirhost {

struct DialogueSettings {
  std::string language = "en";
  EntryFactsSource facts;
};

class TerminalUser final : public qirhart::runtime::UserInterface {
 public:
  TerminalUser(std::istream& in, std::ostream& out, DialogueSettings settings = {})
      : own_lines_(std::make_unique<StreamLines>(in)), in_(*own_lines_), out_(out), settings_(std::move(settings)) {}
  TerminalUser(AnswerLines& in, std::ostream& out, DialogueSettings settings = {})
      : in_(in), out_(out), settings_(std::move(settings)) {}

  bool acknowledge(const host::WText& text) override;
  // Shows the pause's text; the run lets the time pass (the device needs it).
  bool delay(std::int32_t seconds, const host::WText& text) override;
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override;
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override;
  void show(const host::WText& text) override;

 private:
  std::optional<std::string> read_line();

  std::unique_ptr<AnswerLines> own_lines_;
  AnswerLines& in_;
  std::ostream& out_;
  DialogueSettings settings_;
};

}  // namespace qirhost
