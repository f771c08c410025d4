// A simulated plant in this process: its devices on one loop, how they differ by their number, multidrop
// addressing, and the HART-IP server on a loop it is given.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "hart/hart_ip_server.h"
#include "hart/status.h"
#include "sim/plant_devices.h"
#include "tests/sim/plant_fixture.h"

namespace simtest {
namespace {

// Command 0 for the identity, 13 for the tag, 3 for the dynamic values, 48 for the status bytes, 15 for the
// range, damping and write protection.
const std::vector<int> kLook = {0, 13, 3, 48, 15};

TEST_F(PlantTest, EachDeviceOnItsOwnPortDiffersByItsNumber) {
  serve(7);
  ASSERT_EQ(links_.size(), 7u);
  std::set<std::uint16_t> ports;
  std::set<double> flows;
  std::vector<hart::ValueStore> seen;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    ports.insert(links_[i].port);
    EXPECT_EQ(links_[i].url, "hart-ip://127.0.0.1:" + std::to_string(links_[i].port));
    auto values = read(i, kLook);
    ASSERT_TRUE(values) << "device " << i + 1;
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(number(*values, L"device_id"), 0x100000 + n);
    const std::string tag = sim::plant_tag(n);
    EXPECT_EQ(values->get(L"tag"), host::Variant(host::WText(tag.begin(), tag.end())));
    EXPECT_EQ(static_cast<int>(number(*values, L"device_status")) & hart::kConfigChanged, 0) << "device " << n;
    flows.insert(number(*values, L"flow_value"));
    seen.push_back(*values);
  }
  EXPECT_EQ(ports.size(), 7u);
  EXPECT_EQ(flows.size(), 7u) << "each device's flow of its own";

  auto bits = [&](int n, const wchar_t* name) { return static_cast<int>(number(seen[n - 1], name)); };
  EXPECT_EQ(bits(1, L"xmtr_specific_status_2") | bits(1, L"xmtr_specific_status_0"), 0);
  EXPECT_EQ(bits(2, L"xmtr_specific_status_2") & 0x20, 0x20) << "a Failure";
  EXPECT_EQ(bits(3, L"xmtr_specific_status_0") & 0x10, 0x10) << "Maintenance required";
  EXPECT_EQ(number(seen[3], L"flow_analog_value"), 12.0);
  EXPECT_EQ(bits(4, L"device_status") & hart::kCurrentFixed, hart::kCurrentFixed);
  EXPECT_EQ(bits(5, L"write_protect"), 1);
  EXPECT_EQ(bits(6, L"flow_units"), 17);
  EXPECT_EQ(number(seen[5], L"flow_damping_value"), 4.0);
  for (int n : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(bits(n, L"write_protect"), 0) << "device " << n;
}

TEST_F(PlantTest, AMultidropLoopAnswersEachPollingAddressAndNoOther) {
  serve(17, true);
  ASSERT_EQ(links_.size(), 2u) << "15 devices a port";
  EXPECT_EQ(links_[0].devices.size(), 15u);
  EXPECT_EQ(links_[1].devices.size(), 2u);

  // Command 13 goes to the long address command 0 found: each device answers its own unique address.
  for (int address : {1, 4, 15}) {
    auto values = read(0, {0, 13, 3}, address);
    ASSERT_TRUE(values) << "polling address " << address;
    EXPECT_EQ(number(*values, L"device_id"), 0x100000 + address);
    EXPECT_EQ(number(*values, L"flow_analog_value"), 4.0) << "the loop current parked";
  }
  auto second = read(1, {0, 13}, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(number(*second, L"device_id"), 0x100000 + 17);

  const auto quick = std::chrono::milliseconds(300);
  EXPECT_FALSE(read(0, {0}, 0, quick)) << "nobody at polling address 0";
  EXPECT_FALSE(read(1, {0}, 3, quick)) << "nobody at polling address 3 of the second loop";

  // A long frame to a device of the other loop.
  HartIpOptions options;
  options.port = links_[0].port;
  options.timeout = quick;
  HartIpLink link(options);
  hart::Frame request;
  request.address = hart::Address::unique(126, 82, 0x100000 + 16);
  request.command = 13;
  EXPECT_FALSE(link.transact(request).reply);
  request.address = hart::Address::unique(126, 82, 0x100000 + 9);
  EXPECT_TRUE(link.transact(request).reply);
  // Over UDP, the same loop.
  options.transport = ip::Transport::kUdp;
  options.timeout = std::chrono::milliseconds(2000);
  HartIpLink datagrams(options);
  EXPECT_TRUE(datagrams.transact(request).reply);

  // A device on the loop keeps its loop current parked.
  const Json refused = ask({{"op", "fix_current"}, {"device", 4}, {"milliamperes", 12}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused.value("error", "").find("stays at 4 mA"), std::string::npos) << refused.dump();
}

// Servers on one loop the caller runs: both serve, and closing them lets the loop's run() end.
TEST(HartIpServerOnAGivenLoop, ServersShareTheLoopAndCloseEndsItsRun) {
  sim::Simulator first(plant_component()), second(plant_component());
  second.device().set(L"device_id", std::int32_t{0x654321});
  asio::io_context loop;
  HartIpServerOptions options;
  options.port = 0;
  HartIpServer a(loop, first.device(), options), b(loop, second.device(), options);
  a.listen();
  b.listen();
  EXPECT_THROW(a.start(), std::logic_error) << "the loop's owner runs it";
  std::thread serving([&] { loop.run(); });
  for (auto [server, id] : {std::pair{&a, 0x123456}, std::pair{&b, 0x654321}}) {
    HartIpOptions client;
    client.port = server->port();
    HartIpLink link(client);
    hart::Frame request;
    request.address = hart::Address::polling(0);
    request.command = 0;
    auto reply = link.transact(request);
    ASSERT_TRUE(reply.reply);
    const auto& data = reply.reply->counted;
    ASSERT_GE(data.size(), 14u);
    EXPECT_EQ((data[11] << 16) | (data[12] << 8) | data[13], id);
  }
  // A client still connected is let go too.
  HartIpOptions client;
  client.port = a.port();
  HartIpLink connected(client);
  hart::Frame request;
  request.address = hart::Address::polling(0);
  ASSERT_TRUE(connected.transact(request).reply);
  asio::post(loop, [&] {
    a.close();
    b.close();
  });
  serving.join();  // returns: nothing is left on the loop
  EXPECT_EQ(a.connections(), 0);
}

// In a child process, whose limits are its own: what raise_open_file_limit(needed) makes of soft and hard
// limits; the soft limit after, or -1 when it refused with the figures in its message.
long soft_limit_after(rlim_t soft, rlim_t hard, std::size_t needed) {
  const pid_t child = fork();
  if (child == 0) {
    rlimit limit{soft, hard};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
    try {
      sim::raise_open_file_limit(needed);
    } catch (const std::runtime_error& error) {
      const std::string said = error.what();
      _exit(said.find(std::to_string(hard)) != std::string::npos &&
                    said.find(std::to_string(needed)) != std::string::npos
                ? 0
                : 101);
    }
    getrlimit(RLIMIT_NOFILE, &limit);
    _exit(limit.rlim_cur == hard ? 1 : limit.rlim_cur == soft ? 2 : 102);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlantOpenFiles, TheSoftLimitIsRaisedToTheHardOneOrTheShortfallSaid) {
  EXPECT_EQ(sim::open_files_needed(1000), 3064u) << "a client on every link";
  rlimit own{};
  getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 4096) GTEST_SKIP() << "this machine's hard limit is below 4096";
  EXPECT_EQ(soft_limit_after(256, 4096, 1000), 1) << "raised to the hard limit";
  EXPECT_EQ(soft_limit_after(2048, 4096, 1000), 2) << "high enough already";
  EXPECT_EQ(soft_limit_after(256, 512, 1000), 0) << "refused, naming 512 and 1000";
}

}  // namespace
}  // namespace simtest
