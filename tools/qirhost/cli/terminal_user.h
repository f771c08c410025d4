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

namespace qirhost {

// What the engineer is told about the variable a value entry asks for, in the dialogue's language.
struct EntryFacts {
  enum class Kind { kNumber, kWholeNumber, kChoice, kText };
  std::string label;  // the variable's name is shown when it has none
  std::string unit;
  Kind kind = Kind::kNumber;
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::pair<std::int32_t, std::string>> choices;  // an enumeration's values and texts
};

// The facts of a variable under the values the run holds now; nothing for a variable the host does not know.
using EntryFactsSource = std::function<std::optional<EntryFacts>(const host::WText& variable)>;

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
  // The answer as a value of the variable, or why it is none.
  std::variant<host::Variant, std::string> entered(const std::string& line, const std::optional<EntryFacts>& facts);

  std::unique_ptr<AnswerLines> own_lines_;
  AnswerLines& in_;
  std::ostream& out_;
  DialogueSettings settings_;
};

}  // namespace qirhost
