// JSON that comes from outside the host (a request's body, a data set file, a record read back from a
// database) is read here and nowhere else. The reader is bounded: no input makes the host recurse deeper
// than it allows, spend more than linear time, or take one of two values for a key named twice. Its
// messages say where (a key's path) and what went wrong, and never copy the input's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

// Every document the host reads nests a few levels (a data set three); the writers of these outputs
// recurse, so a document that nests deeper is refused where it is read.
inline constexpr std::size_t kJsonDepthLimit = 64;

// Input that is no JSON the host takes. `where` is the key's path ("values.flow_units.value", "" for the
// document itself); what() is "WHERE: PROBLEM", or the problem alone.
class JsonInputError : public BadInput {
 public:
  JsonInputError(const std::string& where, const std::string& problem);
  const std::string& where() const { return where_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string where_;
  std::string problem_;
};

// The document `text` holds. Throws JsonInputError for text that is no JSON (at line L, column C), a
// number beyond what a double holds, a key an object names twice, or nesting deeper than `depth_limit`.
Json read_json(std::string_view text, std::size_t depth_limit = kJsonDepthLimit);

// A text from the input as a message may show it: in quotes, escaped to printable ASCII, cut after 40
// characters ("\"\\u001b[2J...\"").
std::string quoted_input(std::string_view text);

// A key as a message's path names it: bare when it is a name (letters, digits, `_`, `-`), else quoted.
std::string key_for_message(std::string_view key);

// `parent.key`, or `key` at the top.
std::string key_path(const std::string& parent, std::string_view key);

// What a JSON value is, for "expected a number, found a text".
std::string json_kind(const Json& value);
// What a file holds where something else was expected, short enough for one message line and in printable
// ASCII: a text as quoted_input shows it, an object or an array by its kind alone ("string \"x\"",
// "number 64", "array").
std::string found_text(const Json& found);

// Members of a request's object by the JSON type they must have; a member that is missing or null is
// none. A member of another type throws JsonInputError naming it ("\"interval\": expected a number, found a
// text"). `object` itself must be an object or null.
std::optional<std::string> text_member(const Json& object, std::string_view key);
std::optional<double> number_member(const Json& object, std::string_view key);
std::optional<std::int64_t> whole_member(const Json& object, std::string_view key);
std::optional<bool> flag_member(const Json& object, std::string_view key);
// An object or an array member; nullptr when missing or null.
const Json* object_member(const Json& object, std::string_view key);
const Json* array_member(const Json& object, std::string_view key);

}  // namespace qirhost
