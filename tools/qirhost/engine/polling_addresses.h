// The polling addresses a scan tries, as the engineer gives them: "N" or "N-M", 0 to 63.
#pragma once

#include <string>

namespace qirhost {

struct AddressRange {
  int first = 0;
  int last = 15;
};

// Throws BadInput for text of another form or beyond 0 to 63.
AddressRange parse_polling_addresses(const std::string& text);

}  // namespace qirhost
