#include "tools/qirhost/engine/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "tools/qirhost/engine/host_options.h"

namespace qirhost {
namespace {

// As the system counts a path's links before it gives up (ELOOP).
constexpr int kMostLinks = 40;

std::optional<struct stat> status_of(const std::filesystem::path& file, bool follow) {
  struct stat found {};
  const int result = follow ? ::stat(file.c_str(), &found) : ::lstat(file.c_str(), &found);
  if (result != 0) return std::nullopt;
  return found;
}

// The file FILE names once its symbolic links are followed; the links' own targets need not exist yet (a
// link to a file still to be made).
std::filesystem::path followed(const std::filesystem::path& file) {
  std::filesystem::path at = file;
  for (int links = 0;; ++links) {
    const auto found = status_of(at, false);
    if (!found || !S_ISLNK(found->st_mode)) return at;
    if (links == kMostLinks) throw BadInput("cannot write " + file.string() + ": too many symbolic links");
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) throw BadInput("cannot write " + file.string() + ": " + error.message());
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
}

// A FIFO, a terminal, /dev/null: what is written there goes to whoever reads it, and the path stays
// theirs.
bool written_directly(const std::optional<struct stat>& found) {
  return found && !S_ISREG(found->st_mode) && !S_ISDIR(found->st_mode);
}

std::string error_text() { return std::strerror(errno); }

// Writes all of TEXT to the open file; false with errno set when it cannot.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

void write_directly(const std::filesystem::path& file, const std::filesystem::path& target, const std::string& text) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string() + ": " + error_text());
  const bool wrote = write_all(fd, text);
  const std::string why = wrote ? "" : error_text();
  if (::close(fd) != 0 && wrote) throw std::runtime_error("cannot write " + file.string() + ": " + error_text());
  if (!wrote) throw std::runtime_error("cannot write " + file.string() + ": " + why);
}

// A new file beside TARGET that nobody else writes: the process's number, and a count past any left over.
int open_temporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()) +
                                        (attempt ? "-" + std::to_string(attempt) : ""));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void write_by_rename(const std::filesystem::path& file, const std::filesystem::path& target,
                     const std::optional<struct stat>& old, const std::string& text) {
  std::filesystem::path temporary;
  const int fd = open_temporary(target, temporary);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string() + ": " + error_text());
  if (old) {
    // The file replaced keeps its owner where the system lets this process give it, and its permissions
    // (without set-user and set-group, which a data file has no business with).
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // not ours to give: the new file is this process's, as any file it makes
    }
    ::fchmod(fd, old->st_mode & 0777);
  }
  const bool wrote = write_all(fd, text) && ::fsync(fd) == 0;
  const std::string why = wrote ? "" : error_text();
  const bool closed = ::close(fd) == 0;
  if (!wrote || !closed) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + temporary.string() + ": " + (wrote ? error_text() : why));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string failed = error_text();
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string() + ": " + failed);
  }
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MB" : std::to_string(bytes) + " bytes";
}

}  // namespace

void check_writable(const std::filesystem::path& file) {
  const std::filesystem::path target = followed(file);
  const auto found = status_of(target, true);
  if (found && S_ISDIR(found->st_mode)) throw BadInput("cannot write " + file.string() + ": it is a folder");
  if (written_directly(found)) {
    if (S_ISSOCK(found->st_mode)) throw BadInput("cannot write " + file.string() + ": it is a socket");
    if (::access(target.c_str(), W_OK) != 0) throw BadInput("cannot write " + file.string() + ": " + error_text());
    return;
  }
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (!std::filesystem::is_directory(folder)) throw BadInput("cannot write " + file.string() + ": no such folder");
  if (::access(folder.c_str(), W_OK) != 0)
    throw BadInput("cannot write " + file.string() + ": the folder is not writable");
}

void write_whole(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path target = followed(file);
  const auto found = status_of(target, true);
  if (written_directly(found)) return write_directly(file, target, text);
  write_by_rename(file, target, found, text);
}

std::string read_whole(const std::filesystem::path& file, std::size_t limit, const std::string& what) {
  const std::string cannot = "cannot read " + (what.empty() ? "" : what + " ") + file.string() + ": ";
  if (std::filesystem::is_directory(file)) throw BadInput(cannot + "it is a folder");
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw BadInput(cannot + error_text());
  const std::string too_large = cannot + "it holds more than " + size_text(limit);
  struct stat found {};
  if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && static_cast<std::uintmax_t>(found.st_size) > limit) {
    ::close(fd);
    throw BadInput(too_large);
  }
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string why = error_text();
      ::close(fd);
      throw BadInput(cannot + why);
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      ::close(fd);
      throw BadInput(too_large);
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace qirhost
