// The catalogue the data model registers, as the item tables yield it: one name per item across all kinds,
// and the device's own variables ordered by a list that must name exactly their rows.
#include "items/common/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "items/variables/device_variable_groups.h"
#include "tests/support/test_host.h"

namespace {

using qirtest::utf8;

std::vector<std::string> as_utf8(const std::vector<std::wstring_view>& names) {
  std::vector<std::string> list;
  for (auto name : names) list.push_back(utf8(std::wstring(name)));
  return list;
}

std::set<std::string> as_set(const std::vector<std::wstring_view>& names) {
  const auto list = as_utf8(names);
  return {list.begin(), list.end()};
}

// The names in `a` that `b` lacks.
std::set<std::string> missing_from(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> missing;
  for (const auto& name : a) {
    if (!b.contains(name)) missing.insert(name);
  }
  return missing;
}

// The lookup by name answers one kind per name, so no name may stand for two items.
TEST(Catalogue, NoNameStandsForTwoItems) {
  std::vector<std::wstring_view> all;
  for (const auto* names : {&component::variable_names(), &component::command_names(), &component::menu_names(),
                            &component::method_names(), &component::array_names(), &component::collection_names()}) {
    all.insert(all.end(), names->begin(), names->end());
  }
  for (const auto& relation : component::relation_names()) all.push_back(relation.name);

  std::set<std::string> seen;
  std::set<std::string> repeated;
  for (auto name : all) {
    if (!seen.insert(utf8(std::wstring(name))).second) repeated.insert(utf8(std::wstring(name)));
  }
  EXPECT_EQ(repeated, std::set<std::string>{});
  EXPECT_EQ(all.size(), 239u);
}

// A row the list forgets would register after all listed ones; a listed name without a row would not
// register at all.
TEST(Catalogue, DeviceVariableOrderNamesEveryRowOfTheGroupsOnce) {
  using namespace component::variables;
  const auto rows = component::names_of(device_rows());
  const auto& order = device_variable_order();
  EXPECT_EQ(missing_from(as_set(rows), as_set(order)), std::set<std::string>{}) << "rows not in the order";
  EXPECT_EQ(missing_from(as_set(order), as_set(rows)), std::set<std::string>{}) << "ordered names without a row";
  EXPECT_EQ(as_set(order).size(), order.size()) << "a name listed twice";
  EXPECT_EQ(as_utf8(rows), as_utf8(order));
}

}  // namespace
