// The menus as the host receives them: labels, entries, qualifiers, and the entries decided from the
// device's state when the menu is computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "qirhart/objects/menu_objects.h"
#include "tests/support/test_host.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace {

using qirtest::TestHost;
using qirtest::wide;

// An entry as "kind:name" or "kind:name:qualifier,qualifier"; STATUS stands for the status sub-menu.
struct ExpectedMenu {
  // Widened and passed to host.compute, and also matched against the menu names in the host's
  // dump, so it has to be the registered spelling exactly, case included.
  const char* name;
  // Compared as one whole string, with the language codes and separators left in place. Nothing
  // here splits it by language.
  const char* label;  // nullptr: the menu has no label
  // Tokens are separated by spaces and their order counts, because the items are compared as a
  // JSON array. A token without a third part, such as "0:tag", expects an empty qualifier list,
  // which is not the same as "0:tag:0", which expects [0].
  const char* entries;
};

// The rows hold for a device whose four status bytes are all 0. STATUS stands at index 2 of
// hot_key and at index 4 of flow_root_system_paras, and the status sub-menu test reads those two
// positions by number, so inserting an entry before either one means changing that test too.
const ExpectedMenu kMenus[] = {
    {"review", "Review|fr|Visualisation|de|Ueberblick|kt|rebyu-",
     "0:dummy_menu_entry"},
    {"flow_root_hart", "HART Output",
     "0:polling_address 0:request_preambles:0 0:burst_mode_select:0 0:burst_command_number:0"},
    {"flow_root_device_revisions", "Revision #'s",
     "0:universal_revision:0 0:transmitter_revision:0 0:software_revision:0"},
    {"flow_root_status_normal", "Status: normal|049Status: Normal",
     "0:xmtr_specific_status_0:0,1 0:xmtr_specific_status_1:0,1 0:xmtr_specific_status_2:0,1 0:xmtr_specific_status_3:0,1"},
    {"flow_root_status_error", "Status: errors|049Status: Fehler",
     "0:xmtr_specific_status_0:0,1 0:xmtr_specific_status_1:0,1 0:xmtr_specific_status_2:0,1 0:xmtr_specific_status_3:0,1"},
    {"hot_key", "Hot key|fr|Touche rapide|de|Blitztaste|kt|holtutoki-",
     "0:flow_upper_sensor_limit:0,1 0:flow_lower_sensor_limit:0,1 2:STATUS:1 2:flow_root_sensor_datas 0:write_protect:0,1 0:code_entry:0"},
    {"offline_root_menu", "Offline",
     "2:flow_root_config 0:flow_value:0,1 0:flow_analog_value:0,1 0:flow_totalisator:0,1 2:flow_root_hart"},
    {"root_menu", "Online|fr|Exploitation|de|Online|kt|onnrainn",
     "2:flow_root_config 0:flow_value:0,1 0:flow_analog_value:0,1 0:flow_totalisator:0,1 2:flow_root_hart"},
    {"flow_root_config", "Group Select|049Gruppenwahl",
     "2:flow_root_system_units 2:flow_root_analog_output 2:flow_root_frequency_output 2:flow_root_relais 2:flow_root_batching 2:flow_root_display 2:flow_root_aux_input 2:flow_root_prozess_paras 2:flow_root_system_paras 2:flow_root_sensor_datas 4:flow_master_reset"},
    {"flow_root_system_units", "System Units|049System-Einheiten",
     "0:flow_units:0 0:pulse_output_units:0 0:us_conversion_code:0 0:length_units:0"},
    {"flow_root_analog_output", "Current Output|049Stromausgang",
     "0:flow_range1_value:0 0:flow_range_switch:0 0:flow_range2_value:0 0:flow_range_status:0,1 0:flow_damping_value:0 0:current_range:0 0:flow_alarm_type:0 0:analog_simulation_select:0 0:flow_analog_value:0,1 4:dac_trim"},
    {"flow_root_frequency_output", "Puls/Freq. Output|049Imp/Freq.Ausgang",
     "0:freq_pulse_switch:0 0:pulse_scaling:0 0:max_pulse_width:0 0:frequency_full_scale_value:0 0:frequency_upper_range_limit:0 0:freq_output_config:0 0:freq_alarm_select:0 0:freq_simulation_select:0 0:flow_digital_value:0,1"},
    {"flow_root_relais", "Relays|049Relais",
     "0:relais1_fct_select:0 0:relais1_switch_on_point:0 0:relais1_switch_off_point:0 0:relais2_fct_select:0 0:relais2_switch_on_point:0 0:relais2_switch_off_point:0"},
    {"flow_root_batching", "Batching|049Dosieren",
     "0:assign_batch_variable:0 0:batch_qty:0 0:coarse_qty:0 0:comp_qty:0 0:batch_status:0 0:batch_time:0 0:batch_cycles:0,1 4:reset_batch_cycle_method"},
    {"flow_root_display", "Display|049Anzeige",
     "0:totalizer_overflow:0,1 4:reset_totalizer_method 0:display_damping:0 0:display_format:0 0:display_contrast:0 0:customer_language:0"},
    {"flow_root_aux_input", "Aux.Input|049Hilfseingang",
     "0:aux_fct_select:0 0:aux_pulse_width:0"},
    {"flow_root_prozess_paras", "Processing Para.|049Prozess-Parameter",
     "0:low_flow_cutoff:0 0:flow_noise_suppression:0 0:empty_pipe_control:0 0:empty_pipe_delay:0 0:flow_mode:0 0:flow_direction:0 0:amplifier_mode:0 0:amplifier_delay:0"},
    {"flow_root_system_paras", "System Parameter|049System-Parameter",
     "0:positive_zero_return:0 0:customer_code:0 0:code_entry:0 0:self_check_switch:0 2:STATUS:1 0:amplifier_sw_version:0,1 0:commodule_sw_version:0,1"},
    {"flow_root_sensor_datas", "Sensor Data|049Aufnehmer-Daten",
     "0:sensor_calf_positive:0 0:sensor_calf_negative:0 0:sensor_pipe_zero:0 0:flow_tube_diameter:0 0:max_sampling_rate:0 0:act_sampling_rate:0 0:flow_sensor_serial_number:0 0:sensor_empty_pipe_electrode:0"},
    {"vormex_device", "Device Data|049Geraete Daten",
     "0:private_label_distributor:0 0:tag:0 0:descriptor:0 0:message:0 0:date:0 0:device_id:0 0:write_protect:0,1"},
    {"flow_root_reviewer", "Review|049Ueberblick",
     "0:device_type:0,1 0:private_label_distributor:0,1 0:flow_units:0,1 0:pulse_output_units:0,1 0:us_conversion_code:0,1 0:length_units:0,1 0:flow_range1_value:0,1 0:flow_range_switch:0,1 0:flow_range2_value:0,1 0:flow_damping_value:0,1 0:current_range:0,1 0:flow_alarm_type:0,1 0:analog_simulation_select:0,1 0:freq_pulse_switch:0,1 0:pulse_scaling:0,1 0:max_pulse_width:0,1 0:frequency_full_scale_value:0,1 0:frequency_upper_range_limit:0,1 0:freq_output_config:0,1 0:freq_alarm_select:0,1 0:freq_simulation_select:0,1 0:relais1_fct_select:0,1 0:relais1_switch_on_point:0,1 0:relais1_switch_off_point:0,1 0:relais2_fct_select:0,1 0:relais2_switch_on_point:0,1 0:relais2_switch_off_point:0,1 0:assign_batch_variable:0,1 0:batch_qty:0,1 0:coarse_qty:0,1 0:comp_qty:0,1 0:batch_time:0,1 0:display_damping:0,1 0:display_format:0,1 0:display_contrast:0,1 0:customer_language:0,1 0:aux_fct_select:0,1 0:aux_pulse_width:0,1 0:low_flow_cutoff:0,1 0:flow_noise_suppression:0,1 0:empty_pipe_control:0,1 0:empty_pipe_delay:0,1 0:flow_mode:0,1 0:flow_direction:0,1 0:amplifier_mode:0,1 0:amplifier_delay:0,1 0:positive_zero_return:0,1 0:customer_code:0,1 0:self_check_switch:0,1 0:amplifier_sw_version:0,1 0:commodule_sw_version:0,1 0:flow_upper_sensor_limit:0,1 0:flow_lower_sensor_limit:0,1 0:sensor_calf_positive:0,1 0:sensor_calf_negative:0,1 0:sensor_pipe_zero:0,1 0:flow_tube_diameter:0,1 0:max_sampling_rate:0,1 0:act_sampling_rate:0,1 0:flow_sensor_serial_number:0,1 0:sensor_empty_pipe_electrode:0,1 0:write_protect:0,1 0:manufacturer_id:0,1 0:device_id:0,1 0:tag:0,1 0:descriptor:0,1 0:message:0,1 0:date:0,1 0:universal_revision:0,1 0:transmitter_revision:0,1 0:software_revision:0,1 0:polling_address:0,1 0:burst_mode_select:0,1 0:request_preambles:0,1"},
    {"upload_variables", "write variables|049Variablen",
     "0:customer_code 0:code_entry 0:flow_units 0:pulse_output_units 0:us_conversion_code 0:length_units 0:flow_range1_value 0:flow_range_switch 0:flow_range2_value 0:flow_damping_value 0:current_range 0:flow_alarm_type 0:freq_pulse_switch 0:pulse_scaling 0:max_pulse_width 0:frequency_full_scale_value 0:frequency_upper_range_limit 0:freq_output_config 0:freq_alarm_select 0:relais1_fct_select 0:relais1_switch_on_point 0:relais1_switch_off_point 0:relais2_fct_select 0:relais2_switch_on_point 0:relais2_switch_off_point 0:assign_batch_variable 0:batch_qty 0:coarse_qty 0:comp_qty 0:batch_time 0:display_damping 0:display_format 0:display_contrast 0:customer_language 0:aux_fct_select 0:aux_pulse_width 0:low_flow_cutoff 0:flow_noise_suppression 0:empty_pipe_control 0:empty_pipe_delay 0:flow_mode 0:flow_direction 0:amplifier_mode 0:amplifier_delay 0:self_check_switch 0:tag 0:descriptor 0:message 0:date"},
    {"menuObserveTrend", "Observe",
     "0:flow_value:0,1 0:flow_analog_value:0,1 0:flow_totalisator:0,1"},
    {"UPLOAD_MENU_DTM", "Offline",
     "0:tag 0:descriptor 0:message 0:date"},
    {"__QIR__connection_menu", "Communication|de|Kommunikation",
     "0:tag 0:polling_address:1 0:__QIR__DynAvailTime 0:__QIR__StaticAvailTime 0:__QIR__RefreshOnConnect"},
    {"menu_Diagnosis", "Diagnosis",
     "4:__QIR__ResetCCFMethod 0:device_status 0:xmtr_specific_status_0 0:xmtr_specific_status_1 0:xmtr_specific_status_2 0:xmtr_specific_status_3"},
    {"menu_Header", "Header",
     "0:device_type 0:software_revision 0:tag 0:flow_value 0:flow_analog_value 0:write_protect 0:header_status"},
    {"menu_Print_Online", nullptr,
     "2:flow_root_config 2:vormex_device"},
    {"menu_Print_Offline", nullptr,
     "2:UPLOAD_MENU_DTM"},
    {"menu_Reset", "Reset",
     "4:flow_master_reset"},
    {"menu_Lock", "|en|UN-/LOCKING|de|ENT/VERRIEGELUNG|fr|VER/DEVEROUIL.|it|BLOCCO/SBLOCCO",
     "0:customer_code 0:code_entry 0:write_protect:0,1"},
    {"menu_Simulation", "Simulation",
     "0:analog_simulation_select:0 0:freq_simulation_select:0"},
};

// Builds the JSON the host should answer for one token by splitting it at the colons. With
// status_menu "flow_root_status_normal", the token "2:STATUS:1" becomes a ref with that name and
// kind 2, and qualifiers [1]. A token needs at least a kind and a name, since parts[0] and
// parts[1] are read without a check.
nlohmann::json entry_json(const std::string& token, const std::string& status_menu) {
  std::vector<std::string> parts;
  std::stringstream in(token);
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  // Made an array explicitly: a default json value is null, which would not equal the empty list
  // expected for a token without qualifiers.
  nlohmann::json qualifiers = nlohmann::json::array();
  if (parts.size() > 2) {
    std::stringstream q(parts[2]);
    // Qualifiers become numbers, so "0,1" gives [0, 1]. Their order in the token is kept and takes
    // part in the comparison.
    for (std::string index; std::getline(q, index, ',');) qualifiers.push_back(std::stoi(index));
  }
  // Only the exact word STATUS is replaced; the names flow_root_status_normal and
  // flow_root_status_error can still be written out in a token.
  std::string name = parts[1] == "STATUS" ? status_menu : parts[1];
  // The kind is converted to an integer because a JSON number 2 and a JSON string "2" do not
  // compare equal.
  return {{"ref", {{"name", name}, {"kind", std::stoi(parts[0])}}}, {"qualifiers", qualifiers}};
}

// Turns a whole row into the expected "items" array. The same status_menu is put in for each
// STATUS token of the row, so the caller must set the device's status bytes to match the name it
// passes.
nlohmann::json expected_items(const ExpectedMenu& menu, const std::string& status_menu) {
  nlohmann::json items = nlohmann::json::array();
  std::stringstream in(menu.entries);
  // Extraction skips any run of whitespace, so extra spaces between tokens in the table do no
  // harm, but a space inside a token would split it in two.
  for (std::string token; in >> token;) items.push_back(entry_json(token, status_menu));
  return items;
}

// Sets all four bytes together, so a case never keeps a byte left over from the case before it on
// the same host.
void set_status_bytes(TestHost& host, std::int16_t b0, std::int16_t b1, std::int16_t b2, std::int16_t b3) {
  host.set_value(L"xmtr_specific_status_0", b0);
  host.set_value(L"xmtr_specific_status_1", b1);
  host.set_value(L"xmtr_specific_status_2", b2);
  host.set_value(L"xmtr_specific_status_3", b3);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own host, and
// redirected members or changed values do not carry over to the next test.
class Menus : public ::testing::Test {
 protected:
  TestHost host;
};

TEST_F(Menus, EveryMenuHasItsLabelAndEntries) {
  // With all bytes at 0 the STATUS tokens resolve to the normal sub-menu, which is the name passed
  // to expected_items below.
  set_status_bytes(host, 0, 0, 0, 0);
  for (const ExpectedMenu& menu : kMenus) {
    // Adds the menu's name to any failure in this pass; without it a mismatch in the loop would
    // not say which row it belongs to.
    SCOPED_TRACE(menu.name);
    nlohmann::json got = host.compute(wide(menu.name));
    if (menu.label) {
      EXPECT_EQ(got["label"], menu.label);
    } else {
      // A menu without a label must answer JSON null. An empty string would fail here.
      EXPECT_TRUE(got["label"].is_null());
    }
    // One comparison covers the number of entries, their order, and the name, kind and qualifiers
    // of each.
    EXPECT_EQ(got["items"], expected_items(menu, "flow_root_status_normal"));
  }
}

TEST_F(Menus, TableCoversEveryRegisteredMenu) {
  // Guards the table above against a menu missing from it.
  std::set<std::string> checked;
  // Collected as a set, so the row order of the table is free. A name listed twice would count
  // once.
  for (const ExpectedMenu& menu : kMenus) checked.insert(menu.name);
  nlohmann::json dump = host.dump();
  std::set<std::string> registered;
  // Only the keys of the "menus" object matter here; the contents of each menu are checked by the
  // test above.
  for (const auto& [name, _] : dump["menus"].items()) registered.insert(name);
  // Equality works both ways: a registered menu without a row fails, and so does a row whose menu
  // is not registered.
  EXPECT_EQ(checked, registered);
}

// One step of a sequence run on the same host: the four status bytes to set, and the sub-menu that
// must then be offered.
struct StatusCase {
  std::int16_t bytes[4];
  const char* sub_menu;
};

TEST_F(Menus, StatusSubMenuFollowsTheFourStatusBytesAtEveryRequest) {
  // Each byte is nonzero alone once, with a different bit each time (1, 0x80, 4, 0x40), so a byte
  // left out of the decision would show. The all-zero cases in between require the menu to switch
  // back to normal after an error.
  const StatusCase cases[] = {
      {{0, 0, 0, 0}, "flow_root_status_normal"},  {{1, 0, 0, 0}, "flow_root_status_error"},
      {{0, 0, 0, 0}, "flow_root_status_normal"},  {{0, 0x80, 0, 0}, "flow_root_status_error"},
      {{0, 0, 4, 0}, "flow_root_status_error"},   {{0, 0, 0, 0x40}, "flow_root_status_error"},
      {{0, 0, 0, 0}, "flow_root_status_normal"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(std::string(c.sub_menu) + " for " + std::to_string(c.bytes[0]) + "," + std::to_string(c.bytes[1]) +
                 "," + std::to_string(c.bytes[2]) + "," + std::to_string(c.bytes[3]));
    set_status_bytes(host, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    // The same menu objects are computed again each time: the choice is not remembered.
    nlohmann::json status_entry = {{"ref", {{"name", c.sub_menu}, {"kind", 2}}}, {"qualifiers", {1}}};
    // Two menus offer the status sub-menu, and both must follow the same bytes. The positions 2
    // and 4 are those of the STATUS tokens in their table rows.
    EXPECT_EQ(host.compute(L"hot_key")["items"][2], status_entry);
    EXPECT_EQ(host.compute(L"flow_root_system_paras")["items"][4], status_entry);
  }
}

TEST_F(Menus, StatusSubMenuReadsAllFourBytesBeforeBuildingItsEntry) {
  // The first byte alone already decides for the error menu. A condition that stopped at the first
  // nonzero byte would read one variable, not four, and fail the count below.
  set_status_bytes(host, 1, 0, 0, 0);
  auto menu = host.menu(L"hot_key");
  // Calls the model directly, not through host.compute, so that the trace can be searched for the
  // order of the interface calls.
  auto calls = host.trace([&] { host.model().ComputeMenuAttrs(host.kernel(), host.component_model(), L"hot_key", menu); },
                          L"hot_key");
  std::vector<std::string> reads;
  std::size_t entry_set = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // rest of the text, the byte's number and the kind, varies.
    if (calls[i].rfind("IItemRef.Set(\"xmtr_specific_status_", 0) == 0) reads.push_back(calls[i]);
    // Position 0 doubles as "not found". That is sound because the status reads must come first,
    // and the check for a value above 0 below relies on it.
    if (calls[i] == "IItemRef.Set(\"flow_root_status_error\", 2)") entry_set = i;
  }
  // Stops the test here when the count is wrong, since reads[3] is used on the next line.
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[3], "IItemRef.Set(\"xmtr_specific_status_3\", 0)");
  ASSERT_GT(entry_set, 0u);
  // The entry's own reference is set after the last status read, then handed to the entry with only
  // qualifier 1.
  EXPECT_GT(entry_set, std::size_t(std::find(calls.begin(), calls.end(), reads[3]) - calls.begin()));
  // The call's argument is an object, shown with a number that may differ between runs, so only
  // the start of the text is compared.
  EXPECT_EQ(calls[entry_set + 1].rfind("IMenuItem.Reference(", 0), 0u);
  EXPECT_EQ(calls[entry_set + 2], "IMenuItem.Qualifier(1, true)");
  // The menu's list is asked for only once the entry is complete, ready for the entry to be
  // appended.
  EXPECT_EQ(calls[entry_set + 3], "IMenu.Items()");
}

// The root_menu row has 5 entries. If the second computation appended to the first one's list
// there would be 10.
TEST_F(Menus, ComputingAMenuTwiceReplacesItsEntries) {
  host.compute(L"root_menu");
  nlohmann::json second = host.compute(L"root_menu");
  EXPECT_EQ(second["items"].size(), 5u);
  // Looks past the JSON at the concrete menu and its list, so the count is also checked on the
  // objects themselves.
  auto* menu = dynamic_cast<qirhart::Menu*>(host.menu(L"root_menu").get());
  auto* list = dynamic_cast<qirhart::MenuItemList*>(menu->items().get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items().size(), 5u);
}

// menu_Reset has a single entry and no qualifiers, so its complete sequence is short enough to
// check call by call: label, new list, reference set, reference handed to the entry, list fetched,
// entry added.
TEST_F(Menus, FillsLabelThenNewListThenEachEntryInOrder) {
  auto menu = host.menu(L"menu_Reset");
  auto calls = host.trace([&] { host.model().ComputeMenuAttrs(host.kernel(), host.component_model(), L"menu_Reset", menu); },
                          L"menu_Reset");
  // An exact count rules out extra calls, and stopping here keeps the indexes up to 5 below within
  // range.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "IMenu.Label(\"Reset\")");
  EXPECT_EQ(calls[1].rfind("IMenu.SetItems(IMenuItemList#", 0), 0u);
  EXPECT_EQ(calls[2], "IItemRef.Set(\"flow_master_reset\", 4)");
  EXPECT_EQ(calls[3].rfind("IMenuItem.Reference(IItemRef#", 0), 0u);
  EXPECT_EQ(calls[4], "IMenu.Items()");
  EXPECT_EQ(calls[5].rfind("IMenuItemList.Add(IMenuItem#", 0), 0u);
  // The item's number precedes these last arguments and is not fixed, so they are searched for
  // within the text.
  EXPECT_NE(calls[5].find(", 0, 0)"), std::string::npos);
}

// This menu has three entries, each with qualifiers 0 and 1, so six qualifier calls are expected,
// in the pairs 0 then 1.
TEST_F(Menus, QualifiersAreSetInAscendingOrder) {
  auto menu = host.menu(L"menuObserveTrend");
  auto calls = host.trace(
      [&] { host.model().ComputeMenuAttrs(host.kernel(), host.component_model(), L"menuObserveTrend", menu); },
      L"menuObserveTrend");
  std::vector<std::string> qualifiers;
  for (const auto& call : calls) {
    if (call.rfind("IMenuItem.Qualifier", 0) == 0) qualifiers.push_back(call);
  }
  // An even, known count keeps the access to i + 1 in the loop within range.
  ASSERT_EQ(qualifiers.size(), 6u);
  for (std::size_t i = 0; i < qualifiers.size(); i += 2) {
    EXPECT_EQ(qualifiers[i], "IMenuItem.Qualifier(0, true)");
    EXPECT_EQ(qualifiers[i + 1], "IMenuItem.Qualifier(1, true)");
  }
}

// Complements the null label check of the table test: here the label call must be absent
// altogether, which the computed JSON alone would not tell from a call that passed nothing.
TEST_F(Menus, PrintMenusMakeNoLabelCall) {
  for (const wchar_t* name : {L"menu_Print_Online", L"menu_Print_Offline"}) {
    auto menu = host.menu(name);
    auto calls = host.trace([&] { host.model().ComputeMenuAttrs(host.kernel(), host.component_model(), name, menu); },
                            name);
    // Without this an empty trace would pass the loop below without checking anything.
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls) EXPECT_EQ(call.rfind("IMenu.Label", 0), std::string::npos) << call;
  }
}

TEST_F(Menus, ConnectionMenuNamesWhatTheDtmDataMembersReferTo) {
  // Points the TAG member at another variable before computing. The entry must then name "message"
  // where the table row has "tag", which shows that the name comes from the collection and is not
  // fixed in the menu.
  host.redirect_member(L"DTMData", L"TAG", L"message");
  nlohmann::json items = host.compute(L"__QIR__connection_menu")["items"];
  EXPECT_EQ(items[0]["ref"], (nlohmann::json{{"name", "message"}, {"kind", 0}}));
  // ADDRESSNr was not redirected, so the second entry keeps the name it has in the table.
  EXPECT_EQ(items[1]["ref"], (nlohmann::json{{"name", "polling_address"}, {"kind", 0}}));
}

// A missing DTMData collection or member fails the request; the entries appended before stay.
struct MissingDtmCase {
  // Shown in the failure trace to tell the cases apart.
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*arrange)(TestHost&);
  // TAG gives the first entry and ADDRESSNr the second. When ADDRESSNr is the one missing, the TAG
  // entry is already in the list, so 1 is left; in the other two cases the failure comes before
  // any entry is added.
  std::size_t entries_left;
};

TEST_F(Menus, MissingDtmDataFailsTheRequestKeepingEarlierEntries) {
  const MissingDtmCase cases[] = {
      {"no collection", [](TestHost& h) { h.hide(L"DTMData"); }, 0},
      {"no TAG member", [](TestHost& h) { h.redirect_member(L"DTMData", L"TAG", L""); }, 0},
      {"no ADDRESSNr member", [](TestHost& h) { h.redirect_member(L"DTMData", L"ADDRESSNr", L""); }, 1},
  };
  for (const MissingDtmCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Hiding a collection or redirecting a member changes the host, so each case takes a new one
    // and does not use the fixture's.
    TestHost fresh;
    c.arrange(fresh);
    // Held outside the failing call so that its contents can be inspected after the exception.
    auto menu = fresh.menu(L"__QIR__connection_menu");
    EXPECT_THROW(fresh.model().ComputeMenuAttrs(fresh.kernel(), fresh.component_model(), L"__QIR__connection_menu", menu),
                 std::exception);
    auto* concrete = dynamic_cast<qirhart::Menu*>(menu.get());
    auto* list = dynamic_cast<qirhart::MenuItemList*>(concrete->items().get());
    // The list must exist even with 0 entries left, because it is put into the menu before the
    // first entry is made.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items().size(), c.entries_left);
  }
}

// Two of the names differ from root_menu only in case, and the other two belong to a method and a
// variable. Each must be passed over without an exception and without a single call on the menu
// object.
TEST_F(Menus, NamesOfOtherKindsOrCaseLeaveTheObjectUntouched) {
  for (const wchar_t* name : {L"Root_menu", L"loop_test", L"flow_value", L"ROOT_MENU"}) {
    auto menu = host.menu(L"root_menu");
    auto calls = host.trace([&] { host.model().ComputeMenuAttrs(host.kernel(), host.component_model(), name, menu); });
    EXPECT_TRUE(calls.empty()) << qirtest::utf8(name);
  }
}

}  // namespace
// clang-format on
