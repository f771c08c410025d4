// The control interface of a simulated plant: each change as a host then reads it over HART-IP, the
// requests it refuses and why, and where it may listen.
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>

#include "hart/status.h"
#include "tests/sim/plant_fixture.h"

namespace simtest {
namespace {

// Runs a plant of five simulated devices and works on it from two sides: change() sends a JSON
// request to the control interface, and look() reads the device over HART-IP, so a test sees the
// change as a host would. The control side counts devices from 1 and also takes their tags, while
// links_ and look() count from 0: device 3 is link 2. Both helpers report a failure without ending
// the test.
class PlantControlTest : public PlantTest {
 protected:
  void SetUp() override { serve(5); }
  // Asks, expecting success.
  Json change(const Json& request) {
    Json answer = ask(request);
    EXPECT_EQ(answer["ok"], true) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  // The lists of commands start with 0, which brings the unique address that the later commands
  // are sent to. If the device does not answer, the test is marked failed and goes on with an
  // empty store.
  hart::ValueStore look(std::size_t link, const std::vector<int>& commands) {
    auto values = read(link, commands);
    EXPECT_TRUE(values) << "device " << link + 1 << " answers";
    return values.value_or(hart::ValueStore{});
  }
  // Gives the whole status byte, read afresh; callers mask the bit they mean, as others may be
  // set.
  int status_of(std::size_t link, const wchar_t* name) { return static_cast<int>(number(look(link, {0, 48}), name)); }
};

TEST_F(PlantControlTest, ListsTheDevicesWithTheirLinks) {
  Json answer = change({{"op", "list"}, {"id", 7}});
  EXPECT_EQ(answer["id"], 7);
  ASSERT_EQ(answer["devices"].size(), 5u);
  const Json& second = answer["devices"][1];
  EXPECT_EQ(second["number"], 2);
  EXPECT_EQ(second["tag"], "FT-0002");
  EXPECT_EQ(second["link"], links_[1].url);
  EXPECT_EQ(second["polling_address"], 0);
  EXPECT_EQ(second["device_id"], 0x100002);
  EXPECT_EQ(second["silent"], false);
}

TEST_F(PlantControlTest, StatusBitsGoOnAndOffByTagOrNumber) {
  // Bits may be hexadecimal text or a number, and a device may be named by tag, number or number
  // as text; this test uses all of these forms.
  change({{"op", "set_status"}, {"device", "FT-0001"}, {"byte", "xmtr_specific_status_1"}, {"bits", "0x80"}});
  EXPECT_EQ(status_of(0, L"xmtr_specific_status_1") & 0x80, 0x80);
  change({{"op", "set_status"}, {"device", 1}, {"byte", "device_status"}, {"bits", 0x80}});
  EXPECT_EQ(status_of(0, L"device_status") & 0x80, 0x80);
  change({{"op", "clear_status"}, {"device", "1"}, {"byte", "xmtr_specific_status_1"}, {"bits", 0x80}});
  change({{"op", "clear_status"}, {"device", 1}, {"byte", "device_status"}, {"bits", 0x80}});
  EXPECT_EQ(status_of(0, L"xmtr_specific_status_1") & 0x80, 0);
  EXPECT_EQ(status_of(0, L"device_status") & 0x80, 0);
  // A fault the device started with goes as well.
  change({{"op", "clear_status"}, {"device", "FT-0002"}, {"byte", "xmtr_specific_status_2"}, {"bits", 0x20}});
  EXPECT_EQ(status_of(1, L"xmtr_specific_status_2") & 0x20, 0);
}

TEST_F(PlantControlTest, AWriteChangesTheConfigurationAsAHostsWriteDoes) {
  change({{"op", "write"}, {"device", 1}, {"name", "flow_damping_value"}, {"value", 2.5}});
  hart::ValueStore values = look(0, {0, 15});
  // 2.5 has an exact single-precision form, so it comes back over the wire unchanged and plain
  // equality will do.
  EXPECT_EQ(number(values, L"flow_damping_value"), 2.5);
  EXPECT_EQ(static_cast<int>(number(values, L"device_status")) & hart::kConfigChanged, hart::kConfigChanged);
  // A new flow unit converts the range, as the device converts it for a host.
  change({{"op", "write"}, {"device", 1}, {"name", "flow_units"}, {"value", 17}});
  values = look(0, {0, 15});
  EXPECT_EQ(number(values, L"flow_units"), 17);
  // 60 cubic metres an hour are 60000 litres in 60 minutes, hence 1000 L/min; the tolerance allows
  // for rounding in the conversion.
  EXPECT_NEAR(number(values, L"flow_upper_range_value"), 1000.0, 0.01) << "60 Cum/h in L/min";
  change({{"op", "reset_configuration_changed"}, {"device", 1}});
  EXPECT_EQ(status_of(0, L"device_status") & hart::kConfigChanged, 0);
}

TEST_F(PlantControlTest, AFixedCurrentAndAReplacedDeviceShowOverHartIp) {
  change({{"op", "fix_current"}, {"device", 3}, {"milliamperes", 8.5}});
  hart::ValueStore values = look(2, {0, 2});
  EXPECT_EQ(number(values, L"flow_analog_value"), 8.5);
  EXPECT_EQ(static_cast<int>(number(values, L"device_status")) & hart::kCurrentFixed, hart::kCurrentFixed);
  // A null current ends the fixed output, and the status bit goes with it.
  change({{"op", "fix_current"}, {"device", 3}, {"milliamperes", nullptr}});
  EXPECT_EQ(status_of(2, L"device_status") & hart::kCurrentFixed, 0);

  // The replacement keeps the tag but not the device id or the fault. The id is part of the unique
  // address, so the device has to be read from command 0 again.
  Json replaced = change({{"op", "replace"}, {"device", "FT-0002"}, {"device_id", 0x0ABCDE}});
  EXPECT_EQ(replaced["device"]["replacements"], 1);
  values = look(1, {0, 13, 48});
  EXPECT_EQ(number(values, L"device_id"), 0x0ABCDE);
  EXPECT_EQ(values.get(L"tag"), host::Variant(host::WText(L"FT-0002")));
  EXPECT_EQ(static_cast<int>(number(values, L"xmtr_specific_status_2")) & 0x20, 0) << "a new device, without the fault";
  Json again = change({{"op", "replace"}, {"device", 2}});
  EXPECT_NE(again["device"]["device_id"], 0x0ABCDE);
}

TEST_F(PlantControlTest, ASilentDeviceAnswersAgainWhenBack) {
  change({{"op", "silent"}, {"device", "FT-0003"}});
  // Silence shows only as a missing answer, so the wait is cut to 300 ms.
  EXPECT_FALSE(read(2, {0}, 0, std::chrono::milliseconds(300)));
  EXPECT_TRUE(read(1, {0})) << "only that device is silent";
  EXPECT_EQ(change({{"op", "list"}})["devices"][2]["silent"], true);
  change({{"op", "back"}, {"device", 3}});
  EXPECT_TRUE(read(2, {0, 3}));
}

struct BadRequestCase {
  const char* name;
  std::string line;
  std::string error;  // a part of the answer's error
};

class BadControlRequest : public PlantControlTest, public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(BadControlRequest, IsAnsweredWithWhatIsWrong) {
  // Hands the line over without a socket, so it may be text that is no JSON at all. The plant is
  // still needed to look up tags and numbers.
  const Json answer = Json::parse(sim::PlantControl::answer(*plant_, GetParam().line));
  EXPECT_EQ(answer["ok"], false);
  // A missing error reads as empty text, which fails the search.
  EXPECT_NE(answer.value("error", "").find(GetParam().error), std::string::npos) << answer.dump();
}

// 4294967297 is 2^32 + 1 and would turn into device 1 if it were cut to 32 bits. 256 is the first
// number that does not fit a status byte. 1048578 is 0x100002, the id device 2 starts with. Device
// 5 is write protected, so it refuses a write of flow_damping_value that device 1 accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadControlRequest,
    ::testing::Values(
        BadRequestCase{"NoJson", "list", "no JSON"}, BadRequestCase{"NoObject", "[1, 2]", "one JSON object"},
        BadRequestCase{"NoOp", "{}", "\"op\" is missing"},
        BadRequestCase{"UnknownOp", R"({"op": "run", "command": "rm -rf /"})", "unknown op \"run\""},
        BadRequestCase{"NoDevice", R"({"op": "silent"})", "\"device\" names no device"},
        BadRequestCase{"UnknownDevice", R"({"op": "silent", "device": "FT-0099"})", "no device FT-0099"},
        BadRequestCase{"NumberBeyond", R"({"op": "silent", "device": 6})", "numbers 1 to 5"},
        BadRequestCase{"NumberFarBeyond", R"({"op": "silent", "device": 4294967297})", "no device 4294967297"},
        BadRequestCase{"NoStatusByte", R"({"op": "set_status", "device": 1, "byte": "flow_value", "bits": 1})",
                       "no status byte named flow_value"},
        BadRequestCase{"BitsBeyondAByte", R"({"op": "set_status", "device": 1, "byte": "device_status", "bits": 256})",
                       "0 to 255"},
        BadRequestCase{"UnknownValue", R"({"op": "write", "device": 1, "name": "no_such_value", "value": 1})",
                       "no value named no_such_value"},
        BadRequestCase{"ComputedValue", R"({"op": "write", "device": 1, "name": "flow_value", "value": 1})",
                       "computes flow_value"},
        BadRequestCase{"OutsideItsLimits", R"({"op": "write", "device": 1, "name": "flow_units", "value": 250})",
                       "does not take that value"},
        BadRequestCase{"NoCurrent", R"({"op": "fix_current", "device": 1, "milliamperes": 40})", "3.8 to 25 mA"},
        BadRequestCase{"WriteProtected", R"({"op": "write", "device": 5, "name": "flow_damping_value", "value": 2})",
                       "write protected"},
        BadRequestCase{"TakenDeviceId", R"({"op": "replace", "device": 1, "device_id": 1048578})",
                       "device 2 has device id"}),
    [](const ::testing::TestParamInfo<BadRequestCase>& info) { return info.param.name; });

TEST_F(PlantControlTest, ALineTooLongIsAnsweredAndTheClientLetGo) {
  // 70000 bytes without a newline exceed the limit of 65536, so the answer has to come although
  // the line was never finished.
  const std::string endless(70000, 'x');
  Json first = ask({{"op", "list"}});  // connects
  EXPECT_EQ(first["ok"], true);
  asio::write(*control_socket_, asio::buffer(endless));
  const std::size_t n = asio::read_until(*control_socket_, control_in_, '\n');
  std::string line(asio::buffers_begin(control_in_.data()), asio::buffers_begin(control_in_.data()) + n);
  EXPECT_NE(line.find("at most 65536 bytes"), std::string::npos) << line;
  asio::error_code ec;
  std::array<char, 16> rest;
  control_socket_->read_some(asio::buffer(rest), ec);
  // End of file means an orderly close. Closing a TCP socket with input still unread can reset the
  // connection instead, which would show here as another error and could cost the client its
  // answer.
  EXPECT_EQ(ec, asio::error::eof);
}

TEST_F(PlantControlTest, AClientBeyondTheEighthIsToldAndLetGo) {
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> clients;
  const auto colon = control_at_.rfind(':');
  const asio::ip::tcp::endpoint at(asio::ip::make_address(control_at_.substr(0, colon)),
                                   static_cast<std::uint16_t>(std::stoi(control_at_.substr(colon + 1))));
  // Each client waits for its answer before the next one connects. A connect can succeed while the
  // client still sits in the system's queue, whereas an answer proves that the plant has taken it
  // in and counts it among the eight.
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<asio::ip::tcp::socket>(client_io_));
    clients.back()->connect(at);
    asio::write(*clients.back(), asio::buffer(std::string(R"({"op": "list"})") + "\n"));
    asio::streambuf in;
    asio::read_until(*clients.back(), in, '\n');  // served
  }
  // The ninth sends nothing: connecting is enough to be told.
  asio::ip::tcp::socket ninth(client_io_);
  ninth.connect(at);
  asio::streambuf in;
  const std::size_t n = asio::read_until(ninth, in, '\n');
  const std::string line(asio::buffers_begin(in.data()), asio::buffers_begin(in.data()) + n);
  EXPECT_NE(line.find("8 clients are served at once"), std::string::npos) << line;
  clients.pop_back();  // one goes: a newcomer is served
  // The plant notices the hang-up on its own time: ask until it has.
  Json answer;
  // 50 tries with 10 ms between them give the plant about half a second at least. A refusal is
  // also one line of JSON, so it is parsed like any answer and leads to another try.
  for (int i = 0; i < 50; ++i) {
    asio::ip::tcp::socket next(client_io_);
    next.connect(at);
    asio::write(next, asio::buffer(std::string(R"({"op": "list"})") + "\n"));
    asio::streambuf reply;
    const std::size_t got = asio::read_until(next, reply, '\n');
    answer = Json::parse(std::string(asio::buffers_begin(reply.data()), asio::buffers_begin(reply.data()) + got));
    if (answer["ok"] == true) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(answer["ok"], true) << answer.dump();
}

TEST(ControlAddress, ListensOnLoopbackOrAPathOnly) {
  EXPECT_EQ(sim::ControlAddress::parse("/tmp/plant.sock").path, "/tmp/plant.sock");
  EXPECT_EQ(sim::ControlAddress::parse("plant.sock").path, "plant.sock");
  EXPECT_EQ(sim::ControlAddress::parse("127.0.0.1:7000").port, 7000);
  EXPECT_EQ(sim::ControlAddress::parse("127.0.0.2:0").address, "127.0.0.2");
  EXPECT_EQ(sim::ControlAddress::parse("[::1]:7000").address, "::1");
  for (const char* refused : {"0.0.0.0:7000", "192.168.1.20:7000", "[::]:7000", "localhost:7000", "127.0.0.1:70000"}) {
    EXPECT_THROW(sim::ControlAddress::parse(refused), std::invalid_argument) << refused;
  }
  try {
    // The loop above has already required this address to be refused; here the wording is checked.
    sim::ControlAddress::parse("0.0.0.0:7000");
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("loopback only"), std::string::npos) << error.what();
  }
}

// The Unix socket: owner-only, a stale one left by an ended plant taken over, a file that is no socket kept.
// The plant is not served: its loop runs only to end.
TEST(PlantControlSocket, IsTheOwnersAlone) {
  sim::PlantOptions options;
  options.first_port = 0;
  auto plant_ = std::make_unique<sim::Plant>(plant_component(), options);
  // The process id keeps test runs going on at the same time out of each other's folders.
  const auto folder = std::filesystem::temp_directory_path() / ("qir-plant-control-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = (folder / "control.sock").string();
  {
    // The socket exists once the constructor returns, and this control stays alive to the end of
    // the block, so the second one below meets a path in use.
    sim::PlantControl control(*plant_, sim::ControlAddress::parse(path));
    struct stat info {};
    // lstat does not follow a symbolic link, so the path itself has to be the socket.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << "nobody but the owner";
    EXPECT_THROW(sim::PlantControl(*plant_, sim::ControlAddress::parse(path)), std::runtime_error) << "in use";
  }
  // A socket left behind (a plant killed) is taken over.
  {
    // Closing the acceptor does not remove its file, so after this block the path names a socket
    // that nobody listens on, unlike the one in use above.
    asio::io_context io;
    asio::local::stream_protocol::acceptor left(io, asio::local::stream_protocol::endpoint(path));
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_NO_THROW(sim::PlantControl(*plant_, sim::ControlAddress::parse(path)));
  const auto plain = (folder / "notes.txt").string();
  { std::ofstream(plain) << "kept"; }
  // Taking over a path replaces what is there, so for a regular file the constructor has to fail
  // and leave the file in place.
  EXPECT_THROW(sim::PlantControl(*plant_, sim::ControlAddress::parse(plain)), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(plain));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace simtest
