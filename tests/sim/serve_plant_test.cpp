// `qirhost serve --devices` as scripts and the plant's tests run it: the lines it prints, a change injected
// through its control interface and read by another qirhost, its end on SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <asio.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/support/qirhost.h"

namespace {

using qirtest::BackgroundProgram;
using qirtest::qirhost;
using qirtest::qirhost_command;

// The process id in the name keeps test programs running at the same time out of each other's
// folders. A folder that already exists is reused without error, and removing it is left to the
// caller.
std::filesystem::path scratch_folder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() / ("qir-serve-plant-" + name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(ServePlant, PrintsItsLinksTakesAChangeAndEndsOnSigterm) {
  const auto folder = scratch_folder("control");
  const std::string socket = (folder / "control.sock").string();
  BackgroundProgram serve(qirhost_command({"serve", "--devices", "3", "--hart-ip", "127.0.0.1:0", "--control", socket}),
                          60);
  std::vector<std::string> urls;
  for (int n = 1; n <= 3; ++n) {
    // The link lines come first, in device order, and the control line after them, so the reads
    // must keep this order. A line that doesn't match ends the test here, because `urls[0]` is
    // used further down.
    const std::string line = serve.read_line();
    std::smatch match;
    // Group 1 is the URL to connect to, group 2 the last digit of the tag. Without multidrop each
    // device has a line of its own at polling address 0, so device 2 ends in " 0=FT-0002".
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"((hart-ip://127\.0\.0\.1:\d+) 0=FT-000(\d))"))) << line;
    EXPECT_EQ(match[2], std::to_string(n));
    urls.push_back(match[1]);
  }
  EXPECT_EQ(serve.read_line(), "control " + socket);

  // Taken before the change, so that the status 3 further down can only come from the injected
  // bits.
  EXPECT_EQ(qirhost({"status", "--device", urls[0]}).status, 0) << "device 1 is well";
  {
    asio::io_context io;
    asio::local::stream_protocol::socket control(io);
    control.connect(asio::local::stream_protocol::endpoint(socket));
    asio::write(control, asio::buffer(std::string(R"({"op": "set_status", "device": "FT-0001", "byte": )"
                                                  R"("device_status", "bits": "0x80"})") +
                                      "\n"));
    asio::streambuf in;
    // `read_until` may buffer bytes past the newline; `getline` then takes just the first line as
    // the answer.
    asio::read_until(control, in, '\n');
    std::istream lines(&in);
    std::string answer;
    std::getline(lines, answer);
    EXPECT_EQ(nlohmann::json::parse(answer)["ok"], true) << answer;
  }
  const auto failed = qirhost({"status", "--device", urls[0]});
  EXPECT_EQ(failed.status, 3) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("Status: Failure"), std::string::npos) << failed.out;

  EXPECT_EQ(serve.stop(SIGTERM), 0);
  // Must be checked before `remove_all`, which would delete a leftover socket and hide it.
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the plant";
  std::filesystem::remove_all(folder);
}

TEST(ServePlant, AMultidropLineNamesEveryAddress) {
  BackgroundProgram serve(qirhost_command({"serve", "--devices", "16", "--multidrop", "--hart-ip", "127.0.0.1:0"}), 60);
  std::string first = serve.read_line();
  std::string expected;
  // Pads the tag to four digits: 9 gives " 9=FT-0009", 10 gives " 10=FT-0010".
  for (int n = 1; n <= 15; ++n)
    expected += " " + std::to_string(n) + "=FT-00" + (n < 10 ? "0" : "") + std::to_string(n);
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(hart-ip://127\.0\.0\.1:\d+)" + expected))) << first;
  // Fifteen devices fill the first port, so the sixteenth opens a second one, where the polling
  // addresses start again at 1.
  EXPECT_TRUE(std::regex_match(serve.read_line(), std::regex(R"(hart-ip://127\.0\.0\.1:\d+ 1=FT-0016)")));
  EXPECT_EQ(serve.stop(SIGTERM), 0);
}

// What serve cannot serve ends it at once with exit status 2, a message naming why and no line for scripts.
TEST(ServePlant, RefusesWhatItCannotServe) {
  asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor holds it until the test ends, so the
  // last case finds it taken.
  asio::ip::tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0});
  const std::string port = std::to_string(taken.local_endpoint().port());
  // Each case pairs the options with a part of the expected message. Three devices from port 65534
  // would need 65534, 65535 and 65536, one too many.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--devices", "2", "--control", "0.0.0.0:7000"}, "loopback only"},
      {{"--devices", "0"}, "--devices takes 1 to 10000"},
      {{"--devices", "2", "--pty"}, "--pty serves the one device"},
      {{"--multidrop"}, "give --devices N"},
      {{"--control", "/tmp/nowhere.sock"}, "give --devices N"},
      {{"--devices", "3", "--hart-ip", "127.0.0.1:65534"}, "go beyond port 65535"},
      {{"--devices", "1", "--hart-ip", "127.0.0.1:" + port}, "cannot listen on 127.0.0.1:" + port},
  };
  for (const auto& [options, said] : cases) {
    std::vector<std::string> args = {"serve", "--duration", "5"};
    // A case without an address of its own gets a port the system picks, so a busy port can't be
    // the reason it is refused.
    if (std::find(options.begin(), options.end(), "--hart-ip") == options.end())
      args.insert(args.end(), {"--hart-ip", "127.0.0.1:0"});
    args.insert(args.end(), options.begin(), options.end());
    const auto run = qirhost(args);
    EXPECT_EQ(run.status, 2) << options.back();
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << options.back();
  }
}

}  // namespace
