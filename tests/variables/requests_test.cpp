// The requests on a variable as a whole: a repeated request gives the same attributes, names without a
// variable change nothing, borrowed texts follow the code table at request time, and a lookup the host
// cannot answer ends the request with what was written so far left in place.
#include <regex>

#include "platform/create.h"
#include "tests/variables/variables_test.h"

namespace variables_test {
namespace {

// Calls with the object numbers left out: two requests create different objects.
std::vector<std::string> without_ids(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(std::regex_replace(call, std::regex(R"(#\d+)"), "#"));
  return out;
}

const wchar_t* const kSamples[] = {
    L"units_code",    L"company_identification_code", L"device_status",          L"xmtr_specific_status_2",
    L"device_flags",  L"private_label_distributor",   L"final_assembly_number",  L"tag",
    L"header_status", L"variable_array_index",        L"__QIR__StaticAvailTime", L"unit_none",
};

TEST(Requests, FillingTwiceGivesIdenticalAttributes) {
  TestHost host;
  host.set_value(L"header_state", i2(1));
  for (const wchar_t* name : kSamples) {
    const json first = host.compute(name);
    EXPECT_EQ(host.compute(name), first) << utf8(name);
  }
  // The whole dump too, which computes every variable once more.
  const json dump = host.dump();
  for (const wchar_t* name : kSamples) EXPECT_EQ(dump["variables"][utf8(name)], host.compute(name)) << utf8(name);
}

// Every variable the data model registers has a definition: each ends with a class and a type kind.
TEST(Requests, EveryRegisteredVariableIsDefined) {
  TestHost host;
  const json dump = host.dump();
  ASSERT_EQ(dump["variables"].size(), 141u);
  for (const auto& [name, variable] : dump["variables"].items()) {
    EXPECT_FALSE(variable["class"].empty()) << name;
    EXPECT_FALSE(variable["type"]["kind"].is_null()) << name;
  }
}

TEST(Requests, NamesWithoutAVariableChangeNothing) {
  TestHost host;
  for (const wchar_t* name : {L"Tag", L"tag ", L"read_pv", L"DEVICE_STATUS", L""}) {
    auto object = host.variable(L"tag");
    const auto calls = host.trace([&] {
      host.model().ComputeVarAttrs(host.kernel(), host.component_model(), name, object);
      host.model().ComputeVarType(host.kernel(), host.component_model(), name, object);
      host.model().ComputeVarValidity(host.kernel(), host.component_model(), name, object);
    });
    // The data model answers the validity the object holds; nothing else is called.
    EXPECT_EQ(calls, std::vector<std::string>{"IVariable.Validity()"}) << utf8(name);
  }
}

TEST(Requests, TypeRequestFillsLikeTheAttributeRequest) {
  TestHost host;
  const auto attributes = attribute_calls(host, L"device_status");
  auto object = host.variable(L"device_status");
  const auto type =
      host.trace([&] { host.model().ComputeVarType(host.kernel(), host.component_model(), L"device_status", object); },
                 L"device_status");
  EXPECT_EQ(without_ids(type), without_ids(attributes));
}

// The variables here have no validity rule: their validity is whatever the object holds.
TEST(Requests, ValidityOfAnUnconditionalVariableIsTheObjectsOwn) {
  TestHost host;
  for (const wchar_t* name : {L"tag", L"units_code", L"header_status", L"variable_array_index"}) {
    auto object = host.variable(name);
    object->SetValidity(host::kFalse);
    host::VBool valid = host::kTrue;
    const auto calls = host.trace(
        [&] { valid = host.model().ComputeVarValidity(host.kernel(), host.component_model(), name, object); }, name);
    EXPECT_EQ(valid, host::kFalse) << utf8(name);
    EXPECT_EQ(calls_starting(calls, {"IVariable.SetValidity"}), std::vector<std::string>{}) << utf8(name);
    EXPECT_EQ(calls_starting(attribute_calls(host, name), {"IVariable.SetValidity"}), std::vector<std::string>{});
  }
}

// A variable with a validity rule sets its validity first in the attribute request: true, then the rule.
TEST(Requests, ValidityComesFirstWhereARuleGivesIt) {
  TestHost host;
  host.set_value(L"flow_range_switch", i2(0));
  const auto calls = attribute_calls(host, L"flow_range2_value");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "IVariable.SetValidity(true)");
  EXPECT_EQ(calls_starting(calls, {"IVariable.SetValidity"}),
            (std::vector<std::string>{"IVariable.SetValidity(true)", "IVariable.SetValidity(false)"}));
  EXPECT_LT(last_call(calls, "IVariable.SetValidity"), first_call(calls, "IVariable.Label"));
}

// Borrowed descriptions are copied when the request runs, from the code table's entry as it is then.
TEST(Borrowing, FollowsAChangedCodeTableEntry) {
  TestHost host;
  const json before = host.compute(L"write_protect");
  EXPECT_EQ(default_segment(entry_with_value(before["type"]["entries"], 1)["description"]), "Yes");

  host.variable(L"write_protect_code")->Type()->EnumEntry(1)->Description(L"Locked|de|Gesperrt");
  const json after = host.compute(L"write_protect");
  EXPECT_EQ(entry_with_value(after["type"]["entries"], 1)["description"], "Locked|de|Gesperrt");
  EXPECT_EQ(entry_with_value(after["type"]["entries"], 0)["description"],
            entry_with_value(before["type"]["entries"], 0)["description"]);
}

TEST(Borrowing, LooksTheCodeTableUpForEveryEntry) {
  TestHost host;
  const auto calls = attribute_calls(host, L"physical_signaling_code");
  EXPECT_EQ(calls_starting(calls, {"IItemRef.Set", "IVariableType.EnumEntry", "IEnumValue.Value"}),
            (std::vector<std::string>{
                "IEnumValue.Value(0)",
                "IItemRef.Set(\"physical_signaling_codes\", 0)",
                "IVariableType.EnumEntry(0)",
                "IEnumValue.Value(1)",
                "IItemRef.Set(\"physical_signaling_codes\", 0)",
                "IVariableType.EnumEntry(1)",
                "IEnumValue.Value(2)",
                "IItemRef.Set(\"physical_signaling_codes\", 0)",
                "IVariableType.EnumEntry(2)",
            }));
}

// Runs the attribute request expecting a host error, and answers the calls made before it.
std::vector<std::string> failing_request(TestHost& host, const std::wstring& name) {
  return host.trace(
      [&] {
        auto object = host.variable(name);
        EXPECT_THROW(host.model().ComputeVarAttrs(host.kernel(), host.component_model(), name, object),
                     host::HostError);
      },
      name);
}

TEST(Failure, ACodeTableWithoutTheBorrowedValueEndsTheRequest) {
  TestHost host;
  const auto in_call = host.in_call();  // the test asks and makes as the component does
  host.compute(L"write_protect_code");
  host.variable(L"write_protect_code")->SetType(platform::create<host::IVariableType>());
  const auto calls = failing_request(host, L"write_protect");
  // Everything up to the first entry stays written, and no entry is added.
  EXPECT_EQ(calls_starting(calls, {"IVariable.Label"}).size(), 1u);
  EXPECT_EQ(calls_starting(calls, {"IVariableClass.Flag"}), class_calls({8}));
  EXPECT_EQ(calls_starting(calls, {"IVariable.Handling"}).size(), 3u);
  EXPECT_EQ(calls.back(), "IVariableType.EnumEntry(0)");
  EXPECT_EQ(calls_starting(calls, {"IVariableType.AddEnumEntry"}), std::vector<std::string>{});
}

TEST(Failure, AHiddenCodeTableEndsTheRequest) {
  TestHost host;
  host.hide(L"flag_assignment");
  const auto calls = failing_request(host, L"device_flags");
  EXPECT_EQ(calls_starting(calls, {"IVariableType.MaxBitValue"}),
            std::vector<std::string>{"IVariableType.MaxBitValue(4)"});
  EXPECT_EQ(calls_starting(calls, {"IVariableType.AddBitEnumEntry"}), std::vector<std::string>{});
  host.restore(L"flag_assignment");
  EXPECT_EQ(values_of(host.compute(L"device_flags")["type"]["bits"]), (std::vector<int>{1, 2, 4}));
}

TEST(Failure, AHiddenGoverningVariableEndsTheRequestAfterTheReset) {
  TestHost host;
  host.hide(L"__QIR__LASTCOMMUNICATIONSTATUS");
  const auto calls = failing_request(host, L"header_status");
  EXPECT_EQ(calls_starting(calls, {"IVariable.Label"}),
            std::vector<std::string>{"IVariable.Label(\"Device status|de|Gerätestatus\")"});
  EXPECT_EQ(calls_starting(calls, {"IVariable.Handling"}),
            (std::vector<std::string>{"IVariable.Handling(0, false)", "IVariable.Handling(1, false)"}));
  EXPECT_EQ(calls_starting(calls, {"IVariableType."}), std::vector<std::string>{});

  host.restore(L"__QIR__LASTCOMMUNICATIONSTATUS");
  host.hide(L"header_state");
  failing_request(host, L"header_status");
}

TEST(Failure, AHiddenArrayEndsTheIndexRequest) {
  TestHost host;
  host.hide(L"variable_array");
  const auto calls = failing_request(host, L"variable_array_index");
  EXPECT_EQ(calls_starting(calls, {"IVariable.Label"}), std::vector<std::string>{"IVariable.Label(\"\")"});
  EXPECT_EQ(calls_starting(calls, {"IVariableType."}),
            (std::vector<std::string>{"IVariableType.Kind(6)", "IVariableType.Size(1)"}));
}

}  // namespace
}  // namespace variables_test
