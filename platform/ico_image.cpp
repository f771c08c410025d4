// Layout of an icon file: a 6-byte header, 16-byte directory entries, then per image a 40-byte bitmap
// header (its height counts the colour rows and the transparency mask together), the colour rows bottom
// up, each padded to 4 bytes, and a 1-bit transparency mask this reader does not need.
#include "platform/ico_image.h"

#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// Holds a decoded image that does not change after construction. The pixels are packed three bytes
// each, top row first, with no row padding, so pixel (x, y) starts at (y * width + x) * 3.
class Picture : public host::IPicture {
 public:
  Picture(std::int32_t width, std::int32_t height, std::int32_t bits, std::vector<std::uint8_t> pixels)
      : width_(width), height_(height), bits_(bits), pixels_(std::move(pixels)) {}
  std::int32_t Width() override { return width_; }
  std::int32_t Height() override { return height_; }
  std::int32_t BitsPerPixel() override { return bits_; }
  const std::vector<std::uint8_t>& Pixels() override { return pixels_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  // Colour depth of the source image, 24 or 32; pixels_ holds three bytes per pixel in both cases.
  std::int32_t bits_;
  std::vector<std::uint8_t> pixels_;
};

// Reads little-endian numbers from borrowed bytes. Each access passes through need(), so a
// truncated file ends in a PlatformError and not in a read past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t u16(std::size_t at) const {
    need(at, 2);
    return bytes_[at] | bytes_[at + 1] << 8;
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  const std::uint8_t* at(std::size_t offset, std::size_t length) const {
    need(offset, length);
    return bytes_.data() + offset;
  }

 private:
  void need(std::size_t at, std::size_t length) const {
    // Subtracting from the size, after `at` is known to fit, avoids the wrap-around that at +
    // length could suffer.
    if (at > bytes_.size() || length > bytes_.size() - at) throw PlatformError("icon data is cut short");
  }
  std::span<const std::uint8_t> bytes_;
};

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr std::uint32_t kIconFileType = 1;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kPngSignature = 0x474E5089;  // "\x89PNG" read as a little-endian number

}  // namespace

host::Ptr<host::IPicture> decode_ico(std::span<const std::uint8_t> bytes) {
  const Reader file(bytes);
  if (file.u16(0) != 0 || file.u16(2) != kIconFileType) throw PlatformError("not an icon file");
  if (file.u16(4) == 0) throw PlatformError("the icon holds no image");
  // The first directory entry starts at 6 and its last field, 12 bytes in, is the image's offset
  // from the start of the file.
  const std::size_t image = file.u32(kHeaderSize + 12);

  // Must come before the header size test: the signature read as a number is far above 40 and
  // would pass it.
  if (file.u32(image) == kPngSignature) throw PlatformError("compressed (PNG) images are not supported");
  if (file.u32(image) < kBitmapHeaderSize) throw PlatformError("unsupported image format");
  const std::int32_t width = file.i32(image + 4);
  // A 32-row image stores 64 here, colour rows plus mask rows.
  const std::int32_t height = file.i32(image + 8) / 2;
  const std::uint32_t bits = file.u16(image + 14);
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024) throw PlatformError("bad image size");
  if (file.u32(image + 16) != kUncompressed || (bits != 24 && bits != 32)) {
    throw PlatformError("unsupported image format (" + std::to_string(bits) + " bits per pixel)");
  }

  const std::size_t bytes_per_pixel = bits / 8;
  // Width 17 at 24 bits is 408 bits; (408 + 31) / 32 * 4 gives 52 bytes for 51 bytes of colour.
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  // One check covers the whole colour block, so the loop below can use plain pointers.
  const std::uint8_t* rows = file.at(image + file.u32(image), stride * height);
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t(width) * height * 3);
  for (std::int32_t y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = rows + y * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      // Copies three bytes and so drops the fourth byte of a 32-bit pixel.
      pixels.insert(pixels.end(), row + x * bytes_per_pixel, row + x * bytes_per_pixel + 3);
    }
  }
  return std::make_shared<Picture>(width, height, static_cast<std::int32_t>(bits), std::move(pixels));
}

}  // namespace platform
