// Compression, decompression and CRC-32, checked against Python's zlib.
#include "vexolib/platform/compression.h"

#include <random>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../common/run_command.h"
#include "sandbox.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/crc32.h"
#include "vexolib/platform/platform.h"
#include "vexolib/seams/platform_detail.h"

namespace {

namespace platform = vexo::platform;
namespace detail = vexo::platform::detail;
using vexotest::listFolder;
using vexotest::readFile;
using vexotest::writeFile;
using Strings = std::vector<std::string>;

// Runs the Python zlib reference script with the given arguments and returns what it prints.
// Callers wrap each path in single quotes, because the whole command goes through the shell. A
// nonzero exit throws, so a broken reference stops the test rather than comparing against empty
// output.
std::string runReference(const std::string& args) {
  const std::string command =
      "'" VEXO_PYTHON3 "' '" VEXO_TEST_SOURCE_DIR "/zlib_reference.py' " + args;
  const CommandResult run = RunCommand(command);
  if (run.status != 0) {
    throw std::runtime_error("failed: " + command);
  }
  return run.output;
}

// Text much like the framework uploads: report lines of names and scores.
std::string textData(std::size_t size, unsigned seed) {
  // The table has exactly 20 entries, which is why the loop below takes random() % 20; adding a
  // word means changing that divisor.
  static const char* words[] = {"Adams", "Baker", "Chen", "Diaz",  "Evans", "quiz", "test",
                                "lab",   "essay", "Exc",  "87.5",  "92",    "100",  "A-",
                                "B+",    "term",  "1",    "total", "\t",    "\n"};
  // A fixed seed makes the text the same on every run, so our bytes and Python's are compared on
  // identical input.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    text += words[random() % 20];
    text += ' ';
  }
  // The loop overshoots by up to one word plus a space, so the text is cut back to exactly `size`
  // bytes. For example, textData(32769, 2) is 32769 bytes long even if it ends partway through a
  // word.
  text.resize(size);
  return text;
}

// Each byte is the low 8 bits of one 32-bit draw, giving data that barely compresses. As with
// textData, the same seed gives the same bytes.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct Sample {
  const char* name;
  std::string content;
};

// The samples cover the empty input, the nine-digit string, exactly 32768 bytes and one byte more,
// and two inputs over 1 MiB: one text-like and one random.
std::vector<Sample> samples() {
  return {
      {"empty", ""},
      {"digits", "123456789"},
      {"one buffer", textData(32768, 1)},
      {"buffer and a byte", textData(32769, 2)},
      {"text over 1 MiB", textData(1536 * 1024 + 17, 3)},
      {"random over 1 MiB", randomBytes(1100 * 1000, 4)},
  };
}

class CompressionTest : public vexotest::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Each test gets its own folder, and tempFolder is recorded so compress can check where its
    // copy lands and the failure test can compare listings of that folder.
    dir = vexotest::makeFolder("compression");
    tempFolder = platform::getTemporaryDirectory();
  }

  // Compresses `content` and returns the compressed bytes; checks the reported size and
  // that the copy lies in the temporary folder.
  std::string compress(const std::string& content) {
    // The content is always written to dir/input, and the level-nine test then hands that same
    // file to the Python reference. The call order there depends on this.
    const std::string input = dir + "/input";
    writeFile(input, content);
    const auto result = vexo::util::readAndCompressFile(input, content.size());
    // The compressed copy must sit directly in the temporary folder, and the size reported with it
    // must match its size on disk.
    EXPECT_EQ(result.first.substr(0, result.first.rfind('/')), tempFolder);
    EXPECT_EQ(result.second, platform::fileSize(result.first));
    const std::string compressed = readFile(result.first);
    // The temporary copy is deleted here, so a successful compression leaves the temporary folder
    // as it found it.
    EXPECT_TRUE(platform::deleteTemporaryFile(result.first));
    return compressed;
  }

  // Splits data at ascending offsets into cuts.size()+1 files named piece0, piece1 and so on. Each
  // offset must be at most data.size(). Equal offsets, or offsets at 0 or at the end, produce
  // empty pieces. For example, 10 bytes with cuts {3, 7} give pieces [0,3), [3,7) and [7,10).
  Strings writePieces(const std::string& data, const std::vector<std::size_t>& cuts) {
    Strings paths;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
      const std::size_t end = i < cuts.size() ? cuts[i] : data.size();
      paths.push_back(dir + "/piece" + std::to_string(i));
      writeFile(paths.back(), data.substr(start, end - start));
      start = end;
    }
    return paths;
  }

  std::string dir;
  std::string tempFolder;
};

TEST_F(CompressionTest, LevelNineMatchesPythonAndInflatesBack) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    // The compressed bytes must equal Python's level-9 output byte for byte, and must then inflate
    // back to the original content.
    const std::string ours = compress(s.content);
    runReference("compress 9 '" + dir + "/input' '" + dir + "/reference'");
    EXPECT_TRUE(ours == readFile(dir + "/reference")) << "compressed bytes differ";
    writeFile(dir + "/compressed", ours);
    vexo::util::decompressFilesIntoFile(dir + "/output", {dir + "/compressed"});
    EXPECT_TRUE(readFile(dir + "/output") == s.content);
  }
}

TEST_F(CompressionTest, LevelZeroWhenCompressionIsOff) {
  // With compression off, every sample, even the empty one, must come out longer than its input,
  // since the stream adds a header and a check value. Python must still be able to inflate it.
  platform::setCompressionEnabled(false);
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    const std::string ours = compress(s.content);
    EXPECT_GT(ours.size(), s.content.size());
    writeFile(dir + "/compressed", ours);
    runReference("decompress '" + dir + "/compressed' '" + dir + "/reference'");
    EXPECT_TRUE(readFile(dir + "/reference") == s.content);
    vexo::util::decompressFilesIntoFile(dir + "/output", {dir + "/compressed"});
    EXPECT_TRUE(readFile(dir + "/output") == s.content);
  }
}

// Inflates every split of the stream into one or two pieces, including empty pieces. For a stream
// of n bytes that is 1 + (n+1) + (n+1)(n+2)/2 calls; with n = 60 this is 1953 calls.
TEST_F(CompressionTest, PiecesCutAnywhereInflateBack) {
  const std::string content = textData(90, 5);
  const std::string compressed = compress(content);
  const std::string output = dir + "/output";
  const std::size_t n = compressed.size();
  auto check = [&](const std::vector<std::size_t>& cuts) {
    vexo::util::decompressFilesIntoFile(output, writePieces(compressed, cuts));
    ASSERT_TRUE(readFile(output) == content) << "cut at " << cuts.front();
  };
  check({});
  for (std::size_t i = 0; i <= n; ++i) {
    check({i});
    for (std::size_t j = i; j <= n; ++j) {
      check({i, j});
    }
  }
}

TEST_F(CompressionTest, OutputReplacesTheOldFile) {
  const std::string content = textData(5000, 6);
  writeFile(dir + "/compressed", compress(content));
  const std::string output = dir + "/output";
  // The old target is longer than nothing, so a result that merely overwrote its start in place
  // would fail the equality check. The listing then shows that no extra file is left beside the
  // output, and the mode check requires 0600.
  writeFile(output, "old content that is longer than nothing");
  vexo::util::decompressFilesIntoFile(output, {dir + "/compressed"});
  EXPECT_TRUE(readFile(output) == content);
  EXPECT_EQ(vexotest::modeOf(output), 0600u);
  EXPECT_EQ(listFolder(dir), (Strings{"compressed", "input", "output"}));
}

// The cap counts inflated bytes: a stream of exactly the cap is whole, one byte more leaves
// nothing behind, however many pieces it comes in.
TEST_F(CompressionTest, InflationPastTheCapFailsAndLeavesTheTargetAlone) {
  // 300000 identical bytes compress to a short stream, so the cap is reached long before the
  // compressed input runs out.
  const std::string content(300000, 'z');
  const std::string compressed = compress(content);
  const std::string output = dir + "/output";
  const struct {
    std::uint64_t cap;
    std::vector<std::size_t> cuts;
    bool whole;
  } cases[] = {
      {content.size(), {}, true},
      {content.size() - 1, {}, false},
      {content.size() - 1, {10, compressed.size() / 2}, false},
      {1000, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    // The target is reset on every pass, so each failure must leave it exactly as it was.
    writeFile(output, "keep me");
    if (c.whole) {
      // At a cap equal to the content size the stream is whole. One byte less must fail, whether
      // the stream comes as a single file or split into three pieces at 10 bytes and at half its
      // length.
      vexo::util::decompressFilesIntoFile(output, writePieces(compressed, c.cuts), c.cap);
      EXPECT_TRUE(readFile(output) == content);
      continue;
    }
    try {
      vexo::util::decompressFilesIntoFile(output, writePieces(compressed, c.cuts), c.cap);
      ADD_FAILURE() << "no error";
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, 103);
      EXPECT_NE(std::string(e.what()).find("larger than the"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(output), "keep me");
    for (const std::string& name : listFolder(dir)) {
      // After a failure, no file whose name starts with ".vexo-" may remain in the folder.
      EXPECT_EQ(name.rfind(".vexo-", 0), std::string::npos) << name;
    }
  }
}

// Bad streams fail with the decompressor's codes and leave the old target untouched and no
// partial file beside it.
TEST_F(CompressionTest, BadStreamsFailAndLeaveTheTargetAlone) {
  const std::string compressed = compress(textData(70000, 7));
  std::string badHeader = compressed;
  // Flipping the lowest bit of the first header byte breaks the zlib header check. That gives
  // Z_DATA_ERROR (-3) while blocks are being inflated.
  badHeader[0] = static_cast<char>(badHeader[0] ^ 1);
  std::string badCheck = compressed;
  // The last byte belongs to the Adler-32 check value, so changing it also ends in -3.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 0x55);
  // A stream that stops early leaves zlib wanting more input, which surfaces at the final flush as
  // Z_BUF_ERROR (-5). No pieces at all and a single empty piece are reported the same way.
  const std::string truncated = compressed.substr(0, compressed.size() - 1);
  const std::string halved = compressed.substr(0, compressed.size() / 2);

  struct Case {
    const char* what;
    Strings pieces;
    int status;  // 0: std::logic_error
    std::string message;
  };
  const std::string block = "Error occurred during decompression (block): ";
  const std::string flush = "Error occurred during decompression (flush): ";
  const std::string output = dir + "/output";
  // Bytes after the stream's end are refused, whether they follow in the same piece or arrive as a
  // further piece.
  const std::string trailing = "Compressed data of '" + output + "' goes on after its end.";
  const std::vector<Case> cases = {
      {"corrupt header", {badHeader}, 103, block + "-3"},
      {"corrupt check value", {badCheck}, 103, block + "-3"},
      {"last byte missing", {truncated}, 103, flush + "-5"},
      {"cut in half", {halved}, 103, flush + "-5"},
      {"no pieces", {}, 103, flush + "-5"},
      {"one empty piece", {""}, 103, flush + "-5"},
      {"trailing byte", {compressed + "X"}, 103, trailing},
      {"trailing piece", {compressed, "X"}, 103, trailing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings paths;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      paths.push_back(dir + "/bad" + std::to_string(i));
      writeFile(paths.back(), c.pieces[i]);
    }
    writeFile(output, "keep me");
    try {
      vexo::util::decompressFilesIntoFile(output, paths);
      ADD_FAILURE() << "no error";
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, c.status);
      EXPECT_EQ(e.what(), c.message);
    } catch (const std::logic_error& e) {
      EXPECT_EQ(c.status, 0);
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(readFile(output), "keep me");
    for (const std::string& name : listFolder(dir)) {
      // Only the input written by compress, the target and this case's pieces may be present; a
      // partial output file would show up here.
      EXPECT_TRUE(name == "input" || name == "output" || name.rfind("bad", 0) == 0) << name;
    }
    // This case's pieces are removed, so the next case starts with only the files it writes.
    for (const std::string& path : paths) platform::deleteFile(path);
  }
}

TEST_F(CompressionTest, DecompressionWriteAndInputFailures) {
  const std::string content = textData(200000, 8);
  writeFile(dir + "/compressed", compress(content));
  const std::string output = dir + "/output";
  writeFile(output, "keep me");
  const Strings expectedNames{"compressed", "input", "output"};

  // With 200000 bytes of content, writes start failing partway through the output. The later call
  // with -1 ends that limit before the next step.
  detail::failWritesAfter(70000);
  try {
    vexo::util::decompressFilesIntoFile(output, {dir + "/compressed"});
    ADD_FAILURE() << "no error";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
    EXPECT_EQ(e.what(), "Failure in writing output file '" + output + "'.");
  }
  detail::failWritesAfter(-1);
  EXPECT_EQ(readFile(output), "keep me");
  EXPECT_EQ(listFolder(dir), expectedNames);

  // A read failure after 1000 bytes is reported as status 103 with "I/O error.", and the old
  // target stays as it was.
  detail::failReadsAfter(1000, false);
  try {
    vexo::util::decompressFilesIntoFile(output, {dir + "/compressed"});
    ADD_FAILURE() << "no error";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
    EXPECT_STREQ(e.what(), "I/O error.");
  }
  detail::failReadsAfter(-1, false);
  EXPECT_EQ(readFile(output), "keep me");
  EXPECT_EQ(listFolder(dir), expectedNames);

  // A missing input fails before any output is created, so the folder listing is unchanged.
  EXPECT_THROW(vexo::util::decompressFilesIntoFile(output, {dir + "/missing"}),
               std::runtime_error);
  EXPECT_EQ(listFolder(dir), expectedNames);

  // A target whose folder does not exist gives status 105, not 103.
  const std::string nowhere = dir + "/no-folder/output";
  try {
    vexo::util::decompressFilesIntoFile(nowhere, {dir + "/compressed"});
    ADD_FAILURE() << "no error";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 105);
    EXPECT_EQ(e.what(), "Unable to open output file '" + nowhere + "'.");
  }
}

TEST_F(CompressionTest, CompressionFailuresLeaveNoTemporaryFile) {
  // The temporary folder is listed before any attempt, so each failing case can be checked to
  // leave no temporary file behind.
  const Strings before = listFolder(tempFolder);
  const std::string input = dir + "/input";
  writeFile(input, textData(300000, 9));

  struct Case {
    const char* what;
    std::int64_t readLimit, writeLimit;
    std::string path;
    // This is the size passed in by the caller. If it differs from the 300000 bytes actually read,
    // the result is status 106. Passing 299999, 300001 or 0 produces a message that names the
    // passed size.
    std::uint64_t size;  // as the caller took it
    int status;
    std::string message;
  };
  const std::string compressing = "Error occurred while compressing data for transmission";
  const std::string changed = "Failure in reading input file '" + input +
                              "'. Its size changed from ";
  const Case cases[] = {
      {"missing input", -1, -1, dir + "/missing", 0, 105,
       "Unable to open input file '" + dir + "/missing'. No such file or directory."},
      {"a device", -1, -1, "/dev/zero", 0, 105,
       "Unable to open input file '/dev/zero'. It is not a regular file."},
      {"a folder", -1, -1, dir, 4096, 105,
       "Unable to open input file '" + dir + "'. It is a folder."},
      {"read error", 100000, -1, input, 300000, 106,
       "Failure in reading input file '" + input + "'."},
      {"grew since its size was taken", -1, -1, input, 299999, 106,
       changed + "299999 bytes while it was read."},
      {"shrank since its size was taken", -1, -1, input, 300001, 106,
       changed + "300001 bytes while it was read."},
      {"was empty when its size was taken", -1, -1, input, 0, 106,
       changed + "0 bytes while it was read."},
      {"disk full at once", -1, 0, input, 300000, 116,
       compressing + " (write: No space left on device)"},
      {"disk full later", -1, 50000, input, 300000, 116,
       compressing + " (write: No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both limits are set on every pass, with -1 meaning none, so a limit from an earlier case
    // cannot leak into the next one.
    detail::failReadsAfter(c.readLimit, true);
    detail::failWritesAfter(c.writeLimit);
    try {
      vexo::util::readAndCompressFile(c.path, c.size);
      ADD_FAILURE() << "no error";
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, c.status);
      EXPECT_EQ(e.what(), c.message);
    }
    detail::failReadsAfter(-1, false);
    detail::failWritesAfter(-1);
    EXPECT_EQ(listFolder(tempFolder), before);
  }
}

// CRC-32 shares the folder and Python's zlib with compression.
class Crc32Test : public CompressionTest {};

TEST_F(Crc32Test, KnownValues) {
  const std::pair<std::string, unsigned int> cases[] = {
      {"", 0u}, {"123456789", 0xCBF43926u}, {"a", 0xE8B7BE43u},
      {std::string(32, '\0'), 0x190A55ADu},
  };
  for (const auto& c : cases) {
    writeFile(dir + "/crc", c.first);
    EXPECT_EQ(vexo::util::calcFileCRC(dir + "/crc"), c.second) << c.first;
  }
}

TEST_F(Crc32Test, MatchesPython) {
  // The sizes sit on each side of 1024 and 262144 bytes. Each file is seeded with its own size, so
  // no two files share their data.
  const std::size_t sizes[] = {1, 1023, 1024, 1025, 262143, 262144, 262145, 600001};
  std::string paths;
  std::vector<unsigned int> ours;
  for (std::size_t size : sizes) {
    const std::string path = dir + "/crc" + std::to_string(size);
    writeFile(path, randomBytes(size, static_cast<unsigned>(size)));
    ours.push_back(vexo::util::calcFileCRC(path));
    paths += " '" + path + "'";
  }
  // The script prints one hexadecimal value per file, in the order given, and these are read back
  // with std::hex.
  std::istringstream reference(runReference("crc32" + paths));
  for (std::size_t i = 0; i < ours.size(); ++i) {
    unsigned int expected = 0;
    reference >> std::hex >> expected;
    EXPECT_EQ(ours[i], expected) << "size " << sizes[i];
  }
}

TEST_F(Crc32Test, Failures) {
  EXPECT_THROW(vexo::util::calcFileCRC(dir + "/missing"), std::runtime_error);
  // Looked at before any open: the pipe has no writer and would block it.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  ::mkdir((dir + "/folder").c_str(), 0700);
  // Each refused path must fail with status 103 and a message ending in the reason shown next to
  // it.
  const std::pair<std::string, std::string> refused[] = {
      {dir + "/pipe", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {dir + "/folder", "is a folder"},
  };
  for (const auto& r : refused) {
    try {
      vexo::util::calcFileCRC(r.first);
      ADD_FAILURE() << "no error for " << r.first;
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, 103);
      EXPECT_EQ(e.what(), "Failed to open file for CRC calc. '" + r.first + "' " + r.second + ".");
    }
  }
  writeFile(dir + "/crc", textData(5000, 10));
  // Reads fail after 100 bytes of a 5000-byte file, so the CRC reports "I/O error." with status
  // 103.
  detail::failReadsAfter(100, false);
  try {
    vexo::util::calcFileCRC(dir + "/crc");
    ADD_FAILURE() << "no error";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
    EXPECT_STREQ(e.what(), "I/O error.");
  }
}

}  // namespace
