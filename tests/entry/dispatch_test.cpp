// Requests by item name: the item's procedure runs only for a name registered in the request's kind,
// compared exactly; every other name leaves the object as it came, with no host call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/create.h"
#include "platform/platform.h"
#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using host::Ptr;
using host::WText;
using ::testing::IsEmpty;
using ::testing::Not;

// One compute operation, run on a new object of its kind; answers whether the object came back.
using Request = std::function<bool(qirtest::TestHost&, host::IDDDataModel&, const WText& name)>;

// Wraps a compute operation of the data model so that it can be run by name alone, whatever kind
// of object it fills. Object and Result are deduced from the member pointer, and requests() pairs
// each wrapper with a name the operation serves. The tests walk that table inside host.trace and
// judge the recorded calls together with the returned flag, which tells whether the object was
// kept. Operations outside the table, such as method bodies and compiler attributes, are called
// directly.
template <class Object, class Result>
Request request(Result (host::IDDDataModel::*operation)(const host::IDDDataModel::Kernel&,
                                                        const host::IDDDataModel::Model&, const WText&, Ptr<Object>&)) {
  // Captures the member pointer by value, so the wrapper stays usable in the static table after
  // request() has returned.
  return [operation](qirtest::TestHost& host, host::IDDDataModel& model, const WText& name) {
    Ptr<Object> object = platform::create<Object>();
    // The operation takes the object by non-const reference and could replace it, so a second
    // pointer remembers which one was handed in.
    const Ptr<Object> handed = object;
    Result result = (model.*operation)(host.kernel(), host.component_model(), name, object);
    // Operations that return the object must return the same one and also leave the argument
    // alone. The validity requests return a VBool, so for them only the argument can be compared.
    if constexpr (std::is_same_v<Result, Ptr<Object>>) return result == handed && object == handed;
    return object == handed;
  };
}

// The operation text is more than a label for messages: tests look for "Validity" and "Method" in
// it to choose what to expect or skip, so it must keep the real operation's name.
struct NamedRequest {
  const char* operation;
  Request run;
  const wchar_t* registered;  // a name the operation serves
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<NamedRequest>& requests() {
  using M = host::IDDDataModel;
  static const std::vector<NamedRequest> all = {
      {"ComputeVarAttrs", request(&M::ComputeVarAttrs), L"flow_value"},
      {"ComputeVarType", request(&M::ComputeVarType), L"flow_value"},
      {"ComputeVarValidity", request(&M::ComputeVarValidity), L"flow_value"},
      {"ComputeCmdAttrs", request(&M::ComputeCmdAttrs), L"read_pv"},
      {"ComputeMenuAttrs", request(&M::ComputeMenuAttrs), L"root_menu"},
      {"ComputeMethodAttrs", request(&M::ComputeMethodAttrs), L"loop_test"},
      {"ComputeMethodValidity", request(&M::ComputeMethodValidity), L"loop_test"},
      {"ComputeRefreshSpecifier", request(&M::ComputeRefreshSpecifier), L"aux_relation"},
      {"ComputeUnitSpecifier", request(&M::ComputeUnitSpecifier), L"pv_unit_relation_0"},
      {"ComputeArrayAttrs", request(&M::ComputeArrayAttrs), L"dynamic_variables"},
      {"ComputeCollectionAttrs", request(&M::ComputeCollectionAttrs), L"flow_rate_0"},
  };
  return all;
}

// Works on its own copy, turning flow_value into Flow_value. The name must begin with a lower-case
// letter; otherwise the result equals the input and would still be a registered name.
WText upper_first(WText name) {
  name[0] = static_cast<wchar_t>(std::towupper(name[0]));
  return name;
}

// Members are constructed in declaration order and destroyed in reverse, so the host must come
// before the context obtained from it.
class Dispatch : public ::testing::Test {
 protected:
  qirtest::TestHost host;
  const qirhart::ActiveContext in_call = host.in_call();  // the objects handed over are the host's
};

// Names that are not the operation's: of another kind, differing only in case, cut short or longer,
// with an embedded terminator, empty.
TEST_F(Dispatch, NamesNotOfTheOperationsKindLeaveTheObjectUntouched) {
  for (const auto& request : requests()) {
    const WText own = request.registered;
    // Every other row uses read_pv as the foreign name; the command's own row needs a different
    // one, or it would test a served name.
    const WText other = own == L"read_pv" ? L"flow_value" : L"read_pv";
    // For flow_value these are read_pv, Flow_value, flow_valu, the name with a trailing blank, the
    // name followed by a terminator and x, and the empty name. The terminator is added as a
    // counted character, because a plain literal would end there when converted to a string.
    const std::vector<WText> names = {
        other, upper_first(own), own.substr(0, own.size() - 1), own + L" ", own + WText(1, L'\0') + L"x", L""};
    for (const auto& name : names) {
      // Starts as false, so the check below passes only if the request really ran and kept its
      // object.
      bool same_object = false;
      const auto calls = host.trace([&] { same_object = request.run(host, host.model(), name); });
      // A validity request must still answer for an unknown name and reads the object's validity
      // to do so, hence one call instead of none.
      const bool reads_validity = std::string(request.operation).ends_with("Validity");
      if (reads_validity) {
        EXPECT_EQ(calls.size(), 1u) << request.operation << " " << qirtest::utf8(name);
      } else {
        EXPECT_THAT(calls, IsEmpty()) << request.operation << " " << qirtest::utf8(name);
      }
      EXPECT_TRUE(same_object) << request.operation;
    }
  }
}

// Counterpart of the test above: it proves that the names in the table are served, without which
// the silence for altered names would mean little.
TEST_F(Dispatch, RegisteredNamesReachTheirProcedures) {
  for (const auto& request : requests()) {
    bool same_object = false;
    const auto calls = host.trace([&] { same_object = request.run(host, host.model(), request.registered); });
    EXPECT_THAT(calls, Not(IsEmpty())) << request.operation;
    EXPECT_TRUE(same_object) << request.operation;
  }
}

using qirtest::without_numbers;

// The component keeps nothing between calls: the same request on a new object gives the same calls
// again, and so does a second instance of the data model.
TEST_F(Dispatch, RequestsAreRepeatableAndIndependentOfTheInstance) {
  // Creates a second data model by library and class name, and asks it for the interface the
  // requests need.
  auto other = host::query<host::IDDDataModel>(platform::create_instance("QIRKAL_H7E520101", "DDDataModel"));
  ASSERT_TRUE(other);
  for (const auto& request : requests()) {
    if (std::string(request.operation).find("Method") != std::string::npos) continue;  // run by their bodies' tests
    // Each run makes a new object inside the wrapper, so all three traces start from the same
    // state.
    auto once = without_numbers(host.trace([&] { request.run(host, host.model(), request.registered); }));
    auto again = without_numbers(host.trace([&] { request.run(host, host.model(), request.registered); }));
    // Only the data model differs here; kernel and component model are still those of the one
    // host.
    auto elsewhere = without_numbers(host.trace([&] { request.run(host, *other, request.registered); }));
    EXPECT_EQ(once, again) << request.operation;
    EXPECT_EQ(once, elsewhere) << request.operation;
  }
}

// Asking for the type alone gives the same call sequence as asking for all attributes. The second
// request gets the object the first has already filled, so equal traces also show that nothing is
// skipped because it was set before.
TEST_F(Dispatch, VarTypeRunsTheWholeAttributeProcedure) {
  auto variable = platform::create<host::IVariable>();
  auto attrs =
      host.trace([&] { host.model().ComputeVarAttrs(host.kernel(), host.component_model(), L"flow_value", variable); });
  auto type =
      host.trace([&] { host.model().ComputeVarType(host.kernel(), host.component_model(), L"flow_value", variable); });
  EXPECT_EQ(without_numbers(type), without_numbers(attrs));
}

// For a name they do not serve, the validity requests answer what the object already reports.
TEST_F(Dispatch, ValidityOfAnUnknownNameIsTheObjectsOwn) {
  // Both values are tried, since a fixed answer would satisfy one of them by chance.
  for (host::VBool validity : {host::kTrue, host::kFalse}) {
    auto variable = platform::create<host::IVariable>();
    variable->SetValidity(validity);
    auto method = platform::create<host::IMethod>();
    method->SetValidity(validity);
    host::VBool variable_answer = 1;
    host::VBool method_answer = 1;
    const auto calls = host.trace([&] {
      // Flow_Value and Loop_Test differ from registered names only in case, which is enough to
      // make them unknown.
      variable_answer = host.model().ComputeVarValidity(host.kernel(), host.component_model(), L"Flow_Value", variable);
      method_answer = host.model().ComputeMethodValidity(host.kernel(), host.component_model(), L"Loop_Test", method);
    });
    EXPECT_EQ(variable_answer, validity);
    EXPECT_EQ(method_answer, validity);
    // One read for each request, in call order. The SetValidity calls above lie outside the trace
    // and so do not appear.
    EXPECT_EQ(calls, (std::vector<std::string>{"IVariable.Validity()", "IMethod.Validity()"}));
  }
}

TEST_F(Dispatch, EditDisplaysAndWriteAsOneRelationsHandBackWhatTheyGet) {
  for (const WText name : {L"flow_value", L"read_pv", L"anything", L""}) {
    host::Ptr<host::IObject> object = platform::create<host::IVariable>();
    // Stays empty, to check that a missing object comes back as null.
    host::Ptr<host::IObject> nothing;
    const auto handed = object;
    const auto calls = host.trace([&] {
      EXPECT_EQ(host.model().ComputeEditDisplayAttrs(host.kernel(), host.component_model(), name, object), handed);
      EXPECT_EQ(host.model().ComputeWriteAsOneSpecifier(host.kernel(), host.component_model(), name, object), handed);
      EXPECT_EQ(host.model().ComputeEditDisplayAttrs(host.kernel(), host.component_model(), name, nothing), nullptr);
      EXPECT_EQ(host.model().ComputeWriteAsOneSpecifier(host.kernel(), host.component_model(), name, nothing), nullptr);
    });
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(object, handed);
  }
}

// The names are a method in the wrong case, a variable, a command, a prefixed name and the empty
// name. None may start a body, which an empty trace shows.
TEST_F(Dispatch, MethodBodiesRunOnlyForRegisteredMethods) {
  for (const WText name : {L"Loop_Test", L"flow_value", L"read_pv", L"__QIR__status_display", L""}) {
    for (host::VBool in_abort : {host::kTrue, host::kFalse}) {
      // A copy for each call, compared with in_abort afterwards. Trying both values means that
      // writing either constant to the flag would be noticed.
      host::VBool flag = in_abort;
      const auto calls = host.trace(
          [&] { host.model().ExecuteMethodBody(host.kernel(), host.component_model(), name, nullptr, flag); });
      EXPECT_THAT(calls, IsEmpty()) << qirtest::utf8(name);
      EXPECT_EQ(flag, in_abort);
    }
  }
}

// Both results are held at the same time, so different pointers mean different collections. The
// null checks come first because Count() is called through both pointers.
TEST_F(Dispatch, CompilerAttributesAreANewEmptyCollectionEachTime) {
  auto first = host.model().GetCompilerAttrs();
  auto second = host.model().GetCompilerAttrs();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Count(), 0);
  EXPECT_EQ(second->Count(), 0);
}

// A request without an object has nothing to fill; the validity requests then answer "not valid".
TEST_F(Dispatch, RequestsWithoutAnObjectDoNothing) {
  host::Ptr<host::IVariable> variable;
  host::Ptr<host::IMethod> method;
  const auto calls = host.trace([&] {
    // The names are registered ones, so it is the absent object that stops the request. Not even
    // the validity is read, unlike for an unknown name with an object.
    EXPECT_EQ(host.model().ComputeVarAttrs(host.kernel(), host.component_model(), L"flow_value", variable), nullptr);
    EXPECT_EQ(host.model().ComputeVarValidity(host.kernel(), host.component_model(), L"flow_value", variable),
              host::kFalse);
    EXPECT_EQ(host.model().ComputeMethodValidity(host.kernel(), host.component_model(), L"loop_test", method),
              host::kFalse);
  });
  EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
