// The read plan on a device made for it: a command that carries several wanted values beats reading them
// one by one through the index map, the shortest command wins where one value is wanted, and each
// command (and index) is planned once.
#include "tools/qirhost/engine/read_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace qirtest {
namespace {

using hart::CommandDef;
using hart::DataItemDef;
using hart::Operation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Command 1 carries `a`; command 2 carries `a`, `b` and `c` (and a float nobody wants); command 3 wants a
// tag in its request; command 4 writes; command 144 carries one parameter per index (a to d) with its
// unit.
class PlannedDevice : public hart::Definitions {
 public:
  std::optional<CommandDef> command(int number, const hart::ValueStore& values) override {
    auto status = [](std::vector<DataItemDef> items) {
      items.insert(items.begin(), {DataItemDef::ref(L"response_code"), DataItemDef::ref(L"device_status")});
      return items;
    };
    switch (number) {
      case 1: return CommandDef{1, Operation::Read, L"one", {}, status({DataItemDef::ref(L"a")}), {}};
      case 2:
        return CommandDef{2,
                          Operation::Read,
                          L"three",
                          {},
                          status({DataItemDef::ref(L"a"), DataItemDef::ref(L"b"), DataItemDef::ref(L"c"),
                                  DataItemDef::ref(L"spare")}),
                          {}};
      case 3:
        return CommandDef{3, Operation::Read, L"by_tag", {DataItemDef::ref(L"tag")}, status({DataItemDef::ref(L"e")}),
                          {}};
      case 4: return CommandDef{4, Operation::Write, L"write", {}, status({DataItemDef::ref(L"e")}), {}};
      case 144: {
        const auto index = static_cast<int>(host::to_double(values.get(L"index")));
        const wchar_t* parameter = index < 4 ? kParameters[index] : L"";
        return CommandDef{144,
                          Operation::Read,
                          L"member",
                          {DataItemDef::ref(L"index", 0, true, true)},
                          status({DataItemDef::ref(L"index"), DataItemDef::ref(L"unit"), DataItemDef::ref(parameter)}),
                          {}};
      }
      default: return std::nullopt;
    }
  }
  std::optional<hart::VariableDef> variable(const std::wstring& name, const hart::ValueStore&) override {
    static const std::map<std::wstring, hart::VarType> kTypes = {{L"response_code", {hart::TypeKind::Enumerated, 1}},
                                                                 {L"device_status", {hart::TypeKind::BitEnumerated, 1}},
                                                                 {L"a", {hart::TypeKind::Unsigned, 1}},
                                                                 {L"b", {hart::TypeKind::Unsigned, 1}},
                                                                 {L"c", {hart::TypeKind::Unsigned, 1}},
                                                                 {L"d", {hart::TypeKind::Unsigned, 1}},
                                                                 {L"e", {hart::TypeKind::Unsigned, 1}},
                                                                 {L"spare", {hart::TypeKind::Float, 4}},
                                                                 {L"tag", {hart::TypeKind::PackedAscii, 8}},
                                                                 {L"index", {hart::TypeKind::Index, 1}},
                                                                 {L"unit", {hart::TypeKind::Enumerated, 1}}};
    auto type = kTypes.find(name);
    if (type == kTypes.end()) return std::nullopt;
    hart::VariableDef def;
    def.name = name;
    def.type = type->second;
    if (name == L"index") def.entries = {{0, L"a"}, {1, L"b"}, {2, L"c"}, {3, L"d"}};
    return def;
  }
  std::vector<int> command_numbers() override { return {1, 2, 3, 4, 144}; }

 private:
  static constexpr const wchar_t* kParameters[] = {L"a", L"b", L"c", L"d"};
};

// "command" or "command@index", in the plan's order.
std::vector<std::string> reads_of(const qirhost::ReadPlan& plan) {
  std::vector<std::string> reads;
  for (const auto& read : plan.reads) {
    std::string text = std::to_string(read.command);
    if (!read.index_variable.empty()) text += "@" + std::to_string(static_cast<int>(host::to_double(read.index)));
    reads.push_back(text);
  }
  return reads;
}

qirhost::ReadPlan plan(const std::vector<std::wstring>& wanted, hart::ValueStore& values) {
  PlannedDevice device;
  return qirhost::plan_reads(device, values, wanted);
}

TEST(ReadPlan, ACommandCarryingSeveralValuesBeatsTheIndexMap) {
  hart::ValueStore values;
  const auto planned = plan({L"a", L"b", L"c", L"d"}, values);
  EXPECT_THAT(reads_of(planned), ElementsAre("2", "144@3"));
  EXPECT_THAT(planned.reads[0].wanted, ElementsAre(L"a", L"b", L"c"));
  EXPECT_THAT(planned.reads[1].wanted, ElementsAre(L"d"));
  EXPECT_THAT(planned.unreadable, IsEmpty());
}

TEST(ReadPlan, OneValueGoesThroughTheShortestCommandThatCarriesIt) {
  hart::ValueStore values;
  EXPECT_THAT(reads_of(plan({L"a"}, values)), ElementsAre("1"));
  EXPECT_THAT(reads_of(plan({L"b"}, values)), ElementsAre("144@1"));
}

TEST(ReadPlan, NoShorterCommandForAValueTheLongerOneCarriesAnyway) {
  hart::ValueStore values;
  // Command 1 alone carries a more cheaply, but command 2 is needed for b and c anyway.
  EXPECT_THAT(reads_of(plan({L"a", L"b", L"c"}, values)), ElementsAre("2"));
}

TEST(ReadPlan, ValuesOnlyARequestWithDataOrAWriteCarriesAreUnreadable) {
  hart::ValueStore values;
  const auto planned = plan({L"e", L"no_such_value", L"d"}, values);
  EXPECT_THAT(reads_of(planned), ElementsAre("144@3"));
  EXPECT_THAT(planned.unreadable, ElementsAre(L"e", L"no_such_value"));
}

TEST(ReadPlan, TheIndexKeepsTheValueTheHostHeld) {
  hart::ValueStore values;
  values.set(L"index", std::int32_t{2});
  plan({L"b", L"d"}, values);
  EXPECT_EQ(values.get(L"index"), host::Variant(std::int32_t{2}));
  hart::ValueStore none;
  plan({L"b"}, none);
  EXPECT_FALSE(none.contains(L"index"));
}

TEST(ReadPlan, LineBytesCountPreamblesFramesAndData) {
  hart::ValueStore values;
  const auto planned = plan({L"a"}, values);
  ASSERT_EQ(planned.reads.size(), 1u);
  // Request: 5 preambles, delimiter, 5 address bytes, command, byte count, check byte; the reply the same
  // with two status bytes and a.
  EXPECT_EQ(planned.reads[0].line_bytes, 14u + 17u);
}

}  // namespace
}  // namespace qirtest
