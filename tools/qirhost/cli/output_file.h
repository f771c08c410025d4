// Where a subcommand's output option sends what it writes whole: `-` is standard output, anything else a
// file written as whole_file.h says (a link followed, a FIFO or a device written directly).
#pragma once

#include <string>

namespace qirhost {

// True for `-`.
bool is_standard_output(const std::string& file);

// Throws BadInput when FILE cannot be written; `-` always can.
void check_output(const std::string& file);

// TEXT to standard output for `-`, else into FILE whole.
void write_output(const std::string& file, const std::string& text);

}  // namespace qirhost
