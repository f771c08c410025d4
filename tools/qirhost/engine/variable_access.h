// Reading and writing one device variable through the command that carries it, found from the command
// definitions: a read command whose reply carries the variable, a write command whose request carries it,
// the commands with an empty (or index-only) request first in command-number order, and otherwise the
// parameter index map (an indexed command at the index whose layout carries the variable).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tools/qirhost/engine/device_session.h"

namespace qirhost {

struct Route {
  int command = -1;
  std::wstring index_variable;  // empty unless the command is indexed
  host::Variant index;
};

// A device answer that was no success: the command, its response code and the code's text.
class DeviceRefusal : public std::runtime_error {
 public:
  enum class Kind {
    kRefused,     // an error response code: the device did not act
    kNoAnswer,    // no reply, or only a communication error: whether the device acted is unknown
    kIncomplete,  // success, but the reply lacks data its layout names
  };
  DeviceRefusal(const std::string& message, int code, Kind kind = Kind::kRefused, std::vector<hart::SentValue> sent = {})
      : std::runtime_error(message), code_(code), kind_(kind), sent_(std::move(sent)) {}
  int code() const { return code_; }
  Kind kind() const { return kind_; }
  // What the request carried, as it went on the line; empty when it never reached the line.
  const std::vector<hart::SentValue>& sent() const { return sent_; }

 private:
  int code_;
  Kind kind_;
  std::vector<hart::SentValue> sent_;
};

// A write whose own command never went on the line: another value its request carries could not be read
// from the device first.
class WriteNotSent : public std::runtime_error {
 public:
  WriteNotSent(const std::string& message, bool device_silent)
      : std::runtime_error(message), device_silent_(device_silent) {}
  // The device gave no answer to that read.
  bool device_silent() const { return device_silent_; }

 private:
  bool device_silent_;
};

class VariableAccess {
 public:
  explicit VariableAccess(DeviceSession& device) : device_(device) {}

  std::optional<Route> read_route(const std::wstring& variable);
  std::optional<Route> write_route(const std::wstring& variable);

  // Sends the route's command; answers the exchange. Throws DeviceRefusal when the device does not answer,
  // answers an error code, or answers success without the data its reply carries. A warning code is
  // answered (the caller shows it).
  hart::Exchange send(const Route& route);
  // Reads the variable; throws BadInput when no command reads it.
  hart::Exchange read(const std::wstring& variable);
  // Writes `values` (all carried by the same route) after reading the other values the request carries.
  hart::Exchange write(const Route& route, const std::map<std::wstring, host::Variant>& values);

  // The text of a response code as the command lists it ("" when it does not).
  std::string response_text(int command, int code);

 private:
  std::optional<Route> find(const std::wstring& variable, bool write);

  DeviceSession& device_;
  std::map<std::pair<std::wstring, bool>, std::optional<Route>> routes_;
};

}  // namespace qirhost
