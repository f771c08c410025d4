// The requests of a capture qirhost wrote with --pcap, and whether one it is still writing holds a request
// yet, for tests that act at a point of an exchange; the frames themselves are read by hart/capture_reader.h.
#pragma once

#include <exception>
#include <filesystem>
#include <vector>

#include "hart/capture_reader.h"

namespace qirtest {

// The commands the host sent, in order.
inline std::vector<int> requests_in(const std::filesystem::path& capture) {
  std::vector<int> commands;
  for (const auto& captured : hart::frames_in_capture(capture))
    if (captured.frame.type == hart::FrameType::Request) commands.push_back(captured.frame.command);
  return commands;
}

// Whether the capture holds a request of `command` yet (the file grows while the program runs: a capture
// not written far enough yet holds none).
inline bool requested_in_capture(const std::filesystem::path& capture, int command) {
  try {
    for (const auto& captured : hart::frames_in_capture(capture))
      if (captured.frame.type == hart::FrameType::Request && captured.frame.command == command) return true;
  } catch (const std::exception&) {
    // not written far enough yet
  }
  return false;
}

}  // namespace qirtest
