// UTF-8 for the host's wide texts, as JSON and the terminal want them.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace qirhart {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

// An error as one line: a host error by its source and description, anything else by what().
std::string describe_error(const std::exception& error);

}  // namespace qirhart
