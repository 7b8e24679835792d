#include "marktally/common/text_decode.h"

#include "marktally/common/macroman.h"

namespace {

bool IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      i++;
      continue;
    }
    char32_t code = 0;
    size_t length = 1;
    if (!DecodeUtf8(bytes, i, code, length)) return false;
    i += length;
  }
  return true;
}

// Stands for a character of the file that has no Unicode reading (an undefined
// Windows-1252 byte, a broken UTF-8 or UTF-16 sequence).
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// Windows-1252 0x80 to 0x9F; 0 where the code page defines nothing. The rest of its upper
// half is Latin-1.
// clang-format off
const char16_t kWindows1252[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// A letter and a combining mark that Mac Roman holds as one character: what a sheet
// written with separate accents ("Cafe" + U+0301) must become to be kept at all.
struct Composition {
  char32_t base, mark, composed;
};
const Composition kCompositions[] = {
    {0x003D, 0x0338, 0x2260}, {0x0041, 0x0300, 0x00C0}, {0x0041, 0x0301, 0x00C1},
    {0x0041, 0x0302, 0x00C2}, {0x0041, 0x0303, 0x00C3}, {0x0041, 0x0308, 0x00C4},
    {0x0041, 0x030A, 0x00C5}, {0x0043, 0x0327, 0x00C7}, {0x0045, 0x0300, 0x00C8},
    {0x0045, 0x0301, 0x00C9}, {0x0045, 0x0302, 0x00CA}, {0x0045, 0x0308, 0x00CB},
    {0x0049, 0x0300, 0x00CC}, {0x0049, 0x0301, 0x00CD}, {0x0049, 0x0302, 0x00CE},
    {0x0049, 0x0308, 0x00CF}, {0x004E, 0x0303, 0x00D1}, {0x004F, 0x0300, 0x00D2},
    {0x004F, 0x0301, 0x00D3}, {0x004F, 0x0302, 0x00D4}, {0x004F, 0x0303, 0x00D5},
    {0x004F, 0x0308, 0x00D6}, {0x0055, 0x0300, 0x00D9}, {0x0055, 0x0301, 0x00DA},
    {0x0055, 0x0302, 0x00DB}, {0x0055, 0x0308, 0x00DC}, {0x0059, 0x0308, 0x0178},
    {0x0061, 0x0300, 0x00E0}, {0x0061, 0x0301, 0x00E1}, {0x0061, 0x0302, 0x00E2},
    {0x0061, 0x0303, 0x00E3}, {0x0061, 0x0308, 0x00E4}, {0x0061, 0x030A, 0x00E5},
    {0x0063, 0x0327, 0x00E7}, {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9},
    {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0308, 0x00EB}, {0x0069, 0x0300, 0x00EC},
    {0x0069, 0x0301, 0x00ED}, {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0308, 0x00EF},
    {0x006E, 0x0303, 0x00F1}, {0x006F, 0x0300, 0x00F2}, {0x006F, 0x0301, 0x00F3},
    {0x006F, 0x0302, 0x00F4}, {0x006F, 0x0303, 0x00F5}, {0x006F, 0x0308, 0x00F6},
    {0x0075, 0x0300, 0x00F9}, {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB},
    {0x0075, 0x0308, 0x00FC}, {0x0079, 0x0308, 0x00FF},
};
// clang-format on

bool IsCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

bool Compose(char32_t base, char32_t mark, char32_t& composed) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) {
      composed = c.composed;
      return true;
    }
  }
  return false;
}

// Gathers decoded characters as Mac Roman: a combining mark joins the letter before it
// where Mac Roman has the pair as one character.
class MacRomanSink {
 public:
  explicit MacRomanSink(DecodedText& decoded) : decoded_(decoded) {}
  // False for a control character the text of a class never holds.
  bool Add(char32_t code) {
    if (code < 0x80) {
      if (code < 32 && code != '\t' && code != '\r' && code != '\n') return false;
      decoded_.text.push_back(static_cast<char>(code));
      return true;
    }
    if (IsCombiningMark(code) && JoinLast(code)) return true;
    unsigned char out = '?';
    if (!UnicodeToMacRoman(code, &out)) decoded_.unconverted.push_back(decoded_.text.size());
    decoded_.text.push_back(static_cast<char>(out));
    return true;
  }
  // Bytes known to be printable ASCII, tab, CR or LF.
  void AddPlain(const char* bytes, size_t count) { decoded_.text.append(bytes, count); }

 private:
  bool JoinLast(char32_t mark) {
    std::string& text = decoded_.text;
    if (text.empty()) return false;
    const auto& unconverted = decoded_.unconverted;
    if (!unconverted.empty() && unconverted.back() == text.size() - 1) return false;
    char32_t composed = 0;
    unsigned char out = 0;
    if (!Compose(MacRomanToUnicode(static_cast<unsigned char>(text.back())), mark, composed) ||
        !UnicodeToMacRoman(composed, &out))
      return false;
    text.back() = static_cast<char>(out);
    return true;
  }
  DecodedText& decoded_;
};

bool IsPlain(unsigned char c) {
  return (c >= 32 && c < 0x80) || c == '\t' || c == '\r' || c == '\n';
}

bool HasByteOrderMark(const std::string& bytes, const char* mark, size_t length) {
  return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

TextEncoding DetectEncoding(const std::string& bytes) {
  if (HasByteOrderMark(bytes, "\xEF\xBB\xBF", 3)) return TextEncoding::kUtf8;
  if (HasByteOrderMark(bytes, "\xFF\xFE", 2) || HasByteOrderMark(bytes, "\xFE\xFF", 2))
    return TextEncoding::kUtf16;
  if (IsUtf8(bytes)) return TextEncoding::kUtf8;
  // The program wrote Mac Roman with a lone CR after every row; other programs end their
  // lines in LF or CR LF.
  size_t loneCRs = 0, lineFeeds = 0;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\n') lineFeeds++;
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) loneCRs++;
  }
  return loneCRs > lineFeeds ? TextEncoding::kMacRoman : TextEncoding::kWindows1252;
}

bool DecodeUtf8Text(const std::string& bytes, MacRomanSink& sink) {
  const size_t start = HasByteOrderMark(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
  for (size_t i = start; i < bytes.size();) {
    size_t run = i;
    while (run < bytes.size() && IsPlain(static_cast<unsigned char>(bytes[run]))) run++;
    if (run > i) {
      sink.AddPlain(bytes.data() + i, run - i);
      i = run;
      continue;
    }
    char32_t code = static_cast<unsigned char>(bytes[i]);
    size_t length = 1;
    if (code >= 0x80 && !DecodeUtf8(bytes, i, code, length)) code = kNoCharacter;
    if (!sink.Add(code)) return false;
    i += length;
  }
  return true;
}

bool DecodeUtf16Text(const std::string& bytes, MacRomanSink& sink) {
  const bool little = static_cast<unsigned char>(bytes[0]) == 0xFF;
  auto unit = [&](size_t i) -> char32_t {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  for (size_t i = 2; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) return sink.Add(kNoCharacter);  // half a unit at the end
    char32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kNoCharacter;
    }
    if (!sink.Add(code)) return false;
  }
  return true;
}

bool DecodeEightBitText(const std::string& bytes, TextEncoding encoding,
                        MacRomanSink& sink) {
  for (unsigned char c : bytes) {
    char32_t code = c;
    if (c >= 0x80 && encoding == TextEncoding::kMacRoman) {
      code = MacRomanToUnicode(c);
    } else if (c >= 0x80 && c < 0xA0) {
      code = kWindows1252[c - 0x80] ? kWindows1252[c - 0x80] : kNoCharacter;
    }
    if (!sink.Add(code)) return false;
  }
  return true;
}

}  // namespace

DecodedText DecodeFileText(const std::string& bytes) {
  DecodedText decoded;
  decoded.encoding = DetectEncoding(bytes);
  bool text = true;
  if (decoded.encoding == TextEncoding::kMacRoman) {
    // Already the class's own bytes.
    for (unsigned char c : bytes)
      if (c < 32 && c != '\t' && c != '\r' && c != '\n') text = false;
    if (text) decoded.text = bytes;
  } else {
    decoded.text.reserve(bytes.size());
    MacRomanSink sink(decoded);
    if (decoded.encoding == TextEncoding::kUtf8)
      text = DecodeUtf8Text(bytes, sink);
    else if (decoded.encoding == TextEncoding::kUtf16)
      text = DecodeUtf16Text(bytes, sink);
    else
      text = DecodeEightBitText(bytes, decoded.encoding, sink);
  }
  if (text) return decoded;
  return DecodedText{TextEncoding::kNotText, {}, {}};
}
