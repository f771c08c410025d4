// The HART frames of a capture PcapWriter wrote (hart/pcap.h), read back: every token-passing message of
// every TCP segment, in capture order, for whoever counts what went over the line (the tests, the
// benchmarks' line cost).
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "hart/frame.h"

namespace hart {

struct CapturedFrame {
  Frame frame;
  std::size_t bytes = 0;  // the frame as HART-IP carries it: no preambles
};

// Throws std::runtime_error for a file that is no pcap file; of a capture still being written, the frames
// of the packets written whole.
std::vector<CapturedFrame> frames_in_capture(const std::filesystem::path& file);

}  // namespace hart
