// The configuration grammar, the search for vexo.ini, and option look-ups and overrides.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "../common/bound_socket.h"
#include "../common/run_command.h"
#include "sandbox.h"
#include "vexolib/platform/platform.h"
#include "vexolib/seams/platform_detail.h"

namespace {

namespace platform = vexo::platform;
using Options = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

// Each case hands its lines to parseConfigOptionLines and expects exactly the map shown. Options
// count only inside a section whose header is vexo in any letter case. Keys are trimmed and
// lower-cased. Values lose only their leading blanks, so "  TrAcE  =  0  " gives trace = "0  ". A
// later line under the same lower-cased key replaces an earlier one.
TEST(ConfigGrammar, Lines) {
  struct Case {
    const char* what;
    Strings lines;
    Options expected;
  };
  // The three key cases show where the key ends. In "a=b=c" the key is "a=b" and the value "c". In
  // "a=b = c" the first word is followed by an equals sign, so the key is "a=b". In "a=b= c d" the
  // key is the word up to its last equals sign, "a=b", and the value is "c d".
  const Case cases[] = {
      {"outside any section", {"trace=1", "[other]", "a=b"}, {}},
      {"capitalised header", {"[VEXO]", "trace=1"}, {{"trace", "1"}}},
      {"header with text after it", {"[vexo] x", "trace=1"}, {}},
      {"blanks around header", {"  [vexo]\t ", "a=1"}, {{"a", "1"}}},
      {"mixed-case key, blanks, value with trailing blanks",
       {"[vexo]", "  TrAcE  =  0  "}, {{"trace", "0  "}}},
      {"other section ends it, vexo opens it again",
       {"[vexo]", "a=1", "[net]", "b=2", "[Vexo]", "c=3"}, {{"a", "1"}, {"c", "3"}}},
      {"later line wins", {"[vexo]", "a=1", "A=2"}, {{"a", "2"}}},
      {"empty value", {"[vexo]", "a="}, {{"a", ""}}},
      {"greedy key", {"[vexo]", "a=b=c"}, {{"a=b", "c"}}},
      {"key is the first word when an equals sign follows it", {"[vexo]", "a=b = c"},
       {{"a=b", "c"}}},
      {"else the word up to its last equals sign", {"[vexo]", "a=b= c d"}, {{"a=b", "c d"}}},
      {"no key before the equals sign", {"[vexo]", "=x", " = y", "k=v"}, {{"k", "v"}}},
      {"blanks of any kind around the parts", {"\v[vexo]\f", "\ta\v=\fb"}, {{"a", "b"}}},
      {"any bracketed line is a header", {"[vexo]", "a=1", "[]", "b=2"}, {{"a", "1"}}},
      {"blanks inside the brackets make another section", {"[ vexo ]", "a=1"}, {}},
      {"no equals sign is skipped", {"[vexo]", "# comment", "plain words", "k=v"}, {{"k", "v"}}},
      {"line cut at CR or LF", {"[vexo]\r", "a=1\rb=2", "c=3\nd=4"}, {{"a", "1"}, {"c", "3"}}},
      {"value keeps case and inner blanks", {"[vexo]", "UrlPrefix=http://A b/"},
       {{"urlprefix", "http://A b/"}}},
      {"option line before header test", {"[vexo]", "[x]=1", "y=2"}, {{"[x]", "1"}, {"y", "2"}}},
  };
  // The case text is streamed after each failed expectation, so a failure names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::parseConfigOptionLines(c.lines), c.expected) << c.what;
  }
}

// splitConfigText cuts at every CR and LF and drops the empty pieces. LF, CRLF, lone CR and
// doubled line ends therefore all give the same three lines, and text made only of line ends gives
// none. Blanks inside a line stay for the parser to trim.
TEST(ConfigGrammar, SplittingFileText) {
  namespace detail = platform::detail;
  const Strings expected{"[vexo]", " a = 1 ", "b=2"};
  EXPECT_EQ(detail::splitConfigText("[vexo]\n a = 1 \nb=2\n"), expected);
  EXPECT_EQ(detail::splitConfigText("[vexo]\r\n\r\n a = 1 \r\n\r\nb=2"), expected);
  EXPECT_EQ(detail::splitConfigText("\r[vexo]\r a = 1 \rb=2"), expected);
  EXPECT_TRUE(detail::splitConfigText("\n\r\n").empty());
}

class ConfigTest : public vexotest::FrameworkTest {
 protected:
  // Removes the vexo folder under each of the three domain folders in the sandbox. Every test then
  // starts with no vexo.ini anywhere, and only the files it writes itself decide the outcome.
  void SetUp() override {
    FrameworkTest::SetUp();
    const std::string& root = vexotest::sandboxRoot();
    for (const char* domain : {"config", "xdg", "etc"}) {
      boost::filesystem::remove_all(root + "/" + domain + "/vexo");
    }
  }
  void TearDown() override {
    SetUp();
    FrameworkTest::TearDown();
  }

  // domain: "config" (the user's), "xdg" (this machine's) or "etc" (the shared one).
  static void writeIni(const std::string& domain, const std::string& text) {
    // Creates <sandbox>/<domain>/vexo when it is missing and overwrites vexo.ini there. For
    // example, domain "etc" writes <sandbox>/etc/vexo/vexo.ini.
    const std::string folder = vexotest::sandboxRoot() + "/" + domain + "/vexo";
    boost::filesystem::create_directories(folder);
    vexotest::writeFile(folder + "/vexo.ini", text);
  }
};

// With no file in any domain the map is empty, and a boolean look-up returns the default it was
// given, here true.
TEST_F(ConfigTest, NoFileGivesEmptyOptions) {
  EXPECT_TRUE(platform::readConfigOptions().empty());
  EXPECT_TRUE(platform::getConfigOptions().empty());
  EXPECT_TRUE(platform::getBoolConfigOption("curlenabled", true));
}

// Each call to readConfigOptions searches again, so writing a file in a higher domain changes the
// next result. The order shown is user, then xdg, then etc. A user file with no [vexo] section
// still stops the search and gives an empty map.
TEST_F(ConfigTest, FirstDomainWithAFileWins) {
  writeIni("etc", "[vexo]\nfrom=etc\n");
  EXPECT_EQ(platform::readConfigOptions(), (Options{{"from", "etc"}}));
  writeIni("xdg", "[vexo]\nfrom=xdg\n");
  EXPECT_EQ(platform::readConfigOptions(), (Options{{"from", "xdg"}}));
  // The user's file counts even when it holds no option at all.
  writeIni("config", "nothing here\n");
  EXPECT_TRUE(platform::readConfigOptions().empty());
}

// A folder at the file's own path does not count as the user's file, so the xdg file is read
// instead.
TEST_F(ConfigTest, FolderNamedLikeTheFileIsSkipped) {
  boost::filesystem::create_directories(vexotest::sandboxRoot() + "/config/vexo/vexo.ini");
  writeIni("xdg", "[vexo]\nfrom=xdg\n");
  EXPECT_EQ(platform::readConfigOptions(), (Options{{"from", "xdg"}}));
}

TEST_F(ConfigTest, XdgDefaultsAreFollowed) {
  writeIni("config", "[vexo]\nfrom=user\n");
  {
    // Without XDG_CONFIG_HOME the user's folder is ~/.config.
    vexotest::ScopedEnv noConfigHome("XDG_CONFIG_HOME", nullptr);
    // With XDG_CONFIG_HOME unset, the file written under the sandbox "config" folder is no longer
    // found. This shows that the user's domain comes from that variable when it is set.
    EXPECT_TRUE(platform::readConfigOptions().empty());
    boost::filesystem::create_directories(vexotest::sandboxRoot() + "/home/.config/vexo");
    vexotest::writeFile(vexotest::sandboxRoot() + "/home/.config/vexo/vexo.ini",
                        "[vexo]\nfrom=home\n");
    EXPECT_EQ(platform::readConfigOptions(), (Options{{"from", "home"}}));
    // Removes the home file so the later steps, which set XDG_CONFIG_HOME again, cannot find it.
    boost::filesystem::remove_all(vexotest::sandboxRoot() + "/home/.config");
  }
  // Only the first entry of XDG_CONFIG_DIRS is the machine's folder.
  writeIni("etc", "[vexo]\nfrom=etc\n");
  // dirs names a folder that does not exist first and the real xdg folder second. Only the first
  // entry is used, so the xdg file is ignored and the search falls through to etc.
  const std::string dirs = vexotest::sandboxRoot() + "/nowhere:" + vexotest::sandboxRoot() +
                           "/xdg";
  writeIni("xdg", "[vexo]\nfrom=xdg\n");
  // Points the user's domain at a path that does not exist, so the user file written at the start
  // is not found.
  vexotest::ScopedEnv noConfigHome("XDG_CONFIG_HOME", "/nonexistent-vexo-test");
  vexotest::ScopedEnv configDirs("XDG_CONFIG_DIRS", dirs.c_str());
  EXPECT_EQ(platform::readConfigOptions(), (Options{{"from", "etc"}}));
}

// What readConfigOptions gave in a child process, or ended = false when the child had not
// finished by the deadline (it is killed then): a reader that waits on a FIFO or reads a
// device for ever must fail the test, not hang it.
struct ChildRead {
  // True only when the child exited with status 0; a child that ends any other way also leaves it
  // false.
  bool ended = false;
  Options options;
  std::string traces;  // every trace line, one a line
};

// Runs readConfigOptions in a child and prints each option as "option key=value", followed by the
// log table's lines. The parent parses this output back into options and trace text, so a reader
// that blocks or never ends cannot stop the test process.
ChildRead readConfigOptionsInChild(bool failingRead) {
  ChildRead result;
  const CommandResult child = RunInChild(
      [failingRead] {
#ifndef __SANITIZE_ADDRESS__
        // A reader of /dev/zero gives up at this bound rather than take the machine's memory.
        const rlimit memory = {1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        if (failingRead) {
          // The read-failure hook is armed inside the child only, so reads made later in the test
          // process are not failed.
          platform::detail::failReadsAfter(8, true);
        }
        std::string out;
        for (const auto& option : platform::readConfigOptions()) {
          out += "option " + option.first + "=" + option.second + "\n";
        }
        for (const platform::LogEntry& entry : platform::accessLogTable()) {
          out += entry.text + "\n";
        }
        return out;
      },
      10);
  result.ended = child.status == 0;
  const std::string& out = child.output;
  std::size_t start = 0;
  // Walks the output line by line. A final piece with no newline is not taken.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (line.compare(0, 7, "option ") == 0) {
      const std::size_t equals = line.find('=');
      result.options[line.substr(7, equals - 7)] = line.substr(equals + 1);
    } else {
      result.traces += line + "\n";
    }
  }
  return result;
}

// The first vexo.ini found is read only when it is a regular file of at most 1 MiB: anything
// else would hold the caller (a FIFO waits for a writer, a device never ends) or is no
// settings file. It then gives no option at all, as a file that cannot be read does, and a
// trace line says which file and why.
TEST_F(ConfigTest, OnlyARegularFileOfAtMostOneMiBIsRead) {
  const std::string folder = vexotest::sandboxRoot() + "/config/vexo";
  const std::string ini = folder + "/vexo.ini";
  const std::string settings = "[vexo]\nurlprefix=http://user\n";
  // Pads settings with blanks so the file is exactly 1 << 20 bytes: settings.size() plus (1048576
  // - settings.size() - 1) blanks plus the final newline. The blank line adds no option.
  const std::string oneMiB = settings + std::string((1u << 20) - settings.size() - 1, ' ') + "\n";
  enum Kind { fifo, socket, deviceLink, folderInPlace, file, failingFile };
  struct Case {
    const char* what;
    Kind kind;
    std::string bytes;
    const char* why;  // the end of the trace line; null: read
  };
  const Case cases[] = {
      {"a FIFO", fifo, "", "' is not a regular file."},
      {"a socket", socket, "", "' is not a regular file."},
      {"a link to /dev/zero", deviceLink, "", "' is not a regular file."},
      {"a folder", folderInPlace, "", nullptr},
      {"one byte over 1 MiB", file, oneMiB + " ", "' is larger than 1 MiB."},
      {"a read that fails", failingFile, settings, "' cannot be read (Input/output error)."},
      {"exactly 1 MiB", file, oneMiB, nullptr},
      {"a settings file", file, settings, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Recreates the folder, so the previous case's FIFO, link or folder cannot remain at the path.
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    switch (c.kind) {
      case fifo:
        ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
        break;
      case socket:
        ASSERT_TRUE(BoundSocket(ini).bound());
        break;
      case deviceLink:
        // The path is a link to a character device, so telling it apart from a regular file means
        // looking past the link.
        ASSERT_EQ(::symlink("/dev/zero", ini.c_str()), 0);
        break;
      case folderInPlace:
        boost::filesystem::create_directories(ini);
        break;
      case file:
      case failingFile:
        vexotest::writeFile(ini, c.bytes);
        break;
    }
    // Only the failingFile case arms the read failure. Every case reads in a child because a FIFO
    // or /dev/zero could block or run without end.
    const ChildRead read = readConfigOptionsInChild(c.kind == failingFile);
    ASSERT_TRUE(read.ended) << "the reader did not return";
    // A case with a why must give no options and leave one trace line. That line names the path
    // and ends with the case's reason.
    if (c.why) {
      EXPECT_TRUE(read.options.empty());
      EXPECT_NE(read.traces.find(": vexo.ini not read, every option takes its default: '" +
                                 ini + c.why + "\n"),
                std::string::npos)
          << read.traces;
    } else if (c.kind == folderInPlace) {
      // Skipped as no file, so the search goes on (here to nothing).
      EXPECT_TRUE(read.options.empty());
      EXPECT_NE(read.traces.find(": vexo.ini skipped: '" + ini + "' is a folder.\n"),
                std::string::npos)
          << read.traces;
    } else {
      EXPECT_EQ(read.options, (Options{{"urlprefix", "http://user"}}));
      // A file that is read must leave no "not read" line among the traces.
      EXPECT_EQ(read.traces.find("not read"), std::string::npos) << read.traces;
    }
  }
}

// CRLF line ends, blank lines and a last line with no end all parse. "verbose = yes" is trimmed
// around its equals sign.
TEST_F(ConfigTest, LineEndsAndLastLineWithoutEnd) {
  writeIni("config", "[vexo]\r\n\r\nurlprefix=http://a\r\n\r\nverbose = yes");
  EXPECT_EQ(platform::readConfigOptions(),
            (Options{{"urlprefix", "http://a"}, {"verbose", "yes"}}));
}

// The first look-up loads the file, and later look-ups use that copy, so rewriting the file gives
// no new trace value. Look-ups match the stored lower-cased key exactly, so "Trace" finds nothing.
// getSessionUrl returns the file's sessionurl as it is.
TEST_F(ConfigTest, FileIsReadOnceOnFirstLookup) {
  writeIni("config", "[vexo]\nTrace=1\nsessionurl=https://s/x\n");
  EXPECT_EQ(platform::lookupConfigOption("trace"), std::string("1"));
  EXPECT_FALSE(platform::lookupConfigOption("Trace"));
  writeIni("config", "[vexo]\ntrace=0\n");
  EXPECT_EQ(platform::lookupConfigOption("trace"), std::string("1"));
  EXPECT_EQ(platform::getSessionUrl(), "https://s/x");
}

// Overrides set before the first load survive it, and their keys keep their case. The session and
// upload URLs are built from urlprefix plus fixed page names until uploadurl itself is overridden.
TEST_F(ConfigTest, OverrideBeforeLoadingSurvivesTheFile) {
  writeIni("config", "[vexo]\nurlprefix=http://file\nverbose=1\n");
  platform::overrideStringConfigOption("urlprefix", "http://override");
  platform::overrideStringConfigOption("MixedCase", "kept");
  EXPECT_EQ(platform::getUrlPrefix(), "http://override");
  EXPECT_EQ(platform::getStringConfigOption("verbose", "x"), "1");
  EXPECT_EQ(platform::lookupConfigOption("MixedCase"), std::string("kept"));
  EXPECT_FALSE(platform::lookupConfigOption("mixedcase"));
  EXPECT_EQ(platform::getSessionUrl(), "http://override/DesktopSession.page");
  EXPECT_EQ(platform::getUploadUrl(), "http://override/AdminDataUpload.page");
  platform::overrideStringConfigOption("uploadurl", "https://u/up");
  EXPECT_EQ(platform::getUploadUrl(), "https://u/up");
}

// "", "0  " and "maybe" all read as false even though the default is true. The default is used
// only when the key is absent. setCompressionEnabled stores "0" under the mixed-case key, and
// overrideBoolConfigOption stores true as "1".
TEST_F(ConfigTest, BooleanOptions) {
  writeIni("config", "[vexo]\nempty=\nzero=0  \nword=maybe\ncompressionEnabled=0\n");
  EXPECT_FALSE(platform::getBoolConfigOption("empty", true));
  EXPECT_FALSE(platform::getBoolConfigOption("zero", true));
  EXPECT_FALSE(platform::getBoolConfigOption("word", true));
  EXPECT_TRUE(platform::getBoolConfigOption("absent", true));
  // The file cannot reach the compression switch: its keys are lower-cased.
  EXPECT_TRUE(platform::isCompressionEnabled());
  platform::setCompressionEnabled(false);
  EXPECT_FALSE(platform::isCompressionEnabled());
  EXPECT_EQ(platform::getConfigOptions().at("compressionEnabled"), "0");
  platform::overrideBoolConfigOption("flag", true);
  EXPECT_EQ(platform::getStringConfigOption("flag", ""), "1");
}

TEST_F(ConfigTest, DefaultUrlsShareTheBuiltInPrefixThatNeverResolves) {
  // Without configuration a report and a token go nowhere, never to a host someone holds.
  const std::string prefix = platform::getUrlPrefix();
  EXPECT_EQ(prefix, "https://lorvex.invalid");
  // Both default URLs are the built-in prefix plus a fixed page name.
  EXPECT_EQ(platform::getSessionUrl(), prefix + "/DesktopSession.page");
  EXPECT_EQ(platform::getUploadUrl(), prefix + "/AdminDataUpload.page");
}

// trace=yes in the file turns tracing on. After resetFramework, trace=0 does not turn it off
// again: the second check still finds tracing on after a fresh initClient.
TEST_F(ConfigTest, InitClientCanOnlySwitchTracingOn) {
  writeIni("config", "[vexo]\ntrace=yes\nregisterhelpers=1\n");
  platform::setTracingEnabled(false);
  platform::initClient();
  EXPECT_TRUE(platform::isTracingEnabled());

  vexotest::resetFramework();
  writeIni("config", "[vexo]\ntrace=0\n");
  platform::initClient();
  EXPECT_TRUE(platform::isTracingEnabled());
}

// Every override appends a log entry "...: Override: key=value", so it is the table's last row.
TEST_F(ConfigTest, OverrideIsTraced) {
  platform::overrideStringConfigOption("lwupload", "1");
  const auto& table = platform::accessLogTable();
  ASSERT_FALSE(table.empty());
  EXPECT_NE(table.back().text.find(": Override: lwupload=1"), std::string::npos);
}

}  // namespace
