// Text helpers shared by every layer of the framework.
#pragma once

#include <locale>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {
namespace strutil {

bool startsWith(const std::string& s, const std::string& prefix);
bool endsWith(const std::string& s, const std::string& suffix);

// Drops spaces, tabs, CRs and LFs at both ends; a string of blanks only comes back unchanged.
std::string strip(const std::string& s);

// Whether text holds `word` at `at`, ASCII letters in either case; word is lower-case.
bool hasWordIgnoringCase(const std::string& text, std::size_t at, const char* word);

char toLowercase(char c, const std::locale& loc);
// Lower-cases in the "C" locale: only 'A'-'Z' change.
std::string toLowercase(const std::string& s);

// The non-empty pieces between separators, untrimmed.
std::vector<std::string> split(const std::string& s, char separator);
// The same where any one of the separators ends a piece.
std::vector<std::string> split(const std::string& s, std::string_view separators);
std::vector<std::string> splitOnSemicolons(const std::string& s);

// Percent-encoding for a value placed in a query: every byte but ASCII letters, digits and
// the kept marks becomes %XX (upper-case hex).
std::string percentEncode(const std::string& s, std::string_view keptMarks);
// RFC 3986's unreserved marks, kept in the values the uploader adds to a result page.
constexpr std::string_view unreservedMarks = "-._~";
// Those and "*", kept in the addresses of the pages handed to the browser.
constexpr std::string_view browserPageMarks = "-._~*";

// Standard base64 (RFC 4648 alphabet, '=' padding). Never fails: malformed input decodes to
// something, and nothing is read or written outside the input and the result.
std::vector<unsigned char> decodeBase64String(const std::string& s);

// The whole text must be an optional sign and decimal digits within int; else defaultValue.
int toInt(const std::string& s, int defaultValue);
std::string fromInt(int value);

// "0"/"false"/"no" and "1"/"true"/"yes" (any case, blanks around ignored), or any integer;
// anything else, and the empty text, gives defaultValue. Never fails.
bool toBool(const std::string& s, bool defaultValue);
std::string fromBool(bool value);

// "vexo (2.5.72; 2; " + each non-empty part followed by "; " + "macmacho)".
std::string calcUserAgentString(const std::string& part1, const std::string& part2,
                                const std::string& part3, const std::string& part4);

// "name=value;name=value": names of letters, digits, '.' and '_'; other pieces are skipped;
// names and values are stripped; a later name wins.
std::map<std::string, std::string> parseNVPString(const std::string& s);

}  // namespace strutil
}  // namespace vexo
