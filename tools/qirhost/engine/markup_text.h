// Text inside HTML or SVG markup (element content and quoted attribute values): the characters markup
// gives a meaning escaped, carriage returns dropped (the component's texts end lines with CR LF; a page
// breaks at LF).
#pragma once

#include <string>

namespace qirhost {

inline std::string markup_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace qirhost
