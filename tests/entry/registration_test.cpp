// The eight initialisation operations: what the host's registry and lists receive, and the calls that
// register one item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "items/common/catalogue.h"
#include "platform/create.h"
#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using nlohmann::json;
using qirtest::utf8;

// Turns catalogue names into the UTF-8 JSON list that the host's dump is compared with. Starting
// from json::array() makes an empty catalogue give [] and not null, which would compare unequal.
json names_of(const std::vector<std::wstring_view>& names) {
  json list = json::array();
  for (auto name : names) list.push_back(utf8(std::wstring(name)));
  return list;
}

// Does the same as names_of for relations, whose catalogue entries carry a kind beside the name;
// the kind is left out here.
json relation_names() {
  json list = json::array();
  for (const auto& relation : component::relation_names()) list.push_back(utf8(std::wstring(relation.name)));
  return list;
}

// The registry as the host receives it when it runs the eight operations in their usual order.
json expected_registry() {
  json registry = json::array();
  // Appends one object per name, all with the same kind. Relations cannot use it, because their
  // two kinds alternate and each entry brings its own.
  auto add = [&](const std::vector<std::wstring_view>& names, int kind) {
    for (auto name : names) registry.push_back({{"name", utf8(std::wstring(name))}, {"kind", kind}});
  };
  add(component::variable_names(), 0);
  add(component::command_names(), 1);
  add(component::menu_names(), 2);
  add(component::method_names(), 4);
  for (const auto& relation : component::relation_names()) {
    registry.push_back({{"name", utf8(std::wstring(relation.name))}, {"kind", static_cast<int>(relation.kind)}});
  }
  // Arrays and collections come after the relations. With 141 variables, 29 commands, 32 menus, 13
  // methods and 17 relations before them, the first array stands at position 232.
  add(component::array_names(), 8);
  add(component::collection_names(), 9);
  return registry;
}

// The other tests build their expectations from these same catalogues, so the literal sizes anchor
// them. They add up to the registry's length: 141 + 29 + 32 + 13 + 17 + 4 + 3 = 239.
TEST(Catalogue, HoldsTheItemsOfEachKind) {
  EXPECT_EQ(component::variable_names().size(), 141u);
  EXPECT_EQ(component::command_names().size(), 29u);
  EXPECT_EQ(component::menu_names().size(), 32u);
  EXPECT_EQ(component::method_names().size(), 13u);
  EXPECT_EQ(component::relation_names().size(), 17u);
  // The three unit relations are those of kind 6 in the seam table below, at positions 215, 216
  // and 219.
  EXPECT_EQ(std::count_if(component::relation_names().begin(), component::relation_names().end(),
                          [](const auto& r) { return r.kind == host::kUnitRelationRef; }),
            3);
  EXPECT_EQ(component::array_names().size(), 4u);
  EXPECT_EQ(component::collection_names().size(), 3u);
}

class Registration : public ::testing::Test {
 protected:
  // Members are initialised in the order declared, so `host` has to stand before `in_call`, which
  // is made from it. Destruction runs the other way and ends `in_call` first.
  qirtest::TestHost host;
  const qirhart::ActiveContext in_call = host.in_call();  // the lists handed over are the host's
};

TEST_F(Registration, EveryItemIsRegisteredOnceInOrderUnderItsKind) {
  const json dump = host.dump();
  const json expected = expected_registry();
  ASSERT_EQ(dump["registry"].size(), 239u);
  // JSON arrays compare element by element in order, so an item registered twice, left out, moved
  // or given another kind fails here.
  EXPECT_EQ(dump["registry"], expected);
  EXPECT_EQ(dump["registry"].front()["name"], "unique_device_type_code");
  EXPECT_EQ(dump["registry"].back()["name"], "DTMData");
}

// Where one of a kind's tables ends and the next begins, and where the relations of both kinds alternate,
// the registry follows the device's definition.
TEST_F(Registration, TablesJoinWhereTheDeviceRegistersTheirItems) {
  // `position` counts from 0 over the whole registry, not within a kind. The first relation is at
  // 141 + 29 + 32 + 13 = 215, so a table that grows moves each seam after it.
  struct Seam {
    std::size_t position;
    const char* name;
    int kind;
  };
  const std::vector<Seam> seams = {
      {15, "analog_output_numbers_code", 0},      // the last code table
      {16, "response_code", 0},                   // the universal variables after the code tables
      {44, "dummy_menu_entry", 0},                // the last universal variable
      {45, "flow_value", 0},                      // the device's own variables
      {125, "system_options", 0},                 //
      {126, "variable_array_index", 0},           // the reserved and internal variables
      {140, "__QIR__InterfaceVersion", 0},        //
      {154, "write_final_assembly_number", 1},    // the last universal command
      {155, "write_pv_damping_value", 1},         // the common-practice commands
      {167, "burst_mode_control", 1},             //
      {168, "read_member_of_variable_array", 1},  // the device's own commands
      {215, "pv_unit_relation_0", 6},             // the relations of both kinds, as the device mixes them
      {216, "pulse_output_unit_relation", 6},
      {217, "unit_and_barrel_refresh", 5},
      {218, "us_conversion_code_relation", 5},
      {219, "length_unit_relation", 6},
      {220, "flow_range_switch_refresh", 5},
      {231, "epd_electrode_relation", 5},
  };
  const json registry = host.dump()["registry"];
  for (const auto& seam : seams) {
    // at() throws on a position past the end, so a registry that is too short fails the test
    // instead of being read out of range.
    EXPECT_EQ(registry.at(seam.position), (json{{"name", seam.name}, {"kind", seam.kind}})) << seam.position;
  }
}

// These two lists are separate from the registry: commands and relations are entered in both, and
// the order has to match the catalogue in each.
TEST_F(Registration, CommandsAndRelationsAreListedInOrder) {
  const json dump = host.dump();
  EXPECT_EQ(dump["command_list"], names_of(component::command_names()));
  EXPECT_EQ(dump["command_list"].size(), 29u);
  EXPECT_EQ(dump["relation_list"], relation_names());
  EXPECT_EQ(dump["relation_list"].size(), 17u);
}

using qirtest::object_number;
using qirtest::without_numbers;

// An item with its kind, so that the mixed relations and the items of a single kind can pass
// through the same test. The view does not own its text, so the catalogue's characters must
// outlive it.
struct Named {
  std::wstring_view name;
  int kind;
};

// The calls that register one item of each kind after its reference is set: list entry (commands and
// relations), stored reference, item view, registry.
std::vector<std::string> calls_after_set(int kind) {
  // `object` is the interface whose AsItem call follows; `listed_and_stored` holds the calls that
  // differ between kinds. Variables, for example, have a single Reference call, while commands
  // have a list entry and then Init.
  struct Steps {
    std::string object;
    std::vector<std::string> listed_and_stored;
  };
  // The object numbers are written as #n, the form that without_numbers leaves in a trace. A kind
  // without an entry, such as 3 or 7, makes at() throw.
  static const std::map<int, Steps> steps = {
      {0, {"IVariable", {"IVariable.Reference(IItemRef#n)"}}},
      {1, {"ICommand", {"INameList.Add(IItemRef#n)", "ICommand.Init(IItemRef#n, 0, 0)"}}},
      {2, {"IMenu", {"IMenu.Init(IItemRef#n)"}}},
      {4, {"IMethod", {"IMethod.Init(IItemRef#n)"}}},
      {5, {"IRefreshRelation", {"INameList.Add(IItemRef#n)", "IRefreshRelation.Init(IItemRef#n, 0, 0)"}}},
      {6, {"IUnitRelation", {"INameList.Add(IItemRef#n)", "IUnitRelation.Init(IItemRef#n, 0, 0)"}}},
      {8, {"IArray", {"IArray.Init(IItemRef#n)"}}},
      {9, {"ICollection", {"ICollection.Init(IItemRef#n)"}}},
  };
  // This is a copy, so appending the three common calls leaves the static table unchanged for the
  // next item.
  auto calls = steps.at(kind).listed_and_stored;
  calls.push_back(steps.at(kind).object + ".AsItem()");
  calls.push_back("IComponentModel.Registry()");
  calls.push_back("IItemRegistry.Add(IItem#n)");
  return calls;
}

// Gives each name the same kind and keeps the order, which the call sequence is later checked
// against.
std::vector<Named> named(const std::vector<std::wstring_view>& names, int kind) {
  std::vector<Named> items;
  for (auto name : names) items.push_back({name, kind});
  return items;
}

// Takes the kind from each relation, so that calls_after_set picks the refresh or the unit steps
// item by item.
std::vector<Named> named_relations() {
  std::vector<Named> items;
  for (const auto& relation : component::relation_names()) {
    items.push_back({relation.name, relation.kind});
  }
  return items;
}

// One parameter of the test below: an operation's name, the operation as a pointer to member, and
// the items it must register. The operations share one signature, so a single test body can call
// any of them.
struct KindRegistration {
  const char* operation;
  void (host::IDDDataModel::*init)(const host::IDDDataModel::Model&, const host::IDDDataModel::Names&,
                                   const host::IDDDataModel::Names&);
  std::vector<Named> items;
};

// googletest finds this by the argument's namespace and prints the operation's name in place of
// the parameter's raw bytes. It must stay in the namespace of KindRegistration.
void PrintTo(const KindRegistration& kind, std::ostream* out) { *out << kind.operation; }

class RegistrationCalls : public Registration, public ::testing::WithParamInterface<KindRegistration> {};

TEST_P(RegistrationCalls, FollowTheSameStepsForEveryItemInOrder) {
  const auto& kind = GetParam();
  auto commands = platform::create<host::INameList>();
  auto relations = platform::create<host::INameList>();
  // The outer parentheses are needed because a call binds tighter than `.*`. The two lists are
  // created before the trace starts, so their creation is not part of it.
  const auto calls = host.trace([&] { (host.model().*kind.init)(host.component_model(), commands, relations); });

  std::vector<std::string> expected;
  // Holds the index of each item's Set call. Commands take six calls each, so their blocks start
  // at 0, 6, 12 and so on; variables take five.
  std::vector<std::size_t> block_starts;
  for (const auto& item : kind.items) {
    block_starts.push_back(expected.size());
    // dump() adds the quotes and any escapes, giving for example
    // IItemRef.Set("read_unique_identifier", 1).
    expected.push_back("IItemRef.Set(" + json(utf8(std::wstring(item.name))).dump() + ", " + std::to_string(item.kind) +
                       ")");
    for (auto& call : calls_after_set(item.kind)) expected.push_back(call);
  }
  // This has to be a fatal check: the indexes below were counted in `expected` and are only valid
  // in `calls` when both have the same length.
  ASSERT_EQ(without_numbers(calls), expected);

  // A fresh object and a fresh reference per item; the object is made before its reference, and the
  // reference listed is the one stored.
  std::set<int> references;
  // Sets drop duplicates, so an object used for two items leaves a set smaller than the number of
  // items.
  std::set<int> items;
  for (std::size_t i = 0; i < block_starts.size(); ++i) {
    // A block ends where the next one starts, and the last one ends with the trace.
    const std::size_t end = i + 1 < block_starts.size() ? block_starts[i + 1] : calls.size();
    // The Set call shows no object number, so the reference is read from the call after it, which
    // names the reference for every kind in the table.
    const int reference = object_number(calls[block_starts[i] + 1], "IItemRef");
    for (std::size_t call = block_starts[i] + 1; call < end; ++call) {
      const int listed = object_number(calls[call], "IItemRef");
      // -1 stands for a call that names no reference, such as AsItem, and is passed over.
      if (listed != -1) {
        EXPECT_EQ(listed, reference) << calls[call];
      }
    }
    // The block's last call is IItemRegistry.Add, which names the item. Its number must be lower
    // than the reference's, as the item is created first.
    const int item = object_number(calls[end - 1], "IItem");
    EXPECT_LT(item, reference) << calls[block_starts[i]];
    references.insert(reference);
    items.insert(item);
  }
  EXPECT_EQ(references.size(), kind.items.size());
  EXPECT_EQ(items.size(), kind.items.size());
}

// Covers seven of the eight operations; InitEditDisplays registers nothing and has its own test.
// The lambda names each case after its operation, so these names must be unique and valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegistrationCalls,
    ::testing::Values(
        KindRegistration{"InitVariables", &host::IDDDataModel::InitVariables, named(component::variable_names(), 0)},
        KindRegistration{"InitCommands", &host::IDDDataModel::InitCommands, named(component::command_names(), 1)},
        KindRegistration{"InitMenus", &host::IDDDataModel::InitMenus, named(component::menu_names(), 2)},
        KindRegistration{"InitMethods", &host::IDDDataModel::InitMethods, named(component::method_names(), 4)},
        KindRegistration{"InitRelations", &host::IDDDataModel::InitRelations, named_relations()},
        KindRegistration{"InitArrays", &host::IDDDataModel::InitArrays, named(component::array_names(), 8)},
        KindRegistration{"InitCollections", &host::IDDDataModel::InitCollections,
                         named(component::collection_names(), 9)}),
    [](const auto& info) { return std::string(info.param.operation); });

// One spelled-out registration, so that the expected shape above is itself anchored.
TEST_F(Registration, ACommandIsListedBeforeItsReferenceIsStored) {
  auto commands = platform::create<host::INameList>();
  auto relations = platform::create<host::INameList>();
  auto calls = host.trace([&] { host.model().InitCommands(host.component_model(), commands, relations); });
  // resize would fill a shorter trace with empty strings, so the length is checked first. Six
  // calls are exactly one command's block.
  ASSERT_GE(calls.size(), 6u);
  calls.resize(6);
  EXPECT_EQ(without_numbers(calls),
            (std::vector<std::string>{R"(IItemRef.Set("read_unique_identifier", 1))", "INameList.Add(IItemRef#n)",
                                      "ICommand.Init(IItemRef#n, 0, 0)", "ICommand.AsItem()",
                                      "IComponentModel.Registry()", "IItemRegistry.Add(IItem#n)"}));
}

// Each operation is handed both lists, whichever kind it registers. After variables, menus and
// commands, only the 29 commands may be listed, and the relation list stays empty because
// InitRelations has not run.
TEST_F(Registration, OperationsListNothingInTheListsOfOtherKinds) {
  auto commands = platform::create<host::INameList>();
  auto relations = platform::create<host::INameList>();
  host.model().InitVariables(host.component_model(), commands, relations);
  host.model().InitMenus(host.component_model(), commands, relations);
  host.model().InitCommands(host.component_model(), commands, relations);
  EXPECT_EQ(commands->Count(), 29);
  EXPECT_EQ(relations->Count(), 0);
}

TEST_F(Registration, EditDisplaysRegisterNothing) {
  auto commands = platform::create<host::INameList>();
  auto relations = platform::create<host::INameList>();
  // An empty trace is stricter than an unchanged registry: the operation may not create, set or
  // list anything that the trace would record.
  EXPECT_THAT(host.trace([&] { host.model().InitEditDisplays(host.component_model(), commands, relations); }),
              ::testing::IsEmpty());
}

}  // namespace
