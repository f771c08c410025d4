// The maker's icon (resource 100) and the device's icon (resource 101), drawn as character art: the
// maker's monogram, and the rack transmitter above its flow tube.
#include <array>
#include <string_view>

#include "resources/ico_encoding.h"
#include "resources/resources.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::resources {
namespace {

// Both icons are encoded with this one table. The fields run symbol, red, green, blue, while
// encode_ico() writes blue first, so the housing colour {30, 80, 160} is stored as 160, 80, 30.
// The lookup takes the first entry whose symbol matches, so a repeated symbol would leave the
// later entry without effect. The background is painted white, not transparent, because the
// encoder leaves the mask at zero.
constexpr std::array<Colour, 10> kPalette = {{
    {'.', 255, 255, 255},  // background
    {'k', 32, 32, 32},     // outlines
    {'b', 30, 80, 160},    // housing blue
    {'g', 150, 220, 120},  // display
    {'d', 30, 90, 40},     // display digits
    {'w', 240, 240, 240},  // keys, lettering
    {'r', 190, 30, 40},    // connector, monogram ground
    {'s', 150, 155, 160},  // tube steel
    {'l', 205, 210, 215},  // tube highlight
    {'y', 245, 200, 40},   // monogram underline
}};

// The array type gives encode_ico() its Size of 32, and each string must then be 32 characters
// long. A missing row would leave an empty string_view at the end, which fails that check and
// stops the build. Rows are written from the last string up, so the first `y` of row 26 (counted
// from 0), in column 4, lands at byte 62 + (31 - 26) * 96 + 4 * 3 = 554.
constexpr std::array<std::string_view, 32> kManufacturerArt = {
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrwwwrrrrrrwwwrwwwrrrrrwwwrrk.",
    ".krrwwwrrrrrrwwwrwwwrrrrrwwwrrk.",
    ".krrrwwwrrrrwwwrrwwwrrrrrwwwrrk.",
    ".krrrwwwrrrrwwwrrwwwrrrrrwwwrrk.",
    ".krrrwwwrrrrwwwrrwwwrrrrrwwwrrk.",
    ".krrrwwwrrrrwwwrrwwwrrrrrwwwrrk.",
    ".krrrrwwwrrwwwrrrwwwrrrrrwwwrrk.",
    ".krrrrwwwrrwwwrrrwwwwwwwwwwwrrk.",
    ".krrrrwwwrrwwwrrrwwwwwwwwwwwrrk.",
    ".krrrrrwwwwwwrrrrwwwwwwwwwwwrrk.",
    ".krrrrrwwwwwwrrrrwwwrrrrrwwwrrk.",
    ".krrrrrwwwwwwrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrwwwwrrrrrwwwrrrrrwwwrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krryyyyyyyyyyyyyyyyyyyyyyyyrrk.",
    ".krryyyyyyyyyyyyyyyyyyyyyyyyrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "................................",
};

// Another size means changing the array bound and the length of every row together. A colour row
// takes 48 * 3 = 144 bytes, already a multiple of four, so it gets no padding; a mask row needs 48
// bits, or 6 bytes, and is rounded up to 8.
constexpr std::array<std::string_view, 48> kDeviceArt = {
    "................................................",
    "................................................",
    "......kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbk......",
    "......kbbbkggggggggggggggggggggggggggkbbbk......",
    "......kbbbkggggggggggggggggggggggggggkbbbk......",
    "......kbbbkggdddgdddgdddgdddgdddgdddgkbbbk......",
    "......kbbbkggdddgdddgdddgdddgdddgdddgkbbbk......",
    "......kbbbkggggggggggggggggggggggggggkbbbk......",
    "......kbbbkggggggggggggggggggggggggggkbbbk......",
    "......kbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbwwwwbbwwwwbbwwwwbbbbbrrrrrrrbbbk......",
    "......kbbbwwwwbbwwwwbbwwwwbbbbbrrrrrrrbbbk......",
    "......kbbbwwwwbbwwwwbbwwwwbbbbbrrkkkrrbbbk......",
    "......kbbbwwwwbbwwwwbbwwwwbbbbbrrkkkrrbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbrrkkkrrbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk......",
    "......kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk......",
    ".......................kk.......................",
    ".......................kk.......................",
    ".......................kk.......................",
    ".......................kk.......................",
    "..kkkkk..................................kkkkk..",
    "..ksssk..................................ksssk..",
    "..kssskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkksssk..",
    "..kssskssssssssssssssssssssssssssssssssssksssk..",
    "..kssskllllllllllllllllllllllllllllllllllksssk..",
    "..ksssklllllllllllllllllllllllbllllllllllksssk..",
    "..ksssksssssssssssssssssssssssbbsssssssssksssk..",
    "..ksssksssssbbbbbbbbbbbbbbbbbbbbbssssssssksssk..",
    "..ksssksssssbbbbbbbbbbbbbbbbbbbbbssssssssksssk..",
    "..ksssksssssssssssssssssssssssbbsssssssssksssk..",
    "..ksssksssssssssssssssssssssssbssssssssssksssk..",
    "..kssskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkksssk..",
    "..ksssk..................................ksssk..",
    "..kkkkk..................................kkkkk..",
    "................................................",
    "................................................",
};

// Being constexpr forces the encoding to happen at compile time, which is what turns the encoder's
// throws into build errors. The result is 62 + 32 * (96 + 4) = 3262 bytes.
constexpr auto kManufacturerIcon = encode_ico(kManufacturerArt, kPalette);
// This one comes to 62 + 48 * (144 + 8) = 7358 bytes.
constexpr auto kDeviceIcon = encode_ico(kDeviceArt, kPalette);

}  // namespace

// The span covers an array with static storage, so the pointer that qir_component_resource() hands
// out from it outlives the call and needs no freeing.
std::span<const std::uint8_t> manufacturer_icon() { return kManufacturerIcon; }
std::span<const std::uint8_t> device_icon() { return kDeviceIcon; }

}  // namespace component::resources
// clang-format on
