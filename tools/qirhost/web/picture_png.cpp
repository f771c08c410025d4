/*
 * Turns a picture's packed three-byte pixels into a PNG held in a string, checking size and length
 * before it reads them.
 */
#include "tools/qirhost/web/picture_png.h"

#include <stb/stb_image_write.h>

#include <stdexcept>
#include <vector>

namespace qirhost::web {

std::string png_of(const host::Ptr<host::IPicture>& picture) {
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0) throw std::runtime_error("the picture is empty");
  const int width = picture->Width();
  const int height = picture->Height();
  const std::vector<std::uint8_t>& pixels = picture->Pixels();
  // The cast widens the product before it can overflow an int. Surplus bytes are allowed and left
  // out of the copy.
  if (pixels.size() < static_cast<std::size_t>(width) * height * 3) throw std::runtime_error("the picture is short");
  // The picture's pixels are blue, green, red; PNG's are red, green, blue.
  std::vector<std::uint8_t> rgb(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(width) * height * 3);
  // Swaps the outer bytes of each pixel: 10, 20, 30 becomes 30, 20, 10.
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  std::string png;
  // The encoder may deliver its output in pieces, so each call appends to png, passed as context.
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3))
    throw std::runtime_error("the picture could not be encoded");
  return png;
}

}  // namespace qirhost::web
