// The order in which a download writes a configuration, and the lock-out rule: codes that leave the device
// write-protected go last, so that the download never locks itself out of the values after them.
#include "tools/qirhost/engine/dataset/download_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/dataset/component_definitions.h"
#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Not;

// The simulated device's configuration as `offline new --with-codes` makes it, once for all cases.
const qirhost::DataSet& new_data_set() {
  // Built on the first call and kept for the program's life, so the command runs once. Cases take
  // a copy before they edit, which keeps one case's codes out of the next.
  static const qirhost::DataSet data_set = [] {
    const ProgramRun made = qirhost({"offline", "new", "--with-codes"});
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this
    // lambda returns the data set.
    EXPECT_EQ(made.status, 0) << made.err;
    return qirhost::read_data_set(made.out, component_definitions());
  }();
  return data_set;
}

// Names of the values held without a context, in the data set's own order. The tests use the list
// both as input to download_order and as the order they expect back.
std::vector<std::wstring> configuration_of(const qirhost::DataSet& data_set) {
  std::vector<std::wstring> names;
  for (const auto& value : data_set.values)
    if (!value.context) names.push_back(value.name);
  return names;
}

// Overwrites the value held under the name and adds nothing: a name the data set lacks leaves it
// unchanged, without a failure.
void set(qirhost::DataSet& data_set, const std::wstring& name, host::Variant value) {
  for (auto& held : data_set.values)
    if (held.name == name) held.value = std::move(value);
}

struct CodesCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  int customer_code;
  int code_entry;
  // Expected both of the computed order and of codes_lock_device asked directly, so the two must
  // agree.
  bool locks;
};

class DownloadOrderOfCodes : public ::testing::TestWithParam<CodesCase> {};

TEST_P(DownloadOrderOfCodes, CodesThatProtectTheDeviceGoLast) {
  const CodesCase& c = GetParam();
  qirhost::DataSet data_set = new_data_set();
  set(data_set, L"customer_code", c.customer_code);
  set(data_set, L"code_entry", c.code_entry);

  const auto order = qirhost::download_order(configuration_of(data_set), data_set, component_definitions());
  EXPECT_EQ(order.locks_device, c.locks);
  EXPECT_EQ(qirhost::codes_lock_device(c.customer_code, c.code_entry), c.locks);
  // Fatal, because the iterator arithmetic and rest.front() below need two codes and at least one
  // other value.
  ASSERT_GE(order.written.size(), 3u);
  const auto& w = order.written;
  if (c.locks) {
    EXPECT_THAT(std::vector<std::wstring>(w.end() - 2, w.end()), ElementsAre(L"customer_code", L"code_entry"));
  } else {
    // A device the codes unlock takes the rest after them.
    EXPECT_THAT(std::vector<std::wstring>(w.begin(), w.begin() + 2), ElementsAre(L"customer_code", L"code_entry"));
  }
  // Everything else keeps the configuration's order: units before the values given in them.
  std::vector<std::wstring> rest;
  for (const auto& name : w)
    if (name != L"customer_code" && name != L"code_entry") rest.push_back(name);
  // The configuration filtered down to what was written, so skipped values don't count as
  // misplaced. With A, B, C configured and B skipped, A, C passes and C, A fails.
  std::vector<std::wstring> expected;
  for (const auto& name : configuration_of(data_set))
    if (std::find(rest.begin(), rest.end(), name) != rest.end()) expected.push_back(name);
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(rest.front(), L"flow_units");
}

// Equal codes (0 and 0, 1234 and 1234) don't lock, nor does entry 3071 against 1234 although they
// differ. Entry 0 or 4321 against 1234 locks, and so does -1 even with customer code 0.
INSTANTIATE_TEST_SUITE_P(Codes, DownloadOrderOfCodes,
                         ::testing::Values(CodesCase{"NoCodeAtAll", 0, 0, false},
                                           CodesCase{"EntryMatchesTheCustomerCode", 1234, 1234, false},
                                           CodesCase{"ServiceCode", 1234, 3071, false},
                                           CodesCase{"ProtectionSwitchedOn", 0, -1, true},
                                           CodesCase{"CustomerCodeWithoutItsEntry", 1234, 0, true},
                                           CodesCase{"AnotherEntry", 1234, 4321, true}),
                         [](const ::testing::TestParamInfo<CodesCase>& info) { return info.param.name; });

TEST(DownloadOrder, WritesOnlyWhatIsValidUnderTheDataSetsOwnValuesAndSaysWhyNot) {
  qirhost::DataSet data_set = new_data_set();
  // Relies on the new data set having flow_range_switch off; the case doesn't set it first.
  const auto off = qirhost::download_order(configuration_of(data_set), data_set, component_definitions());
  // With the range switch off, the second range means nothing to the device.
  EXPECT_THAT(off.skipped,
              Contains(AllOf(Field(&qirhost::SkippedValue::name, L"flow_range2_value"),
                             Field(&qirhost::SkippedValue::reason, qirhost::SkipReason::kNotValid))));
  EXPECT_THAT(off.written, Not(Contains(L"flow_range2_value")));

  set(data_set, L"flow_range_switch", 1);
  const auto on = qirhost::download_order(configuration_of(data_set), data_set, component_definitions());
  EXPECT_THAT(on.written, Contains(L"flow_range2_value"));
  // The configuration comes back whole and in the order given, not narrowed to the written names.
  EXPECT_EQ(on.configuration, configuration_of(data_set));
}

TEST(DownloadOrder, AValueTheDataSetLacksIsSkipped) {
  qirhost::DataSet data_set = new_data_set();
  // Taken before the erase, so the list still names flow_damping_value when the data set no longer
  // holds it.
  const auto configuration = configuration_of(data_set);
  std::erase_if(data_set.values, [](const auto& value) { return value.name == L"flow_damping_value"; });
  const auto order = qirhost::download_order(configuration, data_set, component_definitions());
  EXPECT_THAT(order.skipped, Contains(AllOf(Field(&qirhost::SkippedValue::name, L"flow_damping_value"),
                                            Field(&qirhost::SkippedValue::reason, qirhost::SkipReason::kNotInDataSet))));
  EXPECT_THAT(order.written, Not(Contains(L"flow_damping_value")));
}

}  // namespace
}  // namespace qirtest
