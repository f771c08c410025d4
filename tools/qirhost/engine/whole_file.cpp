/*
 * Checks, writes and reads files in one piece, reporting unusable paths as BadInput and a failed
 * write as a runtime_error. check_writable changes nothing on disk, so it can run ahead of long
 * work; write_whole does not call it.
 */
#include "tools/qirhost/engine/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

void check_writable(const std::filesystem::path& file) {
  // A bare name such as out.json has an empty parent path, which would fail the folder test, so
  // "." stands in.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (!std::filesystem::is_directory(folder)) throw BadInput("cannot write " + file.string() + ": no such folder");
  if (::access(folder.c_str(), W_OK) != 0)
    throw BadInput("cannot write " + file.string() + ": the folder is not writable");
  if (std::filesystem::is_directory(file)) throw BadInput("cannot write " + file.string() + ": it is a folder");
}

void write_whole(const std::filesystem::path& file, const std::string& text) {
  // The same folder keeps the rename within one file system. Process 42 writing a.json uses
  // .a.json.part-42.
  const std::filesystem::path temporary =
      file.parent_path() / ("." + file.filename().string() + ".part-" + std::to_string(::getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the test below.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary);
    throw std::runtime_error("cannot write " + file.string() + ": " + error.message());
  }
}

std::string read_whole(const std::filesystem::path& file) {
  if (std::filesystem::is_directory(file)) throw BadInput("cannot read " + file.string() + ": it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BadInput("cannot read " + file.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qirhost
