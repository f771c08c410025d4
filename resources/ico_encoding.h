// Turns character art into the bytes of an .ico file while compiling, so the library carries finished
// icon files: one uncompressed 24-bit image per file, fully opaque.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace component::resources {

struct Colour {
  char symbol;  // the character that paints this colour in the art
  std::uint8_t red, green, blue;
};

constexpr std::size_t colour_row_bytes(std::size_t size) { return (size * 3 + 3) / 4 * 4; }
constexpr std::size_t mask_row_bytes(std::size_t size) { return (size + 31) / 32 * 4; }
constexpr std::size_t ico_file_size(std::size_t size) {
  return 6 + 16 + 40 + size * (colour_row_bytes(size) + mask_row_bytes(size));
}

namespace detail {

template <std::size_t N>
struct ByteWriter {
  std::array<std::uint8_t, N> bytes{};
  std::size_t at = 0;
  constexpr void u8(std::uint32_t v) { bytes[at++] = static_cast<std::uint8_t>(v); }
  constexpr void u16(std::uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  constexpr void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
};

constexpr Colour colour_of(char symbol, std::span<const Colour> palette) {
  for (const Colour& colour : palette) {
    if (colour.symbol == symbol) return colour;
  }
  throw "the art uses a character that has no colour";  // stops the compilation
}

}  // namespace detail

// `art` holds Size rows of Size characters, top row first.
template <std::size_t Size>
constexpr std::array<std::uint8_t, ico_file_size(Size)> encode_ico(const std::array<std::string_view, Size>& art,
                                                                   std::span<const Colour> palette) {
  constexpr std::size_t kImageOffset = 6 + 16;
  constexpr std::size_t kImageSize = ico_file_size(Size) - kImageOffset;
  detail::ByteWriter<ico_file_size(Size)> out;
  // File header: reserved, type icon, one image.
  out.u16(0);
  out.u16(1);
  out.u16(1);
  // Directory entry: width, height, no palette, reserved, planes, bits per pixel, size, offset.
  out.u8(Size);
  out.u8(Size);
  out.u8(0);
  out.u8(0);
  out.u16(1);
  out.u16(24);
  out.u32(kImageSize);
  out.u32(kImageOffset);
  // Bitmap header; its height covers the colour rows and the mask rows. Then compression (none), data
  // size, resolution and palette fields (unused).
  out.u32(40);
  out.u32(Size);
  out.u32(2 * Size);
  out.u16(1);
  out.u16(24);
  out.u32(0);
  out.u32(Size * (colour_row_bytes(Size) + mask_row_bytes(Size)));
  for (int unused = 0; unused < 4; ++unused) out.u32(0);
  // Colour rows, bottom row first, blue-green-red.
  for (std::size_t y = Size; y-- > 0;) {
    if (art[y].size() != Size) throw "an art row has the wrong length";
    for (char symbol : art[y]) {
      const Colour colour = detail::colour_of(symbol, palette);
      out.u8(colour.blue);
      out.u8(colour.green);
      out.u8(colour.red);
    }
    for (std::size_t pad = Size * 3; pad < colour_row_bytes(Size); ++pad) out.u8(0);
  }
  // The transparency mask stays all zero: every pixel is opaque.
  return out.bytes;
}

}  // namespace component::resources
