// The host's side of one command exchange: the request built from the host's values by the command's
// layout, framed to the device's address, sent over a link, the reply checked and decoded into the values.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hart/codec.h"
#include "hart/command_channel.h"
#include "hart/link.h"

namespace hart {

struct ChannelOptions {
  std::uint8_t polling_address = 0;
  bool primary_master = true;
  int retries = 3;  // further tries after no answer, a damaged reply or a communication error
  // Identify the device with command 0 first and then talk to its unique (long) address.
  bool long_address = true;
};

struct Exchange {
  CommandOutcome outcome;
  std::optional<CommandDef> command;  // the layout used
  Decoded decoded;                    // the reply's items, when it was decoded
  std::string error;                  // why nothing was sent, or why the reply could not be used
  int tries = 0;
  // Why the last try brought no usable reply: silence, a damaged reply (a communication error among them)
  // or the link itself; kNone when the reply was used.
  LinkFailure failure = LinkFailure::kNone;
};

class HartChannel : public CommandChannel {
 public:
  HartChannel(Codec& codec, Link& link, ChannelOptions options = {});

  CommandOutcome send(int command, ValueStore& values) override;
  // The same, with everything known about the exchange.
  Exchange exchange(int command, ValueStore& values);

  // A burst frame the device sent on its own (burst mode), taken as the reply to its command would be: its
  // items decoded by the command's reply layout and stored into `values`. Not answered (and nothing
  // stored) for a frame that is no burst of this device, or of a command the description lacks.
  Exchange take_burst(const Frame& burst, ValueStore& values);

  // Told of every exchange that reached the line, after its reply was stored (the identification a first
  // exchange needs included): a host that follows the device's status and its link by what each reply
  // brings. One watcher; an empty one stops the telling.
  using Watcher = std::function<void(int command, const Exchange& exchange)>;
  void watch(Watcher watcher) { watcher_ = std::move(watcher); }

  const std::string& last_error() const { return last_error_; }
  // The address requests go to (the polling address until the device has been identified).
  const Address& address() const { return address_; }
  Link& link() { return link_; }
  Codec& codec() { return codec_; }

 private:
  Exchange run(int command, ValueStore& values);
  Exchange attempt(int command, ValueStore& values);
  void identify(ValueStore& values);
  void learn_address(const Frame& reply);
  // One sentence on why the exchange brought nothing usable, naming the endpoint.
  std::string failure_text(int command, int tries, const LinkResult& last, const std::string& why) const;

  Codec& codec_;
  Link& link_;
  ChannelOptions options_;
  Address address_;
  bool identified_ = false;
  std::string last_error_;
  Watcher watcher_;
};

// Why an exchange got nothing usable after `tries` tries, as one sentence naming the link's endpoint: the
// link's own failure, silence, or `why` the last reply could not be used.
std::string exchange_failure(const Link& link, int command, int tries, const LinkResult& last, const std::string& why);

}  // namespace hart
