// UTF-8 to wide text and back.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

// Converts text between UTF-8 and wide strings, checking each pair in both directions, and then
// shows malformed bytes becoming U+FFFD while their valid neighbours survive.
struct Pair {
  const char* utf8;
  const wchar_t* wide;
};

class TextConversion : public ::testing::TestWithParam<Pair> {};

TEST_P(TextConversion, RoundTrips) {
  EXPECT_EQ(platform::wide_from_utf8(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(platform::utf8_from_wide(GetParam().wide), GetParam().utf8);
}

// The characters take one to four bytes in UTF-8. The literal is split before "e" because a hex
// escape would otherwise take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(Cases, TextConversion,
                         ::testing::Values(Pair{"", L""}, Pair{"/tmp/plain", L"/tmp/plain"},
                                           Pair{"Gr\xc3\xb6\xc3\x9f"
                                                "e",
                                                L"Gr\u00f6\u00dfe"},
                                           Pair{"\xe2\x82\xac 5", L"\u20ac 5"},
                                           Pair{"\xf0\x9f\x94\xa7", L"\U0001F527"}));

TEST(TextConversion, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(platform::wide_from_utf8("a\xff"
                                     "b"),
            L"a\ufffd"
            L"b");
  EXPECT_EQ(platform::wide_from_utf8("cut \xc3"), L"cut \ufffd");
  // 0xC3 announces a second byte, but "(" cannot be one, so only the lead byte is replaced and "("
  // is kept.
  EXPECT_EQ(platform::wide_from_utf8("\xc3(x"), L"\ufffd(x");
}

}  // namespace
