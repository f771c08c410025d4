// The host's HART-IP client over a carrier that answers with the input: responses to other requests, of
// another sequence number or status, NAKs, publish messages, messages of any header, connections that
// close or fail, silence. No failure and no hang; a reply the link reports is a frame the device sent in a
// successful response to that very request; a burst frame it reports came in a publish message.
//
// Input: [options] then steps, each [what]: what % 4 == 0 a frame sent (command what / 4), 1 a burst
// listened for, 2 a keep-alive, 3 the session closed. Each carrier call takes its own bytes: open [ok],
// send [ok], receive [how] ...: how % 8 == 0 silence, 1 closed, 2 failed, 3 a response to the last request
// ([status] [count] [bytes], bit 4 another sequence number, bit 5 the bytes framed as a reply), 4 a publish
// message ([count] [bytes], bit 5 framed as a burst), 5 a NAK of the last request, 6 and 7 a message of
// any header ([8 bytes] [count] [bytes]).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "hart/hart_ip_link.h"

namespace {

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "hart_ip_link_fuzz: %s\n", what.c_str());
  std::abort();
}

// The input and what the device truly sent, shared by the carriers of one run (and the link's keep-alive
// thread, which takes its turn on them).
struct Wire {
  Wire(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}

  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::mutex mutex;
  hart::ip::Header last;          // the last request sent
  hart::Bytes last_frame;         // its frame, when it carried one
  std::set<hart::Bytes> replies;  // frames of successful responses to the request they answer
  std::set<hart::Bytes> bursts;   // burst frames of publish messages
  std::uint8_t take() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
  hart::Bytes bytes() {
    const std::size_t count = std::min<std::size_t>(take(), size - std::min(at, size));
    hart::Bytes out(data + at, data + at + count);
    at += count;
    return out;
  }
};

class HostileCarrier : public hart::ip::Carrier {
 public:
  explicit HostileCarrier(Wire& wire) : wire_(wire) {}
  bool open(hart::ip::Clock::time_point, std::string& error) override {
    std::lock_guard lock(wire_.mutex);
    if (wire_.done() || wire_.take() % 8 == 0) {
      error = "cannot connect";
      return false;
    }
    return true;
  }
  bool send(const hart::Bytes& message, hart::ip::Clock::time_point, std::string& error) override {
    std::lock_guard lock(wire_.mutex);
    if (message.size() < hart::ip::kHeaderSize) violated("a message shorter than its header was sent");
    wire_.last = hart::ip::parse_header(message);
    if (wire_.last.length != message.size()) violated("a message's length is not its own");
    wire_.last_frame.assign(message.begin() + hart::ip::kHeaderSize, message.end());
    if (wire_.done() || wire_.take() % 16 == 0) {
      error = "the connection was lost";
      return false;
    }
    return true;
  }
  hart::ip::Received receive(hart::ip::Clock::time_point) override {
    std::lock_guard lock(wire_.mutex);
    if (wire_.done()) return {std::nullopt, true, {}, false};
    const std::uint8_t how = wire_.take();
    hart::ip::Message m;
    switch (how % 8) {
      case 0: return {std::nullopt, true, {}, false};
      case 1: return {std::nullopt, false, "it closed the connection", true};
      case 2: return {std::nullopt, false, "receiving failed", false};
      case 3: {
        m.header = {1,
                    hart::ip::kResponse,
                    wire_.last.id,
                    wire_.take(),
                    static_cast<std::uint16_t>(wire_.last.sequence + ((how & 0x10) ? 1 : 0)),
                    0};
        m.body = (how & 0x20) ? framed(hart::FrameType::Reply) : wire_.bytes();
        break;
      }
      case 4: {
        m.header = {1, hart::ip::kPublish, hart::ip::kTokenPassing, 0, wire_.take(), 0};
        m.body = (how & 0x20) ? framed(hart::FrameType::Burst) : wire_.bytes();
        break;
      }
      case 5: m.header = {1, hart::ip::kNak, wire_.last.id, 0, wire_.last.sequence, 0}; break;
      default: {
        hart::Bytes header(8);
        for (auto& b : header) b = wire_.take();
        m.header = hart::ip::parse_header(header);
        m.body = wire_.bytes();
      }
    }
    m.header.length = static_cast<std::uint16_t>(hart::ip::kHeaderSize + m.body.size());
    // The device's answer to the frame sent last: a successful response to that very message.
    const hart::ip::Header& h = m.header;
    if (h.type == hart::ip::kResponse && h.id == hart::ip::kTokenPassing && wire_.last.id == hart::ip::kTokenPassing &&
        h.sequence == wire_.last.sequence && h.status == hart::ip::kSuccess) {
      auto parsed = hart::parse_frame(m.body);
      if (auto* frame = std::get_if<hart::Frame>(&parsed)) wire_.replies.insert(hart::encode_frame(*frame));
    }
    if (h.type == hart::ip::kPublish && h.id == hart::ip::kTokenPassing) {
      auto parsed = hart::parse_frame(m.body);
      if (auto* frame = std::get_if<hart::Frame>(&parsed)) wire_.bursts.insert(hart::encode_frame(*frame));
    }
    return {m, false, {}, false};
  }
  std::uint16_t local_port() const override { return 50000; }
  void close() override {}

 private:
  // A frame of `type` for the request sent last, its counted bytes from the input.
  hart::Bytes framed(hart::FrameType type) {
    hart::Frame frame{type, hart::Address::polling(0), {}, 0, wire_.bytes()};
    auto request = hart::parse_frame(wire_.last_frame);
    if (auto* sent = std::get_if<hart::Frame>(&request)) {
      frame.address = sent->address;
      frame.command = sent->command;
    }
    if (frame.counted.size() < 2) frame.counted.resize(2);
    return hart::encode_frame(frame);
  }
  Wire& wire_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Wire wire{data + 1, size - 1};
  hart::HartIpOptions options;
  options.transport = (data[0] & 1) ? hart::ip::Transport::kUdp : hart::ip::Transport::kTcp;
  options.session_retries = (data[0] >> 1) % 4;
  hart::HartIpLink link(options, [&wire] { return std::make_unique<HostileCarrier>(wire); });
  const hart::Address device = hart::Address::unique(0x3E, 0x52, 0x123456);
  for (;;) {
    std::uint8_t what;
    {
      std::lock_guard lock(wire.mutex);
      if (wire.done()) break;
      what = wire.take();
    }
    switch (what % 4) {
      case 0: {
        hart::LinkResult result =
            link.transact({hart::FrameType::Request, device, {}, static_cast<std::uint8_t>(what / 4), {}});
        std::lock_guard lock(wire.mutex);
        if (result.reply && !wire.replies.count(hart::encode_frame(*result.reply)))
          violated("a reply the device did not send in answer to the request");
        if (!result.reply && result.failure == hart::LinkFailure::kNone) violated("no reply and no failure");
        break;
      }
      case 1: {
        auto burst = link.next_burst(std::chrono::steady_clock::now());
        std::lock_guard lock(wire.mutex);
        if (burst && (burst->type != hart::FrameType::Burst || !wire.bursts.count(hart::encode_frame(*burst))))
          violated("a burst frame that came in no publish message");
        break;
      }
      case 2: link.keep_alive(); break;
      default: link.close(); break;
    }
  }
  return 0;
}
