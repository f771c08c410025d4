/*
 * Passes text conversion to the platform layer and flattens an exception to a string, testing for
 * a host error at run time because callers catch std::exception.
 */
#include "qirhart/text.h"

#include "host/values.h"
#include "platform/text.h"

namespace qirhart {

std::string utf8(std::wstring_view text) { return platform::utf8_from_wide(text); }
std::wstring wide(std::string_view text) { return platform::wide_from_utf8(text); }

std::string describe_error(const std::exception& error) {
  if (const auto* host_error = dynamic_cast<const host::HostError*>(&error)) {
    return utf8(host_error->source()) + ": " + utf8(host_error->description());
  }
  return error.what();
}

}  // namespace qirhart
