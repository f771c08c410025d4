// Host objects as the component meets them: ordered lists, type entries, defaults of a new variable,
// item views and method character arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"

namespace {

using qirhart::make_object;

// Creates host objects directly with make_object and checks the rules the component relies on:
// where list elements land, how type entries are replaced and looked up, and what new variables,
// item views and character arrays answer. Objects are made with a shared HostContext, which also
// holds the values a variable reads through its reference. No component library is loaded here.
class HostObjects : public ::testing::Test {
 protected:
  qirhart::Context context = std::make_shared<qirhart::HostContext>();
};

// Adds three elements with the given `before` arguments and answers the list order as add positions.
template <class List, class Element, class Items>
std::vector<int> order_after_adds(const qirhart::Context& context, std::array<std::int32_t, 3> befores, Items items) {
  auto list = make_object<List>(context);
  // The raw pointers serve only to recognise the elements later; the list holds the elements
  // themselves.
  std::vector<const host::IObject*> added;
  for (std::int32_t before : befores) {
    auto element = make_object<Element>(context);
    added.push_back(element.get());
    list->Add(element, before, 0);
  }
  std::vector<int> order;
  for (const auto& element : items(*list)) {
    const host::IObject* object = element.get();
    // The distance from the start of added is the position at which the element was added, so {2,
    // 0, 1} means that the third one added now stands first.
    order.push_back(static_cast<int>(std::find(added.begin(), added.end(), object) - added.begin()));
  }
  return order;
}

TEST_F(HostObjects, OrderedListsInsertInFrontOnlyForBeforeOne) {
  struct Case {
    std::array<std::int32_t, 3> befores;
    std::vector<int> order;
  };
  // For {1, 0, 1}, element 0 goes in, element 1 is appended and element 2 goes in front, giving 2,
  // 0, 1. For {-1, 2, 0} no argument is 1, so all three are appended in the order they came.
  const Case cases[] = {
      {{1, 1, 1}, {2, 1, 0}},  // a command's data items: added last-first, read in frame order
      {{0, 0, 0}, {0, 1, 2}},  // array elements and menu entries: appended
      {{1, 0, 1}, {2, 0, 1}},
      {{-1, 2, 0}, {0, 1, 2}},  // only 1 means "in front"
  };
  for (const auto& c : cases) {
    // The extra parentheses are needed: the macro would otherwise split its arguments at the comma
    // between the template arguments.
    EXPECT_EQ((order_after_adds<qirhart::DataItemList, qirhart::DataItem>(
                  context, c.befores, [](const qirhart::DataItemList& l) { return l.items(); })),
              c.order);
    EXPECT_EQ((order_after_adds<qirhart::MenuItemList, qirhart::MenuItem>(
                  context, c.befores, [](const qirhart::MenuItemList& l) { return l.items(); })),
              c.order);
    EXPECT_EQ((order_after_adds<qirhart::ArrayElementList, qirhart::ArrayElement>(
                  context, c.befores, [](const qirhart::ArrayElementList& l) { return l.elements(); })),
              c.order);
  }
}

TEST_F(HostObjects, AddingAnEntryForAValueHeldReplacesItInPlace) {
  auto type = make_object<qirhart::VariableType>(context);
  auto first = make_object<qirhart::EnumValue>(context);
  auto other = make_object<qirhart::EnumValue>(context);
  auto replacement = make_object<qirhart::EnumValue>(context);
  type->AddEnumEntry(3, first);
  type->AddEnumEntry(5, other);
  type->AddEnumEntry(3, replacement);

  // Two entries remain after three additions, and value 3 keeps its first position with the new
  // object, so replacing does not change the order.
  ASSERT_EQ(type->entries().size(), 2u);
  EXPECT_EQ(type->entries()[0].first, 3);
  EXPECT_EQ(type->entries()[0].second, replacement);
  EXPECT_EQ(type->EnumEntry(3), replacement);

  auto bit = make_object<qirhart::BitEnumValue>(context);
  auto bit_again = make_object<qirhart::BitEnumValue>(context);
  type->AddBitEnumEntry(64, bit);
  type->AddBitEnumEntry(64, bit_again);
  // Bit entries have a list of their own, so the two enum entries added above do not count here.
  ASSERT_EQ(type->bits().size(), 1u);
  EXPECT_EQ(type->bits()[0].second, bit_again);
}

TEST_F(HostObjects, EnumEntryOfAValueNotHeldRaisesAHostError) {
  auto type = make_object<qirhart::VariableType>(context);
  type->AddEnumEntry(1, make_object<qirhart::EnumValue>(context));
  try {
    type->EnumEntry(2);
    FAIL() << "no error raised";
  } catch (const host::HostError& error) {
    // A missing value raises an error with a number instead of answering null, so callers cannot
    // simply test the result.
    EXPECT_EQ(error.number(), host::kNotFound);
  }
  // After clearing, even value 1, which was held before, raises the error.
  type->clear_entries();
  EXPECT_THROW(type->EnumEntry(1), host::HostError);
}

TEST_F(HostObjects, NewVariableHoldsAnEmptyTypeAndTheHostDefaults) {
  auto variable = make_object<qirhart::Variable>(context);
  // Type() answers the interface, and concrete reaches the implementing class, whose kind and
  // entries are checked below.
  auto* type = qirhart::concrete<qirhart::VariableType>(variable->Type());
  ASSERT_NE(type, nullptr);
  EXPECT_FALSE(type->kind());
  EXPECT_TRUE(type->entries().empty());
  EXPECT_EQ(variable->Validity(), host::kTrue);
  EXPECT_TRUE(variable->handling().empty());       // readable and writable until the component says otherwise
  EXPECT_TRUE(host::is_empty(variable->Value()));  // no reference yet: no value to answer

  auto ref = make_object<qirhart::ItemRef>(context);
  ref->Set(L"tag", host::kVariableRef);
  variable->Reference(ref);
  // The value is stored after the reference was set and is still found, so the variable looks it
  // up in the context when it is read.
  context->values.set(L"tag", host::WText(L"FT-101"));
  EXPECT_EQ(variable->Value(), host::Variant(host::WText(L"FT-101")));
}

TEST_F(HostObjects, ItemViewAnswersItsOwnItemOnlyAndKeepsItAlive) {
  auto array = make_object<qirhart::Array>(context);
  auto ref = make_object<qirhart::ItemRef>(context);
  ref->Set(L"unit_array", host::kArrayRef);
  array->Init(ref);
  host::Ptr<host::IItem> view = array->AsItem();
  EXPECT_EQ(view, array->AsItem());  // one view per item
  // Kept only to compare addresses. Once the last local pointer is dropped below, the view alone
  // has to keep the array alive.
  host::IArray* raw = array.get();
  array.reset();

  EXPECT_EQ(view->AsArray().get(), raw);
  EXPECT_EQ(view->Reference(), ref);
  // Asking a view for another kind of item answers null and raises no error.
  EXPECT_FALSE(view->AsVariable());
  EXPECT_FALSE(view->AsCollection());
  EXPECT_FALSE(view->AsCommand());
}

TEST_F(HostObjects, CharArrayKeepsEightBitCharactersUpToItsSize) {
  auto chars = make_object<qirhart::MethodCharArray>(context);
  chars->Size(5);
  chars->SetText(L"ab\u00e9\u4e2dxyz");
  // Size 5 leaves room for a, b, é, the fourth character and x, so y and z are cut off. The fourth
  // does not fit in eight bits and becomes a question mark.
  EXPECT_EQ(chars->Text(), L"ab\u00e9?x");
  EXPECT_EQ(chars->Element(2), 0xE9);
  // Valid indexes are 0 to 4 for size 5; both the size itself and a negative index raise an error.
  EXPECT_THROW(chars->Element(5), host::HostError);
  EXPECT_THROW(chars->Element(-1), host::HostError);
  chars->SetText(L"ok");
  EXPECT_EQ(chars->Text(), L"ok");
  // Element 4 held x from the longer text, so a shorter text must also clear what lies behind it.
  EXPECT_EQ(chars->Element(4), 0);
}

}  // namespace
