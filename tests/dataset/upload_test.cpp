// qirhost upload as an engineer's script runs it: the data set from the simulated device and from one
// served over HART-IP, each command on the line once, and nothing written when the device stops answering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/dataset/component_definitions.h"
#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_run.h"
#include "tools/qirhost/engine/dataset/data_set.h"

namespace qirtest {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads the bytes as they are, whitespace included, because istreambuf_iterator does not skip any.
// A file that cannot be opened gives an empty string and no error, so a comparison with expected
// text still fails.
std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys come in the order of the parsed text, because ordered_json keeps insertion order. With
// plain nlohmann::json they would come sorted, and the order checks below would prove nothing
// about what the writer wrote.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The configuration in the order a host writes it, without the lock codes, which a data set keeps only
// when asked to.
const std::vector<std::string> kConfiguration = {"flow_units",
                                                 "pulse_output_units",
                                                 "us_conversion_code",
                                                 "length_units",
                                                 "flow_range1_value",
                                                 "flow_range_switch",
                                                 "flow_range2_value",
                                                 "flow_damping_value",
                                                 "current_range",
                                                 "flow_alarm_type",
                                                 "freq_pulse_switch",
                                                 "pulse_scaling",
                                                 "max_pulse_width",
                                                 "frequency_full_scale_value",
                                                 "frequency_upper_range_limit",
                                                 "freq_output_config",
                                                 "freq_alarm_select",
                                                 "relais1_fct_select",
                                                 "relais1_switch_on_point",
                                                 "relais1_switch_off_point",
                                                 "relais2_fct_select",
                                                 "relais2_switch_on_point",
                                                 "relais2_switch_off_point",
                                                 "assign_batch_variable",
                                                 "batch_qty",
                                                 "coarse_qty",
                                                 "comp_qty",
                                                 "batch_time",
                                                 "display_damping",
                                                 "display_format",
                                                 "display_contrast",
                                                 "customer_language",
                                                 "aux_fct_select",
                                                 "aux_pulse_width",
                                                 "low_flow_cutoff",
                                                 "flow_noise_suppression",
                                                 "empty_pipe_control",
                                                 "empty_pipe_delay",
                                                 "flow_mode",
                                                 "flow_direction",
                                                 "amplifier_mode",
                                                 "amplifier_delay",
                                                 "self_check_switch",
                                                 "tag",
                                                 "descriptor",
                                                 "message",
                                                 "date"};

// Shared by the standard output and file tests, so both must yield the same data set. An ASSERT in
// here leaves just this function; the calling test goes on with its own checks.
void expect_device_data_set(const Json& set) {
  // ElementsAre fixes the order and the full set of keys, so a top-level member added to the
  // format fails here until it is listed.
  EXPECT_THAT(keys_of(set), ElementsAre("format", "version", "created", "source", "component", "device", "values"));
  EXPECT_EQ(set["format"], "qirhost-dataset");
  EXPECT_EQ(set["version"], 1);
  // The time differs from run to run, so just its shape is checked: ten digits or dashes, a T,
  // eight digits or colons, and a closing Z. MatchesRegex has to match the whole string.
  EXPECT_THAT(set["created"].get<std::string>(), ::testing::MatchesRegex("[0-9-]{10}T[0-9:]{8}Z"));
  EXPECT_EQ(set["source"], "device");
  EXPECT_EQ(set["component"], Json::parse(R"json({"library": "QIRKAL_H7E520101", "version": " 1.4.188.39"})json"));
  EXPECT_EQ(set["device"]["manufacturer_id"], 126);
  EXPECT_EQ(set["device"]["device_type"], 82);
  EXPECT_EQ(set["device"]["tag"], "FT-101");
  EXPECT_THAT(keys_of(set["device"]), ElementsAre("manufacturer_id", "device_type", "device_id", "tag",
                                                  "universal_revision", "transmitter_revision", "software_revision"));

  const Json& values = set["values"];
  std::vector<std::string> names = keys_of(values);
  // The iterator sum in the next check would run past the end if there were fewer names than
  // kConfiguration has, so the size is asserted first. More names are allowed, since context
  // values follow the configuration.
  ASSERT_GE(names.size(), kConfiguration.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + kConfiguration.size()), kConfiguration);
  // Checks both directions at once: a configuration value must not have the context member, and a
  // value after them must. With 47 configuration names and the 49 values an upload reports,
  // indexes 0 to 46 go without it and 47 and 48 carry it.
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(values[names[i]].contains("context"), i >= kConfiguration.size()) << names[i];

  // Whole objects are compared, so a missing or extra member fails as well as a wrong one. The
  // number and its display text are kept separately: 1.0 beside "1.00".
  EXPECT_EQ(values["flow_damping_value"], Json::parse(R"json({"value": 1.0, "text": "1.00", "unit": "s"})json"));
  // A code has no unit of its own, and the member is then present as null, not left out. The unit
  // that code 19 selects shows up in the values given in it, as the next check has it.
  EXPECT_EQ(values["flow_units"], Json::parse(R"json({"value": 19, "text": "Cum/h (19)", "unit": null})json"));
  EXPECT_EQ(values["flow_range1_value"]["unit"], "Cum/h");
  EXPECT_EQ(values["tag"]["value"], "FT-101");
  EXPECT_THAT(values["date"]["value"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
  // What decides the empty-pipe and amplifier settings is there, marked as context.
  for (const char* context : {"sensor_empty_pipe_electrode", "amp_sw_rev"}) {
    // Indexing a const JSON object with a missing key is not allowed, so the presence of the key
    // is asserted before its member is read.
    ASSERT_TRUE(values.contains(context)) << context;
    EXPECT_EQ(values[context]["context"], true) << context;
  }
}

TEST(Upload, FromTheSimulatedDeviceToStandardOutput) {
  ProgramRun upload = qirhost({"upload"});
  ASSERT_EQ(upload.status, 0) << upload.err;
  // No progress on a pipe: only what was written, where, and from which device.
  EXPECT_EQ(upload.err,
            "qirhost: wrote 49 values of the device FT-101 (device id 1193046, on sim) to standard output\n");
  // Parsing the whole output also proves that nothing but the data set went to standard output,
  // since the parser throws on text before or after the document.
  expect_device_data_set(Json::parse(upload.out));
}

// A device served by another qirhost, over HART-IP or over a serial line (a pseudo-terminal).
class UploadFromAServedDevice : public ::testing::TestWithParam<bool> {};

TEST_P(UploadFromAServedDevice, IntoAFileThatReadsBack) {
  const bool serial = GetParam();
  // Port 0 lets the system pick a free port, so test runs side by side do not collide. The real
  // address is then known only from what the server prints.
  std::vector<std::string> serve = {"serve", "--hart-ip", "127.0.0.1:0", "--duration", "60"};
  if (serial) serve.push_back("--pty");
  BackgroundProgram server(qirhost_command(serve), 90);
  std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  // With --pty the server prints the HART-IP address first and the serial one on the next line, so
  // the first line has to be read in both cases before this one replaces it.
  if (serial) url = server.read_line();
  TempFolder folder;
  const auto file = folder.path() / "ft-101.json";
  ProgramRun upload = qirhost({"upload", "-o", file.string(), "--device", url});
  // Stopped before the assertions that follow, as a failing ASSERT leaves the test at once. What
  // comes after needs just the captured output and the file, not the device.
  server.stop();
  ASSERT_EQ(upload.status, 0) << upload.err;
  EXPECT_EQ(upload.out, "");
  EXPECT_EQ(upload.err, "qirhost: wrote 49 values of the device FT-101 (device id 1193046, on " + url + ") to " +
                            file.string() + "\n");
  const std::string text = file_text(file);
  expect_device_data_set(Json::parse(text));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";

  // Everything the writer wrote, the reader takes.
  const qirhost::DataSet read = qirhost::read_data_set(text, component_definitions());
  // find returns a null pointer for a name the data set does not hold, so this must be an ASSERT:
  // the next line dereferences the result.
  ASSERT_NE(read.find(L"flow_damping_value"), nullptr);
  EXPECT_EQ(read.find(L"flow_damping_value")->value, host::Variant(1.0));
}

INSTANTIATE_TEST_SUITE_P(Links, UploadFromAServedDevice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // GoogleTest takes letters, digits and underscores in these names and
                           // wants them unique, hence HartIp without a hyphen. The name ends the
                           // test's full name, as in IntoAFileThatReadsBack/Serial.
                           return std::string(info.param ? "Serial" : "HartIp");
                         });

TEST(Upload, ShowsItsProgressOnATerminal) {
  // The counterpart of the pipe test above, where the closing line is all there is. The terminal
  // turns a newline into \r\n, which is why the expected ending has both, and \r\x1b[K goes back
  // to the line's start and erases it.
  const std::string seen = standard_error_on_a_terminal({"upload"});
  EXPECT_THAT(seen, ::testing::ContainsRegex("reading 1 of [0-9]+: command 12 \\(message\\)"));
  EXPECT_THAT(seen, ::testing::ContainsRegex("reading 3 of [0-9]+: command 15 \\(flow_units, flow_damping_value\\)"));
  EXPECT_THAT(seen, ::testing::ContainsRegex("reading [0-9]+ of [0-9]+: command 144 \\(amp_sw_rev\\)"));
  // The line is cleared at the end, before the closing line, so the shell's prompt starts clean.
  EXPECT_TRUE(
      seen.ends_with("\r\x1b[Kqirhost: wrote 49 values of the device FT-101 (device id 1193046, on sim) to "
                     "standard output\r\n"))
      << seen.substr(seen.size() > 120 ? seen.size() - 120 : 0);
}

// Each command (an indexed command at each index) goes out once, command 0 included: the values a
// universal or common-practice command carries are not read again one by one through the index map.
TEST(Upload, SendsEachCommandOnce) {
  TempFolder folder;
  const auto capture = folder.path() / "upload.pcap";
  ProgramRun upload = qirhost({"upload", "--pcap", capture.string()});
  ASSERT_EQ(upload.status, 0) << upload.err;
  // The key is the command with its request data, so command 144 at index 2 and at index 3 are two
  // entries, each counted once, while the same index asked twice is one entry with a count of 2.
  std::map<std::pair<int, hart::Bytes>, int> requests;
  std::set<int> commands;
  int replies = 0;
  for (const auto& captured : hart::frames_in_capture(capture)) {
    // Replies are just counted. A frame of another type is taken as a request and recorded below.
    if (captured.frame.type == hart::FrameType::Reply) {
      ++replies;
      continue;
    }
    auto data = captured.frame.data();
    ++requests[{captured.frame.command, hart::Bytes(data.begin(), data.end())}];
    commands.insert(captured.frame.command);
  }
  // A retry would show up here too, as the same request sent again raises its count to 2.
  for (const auto& [request, count] : requests)
    EXPECT_EQ(count, 1) << "command " << request.first << " sent " << count << " times";
  // The map's size is the number of distinct requests. Together with the check above it means as
  // many replies as requests sent; a request left unanswered makes the two numbers differ.
  EXPECT_EQ(replies, static_cast<int>(requests.size()));
  EXPECT_TRUE(commands.count(0) && commands.count(13) && commands.count(15)) << "identity, tag, output settings";

  // flow_damping_value comes with command 15, so its index in the map is never asked for.
  constexpr std::uint8_t kDampingIndex = 20;
  for (const auto& [request, count] : requests) {
    // The index means something to command 144 alone. Another command could carry a single byte of
    // 20 in its request for its own reasons.
    if (request.first != 144) continue;
    EXPECT_NE(request.second, hart::Bytes{kDampingIndex}) << "flow_damping_value read again through 144";
  }
}

TEST(Upload, ADeviceThatFallsSilentMidwayLeavesNoFile) {
  TempFolder folder;
  const auto file = folder.path() / "ft-101.json";
  // Commands other than 144 are still answered, so the upload has already read values when it
  // fails. That makes this a test of dropping a partial result, not of a device that was absent
  // from the start.
  ProgramRun upload = qirhost({"upload", "-o", file.string(), "--sim-silent", "144"});
  EXPECT_EQ(upload.status, 1);
  EXPECT_THAT(upload.err,
              HasSubstr("pulse_output_units not read: no answer from the simulated device to command 144 after 4 "
                        "tries; nothing was written"));
  EXPECT_EQ(upload.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "neither the file nor a temporary one";
}

// Ctrl-C lets the read on the line finish, so that the link closes cleanly, and leaves no file.
TEST(Upload, AnInterruptStopsBeforeTheNextReadAndLeavesNoFile) {
  // The delay on command 144 stretches the upload, so that it is still reading when the signal
  // arrives. Without it the upload could finish first and leave its file.
  Served served(false, {"--sim-delay", "144=300"});
  TempFolder folder;
  const auto file = folder.path() / "ft-101.json";
  InteractiveProgram upload(qirhost_command({"upload", "-o", file.string(), "--device", served.url}));
  // The wait lets the program start and get into its reads. Too short, and the signal comes before
  // there is a read to interrupt; too long, and the upload is over. Where exactly it stops depends
  // on timing, so the expected message leaves the numbers and names open.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  upload.signal(SIGINT);
  const ProgramRun run = upload.finish();
  // 130 is the shell convention for a program ended by Ctrl-C: 128 plus 2, the number of SIGINT.
  // It sets an interrupt apart from the 1 of a failed upload.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_THAT(run.err, ::testing::MatchesRegex(
                           "qirhost: interrupted: the upload stopped before reading [0-9]+ of [0-9]+: command [0-9]+ "
                           "\\(.*\\); nothing was written\n"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "neither the file nor a temporary one";
}

TEST(Upload, AnErrorCodeFailsTheUploadNamingTheValue) {
  // The simulated device answers command 15 with response code 6. Unlike silence this is an
  // answer, so the message gives the code and not a number of tries.
  ProgramRun upload = qirhost({"upload", "--sim-reply", "15=6"});
  EXPECT_EQ(upload.status, 1);
  EXPECT_THAT(upload.err, HasSubstr("flow_damping_value"));
  EXPECT_THAT(upload.err, HasSubstr("command 15 answered 6"));
  // Command 15 is the third read in the progress test, so values were already at hand when the
  // error came. The empty output shows that they are held back until the upload is complete.
  EXPECT_EQ(upload.out, "");
}

TEST(Upload, AnExistingFileStaysAsItWasWhenTheUploadFails) {
  TempFolder folder;
  const auto file = folder.path() / "ft-101.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the upload runs.
  std::ofstream(file) << "the data set of yesterday\n";
  ProgramRun upload = qirhost({"upload", "-o", file.string(), "--sim-silent", "13"});
  EXPECT_EQ(upload.status, 1);
  // Opening the target for writing at the start would have truncated it, so the old text surviving
  // shows that the file is not touched before the reads have succeeded.
  EXPECT_EQ(file_text(file), "the data set of yesterday\n");
}

TEST(Upload, AFileThatCannotBeWrittenIsBadInputAndNothingIsSent) {
  TempFolder folder;
  // The capture goes into the folder that does exist, so its absence at the end cannot come from a
  // bad path of its own.
  const auto capture = folder.path() / "upload.pcap";
  ProgramRun upload =
      qirhost({"upload", "-o", (folder.path() / "no-such-folder" / "x.json").string(), "--pcap", capture.string()});
  // Status 2 stands for bad input, against 1 for a device that fails. The output path therefore
  // has to be checked before the link is used, and the absent capture file is the evidence for
  // that.
  EXPECT_EQ(upload.status, 2);
  EXPECT_THAT(upload.err, HasSubstr("no such folder"));
  EXPECT_FALSE(std::filesystem::exists(capture));
}

}  // namespace
}  // namespace qirtest
