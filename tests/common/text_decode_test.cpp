// A text file's bytes as the class's Mac Roman: each encoding a teacher's other programs
// write, accents typed as separate marks, characters a class cannot keep, and files that
// are no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marktally/common/text_decode.h"

namespace {

TEST(TextDecode, EveryEncodingBecomesTheClassText) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::string text;                   // Mac Roman
    std::vector<size_t> unconverted;    // positions of '?' put in for a character
  };
  const Case cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" "Zo\xC3\xAB\r\n", TextEncoding::kUtf8, "Zo\x91\r\n",
       {}},
      {"UTF-8, accent as a combining mark", "Cafe\xCC\x81 E\xCC\x88" "a", TextEncoding::kUtf8,
       "Caf\x8E \xE8" "a", {}},
      {"a mark with no letter to join", "\xCC\x81" "e\xCC\x84!", TextEncoding::kUtf8,
       "?e?!", {0, 2}},
      {"UTF-16, little end first", std::string("\xFF\xFE" "A\0\xE9\0\n\0", 8),
       TextEncoding::kUtf16, "A\x8E\n", {}},
      {"UTF-16, big end first, beyond the basic plane",
       std::string("\xFE\xFF\0" "e\x03\x01\xD8\x3D\xDE\x00\0\r", 12), TextEncoding::kUtf16,
       "\x8E?\r", {1}},
      {"UTF-16 cut in a unit", std::string("\xFF\xFE" "A\0B", 5), TextEncoding::kUtf16, "A?",
       {1}},
      {"Windows-1252", "\x80 M\xFCller\x85\r\nx\x81", TextEncoding::kWindows1252,
       "\xDB M\x9Fller\xC9\r\nx?", {12}},
      {"Mac Roman, the program's earlier files", "M\x9Fller\rN\x9C\x96" "ez\r",
       TextEncoding::kMacRoman, "M\x9Fller\rN\x9C\x96" "ez\r", {}},
      {"plain ASCII", "a,b\r", TextEncoding::kUtf8, "a,b\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedText decoded = DecodeFileText(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.unconverted, c.unconverted);
  }
  for (const std::string& binary :
       {std::string("a\0b", 3), std::string("name\x01\r"), std::string("A\0B\0", 4),
        std::string("\xFF\xFE\x01\0", 4), std::string("PK\x03\x04\x14\0", 6)}) {
    const DecodedText decoded = DecodeFileText(binary);
    EXPECT_EQ(decoded.encoding, TextEncoding::kNotText) << binary;
    EXPECT_TRUE(decoded.text.empty());
  }
}

}  // namespace
