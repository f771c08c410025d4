// The simulated device over each link: HART-IP on loopback and a serial line over a pseudo-terminal pair.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "hart/serial_link.h"
#include "hart/status.h"
#include "sim/serial_port.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Reading the primary variable, writing the damping and reading it back, through `channel`.
void read_write_read(HartChannel& channel, hart::ValueStore& values) {
  Exchange read = channel.exchange(1, values);
  ASSERT_TRUE(read.outcome.answered) << read.error;
  EXPECT_EQ(read.outcome.response_code, 0);
  EXPECT_GT(host::to_double(values.get(L"flow_value")), 0);
  values.set(L"flow_damping_value", 2.5);
  Exchange write = channel.exchange(34, values);
  ASSERT_TRUE(write.outcome.answered) << write.error;
  EXPECT_EQ(write.outcome.response_code, 0);
  values.set(L"flow_damping_value", 0.0);
  ASSERT_EQ(channel.exchange(15, values).outcome.response_code, 0);
  EXPECT_EQ(host::to_double(values.get(L"flow_damping_value")), 2.5);
}

class HartIpTest : public SimTest {
 protected:
  HartIpServer server{bench.device(), [] {
                        HartIpServerOptions o;
                        o.port = 0;
                        return o;
                      }()};
  void SetUp() override {
    server.listen();
    server.start();
  }
  HartIpOptions client() {
    HartIpOptions o;
    o.port = server.port();
    o.timeout = std::chrono::milliseconds(2000);
    return o;
  }
};

TEST_F(HartIpTest, ReadsAndWritesOverASession) {
  HartIpLink link(client());
  HartChannel channel(*bench.codec, link);
  read_write_read(channel, bench.values());
  EXPECT_EQ(server.sessions(), 1);
  EXPECT_EQ(link.granted_inactivity_ms(), 30000u);
  EXPECT_TRUE(link.keep_alive());
  link.close();
}

TEST_F(HartIpTest, SilentDeviceTimesOutAndTheSessionGoesOn) {
  HartIpOptions options = client();
  options.timeout = std::chrono::milliseconds(200);
  HartIpLink link(options);
  ChannelOptions once;
  once.retries = 0;
  HartChannel channel(*bench.codec, link, once);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  bench.device().set_silent(1);
  EXPECT_FALSE(channel.exchange(1, bench.values()).outcome.answered);
  bench.device().set_silent(1, false);
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
}

TEST_F(SimTest, SessionDroppedByTheServerIsRenewed) {
  HartIpServerOptions o;
  o.port = 0;
  auto server = std::make_unique<HartIpServer>(bench.device(), o);
  server->listen();
  server->start();
  HartIpOptions client;
  client.port = server->port();
  HartIpLink link(client);
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  server.reset();  // the connection goes with the server
  o.port = client.port;
  HartIpServer again(bench.device(), o);
  again.listen();
  again.start();
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  EXPECT_EQ(again.sessions(), 1);
}

TEST(HartIpUrl, Forms) {
  auto url = parse_hart_ip_url("hart-ip://127.0.0.1:5095");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 5095);
  EXPECT_EQ(parse_hart_ip_url("hart-ip://localhost")->port, 5094);
  EXPECT_FALSE(parse_hart_ip_url("hart-ip://"));
  EXPECT_FALSE(parse_hart_ip_url("hart-ip://host:99999"));
  EXPECT_FALSE(parse_hart_ip_url("http://host:5094"));
  EXPECT_EQ(parse_serial_url("serial:/dev/ttyS0")->path, "/dev/ttyS0");
  EXPECT_FALSE(parse_serial_url("serial:"));
}

class SerialTest : public SimTest {
 protected:
  sim::Pty pty = sim::open_pty();
  sim::SerialPortDevice line{bench.device(), pty.master};
  void SetUp() override { line.start(); }
  void TearDown() override {
    line.stop();
    sim::close_pty(pty);
  }
  SerialOptions options() {
    SerialOptions o;
    o.path = pty.slave_path;
    return o;
  }
};

TEST_F(SerialTest, ReadsAndWritesOverThePseudoTerminal) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  read_write_read(channel, bench.values());
}

// The bytes that come back on the line for `request`, read off a second opening of the terminal.
Bytes raw_exchange(const std::string& path, const Bytes& request) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return {};
  Bytes got;
  if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    FrameDecoder decoder;
    bool complete = false;
    for (int i = 0; i < 100 && !complete; ++i) {  // at most ten seconds
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      std::uint8_t chunk[64];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) continue;
      got.insert(got.end(), chunk, chunk + n);
      decoder.feed(ByteView(chunk, static_cast<std::size_t>(n)));
      while (auto next = decoder.next()) complete = complete || std::holds_alternative<Frame>(*next);
    }
  }
  ::close(fd);
  return got;
}

TEST_F(SerialTest, DamagedRequestIsAnsweredWithACommunicationError) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);  // learn the unique address
  Bytes request = encode_frame({FrameType::Request, channel.address(), {}, 1, {}}, 5);
  request.back() ^= 0x01;
  Bytes got = raw_exchange(pty.slave_path, request);
  auto start = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
  auto reply = parse_frame(Bytes(start, got.end()));
  ASSERT_TRUE(std::holds_alternative<Frame>(reply)) << got.size() << " bytes";
  EXPECT_EQ(std::get<Frame>(reply).response_code(), kCommError | kChecksumError);
}

TEST_F(SerialTest, RepliesCarryThePreamblesCommand59Set) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  bench.values().set(L"response_preambles", std::int32_t{12});
  ASSERT_EQ(channel.exchange(59, bench.values()).outcome.response_code, 0);
  Bytes got = raw_exchange(pty.slave_path, encode_frame({FrameType::Request, channel.address(), {}, 1, {}}, 5));
  auto start = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
  EXPECT_EQ(start - got.begin(), 12);
}

TEST_F(SerialTest, NoDeviceAtTheAddressIsNoAnswer) {
  SerialOptions o = options();
  o.timeout = std::chrono::milliseconds(200);
  SerialLink link(o);
  EXPECT_FALSE(link.transact({FrameType::Request, Address::polling(7), {}, 0, {}}).reply);
}

TEST(SerialLinkOpen, MissingLineIsNamed) {
  SerialOptions o;
  o.path = "/dev/no-such-line";
  try {
    SerialLink link(o);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/no-such-line"), std::string::npos);
  }
}

}  // namespace
}  // namespace simtest
