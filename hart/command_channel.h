// How the host exchanges one HART command with the device: the request is encoded from the host's
// current values by the command's definition, and the reply decoded into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hart/value_store.h"

namespace hart {

// A value a request carried, read back from the bytes that went to the device.
struct SentValue {
  std::wstring variable;
  host::Variant value;
};

struct CommandOutcome {
  bool answered = false;           // false: the device gave no answer (no status below)
  std::uint8_t response_code = 0;  // first status byte of the reply
  std::uint8_t device_status = 0;  // second status byte of the reply
  std::vector<std::uint8_t> data;  // reply data bytes after the two status bytes
  // The variables the reply stored, in frame order: a value the device answers may equal the one sent.
  std::vector<std::wstring> stored;
  // The variables the request carried, decoded from the frame sent (constants and index items left out):
  // what the device was asked, in the precision the wire gives it. Empty when no request reached the line.
  std::vector<SentValue> sent;
};

class CommandChannel {
 public:
  virtual ~CommandChannel() = default;
  // Sends `command` with its request built from `values`; on an answer, stores the reply's items into
  // `values` (items marked INFO travel but are not stored).
  virtual CommandOutcome send(int command, ValueStore& values) = 0;
};

}  // namespace hart
