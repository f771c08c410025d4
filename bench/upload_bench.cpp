// What `qirhost upload` costs on a HART line: the transactions it makes with the simulated device and the
// time their characters take at 1200 bit/s, next to the minimum (each command it needs once) and next to
// reading each value on its own (`qirhost read` of the same values). The figures are counters; the time
// the benchmark measures is the whole program's.
//
// Line time: 11 bit times a character (start, 8 data, odd parity, stop), 5 preambles before each frame
// (what HART starts with and the simulated device asks for), frames as captured. The line also turns
// around twice per transaction (request to reply, reply to the next request); the notes on the wire give
// no figure for that pause, so it is counted (`turnarounds`), not timed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"

namespace {

constexpr double kBitsPerCharacter = 11;
constexpr double kBitsPerSecond = 1200;
constexpr std::size_t kPreambles = 5;

struct LineCost {
  int transactions = 0;
  std::size_t characters = 0;
  double seconds() const { return static_cast<double>(characters) * kBitsPerCharacter / kBitsPerSecond; }
};

// The capture's request and reply pairs; with `once`, a request repeated (the same command with the same
// data) counts only the first time.
LineCost line_cost(const std::vector<qirtest::CapturedFrame>& frames, bool once) {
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

std::filesystem::path capture_file(const char* name) {
  return std::filesystem::temp_directory_path() / ("qir-upload-bench-" + std::to_string(::getpid()) + name);
}

// Runs qirhost with a capture; answers its frames and standard output.
std::vector<qirtest::CapturedFrame> captured_run(std::vector<std::string> args, std::string* out = nullptr) {
  const auto file = capture_file(".pcap");
  args.insert(args.end(), {"--pcap", file.string()});
  qirtest::ProgramRun run = qirtest::qirhost(args, 120);
  if (run.status != 0) throw std::runtime_error("qirhost " + args.front() + " failed: " + run.err);
  if (out) *out = run.out;
  auto frames = qirtest::hart_frames_in_capture(file);
  std::filesystem::remove(file);
  return frames;
}

void set_counters(benchmark::State& state, const std::string& prefix, const LineCost& cost) {
  state.counters[prefix + "transactions"] = cost.transactions;
  state.counters[prefix + "line_s"] = cost.seconds();
}

void UploadOnTheLine(benchmark::State& state) {
  std::string data_set;
  std::vector<qirtest::CapturedFrame> frames;
  std::vector<qirtest::CapturedFrame> each_frames;
  try {
    for (auto _ : state) frames = captured_run({"upload"}, &data_set);
    std::vector<std::string> each{"read"};
    const nlohmann::json values = nlohmann::json::parse(data_set)["values"];
    for (const auto& [name, value] : values.items()) each.push_back(name);
    each_frames = captured_run(each);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const LineCost upload = line_cost(frames, false);
  const LineCost minimum = line_cost(frames, true);
  const LineCost on_its_own = line_cost(each_frames, false);

  set_counters(state, "", upload);
  state.counters["turnarounds"] = 2.0 * upload.transactions;
  set_counters(state, "minimum_", minimum);
  state.counters["over_minimum_pct"] = 100.0 * (upload.seconds() - minimum.seconds()) / minimum.seconds();
  set_counters(state, "each_on_its_own_", on_its_own);
}
BENCHMARK(UploadOnTheLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
