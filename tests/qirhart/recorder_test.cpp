// The record of host calls: the line format scripts and tests read, and what is left out of it.
#include <gtest/gtest.h>

#include "qirhart/objects/variable_objects.h"

namespace {

using qirhart::make_object;

// The tests need no session or component: objects made with this context write their calls to its
// recorder.
class Recording : public ::testing::Test {
 protected:
  qirhart::Context context = std::make_shared<qirhart::HostContext>();
  qirhart::Recorder& recorder = context->recorder;
};

TEST_F(Recording, FormatsEveryKindOfArgument) {
  auto variable = make_object<qirhart::Variable>(context);
  auto ref = make_object<qirhart::ItemRef>(context);
  auto type = make_object<qirhart::VariableType>(context);
  // The class flags are fetched before recording starts, so this call to Class() leaves no line in
  // the expected list.
  auto classes = variable->Class();
  recorder.start();
  ref->Set(L"a \"quoted\" \\ name \u00fc|de|\u00df", 0);
  variable->Reference(ref);
  variable->SetType(type);
  variable->SetType(nullptr);
  variable->Type();
  classes->Flag(2, host::kTrue);
  classes->Flag(3, host::kFalse);
  classes->Flag(4, 1);
  type->ScalingFactor(std::int16_t{1});
  type->ScalingFactor(1.0);
  type->MinValue(0, 0.08333);
  type->MaxValue(0, std::int32_t{16777215});
  type->MaxValue(1, host::Variant{});
  type->MaxValue(2, host::WText(L"x"));
  const auto lines = recorder.stop();

  // Object numbers are read from the objects instead of being written out, so the test does not
  // depend on how many objects the context made earlier.
  const std::vector<std::string> expected = {
      "IItemRef.Set(\"a \\\"quoted\\\" \\\\ name \u00fc|de|\u00df\", 0)",
      "IVariable.Reference(IItemRef#" + std::to_string(ref->id()) + ")",
      "IVariable.SetType(IVariableType#" + std::to_string(type->id()) + ")",
      "IVariable.SetType(null)",
      "IVariable.Type()",
      "IVariableClass.Flag(2, true)",
      "IVariableClass.Flag(3, false)",
      "IVariableClass.Flag(4, 1)",  // not a 16-bit Boolean true: shown as what it is
      "IVariableType.ScalingFactor(1)",
      "IVariableType.ScalingFactor(1.0)",
      "IVariableType.MinValue(0, 0.08333)",
      "IVariableType.MaxValue(0, 16777215)",
      "IVariableType.MaxValue(1, null)",
      "IVariableType.MaxValue(2, \"x\")",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Recording, NumbersObjectsInCreationOrderWithTheirParts) {
  auto first = make_object<qirhart::ItemRef>(context);
  auto variable = make_object<qirhart::Variable>(context);
  auto after = make_object<qirhart::ItemRef>(context);
  // The variable, its item view, its type and its class flags are created together.
  EXPECT_EQ(variable->id(), first->id() + 1);
  // A variable takes four numbers, its own and three for its parts. If first is 1, the variable is
  // 2, its parts are 3 to 5 and after is 6.
  EXPECT_EQ(after->id(), first->id() + 5);

  recorder.start();
  // The second call goes to the item view, so its line carries the name IItem although both calls
  // reach the same variable.
  variable->AsItem()->AsVariable();
  const auto lines = recorder.stop();
  EXPECT_EQ(lines, (std::vector<std::string>{"IVariable.AsItem()", "IItem.AsVariable()"}));
}

TEST_F(Recording, RecordsNothingWhenOffOrPaused) {
  auto ref = make_object<qirhart::ItemRef>(context);
  ref->Set(L"before", 0);
  recorder.start();
  {
    // The pause lasts until the closing brace, so this Set leaves no line and the call to Name()
    // after the block is recorded again.
    qirhart::Recorder::Pause pause(recorder);
    ref->Set(L"host's own", 0);
  }
  ref->Name();
  const auto lines = recorder.stop();
  ref->Set(L"after", 0);
  EXPECT_EQ(lines, std::vector<std::string>{"IItemRef.Name()"});
  // stop() hands over the lines and leaves the recorder empty; the Set made after it adds nothing.
  EXPECT_TRUE(recorder.lines().empty());
}

}  // namespace
