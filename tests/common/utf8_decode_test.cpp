// The one UTF-8 decoder every reader of outside text goes through (file names, the
// recent-files list, the secret store, the text import): well-formed text keeps every
// character, and ill-formed bytes never decode to one.
#include <gtest/gtest.h>

#include <string>

#include "marktally/common/macroman.h"

namespace {

std::string Encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(Utf8Decode, EveryCharacterDecodesWhole) {
  for (char32_t c = 0; c <= 0x10FFFF; c++) {
    if (c == 0xD800) c = 0xE000;  // surrogates are no characters
    const std::string bytes = Encode(c) + "x";
    char32_t code = 0;
    size_t length = 0;
    ASSERT_TRUE(DecodeUtf8(bytes, 0, code, length)) << std::hex << c;
    ASSERT_EQ(code, c);
    ASSERT_EQ(length, bytes.size() - 1);
  }
}

TEST(Utf8Decode, IllFormedBytesBecomeOneQuestionMarkEach) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string macRoman;  // what Utf8ToMacRoman gives
  };
  const Case cases[] = {
      // Well-formed: the same text, byte for byte.
      {"ASCII", "a/b\tc\r\n", "a/b\tc\r\n"},
      {"two bytes", "Caf\xC3\xA9", "Caf\x8E"},
      {"three bytes", "\xE2\x82\xAC 5", "\xDB 5"},
      // Well-formed characters Mac Roman lacks: one '?' each, whatever their length.
      {"the largest two- and three-byte forms", "\xDF\xBF\xEF\xBF\xBF", "??"},
      {"four bytes, up to the last character", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "??"},
      // Ill-formed: each byte one '?', the text around it kept.
      {"overlong '/'", "a\xC0\xAF" "b", "a??b"},
      {"overlong NUL", "\xC0\x80", "??"},
      {"overlong three bytes", "\xE0\x80\xAF", "???"},
      {"overlong four bytes", "\xF0\x80\x80\xAF", "????"},
      {"surrogate", "/\xED\xA0\x80", "/???"},
      {"low surrogate", "\xED\xBF\xBF", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", "?????"},
      {"lone continuation", "\x80" "a", "?a"},
      {"cut short by the end", "ab\xE2\x82", "ab??"},
      {"cut short by ASCII", "\xE2\x82" "a", "??a"},
      {"bytes never in UTF-8", "\xFE\xFF", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToMacRoman(c.utf8), c.macRoman);
    Str255 cut;
    Utf8ToMacRoman(c.utf8, cut);
    EXPECT_EQ(cut.str(), c.macRoman);
  }
}

TEST(Utf8Decode, ABadLeadByteUsesOnlyItself) {
  struct Case {
    std::string bytes;
    bool decoded;
    char32_t code;
    size_t length;
  };
  const Case cases[] = {
      {"\xC3\xA9", true, 0xE9, 2},     {"\xC2\x80", true, 0x80, 2},
      {"\xE0\xA0\x80", true, 0x800, 3}, {"\xED\x9F\xBF", true, 0xD7FF, 3},
      {"\xEE\x80\x80", true, 0xE000, 3}, {"\xF0\x90\x80\x80", true, 0x10000, 4},
      {"\xC1\xBF", false, 0, 1},       {"\xE0\x9F\xBF", false, 0, 1},
      {"\xED\xA0\x80", false, 0, 1},   {"\xF0\x8F\xBF\xBF", false, 0, 1},
      {"\xF4\x90\x80\x80", false, 0, 1}, {"\xF7\xBF\xBF\xBF", false, 0, 1},
      {"\xC3", false, 0, 1},           {"\xC3(", false, 0, 1},
  };
  for (const Case& c : cases) {
    char32_t code = 0;
    size_t length = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, code, length), c.decoded) << c.bytes;
    if (c.decoded) {
      EXPECT_EQ(code, c.code) << c.bytes;
    }
    EXPECT_EQ(length, c.length) << c.bytes;
  }
}

}  // namespace
