// The host calls a command request makes, in order: the transaction's lists are given before they are
// filled, items are built last first and each is complete before it is added, failed lookups are
// written to the log and the item is still added.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using qirtest::TestHost;
using Lines = std::vector<std::string>;

// Object numbers depend on everything created before; response-code descriptions are checked elsewhere
// and shown here by their English text only.
Lines english_shapes(const Lines& calls) {
  static const std::regex languages(R"(\|fr\|.*"\))");
  Lines out;
  for (const auto& call : qirtest::without_numbers(calls, ""))
    out.push_back(std::regex_replace(call, languages, "\")"));
  return out;
}

Lines trace_command(TestHost& host, const std::wstring& name) {
  return english_shapes(host.trace(
      [&] {
        auto command = host.command(name);
        host.model().ComputeCmdAttrs(host.kernel(), host.component_model(), name, command);
      },
      name));
}

Lines plain(const std::string& variable) {
  return {"IDataItem.Kind(1)", "IItemRef.Set(\"" + variable + "\", 0)", "IDataItem.Reference(IItemRef#)",
          "IDataItem.Mask(0)", "IDataItemList.Add(IDataItem#, 1, 0)"};
}

Lines pv_member(const std::string& member, const Lines& failure = {}) {
  Lines lines = {"IDataItem.Kind(1)",        "IItemRef.Set(\"dynamic_variables\", 8)",
                 "IKernel.Array(IItemRef#)", "IArray.AsItem()",
                 "IItem.AsArray()",          "IKernel.ArrayElement(IArray#, 1)"};
  if (failure.empty()) {
    lines.insert(lines.end(), {"IItem.AsCollection()", "IKernel.CollectionMember(ICollection#, \"" + member + "\")",
                               "IItem.Reference()", "IItemRef.Kind()", "IDataItem.Reference(IItemRef#)"});
  } else {
    lines.insert(lines.end(), failure.begin(), failure.end());
    lines.push_back("IDataItem.Reference(null)");
  }
  lines.insert(lines.end(), {"IDataItem.Mask(0)", "IDataItemList.Add(IDataItem#, 1, 0)"});
  return lines;
}

Lines response_code(int value, int type, const std::string& english) {
  return {"IResponseCode.Value(" + std::to_string(value) + ")", "IResponseCode.Type(" + std::to_string(type) + ")",
          "IResponseCode.Description(\"" + english + "\")", "IResponseCode.Help(\"\")",
          "IResponseCodeList.Add(IResponseCode#)"};
}

Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Lines read_pv(const Lines& value, const Lines& units) {
  return join(
      {{"ICommand.Number(1)", "ICommand.Operation(0)", "ITransaction.Number(0)", "ITransaction.Request(IDataItemList#)",
        "ITransaction.Reply(IDataItemList#)"},
       value,
       units,
       plain("device_status"),
       plain("response_code"),
       {"ICommand.Transactions()", "ITransactionList.Add(ITransaction#)", "ICommand.ResponseCodes(IResponseCodeList#)"},
       response_code(0, 0, "No specific error"),
       response_code(6, 6, "Field device specific error"),
       response_code(8, 2, "Update fail"),
       response_code(16, 4, "Access restricted")});
}

TEST(CommandTrace, ReadPv) {
  TestHost host;
  EXPECT_EQ(trace_command(host, L"read_pv"), read_pv(pv_member("DIGITAL_VALUE"), pv_member("DIGITAL_UNITS")));
}

// A missing element is written to the log right after the element lookup and again after the (skipped)
// member lookup; the item is then completed with an empty reference.
TEST(CommandTrace, ReadPvWithoutElementOne) {
  TestHost host;
  host.redirect_element(L"dynamic_variables", 1, L"");
  auto nothing = [](const std::string& at) {
    std::string line =
        "ILogger.Write(\"00\\\\\\\\02\\\\\\\\0501\\\\\\\\UNIV5.DDL:" + at + ": reference evaluates to Nothing\")";
    return Lines{"IComponentModel.Logger()", line, "IComponentModel.Logger()", line};
  };
  EXPECT_EQ(trace_command(host, L"read_pv"),
            read_pv(pv_member("DIGITAL_VALUE", nothing(" 668,132")), pv_member("DIGITAL_UNITS", nothing(" 668, 94"))));
}

// The index variable is sent with both qualifiers; the indexed items look the array up, read the index
// and ask for the element, each for itself.
TEST(CommandTrace, ReadMemberOfVariableArray) {
  TestHost host;
  host.set_value(L"variable_array_index", host::Variant(std::int16_t{20}));
  auto indexed = [](const std::string& array) {
    return Lines{"IDataItem.Kind(1)",
                 "IItemRef.Set(\"" + array + "\", 8)",
                 "IKernel.Array(IItemRef#)",
                 "IArray.AsItem()",
                 "IItemRef.Set(\"variable_array_index\", 0)",
                 "IKernel.Variable(IItemRef#)",
                 "IVariable.Value()",
                 "IItem.AsArray()",
                 "IKernel.ArrayElement(IArray#, 20)",
                 "IItem.Reference()",
                 "IDataItem.Reference(IItemRef#)",
                 "IDataItem.Mask(0)",
                 "IDataItemList.Add(IDataItem#, 1, 0)"};
  };
  Lines selector = {"IDataItem.Kind(1)",
                    "IItemRef.Set(\"variable_array_index\", 0)",
                    "IDataItem.Reference(IItemRef#)",
                    "IDataItem.Mask(0)",
                    "IDataItem.Info(true)",
                    "IDataItem.Index(true)",
                    "IDataItemList.Add(IDataItem#, 1, 0)"};
  EXPECT_EQ(trace_command(host, L"read_member_of_variable_array"),
            join({{"ICommand.Number(144)", "ICommand.Operation(0)", "ITransaction.Number(0)",
                   "ITransaction.Request(IDataItemList#)"},
                  selector,
                  {"ITransaction.Reply(IDataItemList#)"},
                  indexed("variable_array"),
                  indexed("unit_array"),
                  plain("variable_array_index"),
                  plain("device_status"),
                  plain("response_code"),
                  {"ICommand.Transactions()", "ITransactionList.Add(ITransaction#)",
                   "ICommand.ResponseCodes(IResponseCodeList#)"},
                  response_code(0, 0, "No specific error"),
                  response_code(2, 3, "Invalid selection"),
                  response_code(5, 6, "Too few data bytes received")}));
}

// Constants carry their value and no mask.
TEST(CommandTrace, ConstantItems) {
  TestHost host;
  auto calls = trace_command(host, L"read_dynamic_variables_and_pv_current");
  Lines constant = {"IDataItem.Kind(0)", "IDataItem.Constant(38)", "IDataItemList.Add(IDataItem#, 1, 0)"};
  EXPECT_NE(std::search(calls.begin(), calls.end(), constant.begin(), constant.end()), calls.end());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IDataItem.Kind(0)"), 1);
}

TEST(CommandTrace, UnknownNamesLeaveTheObjectAlone) {
  TestHost host;
  for (const wchar_t* name : {L"Read_pv", L"flow_value", L"read_pv "}) {
    auto command = host.command(L"read_pv");
    auto calls =
        host.trace([&] { host.model().ComputeCmdAttrs(host.kernel(), host.component_model(), name, command); });
    EXPECT_TRUE(calls.empty());
  }
}

}  // namespace
