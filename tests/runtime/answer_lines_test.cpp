// The engineer's answers read from a terminal's descriptor: whole lines whatever the writes, the end of
// input, and a stop that ends the wait for the next line.
#include "tools/qirhost/engine/dialogue/answer_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using qirhost::DescriptorLines;

class AnswerPipes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(input_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(wake_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (int fd : {input_[0], input_[1], wake_[0], wake_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  void type(const std::string& text) { ASSERT_EQ(write(input_[1], text.data(), text.size()), ssize_t(text.size())); }
  void end_input() {
    close(input_[1]);
    input_[1] = -1;
  }

  int input_[2] = {-1, -1};
  int wake_[2] = {-1, -1};
};

TEST_F(AnswerPipes, LinesComeWholeWhateverTheWritesAndTheLastEndsWithTheInput) {
  DescriptorLines lines(input_[0], wake_[0]);
  type("0\n2.");
  type("5\n\nlast");
  end_input();
  EXPECT_EQ(lines.next(), "0");
  EXPECT_EQ(lines.next(), "2.5");
  EXPECT_EQ(lines.next(), "");
  EXPECT_EQ(lines.next(), "last");
  EXPECT_EQ(lines.next(), std::nullopt);
  EXPECT_TRUE(lines.ended());
}

TEST_F(AnswerPipes, AStopEndsTheWaitForALineThatDoesNotCome) {
  DescriptorLines lines(input_[0], wake_[0]);
  ASSERT_EQ(write(wake_[1], "x", 1), 1);
  EXPECT_EQ(lines.next(), std::nullopt);  // returns at once, though the input stays open
  EXPECT_FALSE(lines.ended());
}

}  // namespace
