/*
 * Prepares what audit records need from the options and the device. open_audit checks the user and
 * reason, then the store's location, before it opens and signs the store; it answers null when
 * auditing is off, so callers must allow for that. audit_device and sent_texts turn values the
 * host holds into the numbers and texts of a record.
 */
#include "tools/qirhost/engine/audit_options.h"

#include <charconv>

#include "host/values.h"
#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/audit/audit_who.h"

namespace qirhost {
namespace {

// Long enough for a work order and a sentence; a listing line stays a line.
constexpr std::size_t kLongestRecordText = 500;

std::optional<std::int64_t> held_number(const hart::ValueStore& values, const wchar_t* name) {
  const host::Variant value = values.get(name);
  if (!host::is_number(value)) return std::nullopt;
  return static_cast<std::int64_t>(host::to_double(value));
}

}  // namespace

// Counts bytes, not letters: 500 pass and 501 are refused, so 300 letters of two UTF-8 bytes each
// are too long. Nothing means accepted.
std::optional<std::string> record_text_refusal(const std::string& what, const std::string& text) {
  if (text.size() > kLongestRecordText)
    return what + " is longer than " + std::to_string(kLongestRecordText) + " bytes";
  // Unsigned, as a UTF-8 byte from 0x80 up would be negative in a signed char and pass for a
  // control character.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return what + " holds a control character (a line break, a tab): write it on one line";
  return std::nullopt;
}

store::Location record_location(const std::string& store_url, const std::string& audit_file,
                                const std::string& history_file) {
  store::Location where = store::choose_location(store_url, audit_file, history_file);
  if (!where.url.empty())
    if (auto refusal = store::url_refusal(where.url)) throw BadInput(*refusal);
  return where;
}

std::unique_ptr<store::Store> open_audit(const AuditOptions& options) {
  if (options.off) return nullptr;
  for (const auto& [what, text] : {std::pair{"--user", &options.user}, std::pair{"--reason", &options.reason}})
    if (auto refusal = record_text_refusal(what, *text)) throw BadInput(*refusal);
  auto trail = store::open_store(record_location(options.store, options.file), {store::Part::kAudit});
  trail->sign(audit::who_is_here(options.user));
  return trail;
}

audit::Device audit_device(const hart::ValueStore& values) {
  audit::Device device{held_number(values, L"manufacturer_id"),
                       held_number(values, L"device_type"),
                       held_number(values, L"device_id"),
                       {}};
  // Kept in a variable because the pointer from get_if points into it.
  const host::Variant tag_value = values.get(L"tag");
  if (const auto* tag = std::get_if<host::WText>(&tag_value); tag) {
    // Trailing spaces go: "TK-7  " becomes "TK-7", and a tag of spaces alone an empty text.
    std::string text = qirhart::utf8(*tag);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    device.tag = text;
  }
  return device;
}

std::string sent_text(const host::Variant& value, const std::optional<hart::VariableDef>& def) {
  if (host::is_empty(value)) return "";
  // Narrowed to float before printing: 0.1 as a float widens to the double 0.10000000149011612,
  // while to_chars on the float gives the shortest text that reads back the same, 0.1.
  if (def && def->type.kind == hart::TypeKind::Float && host::is_number(value)) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(host::to_double(value))).ptr;
    return std::string(text, end);
  }
  return qirhart::value_text(value);
}

std::map<std::wstring, std::string> sent_texts(const std::vector<hart::SentValue>& sent, hart::Definitions& definitions,
                                               const hart::ValueStore& values) {
  std::map<std::wstring, std::string> texts;
  // A name sent twice keeps its last value.
  for (const auto& [name, value] : sent) texts[name] = sent_text(value, definitions.variable(name, values));
  return texts;
}

}  // namespace qirhost
