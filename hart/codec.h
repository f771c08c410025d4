// Request and reply data from and into variable values, item by item as a command's layout lists them, each
// variable by its type. Used by the host (encode requests, decode replies) and by the simulated device
// (decode requests, encode replies).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "hart/encoding.h"

namespace hart {

// Bytes on the wire of one value of this type.
std::size_t wire_size(const VarType& type);
// One value into its bytes; throws EncodingError naming what is wrong with it.
void encode_value(Bytes& out, const VarType& type, const host::Variant& value);
// One value from exactly wire_size(type) bytes. Integers of every kind come back as 32-bit integers,
// floats as doubles, packed ASCII and dates (YYYY-MM-DD) as texts.
host::Variant decode_value(ByteView bytes, const VarType& type);

struct DecodedItem {
  std::wstring variable;  // empty for a constant
  host::Variant value;
  bool info = false;
  bool index = false;
};

struct Decoded {
  std::vector<DecodedItem> items;  // the items the bytes held completely, in frame order
  std::size_t used = 0;            // bytes taken
  bool complete = false;           // every item of the layout was present
  std::vector<std::string> notes;  // what did not fit: a constant that differs, bytes left over
  std::string error;               // why reading stopped before the bytes ran out, if it did
};

class Codec {
 public:
  explicit Codec(Definitions& definitions) : definitions_(definitions) {}

  // The bytes of `items` from `values`. Throws EncodingError when an item cannot be sent: an unresolved
  // reference, an unknown variable, a missing or unfit value.
  Bytes encode(const std::vector<DataItemDef>& items, const ValueStore& values);
  // Reads `items` from `bytes` as far as the bytes go; stops with `error` at an item that cannot be read
  // at all (an unresolved reference or an unknown variable, whose size is unknown).
  Decoded decode(const std::vector<DataItemDef>& items, ByteView bytes);
  // Takes the decoded items that are not INFO as the variables' new values; answers their names.
  static std::vector<std::wstring> store(const Decoded& decoded, ValueStore& values);

  // The command for `values`, with items that follow an INDEX item resolved for the index value `values`
  // holds.
  std::optional<CommandDef> command(int number, const ValueStore& values) {
    return definitions_.command(number, values);
  }
  const VarType& type_of(const std::wstring& variable);
  Definitions& definitions() { return definitions_; }

 private:
  Definitions& definitions_;
  std::map<std::wstring, VarType> types_;
  ValueStore no_values_;
};

// Narrow text of a wide host text; characters beyond Latin-1 become '?'.
std::string narrow(const std::wstring& text);
std::wstring widen(const std::string& text);

}  // namespace hart
