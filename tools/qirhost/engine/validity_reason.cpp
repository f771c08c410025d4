#include "tools/qirhost/engine/validity_reason.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/laid_over_values.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"

namespace qirhost {
namespace {

bool valid_now(qirhart::Session& host, const host::WText& name) {
  auto state = qirhart::computed_state<qirhart::VariableState>(host, name, host::kVariableRef);
  return !state || state->valid;
}

// The values an integer variable can hold: its type's size and signedness, narrowed by its first range.
struct IntegerSpan {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

std::optional<IntegerSpan> integer_span(const qirhart::TypeState& type) {
  if (!type.kind) return std::nullopt;
  const auto kind = static_cast<host::TypeKind>(*type.kind);
  if (kind != host::TypeKind::Integer && kind != host::TypeKind::Unsigned) return std::nullopt;
  const int bits = 8 * std::clamp<int>(type.size.value_or(4), 1, 4);
  IntegerSpan span = kind == host::TypeKind::Unsigned
                         ? IntegerSpan{0, (std::int64_t{1} << bits) - 1}
                         : IntegerSpan{-(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << (bits - 1)) - 1};
  if (!type.min_values.empty() && host::is_number(type.min_values.front().value))
    span.low = std::max<std::int64_t>(span.low, std::llround(host::to_double(type.min_values.front().value)));
  if (!type.max_values.empty() && host::is_number(type.max_values.front().value))
    span.high = std::min<std::int64_t>(span.high, std::llround(host::to_double(type.max_values.front().value)));
  span.high = std::min<std::int64_t>(span.high, std::numeric_limits<std::int32_t>::max());
  span.low = std::max<std::int64_t>(span.low, std::numeric_limits<std::int32_t>::min());
  if (span.low >= span.high) return std::nullopt;
  return span;
}

// "valid when amp_sw_rev is at least 30100": the bound of an integer that makes the variable valid, where
// it is valid at one end of the integer's span and not at the other; the bound is found by halving, as a
// threshold the component compares with. A rule of any other shape (one value, a window) is valid at
// neither end and is left unworded.
std::string integer_bound(qirhart::Session& host, const host::WText& name, const host::WText& dependency,
                          const qirhart::TypeState& type, const std::string& label, const std::string& language) {
  const auto span = integer_span(type);
  if (!span) return "";
  LaidOverValues trial(host.values());
  auto valid_at = [&](std::int64_t value) {
    host.values().set(dependency, host::Variant(static_cast<std::int32_t>(value)));
    return valid_now(host, name);
  };
  const bool at_low = valid_at(span->low);
  const bool at_high = valid_at(span->high);
  if (at_low == at_high) return "";
  // `valid` and `invalid` close in on each other until they are neighbours.
  std::int64_t valid = at_high ? span->high : span->low;
  std::int64_t invalid = at_high ? span->low : span->high;
  while (std::abs(valid - invalid) > 1) {
    const std::int64_t middle = invalid + (valid - invalid) / 2;
    (valid_at(middle) ? valid : invalid) = middle;
  }
  return say(at_high ? Phrase::kValidWhenAtLeast : Phrase::kValidWhenAtMost, language, {label, std::to_string(valid)});
}

}  // namespace

std::vector<host::WText> looked_up_values(qirhart::Session& host, const host::WText& name) {
  const hart::ValueStore held = host.values();
  auto& asked = host.context()->asked_missing;
  asked.clear();
  host.values() = hart::ValueStore{};
  try {
    host.compute(name);
  } catch (const std::exception&) {
    // what it asked before the failure is still what it depends on
  }
  host.values() = held;
  std::vector<host::WText> names;
  for (const auto& asked_name : asked)
    if (asked_name != name) names.push_back(asked_name);
  asked.clear();
  return names;
}

std::string why_not_valid(qirhart::Session& host, const host::WText& name, const std::string& language) {
  if (valid_now(host, name)) return "";
  const std::vector<host::WText> dependencies = looked_up_values(host, name);
  std::string labels;
  for (const auto& dependency : dependencies) {
    auto state = qirhart::computed_state<qirhart::VariableState>(host, dependency, host::kVariableRef);
    if (!state) continue;
    const std::string label = label_or_name(state->label, dependency, language);
    labels += (labels.empty() ? "" : ", ") + label;
    if (!state->type) continue;
    if (state->type->entries.empty()) {
      if (std::string bound = integer_bound(host, name, dependency, *state->type, label, language); !bound.empty())
        return bound;
      continue;
    }
    std::string making_valid;
    {
      LaidOverValues trial(host.values());
      for (const auto& entry : state->type->entries) {
        if (!entry.value) continue;
        host.values().set(dependency, *entry.value);
        if (!valid_now(host, name)) continue;
        const std::string text = text_in(entry.description, language);
        making_valid += (making_valid.empty() ? "" : say(Phrase::kOr, language)) +
                        (text.empty() ? std::to_string(*entry.value) : text);
      }
    }
    if (!making_valid.empty()) return say(Phrase::kValidWhen, language, {label, making_valid});
  }
  return labels.empty() ? "" : say(Phrase::kNotValidUnder, language, {labels});
}

}  // namespace qirhost
