/*
 * Asks a device who it is and compares the answer with the one device type the component
 * describes. check_device_identity runs the whole sequence: it reads the identity, compares
 * manufacturer and device type, and either returns the identity or throws ForeignDevice with both
 * sides named. The expected codes and their texts are taken from the component's definitions, so
 * no device type is fixed in this code.
 */
#include "tools/qirhost/engine/device_identity_check.h"

#include <string>
#include <fmt/format.h>

#include "hart/universal_commands.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/languages.h"

namespace qirhost {
namespace {

// The one code an identity variable allows, with its text; the component describes one device type.
struct Described {
  int code = -1;
  std::string text;
};

Described described(hart::Definitions& definitions, const hart::ValueStore& values, const wchar_t* variable) {
  auto def = definitions.variable(variable, values);
  // The expected identity is clear only if the variable allows exactly one code; with none or
  // several there is nothing definite to compare with, and the error is a plain runtime_error, not
  // ForeignDevice.
  if (!def || def->entries.size() != 1) throw std::runtime_error("the component describes no single device type");
  return {def->entries.front().first, qirhart::utf8(def->entries.front().second)};
}

// Gives an empty string when the table is missing or does not list the code; identity_text then
// prints the code alone.
std::string company_name(hart::Definitions& definitions, const hart::ValueStore& values, int code) {
  auto table = definitions.variable(L"company_identification_code", values);
  if (!table) return {};
  for (const auto& [value, text] : table->entries)
    if (value == code) return qirhart::utf8(text);
  return {};
}

std::string hex4(int value) {
  // Keeps the low 16 bits and pads to four digits: 418 becomes 0x01A2.
  return fmt::format("0x{:04X}", static_cast<unsigned>(value) & 0xFFFFu);
}

}  // namespace

hart::DeviceIdentity read_device_identity(hart::HartChannel& channel, hart::ValueStore& values,
                                          const std::string& language) {
  const std::string where = channel.link().describe();
  const auto outcome = channel.send(hart::kReadUniqueIdentifier, values);
  if (!outcome.answered) {
    // The channel's text says what happened, naming the endpoint.
    throw std::runtime_error(channel.last_error().empty() ? say(Phrase::kNoAnswerToIdentify, language, {where})
                                                          : channel.last_error());
  }
  // An answered command can still carry no usable identity, so this is a separate failure with its
  // own message.
  const auto found = hart::read_identity(outcome.data);
  if (!found) throw std::runtime_error(say(Phrase::kNoIdentityInReply, language, {where}));
  return *found;
}

bool described_by_component(const hart::DeviceIdentity& identity, hart::Definitions& definitions,
                            const hart::ValueStore& values) {
  return identity.is(described(definitions, values, L"manufacturer_id").code,
                     described(definitions, values, L"device_type").code);
}

std::string identity_text(const hart::DeviceIdentity& identity, hart::Definitions& definitions,
                          const hart::ValueStore& values, const std::string& language) {
  const Described manufacturer = described(definitions, values, L"manufacturer_id");
  std::string text;
  if (identity.manufacturer_id) {
    // The component's own manufacturer is named from the text of its manufacturer_id entry; the
    // company table is searched only for other codes.
    const std::string name = *identity.manufacturer_id == manufacturer.code
                                 ? manufacturer.text
                                 : company_name(definitions, values, *identity.manufacturer_id);
    text = say(Phrase::kManufacturerCode, language, {std::to_string(*identity.manufacturer_id)}) +
           (name.empty() ? "" : " (" + name + ")");
  } else {
    text = say(Phrase::kUnknownManufacturer, language);
  }
  // An expanded device type takes precedence over the plain one and is shown in hexadecimal, the
  // plain one in decimal. If the identity has neither, the text shows 0.
  if (identity.expanded_device_type)
    return text + say(Phrase::kExpandedDeviceType, language, {hex4(*identity.expanded_device_type)});
  return text + say(Phrase::kDeviceTypeCode, language, {std::to_string(identity.device_type.value_or(0))});
}

hart::DeviceIdentity check_device_identity(hart::HartChannel& channel, hart::Definitions& definitions,
                                           hart::ValueStore& values, const std::string& language) {
  const hart::DeviceIdentity found = read_device_identity(channel, values, language);
  // The identity has to be read first, as the comparison needs it. Since ForeignDevice derives
  // from std::runtime_error, a caller that treats it separately must catch it ahead of the base
  // class.
  if (!described_by_component(found, definitions, values)) {
    const Described manufacturer = described(definitions, values, L"manufacturer_id");
    const Described type = described(definitions, values, L"device_type");
    throw ForeignDevice(say(Phrase::kForeignDevice, language,
                            {channel.link().describe(), identity_text(found, definitions, values, language),
                             std::to_string(found.universal_revision), manufacturer.text, type.text,
                             std::to_string(manufacturer.code), std::to_string(type.code)}));
  }
  return found;
}

}  // namespace qirhost
