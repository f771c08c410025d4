// The host calls the relation, array and collection requests make, in order: new lists are given to the
// item before they are filled, and every entry is complete before it is appended.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using qirtest::TestHost;
using Lines = std::vector<std::string>;

// Records the host calls made while the model fills a relation, array or collection, and compares
// them with the expected sequence. Object numbers are removed first, leaving forms such as
// IItemRef#, so the comparison depends on the order and arguments of calls and not on how many
// objects came before. Small helpers build the lines that repeat per entry, and the tests join
// them in the order the model must keep.
Lines normalized(const Lines& calls) { return qirtest::without_numbers(calls, ""); }

// Runs the callback under the host's trace and normalizes the result. The name goes both to the
// callback and to the trace, so the two cannot drift apart.
template <class Compute>
Lines trace(TestHost& host, const std::wstring& name, Compute compute) {
  return normalized(host.trace([&] { compute(host, name); }, name));
}

// The two calls for one listed variable: the reference is set before it is added. With
// "IItemRefList" and "tag" this gives IItemRef.Set("tag", 0), then IItemRefList.Add(IItemRef#).
Lines variable(const std::string& list, const std::string& name) {
  return {"IItemRef.Set(\"" + name + "\", 0)", list + ".Add(IItemRef#)"};
}

TEST(StructureTrace, RefreshRelation) {
  TestHost host;
  auto calls = trace(host, L"vh_relais1_function", [](TestHost& h, const std::wstring& name) {
    auto relation = h.refresh_relation(name);
    h.model().ComputeRefreshSpecifier(h.kernel(), h.component_model(), name, relation);
  });
  Lines expected = {"IRefreshRelation.RefreshItems(IItemRefList#)"};
  for (const char* v : {"relais1_switch_on_point", "relais1_switch_off_point"}) {
    auto add = variable("IItemRefList", v);
    expected.insert(expected.end(), add.begin(), add.end());
  }
  // The second list is handed over only after the first is filled, so the two groups of calls must
  // not mix.
  expected.push_back("IRefreshRelation.TriggerItems(IItemRefList#)");
  auto trigger = variable("IItemRefList", "relais1_fct_select");
  expected.insert(expected.end(), trigger.begin(), trigger.end());
  EXPECT_EQ(calls, expected);
}

TEST(StructureTrace, UnitRelation) {
  TestHost host;
  auto calls = trace(host, L"length_unit_relation", [](TestHost& h, const std::wstring& name) {
    auto relation = h.unit_relation(name);
    h.model().ComputeUnitSpecifier(h.kernel(), h.component_model(), name, relation);
  });
  EXPECT_EQ(calls, (Lines{"IItemRef.Set(\"length_units\", 0)", "IUnitRelation.UnitVariable(IItemRef#)",
                          "IUnitRelation.Dependents(IItemRefList#)", "IItemRef.Set(\"flow_tube_diameter\", 0)",
                          "IItemRefList.Add(IItemRef#)"}));
}

// The calls for one element that takes its reference from an element of transmitter_variables. The
// caller supplies the end of the lookup, which differs between a source that is found and one that
// is missing. Description and help stay unclosed here because they are compared after cut_texts.
Lines dynamic_element(int index, int source, const std::string& description_start, const Lines& lookup_end) {
  Lines lines = {"IArrayElement.Index(" + std::to_string(index) + ")",
                 "IItemRef.Set(\"transmitter_variables\", 8)",
                 "IKernel.Array(IItemRef#)",
                 "IArray.AsItem()",
                 "IItem.AsArray()",
                 "IKernel.ArrayElement(IArray#, " + std::to_string(source) + ")"};
  lines.insert(lines.end(), lookup_end.begin(), lookup_end.end());
  lines.push_back("IArrayElement.Description(\"" + description_start);
  lines.push_back("IArrayElement.Help(");
  lines.push_back("IArrayElementList.Add(IArrayElement#, 0, 0)");
  return lines;
}

// Texts are cut after their first segment: their content is checked with the arrays themselves.
Lines cut_texts(Lines calls) {
  // Group 1 runs to the opening parenthesis and group 4 takes the text up to the first bar or the
  // closing quote. A description beginning "PV|fr|" is thus cut to IArrayElement.Description("PV|,
  // while a help keeps only IArrayElement.Help(. Other calls do not match and pass unchanged.
  static const std::regex text(R"(^(IArray(Element)?\.(Description|Help)\()(".*?(\||"\))).*$)");
  for (auto& call : calls) {
    std::smatch m;
    if (std::regex_match(call, m, text)) call = m[1].str() + (m[3] == "Description" ? m[4].str() : "");
  }
  return calls;
}

TEST(StructureTrace, DynamicVariables) {
  TestHost host;
  auto compute = [](TestHost& h, const std::wstring& name) {
    auto array = h.array(name);
    h.model().ComputeArrayAttrs(h.kernel(), h.component_model(), name, array);
  };
  Lines found = {"IItem.Reference()", "IArrayElement.Reference(IItemRef#)"};
  Lines expected = {"IArray.Help(", "IArray.Elements(IArrayElementList#)"};
  // Element numbers and source numbers are one apart: element 1 reads source 0 and element 2 reads
  // source 1.
  for (const auto& part : {dynamic_element(1, 0, "PV|", found), dynamic_element(2, 1, "SV|", found)}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(cut_texts(trace(host, L"dynamic_variables", compute)), expected);

  // Without a source element: logged at once, and the element is listed without a reference.
  host.redirect_element(L"transmitter_variables", 1, L"");
  // These replace both calls of the found case, so no reference is set, yet description, help and
  // the final Add still follow. The raw string keeps the backslashes exactly as the trace shows
  // them.
  Lines missing = {"IComponentModel.Logger()",
                   R"(ILogger.Write("7E\\\\52\\\\0101\\\\T71.DDL:1965, 32: reference evaluates to Nothing"))"};
  expected = {"IArray.Help(", "IArray.Elements(IArrayElementList#)"};
  for (const auto& part : {dynamic_element(1, 0, "PV|", found), dynamic_element(2, 1, "SV|", missing)}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(cut_texts(trace(host, L"dynamic_variables", compute)), expected);
}

// A plain element: index, reference, description and help, then appended; no label, no help.
TEST(StructureTrace, ParameterMapElements) {
  TestHost host;
  auto calls = trace(host, L"unit_array", [](TestHost& h, const std::wstring& name) {
    auto array = h.array(name);
    h.model().ComputeArrayAttrs(h.kernel(), h.component_model(), name, array);
  });
  // One call hands over the list, then 70 elements take 6 calls each, 421 in all. The assertion
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(calls.size(), 1 + 70 * 6u);
  EXPECT_EQ(calls[0], "IArray.Elements(IArrayElementList#)");
  EXPECT_EQ(Lines(calls.begin() + 1, calls.begin() + 7),
            (Lines{"IArrayElement.Index(0)", "IItemRef.Set(\"flow_unit_selected\", 0)",
                   "IArrayElement.Reference(IItemRef#)", "IArrayElement.Description(\"\")", "IArrayElement.Help(\"\")",
                   "IArrayElementList.Add(IArrayElement#, 0, 0)"}));
}

TEST(StructureTrace, CollectionWithoutTexts) {
  TestHost host;
  auto calls = trace(host, L"DTMData", [](TestHost& h, const std::wstring& name) {
    auto collection = h.collection(name);
    h.model().ComputeCollectionAttrs(h.kernel(), h.component_model(), name, collection);
  });
  // With no label or help, the list is the very first call: absent collection texts are not set at
  // all, whereas the members' empty texts are set as "".
  Lines expected = {"ICollection.Members(ICollectionMemberList#)"};
  for (auto [member, variable] : {std::pair{"TAG", "tag"}, std::pair{"ADDRESSNr", "polling_address"}}) {
    expected.insert(expected.end(), {std::string("ICollectionMember.Name(\"") + member + "\")",
                                     std::string("IItemRef.Set(\"") + variable + "\", 0)",
                                     "ICollectionMember.Reference(IItemRef#)", "ICollectionMember.Description(\"\")",
                                     "ICollectionMember.Help(\"\")", "ICollectionMemberList.Add(ICollectionMember#)"});
  }
  EXPECT_EQ(calls, expected);
}

TEST(StructureTrace, CollectionTextsComeFirst) {
  TestHost host;
  auto calls = trace(host, L"pulse_output_0", [](TestHost& h, const std::wstring& name) {
    auto collection = h.collection(name);
    h.model().ComputeCollectionAttrs(h.kernel(), h.component_model(), name, collection);
  });
  // Guards the three indexed reads below; the member calls after them are left unchecked here.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("ICollection.Label(\"FO1 Puls out|", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("ICollection.Help(\"Pulse Output - ", 0), 0u) << calls[1];
  EXPECT_EQ(calls[2], "ICollection.Members(ICollectionMemberList#)");
}

}  // namespace
