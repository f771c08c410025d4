// What exchanges cost on a HART line at 1200 bit/s, counted from frames: transactions and the time their
// characters take. 11 bit times a character (start, 8 data, odd parity, stop), 5 preambles before each
// frame (what HART starts with and the simulated device asks for). The line also turns around twice per
// transaction; the notes on the wire give no figure for that pause, so it is counted, not timed.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "hart/capture_reader.h"

namespace qirbench {

inline constexpr double kBitsPerCharacter = 11;
inline constexpr double kBitsPerSecond = 1200;
inline constexpr std::size_t kPreambles = 5;

struct LineCost {
  int transactions = 0;
  std::size_t characters = 0;  // preambles included
  double seconds() const { return static_cast<double>(characters) * kBitsPerCharacter / kBitsPerSecond; }
  LineCost& operator+=(const LineCost& other) {
    transactions += other.transactions;
    characters += other.characters;
    return *this;
  }
};

// The capture's request and reply pairs; with `once`, a request repeated (the same command with the same
// data) counts only the first time.
inline LineCost line_cost(const std::vector<hart::CapturedFrame>& frames, bool once = false) {
  LineCost cost;
  std::set<std::pair<int, hart::Bytes>> seen;
  bool counting = false;
  for (const auto& captured : frames) {
    if (captured.frame.type == hart::FrameType::Request) {
      auto data = captured.frame.data();
      counting = !once || seen.insert({captured.frame.command, hart::Bytes(data.begin(), data.end())}).second;
      if (counting) ++cost.transactions;
    }
    if (counting) cost.characters += kPreambles + captured.bytes;
  }
  return cost;
}

// Runs the qirhost program built beside the benchmarks (which finds its component beside itself) with a
// capture of its exchanges; answers the frames, and its standard output in `out`. Standard error goes
// where the benchmark's goes.
inline std::vector<hart::CapturedFrame> captured_run(std::vector<std::string> args, std::string* out = nullptr) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("qir-bench-" + std::to_string(::getpid()) + "-" + args.front() + ".pcap");
  args.insert(args.end(), {"--pcap", file.string()});
  std::string command = "'" QIRHOST_PROGRAM "'";
  for (const auto& arg : args) command += " '" + arg + "'";  // no argument holds a quote
  std::FILE* program = ::popen(command.c_str(), "r");
  if (!program) throw std::runtime_error("cannot start " QIRHOST_PROGRAM);
  std::string printed;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, program)) > 0;) printed.append(buffer, n);
  const int status = ::pclose(program);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("qirhost " + args.front() + " failed");
  if (out) *out = printed;
  auto frames = hart::frames_in_capture(file);
  std::filesystem::remove(file);
  return frames;
}

inline void set_line_counters(benchmark::State& state, const std::string& prefix, const LineCost& cost) {
  state.counters[prefix + "exchanges"] = cost.transactions;
  state.counters[prefix + "line_s"] = cost.seconds();
}

}  // namespace qirbench
