// Where the engineer's answers to a method run's prompts come from, a line at a time.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace qirhost {

class AnswerLines {
 public:
  virtual ~AnswerLines() = default;
  // The next line without its line end; nothing at the end of input or once the engineer asked to stop.
  virtual std::optional<std::string> next() = 0;
};

// The lines of a stream.
class StreamLines final : public AnswerLines {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  std::optional<std::string> next() override {
    std::string line;
    if (!std::getline(in_, line)) return std::nullopt;
    return line;
  }

 private:
  std::istream& in_;
};

// The lines typed at a terminal (or written into a pipe), read so that a stop never waits for the next
// line: poll() waits on the input and on `wake_fd`, which turns readable when the engineer asks to stop
// (an interrupt). A line begun but not ended when the input ends counts as a line.
class DescriptorLines final : public AnswerLines {
 public:
  DescriptorLines(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  std::optional<std::string> next() override;
  // The input has ended (the terminal was closed, the pipe's writer went).
  bool ended() const { return ended_; }

 private:
  int fd_;
  int wake_fd_;
  std::string pending_;
  bool ended_ = false;
};

}  // namespace qirhost
