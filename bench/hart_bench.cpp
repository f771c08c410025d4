// HART on the wire: frame, HART-IP message and codec throughput, and whole exchanges with the simulated
// device (a full read of the parameter index map in process, and a read over HART-IP on loopback).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "hart/hart_channel.h"
#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "qirhart/session_definitions.h"
#include "sim/simulator.h"

namespace {

using namespace hart;
using qirhart::SessionDefinitions;

// An empty QIR_COMPONENT_DIR counts as unset, so the build's own folder is used then too.
std::filesystem::path component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

// The simulated device and the host's side, built once for the benchmarks that talk to it.
struct Rig {
  // Declaration order matters: members are destroyed in reverse, so the channel goes before the
  // link and codec it was built on, and those before the simulator and host.
  sim::Simulator simulator{component_folder()};
  qirhart::Session host{component_folder()};
  // Held by pointer because it is built from a session that has already been initialised, which
  // happens only in the constructor body; the codec and channel follow from it in turn.
  std::unique_ptr<SessionDefinitions> definitions;
  std::unique_ptr<Codec> codec;
  InProcessLink link{simulator.device()};
  std::unique_ptr<HartChannel> channel;
  Rig() {
    host.initialise();
    definitions = std::make_unique<SessionDefinitions>(host);
    codec = std::make_unique<Codec>(*definitions);
    channel = std::make_unique<HartChannel>(*codec, link);
    // Command 0 identifies the device, so this goes ahead of any other command on the channel; the
    // reply lands in the host's values.
    channel->exchange(0, host.values());
  }
};

// Built on the first call, which the callers make before their timed loop. They all share one
// value store, so what one benchmark writes there is still there for the next.
Rig& rig() {
  static Rig r;
  return r;
}

// Command 3's reply without its check byte: 12 mA; 27.1 m3/h; 1234.5 m3; 453 Hz.
const Bytes kReply = {0x86, 0xBE, 0x52, 0x12, 0x34, 0x56, 0x03, 0x15, 0x00, 0x00, 0x41, 0x40, 0x00, 0x00, 0x13,
                      0x41, 0xD8, 0xCC, 0xCD, 0x2B, 0x44, 0x9A, 0x50, 0x00, 0x26, 0x43, 0xE2, 0x80, 0x00};

void FrameEncode(benchmark::State& state) {
  // The parser expects a complete frame, so the check byte, computed over the 29 bytes of kReply,
  // is appended first.
  auto parsed = parse_frame([] {
    Bytes b = kReply;
    b.push_back(check_byte(b));
    return b;
  }());
  // Throws if the parse gave anything but a frame, so a bad sample cannot be timed.
  const Frame frame = std::get<Frame>(parsed);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Bytes out = encode_frame(frame, 5);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(FrameEncode);

void FrameDecodeStream(benchmark::State& state) {
  // 100 command 3 replies with preambles, as a serial line delivers them.
  Bytes frame;
  // 5 preambles, 29 bytes and the check byte make 35 bytes a frame, hence 3500 in the stream.
  frame.reserve(5 + kReply.size() + 1);
  frame.insert(frame.end(), 5, 0xFF);
  frame.insert(frame.end(), kReply.begin(), kReply.end());
  frame.push_back(check_byte(ByteView(kReply)));
  Bytes stream;
  for (int i = 0; i < 100; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
  for (auto _ : state) {
    // A new decoder each pass, so no leftover state carries over from the pass before.
    FrameDecoder decoder;
    decoder.feed(stream);
    int frames = 0;
    while (auto next = decoder.next()) frames += std::holds_alternative<Frame>(*next);
    // Results other than a Frame add nothing to the count, so a decoding error shows up here as
    // well as a missing frame.
    if (frames != 100) state.SkipWithError("frames lost");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100));
}
BENCHMARK(FrameDecodeStream);

// The largest datagram a sender can fill with the smallest messages (8192 keep-alives), cut into messages
// as the HART-IP server cuts each datagram it receives.
void HartIpDecodeFullDatagram(benchmark::State& state) {
  const Bytes keep_alive = ip::encode({{1, ip::kRequest, ip::kKeepAlive, 0, 1, 0}, {}});
  Bytes datagram;
  while (datagram.size() + keep_alive.size() <= 65536)
    datagram.insert(datagram.end(), keep_alive.begin(), keep_alive.end());
  const std::size_t expected = datagram.size() / keep_alive.size();
  for (auto _ : state) {
    ip::StreamDecoder decoder;
    decoder.feed(datagram);
    std::size_t messages = 0;
    while (auto next = decoder.next()) messages += std::holds_alternative<ip::Message>(*next);
    if (messages != expected) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * expected));
}
BENCHMARK(HartIpDecodeFullDatagram)->Unit(benchmark::kMicrosecond);

void CodecDecodeDynamicVariables(benchmark::State& state) {
  Rig& r = rig();
  auto command = r.codec->command(3, r.host.values());
  // Skips the delimiter, 5 address bytes, command and byte count (8 in all), leaving the 21 bytes
  // that the count 0x15 covers: two status bytes, then the data.
  ByteView counted = ByteView(kReply).subspan(8);
  for (auto _ : state) {
    Decoded decoded = r.codec->decode(command->reply, counted);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * command->reply.size()));
}
BENCHMARK(CodecDecodeDynamicVariables);

void CodecEncodeTagDescriptorDate(benchmark::State& state) {
  Rig& r = rig();
  // A store of its own, so the shared rig's values stay untouched.
  hart::ValueStore values;
  values.set(L"tag", host::WText(L"FT-101"));
  values.set(L"descriptor", host::WText(L"MAGMETER RACK"));
  values.set(L"date", host::WText(L"2024-06-15"));
  auto command = r.codec->command(18, values);
  for (auto _ : state) {
    Bytes out = r.codec->encode(command->request, values);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * command->request.size()));
}
BENCHMARK(CodecEncodeTagDescriptorDate);

// Every parameter of the index map read with command 144, each layout computed for its index by the host
// and by the device.
void ReadAllIndexedParameters(benchmark::State& state) {
  Rig& r = rig();
  auto index = r.definitions->variable(L"variable_array_index", r.host.values());
  for (auto _ : state) {
    for (const auto& [value, text] : index->entries) {
      // The index has to be in the store before the exchange, since the layout of command 144
      // depends on it. The last index stays set afterwards.
      r.host.values().set(L"variable_array_index", value);
      if (r.channel->exchange(144, r.host.values()).outcome.response_code != 0) state.SkipWithError("refused");
    }
  }
  state.counters["parameters"] = static_cast<double>(index->entries.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * index->entries.size()));
}
BENCHMARK(ReadAllIndexedParameters)->Unit(benchmark::kMillisecond);

void ReadPrimaryVariableOverHartIp(benchmark::State& state) {
  Rig& r = rig();
  HartIpServerOptions options;
  // Port 0 lets the system pick a free port, which is why the client asks the server for its port
  // only after listen().
  options.port = 0;
  HartIpServer server(r.simulator.device(), options);
  server.listen();
  server.start();
  HartIpOptions client;
  client.port = server.port();
  HartIpLink link(client);
  HartChannel channel(*r.codec, link);
  hart::ValueStore& values = r.host.values();
  // This channel is separate from the rig's, so it makes its own identification exchange, outside
  // the timed loop.
  channel.exchange(0, values);
  for (auto _ : state) {
    if (!channel.exchange(1, values).outcome.answered) state.SkipWithError("no answer");
  }
  // The client closes its end before the server stops.
  link.close();
  server.stop();
}
BENCHMARK(ReadPrimaryVariableOverHartIp)->Unit(benchmark::kMicrosecond);

}  // namespace
