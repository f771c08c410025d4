// What a job tells the engineer while it works, beside the result it answers: a refusal, a value left out,
// a record that could not be kept, a result as it is reached. The engine never prints; the front end that
// starts a job gives the notices their place (standard error and output on the command line, the page's
// events in the workbench).
#pragma once

#include <string>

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

// The notices of a caller that gave none.
inline Notices& no_notices() {
  static NoNotices none;
  return none;
}

}  // namespace qirhost
