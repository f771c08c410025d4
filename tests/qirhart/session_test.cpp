// The host session over a stand-in component: kernel lookups and misses, items computed on demand, the
// entries and transactions of the last request, the method runtime hook, the dump of an item and the
// trace of one operation.
#include "qirhart/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qirhart/objects/class_factory.h"
#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"
#include "qirhart/operations.h"
#include "tests/qirhart/stand_in_component.h"
#include "tools/qirhost/engine/json/dump.h"

namespace {

using qirtest::StandInComponent;
using Kernel = host::IDDDataModel::Kernel;
using Model = host::IDDDataModel::Model;
using host::Ptr;

// Reads a variable's present value the way a component does, through the kernel. It makes a
// reference, so it has to run during a call into the component, and the name must belong to a
// registered variable because the result of the lookup is used unchecked.
host::Variant current(const Kernel& kernel, const wchar_t* name) {
  return kernel->Variable(StandInComponent::ref(name, host::kVariableRef))->Value();
}

// The name and kind go into the reference as given, without a check that such an item is
// registered. The map array relies on this to hold elements that lead nowhere.
void add_element(const Ptr<host::IArrayElementList>& list, std::int32_t index, const wchar_t* name, std::int16_t kind) {
  auto element = platform::create<host::IArrayElement>();
  element->Index(index);
  element->Reference(StandInComponent::ref(name, kind));
  list->Add(element, 0, 0);
}

// A code table with one entry, a variable that borrows its text, an array and a collection over them.
class StandInSession : public ::testing::Test {
 protected:
  // The constructor fills the component's lists but creates no session, so a test can still
  // replace or extend them before it calls start().
  StandInSession() {
    component->variables = {
        {L"code_table",
         [](const Kernel&, const Model&, const Ptr<host::IVariable>& v) {
           auto type = v->Type();
           type->Kind(4);
           auto entry = platform::create<host::IEnumValue>();
           entry->Value(1);
           entry->Description(L"one");
           type->AddEnumEntry(1, entry);
         }},
        {L"reader",
         [](const Kernel& k, const Model&, const Ptr<host::IVariable>& v) {
           // This lookup makes the session compute code_table first if that has not happened yet.
           // Without it the table would have no entry 1 to take the text "one" from.
           auto table = k->Variable(StandInComponent::ref(L"code_table", host::kVariableRef));
           v->Label(table->Type()->EnumEntry(1)->DescriptionText());
         }},
        {L"selector", nullptr},
    };
    component->arrays = {{L"map", [](const Kernel& k, const Model&, const Ptr<host::IArray>& a) {
                            a->Elements(platform::create<host::IArrayElementList>());
                            // The choice is made while the array is being filled. A later change
                            // of selector therefore shows in element 1 only after map is computed
                            // again.
                            const bool switched = host::equal_values(current(k, L"selector"), std::int16_t{1});
                            add_element(a->Elements(), 1, switched ? L"reader" : L"code_table", host::kVariableRef);
                            // Elements 2 and 3 are meant to miss: the first names nothing
                            // registered, the second names a variable but asks for a command.
                            // Element 4 leads to the collection, so a test can go from array to
                            // collection to variable.
                            add_element(a->Elements(), 2, L"missing", host::kVariableRef);
                            add_element(a->Elements(), 3, L"code_table", host::kCommandRef);
                            add_element(a->Elements(), 4, L"group", host::kCollectionRef);
                          }}};
    component->collections = {{L"group", [](const Kernel&, const Model&, const Ptr<host::ICollection>& c) {
                                 c->Members(platform::create<host::ICollectionMemberList>());
                                 auto member = platform::create<host::ICollectionMember>();
                                 member->Name(L"VALUE");
                                 member->Reference(StandInComponent::ref(L"code_table", host::kVariableRef));
                                 c->Members()->Add(member);
                               }}};
  }

  // Initialising registers the items from the component's lists, so changes to those lists have to
  // come before this call.
  void start() {
    session = std::make_unique<qirhart::Session>(component, nullptr);
    session->initialise();
  }

  // A reference as the component makes one during a call, in this session.
  Ptr<host::IItemRef> ref(const wchar_t* name, std::int16_t kind) {
    // Objects can be created only while a session's context is active. The guard makes this
    // session's context active for the length of the function, as it would be during a real call.
    qirhart::ActiveContext in_call(session->context());
    return StandInComponent::ref(name, kind);
  }
  const Ptr<host::IKernel>& kernel() { return session->kernel(); }

  std::shared_ptr<StandInComponent> component = std::make_shared<StandInComponent>();
  std::unique_ptr<qirhart::Session> session;
};

TEST_F(StandInSession, KernelFindsRegisteredItemsByNameAndKindOnly) {
  start();
  // The object is taken straight from the session, so the kernel's answer can be compared with it
  // for identity and not just for being present.
  auto table = session->object<qirhart::Variable>(L"code_table", host::kVariableRef);
  EXPECT_EQ(kernel()->Variable(ref(L"code_table", host::kVariableRef)), table);
  // An array kind with a variable's name misses, as does a name in other letter case. An array's
  // name asked for as a variable misses too, so name and kind both have to match.
  EXPECT_FALSE(kernel()->Variable(ref(L"code_table", host::kArrayRef)));
  EXPECT_FALSE(kernel()->Variable(ref(L"Code_Table", host::kVariableRef)));
  EXPECT_FALSE(kernel()->Variable(ref(L"map", host::kVariableRef)));
  EXPECT_FALSE(kernel()->Variable(nullptr));
  EXPECT_TRUE(kernel()->Array(ref(L"map", host::kArrayRef)));
  EXPECT_FALSE(kernel()->Array(ref(L"group", host::kArrayRef)));
  EXPECT_TRUE(kernel()->Collection(ref(L"group", host::kCollectionRef)));
}

TEST_F(StandInSession, ArrayElementAnswersTheItemItsElementRefersTo) {
  start();
  auto map = kernel()->Array(ref(L"map", host::kArrayRef));
  auto table = kernel()->Variable(ref(L"code_table", host::kVariableRef));

  // The same index as a 16-bit integer, a 32-bit integer and a double must find the same element.
  // A double counts as an index only when it is whole: 1.0 finds element 1, while 1.5 below is a
  // miss.
  for (const host::Variant& index :
       {host::Variant(std::int16_t{1}), host::Variant(std::int32_t{1}), host::Variant(1.0)}) {
    auto item = kernel()->ArrayElement(map, index);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->AsVariable(), table);
  }
  struct Miss {
    host::Variant index;
    const char* why;
  };
  const Miss misses[] = {
      {std::int16_t{2}, "refers to nothing registered"},
      {std::int16_t{3}, "refers to a name under another kind"},
      {std::int16_t{0}, "no element with that index"},
      {1.5, "no whole index"},
      {host::Variant{}, "no index at all"},
      {host::WText(L"1"), "a text is no index"},
  };
  // A miss is an empty answer and not an exception; the text in why tells which case failed.
  for (const auto& miss : misses) EXPECT_FALSE(kernel()->ArrayElement(map, miss.index)) << miss.why;
  EXPECT_FALSE(kernel()->ArrayElement(nullptr, std::int16_t{1}));

  auto group = kernel()->ArrayElement(map, std::int16_t{4})->AsCollection();
  ASSERT_TRUE(group);
  EXPECT_EQ(kernel()->CollectionMember(group, L"VALUE")->AsVariable(), table);
  EXPECT_FALSE(kernel()->CollectionMember(group, L"value"));
  EXPECT_FALSE(kernel()->CollectionMember(nullptr, L"VALUE"));
}

TEST_F(StandInSession, ArrayElementFollowsTheListOfTheArraysLastRequest) {
  start();
  // This lookup computes map while selector has no value yet, so element 1 refers to code_table.
  auto map = kernel()->Array(ref(L"map", host::kArrayRef));
  // The kind 0 used here is the variable kind: the record shows a reference made with kVariableRef
  // as Set("code_table", 0).
  EXPECT_EQ(kernel()->ArrayElement(map, std::int16_t{1})->AsVariable(), kernel()->Variable(ref(L"code_table", 0)));
  session->values().set(L"selector", std::int16_t{1});
  // compute runs the fill procedure again even though map has been computed before. The procedure
  // puts a new list into the same array object, so the handle taken earlier now leads to reader.
  session->compute(L"map");
  EXPECT_EQ(kernel()->ArrayElement(map, std::int16_t{1})->AsVariable(), kernel()->Variable(ref(L"reader", 0)));
}

TEST_F(StandInSession, FaultsHideItemsAndRedirectElementsAndMembers) {
  start();
  // Both handles are taken before the fault is set, so the misses below come from the hidden
  // variable behind them and not from the array or the collection.
  auto map = kernel()->Array(ref(L"map", host::kArrayRef));
  auto group = kernel()->Collection(ref(L"group", host::kCollectionRef));
  // Hiding a name works on the way an item is reached as well: the direct lookup, the array
  // element and the collection member that refer to code_table all come back empty until it is
  // restored.
  session->kernel_faults().hide(L"code_table");
  EXPECT_FALSE(kernel()->Variable(ref(L"code_table", 0)));
  EXPECT_FALSE(kernel()->ArrayElement(map, std::int16_t{1}));
  EXPECT_FALSE(kernel()->CollectionMember(group, L"VALUE"));
  session->kernel_faults().restore(L"code_table");
  EXPECT_TRUE(kernel()->Variable(ref(L"code_table", 0)));

  // The list the component wrote still names code_table at index 1, but the redirect wins when the
  // element is looked up, so the answer is the group collection.
  session->kernel_faults().redirect_element(L"map", 1, L"group");
  session->kernel_faults().redirect_member(L"group", L"VALUE", L"");
  EXPECT_TRUE(kernel()->ArrayElement(map, std::int16_t{1})->AsCollection());
  EXPECT_FALSE(kernel()->CollectionMember(group, L"VALUE"));
}

TEST_F(StandInSession, LookupComputesTheItemOnceAndOutsideTheRecord) {
  start();
  // Recording covers the whole computation of reader, including the nested computation of
  // code_table that its lookup sets off.
  session->recorder().start();
  session->compute(L"reader");
  const auto calls = session->recorder().stop();

  // The nested fill did run, yet none of its calls, such as IVariableType.Kind or AddEnumEntry,
  // appear in the lines below. A reader of the record sees what reader did and not what the host
  // did to answer it.
  EXPECT_EQ(component->runs[L"code_table"], 1);
  EXPECT_EQ(*session->object<qirhart::Variable>(L"reader", 0)->label(), L"one");
  EXPECT_THAT(calls,
              ::testing::ElementsAre("IItemRef.Set(\"code_table\", 0)", ::testing::StartsWith("IKernel.Variable("),
                                     "IVariable.Type()", "IVariableType.EnumEntry(1)", "IEnumValue.DescriptionText()",
                                     "IVariable.Label(\"one\")", "IVariable.Validity()"));

  session->compute_all();  // computes only what has not been computed yet
  // code_table was computed by the lookup and reader by the explicit request, so both stay at one
  // run. For map this is the first run.
  EXPECT_EQ(component->runs[L"code_table"], 1);
  EXPECT_EQ(component->runs[L"reader"], 1);
  EXPECT_EQ(component->runs[L"map"], 1);
}

TEST_F(StandInSession, SelfLookupAndFailingItemsDoNotStopTheOthers) {
  component->variables = {
      {L"self",
       [](const Kernel& k, const Model&, const Ptr<host::IVariable>& v) {
         // While an item is being filled, a lookup of it gives back the unfinished object.
         // Starting its computation again here would recurse without end.
         EXPECT_EQ(k->Variable(StandInComponent::ref(L"self", 0)), v);  // answered as it stands
       }},
      {L"broken",
       [](const Kernel&, const Model&, const Ptr<host::IVariable>& v) {
         v->Label(L"partly");
         // The label is written before the throw, so the object is partly filled when the lookup
         // in user asks for it.
         throw host::HostError(host::kNotFound, L"test", L"broken on purpose");
       }},
      {L"user",
       [](const Kernel& k, const Model&, const Ptr<host::IVariable>& v) {
         auto broken = k->Variable(StandInComponent::ref(L"broken", 0));
         v->Label(broken ? L"found" : L"missing");
       }},
  };
  component->arrays.clear();
  component->collections.clear();
  start();
  session->compute(L"user");
  // The exception from broken does not reach the procedure of user. The lookup still gives the
  // object, so the label is "found".
  EXPECT_EQ(*session->object<qirhart::Variable>(L"user", 0)->label(), L"found");
  ASSERT_EQ(session->failures().size(), 1u);
  // The failure is listed under the item whose procedure threw, not under the one that looked it
  // up.
  EXPECT_EQ(session->failures()[0].item, L"broken");

  // A failed item counts as computed here: broken is not tried a second time, so its run count and
  // the number of failures stay at one.
  session->compute_all();
  EXPECT_EQ(component->runs[L"self"], 1);
  EXPECT_EQ(component->runs[L"broken"], 1);
  EXPECT_EQ(session->failures().size(), 1u);
  // An explicit request behaves differently from a lookup: it runs broken again and lets the
  // exception out. A name that is not registered gives invalid_argument instead.
  EXPECT_THROW(session->compute(L"broken"), host::HostError);
  EXPECT_THROW(session->compute(L"nothing"), std::invalid_argument);
}

TEST_F(StandInSession, TypeEntriesAndTransactionsAreThoseOfTheLastRequest) {
  component->variables.push_back({L"choice", [](const Kernel& k, const Model&, const Ptr<host::IVariable>& v) {
                                    // The procedure adds to the type the variable already has and
                                    // does not clear it. The session has to drop the entries of
                                    // the previous request, or the second count below could not
                                    // fall to one.
                                    auto type = v->Type();
                                    for (std::int32_t value : {1, 2}) {
                                      // The value 2 is offered only while selector equals 1, so
                                      // the number of entries tells which request filled the type.
                                      if (value == 2 && !host::equal_values(current(k, L"selector"), std::int16_t{1}))
                                        continue;
                                      auto entry = platform::create<host::IEnumValue>();
                                      entry->Value(value);
                                      type->AddEnumEntry(value, entry);
                                    }
                                  }});
  component->commands = {{L"read_it", [](const Kernel&, const Model&, const Ptr<host::ICommand>& c) {
                            auto transaction = platform::create<host::ITransaction>();
                            transaction->Number(0);
                            // Like the entries above, the transaction is added to an existing list
                            // without clearing it.
                            c->Transactions()->Add(transaction);
                          }}};
  start();
  auto choice = session->object<qirhart::Variable>(L"choice", 0);
  // The count is read anew at each call, through the type the variable holds at that moment.
  auto entry_count = [&] { return qirhart::concrete<qirhart::VariableType>(choice->type())->entries().size(); };
  session->values().set(L"selector", std::int16_t{1});
  session->compute(L"choice");
  EXPECT_EQ(entry_count(), 2u);
  session->values().set(L"selector", std::int16_t{0});
  session->compute(L"choice");
  EXPECT_EQ(entry_count(), 1u);

  session->compute(L"read_it");
  // Two requests add one transaction each. The expected count of one shows that the first was
  // removed before the second ran.
  session->compute(L"read_it");
  EXPECT_EQ(session->object<qirhart::Command>(L"read_it", host::kCommandRef)->transactions()->transactions().size(),
            1u);
}

TEST_F(StandInSession, MethodRuntimeComesFromTheHooksFactory) {
  start();
  const auto& model = session->component_model();
  try {
    // With no factory set, the call must throw. FAIL ends the test if it returns instead.
    model->CreateMethodRuntime(nullptr, L"loop_test");
    FAIL() << "a runtime without a factory";
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.description(), L"no method runtime");
  }
  std::wstring asked_for;
  // The factory returns an empty pointer, which is enough here: the test checks that the hook is
  // called with the method's name, not what is done with a runtime.
  session->set_method_runtime_factory([&](const Ptr<host::IObject>&, const std::wstring& method) {
    asked_for = method;
    return Ptr<host::IMethodRuntime>();
  });
  model->CreateMethodRuntime(nullptr, L"loop_test");
  EXPECT_EQ(asked_for, L"loop_test");
}

TEST_F(StandInSession, ItemJsonShowsNullForWhatWasNeverWritten) {
  component->variables = {{L"limits", [](const Kernel&, const Model&, const Ptr<host::IVariable>& v) {
                             v->Label(L"Damping|049D\u00e4mpfung");
                             v->Handling(0, host::kFalse);
                             v->Handling(1, host::kFalse);
                             // The last write for an index wins, so reading is first turned off
                             // and then on again, and the dump shows readable as true.
                             v->Handling(1, host::kTrue);
                             auto type = platform::create<host::IVariableType>();
                             // The new type is attached before it is filled. The values written
                             // afterwards still show up in the dump, because the variable refers
                             // to this same object.
                             v->SetType(type);
                             type->Kind(0);
                             type->ScalingFactor(std::int16_t{1});
                             type->MaxValue(0, 0.05);
                             type->MinValue(0, std::int16_t{-1});
                             // This overwrites the limit at index 0 instead of adding a second
                             // one. The dump therefore has a single minimum of -100000, marked i4
                             // after the type of the last write.
                             type->MinValue(0, std::int32_t{-100000});
                           }}};
  component->arrays.clear();
  component->collections.clear();
  start();
  session->compute(L"limits");
  const auto json = qirhost::item_json(*session->item(L"limits", host::kVariableRef));
  EXPECT_EQ(json["label"], "Damping|049D\u00e4mpfung");
  // Help and unit were not written and come out as null. Validity was not written either but has a
  // default, so it shows true, and the flags and entries are empty arrays instead of null.
  EXPECT_TRUE(json["help"].is_null());
  EXPECT_TRUE(json["unit"].is_null());
  EXPECT_EQ(json["handling"], (qirhost::Json{{"writable", false}, {"readable", true}}));
  EXPECT_EQ(json["validity"], true);
  EXPECT_EQ(json["class"], qirhost::Json::array());
  EXPECT_TRUE(json["edit_actions"].is_null());
  const auto& type = json["type"];
  EXPECT_EQ(type["kind"], 0);
  EXPECT_TRUE(type["size"].is_null());
  EXPECT_EQ(type["scaling_factor"], 1);
  EXPECT_TRUE(type["display_format"].is_null());
  EXPECT_EQ(type["min"], (qirhost::Json::parse(R"([{"index": 0, "value": -100000, "vt": "i4"}])")));
  EXPECT_EQ(type["max"], (qirhost::Json::parse(R"([{"index": 0, "value": 0.05, "vt": "r8"}])")));
  EXPECT_EQ(type["entries"], qirhost::Json::array());
  EXPECT_TRUE(type["indexed_array"].is_null());
  EXPECT_TRUE(type["index_values"].is_null());
}

TEST_F(StandInSession, TraceRecordsOnlyTheOperationItself) {
  start();
  const auto* operation = qirhart::find_operation("ComputeVarAttrs");
  // The pointer is used in the next step, so a missing operation has to end the test here.
  ASSERT_NE(operation, nullptr);
  // The trace runs the one operation and not a full compute. That is why the expected lines stop
  // at the label, without the Validity() call that compute adds at the end.
  auto traced = qirhart::trace_operation(*session, *operation, L"reader");
  EXPECT_FALSE(traced.error);
  EXPECT_THAT(traced.calls, ::testing::ElementsAre("IItemRef.Set(\"code_table\", 0)",
                                                   ::testing::MatchesRegex("IKernel\\.Variable\\(IItemRef#[0-9]+\\)"),
                                                   "IVariable.Type()", "IVariableType.EnumEntry(1)",
                                                   "IEnumValue.DescriptionText()", "IVariable.Label(\"one\")"));

  // A name not registered as a variable gets a fresh variable object, which the stand-in leaves alone.
  EXPECT_TRUE(qirhart::trace_operation(*session, *operation, L"map").calls.empty());
  EXPECT_EQ(component->runs[L"map"], 0);
  // Operation names are matched with exact letter case.
  EXPECT_FALSE(qirhart::find_operation("ComputeVarattrs"));
}

}  // namespace

namespace {

// A host and a simulated device each hold a session in one process.
TEST(Sessions, ObjectsBelongToTheSessionWhoseCallIsRunning) {
  // Both sessions get a component of their own, with the same variable name, so a mix-up between
  // them would show in the label or in the record.
  auto make_component = [] {
    auto component = std::make_shared<StandInComponent>();
    component->variables = {{L"tag", [](const Kernel& k, const Model&, const Ptr<host::IVariable>& v) {
                               // An index of 0 is the empty variant. The label is thus "held" only
                               // if the lookup reached the session that was given a value.
                               v->Label(current(k, L"tag").index() ? L"held" : L"none");
                             }}};
    return component;
  };
  auto first = std::make_unique<qirhart::Session>(make_component(), nullptr);
  first->initialise();
  first->values().set(L"tag", host::WText(L"FT-101"));
  // The second session is created last and holds no value for tag. If new objects went to the
  // latest session, the first one's computation below would produce references that belong
  // elsewhere.
  auto second = std::make_unique<qirhart::Session>(make_component(), nullptr);
  second->initialise();

  first->recorder().start();
  first->compute(L"tag");
  const auto calls = first->recorder().stop();
  EXPECT_EQ(*first->object<qirhart::Variable>(L"tag", 0)->label(), L"held");
  EXPECT_EQ(calls.front(), "IItemRef.Set(\"tag\", 0)");  // made in the first session, so in its record

  // Ending one session must not take away what the other needs to create objects, so the first
  // computes once more afterwards.
  second.reset();
  EXPECT_NO_THROW(first->compute(L"tag"));
  // Outside a call into the component an object would be no session's: none is made.
  EXPECT_THROW(platform::create<host::IItemRef>(), host::HostError);
  first.reset();
  // The error changes once the last session is gone: with a session alive but no call running it
  // is a HostError, and now creation itself fails with a PlatformError.
  EXPECT_THROW(platform::create<host::IItemRef>(), platform::PlatformError);
}

}  // namespace
