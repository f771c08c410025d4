// The test host over the real component: loaded, initialised, and its dump and trace in the shapes the
// command line prints.
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

namespace {

TEST(TestHost, RegistersEveryItemAndDumpsTheDocumentInItsOrder) {
  qirtest::TestHost host;
  auto document = host.dump();
  EXPECT_EQ(document["registry"].size(), 239u);
  for (const char* section : {"identity", "registry", "command_list", "relation_list", "variables", "commands", "menus",
                              "methods", "refresh_relations", "unit_relations", "arrays", "collections", "log"}) {
    EXPECT_TRUE(document.contains(section)) << section;
  }
  EXPECT_EQ(document["command_list"].size(), 29u);
  EXPECT_EQ(document["relation_list"].size(), 17u);
}

TEST(TestHost, NameOfAnotherKindOnAFreshObjectCallsNothing) {
  qirtest::TestHost host;
  auto fresh = host.variable(L"flow_value");  // any variable object will do as the object handed in
  ASSERT_TRUE(fresh);
  host::Ptr<host::IVariable> obj = fresh;
  auto calls =
      host.trace([&] { host.model().ComputeVarAttrs(host.kernel(), host.component_model(), L"read_pv", obj); });
  EXPECT_TRUE(calls.empty());
}

}  // namespace
