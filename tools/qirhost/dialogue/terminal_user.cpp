/*
 * Holds a method's dialogue as plain text: each prompt goes to the output stream, then one line
 * comes back through read_line. Prompts that need a valid answer ask again until they get one. A
 * missing line cancels: acknowledge gives false, select and enter_value give nothing.
 */
#include "tools/qirhost/dialogue/terminal_user.h"

#include <charconv>

#include "qirhart/text.h"
#include "qirhart/value_text.h"

namespace qirhost {

using qirhart::utf8;

// Prompts end without a newline, so the flush must come before the wait or the question could stay
// unseen in the buffer. Dropping one trailing '\r' lets CRLF input still match "a" or count as
// empty.
std::optional<std::string> TerminalUser::read_line() {
  out_.flush();
  auto line = in_.next();
  if (line && !line->empty() && line->back() == '\r') line->pop_back();
  return line;
}

bool TerminalUser::acknowledge(const host::WText& text) {
  out_ << utf8(text) << "\n[Enter] continue, [a] abort: ";
  auto line = read_line();
  return line && *line != "a";
}

bool TerminalUser::delay(std::int32_t, const host::WText& text) {
  out_ << utf8(text) << std::endl;
  return true;
}

std::optional<std::int32_t> TerminalUser::select(const host::WText& text, const std::vector<host::WText>& options) {
  out_ << utf8(text) << "\n";
  for (std::size_t i = 0; i < options.size(); ++i) out_ << "  " << i << ": " << utf8(options[i]) << "\n";
  for (;;) {
    out_ << "choice (0-" << options.size() - 1 << ", a to abort): ";
    auto line = read_line();
    if (!line || *line == "a") return std::nullopt;
    std::int32_t index = -1;
    auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), index);
    // The number must use up the whole line: "2x" parses as 2 but stops before the x, so it is
    // asked again, as is "3" with three options.
    if (error == std::errc() && end == line->data() + line->size() && index >= 0 &&
        index < static_cast<std::int32_t>(options.size())) {
      return index;
    }
  }
}

std::optional<host::Variant> TerminalUser::enter_value(const host::WText& text, const host::WText& variable,
                                                       const host::Variant& current, const host::WText& shown) {
  out_ << utf8(text) << "\n"
       << utf8(variable) << " [" << utf8(shown) << "] (3, 2.5 or \"text\"; empty keeps it; end of input aborts): ";
  for (;;) {
    auto line = read_line();
    if (!line) return std::nullopt;
    // The current value goes back as it is, without the parsing and the refusal check that typed
    // text must pass.
    if (line->empty()) return current;
    auto value = qirhart::parse_value(*line);
    if (!value) {
      out_ << "not a value; again: ";
    } else if (auto refusal = qirhart::runtime::entry_refusal(*value)) {
      out_ << *refusal << "; again: ";
    } else {
      return value;
    }
  }
}

void TerminalUser::show(const host::WText& text) { out_ << utf8(text) << std::endl; }

}  // namespace qirhost
