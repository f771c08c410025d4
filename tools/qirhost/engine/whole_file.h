// Files a subcommand reads or writes whole (data sets): a file that cannot be read or written is bad
// input, found before anything else happens, and a file written is either all new or as it was.
#pragma once

#include <filesystem>
#include <string>

namespace qirhost {

// Throws BadInput when FILE cannot be written: its folder missing or not writable, or FILE a folder.
void check_writable(const std::filesystem::path& file);

// Writes a temporary file beside FILE and renames it over FILE once complete: a reader never sees half a
// file. Throws std::runtime_error when it cannot.
void write_whole(const std::filesystem::path& file, const std::string& text);

// The file's text; throws BadInput when it cannot be read.
std::string read_whole(const std::filesystem::path& file);

}  // namespace qirhost
