/*
 * Reads a pcap file whole into memory and walks it by offsets: packet records, then the HART-IP
 * messages inside each packet's TCP payload. Token-passing messages go through parse_frame, and
 * those that parse are collected in file order.
 */
#include "hart/capture_reader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <variant>

#include "hart/hart_ip.h"

namespace hart {

std::vector<CapturedFrame> frames_in_capture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto little = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  // The magic number is compared as little-endian, so a capture written in the other byte order is
  // refused too.
  if (bytes.size() < 24 || little(0) != 0xA1B2C3D4u) throw std::runtime_error(file.string() + " is no pcap file");
  std::vector<CapturedFrame> frames;
  for (std::size_t at = 24; at + 16 <= bytes.size();) {
    const std::size_t length = little(at + 8);
    const std::size_t packet = at + 16;
    at = packet + length;
    if (at > bytes.size()) break;
    // Ethernet (14 bytes), IPv4 (its header length), TCP (its data offset), then HART-IP messages.
    const std::size_t ip = packet + 14;
    const std::size_t tcp = ip + 4 * (bytes[ip] & 0x0F);
    std::size_t message = tcp + 4 * (bytes[tcp + 12] >> 4);
    while (message + ip::kHeaderSize <= at) {
      const std::size_t size = static_cast<std::size_t>(bytes[message + 6] << 8 | bytes[message + 7]);
      // A size below the header's, such as 0, would keep the walk from advancing. A message
      // running past its packet ends that packet, since segments are not joined.
      if (size < ip::kHeaderSize || message + size > at) break;
      if (bytes[message + 2] == ip::kTokenPassing) {
        ByteView pdu(bytes.data() + message + ip::kHeaderSize, size - ip::kHeaderSize);
        auto parsed = parse_frame(pdu);
        if (const auto* frame = std::get_if<Frame>(&parsed)) frames.push_back({*frame, pdu.size()});
      }
      message += size;
    }
  }
  return frames;
}

}  // namespace hart
