// Files written whole and read whole: a regular file is replaced by a finished one, a link is followed, a
// FIFO is written into and stays a FIFO; a file is read only up to its bound, a stream without end too.
#include "tools/qirhost/engine/whole_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

mode_t mode_of(const fs::path& file) {
  struct stat found {};
  lstat(file.c_str(), &found);
  return found.st_mode;
}

// The folder holds nothing but NAMES: no temporary file is left behind.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WholeFile : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return folder_.path() / name; }
  TempFolder folder_;
};

TEST_F(WholeFile, ARegularFileIsReplacedWholeAndKeepsItsPermissions) {
  std::ofstream(at("data.json")) << "old and longer than the new text";
  chmod(at("data.json").c_str(), 0640);
  qirhost::check_writable(at("data.json"));
  qirhost::write_whole(at("data.json"), "new");
  EXPECT_EQ(contents_of(at("data.json")), "new");
  EXPECT_TRUE(S_ISREG(mode_of(at("data.json"))));
  EXPECT_EQ(mode_of(at("data.json")) & 07777, 0640u);
  EXPECT_EQ(entries_of(folder_.path()), (std::vector<std::string>{"data.json"}));
}

TEST_F(WholeFile, ALinkIsFollowedAndStaysALink) {
  fs::create_directories(at("kept"));
  std::ofstream(at("kept/data.json")) << "old";
  fs::create_symlink("kept/data.json", at("link.json"));
  // A link to a link to the file, and a link to a file still to be made.
  fs::create_symlink("link.json", at("link-to-link.json"));
  fs::create_symlink("kept/new.json", at("link-to-new.json"));

  qirhost::check_writable(at("link.json"));
  qirhost::write_whole(at("link.json"), "through the link");
  EXPECT_TRUE(S_ISLNK(mode_of(at("link.json"))));
  EXPECT_EQ(contents_of(at("kept/data.json")), "through the link");
  qirhost::write_whole(at("link-to-link.json"), "through two links");
  EXPECT_TRUE(S_ISLNK(mode_of(at("link-to-link.json"))));
  EXPECT_EQ(contents_of(at("kept/data.json")), "through two links");
  qirhost::check_writable(at("link-to-new.json"));
  qirhost::write_whole(at("link-to-new.json"), "made");
  EXPECT_TRUE(S_ISLNK(mode_of(at("link-to-new.json"))));
  EXPECT_EQ(contents_of(at("kept/new.json")), "made");
  EXPECT_EQ(entries_of(at("kept")), (std::vector<std::string>{"data.json", "new.json"}));
}

TEST_F(WholeFile, AFifoIsWrittenIntoAndStaysAFifo) {
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  // Through a link too: the FIFO it names is written, as a device would be.
  fs::create_symlink("pipe", at("link-to-pipe"));
  for (const char* name : {"pipe", "link-to-pipe"}) {
    SCOPED_TRACE(name);
    auto read = std::async(std::launch::async, [&] { return contents_of(at("pipe")); });
    qirhost::check_writable(at(name));
    qirhost::write_whole(at(name), "to whoever reads");
    EXPECT_EQ(read.get(), "to whoever reads");
    EXPECT_TRUE(S_ISFIFO(mode_of(at("pipe"))));
  }
  EXPECT_EQ(entries_of(folder_.path()), (std::vector<std::string>{"link-to-pipe", "pipe"}));
}

TEST_F(WholeFile, WhatCannotBeWrittenIsBadInputFoundFirst) {
  fs::create_directories(at("folder"));
  fs::create_symlink("loop-b", at("loop-a"));
  fs::create_symlink("loop-a", at("loop-b"));
  fs::create_symlink("missing/data.json", at("link-into-nothing"));
  const std::pair<const char*, const char*> refused[] = {{"folder", "it is a folder"},
                                                         {"loop-a", "too many symbolic links"},
                                                         {"link-into-nothing", "no such folder"},
                                                         {"missing/data.json", "no such folder"}};
  for (const auto& [name, why] : refused) {
    try {
      qirhost::check_writable(at(name));
      ADD_FAILURE() << name << " taken";
    } catch (const qirhost::BadInput& error) {
      EXPECT_THAT(error.what(), HasSubstr(why)) << name;
    }
  }
}

TEST_F(WholeFile, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
  // A file of 17 MB that takes no room: its size alone refuses it.
  { std::ofstream(at("large.json")) << "{"; }
  fs::resize_file(at("large.json"), 17 * 1024 * 1024);
  try {
    qirhost::read_whole(at("large.json"), 16 * 1024 * 1024);
    FAIL() << "read";
  } catch (const qirhost::BadInput& error) {
    EXPECT_THAT(error.what(), HasSubstr("it holds more than 16 MB"));
  }
  std::ofstream(at("small.json")) << "{}";
  EXPECT_EQ(qirhost::read_whole(at("small.json"), 2), "{}");
  EXPECT_THROW(qirhost::read_whole(at("small.json"), 1), qirhost::BadInput);
}

TEST_F(WholeFile, AStreamWithoutEndIsReadUpToTheBound) {
  try {
    qirhost::read_whole("/dev/zero", 100000);
    FAIL() << "read";
  } catch (const qirhost::BadInput& error) {
    EXPECT_THAT(error.what(), HasSubstr("it holds more than 100000 bytes"));
  }
  // A FIFO's writer that goes on and on is left once the bound is reached.
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    // The reader's leaving ends the writes with EPIPE, not with a signal for the whole test program.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const int fd = open(at("pipe").c_str(), O_WRONLY);
    const std::string chunk(4096, 'x');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
  });
  EXPECT_THROW(qirhost::read_whole(at("pipe"), 100000), qirhost::BadInput);
  writer.join();
}

}  // namespace
}  // namespace qirtest
