/*
 * Probes one polling address over the session's own link and codec, but with a separate channel
 * and value store; the identity read decides whether there is an answer at all, and the tag read
 * only adds to it.
 */
#include "tools/qirhost/engine/address_probe.h"

#include <stdexcept>

#include "hart/universal_commands.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/device_identity_check.h"

namespace qirhost {

std::optional<AddressAnswer> probe_address(DeviceSession& device, int address, const std::string& language,
                                           std::string* why) {
  hart::ChannelOptions at;
  // The address must fit a byte: the cast would turn 256 into 0.
  at.polling_address = static_cast<std::uint8_t>(address);
  at.retries = 0;
  hart::HartChannel channel(device.codec(), device.link(), at);
  // A local store, so that what this device answers does not replace the session's values.
  hart::ValueStore values = device.values();
  AddressAnswer answer;
  try {
    answer.identity = read_device_identity(channel, values, language);
  } catch (const std::runtime_error& error) {
    // Other exception types pass through to the caller.
    if (why) *why = error.what();
    return std::nullopt;  // nobody at this address
  }
  answer.described = described_by_component(answer.identity, device.definitions(), values);
  answer.identity_text = identity_text(answer.identity, device.definitions(), values, language);
  // Silence here still returns the device, with tag_answered false.
  if (channel.send(hart::kReadTagDescriptorDate, values).answered) {
    answer.tag_answered = true;
    const host::Variant tag = values.get(L"tag");
    // A tag that is no text stays empty, though tag_answered is true.
    if (std::holds_alternative<host::WText>(tag)) answer.tag = qirhart::utf8(std::get<host::WText>(tag));
  }
  return answer;
}

}  // namespace qirhost
