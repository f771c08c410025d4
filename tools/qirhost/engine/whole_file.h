// Files a subcommand reads or writes whole (data sets, reports, CSV and SVG exports): a file that cannot be
// read or written is bad input, found before anything else happens, and a file written is either all new
// or as it was.
//
// What an output's path names decides how it is written:
// - a regular file, or nothing yet: a temporary file beside it is written, then renamed over it, so that
//   a reader never sees half a file; a file replaced keeps its permissions;
// - a symbolic link: followed; the file it names is written as above, the link stays a link;
// - a FIFO, a terminal or another device (/dev/null, /dev/stdout): written directly, never replaced.
// `-` for standard output is the front end's to handle; the engine does not print.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qirhost {

// Throws BadInput when FILE cannot be written: its folder missing or not writable, FILE a folder, a
// device that cannot be opened for writing, or a chain of links that does not end.
void check_writable(const std::filesystem::path& file);

// Writes TEXT to FILE as above. Throws std::runtime_error when it cannot.
void write_whole(const std::filesystem::path& file, const std::string& text);

// The file's text, at most `limit` bytes: a file that holds more is refused before it is read when its
// size says so, and otherwise (a device, a FIFO) once `limit` bytes have come. Throws BadInput when it
// cannot be read or holds more ("cannot read WHAT FILE: ...", `what` naming what the file was to be).
std::string read_whole(const std::filesystem::path& file, std::size_t limit, const std::string& what = "");

}  // namespace qirhost
