// The framework reads a few fixed forms by hand where it once matched regular expressions:
// configuration lines, name=value lists, the service prefix of browser pages, proxy
// definitions and cookies in answer headers. Each reader is compared here with the pattern it
// replaced, on random texts built from the characters that pattern turns on.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <boost/regex.hpp>

#include "sandbox.h"
#include "vexolib/api/BrowserOnlyCommand.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/strutil.h"
#include "vexolib/transport/transport_detail.h"
#include "vexolib/upload/FileSendingCommand.h"

namespace vexotest {
namespace {

using vexo::filesending::splitProxyDefinition;
using vexo::platform::parseConfigOptionLines;
using Options = std::map<std::string, std::string>;
using Texts = std::vector<std::string>;
// Pieces of the random texts, in static storage.
using Pieces = std::vector<std::string_view>;
using namespace std::string_view_literals;

constexpr int inputsPerReader = 40000;

// The text as it would be written in a C++ string literal, to paste into a table row.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20 || u >= 0x7f) {
          // Three octal digits: unlike \x, the escape cannot swallow a digit after it.
          char octal[5] = {};
          std::snprintf(octal, sizeof octal, "\\%03o", u);
          out += octal;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string shown(const Options& options) {
  std::string out = "{";
  for (const auto& option : options) {
    out += " \"" + escaped(option.first) + "\": \"" + escaped(option.second) + "\"";
  }
  return out + " }";
}

std::string shown(const Texts& parts) {
  std::string out = "[";
  for (const std::string& part : parts) {
    out += " \"" + escaped(part) + "\"";
  }
  return out + " ]";
}

// Texts from pieces: single characters and fragments, each ASCII letter in a random case.
// std::mt19937's output is fixed by the standard; only its raw numbers are used, so the
// inputs are the same with every standard library.
class InputMaker {
 public:
  explicit InputMaker(unsigned int seed) : random_(seed) {}

  unsigned int below(unsigned int bound) { return random_() % bound; }
  bool chance(unsigned int percent) { return below(100) < percent; }

  std::string any(const Pieces& pieces) { return pick(pieces.data(), pieces.size()); }
  std::string any(std::initializer_list<std::string_view> pieces) {
    return pick(pieces.begin(), pieces.size());
  }

  // Up to `most` pieces.
  std::string some(const Pieces& pieces, unsigned int most) {
    std::string text;
    for (unsigned int n = below(most + 1); n > 0; --n) {
      text += any(pieces);
    }
    return text;
  }

 private:
  std::string pick(const std::string_view* pieces, std::size_t count) {
    std::string piece(pieces[below(static_cast<unsigned int>(count))]);
    for (char& c : piece) {
      if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && chance(50)) {
        c = static_cast<char>(c ^ 0x20);
      }
    }
    return piece;
  }

  std::mt19937 random_;
};

// Blanks of every kind, bytes that are no ASCII (some of them blanks or letters elsewhere)
// and the NUL byte.
const Pieces blanks = {" ", "\t", "\v", "\f", "\r", "\n"};
const Pieces oddBytes = {"\0"sv, "\x80", "\x85", "\xa0", "\xc3\xa9", "\xff"};

// The parts one after the other. A braced list's elements are made left to right, unlike the
// operands of "+": the texts stay the same with every compiler.
std::string inOrder(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    text += part;
  }
  return text;
}

Pieces joined(std::initializer_list<Pieces> lists) {
  Pieces all;
  for (const Pieces& list : lists) {
    all.insert(all.end(), list.begin(), list.end());
  }
  return all;
}

// Runs `compare` on `inputsPerReader` texts from `make`. compare writes out what the reader
// read and what the pattern wanted, and answers whether the pattern took the text. Both
// outcomes must come up often, or the comparison would prove little.
void compareOnRandomInputs(
    unsigned int seed, const std::function<std::string(InputMaker&)>& make,
    const std::function<bool(const std::string&, std::string&, std::string&)>& compare) {
  InputMaker maker(seed);
  int mismatches = 0;
  int taken = 0;
  for (int i = 0; i < inputsPerReader && mismatches < 5; ++i) {
    const std::string input = make(maker);
    std::string byReader;
    std::string byPattern;
    if (compare(input, byReader, byPattern)) {
      ++taken;
    }
    if (byReader != byPattern) {
      ++mismatches;
      ADD_FAILURE() << "input \"" << escaped(input) << "\"\n  reader:  " << byReader
                    << "\n  pattern: " << byPattern;
    }
  }
  if (mismatches == 0) {
    EXPECT_GT(taken, inputsPerReader / 10) << "too few texts the pattern takes";
    EXPECT_LT(taken, inputsPerReader - inputsPerReader / 10) << "too few it refuses";
  }
}

// The browser's prefix comes through the configuration, set here as an override.
class PatternReaders : public ::testing::Test {
 protected:
  void TearDown() override { resetFramework(); }
};

// ---- Configuration lines ------------------------------------------------------------------

// The grammar as the patterns gave it: whole lines cut at CR or LF, case-insensitive, blanks
// of the "C" locale.
boost::regex configPattern(const char* text) {
  boost::regex pattern;
  pattern.imbue(std::locale::classic());
  pattern.assign(text, boost::regex::perl | boost::regex::icase);
  return pattern;
}

const boost::regex& sectionHeader() {
  static const boost::regex pattern = configPattern("^\\s*\\[vexo\\]\\s*$");
  return pattern;
}
const boost::regex& optionLine() {
  static const boost::regex pattern = configPattern("^\\s*(\\S+)\\s*=\\s*(.*)\\s*$");
  return pattern;
}
const boost::regex& anyHeader() {
  static const boost::regex pattern = configPattern("^\\s*\\[.*\\]\\s*$");
  return pattern;
}

Options configOptionsByPatterns(const Texts& lines) {
  Options options;
  bool inSection = false;
  for (const std::string& rawLine : lines) {
    const std::string line = rawLine.substr(0, rawLine.find_first_of("\r\n"));
    if (boost::regex_match(line, sectionHeader())) {
      inSection = true;
      continue;
    }
    if (!inSection) {
      continue;
    }
    boost::smatch match;
    if (boost::regex_match(line, match, optionLine())) {
      options[vexo::strutil::toLowercase(match[1].str())] = match[2].str();
    } else if (boost::regex_match(line, anyHeader())) {
      inSection = false;
    }
  }
  return options;
}

// The option lines, the "[vexo]" header and any header's ending of the section: one line
// before the section shows whether it opens it, one inside whether it is an option or a
// header.
TEST_F(PatternReaders, ConfigurationLinesReadAsThePatternsDid) {
  const Pieces soup =
      joined({blanks,
              oddBytes,
              {"=", "=", "[", "]", "[vexo]", "vexo", "k", "Ey", "0", "_", ".", "#", ";"}});
  const Pieces inLine = joined({blanks, oddBytes, {"a", "B", "9", "=", "[", "]", "vexo"}});
  const Pieces word = joined({oddBytes, {"k", "Ey", "0", "_", ".", "-", "=", "[", "]"}});
  const Pieces spaces = {" ", "\t", "\v", "\f", " ", "\t"};
  const auto configLine = [&](InputMaker& make) {
    if (make.chance(20)) {
      return make.some(soup, 12);
    }
    std::string line = make.some(spaces, 2);
    if (make.chance(40)) {
      line += inOrder(
          {make.any({"[", "[", "[[", "", "="}), make.any({"vexo", "vexo", "vex", "vexoo", ""}),
           make.chance(30) ? make.some(inLine, 3) : "", make.any({"]", "]", "]]", "", "=1"})});
    } else {
      line += inOrder({make.some(word, 4), make.some(spaces, 2), make.any({"=", "=", "", "=="}),
                       make.some(spaces, 2), make.some(inLine, 5)});
    }
    return line + make.some(make.chance(10) ? blanks : spaces, 2);
  };
  // A line no pattern takes leaves the section as it finds it.
  const std::string untaken = shown(Options{}) + shown(Options{{"k", "v"}});
  compareOnRandomInputs(
      101, configLine, [&](const std::string& line, std::string& read, std::string& wanted) {
        const Texts before = {line, "k=v"};
        const Texts inside = {"[vexo]", line, "k=v"};
        read = shown(parseConfigOptionLines(before)) + shown(parseConfigOptionLines(inside));
        wanted = shown(configOptionsByPatterns(before)) + shown(configOptionsByPatterns(inside));
        return wanted != untaken;
      });
}

// ---- Name=value lists ---------------------------------------------------------------------

TEST_F(PatternReaders, NameValueListsReadAsThePatternDid) {
  // Spelled out as ASCII ranges, in the locale the process starts with.
  const boost::regex pair("^([A-Za-z0-9._]+)=(.*)$");
  const Pieces soup = joined(
      {blanks,
       oddBytes,
       {"=", "=", ";", ";", "a", "Z", "m", "0", "9", "_", ".", "-", "name", "a.b_c", "==", ":"}});
  const Pieces name = {"a", "Z", "m", "0", "9", "_", ".", "a.b_c"};
  const Pieces oddName = joined({oddBytes, name, {"-", " ", "\t", ":"}});
  const auto list = [&](InputMaker& make) {
    if (make.chance(20)) {
      return make.some(soup, 14);
    }
    std::string text;
    for (unsigned int pieces = 1 + make.below(3); pieces > 0; --pieces) {
      text += inOrder({make.some(blanks, 1), make.some(make.chance(80) ? name : oddName, 4),
                       make.some(blanks, 1), make.any({"=", "=", "=", "", "=="}),
                       make.some(soup, 4), pieces > 1 ? make.any({";", ";", "; ", ";;"}) : ""});
    }
    return text;
  };
  compareOnRandomInputs(
      202, list, [&](const std::string& text, std::string& read, std::string& wanted) {
        Options values;
        for (const std::string& piece : vexo::strutil::splitOnSemicolons(text)) {
          boost::smatch match;
          if (boost::regex_match(piece, match, pair)) {
            values[vexo::strutil::strip(match[1].str())] = vexo::strutil::strip(match[2].str());
          }
        }
        read = shown(vexo::strutil::parseNVPString(text));
        wanted = shown(values);
        return !values.empty();
      });
}

// ---- The service prefix of browser pages --------------------------------------------------

TEST_F(PatternReaders, PageAddressesTakeThePrefixAsThePatternDid) {
  const boost::regex prefixForm("^([[:alpha:]]+)://([^/:]+)(\\:[[:digit:]]+)?(.*)$",
                                boost::regex::perl);
  // Only web addresses of a plain host go out, whatever the pattern took.
  const auto isWebAddress = [](const boost::smatch& parts) {
    const std::string scheme = vexo::strutil::toLowercase(parts[1].str());
    const std::string host = parts[2].str();
    return (scheme == "http" || scheme == "https") &&
           host.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
               "0123456789.-_") == std::string::npos;
  };
  const Pieces host = {"a", "Z", "0", "-", ".", "_", "lorvex.example"};
  const Pieces oddHost = joined({host, blanks, oddBytes, {":", "/", "@", "%", "#"}});
  const Pieces rest = joined({blanks, oddBytes, {"/", ":", "x", "?", "=", "&", "8"}});
  const auto prefix = [&](InputMaker& make) {
    if (make.chance(10)) {
      return make.some(joined({oddHost, rest, {"http", "://"}}), 12);
    }
    std::string text = make.any({"http", "https", "http", "https", "http", "https", "ftp", "h", "",
                                 "ht1p", "http\xc3\xa9", "ht\x80"});
    text += make.any({"://", "://", "://", "://", "://", "://", ":/", "//", ":", ":///", "://:"});
    text += make.some(make.chance(70) ? host : oddHost, 5);
    if (make.chance(50)) {
      text += make.any({":", ":", "::", ":/"});
      text += make.some({"0", "4", "8", "9", "x", ":"}, 5);
    }
    // Past the server part a "/" leaves the host, and anything may follow.
    text += make.chance(70) ? "/" : "";
    return text + make.some(rest, 4);
  };
  const std::shared_ptr<vexo::OpenGradebooksCommand> command = vexo::OpenGradebooksCommand::make();
  // The page path and query follow the server part; no plain host or port has a "#".
  const std::string pagePath = "/#";
  compareOnRandomInputs(
      303, prefix, [&](const std::string& text, std::string& read, std::string& wanted) {
        vexo::platform::overrideStringConfigOption("urlprefix", text);
        try {
          const std::string address = command->pageAddress(pagePath, {});
          read = "\"" + escaped(address.substr(0, address.find(pagePath + "?"))) + "\"";
        } catch (const vexo::VexoException& e) {
          read = "refused with " + std::to_string(e.statusCode);
        }
        boost::smatch parts;
        const bool taken = boost::regex_match(text, parts, prefixForm);
        if (taken && isWebAddress(parts)) {
          wanted = "\"" + escaped(parts[1].str() + "://" + parts[2].str() + parts[3].str()) + "\"";
        } else {
          wanted = "refused with 103";
        }
        return taken && isWebAddress(parts);
      });
}

// ---- Proxy definitions --------------------------------------------------------------------

TEST_F(PatternReaders, ProxyDefinitionsSplitAsThePatternDid) {
  const boost::regex pattern("^([^:]+):([^:]+)(?:\\:([^:]+):([^:]+))?$");
  const Pieces field = joined(
      {blanks, oddBytes, {"a", "proxy.example", "8080", "80", "bob", "s3cret", "-", "@", "/"}});
  const auto proxy = [&](InputMaker& make) {
    std::string text;
    for (unsigned int fields = 1 + make.below(5); fields > 0; --fields) {
      text += inOrder({make.chance(90) ? make.some(field, 1) : "", make.some(field, 2),
                       fields > 1 ? make.any({":", ":", ":", ":", "::", ""}) : ""});
    }
    return inOrder({make.chance(5) ? ":" : "", text, make.chance(5) ? ":" : ""});
  };
  const auto compare = [&](const std::string& text, std::string& read, std::string& wanted) {
    Texts parts;
    read = splitProxyDefinition(text, parts) ? shown(parts) : "refused";
    boost::smatch match;
    const bool taken = boost::regex_match(text, match, pattern);
    wanted = "refused";
    if (taken) {
      Texts captured = {match[1].str(), match[2].str()};
      if (match[3].matched) {
        captured.push_back(match[3].str());
        captured.push_back(match[4].str());
      }
      wanted = shown(captured);
    }
    return taken;
  };
  compareOnRandomInputs(404, proxy, compare);
}

// ---- Cookies in answer headers ------------------------------------------------------------

TEST_F(PatternReaders, CookiesAreTakenFromHeadersAsThePatternDid) {
  const boost::regex pattern = [] {
    boost::regex re;
    re.imbue(std::locale::classic());
    re.assign("set-cookie:[ \\t]*([[:alnum:]_]+)[ \\t]*\\=[ \\t]*([^;\\r\\n]+);[ \\t]*path",
              boost::regex::perl | boost::regex::icase);
    return re;
  }();
  const Pieces tabs = {" ", "\t", " ", "\t", "\v"};
  const Pieces name = {"a", "Z", "0", "_", "SID"};
  const Pieces oddName = joined({oddBytes, name, {"-", " ", "=", "\t"}});
  const Pieces value = {"v", "x=1", " ", "\t", "=", "path", "s"};
  const Pieces oddValue = joined({blanks, oddBytes, value, {";"}});
  const Pieces soup = joined({oddValue, {"set-cookie:", "path", ";", "=", ":"}});
  const Pieces starts = {"set-cookie:",
                         "set-cookie:",
                         "set-cookie:",
                         "x-set-cookie:",
                         "set-cookie",
                         "set-cooki:",
                         "set-cookie:set-cookie:",
                         "sset-cookie:"};
  const Pieces ends = {"path", "path=/", "path", "path", "pat", "paths", "", "p\xa0th"};
  const auto headers = [&](InputMaker& make) {
    std::string text;
    for (unsigned int lines = 1 + make.below(3); lines > 0; --lines) {
      if (make.chance(15)) {
        text += make.some(soup, 14);
      } else {
        text += make.any(starts);
        text += inOrder({make.some(tabs, 2), make.some(make.chance(80) ? name : oddName, 3),
                         make.some(tabs, 2), make.any({"=", "=", "=", "", "=="}),
                         make.some(tabs, 2), make.some(make.chance(80) ? value : oddValue, 3),
                         make.any({";", ";", ";", ";", "; ", ";\t", "", "\r"}), make.some(tabs, 2),
                         make.any(ends)});
      }
      text += make.any({"\r\n", "\r\n", "\n", "\r", "", ";", " "});
    }
    return text;
  };
  compareOnRandomInputs(
      505, headers, [&](const std::string& text, std::string& read, std::string& wanted) {
        Options cookies;
        vexo::transport_detail::rememberCookiesInHeaders(text, cookies);
        Options matched;
        for (boost::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
          matched[(*it)[1].str()] = (*it)[2].str();
        }
        read = shown(cookies);
        wanted = shown(matched);
        return !matched.empty();
      });
}

}  // namespace
}  // namespace vexotest
