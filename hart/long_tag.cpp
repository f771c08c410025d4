/*
 * Reads a device's long tag over any Link and turns it into UTF-8. read_long_tag() repeats the
 * request while replies are missing, foreign or damaged, and long_tag_text() decodes the first
 * good one. The result holds either the text or the reason of the last failed attempt.
 */
#include "hart/long_tag.h"

#include "hart/encoding.h"
#include "hart/hart_channel.h"
#include "hart/response_codes.h"
#include "hart/status.h"
#include "hart/universal_commands.h"

namespace hart {

namespace {

constexpr std::size_t kLongTagBytes = 32;

void append_utf8(std::string& out, std::uint8_t latin1) {
  if (latin1 < 0x80) {
    out += static_cast<char>(latin1);
  } else {
    // Two bytes hold the upper 2 and lower 6 bits: 0xE9 becomes 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (latin1 >> 6));
    out += static_cast<char>(0x80 | (latin1 & 0x3F));
  }
}

}  // namespace

std::optional<std::string> long_tag_text(ByteView data) {
  if (data.size() < kLongTagBytes) return std::nullopt;
  // Bytes past the 32nd are ignored. A tag of nothing but padding gives an empty string, which
  // still counts as read.
  std::size_t end = kLongTagBytes;
  while (end > 0 && (data[end - 1] == 0 || data[end - 1] == ' ')) --end;
  std::string text;
  for (std::size_t i = 0; i < end; ++i) append_utf8(text, data[i]);
  return text;
}

LongTag read_long_tag(Link& link, const Address& address, int tries) {
  Frame request;
  request.type = FrameType::Request;
  request.address = address;
  request.command = kReadLongTag;
  LongTag tag;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    LinkResult got = link.transact(request);
    if (!got.reply) {
      tag.why = exchange_failure(link, kReadLongTag, attempt, got, got.error);
      // The link has already done what a repeat could do, so the remaining tries are dropped.
      if (got.failure == LinkFailure::kLink) return tag;
      continue;
    }
    const Frame& reply = *got.reply;
    if (reply.type != FrameType::Reply || reply.command != kReadLongTag || !reply.address.same_device(address)) {
      tag.why = "the reply does not answer command 20";
      continue;
    }
    const int code = reply.response_code();
    // Tested before the response code, because with this flag set the value describes a
    // transmission error and not the device's verdict on the command.
    if (code & kCommError) {
      tag.why = "the device reported the communication error " + hex(static_cast<std::uint8_t>(code));
      continue;
    }
    if (is_error_code(code)) {
      const std::string meaning(generic_response_meaning(code));
      tag.why = "the device answered " + std::to_string(code) + (meaning.empty() ? "" : " \"" + meaning + "\"");
      // The device understood the command and refused it, so asking again is pointless.
      return tag;
    }
    tag.text = long_tag_text(reply.data());
    if (!tag.text) tag.why = "the reply is shorter than a long tag";
    return tag;
  }
  return tag;
}

}  // namespace hart
