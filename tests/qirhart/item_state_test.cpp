// The plain state of an item as the component filled it: references keep the difference between empty,
// never set and set; flags show only those set true; reading neither computes nor changes an item.
#include "qirhart/item_state.h"

#include <gtest/gtest.h>

#include "tests/qirhart/stand_in_component.h"

namespace {

using qirtest::StandInComponent;
using Kernel = host::IDDDataModel::Kernel;
using Model = host::IDDDataModel::Model;
using host::Ptr;

// The fixture registers one variable, flow, and one array, table, with fill procedures that write
// known values. Initialising the session registers both items but does not run the procedures, so
// a test decides by calling compute, or by leaving it out, whether it sees written values or an
// untouched item. The tests then read the item back through state_of and compare its fields.
class ItemState : public ::testing::Test {
 protected:
  ItemState() {
    // The flags are set out of order, and one is set false, so the expected {2, 7} shows both the
    // sorting and the dropping of 4. Handling(0) turns writing off and index 1 is left alone,
    // which is why readable stays true.
    component->variables = {{L"flow", [](const Kernel&, const Model&, const Ptr<host::IVariable>& v) {
                               v->Label(L"Flow");
                               v->Class()->Flag(7, host::kTrue);
                               v->Class()->Flag(2, host::kTrue);
                               v->Class()->Flag(4, host::kFalse);
                               v->Handling(0, host::kFalse);
                               v->SetValidity(host::kFalse);
                               auto type = v->Type();
                               // Index 1 is written before index 0, and with another type. The
                               // test expects 2.5 first and the 16-bit 9 second, so the order
                               // comes from the index and each value keeps its own type.
                               type->MaxValue(1, std::int16_t{9});
                               type->MaxValue(0, 2.5);
                             }}};
    component->arrays = {{L"table", [](const Kernel&, const Model&, const Ptr<host::IArray>& a) {
                            a->Elements(platform::create<host::IArrayElementList>());
                            auto set = platform::create<host::IArrayElement>();
                            set->Index(1);
                            set->Reference(StandInComponent::ref(L"flow", host::kVariableRef));
                            a->Elements()->Add(set, 0, 0);
                            auto never_set = platform::create<host::IArrayElement>();
                            never_set->Index(2);
                            // This reference exists but Set was not called on it, so it reads as a
                            // ref with neither name nor kind. The element with index 3 below gets
                            // no reference at all and reads as an empty ref.
                            never_set->Reference(platform::create<host::IItemRef>());
                            a->Elements()->Add(never_set, 0, 0);
                            auto empty = platform::create<host::IArrayElement>();
                            empty->Index(3);
                            a->Elements()->Add(empty, 0, 0);
                          }}};
    component->collections.clear();
    // The item lists have to be in place before this, because initialise walks them to register
    // the items.
    session = std::make_unique<qirhart::Session>(component, nullptr);
    session->initialise();
  }

  // Fatal assertions need a function that returns void, so this helper uses the non-fatal ones and
  // hands back a default State when the item is missing or of another kind. The test then fails
  // without reading an empty optional.
  template <class State>
  State state_of(const wchar_t* name) {
    auto state = qirhart::item_state(*session, name);
    EXPECT_TRUE(state);
    EXPECT_TRUE(state && std::holds_alternative<State>(*state));
    return state && std::holds_alternative<State>(*state) ? std::get<State>(*state) : State{};
  }

  std::shared_ptr<StandInComponent> component = std::make_shared<StandInComponent>();
  std::unique_ptr<qirhart::Session> session;
};

TEST_F(ItemState, ReferencesTellEmptyFromNeverSetFromSet) {
  session->compute(L"table");
  const auto table = state_of<qirhart::ArrayState>(L"table");
  ASSERT_EQ(table.elements.size(), 3u);
  const auto& set = table.elements[0].ref;
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, std::optional<host::WText>(L"flow"));
  EXPECT_EQ(set->kind, std::optional<std::int16_t>(host::kVariableRef));
  const auto& never_set = table.elements[1].ref;
  ASSERT_TRUE(never_set);
  EXPECT_FALSE(never_set->name);
  EXPECT_FALSE(never_set->kind);
  EXPECT_FALSE(table.elements[2].ref);
  EXPECT_EQ(table.elements[2].index, std::optional<std::int32_t>(3));
}

TEST_F(ItemState, VariableShowsTrueFlagsAscendingAndLimitsByIndex) {
  session->compute(L"flow");
  const auto flow = state_of<qirhart::VariableState>(L"flow");
  EXPECT_EQ(flow.label, std::optional<host::WText>(L"Flow"));
  EXPECT_EQ(flow.classes, (qirhart::TrueFlags{2, 7}));
  EXPECT_FALSE(flow.writable);
  EXPECT_TRUE(flow.readable);
  EXPECT_FALSE(flow.valid);
  EXPECT_FALSE(flow.edit_actions);
  ASSERT_TRUE(flow.type);
  ASSERT_EQ(flow.type->max_values.size(), 2u);
  EXPECT_EQ(flow.type->max_values[0].index, 0);
  EXPECT_EQ(flow.type->max_values[0].value, host::Variant(2.5));
  EXPECT_EQ(flow.type->max_values[1].index, 1);
  EXPECT_EQ(flow.type->max_values[1].value, host::Variant(std::int16_t{9}));
  EXPECT_TRUE(flow.type->min_values.empty());
  EXPECT_FALSE(flow.type->kind);
}

TEST_F(ItemState, ReadingComputesNothing) {
  const auto flow = state_of<qirhart::VariableState>(L"flow");
  EXPECT_FALSE(flow.label);
  EXPECT_TRUE(flow.classes.empty());
  // Indexing the map adds a zero for a missing name, so 0 means that the fill procedure did not
  // run.
  EXPECT_EQ(component->runs[L"flow"], 0);
  EXPECT_FALSE(session->item(L"flow")->computed);
}

TEST_F(ItemState, UnknownNameHasNoState) { EXPECT_FALSE(qirhart::item_state(*session, L"nothing")); }

}  // namespace
