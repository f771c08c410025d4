// Reading icon files into pictures.
#include "platform/ico_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a small valid icon in memory, decodes it with platform::decode_ico and checks the
// picture, then damages the same icon and checks the reason given for refusing it. put16 and put32
// write little-endian fields at byte offsets and serve both the builder and the damage functions.
// They do not check bounds, so the buffer must already reach past the field.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// The file header takes 6 bytes and a directory entry 16, hence 22.
constexpr std::size_t kImage = 22;  // after the file header and one directory entry

// A 2 by 2 icon, 24 bits: colour rows bottom up, each 6 bytes padded to 8, then the mask rows.
Bytes two_by_two_icon() {
  // 22 + 40 for the bitmap header + 16 for colour rows + 8 for mask rows gives 86 bytes,
  // zero-filled, so fields not written below stay 0.
  Bytes b(kImage + 40 + 2 * 8 + 2 * 4, 0);
  put16(b, 2, 1), put16(b, 4, 1);
  b[6] = 2, b[7] = 2, put16(b, 10, 1), put16(b, 12, 24), put32(b, 14, b.size() - kImage), put32(b, 18, kImage);
  // The bitmap header says height 4 for a picture 2 high, because an icon counts its colour and
  // mask rows together.
  put32(b, kImage, 40), put32(b, kImage + 4, 2), put32(b, kImage + 8, 4), put16(b, kImage + 12, 1),
      put16(b, kImage + 14, 24);
  // The 0xEE bytes are padding; if one turned up among the decoded pixels, the row stride was
  // handled wrongly.
  const Bytes bottom = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
  const Bytes top = {7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  std::copy(bottom.begin(), bottom.end(), b.begin() + kImage + 40);
  std::copy(top.begin(), top.end(), b.begin() + kImage + 48);
  return b;
}

TEST(IcoImage, ReadsSizeDepthAndPixelsTopRowFirstWithoutPadding) {
  auto picture = platform::decode_ico(two_by_two_icon());
  EXPECT_EQ(picture->Width(), 2);
  EXPECT_EQ(picture->Height(), 2);
  EXPECT_EQ(picture->BitsPerPixel(), 24);
  EXPECT_EQ(picture->Pixels(), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

struct BrokenIcon {
  const char* what;
  std::function<void(Bytes&)> damage;
  const char* message;
};

class BrokenIcons : public ::testing::TestWithParam<BrokenIcon> {};

TEST_P(BrokenIcons, AreRefusedWithAReason) {
  Bytes bytes = two_by_two_icon();
  GetParam().damage(bytes);
  try {
    platform::decode_ico(bytes);
    FAIL() << "decoded";
  } catch (const platform::PlatformError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().message));
  }
}

// Each case makes one change to the valid icon, so the message can be tied to it. For example,
// rows_cut_off leaves 10 of the 16 colour bytes, and image_beyond_end points to offset 5000 in an
// 86-byte file. The png_image value is stored low byte first as 89 50 4E 47, the start of a PNG
// signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenIcons,
    ::testing::Values(BrokenIcon{"empty", [](Bytes& b) { b.clear(); }, "cut short"},
                      BrokenIcon{"cursor_file", [](Bytes& b) { put16(b, 2, 2); }, "not an icon file"},
                      BrokenIcon{"no_images", [](Bytes& b) { put16(b, 4, 0); }, "no image"},
                      BrokenIcon{"image_beyond_end", [](Bytes& b) { put32(b, 18, 5000); }, "cut short"},
                      BrokenIcon{"rows_cut_off", [](Bytes& b) { b.resize(kImage + 40 + 10); }, "cut short"},
                      BrokenIcon{"palette_image", [](Bytes& b) { put16(b, kImage + 14, 8); }, "8 bits per pixel"},
                      BrokenIcon{"compressed_bitmap", [](Bytes& b) { put32(b, kImage + 16, 1); }, "unsupported"},
                      BrokenIcon{"png_image", [](Bytes& b) { put32(b, kImage, 0x474E5089); }, "PNG"},
                      BrokenIcon{"zero_width", [](Bytes& b) { put32(b, kImage + 4, 0); }, "bad image size"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
