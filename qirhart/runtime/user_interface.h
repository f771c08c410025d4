// How the method runtime meets the user: a dialogue with a person, or a script of answers.
//
// Texts arrive in the chosen language with "%0" already replaced. Every prompt can be cancelled (the user
// pressing Abort); a cancelled prompt answers false or nothing.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/values.h"
#include "qirhart/value_text.h"

namespace qirhart::runtime {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  virtual bool acknowledge(const host::WText& text) = 0;
  // Shows the text for the pause; a script records it without waiting.
  virtual bool delay(std::int32_t seconds, const host::WText& text) = 0;
  // The 0-based index of the chosen option.
  virtual std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) = 0;
  // A new value for the variable; `current` is its value now, `shown` that value in its display format.
  // Each answer is checked with entry_refusal: a person is told why and asked again, a script fails.
  virtual std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                                   const host::Variant& current, const host::WText& shown) = 0;
  // A message that asks for nothing (a response code or status bit text).
  virtual void show(const host::WText& text) = 0;
  // The user asked to stop the run outside any prompt (an interrupt, the end of the terminal's input). The
  // body then ends at its next abort check, and its abort methods' acknowledgements go on by themselves.
  virtual bool stop_requested() { return false; }
};

// Why a value entered at the value entry prompting now does not fit its variable; nothing when it fits.
using EntryCheck = std::function<std::optional<std::string>(const host::Variant&)>;

// The runtime sets the check of a value entry for the time of the prompt on the prompting thread, so that
// it reaches the user however a tool wraps it (a user that passes prompts on to another).
class EntryCheckScope {
 public:
  explicit EntryCheckScope(EntryCheck check);
  ~EntryCheckScope();
  EntryCheckScope(const EntryCheckScope&) = delete;
  EntryCheckScope& operator=(const EntryCheckScope&) = delete;

 private:
  EntryCheck outer_;
};

// The check of the entry prompting now; nothing outside a value entry.
std::optional<std::string> entry_refusal(const host::Variant& value);

// A script answers for the user: selections and value entries take the answers in order (a selection
// its 0-based option index, a value entry the value in the command line's value forms); the prompt
// numbered `cancel_at` (1-based, counting acknowledgements, delays, selections and value entries alike)
// is cancelled, and so is a selection or value entry that finds no answer left. Delays are not waited.
class ScriptedUser final : public UserInterface {
 public:
  // An enumeration's entries, whose texts and unit symbols answer a value entry as their codes do.
  using EntriesOf = std::function<EntryTexts(const host::WText& variable)>;
  // Why the host refuses the answer `typed`, read as `value`, where the variable takes it (the limits a
  // person at the prompt is held to); nothing when the host takes it.
  using HostCheck = std::function<std::optional<std::string>(const host::WText& variable, const std::string& typed,
                                                             const host::Variant& value)>;

  explicit ScriptedUser(std::vector<std::string> answers, std::optional<int> cancel_at = std::nullopt,
                        EntriesOf entries_of = {}, HostCheck host_check = {})
      : answers_(std::move(answers)),
        cancel_at_(cancel_at),
        entries_of_(std::move(entries_of)),
        host_check_(std::move(host_check)) {}

  bool acknowledge(const host::WText& text) override;
  bool delay(std::int32_t seconds, const host::WText& text) override;
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override;
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override;
  void show(const host::WText&) override {}

  int prompts() const { return prompts_; }
  std::size_t answers_left() const { return answers_.size() - next_; }

 private:
  bool cancel_this_prompt();
  const std::string* next_answer();

  std::vector<std::string> answers_;
  std::size_t next_ = 0;
  std::optional<int> cancel_at_;
  EntriesOf entries_of_;
  HostCheck host_check_;
  int prompts_ = 0;
};

// An answer in the script that does not fit its prompt (a selection index that is not one of the options,
// a value entry that is not in the value forms or that its variable does not accept).
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qirhart::runtime
