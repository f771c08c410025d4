/*
 * Maps a response code to fixed English text through one switch; codes without a case, 8 and 24
 * among them, give an empty view, and as the texts are string literals, a returned view stays
 * valid throughout the program.
 */
#include "hart/response_codes.h"

namespace hart {

std::string_view generic_response_meaning(int code) {
  switch (code) {
    case 0: return "Success";
    case 1: return "Undefined";
    case 2: return "Invalid selection";
    case 3: return "Passed parameter too large";
    case 4: return "Passed parameter too small";
    case 5: return "Too few data bytes received";
    case 6: return "Device-specific command error";
    case 7: return "In write protect mode";
    case 16: return "Access restricted";
    case 32: return "Busy";
    case 33: return "Delayed response initiated";
    case 34: return "Delayed response running";
    case 35: return "Delayed response dead";
    case 36: return "Delayed response conflict";
    case 64: return "Command not implemented";
    default: return {};
  }
}

}  // namespace hart
