/*
 * Turns the text options of the tools into calls on one simulated device, after building that
 * device from a clock, a value store and definitions that read the same store. An option is parsed
 * and checked in full before the device is called, so a malformed one throws std::invalid_argument
 * and changes nothing. Both `NAME=VALUE` paths, setting and writing, go through device_value,
 * which refuses computed values and values the type cannot carry. Command numbers, reply codes and
 * status bits share parse_number and its range of 0 to 255.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "qirhart/text.h"
#include "qirhart/value_text.h"

namespace sim {

namespace {

// A number of 0 to 255, decimal, or hexadecimal after "0x" where `hex_allowed`.
int parse_number(const std::string& text, const std::string& option, bool hex_allowed = false) {
  // The prefix is cut off here and the base chosen to match. Where hexadecimal is not allowed,
  // "0x10" stays whole, stoi stops after the "0", and the length check below refuses it.
  const bool hex = hex_allowed && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
  const std::string digits = hex ? text.substr(2) : text;
  std::size_t used = 0;
  int n = -1;
  try {
    n = std::stoi(digits, &used, hex ? 16 : 10);
  } catch (const std::exception&) {
    // stoi throws for text without a number and for one beyond int; n is then still -1, which the
    // check below refuses.
    used = 0;
  }
  // stoi skips leading blanks, takes a sign and stops at the first foreign character. Comparing
  // the length used refuses "12a" (2 of 3 characters), and testing the first character refuses "
  // 5" and "+5". The empty test has to come before digits[0] is read.
  if (digits.empty() || used != digits.size() || n < 0 || n > 255 ||
      !std::isxdigit(static_cast<unsigned char>(digits[0]))) {
    throw std::invalid_argument("bad device option \"" + option + "\"" +
                                (hex_allowed ? " (a number of 0 to 255, or 0x00 to 0xFF)" : ""));
  }
  return n;
}

// The whole numbers a variable of this type carries in its bytes (and the device keeps as 32-bit values).
std::pair<long long, long long> whole_number_range(const hart::VarType& type) {
  // A size of 0 or less counts as 4 bytes, and larger ones are cut to 4. An Integer of 2 bytes has
  // 16 bits and so runs from -32768 to 32767.
  const int bits = 8 * std::clamp(type.size > 0 ? type.size : 4, 1, 4);
  if (type.kind == hart::TypeKind::Integer) return {-(1LL << (bits - 1)), (1LL << (bits - 1)) - 1};
  // One unsigned byte gives 0 to 255. Four bytes would give 4294967295, cut to 2147483647 because
  // the value is kept as a signed 32-bit number. The shift by 32 needs the long long operand.
  return {0, std::min<long long>((1LL << bits) - 1, INT32_MAX)};
}

}  // namespace

// values_ points into the session's own store, so the session is made and initialised first, and
// the definitions and the device are then built on it.
Simulator::Simulator(const std::filesystem::path& component_folder, std::unique_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SteadyClock>()) {
  session_ = std::make_unique<qirhart::Session>(component_folder);
  session_->initialise();
  values_ = &session_->values();
  definitions_ = std::make_unique<qirhart::SessionDefinitions>(*session_);
  device_ = std::make_unique<Device>(*definitions_, *values_, *clock_);
}

// Members are initialised in the order the header declares them: own_values_ must stay ahead of
// values_ and definitions_, which both use it. The store is a copy of the factory values, so what
// is set on this device stays out of the others. session_ remains null.
Simulator::Simulator(SharedComponent& component, std::unique_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SteadyClock>()),
      own_values_(std::make_unique<hart::ValueStore>(component.factory_values())),
      values_(own_values_.get()),
      definitions_(component.definitions_for(*own_values_)) {
  device_ = std::make_unique<Device>(*definitions_, *values_, *clock_);
}

// Members go in reverse order of declaration: the device first, then the definitions, and only
// then the values, session and clock they refer to.
Simulator::~Simulator() = default;

namespace {

// Values the simulated device computes, with what drives them: a value set from outside would be
// overwritten at the next update, so setting one is refused with where to turn instead.
struct Computed {
  const wchar_t* name;
  const char* driven_by;
};
constexpr Computed kComputed[] = {
    {L"flow_value", "the simulated flow, the range values and flow_damping_value"},
    {L"flow_percent_range", "the flow value and the range values"},
    {L"flow_analog_value", "the percent of range, a fixed current or analog_simulation_select"},
    {L"flow_digital_value", "the percent of range and frequency_full_scale_value"},
    {L"flow_totalisator", "the flow over time"},
    {L"flow_range_status", "flow_range_switch and flow_range1_value"},
    {L"flow_unit_selected", "flow_units"},
    {L"pulse_output_unit_selected", "pulse_output_units"},
    {L"length_unit_selected", "length_units"},
    {L"write_protect", "customer_code and code_entry"},
    {L"flow_alarm_select", "flow_alarm_type"},
    {L"device_status",
     "the transmitter status bytes, a fixed current and a configuration change (force bits with --sim-status "
     "device_status=BITS)"},
    {L"response_code", "each command's outcome (use --sim-reply)"},
};

}  // namespace

void Simulator::apply_set(const std::string& assignment) {
  auto [name, value] = device_value(assignment);
  device_->set(name, value);
}

// Takes the same checks as apply_set, so a computed or unfitting value is refused here, before the
// device applies its rules for a host's write.
void Simulator::apply_write(const std::string& assignment) {
  auto [name, value] = device_value(assignment);
  device_->write(name, value);
}

std::pair<WText, Variant> Simulator::device_value(const std::string& assignment) {
  auto parsed = qirhart::parse_assignment(assignment);
  if (!parsed) throw std::invalid_argument("bad device value \"" + assignment + "\" (NAME=VALUE)");
  host::Variant value = parsed->value;
  for (const auto& computed : kComputed) {
    if (parsed->name == computed.name) {
      throw std::invalid_argument("the simulated device computes " + qirhart::utf8(parsed->name) + " from " +
                                  computed.driven_by + "; set those instead");
    }
  }
  // Looked up against the device's present values, since a definition can depend on them.
  auto def = definitions_->variable(parsed->name, *values_);
  if (!def) {
    throw std::invalid_argument("the simulated device has no value named " + qirhart::utf8(parsed->name) + " (in \"" +
                                assignment + "\")");
  }
  // The device keeps a value in the form its type travels as, and nothing its type cannot carry.
  if (host::is_number(value)) {
    const double number = host::to_double(value);
    if (def->type.kind == hart::TypeKind::Float) {
      if (!std::isfinite(number)) {
        throw std::invalid_argument("device value \"" + assignment + "\" is no finite number");
      }
      // The other branch, for types that are not Float, refuses 2.5 because it differs from its
      // floor, and 256 for one unsigned byte because it exceeds 255.
      value = number;
    } else if (auto [lowest, highest] = whole_number_range(def->type);
               !std::isfinite(number) || number != std::floor(number) || number < lowest || number > highest) {
      throw std::invalid_argument("device value \"" + assignment + "\" is no whole number " +
                                  qirhart::utf8(parsed->name) + " can hold (" + std::to_string(lowest) + " to " +
                                  std::to_string(highest) + ")");
    } else {
      // The range check above keeps the number within 32 signed bits, so the cast loses nothing.
      value = static_cast<std::int32_t>(number);
    }
  }
  return {parsed->name, value};
}

void Simulator::apply_reply(const std::string& option) {
  auto equals = option.find('=');
  if (equals == std::string::npos)
    throw std::invalid_argument("bad device option \"" + option + "\" (COMMAND=RC[,RC...])");
  int command = parse_number(option.substr(0, equals), option);
  std::vector<int> codes;
  std::string rest = option.substr(equals + 1);
  std::size_t start = 0;
  // With `<=` an empty list or a trailing comma still yields one empty piece, which parse_number
  // refuses. "34=3,8" gives 3, moves start to 2, then gives 8 and stops for want of a comma.
  while (start <= rest.size()) {
    auto comma = rest.find(',', start);
    codes.push_back(parse_number(rest.substr(start, comma - start), option));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  device_->force_replies(command, codes);
}

void Simulator::apply_silent(const std::string& option) { device_->set_silent(parse_number(option, option)); }

// The count of answers goes through the same parser as a command number, so it is at most 255.
void Simulator::apply_silent_after(const std::string& option) {
  device_->fall_silent_after(parse_number(option, option));
}

void Simulator::apply_fault(const std::string& option) {
  auto equals = option.find('=');
  // Without an equals sign the kind is empty and refused below, before the command is cut out at
  // that position.
  const std::string kind = equals == std::string::npos ? "" : option.substr(equals + 1);
  if (kind != "keep" && kind != "short")
    throw std::invalid_argument("bad device option \"" + option + "\" (COMMAND=keep or COMMAND=short)");
  device_->set_fault(parse_number(option.substr(0, equals), option),
                     kind == "keep" ? Device::Fault::kKeepsValues : Device::Fault::kShortReply);
}

void Simulator::apply_delay(const std::string& option) {
  auto equals = option.find('=');
  if (equals == std::string::npos)
    throw std::invalid_argument("bad device option \"" + option + "\" (COMMAND=MILLISECONDS)");
  int command = parse_number(option.substr(0, equals), option);
  std::size_t used = 0;
  long ms = -1;
  try {
    ms = std::stol(option.substr(equals + 1), &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // For "34=" stol throws and used equals the empty length, 0; only ms still being -1 refuses it.
  if (used != option.size() - equals - 1 || ms < 0 || ms > 60000) {
    throw std::invalid_argument("bad device option \"" + option + "\" (delay of 0 to 60000 ms)");
  }
  device_->set_delay(command, std::chrono::milliseconds(ms));
}

std::pair<WText, std::uint8_t> Simulator::status_bits(const std::string& option) {
  auto equals = option.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw std::invalid_argument("bad device option \"" + option + "\" (NAME=BITS)");
  }
  const int bits = parse_number(option.substr(equals + 1), option, true);
  return {qirhart::wide(option.substr(0, equals)), static_cast<std::uint8_t>(bits)};
}

void Simulator::apply_status(const std::string& option) {
  auto [name, bits] = status_bits(option);
  device_->force_status_bits(name, bits);
}

void Simulator::apply_status_clear(const std::string& option) {
  auto [name, bits] = status_bits(option);
  device_->clear_status_bits(name, bits);
}

}  // namespace sim
