// Captures of a session decode in tshark: every TCP segment with data is recognised as HART-IP, none is
// malformed, and the fields read back as sent.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "hart/pcap.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Records conversations between a host channel and the simulated device in a pcap file, then
// checks what tshark makes of it. The converse helper sends a fixed list of commands and returns
// how many requests that took, from which each session test works out the message count it hands
// to expect_decoded. Writer, link and capture live in an inner block, so they are gone before
// tshark opens the file. The last two tests need no tshark: they build one packet in memory and
// add up its checksums by hand.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(("timeout 120 " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Tests ask this first and skip, because run gives back an empty string when its command fails,
// and several checks take empty output as success.
bool have_tshark() { return std::system("command -v tshark >/dev/null 2>&1") == 0; }

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CaptureTest : public SimTest {
 protected:
  // The process id and the test name keep test programs running side by side from writing to the
  // same file.
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("qir-capture-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pcap");
  // Also runs after a skipped test, when no file was written; removing a missing file is not an
  // error.
  void TearDown() override { std::filesystem::remove(file); }

  // A session's worth of reads and writes.
  int converse(HartChannel& channel) {
    // Sums tries, not exchanges, because each retry puts another request in the capture. Without
    // retries the result is 12: ten commands in the loop, then 34 and 144.
    int sent = 0;
    for (int command : {0, 1, 2, 3, 12, 13, 14, 15, 16, 48}) sent += channel.exchange(command, bench.values()).tries;
    bench.values().set(L"flow_damping_value", 2.5);
    sent += channel.exchange(34, bench.values()).tries;
    bench.values().set(L"variable_array_index", std::int32_t{20});
    sent += channel.exchange(144, bench.values()).tries;
    return sent;
  }

  // `port`: the server's port, which tshark takes for HART-IP when it is not the standard one.
  void expect_decoded(int messages, std::uint16_t port = ip::kPort, const std::string& transport = "tcp") {
    // A port other than ip::kPort has to be named to tshark: UDP on port 40000 adds " -d
    // udp.port==40000,hart_ip".
    const std::string tshark =
        "tshark -r " + file.string() +
        (port == ip::kPort ? "" : " -d " + transport + ".port==" + std::to_string(port) + ",hart_ip");
    const std::string verbose = run(tshark + " -V");
    EXPECT_EQ(count(verbose, "Malformed"), 0) << verbose;
    // With -V each decoded message prints this heading, so counting headings counts messages.
    EXPECT_EQ(count(verbose, "HART_IP Protocol,"), messages);
    // Every segment or datagram that carries data is HART-IP.
    EXPECT_EQ(run(tshark + (transport == "tcp" ? " -Y 'tcp.len > 0 && !hart_ip'" : " -Y 'udp && !hart_ip'")), "");
    // Prints command and checksum separated by a tab, for frames that hold a HART command; session
    // messages drop out. The searches below include the tab so that the number found ends there.
    const std::string fields =
        run(tshark + " -Y hart_ip.pt.command -T fields -e hart_ip.pt.command -e hart_ip.pt.checksum");
    EXPECT_NE(fields.find("34\t"), std::string::npos) << fields;
    EXPECT_NE(fields.find("144\t"), std::string::npos) << fields;
  }
};

TEST_F(CaptureTest, HartIpSessionDecodes) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  HartIpServerOptions options;
  // Port 0 lets the system pick a free port, so the real number has to be asked of the server once
  // it listens.
  options.port = 0;
  HartIpServer server(bench.device(), options);
  server.listen();
  server.start();
  int exchanged = 0;
  {
    PcapWriter writer(file);
    HartIpOptions client;
    client.port = server.port();
    HartIpLink link(client);
    // Made before the first exchange, so that the session initiate is captured as well. Being
    // declared after the writer and the link, it is destroyed before both.
    HartIpCapture capture(writer, link);
    HartChannel channel(*bench.codec, link);
    // With 12 tries the file should hold 2 * (12 + 3) = 30 messages.
    exchanged = converse(channel);
    ASSERT_TRUE(link.keep_alive());
    // Closed while the capture still exists, since the close request and its response are counted
    // too.
    link.close();
  }
  // Initiate, keep alive and close, each a request and its response, and every frame both ways.
  // The capture keeps the port the server really listened on.
  expect_decoded(2 * (exchanged + 3), server.port());
  // Prints one message id per line; the newline in the search below marks the end of the number.
  const std::string ids = run("tshark -r " + file.string() + " -d tcp.port==" + std::to_string(server.port()) +
                              ",hart_ip -Y hart_ip -T fields -e hart_ip.message_id");
  EXPECT_EQ(count(ids, "0\n"), 2);  // the session initiate and its response
}

TEST_F(CaptureTest, HartIpSessionOverUdpDecodesAsDatagrams) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  HartIpServerOptions options;
  options.port = 0;
  HartIpServer server(bench.device(), options);
  server.listen();
  server.start();
  int exchanged = 0;
  {
    PcapWriter writer(file);
    HartIpOptions client;
    client.port = server.port();
    client.transport = ip::Transport::kUdp;
    HartIpLink link(client);
    HartIpCapture capture(writer, link);
    HartChannel channel(*bench.codec, link);
    // No keep alive is sent here, so 12 tries make 2 * (12 + 2) = 28 datagrams.
    exchanged = converse(channel);
    link.close();
  }
  // Initiate and close, each a request and its response, and every frame both ways: one datagram each.
  expect_decoded(2 * (exchanged + 2), server.port(), "udp");
  EXPECT_EQ(run("tshark -r " + file.string() + " -Y tcp"), "");
  // The filter lists datagrams whose checksum status is anything but good. The option is needed
  // because tshark does not verify UDP checksums by default.
  const std::string checksums =
      run("tshark -r " + file.string() + " -o udp.check_checksum:TRUE -Y 'udp.checksum.status != 1'");
  EXPECT_EQ(checksums, "");
}

TEST_F(CaptureTest, InProcessTrafficDecodesAsTokenPassingMessages) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  int exchanged = 0;
  {
    PcapWriter writer(file);
    // Wraps the in-process link, where no session is opened or closed, so only the frames
    // themselves are counted: 24 for 12 tries.
    CaptureLink link(bench.link, writer);
    HartChannel channel(*bench.codec, link);
    exchanged = converse(channel);
  }
  expect_decoded(2 * exchanged);
}

TEST_F(CaptureTest, BurstingHartIpSessionDecodesWithItsPublishMessages) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  HartIpServerOptions options;
  options.port = 0;
  HartIpServer server(bench.device(), options);
  server.listen();
  server.start();
  int bursts = 0;
  {
    PcapWriter writer(file);
    HartIpOptions client;
    client.port = server.port();
    HartIpLink link(client);
    HartIpCapture capture(writer, link);
    HartChannel channel(*bench.codec, link);
    // Command 108 chooses what is published before command 109 switches publishing on.
    bench.values().set(L"burst_command_number", std::int32_t{3});
    ASSERT_EQ(channel.exchange(108, bench.values()).outcome.response_code, 0);
    bench.values().set(L"burst_mode_select", std::int32_t{1});
    ASSERT_EQ(channel.exchange(109, bench.values()).outcome.response_code, 0);
    // Each round waits up to two seconds for a published message and then makes an ordinary
    // exchange, which must still be answered in between.
    for (int i = 0; i < 3; ++i) {
      bursts += link.next_burst(std::chrono::steady_clock::now() + std::chrono::seconds(2)).has_value();
      ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
    }
    bench.values().set(L"burst_mode_select", std::int32_t{0});
    ASSERT_EQ(channel.exchange(109, bench.values()).outcome.response_code, 0);
    link.close();
  }
  EXPECT_EQ(bursts, 3);
  const std::string tshark =
      "tshark -r " + file.string() + " -d tcp.port==" + std::to_string(server.port()) + ",hart_ip";
  const std::string verbose = run(tshark + " -V");
  EXPECT_EQ(count(verbose, "Malformed"), 0) << verbose;
  EXPECT_EQ(run(tshark + " -Y 'tcp.len > 0 && !hart_ip'"), "");
  // Each publish message carries a burst frame of command 3 with its status bytes.
  const std::string published =
      run(tshark + " -Y 'hart_ip.message_type == 2' -T fields -e hart_ip.pt.delimiter -e hart_ip.pt.command");
  // At least three, since the device may publish more than the loop picks up. The next check
  // compares lines with matches, so no other kind of publish message may appear.
  EXPECT_GE(count(published, "0x81\t3\n"), 3) << published;
  EXPECT_EQ(count(published, "\n"), count(published, "0x81\t3\n")) << published;
}

TEST(PcapBytes, LoopbackSegmentHasValidChecksums) {
  Bytes packet = tcp_packet(50000, 5094, 1000, 5000, 0x18, 1, Bytes{0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x08});
  // Ethernet, IPv4 and TCP headers, then the 8 bytes of the message: 62 in all.
  ASSERT_EQ(packet.size(), 14u + 20 + 20 + 8);
  // The ones' complement sum over a header with its checksum in place is all ones.
  auto folded = [](ByteView bytes, std::uint32_t sum) {
    // Adds the bytes as big-endian 16-bit words; an odd last byte counts as the high half of a
    // word. Carries are folded back in: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (bytes.size() % 2) sum += static_cast<std::uint32_t>(bytes.back() << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
  };
  EXPECT_EQ(folded(ByteView(packet).subspan(14, 20), 0), 0xFFFFu);
  std::uint32_t pseudo = 0x7F00 + 0x0001 + 0x7F00 + 0x0001 + 6 + 28;
  EXPECT_EQ(folded(ByteView(packet).subspan(34), pseudo), 0xFFFFu);
}

TEST(PcapBytes, LoopbackDatagramHasValidChecksums) {
  const Bytes message{0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x08};
  Bytes packet = udp_packet(50000, 5094, 1, message);
  ASSERT_EQ(packet.size(), 14u + 20 + 8 + 8);
  // The protocol field is byte 9 of the IPv4 header, which follows the 14 Ethernet bytes.
  EXPECT_EQ(packet[14 + 9], 17);  // UDP
  // The same pseudo header for UDP: protocol 17 and a length of 8 + 8 = 16.
  std::uint32_t sum = 0x7F00 + 0x0001 + 0x7F00 + 0x0001 + 17 + 16;
  for (std::size_t i = 34; i + 1 < packet.size(); i += 2)
    sum += static_cast<std::uint32_t>(packet[i] << 8 | packet[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  EXPECT_EQ(sum, 0xFFFFu);
  EXPECT_EQ(Bytes(packet.end() - 8, packet.end()), message);
}

}  // namespace
}  // namespace simtest
