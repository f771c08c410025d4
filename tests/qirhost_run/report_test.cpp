// qirhost report as an engineer files it: a data set's configuration and a connected device's (in this
// process and served over HART-IP), as text and as one printable HTML page: every menu of the printed
// configuration present with its values, the lock codes never shown, nothing left behind when the report
// cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tests/support/hart_capture.h"
#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the real program to make reports and checks them against the menus that its own dump
// command lists, so the expected titles follow the component. Text reports are read from standard
// output; HTML pages are read back from a file and passed through html_fault, a small parser that
// returns the first fault or an empty string. ReportOffline makes a new data set in a new folder
// for a test, and ReportFails builds on it, relying on that folder holding nothing else. The
// online tests use the simulated device or one served by another process.
constexpr const char* kLockCode = "7319";  // a customer code no other value of the device shows

// Line ends are dropped, and a last line without one is still returned; an empty text gives an
// empty list.
std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text without the test's own folder, whose random name may hold any digits.
std::string without_folder(std::string text, const std::filesystem::path& folder) {
  const std::string path = folder.string();
  // The search resumes where the path was cut out, since the text behind it has moved up to that
  // place. The path must not be empty: an empty string is found at the same place again and again.
  for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at)) text.erase(at, path.size());
  return text;
}

std::string file_text(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
  // text, which html_fault then reports as a missing doctype.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The default-language segment of a component label (the menus' labels mark other languages with '|').
std::string default_segment(const std::string& label) { return label.substr(0, label.find('|')); }

// The labels of every menu below `menu` that lists a variable itself, as the component defines them (the
// status sub-menu as its all-clear form, which is what the simulated device reports).
void listing_menus(const nlohmann::json& menus, const std::string& menu, std::vector<std::string>& titles) {
  // Sub-menus are visited inside the loop, so their titles come before the title of the menu that
  // holds them. A menu that holds nothing but sub-menus adds no title of its own, and one reached
  // by two ways is listed twice. The recursion ends because menus do not contain themselves.
  bool lists = false;
  for (const auto& entry : menus[menu]["items"]) {
    // Entries without a reference have to be skipped first: indexing a null constant JSON value by
    // a key throws.
    if (entry["ref"].is_null()) continue;
    if (entry["ref"]["kind"] == 0) lists = true;
    if (entry["ref"]["kind"] == 2) listing_menus(menus, entry["ref"]["name"], titles);
  }
  // A menu whose label is not a string is listed under its name.
  if (lists)
    titles.push_back(
        default_segment(menus[menu]["label"].is_string() ? menus[menu]["label"].get<std::string>() : menu));
}

std::vector<std::string> printed_menu_titles(const std::string& print_menu) {
  // The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. After a failed dump the parse below still runs, and throws if the output is not JSON.
  ProgramRun dump = qirhost({"dump"});
  EXPECT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> titles;
  listing_menus(nlohmann::json::parse(dump.out)["menus"], print_menu, titles);
  return titles;
}

// A strict reading of the page as the report writes it: every element closed in order (void elements
// excepted), attribute values quoted, no bare '<' or '&' in text, one html, head, title and body.
std::string html_fault(const std::string& page) {
  // These are never put on the stack of open elements, so a closing tag such as </br> is reported
  // as closing nothing open.
  static const std::set<std::string> kVoid = {"meta", "br", "hr", "img", "link", "col", "wbr", "input"};
  // Searching backwards from position 0 tests the start of the page alone. The line end belongs to
  // the match, and the scan begins right behind it.
  if (page.rfind("<!DOCTYPE html>\n", 0) != 0) return "no HTML5 doctype";
  std::vector<std::string> open;
  std::map<std::string, int> count;
  std::size_t at = std::string("<!DOCTYPE html>\n").size();
  // A turn takes the text up to the next '<' and then the tag up to its '>'. For <h1>A</h1> the
  // first turn sees empty text and opens h1; the second sees "A" and closes it.
  while (at < page.size()) {
    const std::size_t lt = page.find('<', at);
    const std::string text = page.substr(at, lt == std::string::npos ? std::string::npos : lt - at);
    for (std::size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
      // An entity has to end within eight characters of its '&': &quot; ends after five. Its form
      // is checked, not whether the name exists.
      const std::size_t semi = text.find(';', amp);
      if (semi == std::string::npos || semi - amp > 8) return "a bare & in: " + text.substr(amp, 20);
    }
    // The text stops before the next '<', so a '>' in it belongs to no tag.
    if (text.find('>') != std::string::npos) return "a bare > in: " + text.substr(0, 40);
    if (lt == std::string::npos) break;
    // The first '>' ends the tag even inside quotes. A value such as title="a>b" is therefore cut
    // after the a, and the single quote left over is reported as an unquoted attribute.
    const std::size_t gt = page.find('>', lt);
    if (gt == std::string::npos) return "a tag never ends";
    std::string tag = page.substr(lt + 1, gt - lt - 1);
    if (tag.find('<') != std::string::npos) return "a '<' inside a tag: " + tag;
    at = gt + 1;
    // These two hold plain text, so the next tag has to be their own closing one. Their content
    // has passed the text checks above too: a style sheet with a '>' selector would be reported.
    if (!open.empty() && (open.back() == "style" || open.back() == "title") && tag != "/" + open.back())
      return "markup inside " + open.back();
    if (tag.front() == '/') {
      // A closing tag must match the innermost open element, so <b><i></b> fails at </b>.
      if (open.empty() || open.back() != tag.substr(1)) return "</" + tag.substr(1) + "> closes nothing open";
      open.pop_back();
      // The bottom of the stack can only be html, so an empty stack after a closing tag means that
      // the page has ended; spaces and line ends may still follow.
      if (open.empty() && page.find_first_not_of(" \n", at) != std::string::npos) return "text after </html>";
      continue;
    }
    // Without a space the search gives npos and the whole tag is the name. Digits are allowed for
    // h1 and h2; capitals are refused, and so is <br/>, whose name would include the slash.
    const std::string name = tag.substr(0, tag.find(' '));
    for (char c : name)
      if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
        return "odd element name " + name;
    // Attributes: name="value", nothing else.
    std::size_t quotes = std::count(tag.begin(), tag.end(), '"');
    // One '=' has to go with two quotes: meta charset="utf-8" has one and two. An '=' inside a
    // value is counted as well, so content="width=1" gives two against two quotes and is reported.
    if (quotes % 2 != 0 || std::count(tag.begin(), tag.end(), '=') * 2 != static_cast<long>(quotes))
      return "an unquoted attribute in <" + tag + ">";
    // Closing tags have left the loop by now, so this counts opened elements, void ones included.
    ++count[name];
    if (open.empty() && name != "html") return "<" + name + "> outside <html>";
    if (!kVoid.count(name)) open.push_back(name);
  }
  if (!open.empty()) return "<" + open.back() + "> never closed";
  // Indexing the map creates a zero for an element that never appeared, so a missing one is
  // reported just as a repeated one is.
  for (const char* once : {"html", "head", "title", "body"})
    if (count[once] != 1) return std::string("not one <") + once + ">";
  return "";
}

// Works character by character, so the '&' of an entity it has written is not escaped again: R&D
// becomes R&amp;D. '<' and '>' pass unchanged, so a label holding them needs its own handling.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '\'' ? "&#39;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

// A data set made offline, its tag and lock code set, shared by the offline tests.
class ReportOffline : public ::testing::Test {
 protected:
  // Runs before each test, including those of ReportFails, so a test may change or overwrite the
  // data set without touching another.
  void SetUp() override {
    make_offline_data_set(data_set(), {"tag=FT-404", "flow_damping_value=7.5", std::string("customer_code=") + kLockCode});
  }
  // ReportFails expects exactly this file name to be left in the folder.
  std::filesystem::path data_set() const { return folder_.path() / "ft-404.json"; }
  TempFolder folder_;
};

TEST_F(ReportOffline, TextShowsEveryPrintedMenuWithItsValuesInColumns) {
  ProgramRun report = qirhost({"report", "--offline", data_set().string()});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("Configuration report: FT-404\n"));
  EXPECT_THAT(report.out, HasSubstr("Source: data set " + data_set().string() + " (offline, created "));
  EXPECT_THAT(report.out, HasSubstr("Component: QIRKAL_H7E520101 1.4.188.39\n"));
  for (const auto& title : printed_menu_titles("menu_Print_Offline"))
    EXPECT_THAT(report.out, HasSubstr("\n[" + title + "]\n")) << title;
  for (const char* section : {"[Identity]", "[Header]", "[Group Select / Current Output]", "[Device Data]"})
    EXPECT_THAT(report.out, HasSubstr(std::string("\n") + section + "\n"));

  // Value lines: the name first, then label and value each in one column throughout the report.
  std::size_t label_at = 0, value_at = 0;
  int value_lines = 0;
  for (const auto& line : report_lines(report.out)) {
    // Two leading spaces mark a value line; headings and section titles start in the first column.
    if (line.rfind("  ", 0) != 0) continue;
    ++value_lines;
    // The first space from position 2 on ends the name, and the next character that is not a space
    // starts the label. In "  tag   Tag" the name ends at 5 and the label starts at 8.
    const std::size_t label = line.find_first_not_of(' ', line.find(' ', 2));
    // The first value line sets the column and the others have to agree with it. Zero can stand
    // for "not yet known" because a label never starts that far left.
    if (label_at == 0) label_at = label;
    EXPECT_EQ(label, label_at) << line;
    if (line.find("  flow_damping_value ") == 0) {
      EXPECT_THAT(line, HasSubstr("  PV Damp  "));
      EXPECT_TRUE(line.ends_with("  7.50 s")) << line;
      // The value is the last thing on its line, so its column follows from the length: "7.50 s"
      // has six characters, and a line of 60 puts it at 54.
      value_at = line.size() - std::string("7.50 s").size();
    }
  }
  // Keeps the column check from passing on a report that has hardly any value lines.
  EXPECT_GT(value_lines, 40);
  // If no line for flow_damping_value was found the column is unknown, and the comparison below
  // would mean nothing.
  ASSERT_GT(value_at, 0u);
  // A second pass is needed because the tag's line may stand before the line that gave the value
  // column. Comparing through to the end of the line also shows that nothing follows the tag.
  for (const auto& line : report_lines(report.out)) {
    if (line.rfind("  tag ", 0) == 0) {
      EXPECT_EQ(line.substr(value_at), "FT-404") << line;
    }
  }

  // A data set holds no measurement: what it does not hold is left out.
  EXPECT_THAT(report.out, Not(HasSubstr("  flow_value ")));
  // The item keeps its line, with its name, while its value is withheld.
  EXPECT_THAT(report.out, HasSubstr("  customer_code "));
  EXPECT_THAT(without_folder(report.out, folder_.path()), Not(HasSubstr(kLockCode)));
}

TEST_F(ReportOffline, HtmlIsOneWellFormedPageWithEveryMenuAndHelp) {
  // The descriptor brings in '&', '<' and '>', so the page is well formed only if values are
  // escaped.
  ProgramRun marked = qirhost({"offline", "set", data_set().string(), "descriptor=R&D <LINE 2>"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  const auto page_file = folder_.path() / "ft-404.html";
  ProgramRun report = qirhost({"report", "--offline", data_set().string(), "--html", page_file.string()});
  ASSERT_EQ(report.status, 0) << report.err;
  // With --html the report goes to the file, and nothing is printed.
  EXPECT_EQ(report.out, "");
  const std::string page = file_text(page_file);
  EXPECT_EQ(html_fault(page), "");
  EXPECT_THAT(page, HasSubstr("<meta charset=\"utf-8\">"));
  EXPECT_THAT(page, HasSubstr("@page { size: A4;"));
  EXPECT_THAT(page, HasSubstr("page-break-inside: avoid"));
  EXPECT_THAT(
      page, ::testing::ContainsRegex("<title>Configuration report FT-404, 20[0-9][0-9]-[01][0-9]-[0-3][0-9]</title>"));
  EXPECT_THAT(page, HasSubstr("QIRKAL_H7E520101, version 1.4.188.39"));
  for (const auto& title : printed_menu_titles("menu_Print_Offline"))
    EXPECT_THAT(page, HasSubstr("<h2>" + escaped(title) + "</h2>")) << title;
  EXPECT_THAT(page, HasSubstr("Customer Code - Safety code for local control"));  // help texts
  EXPECT_THAT(page, HasSubstr("<td class=\"value\">R&amp;D &lt;LINE 2&gt;</td>"));
  EXPECT_THAT(without_folder(page, folder_.path()), Not(HasSubstr(kLockCode)));
  // The page has to stand alone: no script, no style sheet or picture fetched from elsewhere.
  for (const char* outside : {"<script", "http:", "https:", " src=", "<link"})
    EXPECT_THAT(page, Not(HasSubstr(outside)));
  // Nothing but the page is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  // The data set and the page; a temporary file left over would make it three.
  EXPECT_EQ(files, 2);
}

TEST_F(ReportOffline, LabelsValuesAndHelpInTheChosenLanguage) {
  ProgramRun report = qirhost({"report", "--offline", data_set().string(), "--lang", "de"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("\n[Gruppenwahl / Stromausgang]\n"));
  EXPECT_THAT(report.out, HasSubstr("Kundencode"));
  EXPECT_THAT(report.out, HasSubstr("Language: de\n"));
  const auto page_file = folder_.path() / "de.html";
  ProgramRun html = qirhost({"report", "--offline", data_set().string(), "--lang", "de", "--html", page_file.string()});
  ASSERT_EQ(html.status, 0) << html.err;
  const std::string page = file_text(page_file);
  EXPECT_THAT(page, HasSubstr("<html lang=\"de\">"));
  EXPECT_THAT(page, HasSubstr("Kundencode - Code fuer Vorortbedienung"));
  // The German help above could stand beside the English one, so the absence of the English is
  // checked separately.
  EXPECT_THAT(page, Not(HasSubstr("Customer Code - Safety code")));

  // The Japanese texts' marks around Latin designations are not printed; the designations are.
  ProgramRun japanese = qirhost({"report", "--offline", data_set().string(), "--lang", "kt"});
  ASSERT_EQ(japanese.status, 0) << japanese.err;
  // Excluding line ends inside the pattern keeps name, label and value on one line.
  EXPECT_THAT(japanese.out, ::testing::ContainsRegex("\n  flow_range1_value +[^\n]+  60 Cum/h\n"));
  EXPECT_THAT(japanese.out, Not(HasSubstr(".b.")));
  EXPECT_THAT(japanese.out, Not(HasSubstr(".e.")));
}

// The simulated device with a lock code of its own, read once per command.
TEST(ReportOnline, TheSimulatedDeviceEveryPrintedMenuEachCommandOnce) {
  TempFolder folder;
  const auto capture = folder.path() / "report.pcap";
  ProgramRun report =
      qirhost({"report", "--sim-set", std::string("customer_code=") + kLockCode, "--pcap", capture.string()});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("Source: device on "));
  EXPECT_EQ(report.err, "") << "no progress on a pipe";
  const auto titles = printed_menu_titles("menu_Print_Online");
  // An empty list would let the loop below pass without checking anything.
  EXPECT_GE(titles.size(), 10u);
  for (const auto& title : titles)
    EXPECT_THAT(report.out, ::testing::ContainsRegex("\n\\[([^]\n]* / )?" + title + "\\]\n")) << title;
  EXPECT_THAT(report.out, HasSubstr("\n[Header]\n"));
  EXPECT_THAT(report.out, ::testing::ContainsRegex("\n  flow_value +[^\n]+  [-0-9.]+ Cum/h\n"));
  EXPECT_THAT(report.out, ::testing::ContainsRegex("\n  customer_code +[^\n]+  \\(not shown\\)\n"));
  EXPECT_THAT(report.out, Not(HasSubstr(kLockCode)));

  // Requests are counted by command and data together: the same command sent with other data is a
  // different request and may appear as well.
  std::map<std::pair<int, hart::Bytes>, int> requests;
  for (const auto& captured : hart::frames_in_capture(capture)) {
    // The capture holds both directions; replies would add entries that are not requests.
    if (captured.frame.type == hart::FrameType::Reply) continue;
    // The result is kept in a variable so that begin and end come from the same object.
    auto data = captured.frame.data();
    ++requests[{captured.frame.command, hart::Bytes(data.begin(), data.end())}];
  }
  // Guards the loop below against a capture with next to nothing in it.
  EXPECT_GT(requests.size(), 5u);
  for (const auto& [request, count] : requests)
    EXPECT_EQ(count, 1) << "command " << request.first << " sent " << count << " times";
}

// A device served in another process, over HART-IP and over the serial pseudo-terminal.
class ReportServed : public ::testing::TestWithParam<bool> {};

TEST_P(ReportServed, AsHtml) {
  // The served device has to stay in scope for both runs below, the one that writes the tag and
  // the one that reports it.
  Served served(GetParam());
  const std::string device = GetParam() ? served.serial : served.url;
  ASSERT_THAT(device, ::testing::StartsWith(GetParam() ? "serial:/dev/" : "hart-ip://"));
  // Writing a tag first shows where the report comes from: FT-505 in the page's heading must have
  // been read back from this served device.
  ProgramRun tagged = qirhost({"write", "tag=FT-505", "--device", device});
  ASSERT_EQ(tagged.status, 0) << tagged.err;
  TempFolder folder;
  const auto page_file = folder.path() / "served.html";
  ProgramRun report = qirhost({"report", "--device", device, "--html", page_file.string()});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string page = file_text(page_file);
  EXPECT_EQ(html_fault(page), "");
  EXPECT_THAT(page, HasSubstr("<h1>Configuration report: FT-505</h1>"));
  EXPECT_THAT(page, HasSubstr("<td>device on " + device + "</td>"));
  for (const auto& title : printed_menu_titles("menu_Print_Online"))
    EXPECT_THAT(page, ::testing::ContainsRegex("<h[23]>" + escaped(title) + "</h[23]>")) << title;
}

INSTANTIATE_TEST_SUITE_P(Links, ReportServed, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PseudoTerminal" : "HartIp");
                         });

// Bad input is found before the device is asked anything, and a report that cannot be made leaves no
// page behind.
struct FailedReport {
  const char* name;
  // A function instead of a fixed list, because the folder is not known until the test runs. It
  // may also prepare the files, as BadDataSet does.
  std::function<std::vector<std::string>(const std::string& data_set, const std::string& folder)> args;
  // In the cases below 2 stands for input refused beforehand, and 1 for a device that does not
  // answer or is of the wrong type.
  int status;
  const char* said;
};

// ReportOffline is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class ReportFails : public ReportOffline, public ::testing::WithParamInterface<FailedReport> {};

TEST_P(ReportFails, WithItsStatusAndNoPage) {
  // SetUp has already made the data set, so a case that overwrites it is not undone.
  auto args = GetParam().args(data_set().string(), folder_.path().string());
  ProgramRun report = qirhost(args);
  EXPECT_EQ(report.status, GetParam().status) << report.err;
  EXPECT_EQ(report.out, "");
  EXPECT_THAT(report.err, HasSubstr(GetParam().said));
  // Only the data set is left in the folder: no page, no part of one.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    left.push_back(entry.path().filename().string());
  // An exact list, so an unfinished page or a capture file fails the test as well.
  EXPECT_THAT(left, ::testing::ElementsAre("ft-404.json"));
}

using Args = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFails,
    ::testing::Values(FailedReport{"BothSources",
                                   [](const std::string& set, const std::string& folder) {
                                     // Giving --pcap makes this a clash: it is a device option,
                                     // and the source is a data set.
                                     return Args{"report", "--offline",       set, "--pcap", folder + "/x.pcap",
                                                 "--html", folder + "/r.html"};
                                   },
                                   2, "no device options with it"},
                      FailedReport{"UnknownLanguage",
                                   [](const std::string& set, const std::string& folder) {
                                     return Args{"report", "--offline",       set, "--lang", "xx",
                                                 "--html", folder + "/r.html"};
                                   },
                                   2, "unknown language xx (en, de, fr, it or kt)"},
                      FailedReport{
                          "PageInAMissingFolder",
                          [](const std::string&, const std::string& folder) {
                            // The capture file is asked for in a folder that does exist, so its
                            // absence afterwards shows that the missing page folder was noticed
                            // before a capture was begun.
                            return Args{"report", "--html", folder + "/none/r.html", "--pcap", folder + "/x.pcap"};
                          },
                          2, "no such folder"},
                      FailedReport{"PageIsAFolder",
                                   [](const std::string& set, const std::string& folder) {
                                     return Args{"report", "--offline", set, "--html", folder};
                                   },
                                   2, "it is a folder"},
                      FailedReport{"BadDataSet",
                                   [](const std::string& set, const std::string& folder) {
                                     // Replaces the data set under its own name, so the check of
                                     // what is left still holds. The temporary stream closes at
                                     // the end of the statement, before the program reads the
                                     // file.
                                     std::ofstream(set) << "{\"format\": \"something else\"}";
                                     return Args{"report", "--offline", set, "--html", folder + "/r.html"};
                                   },
                                   2, "format"},
                      FailedReport{"SilentDevice",
                                   [](const std::string&, const std::string& folder) {
                                     return Args{"report", "--sim-silent", "0", "--html", folder + "/r.html"};
                                   },
                                   1, "no answer"},
                      FailedReport{"DeviceSilentMidway",
                                   [](const std::string&, const std::string& folder) {
                                     // The device answers at first and falls silent later, when
                                     // part of the report's values has been asked for; even then
                                     // no partial page may remain.
                                     return Args{"report", "--sim-silent", "144", "--html", folder + "/r.html"};
                                   },
                                   1, "not read"},
                      FailedReport{"DeviceOfAnotherType",
                                   [](const std::string&, const std::string& folder) {
                                     return Args{"report", "--sim-set", "device_type=5", "--html", folder + "/r.html"};
                                   },
                                   1, "is of another type"}),
    [](const ::testing::TestParamInfo<FailedReport>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirtest
