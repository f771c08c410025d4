// What finding one's way in the device costs on a HART line: `show menuObserveTrend` and `show` of the
// whole online view, and a method run (loop_test: 4 mA, then end), each against the whole-device upload the
// host used to make first (command 0, then every read command at every index: whole_device_upload.h).
// Counters, not times: exchanges and the line time at 1200 bit/s of the bytes on the wire; `before_` is
// identification plus that upload (plus, for the run, the method's own exchanges), `after_` what the
// program sends now.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "bench/component_folder.h"
#include "bench/line_cost.h"
#include "bench/whole_device_upload.h"
#include "hart/hart_channel.h"
#include "hart/universal_commands.h"
#include "qirhart/session_definitions.h"
#include "sim/simulator.h"

namespace {

using qirbench::LineCost;

// A link that counts what crosses it, as the frames go on a serial line.
class CountingLink final : public hart::Link {
 public:
  explicit CountingLink(hart::Link& inner) : inner_(inner) {}
  hart::LinkResult transact(const hart::Frame& request) override {
    hart::LinkResult result = inner_.transact(request);
    ++cost.transactions;
    cost.characters += hart::encode_frame(request, qirbench::kPreambles).size();
    if (result.reply) cost.characters += hart::encode_frame(*result.reply, qirbench::kPreambles).size();
    return result;
  }
  std::string describe() const override { return inner_.describe(); }
  LineCost cost;

 private:
  hart::Link& inner_;
};

// Identification and the whole-device upload, on the simulated device in this process.
LineCost whole_device_upload() {
  sim::Simulator simulator{qirbench::component_folder()};
  qirhart::Session host{qirbench::component_folder()};
  host.initialise();
  qirhart::SessionDefinitions definitions(host);
  hart::Codec codec(definitions);
  hart::InProcessLink device(simulator.device());
  CountingLink counted(device);
  hart::HartChannel channel(codec, counted);
  channel.exchange(hart::kReadUniqueIdentifier, host.values());
  qirbench::upload(channel, definitions, host.values());
  return counted.cost;
}

const LineCost& baseline() {
  static const LineCost cost = whole_device_upload();
  return cost;
}

void report(benchmark::State& state, const LineCost& before, const LineCost& after) {
  qirbench::set_line_counters(state, "before_", before);
  qirbench::set_line_counters(state, "after_", after);
}

void ShowTrendMenu(benchmark::State& state) {
  std::vector<hart::CapturedFrame> frames;
  try {
    for (auto _ : state) frames = qirbench::captured_run({"show", "menuObserveTrend"});
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  report(state, baseline(), qirbench::line_cost(frames));
}
BENCHMARK(ShowTrendMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

void ShowOnlineView(benchmark::State& state) {
  std::vector<hart::CapturedFrame> frames;
  try {
    for (auto _ : state) frames = qirbench::captured_run({"show"});
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  report(state, baseline(), qirbench::line_cost(frames));
}
BENCHMARK(ShowOnlineView)->Unit(benchmark::kMillisecond)->Iterations(3);

// The method's own exchanges: the frames of the commands its transcript names as sent, matched from the
// end of the capture (the host's reads come before and between them).
LineCost method_exchanges(const std::vector<hart::CapturedFrame>& frames, const std::string& transcript) {
  std::vector<int> sent;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto event = nlohmann::json::parse(line);
    if (event.value("event", "") == "send") sent.push_back(event["command"].get<int>());
  }
  LineCost cost;
  std::size_t next = sent.size();
  bool counting = false;
  for (auto it = frames.rbegin(); it != frames.rend() && next > 0; ++it) {
    if (it->frame.type == hart::FrameType::Reply) {
      counting = it->frame.command == sent[next - 1];
      if (counting) cost.characters += qirbench::kPreambles + it->bytes;
    } else if (it->frame.command == sent[next - 1]) {
      cost.characters += qirbench::kPreambles + it->bytes;
      ++cost.transactions;
      --next;
      counting = false;
    }
  }
  return cost;
}

void MethodRun(benchmark::State& state) {
  std::vector<hart::CapturedFrame> frames;
  std::string transcript;
  try {
    for (auto _ : state)
      frames =
          qirbench::captured_run({"run", "loop_test", "--answer", "0", "--answer", "3", "--transcript"}, &transcript);
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  LineCost before = baseline();
  before += method_exchanges(frames, transcript);
  report(state, before, qirbench::line_cost(frames));
}
BENCHMARK(MethodRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
