/*
 * Draws progress by rewriting one line of standard error, with a carriage return and the
 * terminal's erase-to-end-of-line sequence before each text.
 */
#include "tools/qirhost/cli/terminal_progress.h"

#include <unistd.h>

#include <iostream>


namespace qirhost {

TerminalProgress::TerminalProgress() : shown_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
  if (shown_) std::cerr << "\r\x1b[K" << std::flush;
}

void TerminalProgress::show(const std::string& line) {
  if (!shown_) return;
  if (line.empty()) {
    std::cerr << "\r\x1b[K" << std::flush;
    return;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began_);
  std::cerr << "\r\x1b[K" << line << ", " << elapsed.count() << " s" << std::flush;
}

UploadProgress TerminalProgress::reporter() {
  if (!shown_) return {};
  // The callback holds `this`, so the TerminalProgress must outlive whatever keeps the reporter.
  return [this](int number, int planned, const PlannedRead& read) { show(read_progress_line(number, planned, read)); };
}

}  // namespace qirhost
