// The engine's notices on the command line: each on standard error after the program's name, results as
// they come on standard output, where a script reads them.
#pragma once

#include <iostream>

#include "tools/qirhost/engine/notices.h"

namespace qirhost {

class TerminalNotices : public Notices {
 public:
  void notice(const std::string& text) override { std::cerr << "qirhost: " << text << "\n"; }
  void result_line(const std::string& line) override { std::cout << line << "\n"; }
};

}  // namespace qirhost
