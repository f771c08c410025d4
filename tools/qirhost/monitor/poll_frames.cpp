/*
 * Builds the request frames of a poll and reads fields out of the replies. Each reader checks for
 * an error code and for the length before it touches the data, and answers nothing when either
 * rules the reply out.
 */
#include "tools/qirhost/monitor/poll_frames.h"

#include "hart/encoding.h"
#include "hart/status.h"

namespace qirhost::monitor {

namespace {

hart::Frame request_to(const hart::Address& address, std::uint8_t command) {
  hart::Frame frame;
  frame.type = hart::FrameType::Request;
  frame.address = address;
  frame.command = command;
  return frame;
}

}  // namespace

hart::Frame identity_request(int polling_address) {
  return request_to(hart::Address::polling(static_cast<std::uint8_t>(polling_address)), 0);
}

bool refused(const hart::Frame& reply) {
  // A communication error (bit 7 of the first status byte) carries no data either.
  return (reply.response_code() & 0x80) != 0 || hart::is_error_code(reply.response_code());
}

std::optional<hart::Address> unique_address(const hart::Frame& identity_reply) {
  auto data = identity_reply.data();
  // The device id ends the part that is read: bytes 9, 10 and 11, hence at least 12 bytes.
  if (data.size() < 12 || refused(identity_reply)) return std::nullopt;
  return hart::Address::unique(data[1], data[2], hart::get_unsigned(data.subspan(9, 3)));
}

hart::Frame request(const hart::Address& address, std::uint8_t command) { return request_to(address, command); }

std::optional<std::array<std::uint8_t, 4>> specific_status(const hart::Frame& reply) {
  auto data = reply.data();
  if (refused(reply) || data.size() < 4) return std::nullopt;
  return std::array<std::uint8_t, 4>{data[0], data[1], data[2], data[3]};
}

std::optional<plant::DynamicValues> dynamic_values(const hart::Frame& reply) {
  auto data = reply.data();
  if (refused(reply) || data.size() < 4) return std::nullopt;
  plant::DynamicValues values;
  values.loop_current = hart::get_float(data.subspan(0, 4));
  for (std::size_t i = 0; i < values.variables.size(); ++i) {
    // Each variable takes five bytes after the current: one byte, then a four-byte float. A reply
    // of 14 bytes fills the variables at 4 and 9; the third would need 19, so the loop stops and
    // the rest stay empty.
    const std::size_t at = 4 + 5 * i;
    if (data.size() < at + 5) break;
    values.variables[i] = plant::DynamicValues::Value{data[at], hart::get_float(data.subspan(at + 1, 4))};
  }
  return values;
}

}  // namespace qirhost::monitor
