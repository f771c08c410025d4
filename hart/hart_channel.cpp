/*
 * Sends one HART command over a link, retries until a usable reply comes or the tries run out, and
 * stores the decoded reply into the host's values. Control passes from send through exchange and
 * run to attempt, which does the work; exchange adds the identification and run the watcher. A
 * good command 0 reply sets the address and the identified flag, which later requests and the
 * burst path depend on. A request that cannot be built leaves the try count at zero, and send
 * turns that into an exception.
 */
#include "hart/hart_channel.h"

#include <cstdio>

#include "hart/status.h"

namespace hart {

namespace {

// Values of the request's INDEX items that the reply carries differently: the reply then describes
// another element than the layout was computed for.
std::string index_mismatch(const std::vector<DataItemDef>& request, const ValueStore& values, const Decoded& reply) {
  // Must run before the reply is stored, since storing would overwrite the values compared here.
  // An index missing from the reply counts as no mismatch.
  for (const auto& item : request) {
    if (!item.index || item.variable.empty()) continue;
    for (const auto& got : reply.items) {
      if (got.variable == item.variable && !host::equal_values(got.value, values.get(item.variable))) {
        return "the reply is for " + narrow(item.variable) + " " + std::to_string(host::to_double(got.value)) +
               ", the request asked for " + std::to_string(host::to_double(values.get(item.variable)));
      }
    }
  }
  return {};
}

}  // namespace

HartChannel::HartChannel(Codec& codec, Link& link, ChannelOptions options)
    : codec_(codec),
      link_(link),
      options_(options),
      address_(Address::polling(options.polling_address, options.primary_master)) {}

CommandOutcome HartChannel::send(int command, ValueStore& values) {
  Exchange ex = exchange(command, values);
  // A request the values cannot build never reaches the device: that is the caller's error, not silence.
  if (ex.tries == 0) throw EncodingError(ex.error);
  // Silence or a broken link does not throw: the outcome then has `answered` false and
  // last_error() gives the reason.
  return ex.outcome;
}

Exchange HartChannel::exchange(int command, ValueStore& values) {
  // HART 5 devices take the polling address with command 0 only: learn the unique address first.
  if (options_.long_address && !identified_ && command != 0) identify(values);
  // The identification's result is not checked. If it failed, this command still goes to the
  // polling address, and the next exchange identifies again; with 3 retries, such a call can take
  // 4 + 4 = 8 tries.
  Exchange ex = run(command, values);
  // Set only after run returns, so a watcher, called inside run, finds the current error in the
  // exchange it is given and not in last_error().
  last_error_ = ex.error;
  return ex;
}

void HartChannel::identify(ValueStore& values) { run(0, values); }

void HartChannel::learn_address(const Frame& reply) {
  // Command 0 data: 254, manufacturer, device type, ..., device id in bytes 9 to 11.
  auto data = reply.data();
  // The device id ends at byte 11, so 12 bytes are the least that can be read; a shorter or failed
  // reply leaves the address as it was.
  if (data.size() < 12 || is_error_code(reply.response_code())) return;
  std::uint32_t id = get_unsigned(data.subspan(9, 3));
  address_ = Address::unique(data[1], data[2], id, options_.primary_master);
  identified_ = true;
}

Exchange HartChannel::run(int command, ValueStore& values) {
  Exchange ex = attempt(command, values);
  if (watcher_ && ex.tries > 0) watcher_(command, ex);
  return ex;
}

Exchange HartChannel::attempt(int command, ValueStore& values) {
  Exchange ex;
  ex.command = codec_.command(command, values);
  if (!ex.command) {
    ex.error = "the device description has no command " + std::to_string(command);
    return ex;
  }
  Frame request;
  request.type = FrameType::Request;
  request.command = static_cast<std::uint8_t>(command);
  // Command 0 goes to the polling address even after identification, so it can be used to learn
  // the address again.
  request.address = command == 0 ? Address::polling(options_.polling_address, options_.primary_master) : address_;
  try {
    request.counted = codec_.encode(ex.command->request, values);
  } catch (const EncodingError& e) {
    ex.error = "command " + std::to_string(command) + " not sent: " + e.what();
    return ex;
  }
  if (request.counted.size() > kMaxCounted) {
    ex.error = "command " + std::to_string(command) + " not sent: its request exceeds 255 bytes";
    return ex;
  }

  // What the frame carries, as the device reads it: a value the host held as 4.02 goes out as the float
  // nearest to it.
  std::vector<SentValue> carried;
  for (const auto& item : codec_.decode(ex.command->request, request.counted).items)
    if (!item.variable.empty() && !item.index) carried.push_back({item.variable, item.value});
  // Set once a try gets past the link, and kept if a later try fails in the link itself; it
  // decides whether a failed exchange reports the values sent.
  bool on_line = false;

  std::optional<Frame> comm_error;
  std::string why;
  LinkResult got;
  // The first try is not a retry: with `retries` at 3 the request goes out up to 4 times.
  for (int attempt = 0; attempt <= options_.retries; ++attempt) {
    ++ex.tries;
    got = link_.transact(request);
    if (got.failure == LinkFailure::kLink) break;  // the link tried what it could; the device never heard us
    on_line = true;
    if (!got.reply) {
      if (got.failure == LinkFailure::kDamaged) why = "damaged reply: " + got.error;
      continue;
    }
    const Frame& reply = *got.reply;
    if (reply.type != FrameType::Reply || reply.command != request.command ||
        !reply.address.same_device(request.address)) {
      why = "the reply does not answer this request (command " + std::to_string(reply.command) + ")";
      // The link delivered a frame, so the failure is set here; otherwise the exchange would not
      // show that the last try was unusable.
      got.failure = LinkFailure::kDamaged;
      continue;
    }
    if (reply.response_code() & kCommError) {
      // Kept across later tries: if the next one stays silent, the outcome still reports these
      // flags. A usable reply clears them.
      comm_error = reply;
      why = "the device reported the communication error " + hex(reply.response_code());
      got.failure = LinkFailure::kDamaged;
      continue;
    }
    comm_error.reset();
    auto data = reply.data();
    ex.outcome = {true, reply.response_code(), reply.device_status(), Bytes(data.begin(), data.end()), {}, carried};
    // Decodes the counted bytes, status included, because the reply layout starts with the status
    // items; `outcome.data` holds only what follows them.
    ex.decoded = codec_.decode(ex.command->reply, reply.counted);
    if (!ex.decoded.error.empty()) ex.error = "reply of command " + std::to_string(command) + ": " + ex.decoded.error;
    if (std::string mismatch = index_mismatch(ex.command->request, values, ex.decoded); !mismatch.empty()) {
      ex.error = "reply of command " + std::to_string(command) + " not taken: " + mismatch;
      // Storing continues with what is left, so the status is still taken while the other
      // element's values are not. The minimum keeps resize from adding empty items to a shorter
      // list.
      ex.decoded.items.resize(std::min<std::size_t>(ex.decoded.items.size(), 2));  // the status items only
    } else if (!ex.decoded.complete && ex.decoded.error.empty() && !is_error_code(reply.response_code())) {
      ex.decoded.notes.push_back("the reply is shorter than the command's layout");
    }
    ex.outcome.stored = Codec::store(ex.decoded, values);
    if (command == 0) learn_address(reply);
    return ex;
  }
  if (comm_error) {
    // The device heard something but not the request: report its flags as the response code.
    ex.outcome = {true, comm_error->response_code(), comm_error->device_status(), {}, {}, {}};
  }
  // Has to follow the communication error case, which replaces the whole outcome and would clear
  // this list.
  if (on_line) ex.outcome.sent = carried;
  ex.failure = got.failure;
  ex.error = failure_text(command, ex.tries, got, why);
  return ex;
}

Exchange HartChannel::take_burst(const Frame& burst, ValueStore& values) {
  Exchange ex;
  // Before identification the device's unique address is unknown, so a burst frame cannot be
  // matched and is refused.
  if (burst.type != FrameType::Burst || !identified_ || !burst.address.same_device(address_)) {
    ex.error = "a burst frame of another device";
    return ex;
  }
  ex.command = codec_.command(burst.command, values);
  if (!ex.command) {
    ex.error = "the device description has no command " + std::to_string(burst.command) + " for its burst frames";
    return ex;
  }
  auto data = burst.data();
  ex.outcome = {true, burst.response_code(), burst.device_status(), Bytes(data.begin(), data.end()), {}, {}};
  ex.decoded = codec_.decode(ex.command->reply, burst.counted);
  if (!ex.decoded.error.empty())
    ex.error = "burst frame of command " + std::to_string(burst.command) + ": " + ex.decoded.error;
  // No request was made, so `tries` stays 0, the watcher is not called and last_error() does not
  // change.
  ex.outcome.stored = Codec::store(ex.decoded, values);
  return ex;
}

std::string HartChannel::failure_text(int command, int tries, const LinkResult& last, const std::string& why) const {
  return exchange_failure(link_, command, tries, last, why);
}

std::string exchange_failure(const Link& link, int command, int tries, const LinkResult& last, const std::string& why) {
  // `why` is used only in the default case; after a silent last try, the reason an earlier reply
  // was unusable is left out of the text.
  switch (last.failure) {
    case LinkFailure::kLink: return last.error;
    case LinkFailure::kSilent:
      return "no answer from " + link.endpoint() + " to command " + std::to_string(command) + " after " +
             std::to_string(tries) + (tries == 1 ? " try" : " tries") +
             (last.error.empty() ? "" : " (" + last.error + ")");
    default: return "command " + std::to_string(command) + " from " + link.endpoint() + ": " + why;
  }
}

}  // namespace hart
