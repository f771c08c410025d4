// A capture file of a session's HART traffic, in the classic pcap format: each HART-IP message as a TCP
// segment (or, for a session over UDP, a datagram) between 127.0.0.1 ports, the server on its own port, so
// that capture tools decode it. Traffic of
// the other links (in process, serial) is written as the HART-IP token-passing messages that would carry
// the same frames.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "hart/hart_ip.h"
#include "hart/hart_ip_link.h"
#include "hart/link.h"

namespace hart {

class PcapWriter {
 public:
  // Creates the file and writes its header (Ethernet link type); throws std::runtime_error.
  explicit PcapWriter(const std::filesystem::path& path);
  ~PcapWriter();
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  void packet(std::chrono::system_clock::time_point at, ByteView bytes);

 private:
  std::FILE* file_ = nullptr;
};

// The messages between one client port and the server's port, as the capture records them.
class MessageCapture {
 public:
  virtual ~MessageCapture() = default;
  virtual void open() = 0;
  virtual void send(bool from_client, ByteView data) = 0;
  virtual void close() = 0;
};

// One TCP connection in the capture: handshake, data both ways with sequence and acknowledgement numbers,
// and the closing exchange.
class TcpCapture final : public MessageCapture {
 public:
  TcpCapture(PcapWriter& writer, std::uint16_t client_port, std::uint16_t server_port = ip::kPort);
  void open() override;
  void send(bool from_client, ByteView data) override;
  void close() override;
  bool is_open() const { return open_; }

 private:
  void segment(bool from_client, std::uint8_t flags, ByteView data);

  PcapWriter& writer_;
  std::uint16_t client_port_, server_port_;
  std::uint32_t client_seq_ = 1000, server_seq_ = 5000;
  std::uint16_t ip_id_ = 1;
  bool open_ = false;
};

// One datagram per message: UDP has no connection to open or close.
class UdpCapture final : public MessageCapture {
 public:
  UdpCapture(PcapWriter& writer, std::uint16_t client_port, std::uint16_t server_port = ip::kPort);
  void open() override {}
  void send(bool from_client, ByteView data) override;
  void close() override {}

 private:
  PcapWriter& writer_;
  std::uint16_t client_port_, server_port_;
  std::uint16_t ip_id_ = 1;
};

// The Ethernet, IPv4 and TCP headers (with correct checksums) around `data`, from 127.0.0.1 to 127.0.0.1.
Bytes tcp_packet(std::uint16_t from_port, std::uint16_t to_port, std::uint32_t seq, std::uint32_t ack,
                 std::uint8_t flags, std::uint16_t ip_id, ByteView data);
// The same with a UDP header.
Bytes udp_packet(std::uint16_t from_port, std::uint16_t to_port, std::uint16_t ip_id, ByteView data);

// Records a HART-IP link's messages and connections, over the link's own transport.
class HartIpCapture {
 public:
  HartIpCapture(PcapWriter& writer, HartIpLink& link);

 private:
  PcapWriter& writer_;
  std::unique_ptr<MessageCapture> connection_;
  std::uint16_t next_port_ = 50000;
};

// A link that records what another link carries, each request and reply framed as HART-IP token-passing
// messages on one TCP connection.
class CaptureLink : public Link {
 public:
  CaptureLink(Link& inner, PcapWriter& writer);
  ~CaptureLink() override;
  LinkResult transact(const Frame& request) override;
  std::string describe() const override { return inner_.describe(); }
  std::string endpoint() const override { return inner_.endpoint(); }
  void allow_new_session(bool allowed) override { inner_.allow_new_session(allowed); }
  // Each burst frame as a publish message.
  std::optional<Frame> next_burst(std::chrono::steady_clock::time_point deadline) override;

 private:
  Link& inner_;
  TcpCapture connection_;
  std::uint16_t sequence_ = 0;
  std::uint16_t published_ = 0;
};

}  // namespace hart
