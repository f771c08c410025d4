// What the workbench shows before it writes, through a real `qirhost ui`: plans that send nothing
// ("dry_run"), the download's plan as `qirhost download --dry-run` prints it, each value checked as the
// command line checks it, validity under edits not yet sent (the values held as the device's untouched),
// whose refusal it was, the methods the page offers, and the printed report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Asks for a single name, so the answer is at index 0. The tests compare its raw value before and
// after a request to show that nothing was changed.
Json read_item(const WorkbenchServer& server, const std::string& name) {
  return server.post("/api/read", {{"names", {name}}})["items"][0];
}

// Searches the top level only. The pointer points into the caller's JSON, so that object must
// outlive it; it is null when no item has the name, which callers assert before dereferencing.
const Json* item_named(const Json& items, const std::string& name) {
  for (const auto& item : items)
    if (item.value("name", "") == name) return &item;
  return nullptr;
}

// One server process serves all tests of this fixture, so each must leave the device's values as
// it found them: they send plans, checks and reads, and the one real write is a value that is
// refused.
class WorkbenchReview : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new WorkbenchServer({"--no-audit"}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static WorkbenchServer* server_;
};
// A static member that is not inline needs this definition outside the class; it stays null until
// SetUpTestSuite runs.
WorkbenchServer* WorkbenchReview::server_ = nullptr;

TEST_F(WorkbenchReview, AWritePlanSendsNothingAndAsksForARangeWithTheLoopWarning) {
  const Json before = read_item(*server_, "flow_range1_value");
  int status = 0;
  // Both values go into one plan, but only the range earns a caution: count is 2 while cautions
  // holds 1.
  const Json answer = server_->post(
      "/api/write", {{"values", {{"flow_range1_value", "55"}, {"flow_damping_value", "3"}}}, {"dry_run", true}},
      &status);
  ASSERT_EQ(status, 200) << answer.dump();
  const Json& plan = answer["plan"];
  EXPECT_EQ(plan["count"], 2);
  // The expected question is built from the plan's own tag, so the test does not depend on what
  // the device is called; the next check rules out an empty tag.
  EXPECT_EQ(plan["question"], "write 2 values to the device " + plan["tag"].get<std::string>() + "?");
  EXPECT_FALSE(plan["tag"].get<std::string>().empty());
  ASSERT_EQ(plan["cautions"].size(), 1u) << plan.dump();
  EXPECT_EQ(plan["cautions"][0]["name"], "flow_range1_value");
  EXPECT_EQ(plan["cautions"][0]["kind"], "range");
  EXPECT_THAT(plan["loop_warning"].get<std::string>(), StartsWith("the loop current may change (Range 1)"));
  // Reading the range again is the proof that the plan was not carried out: 55 was asked for and
  // the earlier raw value is still there.
  EXPECT_EQ(read_item(*server_, "flow_range1_value")["raw"], before["raw"]);

  // A damping alone is no caution; a unit is, without the loop warning (the device converts the range).
  const Json plain = server_->post("/api/write", {{"values", {{"flow_damping_value", "3"}}}, {"dry_run", true}});
  EXPECT_TRUE(plain["plan"]["cautions"].empty()) << plain.dump();
  EXPECT_EQ(plain["plan"]["loop_warning"], "");
  const Json unit = server_->post("/api/write", {{"values", {{"flow_units", "17"}}}, {"dry_run", true}});
  ASSERT_EQ(unit["plan"]["cautions"].size(), 1u) << unit.dump();
  EXPECT_EQ(unit["plan"]["cautions"][0]["kind"], "unit");
  EXPECT_EQ(unit["plan"]["loop_warning"], "");
}

// The text is compared as a prefix and only for refused values, so accepted cases leave it empty.
struct CheckCase {
  const char* name;
  const char* text;
  bool ok;
  const char* said;  // the command line's words for the refusal, after "not sent: "
};

TEST_F(WorkbenchReview, EachValueIsCheckedWithTheCommandLinesWords) {
  // One case for each way through the check: inside the range, above its upper limit of 100, not a
  // number, and not in the enumeration. The last prefix stops before the list of choices, so a
  // change to that list does not break it.
  const CheckCase cases[] = {
      {"flow_damping_value", "2.5", true, ""},
      {"flow_damping_value", "250", false, "not sent: flow_damping_value must be between 0.01 and 100 s"},
      {"flow_damping_value", "abc", false, "not sent: abc is no number for flow_damping_value"},
      {"flow_units", "99", false, "not sent: flow_units must be one of"},
  };
  for (const auto& c : cases) {
    int status = 0;
    // A refused value is still a successful check: the status is 200 for every case, and the
    // verdict is in the value's own ok field.
    const Json answer = server_->post("/api/check", {{"values", {{c.name, c.text}}}}, &status);
    ASSERT_EQ(status, 200) << answer.dump();
    const Json& value = answer["values"][0];
    EXPECT_EQ(value["ok"], c.ok) << c.text;
    // The reason is read only for refusals, so an accepted value need not carry one.
    if (!c.ok) {
      EXPECT_THAT(value["said"].get<std::string>(), StartsWith(c.said)) << c.text;
    }
  }
  // The same refusal on Send: the error a script reads is kept, the page's words come beside it.
  int status = 0;
  // This is a real write, without dry_run, but 250 is above the limit of 100, so it ends in 422
  // with the refused value's name at the top level of the answer instead of a results list.
  const Json refused = server_->post("/api/write", {{"values", {{"flow_damping_value", "250"}}}}, &status);
  EXPECT_EQ(status, 422);
  EXPECT_EQ(refused["name"], "flow_damping_value");
  EXPECT_THAT(refused["error"].get<std::string>(), StartsWith("not written: "));
  EXPECT_EQ(refused["said"], "not sent: flow_damping_value must be between 0.01 and 100 s");
}

TEST_F(WorkbenchReview, ValidityFollowsTheEditsNotYetSentAndTheHeldValuesStay) {
  const Json switch_held = read_item(*server_, "flow_range_switch");
  const Json held = read_item(*server_, "flow_range2_value");
  // The test needs Range 2 to start out invalid; if it were valid already, finding it valid under
  // the edit below would prove nothing.
  ASSERT_EQ(held["valid"], false) << held.dump();
  EXPECT_EQ(held["validity"], "valid when Dual Range is On");

  // Naming a menu makes the check answer with that menu's items as they would stand with the edit
  // applied, here with the range switch at 1.
  const Json answer =
      server_->post("/api/check", {{"values", {{"flow_range_switch", "1"}}}, {"menu", "flow_root_analog_output"}});
  const Json* range2 = item_named(answer["items"], "flow_range2_value");
  ASSERT_NE(range2, nullptr) << answer.dump();
  EXPECT_EQ((*range2)["valid"], true);
  // The validity text explains why a value is not valid, so a valid item has no such key at all,
  // not an empty one.
  EXPECT_FALSE(range2->contains("validity"));
  // The range switch is still Off on the device and in what the host holds.
  EXPECT_EQ(read_item(*server_, "flow_range2_value")["valid"], false);
  // Compared with the value read at the start, so the test shows that the edit of 1 was not
  // stored.
  EXPECT_EQ(read_item(*server_, "flow_range_switch")["raw"], switch_held["raw"]);

  // German, in the component's words for the switch.
  const Json german = server_->post("/api/read", {{"names", {"flow_range2_value"}}, {"lang", "de"}});
  // The language travels with the single read request. Only the opening words are fixed here; the
  // switch's name after them is left open.
  EXPECT_THAT(german["items"][0]["validity"].get<std::string>(), StartsWith("gültig, wenn "));
}

TEST_F(WorkbenchReview, TheMethodsOfferedAreTheMenusOnesAndTwoByName) {
  // The same answer carries the flat list of methods, each with its offered flag, and the menu
  // tree whose top level is checked at the end.
  const Json tree = server_->get("/api/menus");
  std::vector<std::string> offered, all;
  for (const auto& method : tree["methods"]) {
    all.push_back(method["name"]);
    if (method["offered"] == true) offered.push_back(method["name"]);
  }
  // The list holds methods that are not offered too: 13 in all, of which the 7 below are offered,
  // leaving 6 that are listed only.
  EXPECT_EQ(all.size(), 13u);
  // The order is free but the set is exact, so one method more or fewer on offer fails here.
  EXPECT_THAT(offered, ::testing::UnorderedElementsAre("__QIR__ResetCCFMethod", "dac_trim", "flow_master_reset",
                                                       "reset_batch_cycle_method", "reset_totalizer_method",
                                                       "loop_test", "leave_fixed_current_mode"));
  std::vector<std::string> top;
  for (const auto& menu : tree["tree"]["menus"]) top.push_back(menu["name"]);
  // A superset is enough: these three menus must be at the top level, and others may stand beside
  // them.
  EXPECT_THAT(top, ::testing::IsSupersetOf({"menu_Diagnosis", "menu_Lock", "menu_Reset"}));
}

TEST_F(WorkbenchReview, PrintIsTheHtmlReport) {
  // Uses the HTTP client directly because the body is HTML and the headers matter; the helper
  // get() parses the body as JSON and drops the headers.
  auto answer = server_->client().Get("/api/report.html");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_THAT(answer->get_header_value("Content-Type"), StartsWith("text/html"));
  EXPECT_THAT(answer->body, HasSubstr("<title>Configuration report "));
  EXPECT_THAT(answer->body, HasSubstr("Range 1"));
  // Its inline style is allowed; no script is.
  const std::string policy = answer->get_header_value("Content-Security-Policy");
  EXPECT_THAT(policy, HasSubstr("style-src 'unsafe-inline'"));
  EXPECT_THAT(policy, ::testing::Not(HasSubstr("script-src")));
  // Browsers enforce every policy header they receive, so a second, stricter one could still block
  // the inline style. The value read above is that of one header, which is why the count is
  // checked too.
  EXPECT_EQ(answer->get_header_value_count("Content-Security-Policy"), 1u);
}

TEST(WorkbenchDownloadPlan, IsTheCommandLinesDryRunAndSendsNothing) {
  TempFolder folder;
  const std::string file = (folder.path() / "ft.json").string();
  ASSERT_EQ(qirhost({"offline", "new", "-o", file}).status, 0);
  // Exactly two values are set in the new data set, which is where the plan's count of 2 comes
  // from.
  ASSERT_EQ(qirhost({"offline", "set", file, "flow_damping_value=7", "flow_range1_value=50"}).status, 0);
  const ProgramRun dry = qirhost({"download", file, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  std::ifstream in(file);
  const Json data_set = Json::parse(in);

  // Runs with an audit file, unlike the shared server, because the last check needs an audit that
  // could have taken a record.
  WorkbenchServer server({"--audit", (folder.path() / "audit.db").string()});
  const Json before = read_item(server, "flow_damping_value");
  int status = 0;
  const Json answer = server.post("/api/datasets/download", {{"data_set", data_set}, {"dry_run", true}}, &status);
  ASSERT_EQ(status, 200) << answer.dump();
  const Json& plan = answer["plan"];
  std::string lines;
  // The plan's lines come without line ends; adding one to each rebuilds the program's output, so
  // the comparison covers every character.
  for (const auto& line : plan["lines"]) lines += line.get<std::string>() + "\n";
  EXPECT_EQ(lines, dry.out);
  EXPECT_EQ(plan["count"], 2);
  EXPECT_THAT(plan["question"].get<std::string>(), HasSubstr("write 2 values to the device "));
  EXPECT_THAT(plan["loop_warning"].get<std::string>(), HasSubstr("Range 1"));
  EXPECT_EQ(read_item(server, "flow_damping_value")["raw"], before["raw"]);
  // Nor does a write's plan; neither leaves a record.
  server.post("/api/write", {{"values", {{"flow_damping_value", "9"}}}, {"dry_run", true}});
  EXPECT_EQ(read_item(server, "flow_damping_value")["raw"], before["raw"]);
  EXPECT_TRUE(server.get("/api/audit")["entries"].empty()) << server.get("/api/audit").dump();
}

TEST(WorkbenchRefusal, TheDevicesRefusalSaysItWasTheDevices) {
  // The option makes the simulated device answer command 34 with 16, and the write of the damping
  // value below runs into that answer.
  WorkbenchServer server({"--no-audit", "--sim-reply", "34=16"});
  int status = 0;
  const Json answer = server.post("/api/write", {{"values", {{"flow_damping_value", "3.5"}}}}, &status);
  // The value passes the host's own check and is sent, so the request succeeds with 200 and the
  // refusal is the outcome of that one result. A value refused before sending gives 422 instead.
  ASSERT_EQ(status, 200) << answer.dump();
  ASSERT_EQ(answer["results"].size(), 1u);
  EXPECT_EQ(answer["results"][0]["outcome"], "refused");
  EXPECT_THAT(answer["results"][0]["said"].get<std::string>(), StartsWith("refused by the device: command 34"));
  // 3.5 has an exact binary form, so this comparison is not blurred by rounding.
  EXPECT_NE(read_item(server, "flow_damping_value")["raw"], 3.5);
}

TEST(WorkbenchOffline, TheHeaderNamesTheDataSetsDeviceAndNoMethodIsOffered) {
  TempFolder folder;
  const std::string file = (folder.path() / "ft.json").string();
  ASSERT_EQ(qirhost({"offline", "new", "-o", file}).status, 0);
  WorkbenchServer server({"--offline", file});
  const Json identity = server.get("/api/identity");
  EXPECT_THAT(identity["device_type"].get<std::string>(), HasSubstr("TAVENO-71"));
  EXPECT_THAT(identity["manufacturer"].get<std::string>(), HasSubstr("Varden"));
  EXPECT_EQ(identity["revisions"]["universal"], 5) << identity.dump();
  for (const auto& method : server.get("/api/menus")["methods"]) EXPECT_EQ(method["offered"], false) << method.dump();
  // A plan keeps nothing offline either.
  const Json plan = server.post("/api/write", {{"values", {{"flow_damping_value", "9"}}}, {"dry_run", true}});
  // Offline a plan is counted as it is with a device; the read that follows shows that the 9 did
  // not reach the data set.
  EXPECT_EQ(plan["plan"]["count"], 1) << plan.dump();
  EXPECT_NE(server.post("/api/read", {{"names", {"flow_damping_value"}}})["items"][0]["raw"], 9.0);
  // Offline values are checked as they are kept.
  const Json checked = server.post("/api/check", {{"values", {{"flow_damping_value", "250"}}}});
  EXPECT_EQ(checked["values"][0]["ok"], false) << checked.dump();
  EXPECT_THAT(checked["values"][0]["said"].get<std::string>(), StartsWith("not sent: "));
}

// Offline refusals come in the page's language, in the words the command line uses for them; the error a
// script reads stays as it was.
TEST(WorkbenchOffline, RefusalsAreInThePagesLanguage) {
  // The data set is only the ground for the checks: 250 is refused each time, so nothing in it
  // changes.
  TempFolder folder;
  const std::string file = (folder.path() / "ft.json").string();
  ASSERT_EQ(qirhost({"offline", "new", "-o", file}).status, 0);
  WorkbenchServer server({"--offline", file});
  const char* german = "nicht gesendet: flow_damping_value muss zwischen 0.01 und 100 s liegen";
  const Json checked = server.post("/api/check", {{"values", {{"flow_damping_value", "250"}}}, {"lang", "de"}});
  EXPECT_EQ(checked["values"][0]["said"], german) << checked.dump();
  int status = 0;
  const Json refused =
      server.post("/api/write", {{"values", {{"flow_damping_value", "250"}}}, {"lang", "de"}}, &status);
  EXPECT_EQ(status, 422) << refused.dump();
  EXPECT_EQ(refused["name"], "flow_damping_value");
  EXPECT_EQ(refused["said"], german);
  // Offline the script's error opens with "not kept: ", where a write to a device has "not
  // written: ", and it stays English although the request asked for German.
  EXPECT_THAT(refused["error"].get<std::string>(), StartsWith("not kept: flow_damping_value must be between"));
  // Without a language the same server answers in English again, so the earlier German requests
  // left no setting behind.
  const Json english = server.post("/api/check", {{"values", {{"flow_damping_value", "250"}}}});
  EXPECT_EQ(english["values"][0]["said"], "not sent: flow_damping_value must be between 0.01 and 100 s");
}

}  // namespace
}  // namespace qirtest
