// Every command as the host receives it: number, operation, one transaction with its request and reply
// in frame order, and the response codes with their types and full texts.
#include <gtest/gtest.h>

#include <map>

#include "tests/commands/command_json.h"
#include "tests/support/test_host.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace {

using qirtest::describe_items;
using qirtest::only_transaction;
using qirtest::TestHost;
using qirtest::wide;

// Each row of expected results runs through two parameterised tests, both of which make a fresh
// TestHost, fix the array index and compute the command by name into JSON. The first test turns
// the dumped items into short words and compares them with the row in order, then checks the
// response codes by value. A code's type and full description come from a shared table keyed by
// its English text. The second test takes only the name from the row and inspects the raw
// references. A new row therefore needs its code texts in that table too.
struct Layout {
  // Used twice: widened, it is the name the host computes, and unchanged it becomes the suffix of
  // the test name. It must therefore match the command's name exactly, be unique among the rows
  // and hold only letters, digits and underscores, as GoogleTest requires of parameter names.
  const char* name;
  int number;
  int operation;                     // 0 read, 1 write, 2 command
  // Empty for a command that sends no data, as in read_pv. Qualifiers and masks are part of the
  // word, so "flow_units+info" in write_pv_range_values does not match a plain "flow_units".
  std::vector<std::string> request;  // frame order, in describe_item words
  // Every row starts with response_code and device_status, and perform_master_reset has nothing
  // after them. Order counts, because the whole list is compared at once.
  std::vector<std::string> reply;
  // The number alone does not settle the text: 11 is "Upper range value too high" for
  // write_pv_range_values but "In multidrop mode" for enter_exit_fixed_pv_current_mode. So each
  // row pairs the two, and the text serves as the key into response_texts(), where it must be
  // spelled exactly the same.
  std::vector<std::pair<int, std::string>> codes;  // value and English text, ascending
};

// Items reached through dynamic_variables show the variable they lead to in this device; the items of
// commands 144 and 145 show the parameter at index 0.
const Layout kLayouts[] = {
    {"read_unique_identifier", 0, 0,
     {},
     {"response_code", "device_status", "#254", "manufacturer_id", "device_type", "request_preambles",
      "universal_revision", "transmitter_revision", "software_revision", "hardware_revision&F8",
      "physical_signaling_code&07", "device_flags", "device_id"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"read_pv", 1, 0,
     {},
     {"response_code", "device_status", "flow_units", "flow_value"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {8, "Update fail"}, {16, "Access restricted"}}},
    {"read_pv_current_and_percent_range", 2, 0,
     {},
     {"response_code", "device_status", "flow_analog_value", "flow_percent_range"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {8, "Update fail"}, {16, "Access restricted"}}},
    {"read_dynamic_variables_and_pv_current", 3, 0,
     {},
     {"response_code", "device_status", "flow_analog_value", "flow_units", "flow_value", "pulse_output_units",
      "flow_totalisator", "#38", "flow_digital_value"},
     {{0, "No specific error"}, {8, "Update fail"}}},
    {"write_polling_address", 6, 1,
     {"polling_address"},
     {"response_code", "device_status", "polling_address"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"},
      {6, "Field device specific error"}, {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"read_unique_identifier_with_tag", 11, 2,
     {"tag"},
     {"response_code", "device_status", "#254", "manufacturer_id", "device_type", "request_preambles",
      "universal_revision", "transmitter_revision", "software_revision", "hardware_revision&F8",
      "physical_signaling_code&07", "device_flags", "device_id"},
     {{0, "No specific error"}, {5, "Too few data bytes received"}, {6, "Field device specific error"},
      {16, "Access restricted"}}},
    {"read_message", 12, 0,
     {},
     {"response_code", "device_status", "message"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"read_tag_descriptor_date", 13, 0,
     {},
     {"response_code", "device_status", "tag", "descriptor", "date"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"read_pv_sensor_info", 14, 0,
     {},
     {"response_code", "device_status", "flow_sensor_serial_number", "flow_units", "flow_upper_sensor_limit",
      "flow_lower_sensor_limit", "flow_minimum_span"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"read_pv_output_info", 15, 0,
     {},
     {"response_code", "device_status", "flow_alarm_select", "transfer_function", "flow_units",
      "flow_upper_range_value", "flow_lower_range_value", "flow_damping_value", "write_protect",
      "private_label_distributor"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"read_final_assembly_number", 16, 0,
     {},
     {"response_code", "device_status", "final_assembly_number"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"write_message", 17, 1,
     {"message"},
     {"response_code", "device_status", "message"},
     {{0, "No specific error"}, {5, "Too few data bytes received"}, {6, "Field device specific error"},
      {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"write_tag_descriptor_date", 18, 1,
     {"tag", "descriptor", "date"},
     {"response_code", "device_status", "tag", "descriptor", "date"},
     {{0, "No specific error"}, {5, "Too few data bytes received"}, {6, "Field device specific error"},
      {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"write_final_assembly_number", 19, 1,
     {"final_assembly_number"},
     {"response_code", "device_status", "final_assembly_number"},
     {{0, "No specific error"}, {5, "Too few data bytes received"}, {6, "Field device specific error"},
      {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"write_pv_damping_value", 34, 1,
     {"flow_damping_value"},
     {"response_code", "device_status", "flow_damping_value"},
     {{0, "No specific error"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {8, "Set to nearest possible value"}, {16, "Access restricted"}}},
    {"write_pv_range_values", 35, 1,
     {"flow_units+info", "flow_upper_range_value", "flow_lower_range_value"},
     {"response_code", "device_status", "flow_units+info", "flow_upper_range_value", "flow_lower_range_value"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"},
      {6, "Field device specific error"}, {7, "In write protect mode"}, {9, "Lower range value too high"},
      {10, "Lower range value too low"}, {11, "Upper range value too high"}, {12, "Upper range value too low"},
      {13, "Lower range value and upper range value out of limits"}, {14, "Span too small"},
      {16, "Access restricted"}}},
    {"reset_configuration_change_flag", 38, 2,
     {},
     {"response_code", "device_status"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {16, "Access restricted"}}},
    {"enter_exit_fixed_pv_current_mode", 40, 2,
     {"flow_analog_value"},
     {"response_code", "device_status", "flow_analog_value"},
     {{0, "No specific error"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {11, "In multidrop mode"}, {16, "Access restricted"}}},
    {"perform_master_reset", 42, 2,
     {},
     {"response_code", "device_status"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {16, "Access restricted"}}},
    {"write_pv_units", 44, 1,
     {"flow_units"},
     {"response_code", "device_status", "flow_units"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"},
      {6, "Field device specific error"}, {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"trim_pv_current_dac_zero", 45, 2,
     {"flow_analog_value"},
     {"response_code", "device_status", "flow_analog_value"},
     {{0, "No specific error"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {9, "Not in fixed current mode"}, {11, "In multidrop mode"}, {16, "Access restricted"}}},
    {"trim_pv_current_dac_gain", 46, 2,
     {"flow_analog_value"},
     {"response_code", "device_status", "flow_analog_value"},
     {{0, "No specific error"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {9, "Not in fixed current mode"}, {11, "In multidrop mode"}, {16, "Access restricted"}}},
    {"read_additional_transmitter_status", 48, 0,
     {},
     {"response_code", "device_status", "xmtr_specific_status_0", "xmtr_specific_status_1",
      "xmtr_specific_status_2", "xmtr_specific_status_3"},
     {{0, "No specific error"}, {6, "Field device specific error"}, {8, "Update In progress"},
      {16, "Access restricted"}}},
    {"write_pv_sensor_serial_number", 49, 1,
     {"flow_sensor_serial_number"},
     {"response_code", "device_status", "flow_sensor_serial_number"},
     {{0, "No specific error"}, {5, "Too few data bytes received"}, {6, "Field device specific error"},
      {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"write_number_of_response_preambles", 59, 1,
     {"response_preambles"},
     {"response_code", "device_status", "response_preambles"},
     {{0, "No specific error"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {6, "Field device specific error"}, {7, "In write protect mode"},
      {16, "Access restricted"}}},
    {"write_burst_command_number", 108, 1,
     {"burst_command_number"},
     {"response_code", "device_status", "burst_command_number"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"},
      {6, "Field device specific error"}, {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"burst_mode_control", 109, 1,
     {"burst_mode_select"},
     {"response_code", "device_status", "burst_mode_select"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"},
      {6, "Field device specific error"}, {7, "In write protect mode"}, {16, "Access restricted"}}},
    {"read_member_of_variable_array", 144, 0,
     {"variable_array_index+info+index"},
     {"response_code", "device_status", "variable_array_index", "flow_unit_selected", "flow_value"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {5, "Too few data bytes received"}}},
    {"write_member_of_variable_array", 145, 1,
     {"variable_array_index+info+index", "flow_unit_selected", "flow_value"},
     {"response_code", "device_status", "variable_array_index", "flow_unit_selected", "flow_value"},
     {{0, "No specific error"}, {2, "Invalid selection"}, {3, "Value was too high"}, {4, "Value was too low"},
      {5, "Too few data bytes received"}, {7, "In write protect mode"}, {16, "Access restricted"}}},
};

// The texts a response code may carry, by English text: type and full description.
const std::map<std::string, std::pair<int, std::string>>& response_texts() {
  // Built on the first call and shared by all later ones. Each key repeats the part of the
  // description before "|fr|", capitals included, as in "Update In progress". Keys have to be
  // unique, since a std::map built from a list keeps one entry per key and drops a repeated one
  // without notice. A text used by many commands is thus written out once, and a change to its
  // type or translations here applies to every row that uses it.
  static const std::map<std::string, std::pair<int, std::string>> texts = {
      {"No specific error",
       {0, "No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino era-ha arimasenn"}},
      {"Set to nearest possible value",
       {1,
        "Set to nearest possible value|fr|Prend la plus proche val possible|de|Auf nächstmögl.Wert gesetzt|kt|tikai "
        "ataini seltutosimasu"}},
      {"Span too small",
       {1, "Span too small|fr|Etendue de mesure réglée trop petite|de|Meßsp.zu klein|kt|supannwo hirogetekudasai"}},
      {"Update fail",
       {2, "Update fail|fr|La mise à jour a échoué|de|Fehlerbehebung|kt|altupude-toni siltupaisimasita"}},
      {"Update In progress",
       {2, "Update In progress|fr|Mise à jour en cours|de|Aktualis.in Arbeit|kt|altupude-to ziltukoutyuudesu"}},
      {"Invalid selection", {3, "Invalid selection|fr|Mauvaise sélection|de|Ungültige Wahl|kt|mukouna senntakudesu"}},
      {"Value was too high", {3, "Value was too high|fr|Val trop haute|de|Wert war zu hoch|kt|suutiga takasugimasu"}},
      {"Value was too low", {3, "Value was too low|fr|Val trop basse|de|Wert w.z.niedrig|kt|suutiga hikusugimasu"}},
      {"Lower range value too high",
       {3,
        "Lower range value too high|fr|Val basse éch trop haute|de|Meßanfang zu hoch|kt|.b.Lower .e.rennzino ataiga "
        "takasugimasu"}},
      {"Lower range value too low",
       {3,
        "Lower range value too low|fr|Val basse éch trop basse|de|Meßanfang zu niedrig|kt|.b.Lower .e.rennzino ataiga "
        "hikusugimasu"}},
      {"Upper range value too high",
       {3,
        "Upper range value too high|fr|Valeur haute éch trop haute|de|Meßende zu hoch|kt|.b.Upper .e.rennzino ataiga "
        "takasugimasu"}},
      {"Upper range value too low",
       {3,
        "Upper range value too low|fr|Valeur haute éch trop basse|de|Meßende zu niedrig|kt|.b.Upper .e.rennzino ataiga "
        "hikusugimasu"}},
      {"Lower range value and upper range value out of limits",
       {3,
        "Lower range value and upper range value out of limits|fr|Valeurs haute et basse éch hors limites|de|Meßanfang "
        "und -ende außerhalb Meßgrenzen|kt|.b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo "
        "koeteimasu"}},
      {"In write protect mode",
       {4, "In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"}},
      {"Access restricted", {4, "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu"}},
      {"In multidrop mode",
       {4, "In multidrop mode|fr|En mode multipoint|de|Multikommunikat.|kt|marutidoroltupu mo-doni naltuteimasu"}},
      {"Not in fixed current mode",
       {4,
        "Not in fixed current mode|fr|Pas en mode courant constant|de|Stromausg.ni.auf Festwert|kt|kotei "
        "dennryuumo-doni naltuteimasenn"}},
      {"Field device specific error",
       {6,
        "Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez.Fehler|kt|fwi-rudodebaisu "
        "era-"}},
      {"Too few data bytes received",
       {6,
        "Too few data bytes received|fr|Trop peu d'octets reçus|de|Zu wenig Datenbytes empfang|kt|tadasiku "
        "tuusinnsaremasenndesita"}},
  };
  // The map is static, so the reference, and any binding to an entry inside it, stays valid after
  // the call. Returning a local map by reference would leave both dangling.
  return texts;
}

// Holds no state of its own. Each test body makes its own TestHost, so values set and log lines
// written for one command cannot reach another.
class CommandLayoutTest : public testing::TestWithParam<Layout> {};

// Goes from the command's header to its items and then its codes. ASSERT stands where later lines
// would index or compare something meaningless after a failure, and EXPECT where the remaining
// checks are still useful, so one run can report several differences.
TEST_P(CommandLayoutTest, MatchesTheDefinition) {
  const Layout& expected = GetParam();
  TestHost host;
  // Has to come before compute, because the indexed items of commands 144 and 145 read this
  // variable while they are being built. A value of 20 would make them ask for element 20. With 0
  // they lead to flow_unit_selected and flow_value, the names in the table.
  host.set_value(L"variable_array_index", host::Variant(std::int16_t{0}));
  auto command = host.compute(wide(expected.name));

  EXPECT_EQ(command.at("number"), expected.number);
  EXPECT_EQ(command.at("operation"), expected.operation);
  // Stops the test here if the count is wrong: only_transaction takes element 0 with at(), which
  // throws on an empty array, and it would silently ignore a second transaction.
  ASSERT_EQ(command.at("transactions").size(), 1u);
  // only_transaction returns a copy by value. Binding it to a const reference extends its life to
  // the end of the test body.
  const auto& transaction = only_transaction(command);
  EXPECT_EQ(transaction.at("number"), 0);
  // The comparison below could not tell a null from an empty list: iterating a null JSON value
  // visits nothing, so describe_items would return no words and match an empty expected request.
  ASSERT_TRUE(transaction.at("request").is_array()) << "a command without request data still has a list";
  // Both lists are compared as whole vectors, so a missing, extra or swapped item fails. A mask is
  // compared as well: hardware_revision with mask 248 becomes "hardware_revision&F8", and a
  // reference that was not resolved shows up as "-".
  EXPECT_EQ(describe_items(transaction.at("request")), expected.request);
  EXPECT_EQ(describe_items(transaction.at("reply")), expected.reply);

  // Only the numbers are collected at first, in the order the command lists them, so a wrong set
  // of codes is reported as two short lists and not as a series of mismatched texts.
  std::vector<int> values;
  for (const auto& code : command.at("response_codes")) values.push_back(code.at("value"));
  std::vector<int> expected_values;
  for (const auto& [value, text] : expected.codes) expected_values.push_back(value);
  // Guards the loop below, which uses one index for both lists. Equal vectors mean equal length
  // and order, so at(i) cannot run past the end and each code is checked against its own text.
  ASSERT_EQ(values, expected_values);
  for (std::size_t i = 0; i < expected.codes.size(); ++i) {
    const auto& code = command.at("response_codes").at(i);
    // at() throws if the row uses a text that the map lacks, which fails the test instead of
    // adding an entry. For code 8 of read_pv, "Update fail" gives type 2, while code 8 of
    // write_pv_damping_value, "Set to nearest possible value", gives type 1.
    const auto& [type, description] = response_texts().at(expected.codes[i].second);
    EXPECT_EQ(code.at("type"), type) << "code " << expected.codes[i].first;
    EXPECT_EQ(code.at("description"), description) << "code " << expected.codes[i].first;
    // The help text must be present and empty: at() throws if the key is absent, and a null would
    // not equal an empty string.
    EXPECT_EQ(code.at("help"), "") << "code " << expected.codes[i].first;
  }
  // Failed lookups are written to the host's log while the command is still completed, so an empty
  // log shows that every reference was found without a complaint.
  EXPECT_TRUE(host.log().empty());
}

// Adds what the words leave out: describe_item prints a reference's name but not its kind, so an
// item of another kind with the expected name would pass the layout test.
TEST_P(CommandLayoutTest, ReferencesNameVariables) {
  TestHost host;
  host.set_value(L"variable_array_index", host::Variant(std::int16_t{0}));
  // The computed command is a temporary that is gone after this statement. This works because
  // only_transaction hands back a copy; a reference into the command would dangle in the loops
  // below.
  const auto& transaction = only_transaction(host.compute(wide(GetParam().name)));
  for (const char* list : {"request", "reply"}) {
    for (const auto& item : transaction.at(list)) {
      // Constants such as "#254" have kind 0 and carry a value instead of a reference, so they are
      // passed over.
      if (item.at("kind") == 1) {
        // Kind 0 marks a variable, while arrays such as dynamic_variables are looked up with kind
        // 8. An item must therefore point to the variable at the end of the path and not to the
        // array it started from. An empty reference fails as well, since at() throws on null.
        EXPECT_EQ(item.at("ref").at("kind"), 0) << list << " " << item.dump();
      }
    }
  }
}

// Runs both tests once for every row of kLayouts, so a new command needs only a new row. The
// generator takes the test's suffix from the row's name, which gives MatchesTheDefinition/read_pv
// in place of a bare index and lets a single command be picked with a filter.
INSTANTIATE_TEST_SUITE_P(AllCommands, CommandLayoutTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
// clang-format on
