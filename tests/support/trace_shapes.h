// Reading recorded host calls and log lines: host object numbers differ from run to run, the shape of a
// call does not.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace qirtest {

// The call with every host object number ("IItemRef#12") written as "#" followed by `mark`.
inline std::string without_numbers(const std::string& call, std::string_view mark = "n") {
  std::string shape;
  for (std::size_t i = 0; i < call.size(); ++i) {
    shape.push_back(call[i]);
    if (call[i] == '#' && i + 1 < call.size() && std::isdigit(static_cast<unsigned char>(call[i + 1]))) {
      shape.append(mark);
      while (i + 1 < call.size() && std::isdigit(static_cast<unsigned char>(call[i + 1]))) ++i;
    }
  }
  return shape;
}

inline std::vector<std::string> without_numbers(std::vector<std::string> calls, std::string_view mark = "n") {
  for (auto& call : calls) call = without_numbers(call, mark);
  return calls;
}

// The end of the log line a reference leaves when it resolves to no item.
inline const std::string kNothing = ": reference evaluates to Nothing";

// The number of the first argument "<interface_name>#<number>" in the call, or -1.
inline int object_number(const std::string& call, const std::string& interface_name) {
  const std::string marker = interface_name + "#";
  for (auto at = call.find(marker); at != std::string::npos; at = call.find(marker, at + 1)) {
    const bool whole_name = at == 0 || !std::isalnum(static_cast<unsigned char>(call[at - 1]));
    const std::size_t digits = at + marker.size();
    if (whole_name && digits < call.size() && std::isdigit(static_cast<unsigned char>(call[digits]))) {
      return std::stoi(call.substr(digits));
    }
  }
  return -1;
}

}  // namespace qirtest
