#include "qirhart/recorder.h"

#include <utility>

#include "qirhart/literals.h"
#include "qirhart/objects/host_object.h"
#include "qirhart/text.h"

namespace qirhart {

void Recorder::start() {
  lines_.clear();
  on_ = true;
}

std::vector<std::string> Recorder::stop() {
  on_ = false;
  return std::exchange(lines_, {});
}

void format_argument(std::string& out, std::int16_t value) { out += std::to_string(value); }
void format_argument(std::string& out, std::int32_t value) { out += std::to_string(value); }
void format_argument(std::string& out, std::uint8_t value) { out += std::to_string(value); }

// Doubles keep a decimal point (1.0), so a double is told apart from an integer of the same value.
void format_argument(std::string& out, double value) { out += number_literal(value); }

void format_argument(std::string& out, BoolArg value) {
  if (value.value == host::kTrue) {
    out += "true";
  } else if (value.value == host::kFalse) {
    out += "false";
  } else {
    out += std::to_string(value.value);
  }
}

void format_argument(std::string& out, const host::WText& text) { out += text_literal(utf8(text)); }

void format_argument(std::string& out, const host::Variant& value) {
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, host::Empty>) {
          out += "null";
        } else {
          format_argument(out, v);
        }
      },
      value);
}

// A local is shown by what it refers to: the character array object, the integer's value at the time of
// the call, or the identifier array's contents.
void format_argument(std::string& out, const host::LocalRef& local) {
  if (local.char_array) {
    format_object(out, local.char_array.get());
  } else if (local.integer) {
    out += std::to_string(*local.integer);
  } else if (local.identifiers) {
    format_argument(out, static_cast<host::VarIds>(local.identifiers));
  } else {
    out += "null";
  }
}

void format_argument(std::string& out, host::VarIds ids) {
  if (!ids) {
    out += "null";
    return;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < ids->size(); ++i) {
    if (i) out += ", ";
    out += std::to_string((*ids)[i]);
  }
  out.push_back(']');
}

void format_object(std::string& out, const host::IObject* object) {
  if (!object) {
    out += "null";
    return;
  }
  if (const auto* known = dynamic_cast<const HostObject*>(object)) {
    out += known->interface_name();
    out += '#';
    out += std::to_string(known->id());
    return;
  }
  out += "IObject#?";  // an object that is not the host's (for example the component's own)
}

}  // namespace qirhart
