// The codec reading arbitrary bytes by each hand-made layout: no failure; whatever it reads completely it
// writes back to the same bytes (INFO values are not kept, so those layouts are only read).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "hart/codec.h"
#include "hart/testing/hand_made_definitions.h"

using namespace hart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::HandMadeDefinitions definitions;
  static Codec codec(definitions);
  if (size == 0) return 0;
  hart::ValueStore values;
  // The first byte chooses the index the indexed layout is computed for.
  values.set(L"variable_array_index", static_cast<std::int32_t>(data[0] == 0 ? 0 : 114));
  ByteView bytes(data + 1, size - 1);
  for (int number : definitions.command_numbers()) {
    auto command = codec.command(number, values);
    for (const auto* items : {&command->request, &command->reply}) {
      Decoded decoded = codec.decode(*items, bytes);
      if (decoded.used > bytes.size()) __builtin_trap();
      if (!decoded.complete || !decoded.error.empty() || !decoded.notes.empty()) continue;
      hart::ValueStore read;
      Codec::store(decoded, read);
      bool info = false;
      for (const auto& item : *items) info = info || item.info;
      for (const auto& item : decoded.items)
        if (auto* d = std::get_if<double>(&item.value); d && std::isnan(*d)) info = true;  // NaN payloads vary
      if (info) continue;
      try {
        Bytes again = codec.encode(*items, read);
        if (again != Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(decoded.used))) __builtin_trap();
      } catch (const EncodingError&) {
        // a decoded date a host would not send (day 0, month 13): refused, not crashed
      }
    }
  }
  return 0;
}
