// The one UTF-8 encoder of the program (the Mac Roman conversion and the mail's headers
// and logins): each code point's bytes, Python's encoder the reference, and U+FFFD for
// what has no UTF-8 form.
#include <gtest/gtest.h>

#include <string>

#include "marktally/common/macroman.h"

namespace {

TEST(AppendUtf8, EachCodePointGetsItsBytesAndOnlyThose) {
  struct Case {
    char32_t code;
    const char* bytes;  // "x".encode("utf-8") in Python
  };
  const Case cases[] = {
      {0x00, ""},  // written as one zero byte below
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xF8FF, "\xEF\xA3\xBF"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // No UTF-8 form: lone surrogates and values past Unicode.
      {0xD800, "\xEF\xBF\xBD"},
      {0xDBFF, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.code);
    const std::string expected = c.code == 0 ? std::string("x\0", 2) : "x" + std::string(c.bytes);
    EXPECT_EQ(out, expected) << std::hex << static_cast<uint32_t>(c.code);
  }
}

TEST(AppendUtf8, MacRomanTextConvertsByteForByteAsBefore) {
  std::string all;
  for (int b = 1; b < 256; b++) all += static_cast<char>(b);
  std::string expected;
  for (unsigned char b : all) AppendUtf8(expected, MacRomanToUnicode(b));
  EXPECT_EQ(MacRomanToUtf8(all), expected);
  EXPECT_EQ(MacRomanToUtf8(std::string("\xDB\xF0", 2)), "\xE2\x82\xAC\xEF\xA3\xBF");
  EXPECT_EQ(Utf8ToMacRoman(MacRomanToUtf8(all)), all);
}

}  // namespace
