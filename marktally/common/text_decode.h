// A text file's bytes as the program's Mac Roman: which encoding they are in, decided from
// the bytes themselves, and each character converted, or '?' where a class cannot keep it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TextEncoding : uint8_t {
  kMacRoman,     // 8-bit text whose lines end in a lone CR: the program's own earlier exports
  kUtf8,         // with or without a byte-order mark; plain ASCII counts as UTF-8
  kUtf16,        // with a byte-order mark, either byte order
  kWindows1252,  // any other 8-bit text
  kNotText,      // NUL or control bytes other than tab, CR and LF: refused
};

struct DecodedText {
  TextEncoding encoding = TextEncoding::kUtf8;
  std::string text;                 // Mac Roman; empty when the bytes are no text
  std::vector<size_t> unconverted;  // positions in text of '?' put in for a character
};

// A byte-order mark says UTF-8 or UTF-16; else well-formed UTF-8 is UTF-8, and other
// 8-bit text Windows-1252 unless its lines end in a lone CR. Accents written as separate
// combining marks join their letter.
DecodedText DecodeFileText(const std::string& bytes);
