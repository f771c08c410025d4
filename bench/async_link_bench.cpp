// The asynchronous HART-IP client: command 3 requests a second over N links on one thread, each link to a
// HART-IP server of its own (all serving one simulated device), next to the blocking client asking the same
// links in turn. Each round asks every link once and waits for all the answers. The heap the links and their
// open sessions took is counted too (the servers' side of the sessions included: they run in this process),
// for the note, never as a limit.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <asio.hpp>
#include <cstdlib>
#include <filesystem>

#include "hart/hart_ip_async_link.h"
#include "hart/hart_ip_server.h"
#include "sim/simulator.h"

namespace {

using namespace hart;

std::filesystem::path component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

// The heap in use: resident memory would hide what the links take in what earlier runs freed.
long heap_bytes() { return static_cast<long>(mallinfo2().uordblks); }

sim::Simulator& simulator() {
  static sim::Simulator s{component_folder()};
  return s;
}

// `count` servers of the simulated device on ports of their own.
struct Plant {
  std::vector<std::unique_ptr<HartIpServer>> servers;
  explicit Plant(int count) {
    for (int i = 0; i < count; ++i) {
      HartIpServerOptions options;
      options.port = 0;
      servers.push_back(std::make_unique<HartIpServer>(simulator().device(), options));
      servers.back()->listen();
      servers.back()->start();
    }
  }
  HartIpOptions client(std::size_t i, ip::Transport transport) const {
    HartIpOptions options;
    options.port = servers[i]->port();
    options.transport = transport;
    return options;
  }
};

Frame command3() { return {FrameType::Request, simulator().device().unique_address(), {}, 3, {}}; }

void AsyncLinksOnOneThread(benchmark::State& state, ip::Transport transport) {
  const int count = static_cast<int>(state.range(0));
  Plant plant(count);
  asio::io_context io;
  const long before = heap_bytes();
  std::vector<std::unique_ptr<HartIpAsyncLink>> links;
  for (int i = 0; i < count; ++i) links.push_back(std::make_unique<HartIpAsyncLink>(io, plant.client(i, transport)));
  const Frame request = command3();
  int failed = 0;
  auto round = [&] {
    int waiting = count;
    for (auto& link : links) {
      link->submit(request, [&](const LinkResult& result) {
        failed += !result.reply;
        if (--waiting == 0) io.stop();
      });
    }
    io.restart();
    io.run();
  };
  round();  // the sessions open before the clock runs
  state.counters["heap_bytes_per_link"] = static_cast<double>(heap_bytes() - before) / count;
  for (auto _ : state) round();
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["failed"] = failed;
  links.clear();
  io.restart();
  io.run_for(std::chrono::milliseconds(200));  // the sessions close
}

void BlockingLinksInTurn(benchmark::State& state, ip::Transport transport) {
  const int count = static_cast<int>(state.range(0));
  Plant plant(count);
  std::vector<std::unique_ptr<HartIpLink>> links;
  for (int i = 0; i < count; ++i) links.push_back(std::make_unique<HartIpLink>(plant.client(i, transport)));
  const Frame request = command3();
  int failed = 0;
  for (auto& link : links) failed += !link->transact(request).reply;
  for (auto _ : state) {
    for (auto& link : links) failed += !link->transact(request).reply;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["failed"] = failed;
}

BENCHMARK_CAPTURE(AsyncLinksOnOneThread, Tcp, ip::Transport::kTcp)
    ->RangeMultiplier(10)
    ->Range(1, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(AsyncLinksOnOneThread, Udp, ip::Transport::kUdp)
    ->RangeMultiplier(10)
    ->Range(1, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BlockingLinksInTurn, Tcp, ip::Transport::kTcp)
    ->RangeMultiplier(10)
    ->Range(1, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
