/*
 * Chooses between standard output and a file by one shared test of the name, so that an early
 * check and the later write agree.
 */
#include "tools/qirhost/cli/output_file.h"

#include <iostream>

#include "tools/qirhost/engine/whole_file.h"

namespace qirhost {

bool is_standard_output(const std::string& file) { return file == "-"; }

void check_output(const std::string& file) {
  if (!is_standard_output(file)) check_writable(file);
}

void write_output(const std::string& file, const std::string& text) {
  if (is_standard_output(file)) {
    std::cout << text << std::flush;
  } else {
    write_whole(file, text);
  }
}

}  // namespace qirhost
