// What a host pays to bring the component up and to ask it for every item once.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>

#include "bench/component_folder.h"
#include "qirhart/session.h"

namespace {

using qirbench::component_folder;

using InitOperation = void (host::IDDDataModel::*)(const host::IDDDataModel::Model&, const host::IDDDataModel::Names&,
                                                   const host::IDDDataModel::Names&);

// One initialisation operation on a fresh session each time; setting the session up and tearing it down
// are not timed.
void BM_Init(benchmark::State& state, InitOperation operation) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<qirhart::Session>(component_folder());
    const host::Ptr<host::INameList> commands = session->command_list();
    const host::Ptr<host::INameList> relations = session->relation_list();
    state.ResumeTiming();

    (session->model().*operation)(session->component_model(), commands, relations);

    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_Init, InitVariables, &host::IDDDataModel::InitVariables);
BENCHMARK_CAPTURE(BM_Init, InitCommands, &host::IDDDataModel::InitCommands);
BENCHMARK_CAPTURE(BM_Init, InitMenus, &host::IDDDataModel::InitMenus);
BENCHMARK_CAPTURE(BM_Init, InitEditDisplays, &host::IDDDataModel::InitEditDisplays);
BENCHMARK_CAPTURE(BM_Init, InitMethods, &host::IDDDataModel::InitMethods);
BENCHMARK_CAPTURE(BM_Init, InitRelations, &host::IDDDataModel::InitRelations);
BENCHMARK_CAPTURE(BM_Init, InitArrays, &host::IDDDataModel::InitArrays);
BENCHMARK_CAPTURE(BM_Init, InitCollections, &host::IDDDataModel::InitCollections);

// Every registered item computed once, in registration order, as the host's dump does; the items that
// procedures look up have been computed before, so each pass costs the same.
void BM_ComputeAllItems(benchmark::State& state) {
  qirhart::Session session(component_folder());
  session.initialise();
  session.compute_all();
  // An item whose request fails is a fault for the tests to show; the pass times the others.
  std::set<host::WText> failed;
  for (const auto& failure : session.failures()) failed.insert(failure.item);
  std::vector<host::WText> names;
  for (const auto& item : session.items()) {
    if (!failed.count(item.name)) names.push_back(item.name);
  }

  for (auto _ : state) {
    for (const auto& name : names) session.compute(name);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
  state.counters["items"] = static_cast<double>(names.size());
  state.counters["failed"] = static_cast<double>(failed.size());
}
BENCHMARK(BM_ComputeAllItems)->Unit(benchmark::kMicrosecond);

}  // namespace
