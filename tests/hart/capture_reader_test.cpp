// A capture read back: the frames a CaptureLink recorded come out in the order they crossed the link, each
// with its size as HART-IP carries it; a capture still being written gives the packets written whole.
#include "hart/capture_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "hart/pcap.h"
#include "tests/support/temp_folder.h"

namespace hart {
namespace {

// A device that answers every request with its command's number as data, and stays silent to command 9.
class EchoLink : public Link {
 public:
  LinkResult transact(const Frame& request) override {
    if (request.command == 9) return LinkResult::silent();
    Frame reply{FrameType::Reply, request.address, {}, request.command, {0, 0, request.command}};
    return {reply, "", LinkFailure::kNone};
  }
  std::string describe() const override { return "echo"; }
};

Frame request(std::uint8_t command, Bytes data = {}) {
  return {FrameType::Request, Address::polling(0), {}, command, std::move(data)};
}

class CaptureReader : public ::testing::Test {
 protected:
  // Requests of commands 1 (with data), 9 (unanswered) and 3 through a capture.
  void capture_three_requests() {
    PcapWriter writer(file());
    EchoLink device;
    CaptureLink captured(device, writer);
    captured.transact(request(1, {0x10, 0x20}));
    captured.transact(request(9));
    captured.transact(request(3));
  }
  std::filesystem::path file() const { return folder_.path() / "capture.pcap"; }

 private:
  qirtest::TempFolder folder_;
};

TEST_F(CaptureReader, GivesTheFramesInTheOrderTheyCrossedTheLink) {
  capture_three_requests();
  const auto frames = frames_in_capture(file());
  ASSERT_EQ(frames.size(), 5u);
  const std::vector<std::pair<FrameType, int>> expected = {{FrameType::Request, 1},
                                                           {FrameType::Reply, 1},
                                                           {FrameType::Request, 9},
                                                           {FrameType::Request, 3},
                                                           {FrameType::Reply, 3}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].frame.type, expected[i].first) << i;
    EXPECT_EQ(frames[i].frame.command, expected[i].second) << i;
    EXPECT_EQ(frames[i].bytes, encode_frame(frames[i].frame).size()) << "no preambles, " << i;
  }
  EXPECT_EQ(frames[0].frame.counted, (Bytes{0x10, 0x20}));
}

// What a reader finds while the program still writes: cut at the end of each packet or a byte before it,
// the frames of the whole capture so far, none made up of a packet's part.
TEST_F(CaptureReader, ACaptureCutShortGivesThePacketsWrittenWhole) {
  capture_three_requests();
  const auto whole = frames_in_capture(file());
  std::ifstream in(file(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto little = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
  };
  const auto cut = file().parent_path() / "cut.pcap";
  std::size_t seen = 0;
  for (std::size_t end = 24; end < bytes.size();) {
    end += 16 + little(end + 8);  // a packet's record: 16 bytes, then the bytes it captured
    for (std::size_t length : {end - 1, end}) {
      std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, length);
      const auto frames = frames_in_capture(cut);
      ASSERT_GE(frames.size(), seen) << length;
      ASSERT_LE(frames.size(), whole.size()) << length;
      for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i].frame.command, whole[i].frame.command);
      seen = frames.size();
    }
  }
  EXPECT_EQ(seen, whole.size());
}

TEST_F(CaptureReader, AFileThatIsNoCaptureIsRefused) {
  std::ofstream(file()) << "no capture";
  EXPECT_THROW(frames_in_capture(file()), std::runtime_error);
}

}  // namespace
}  // namespace hart
