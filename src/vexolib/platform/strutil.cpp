/*
 * Small text routines: trimming, ASCII case folding, splitting on separator characters,
 * percent-encoding, base64 decoding, lenient number and flag parsing, the user-agent string and
 * name=value lists. Conversions that can fail give the caller's default instead of throwing, and
 * parseNVPString builds on splitOnSemicolons and strip.
 */
#include "vexolib/platform/strutil.h"

#include <array>

#include <boost/lexical_cast.hpp>

#include "vexolib/platform/version.h"

namespace vexo {
namespace strutil {

namespace {

constexpr char blanks[] = " \t\r\n";

// Characters outside the alphabet decode as 0; the table is indexed by unsigned byte so
// that no input can reach outside it.
constexpr std::array<unsigned char, 256> makeBase64Table() {
  // Value-initialised, so every byte outside the alphabet maps to 0, the same value as 'A'.
  std::array<unsigned char, 256> table{};
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (unsigned char i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = i;
  }
  return table;
}

// Built at compile time, so it is ready before any static initialiser could decode with it.
constexpr std::array<unsigned char, 256> base64Table = makeBase64Table();

}  // namespace

bool startsWith(const std::string& s, const std::string& prefix) {
  // Checking the size first keeps compare inside s; an empty prefix always matches.
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string strip(const std::string& s) {
  const std::string::size_type first = s.find_first_not_of(blanks);
  if (first == std::string::npos) {
    return s;
  }
  const std::string::size_type last = s.find_last_not_of(blanks);
  // last cannot be npos here, since first found a non-blank; "  ab \n" gives "ab".
  return s.substr(first, last - first + 1);
}

bool hasWordIgnoringCase(const std::string& text, std::size_t at, const char* word) {
  // Only text is folded, so an upper-case letter in word never matches; an empty word always
  // matches, and a word running past the end of text does not.
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    if (at + i >= text.size()) {
      return false;
    }
    const char c = text[at + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) {
      return false;
    }
  }
  return true;
}

char toLowercase(char c, const std::locale& loc) {
  return std::use_facet<std::ctype<char>>(loc).tolower(c);
}

std::string toLowercase(const std::string& s) {
  std::string result(s);
  const std::ctype<char>& facet = std::use_facet<std::ctype<char>>(std::locale::classic());
  // Works on an empty string too: result[0] then names the terminator and the range is empty.
  facet.tolower(&result[0], &result[0] + result.size());
  return result;
}

std::vector<std::string> split(const std::string& s, char separator) {
  return split(s, std::string_view(&separator, 1));
}

std::vector<std::string> split(const std::string& s, std::string_view separators) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  // Consecutive separators yield no empty piece, and a separator at the very end moves start past
  // size, so "a;;b;" gives a and b.
  while (start < s.size()) {
    std::string::size_type end = s.find_first_of(separators, start);
    if (end == std::string::npos) {
      end = s.size();
    }
    if (end > start) {
      pieces.push_back(s.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string> splitOnSemicolons(const std::string& s) {
  return split(s, ';');
}

std::string percentEncode(const std::string& s, std::string_view keptMarks) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Reserves only the minimum: each encoded byte adds two more characters.
  out.reserve(s.size());
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
        keptMarks.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // High nibble first, then low: a space (0x20) becomes %20, and byte 0xC3 becomes %C3.
      out += hex[u >> 4];
      out += hex[u & 0x0F];
    }
  }
  return out;
}

std::vector<unsigned char> decodeBase64String(const std::string& s) {
  const std::size_t length = s.size();
  std::size_t pads = 0;
  // Counts only trailing '='; an '=' elsewhere in a group decodes as 0 through the table.
  while (pads < length && s[length - 1 - pads] == '=') {
    ++pads;
  }
  // Malformed input (stray or excess padding) can make the size formula go below zero.
  if (pads + length / 4 >= length) {
    return {};
  }
  std::vector<unsigned char> bytes(length - pads - length / 4, 0);
  // Checks each write against the computed size, which malformed input need not match.
  auto put = [&bytes](std::size_t index, unsigned int value) {
    if (index < bytes.size()) {
      bytes[index] = static_cast<unsigned char>(value & 0xFF);
    }
  };
  const std::size_t groups = length / 4;
  // Characters after the last full group of four are not decoded; their bytes stay 0.
  for (std::size_t g = 0; g < groups; ++g) {
    const char* c = s.data() + 4 * g;
    const unsigned int w = base64Table[static_cast<unsigned char>(c[0])];
    const unsigned int x = base64Table[static_cast<unsigned char>(c[1])];
    const unsigned int y = base64Table[static_cast<unsigned char>(c[2])];
    const unsigned int z = base64Table[static_cast<unsigned char>(c[3])];
    put(3 * g, w << 2 | x >> 4);
    // An '=' in the third place ends the group after one byte; an '=' in the fourth place ends it
    // after two.
    if (c[2] == '=') {
      continue;
    }
    put(3 * g + 1, x << 4 | y >> 2);
    if (c[3] != '=') {
      put(3 * g + 2, y << 6 | z);
    }
  }
  return bytes;
}

int toInt(const std::string& s, int defaultValue) {
  try {
    // boost::lexical_cast needs the whole text to convert, so "5x" or a value beyond int gives
    // defaultValue.
    return boost::lexical_cast<int>(s);
  } catch (const boost::bad_lexical_cast&) {
    return defaultValue;
  }
}

std::string fromInt(int value) {
  return boost::lexical_cast<std::string>(value);
}

bool toBool(const std::string& s, bool defaultValue) {
  // Stripped and lower-cased first, so " YES\n" matches "yes".
  const std::string t = toLowercase(strip(s));
  if (t.empty()) {
    return defaultValue;
  }
  if (t == "0") return false;
  if (t == "1") return true;
  if (t == "true") return true;
  if (t == "yes") return true;
  if (t == "false") return false;
  if (t == "no") return false;
  try {
    // Any other integer counts as true: "2" and "-1" give true, "-0" gives false, and "maybe"
    // gives defaultValue.
    return boost::lexical_cast<int>(t) != 0;
  } catch (const boost::bad_lexical_cast&) {
    return defaultValue;
  }
}

std::string fromBool(bool value) {
  return value ? "true" : "false";
}

std::string calcUserAgentString(const std::string& part1, const std::string& part2,
                                const std::string& part3, const std::string& part4) {
  std::string agent = std::string("vexo (") + frameworkVersion + "; " + dataFormatVersion + "; ";
  // Empty parts add nothing, so parts "a", "", "b", "" leave "a; b; " between the versions and the
  // closing text.
  for (const std::string* part : {&part1, &part2, &part3, &part4}) {
    if (!part->empty()) {
      agent += *part + "; ";
    }
  }
  return agent + "macmacho)";
}

std::map<std::string, std::string> parseNVPString(const std::string& s) {
  std::map<std::string, std::string> values;
  for (const std::string& piece : splitOnSemicolons(s)) {
    // A name of ASCII letters, digits, "." and "_" (the program's locale cannot widen it),
    // "=", and the rest of the piece as the value.
    std::size_t nameEnd = 0;
    while (nameEnd < piece.size() &&
           ((piece[nameEnd] >= 'a' && piece[nameEnd] <= 'z') ||
            (piece[nameEnd] >= 'A' && piece[nameEnd] <= 'Z') ||
            (piece[nameEnd] >= '0' && piece[nameEnd] <= '9') || piece[nameEnd] == '.' ||
            piece[nameEnd] == '_')) {
      ++nameEnd;
    }
    // The name must be followed at once by '=': "a=1" is kept, while " a=1" and "a =1" are
    // skipped, because a blank is not a name character; "a=" keeps an empty value.
    if (nameEnd > 0 && nameEnd < piece.size() && piece[nameEnd] == '=') {
      // Assigning through the map replaces an earlier value, so "a=1;a=2" keeps 2.
      values[strip(piece.substr(0, nameEnd))] = strip(piece.substr(nameEnd + 1));
    }
  }
  return values;
}

}  // namespace strutil
}  // namespace vexo
