// Name lookups a request meets, for the first, the last and a missing item of every kind, all in one run so
// their ratios mean something: the component's dispatch by name before it runs an item's procedure, and
// the host's lookups by name (its registry by name and kind, by name alone, and the kernel that item
// procedures call).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <type_traits>

#include "bench/component_folder.h"
#include "entry/item_index.h"  // the component's name index: the only line that knows where it lives
#include "qirhart/services/services.h"
#include "qirhart/session.h"

namespace {

// The component's kind codes, whichever enumeration it answers in: taken from its own lookup.
using ComponentKind = std::remove_cvref_t<decltype(*component::kind_of_item(std::wstring_view()))>;

struct Kind {
  const char* label;
  host::RefKind ref_kind;
};
constexpr std::array<Kind, 8> kKinds = {{
    {"variable", host::kVariableRef},
    {"command", host::kCommandRef},
    {"menu", host::kMenuRef},
    {"method", host::kMethodRef},
    {"refresh_relation", host::kRefreshRelationRef},
    {"unit_relation", host::kUnitRelationRef},
    {"array", host::kArrayRef},
    {"collection", host::kCollectionRef},
}};

enum class Place { kFirst, kLast, kMissing };
constexpr std::array<Place, 3> kPlaces = {Place::kFirst, Place::kLast, Place::kMissing};

const char* label(Place place) {
  switch (place) {
    case Place::kFirst: return "first";
    case Place::kLast: return "last";
    case Place::kMissing: return "missing";
  }
  return "";
}

// One session, initialised and with every item computed, shared by every lookup benchmark. It is never
// destroyed: tearing a session down at exit would race the platform's own static state for nothing.
qirhart::Session& shared_session() {
  static qirhart::Session* session = [] {
    auto* made = new qirhart::Session(qirbench::component_folder());
    made->initialise();
    made->compute_all();  // a kernel lookup then costs the lookup, not a first compute
    return made;
  }();
  return *session;
}

// The name a case asks for, and the component's code for the kind it is asked in.
struct Subject {
  host::WText name;
  ComponentKind component_kind{};
};

// First and last in registration order. A missing name is the last name with one character more, a
// character no item name has: a near miss, the dearest kind of miss for ordered and hashed tables alike.
bool find_subject(host::RefKind kind, Place place, Subject& subject, std::string& error) {
  const qirhart::Session::Item* first = nullptr;
  const qirhart::Session::Item* last = nullptr;
  for (const auto& item : shared_session().items()) {
    if (item.kind != kind) continue;
    if (!first) first = &item;
    last = &item;
  }
  if (!first) {
    error = "nothing of this kind is registered";
    return false;
  }
  const auto component_kind = component::kind_of_item(first->name);
  if (!component_kind) {
    error = "the component does not know its own item";
    return false;
  }
  subject.component_kind = *component_kind;
  subject.name = place == Place::kFirst ? first->name : last->name;
  if (place == Place::kMissing) subject.name += L'~';
  return true;
}

// Each benchmark checks first that its lookup answers as it should, so a figure never times a wrong answer.
bool check(benchmark::State& state, bool found, Place place) {
  if (found == (place != Place::kMissing)) return true;
  state.SkipWithError(found ? "a missing name was found" : "a registered name was not found");
  return false;
}

bool prepare(benchmark::State& state, const Kind& kind, Place place, Subject& subject) {
  std::string error;
  if (find_subject(kind.ref_kind, place, subject, error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// What DDDataModel's compute operations ask before they run an item's procedure.
void BM_ComponentLookup(benchmark::State& state, Kind kind, Place place) {
  Subject subject;
  if (!prepare(state, kind, place, subject)) return;
  if (!check(state, component::is_item_of_kind(subject.name, subject.component_kind), place)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(component::is_item_of_kind(subject.name, subject.component_kind));
  }
}

// The host's registry by name and kind: how the host finds the object it hands to a compute operation
// and checks the names an engineer gives, and what the kernel looks through.
void BM_RegistryLookup(benchmark::State& state, Kind kind, Place place) {
  Subject subject;
  if (!prepare(state, kind, place, subject)) return;
  qirhart::Session& session = shared_session();
  if (!check(state, session.item(subject.name, kind.ref_kind) != nullptr, place)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session.item(subject.name, kind.ref_kind));
  }
}

// The host's registry by name alone, in registration order: the search behind Session::compute and
// Session::computed, and behind the kernel's redirected elements and members.
void BM_RegistryLookupAnyKind(benchmark::State& state, Kind kind, Place place) {
  Subject subject;
  if (!prepare(state, kind, place, subject)) return;
  qirhart::Session& session = shared_session();
  if (!check(state, session.item(subject.name) != nullptr, place)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session.item(subject.name));
  }
}

// The kernel's lookup by reference, as an item procedure calls it; the kernel has one for these three kinds.
bool has_kernel_lookup(host::RefKind kind) {
  return kind == host::kVariableRef || kind == host::kArrayRef || kind == host::kCollectionRef;
}

host::Ptr<host::IObject> kernel_lookup(host::IKernel& kernel, host::RefKind kind,
                                       const host::Ptr<host::IItemRef>& ref) {
  switch (kind) {
    case host::kVariableRef: return kernel.Variable(ref);
    case host::kArrayRef: return kernel.Array(ref);
    case host::kCollectionRef: return kernel.Collection(ref);
    default: return nullptr;
  }
}

void BM_KernelLookup(benchmark::State& state, Kind kind, Place place) {
  Subject subject;
  if (!prepare(state, kind, place, subject)) return;
  qirhart::Session& session = shared_session();
  auto ref = qirhart::make_object<qirhart::ItemRef>(session.context());
  ref->Set(subject.name, kind.ref_kind);
  const host::Ptr<host::IItemRef> reference = ref;
  host::IKernel& kernel = *session.kernel();
  if (!check(state, kernel_lookup(kernel, kind.ref_kind, reference) != nullptr, place)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernel_lookup(kernel, kind.ref_kind, reference));
  }
}

// Registered family by family, each over every kind and place, so the output reads as one table per lookup.
[[maybe_unused]] const bool registered = [] {
  using Benchmark = void (*)(benchmark::State&, Kind, Place);
  const std::array<std::pair<const char*, Benchmark>, 3> families = {{
      {"BM_ComponentLookup", BM_ComponentLookup},
      {"BM_RegistryLookup", BM_RegistryLookup},
      {"BM_RegistryLookupAnyKind", BM_RegistryLookupAnyKind},
  }};
  auto name = [](const char* family, const Kind& kind, Place place) {
    return std::string(family) + "/" + kind.label + "/" + label(place);
  };
  for (const auto& [family, function] : families) {
    for (const Kind& kind : kKinds) {
      for (Place place : kPlaces) {
        benchmark::RegisterBenchmark(name(family, kind, place).c_str(), function, kind, place);
      }
    }
  }
  for (const Kind& kind : kKinds) {
    if (!has_kernel_lookup(kind.ref_kind)) continue;
    for (Place place : kPlaces) {
      benchmark::RegisterBenchmark(name("BM_KernelLookup", kind, place).c_str(), BM_KernelLookup, kind, place);
    }
  }
  return true;
}();

}  // namespace
