// The record of the calls a component makes on host objects and services, in `IInterface.Operation(args)`
// form: texts as JSON strings, numbers plain, Booleans true/false, host objects `IName#n`, nothing `null`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/all.h"

namespace qirhart {

// A 16-bit Boolean argument. 0 and -1 print as false and true; any other value prints as its number, so
// a component that passes 1 for true is visible in the record.
struct BoolArg {
  host::VBool value;
};

void format_argument(std::string& out, std::int16_t value);
void format_argument(std::string& out, std::int32_t value);
void format_argument(std::string& out, std::uint8_t value);
void format_argument(std::string& out, double value);
void format_argument(std::string& out, BoolArg value);
void format_argument(std::string& out, const host::WText& text);
void format_argument(std::string& out, const host::Variant& value);
void format_argument(std::string& out, const host::LocalRef& local);
void format_argument(std::string& out, host::VarIds ids);
void format_object(std::string& out, const host::IObject* object);
template <class T>
void format_argument(std::string& out, const host::Ptr<T>& object) {
  format_object(out, object.get());
}

class Recorder {
 public:
  // Recording is on between start and stop, except while a Pause is alive.
  bool active() const { return on_ && paused_ == 0; }
  void start();
  std::vector<std::string> stop();
  const std::vector<std::string>& lines() const { return lines_; }

  // The host's own calls on its objects (computing an item on demand, reading state) are not the
  // component's and must not appear in the record.
  class Pause {
   public:
    explicit Pause(Recorder& recorder) : recorder_(recorder) { ++recorder_.paused_; }
    ~Pause() { --recorder_.paused_; }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    Recorder& recorder_;
  };

  template <class... Args>
  void call(std::string_view interface_name, std::string_view operation, const Args&... args) {
    if (!active()) return;
    std::string line;
    line.append(interface_name).append(".").append(operation).push_back('(');
    [[maybe_unused]] bool first = true;
    (
        [&] {
          if (!first) line.append(", ");
          first = false;
          format_argument(line, args);
        }(),
        ...);
    line.push_back(')');
    lines_.push_back(std::move(line));
  }

 private:
  bool on_ = false;
  int paused_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace qirhart
