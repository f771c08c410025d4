// Reading a type library: one entry per line, words separated by blanks.
#include "platform/type_library.h"

#include <sstream>

#include "platform/component_entry.h"
#include "platform/platform.h"

namespace platform {
namespace {

// A line starting with these two blanks is an operation of the class above it.
constexpr std::string_view kIndent = "  ";

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream stream{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Carries a line and its number through the parsing steps so that each failure can quote both. It
// borrows the text, which must outlive the reader.
class LineReader {
 public:
  LineReader(std::size_t number, std::string_view line) : number_(number), line_(line) {}

  [[noreturn]] void fail(const std::string& expected) const {
    throw PlatformError("type library line " + std::to_string(number_) + " \"" + std::string(line_) + "\": expected " +
                        expected);
  }

  ParameterDescription parameter(std::string_view text) const {
    const auto words = words_of(text);
    if (words.size() != 3) fail("a parameter as DIRECTION TYPE NAME, not \"" + std::string(text) + "\"");
    if (words[0] != "in" && words[0] != "out" && words[0] != "inout") {
      fail("the direction in, out or inout, not \"" + words[0] + "\"");
    }
    return {words[0], words[1], words[2]};
  }

  // Splits at the first "(" and insists that ")" is the very last character, so even a trailing
  // blank is refused.
  OperationDescription operation(std::string_view text) const {
    const auto open = text.find('(');
    if (open == std::string_view::npos || !text.ends_with(')')) fail("RESULT NAME(PARAMETERS)");
    const auto head = words_of(text.substr(0, open));
    if (head.size() != 2) fail("a result type and an operation name before \"(\"");
    OperationDescription operation{head[0], head[1], {}};
    // Cuts off both parentheses: in "void Run(in long x)" open is 8 and the size 19, so 9
    // characters remain, "in long x".
    std::string_view list = text.substr(open + 1, text.size() - open - 2);
    // A blank list means no parameters; in the loop it would fail as a malformed one.
    if (words_of(list).empty()) return operation;
    for (;;) {
      const auto comma = list.find(',');
      // A trailing or doubled comma yields an empty piece, which parameter() rejects for not
      // having three words.
      operation.parameters.push_back(parameter(list.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      list = list.substr(comma + 1);
    }
    return operation;
  }

 private:
  std::size_t number_;
  std::string_view line_;
};

}  // namespace

// The pointer leads into `classes` and is no longer valid once that vector grows or the library is
// destroyed.
const ClassDescription* TypeLibrary::find_class(std::string_view class_name) const {
  for (const auto& description : classes) {
    if (description.name == class_name) return &description;
  }
  return nullptr;
}

TypeLibrary parse_type_library(std::string_view text) {
  TypeLibrary library;
  std::size_t number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Numbers the line before empty ones are skipped, so messages match the lines of the text.
    const LineReader reader(++number, line);
    // Only a line without any character is skipped; one made of blanks goes on and fails.
    if (line.empty()) continue;

    const auto words = words_of(line);
    // An empty name means the header has not been read yet. Words are never empty, so this branch
    // succeeds once at most.
    if (library.name.empty()) {
      if (words.size() != 3 || words[0] != "library") reader.fail("library NAME VERSION");
      library.name = words[1];
      library.version = words[2];
    } else if (line.starts_with(kIndent)) {
      if (library.classes.empty()) reader.fail("a class before its operations");
      // Operations belong to the class read last, which makes the order of lines significant.
      library.classes.back().operations.push_back(reader.operation(line.substr(kIndent.size())));
    } else {
      if (words.size() != 4 || words[0] != "class" || words[2] != ":") reader.fail("class NAME : INTERFACE");
      if (library.find_class(words[1])) reader.fail("each class once; " + words[1] + " came before");
      library.classes.push_back({words[1], words[3], {}});
    }
  }
  // Reached when the text has no lines or only empty ones.
  if (library.name.empty()) throw PlatformError("type library is empty: expected library NAME VERSION");
  return library;
}

// Gives nullopt only when this one resource is absent; a file that exports no resources at all
// makes load_resource throw, and malformed text makes the parser throw.
std::optional<TypeLibrary> load_type_library(const void* address_in_library) {
  const auto bytes = load_resource(address_in_library, kTypeLibraryResource, kTypeLibraryId);
  if (!bytes) return std::nullopt;
  return parse_type_library(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Reverses LineReader::operation with normal spacing: "void Run( in long x )" is read and written
// back as "void Run(in long x)".
std::string signature(const OperationDescription& operation) {
  std::string text = operation.result + " " + operation.name + "(";
  for (std::size_t i = 0; i < operation.parameters.size(); ++i) {
    const auto& parameter = operation.parameters[i];
    if (i > 0) text += ", ";
    text += parameter.direction + " " + parameter.type + " " + parameter.name;
  }
  return text + ")";
}

}  // namespace platform
