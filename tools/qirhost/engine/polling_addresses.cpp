/*
 * Turns the text of an address option into a checked range.
 */
#include "tools/qirhost/engine/polling_addresses.h"

#include <cstdio>

#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

AddressRange parse_polling_addresses(const std::string& text) {
  AddressRange range;
  char tail = 0;
  // The extra %c exposes a tail: "3-7" parses 2 fields, "3-7x" 3 and is refused. "5x" parses 1,
  // and the character test below refuses it.
  int parsed = std::sscanf(text.c_str(), "%d-%d%c", &range.first, &range.last, &tail);
  if (parsed == 1 && text.find('-') == std::string::npos) {
    range.last = range.first;
  } else if (parsed != 2) {
    range.first = -1;
  }
  if (range.first < 0 || range.last > 63 || range.first > range.last ||
      text.find_first_not_of("0123456789-") != std::string::npos) {
    throw BadInput("--addresses wants N or N-M with 0 <= N <= M <= 63, not \"" + text + "\"");
  }
  return range;
}

}  // namespace qirhost
