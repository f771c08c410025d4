/*
 * Writes HART-IP traffic as a pcap file, wrapping each message in made-up Ethernet, IPv4 and TCP
 * or UDP headers between loopback addresses. ip_packet() builds the lower layers and the
 * checksums, and PcapWriter adds the file and record headers. TcpCapture and UdpCapture keep the
 * ports and counters of one connection. HartIpCapture feeds them from the taps of a HartIpLink,
 * while CaptureLink wraps any Link and encodes its frames as HART-IP messages.
 */
#include "hart/pcap.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace hart {

namespace {

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kPsh = 0x08, kAck = 0x10;
constexpr std::uint8_t kLoopback[4] = {127, 0, 0, 1};
constexpr std::uint8_t kTcp = 6, kUdp = 17;

// Used for the pcap headers only, lowest byte first: 0xA1B2C3D4 is written as D4 C3 B2 A1. The
// packet fields go through put_unsigned instead.
void le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void le16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The Internet checksum (ones' complement of the ones' complement sum of 16-bit words).
std::uint16_t internet_checksum(ByteView bytes, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  // An odd last byte counts as the high half of a word whose low half is zero. The loop after it
  // folds the carries back in: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
  if (bytes.size() % 2) sum += static_cast<std::uint32_t>(bytes.back() << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// The transport segment with its checksum set, in an IPv4 packet in an Ethernet frame.
Bytes ip_packet(std::uint8_t protocol, std::uint16_t ip_id, Bytes segment) {
  // Offset of the checksum field within the TCP or UDP header. The caller must leave that field
  // zero, since it is part of the sum.
  const std::size_t checksum_at = protocol == kTcp ? 16 : 6;
  // The pseudo header of both addresses, protocol and segment length goes into the checksum but is
  // never written to the packet.
  Bytes pseudo(kLoopback, kLoopback + 4);
  pseudo.insert(pseudo.end(), kLoopback, kLoopback + 4);
  pseudo.push_back(0);
  pseudo.push_back(protocol);
  put_unsigned(pseudo, static_cast<std::uint32_t>(segment.size()), 2);
  pseudo.insert(pseudo.end(), segment.begin(), segment.end());
  std::uint16_t sum = internet_checksum(pseudo);
  if (protocol == kUdp && sum == 0) sum = 0xFFFF;  // 0 would say "no checksum"
  segment[checksum_at] = static_cast<std::uint8_t>(sum >> 8);
  segment[checksum_at + 1] = static_cast<std::uint8_t>(sum);

  // 0x45 means IP version 4 and a header of five 32-bit words, the 20 bytes added to the length
  // below.
  Bytes ip = {0x45, 0x00};
  put_unsigned(ip, static_cast<std::uint32_t>(20 + segment.size()), 2);
  put_unsigned(ip, ip_id, 2);
  put_unsigned(ip, 0x4000, 2);  // don't fragment
  ip.push_back(64);             // time to live
  ip.push_back(protocol);
  put_unsigned(ip, 0, 2);
  ip.insert(ip.end(), kLoopback, kLoopback + 4);
  ip.insert(ip.end(), kLoopback, kLoopback + 4);
  // The sum covers the IP header alone and must come after its last field is in place, with bytes
  // 10 and 11 still zero.
  std::uint16_t ip_sum = internet_checksum(ip);
  ip[10] = static_cast<std::uint8_t>(ip_sum >> 8);
  ip[11] = static_cast<std::uint8_t>(ip_sum);

  Bytes frame(12, 0);  // both MAC addresses zero, as on loopback
  // EtherType 0x0800 announces IPv4.
  frame.push_back(0x08);
  frame.push_back(0x00);
  frame.insert(frame.end(), ip.begin(), ip.end());
  frame.insert(frame.end(), segment.begin(), segment.end());
  return frame;
}

}  // namespace

PcapWriter::PcapWriter(const std::filesystem::path& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  Bytes header;
  le32(header, 0xA1B2C3D4);  // microsecond time stamps
  // Format version 2.4, major number first.
  le16(header, 2);
  le16(header, 4);
  le32(header, 0);      // time zone
  le32(header, 0);      // accuracy
  le32(header, 65535);  // snapshot length
  le32(header, 1);      // Ethernet
  std::fwrite(header.data(), 1, header.size(), file_);
}

PcapWriter::~PcapWriter() {
  if (file_) std::fclose(file_);
}

void PcapWriter::packet(std::chrono::system_clock::time_point at, ByteView bytes) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  Bytes record;
  // Seconds and the microseconds left over: 1500000 gives 1 and 500000.
  le32(record, static_cast<std::uint32_t>(micros / 1000000));
  le32(record, static_cast<std::uint32_t>(micros % 1000000));
  // Captured length, then original length; they are equal because packets are stored whole.
  le32(record, static_cast<std::uint32_t>(bytes.size()));
  le32(record, static_cast<std::uint32_t>(bytes.size()));
  record.insert(record.end(), bytes.begin(), bytes.end());
  std::fwrite(record.data(), 1, record.size(), file_);
  // Flushed after each record, so the packets so far reach the file while the capture still runs.
  std::fflush(file_);
}

Bytes tcp_packet(std::uint16_t from_port, std::uint16_t to_port, std::uint32_t seq, std::uint32_t ack,
                 std::uint8_t flags, std::uint16_t ip_id, ByteView data) {
  Bytes tcp;
  put_unsigned(tcp, from_port, 2);
  put_unsigned(tcp, to_port, 2);
  put_unsigned(tcp, seq, 4);
  put_unsigned(tcp, ack, 4);
  tcp.push_back(0x50);  // five 32-bit words of header
  tcp.push_back(flags);
  put_unsigned(tcp, 65535, 2);  // window
  put_unsigned(tcp, 0, 2);      // checksum, below
  put_unsigned(tcp, 0, 2);      // urgent pointer
  tcp.insert(tcp.end(), data.begin(), data.end());
  return ip_packet(kTcp, ip_id, std::move(tcp));
}

Bytes udp_packet(std::uint16_t from_port, std::uint16_t to_port, std::uint16_t ip_id, ByteView data) {
  Bytes udp;
  put_unsigned(udp, from_port, 2);
  put_unsigned(udp, to_port, 2);
  // The UDP length includes its own 8-byte header: 20 bytes of data give 28.
  put_unsigned(udp, static_cast<std::uint32_t>(8 + data.size()), 2);
  put_unsigned(udp, 0, 2);  // checksum, below
  udp.insert(udp.end(), data.begin(), data.end());
  return ip_packet(kUdp, ip_id, std::move(udp));
}

TcpCapture::TcpCapture(PcapWriter& writer, std::uint16_t client_port, std::uint16_t server_port)
    : writer_(writer), client_port_(client_port), server_port_(server_port) {}

void TcpCapture::segment(bool from_client, std::uint8_t flags, ByteView data) {
  // A reference, so the addition at the end moves the sender's own counter. The other side's
  // counter serves as the acknowledgement, as if all it sent had arrived.
  std::uint32_t& seq = from_client ? client_seq_ : server_seq_;
  // A segment without the ACK flag (the opening SYN) acknowledges nothing: its field stays 0.
  std::uint32_t ack = (flags & kAck) == 0 ? 0 : from_client ? server_seq_ : client_seq_;
  Bytes packet = from_client ? tcp_packet(client_port_, server_port_, seq, ack, flags, ip_id_++, data)
                             : tcp_packet(server_port_, client_port_, seq, ack, flags, ip_id_++, data);
  writer_.packet(std::chrono::system_clock::now(), packet);
  // SYN and FIN each take up one sequence number although they carry no data: a bare SYN advances
  // by 1, 20 bytes of data by 20, a pure ACK by 0.
  seq += static_cast<std::uint32_t>(data.size()) + ((flags & (kSyn | kFin)) ? 1 : 0);
}

void TcpCapture::open() {
  if (open_) return;
  open_ = true;
  // The order matters: each segment acknowledges what the one before added to the counters, which
  // makes a complete handshake.
  segment(true, kSyn, {});
  segment(false, kSyn | kAck, {});
  segment(true, kAck, {});
}

void TcpCapture::send(bool from_client, ByteView data) {
  // A caller may send without opening first; the handshake is then recorded just ahead of the
  // data.
  if (!open_) open();
  segment(from_client, kPsh | kAck, data);
}

void TcpCapture::close() {
  // A second close writes nothing. The client is shown as closing first, whichever side really
  // ended the connection.
  if (!open_) return;
  open_ = false;
  segment(true, kFin | kAck, {});
  segment(false, kFin | kAck, {});
  segment(true, kAck, {});
}

UdpCapture::UdpCapture(PcapWriter& writer, std::uint16_t client_port, std::uint16_t server_port)
    : writer_(writer), client_port_(client_port), server_port_(server_port) {}

void UdpCapture::send(bool from_client, ByteView data) {
  writer_.packet(std::chrono::system_clock::now(), from_client
                                                       ? udp_packet(client_port_, server_port_, ip_id_++, data)
                                                       : udp_packet(server_port_, client_port_, ip_id_++, data));
}

HartIpCapture::HartIpCapture(PcapWriter& writer, HartIpLink& link) : writer_(writer) {
  const bool udp = link.transport() == ip::Transport::kUdp;
  // Both taps hold `this`, so the object must stay where it is for as long as the link can call
  // them.
  link.set_connection_tap([this, udp](bool open, std::uint16_t client_port, std::uint16_t server_port) {
    if (open) {
      // When the link reports client port 0, the next number from next_port_ is used, which keeps
      // successive connections apart in the capture.
      const std::uint16_t port = client_port ? client_port : next_port_++;
      if (udp) {
        connection_ = std::make_unique<UdpCapture>(writer_, port, server_port);
      } else {
        connection_ = std::make_unique<TcpCapture>(writer_, port, server_port);
      }
      connection_->open();
    } else if (connection_) {
      connection_->close();
      connection_.reset();
    }
  });
  link.set_tap([this](bool from_client, ByteView message) {
    // Messages seen while no connection is open are left out.
    if (connection_) connection_->send(from_client, message);
  });
}

CaptureLink::CaptureLink(Link& inner, PcapWriter& writer) : inner_(inner), connection_(writer, 50000) {}

CaptureLink::~CaptureLink() { connection_.close(); }

LinkResult CaptureLink::transact(const Frame& request) {
  ++sequence_;
  // Recorded before the inner link runs, so its time stamp precedes the wait and an unanswered
  // request still shows up. The reply below reuses the sequence number, which pairs the two.
  connection_.send(true, ip::encode({{1, ip::kRequest, ip::kTokenPassing, 0, sequence_, 0}, encode_frame(request)}));
  LinkResult result = inner_.transact(request);
  if (result.reply) {
    connection_.send(false,
                     ip::encode({{1, ip::kResponse, ip::kTokenPassing, 0, sequence_, 0}, encode_frame(*result.reply)}));
  }
  return result;
}

std::optional<Frame> CaptureLink::next_burst(std::chrono::steady_clock::time_point deadline) {
  auto burst = inner_.next_burst(deadline);
  if (burst) {
    // Bursts answer no request, so they count in published_ and leave sequence_ alone; the first
    // one carries the starting value plus one.
    connection_.send(false,
                     ip::encode({{1, ip::kPublish, ip::kTokenPassing, 0, ++published_, 0}, encode_frame(*burst)}));
  }
  return burst;
}

}  // namespace hart
