// What a job tells the engineer while it works, beside the result it answers: a refusal, a value left out,
// a record that could not be kept, a result as it is reached. The engine never prints; the front end that
// starts a job gives the notices their place (standard error and output on the command line, the page's
// events in the workbench).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qirhost {

class Notices {
 public:
  virtual ~Notices() = default;
  // Something the engineer should know: one line, without a program's name before it.
  virtual void notice(const std::string& text) = 0;
  // A result line as the job reaches it (a value read back), for a front end that shows them as they come.
  virtual void result_line(const std::string& line) { (void)line; }
};

// For a caller that reads only the job's result.
class NoNotices : public Notices {
 public:
  void notice(const std::string&) override {}
};

// Kept, for a front end that shows them together when the job has ended (a method run's closing message on
// the page) and for tests.
class KeptNotices : public Notices {
 public:
  void notice(const std::string& text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines, one under the other.
  std::string text() const {
    std::string joined;
    for (const auto& line : lines()) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Each notice to two places: a page and the program's standard error.
class TeeNotices : public Notices {
 public:
  TeeNotices(Notices& first, Notices& second) : first_(first), second_(second) {}
  void notice(const std::string& text) override {
    first_.notice(text);
    second_.notice(text);
  }
  void result_line(const std::string& line) override {
    first_.result_line(line);
    second_.result_line(line);
  }

 private:
  Notices& first_;
  Notices& second_;
};

// The notices of a caller that gave none.
inline Notices& no_notices() {
  static NoNotices none;
  return none;
}

}  // namespace qirhost
