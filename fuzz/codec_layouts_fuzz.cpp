// The codec on every request and reply layout of the component's commands, an indexed command's for every
// index it accepts. The first two input bytes choose the layout, the rest are its bytes. Whatever decodes
// completely encodes back to the same bytes, with three exceptions that lose nothing a host keeps: a
// layout whose masked items leave bits of their shared byte unused (those bits are not kept), a NaN (its
// payload is not kept) and a date no calendar has (it is refused, not sent).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/component_folder.h"
#include "hart/codec.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"

namespace {

struct Layout {
  std::string name;  // "command 144 (index 20) reply"
  std::vector<hart::DataItemDef> items;
  bool unused_bits = false;  // masked items that leave bits of their byte to no one
};

// Whether masked items leave bits of a byte they share to no one.
bool leaves_bits(const std::vector<hart::DataItemDef>& items) {
  std::uint8_t covered = 0;
  bool in_byte = false;
  for (const auto& item : items) {
    if (item.mask == 0) {
      if (in_byte && covered != 0xFF) return true;
      in_byte = false;
      covered = 0;
      continue;
    }
    if (in_byte && (covered & item.mask)) {
      if (covered != 0xFF) return true;
      covered = 0;
    }
    in_byte = true;
    covered |= item.mask;
  }
  return in_byte && covered != 0xFF;
}

struct Layouts {
  qirhart::Session session{fuzz::component_folder()};
  std::unique_ptr<qirhart::SessionDefinitions> definitions;
  std::unique_ptr<hart::Codec> codec;
  std::vector<Layout> all;

  void add(const hart::CommandDef& command, const std::string& index) {
    const std::string name = "command " + std::to_string(command.number) + index;
    all.push_back({name + " request", command.request, leaves_bits(command.request)});
    all.push_back({name + " reply", command.reply, leaves_bits(command.reply)});
  }

  Layouts() {
    session.initialise();
    definitions = std::make_unique<qirhart::SessionDefinitions>(session);
    codec = std::make_unique<hart::Codec>(*definitions);
    hart::ValueStore values = session.values();
    for (int number : definitions->command_numbers()) {
      auto command = definitions->command(number, values);
      std::wstring index;
      for (const auto& item : command->request)
        if (item.index) index = item.variable;
      if (index.empty()) {
        add(*command, "");
        continue;
      }
      const auto index_variable = definitions->variable(index, values);
      for (const auto& [value, text] : index_variable->entries) {
        values.set(index, value);
        add(*definitions->command(number, values), " (index " + std::to_string(value) + ")");
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Layouts layouts;
  if (size < 2) return 0;
  const Layout& layout = layouts.all[(data[0] << 8 | data[1]) % layouts.all.size()];
  hart::ByteView bytes(data + 2, size - 2);
  hart::Decoded decoded = layouts.codec->decode(layout.items, bytes);
  if (decoded.used > bytes.size()) __builtin_trap();
  if (!decoded.complete || !decoded.error.empty() || !decoded.notes.empty() || layout.unused_bits) return 0;
  // Every item's value, INFO ones too: the round trip is the codec's, whatever a host keeps of it.
  hart::ValueStore read;
  std::map<std::wstring, host::Variant> first;
  for (const auto& item : decoded.items) {
    if (item.variable.empty()) continue;
    if (auto* d = std::get_if<double>(&item.value); d && std::isnan(*d)) return 0;
    // A variable carried twice in one layout with two values has no one value to send back.
    if (auto [it, fresh] = first.emplace(item.variable, item.value); !fresh && it->second != item.value) return 0;
    read.set(item.variable, item.value);
  }
  hart::Bytes again;
  try {
    again = layouts.codec->encode(layout.items, read);
  } catch (const hart::EncodingError& e) {
    // Only a date no calendar has is read but not sent.
    bool date = false;
    for (const auto& item : layout.items)
      date = date || (!item.variable.empty() && layouts.codec->type_of(item.variable).kind == hart::TypeKind::Date);
    if (date) return 0;
    std::fprintf(stderr, "codec_layouts_fuzz: %s: read, then not sent: %s\n", layout.name.c_str(), e.what());
    std::abort();
  }
  if (again != hart::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(decoded.used))) {
    std::fprintf(stderr, "codec_layouts_fuzz: %s: sent back other bytes than read\n", layout.name.c_str());
    std::abort();
  }
  return 0;
}
