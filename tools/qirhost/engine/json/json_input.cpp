/*
 * Turns JSON text into a Json value and reads typed members out of such a value, throwing
 * JsonInputError where the input is wrong. read_json runs the library's event parser over a
 * BoundedBuilder, whose handlers put values into the innermost open container and return false to
 * stop the parse. The builder keeps the first failure with its path, and read_json throws it once
 * the parser has returned. The member functions share one lookup, which treats a missing member
 * and a null one alike, and check the type before they convert.
 */
#include "tools/qirhost/engine/json/json_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace qirhost {
namespace {

// One limit for three uses: quoted_input cuts after it, is_name takes no longer key bare, and path
// keeps this many characters of its beginning and half as many of its end.
constexpr std::size_t kShownCharacters = 40;

// Builds the document from the parser's events. Objects are filled by appending, which keeps reading
// linear (the ordered object's own insert looks for the key first); a set of each open object's keys
// finds a key named twice.
class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  BoundedBuilder(std::string_view text, std::size_t depth_limit) : text_(text), depth_limit_(depth_limit) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  // The parser's event interface asks for this handler, though JSON text has no binary values.
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& key) {
    Open& top = open_.back();
    // The insert copies the key, so it must come before the move below. On a repeat has_key is
    // still false, so the path names the object: {"a":{"b":1,"b":2}} fails at a, not at a.b.
    if (!top.keys.insert(key).second) return fail(path(), "the key " + quoted_input(key) + " is given twice");
    // The ordered object is a vector of pairs underneath. Appending to that base skips the
    // object's own search for the key, which is sound only because the set has just shown the key
    // to be new.
    auto& members = static_cast<Json::object_t::Container&>(top.container->get_ref<Json::object_t&>());
    // The null holds the place until place() overwrites the last member with the value read next.
    members.emplace_back(std::move(key), nullptr);
    top.has_key = true;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
    if (error_) return false;
    // 406: a number the lexer read that no double holds (1e999).
    if (error.id == 406) return fail(path(), "a number too large to be held (beyond 1.8e308)");
    std::string problem = position >= text_.size() ? "the text ends before the JSON does"
                          : std::string_view(error.what()).find("UTF-8") != std::string_view::npos
                              ? "a text that is not UTF-8"
                              : "syntax error";
    // The parser counts the character that showed the mistake as read.
    const std::size_t at = position > 0 ? position - 1 : 0;
    problem += " at line " + std::to_string(line_of(at)) + ", column " + std::to_string(column_of(at));
    return fail(path(), problem);
  }

  // Moves the document out, so it can be called once, after error() has been found empty.
  Json take() { return std::move(root_); }
  const std::optional<JsonInputError>& error() const { return error_; }

 private:
  struct Open {
    // Points into the parent container or at root_. It stays valid because new values go to the
    // innermost container alone: a parent's vector cannot grow, and so move its elements, while a
    // child is open.
    Json* container;
    std::unordered_set<std::string> keys;  // an object's
    bool has_key = false;                  // an object's member named, its value not yet read
  };

  // Where the next value goes; nullptr at the top.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& top = open_.back();
    if (top.container->is_array()) {
      auto& elements = top.container->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    auto& members = top.container->get_ref<Json::object_t&>();
    members.back().second = std::move(value);
    return &members.back().second;
  }

  bool put(Json value) {
    place(std::move(value));
    // The value is complete, so the object has no pending key. A mistake found before the next key
    // is then reported at the object itself.
    if (!open_.empty()) open_.back().has_key = false;
    return true;
  }

  bool open(Json container) {
    // Checked before the container is placed, so the path names the place it would have taken.
    // With a limit of 64, 64 containers may be open at once and the 65th is refused.
    if (open_.size() >= depth_limit_)
      return fail(path(), "nested deeper than " + std::to_string(depth_limit_) + " levels");
    // The parent must still be the innermost entry when the container is placed, so the push comes
    // after.
    Json* placed = place(std::move(container));
    open_.push_back({placed, {}, false});
    return true;
  }

  bool close() {
    open_.pop_back();
    // The container just closed was the parent's pending value. Its key stayed marked until now.
    if (!open_.empty()) open_.back().has_key = false;
    return true;
  }

  // The path to the value being read: each open object's last key, each open array's element.
  std::string path() const {
    std::string where;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      const Open& level = open_[i];
      const bool innermost = i + 1 == open_.size();
      if (level.container->is_array()) {
        // An outer array already holds the open child as its last element, hence count - 1; the
        // innermost has not yet got the element being read. In [1,[2,x]] the x is at [1][1].
        const std::size_t count = level.container->size();
        where += "[" + std::to_string(innermost ? count : count - 1) + "]";
      } else if (!innermost || level.has_key) {
        where = key_path(where, level.container->get_ref<const Json::object_t&>().back().first);
      }
    }
    // A path as deep as the limit is its beginning and its end.
    if (where.size() > 2 * kShownCharacters)
      where = where.substr(0, kShownCharacters) + "..." + where.substr(where.size() - kShownCharacters / 2);
    // A path over 80 characters comes out as 40 + 3 + 20 = 63. Its keys are printable ASCII by
    // now, so the cut splits no UTF-8 character.
    return where;
  }

  std::size_t line_of(std::size_t position) const {
    const auto end = text_.begin() + static_cast<std::ptrdiff_t>(std::min(position, text_.size()));
    return 1 + static_cast<std::size_t>(std::count(text_.begin(), end, '\n'));
  }
  std::size_t column_of(std::size_t position) const {
    const std::size_t at = std::min(position, text_.size());
    // Searching from at - 1 leaves a newline on the line it ends, as line_of does. At 0 there is
    // nothing before to search, and at - 1 would wrap around. Columns count bytes from 1.
    const std::size_t line_start = at == 0 ? std::string_view::npos : text_.rfind('\n', at - 1);
    return line_start == std::string_view::npos ? at + 1 : at - line_start;
  }

  bool fail(const std::string& where, const std::string& problem) {
    // The first failure stays. The false returned here is what the handlers pass on to stop the
    // parser.
    if (!error_) error_.emplace(where, problem);
    return false;
  }

  std::string_view text_;
  std::size_t depth_limit_;
  Json root_;
  std::vector<Open> open_;
  std::optional<JsonInputError> error_;
};

// The length of the UTF-8 character `text` begins with; 0 when it begins none.
std::size_t utf8_length(std::string_view text) {
  // `text` must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  // A byte below 0xc2 gives 0: ASCII, a continuation byte, or a lead that could only begin an
  // overlong form. Leads from 0xf5 on fall into the three-byte case here and are refused on the
  // next line.
  const std::size_t length = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
  if (lead >= 0xf5 || length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0;
  return length;
}

// Takes exactly one character that utf8_length has accepted. For the bytes c3 a9: 0xc3 & 0x1f is
// 3, 3 << 6 is 192, and 192 | 0x29 is 233, so U+00E9.
unsigned code_point(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  unsigned point = character.size() == 2 ? lead & 0x1f : character.size() == 3 ? lead & 0x0f : lead & 0x07;
  for (std::size_t i = 1; i < character.size(); ++i)
    point = (point << 6) | (static_cast<unsigned char>(character[i]) & 0x3f);
  return point;
}

bool is_name(std::string_view key) {
  // An empty key is no name, so that a message shows it as a pair of quotes instead of nothing.
  return !key.empty() && key.size() <= kShownCharacters && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

[[noreturn]] void wrong_kind(std::string_view key, const char* expected, const Json& found) {
  throw JsonInputError(quoted_input(key), std::string("expected ") + expected + ", found " + json_kind(found));
}

// The member, or nullptr when it is missing or null.
const Json* given(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // The pointer returned leads into `object`, so it is good only while that value lives and is not
  // changed.
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

JsonInputError::JsonInputError(const std::string& where, const std::string& problem)
    : BadInput(where.empty() ? problem : where + ": " + problem), where_(where), problem_(problem) {}

Json read_json(std::string_view text, std::size_t depth_limit) {
  BoundedBuilder builder(text, depth_limit);
  // The parser also refuses anything but white space after the document.
  const bool read = Json::sax_parse(text.begin(), text.end(), &builder);
  // The builder's error comes first because it knows the path and the problem; the plain one below
  // is for a parse that failed without leaving any.
  if (builder.error()) throw *builder.error();
  if (!read) throw JsonInputError("", "no JSON");
  return builder.take();
}

std::string quoted_input(std::string_view text) {
  std::string shown = "\"";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    // Tested only when another character follows, so a text of exactly 40 is shown whole, without
    // dots. An escape counts as the one character it stands for.
    if (characters == kShownCharacters) return shown + "...\"";
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
      ++i;
    } else if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
      ++i;
    } else {
      // A control character, or a character beyond ASCII (a terminal's escape, a mark that turns the line
      // around): shown by its code, never as itself; a byte that begins no UTF-8 character by its value.
      const std::size_t length = utf8_length(text.substr(i));
      // ASCII control characters come this way too, as utf8_length gives 0 for them: the byte 0x1b
      // is shown as \x1b.
      if (length == 0) {
        shown += fmt::format("\\x{:02x}", c);
        ++i;
      } else {
        shown += fmt::format("\\u{:04x}", code_point(text.substr(i, length)));
        i += length;
      }
    }
  }
  return shown + "\"";
}

std::string key_for_message(std::string_view key) { return is_name(key) ? std::string(key) : quoted_input(key); }

std::string key_path(const std::string& parent, std::string_view key) {
  // `parent` is a finished path and is not escaped again. The key "flow rate" under values gives
  // values."flow rate".
  return parent.empty() ? key_for_message(key) : parent + "." + key_for_message(key);
}

std::string json_kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "a text";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    // Signed, unsigned and floating-point numbers are three types to the library and one to the
    // reader of a message.
    default: return "a number";
  }
}

std::string found_text(const Json& found) {
  if (found.is_null()) return "null";
  if (found.is_string()) return "string " + quoted_input(found.get_ref<const std::string&>());
  if (found.is_structured()) return found.type_name();
  // From JSON text only booleans and numbers get this far, and their dump is short ASCII, as in
  // "boolean true".
  return std::string(found.type_name()) + " " + found.dump();
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (!member) return std::nullopt;
  if (!member->is_string()) wrong_kind(key, "a text", *member);
  return member->get<std::string>();
}

std::optional<double> number_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (!member) return std::nullopt;
  // Whole numbers pass as well and are converted; beyond 2^53 the double may be a rounded one.
  if (!member->is_number()) wrong_kind(key, "a number", *member);
  return member->get<double>();
}

std::optional<std::int64_t> whole_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (!member) return std::nullopt;
  // The library counts unsigned values as integers, so this must be tested first:
  // 9223372036854775808 would pass the next check and come out negative. INT64_MAX itself is
  // accepted.
  if (member->is_number_unsigned() && member->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    wrong_kind(key, "a whole number", *member);
  // A number written with a fraction or an exponent is held as floating point and refused, even
  // 5.0.
  if (!member->is_number_integer()) wrong_kind(key, "a whole number", *member);
  return member->get<std::int64_t>();
}

std::optional<bool> flag_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (!member) return std::nullopt;
  // No conversion from other types: 1 and "true" are refused.
  if (!member->is_boolean()) wrong_kind(key, "true or false", *member);
  return member->get<bool>();
}

const Json* object_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (member && !member->is_object()) wrong_kind(key, "an object", *member);
  return member;
}

const Json* array_member(const Json& object, std::string_view key) {
  const Json* member = given(object, key);
  if (member && !member->is_array()) wrong_kind(key, "an array", *member);
  return member;
}

}  // namespace qirhost
