// The HART frames in a capture that qirhost wrote with --pcap: every token-passing message of every TCP
// segment, in capture order, for tests and benchmarks that count what went over the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <variant>
#include <vector>

#include "hart/frame.h"
#include "hart/hart_ip.h"

namespace qirtest {

struct CapturedFrame {
  hart::Frame frame;
  std::size_t bytes = 0;  // the frame as HART-IP carries it: no preambles
};

inline std::vector<CapturedFrame> hart_frames_in_capture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto little = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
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
    while (message + hart::ip::kHeaderSize <= at) {
      const std::size_t size = static_cast<std::size_t>(bytes[message + 6] << 8 | bytes[message + 7]);
      if (size < hart::ip::kHeaderSize || message + size > at) break;
      if (bytes[message + 2] == hart::ip::kTokenPassing) {
        hart::ByteView pdu(bytes.data() + message + hart::ip::kHeaderSize, size - hart::ip::kHeaderSize);
        auto parsed = hart::parse_frame(pdu);
        if (const auto* frame = std::get_if<hart::Frame>(&parsed)) frames.push_back({*frame, pdu.size()});
      }
      message += size;
    }
  }
  return frames;
}

// Whether the capture holds a request of `command` yet (the file grows while the program runs: a capture
// not written far enough yet holds none).
inline bool requested_in_capture(const std::filesystem::path& capture, int command) {
  try {
    for (const auto& captured : hart_frames_in_capture(capture))
      if (captured.frame.type == hart::FrameType::Request && captured.frame.command == command) return true;
  } catch (const std::exception&) {
    // not written far enough yet
  }
  return false;
}

}  // namespace qirtest
