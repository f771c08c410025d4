// The host's HART channel over a link that answers with the input: replies of another device, of another
// command, requests and bursts in place of replies, short and long data, communication errors, silence,
// damaged frames, a lost link. No failure; an answer the channel reports is one the device gave to the
// request sent; and the channel stores only the variables the command's reply carries.
//
// Input: [retries] then commands, each [command choice] followed by one answer per try, each
// [how] [count] [count bytes]: how % 4 == 0 the bytes are a whole frame (decoded as a HART-IP message's
// body is), 1 silence, 2 a lost link, 3 a reply to the request the target frames itself with the bytes as
// its counted bytes, and bits 4 to 6 make that reply another command's, another device's or no reply.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/cached_definitions.h"
#include "fuzz/component_folder.h"
#include "hart/hart_channel.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"

namespace {

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "hart_client_fuzz: %s\n", what.c_str());
  std::abort();
}

struct Host {
  qirhart::Session session{fuzz::component_folder()};
  std::unique_ptr<qirhart::SessionDefinitions> session_definitions;
  std::unique_ptr<fuzz::CachedDefinitions> definitions;
  std::unique_ptr<hart::Codec> codec;
  hart::ValueStore started;
  std::vector<int> commands;

  Host() {
    session.initialise();
    session_definitions = std::make_unique<qirhart::SessionDefinitions>(session);
    definitions = std::make_unique<fuzz::CachedDefinitions>(*session_definitions);
    codec = std::make_unique<hart::Codec>(*definitions);
    started = session.values();
    commands = definitions->command_numbers();
  }
};

// Answers each request with the next part of the input, and remembers the replies that truly answer it.
class HostileLink : public hart::Link {
 public:
  HostileLink(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  hart::LinkResult transact(const hart::Frame& request) override {
    if (at_ + 2 > size_) return hart::LinkResult::silent();
    const std::uint8_t how = data_[at_];
    const std::size_t count = std::min<std::size_t>(data_[at_ + 1], size_ - at_ - 2);
    hart::ByteView bytes(data_ + at_ + 2, count);
    at_ += 2 + count;
    hart::Frame reply;
    switch (how % 4) {
      case 0: {
        auto parsed = hart::parse_frame(bytes);
        if (auto* error = std::get_if<hart::FrameError>(&parsed)) return hart::LinkResult::damaged(error->reason);
        reply = std::get<hart::Frame>(parsed);
        break;
      }
      case 1: return hart::LinkResult::silent();
      case 2: return hart::LinkResult::failed("the link to the device was lost.");
      default:
        reply.type = (how & 0x40) ? hart::FrameType::Burst : hart::FrameType::Reply;
        reply.address = request.address;
        if (how & 0x20) {
          auto other = hart::Bytes(request.address.bytes().begin(), request.address.bytes().end());
          other.back() ^= 0x01;
          reply.address = hart::Address::from_bytes(other);
        }
        reply.command = static_cast<std::uint8_t>(request.command + ((how & 0x10) ? 1 : 0));
        reply.counted.assign(bytes.begin(), bytes.end());
    }
    if (reply.type == hart::FrameType::Reply && reply.command == request.command &&
        reply.address.same_device(request.address))
      answers_.insert({request.command, reply.response_code(), reply.device_status()});
    return {reply, {}};
  }
  std::string describe() const override { return "fuzz"; }

  bool done() const { return at_ >= size_; }
  void next_exchange() { answers_.clear(); }
  bool answered(int command, std::uint8_t code, std::uint8_t status) const {
    return answers_.count({command, code, status}) != 0;
  }
  std::uint8_t take() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::set<std::tuple<int, std::uint8_t, std::uint8_t>> answers_;  // command, response code, device status
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 2) return 0;
  hart::ValueStore& values = host.session.values();
  values = host.started;
  HostileLink link(data + 1, size - 1);
  hart::ChannelOptions options;
  options.retries = data[0] % 4;
  hart::HartChannel channel(*host.codec, link, options);
  while (!link.done()) {
    const int command = host.commands[link.take() % host.commands.size()];
    link.next_exchange();
    hart::Exchange ex = channel.exchange(command, values);
    if (ex.outcome.answered && !link.answered(command, ex.outcome.response_code, ex.outcome.device_status))
      violated("command " + std::to_string(command) + " reported an answer the device did not give");
    if (!ex.command) continue;
    std::set<std::wstring> carried;
    for (const auto& item : ex.command->reply)
      if (!item.info) carried.insert(item.variable);
    for (const auto& name : ex.outcome.stored)
      if (!carried.count(name)) violated("command " + std::to_string(command) + " stored " + hart::narrow(name));
  }
  return 0;
}
