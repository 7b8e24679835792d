// The local directory image on real folders of the sandbox: what a scan records, links and
// their cycles, the letter-case check, the disk changes made through the image, and the
// confinement of the server's relative paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include "../../common/bound_socket.h"
#include "sandbox.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/safe_paths.h"
#include "vexolib/seams/fileio_detail.h"
#include "vexolib/sync/DirImage.h"

namespace vexotest {
namespace {

namespace fs = boost::filesystem;
using vexo::DirProxy;
using vexo::PathInfo;

unsigned int crcOf(const std::string& bytes) {
  return static_cast<unsigned int>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                         static_cast<uInt>(bytes.size())));
}

class DirImageTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    root = makeFolder("image");
  }
  std::string at(const std::string& rel) const { return root + "/" + rel; }
  void symlinkTo(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), at(rel).c_str()), 0) << rel;
  }

  std::string root;
};

TEST_F(DirImageTest, KeysComeInByteOrderWithFileFactsAndFoldersWithout) {
  fs::create_directories(at("a"));
  writeFile(at("a.txt"), "alpha");
  writeFile(at("a/b.txt"), "beta!");
  writeFile(at("a b"), "");
  writeFile(at(".hidden"), "h");
  DirProxy image(root);
  EXPECT_EQ(image.getRelPaths(),
            (std::vector<std::string>{".hidden", "a", "a b", "a.txt", "a/b.txt"}));
  const PathInfo& folder = image.accessPathInfo("a");
  EXPECT_TRUE(folder.isDirectory);
  EXPECT_FALSE(folder.lastModified || folder.fileSize || folder.crc);
  const PathInfo& file = image.accessPathInfo("a/b.txt");
  EXPECT_FALSE(file.isDirectory);
  EXPECT_EQ(file.relPath, "a/b.txt");
  EXPECT_EQ(*file.fileSize, 5u);
  EXPECT_EQ(*file.crc, crcOf("beta!"));
  EXPECT_EQ(*file.lastModified, vexo::platform::getFileLastModifiedString(at("a/b.txt")));
  EXPECT_EQ(*image.accessPathInfo("a b").fileSize, 0u);
  EXPECT_THROW(image.accessPathInfo("absent"), std::logic_error);
}

TEST_F(DirImageTest, WithoutCrcOptionNoRecordHasACrc) {
  writeFile(at("x"), "1");
  vexo::platform::overrideBoolConfigOption("calcfilecrc", false);
  DirProxy image(root);
  EXPECT_FALSE(image.accessPathInfo("x").crc);
  EXPECT_TRUE(image.accessPathInfo("x").fileSize);
}

TEST_F(DirImageTest, MissingOrFileRootGivesAnEmptyImage) {
  writeFile(at("plain"), "x");
  EXPECT_TRUE(DirProxy(at("plain")).getRelPaths().empty());
  EXPECT_TRUE(DirProxy(at("nowhere")).getRelPaths().empty());
  EXPECT_FALSE(DirProxy(root).containsDuplicatePathsWhenLetterCaseIgnored());
}

TEST_F(DirImageTest, LinksInsideAreFollowedDanglingOnesSkippedAndCyclesNotEntered) {
  fs::create_directories(at("store"));
  writeFile(at("store/target.txt"), "target bytes");
  fs::create_directories(at("d/e"));
  writeFile(at("d/e/f"), "f");
  symlinkTo("store/target.txt", "file-link");
  symlinkTo(at("store"), "dir-link");
  symlinkTo(at("gone"), "dangling");
  // Both lead back up the tree: without the guard the walk would never end.
  symlinkTo("..", "d/e/up");
  symlinkTo(root, "d/root-link");
  DirProxy image(root);
  EXPECT_EQ(image.getRelPaths(),
            (std::vector<std::string>{"d", "d/e", "d/e/f", "dir-link", "dir-link/target.txt",
                                      "file-link", "store", "store/target.txt"}));
  EXPECT_TRUE(image.accessPathInfo("dir-link").isDirectory);
  EXPECT_EQ(*image.accessPathInfo("file-link").crc, crcOf("target bytes"));
  EXPECT_EQ(*image.accessPathInfo("file-link").fileSize, 12u);
}

// A folder reached by its path and through links is listed under each name, up to the bound
// of entries through links into one folder in one scan, each link of a chain of 40 (as many
// as the system follows) counting once; one link more ends the scan, the message naming the
// folder by its own path.
TEST_F(DirImageTest, AFolderIsListedUnderEveryLinkUpToTheBound) {
  fs::create_directories(at("shared/sub"));
  writeFile(at("shared/sub/f"), "f");
  fs::create_directories(at("links"));
  fs::create_directories(at("chain"));
  const unsigned chained = 40;
  std::vector<std::string> expected = {"chain", "links", "shared", "shared/sub", "shared/sub/f"};
  std::vector<std::string> links;
  for (unsigned i = 1; i <= chained; ++i) {
    links.push_back("chain/" + std::to_string(i));
    symlinkTo(i == 1 ? "../shared" : std::to_string(i - 1), links.back());
  }
  for (unsigned i = chained; i < DirProxy::maxEntriesThroughLinks; ++i) {
    links.push_back("links/" + std::to_string(i));
    symlinkTo("../shared", links.back());
  }
  for (const std::string& link : links) {
    for (const char* below : {"", "/sub", "/sub/f"}) {
      expected.push_back(link + below);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DirProxy(root).getRelPaths(), expected);

  symlinkTo("../shared/sub/..", "links/one-more");
  try {
    DirProxy image(root);
    FAIL() << "a folder was entered through links past the bound";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
    EXPECT_STREQ(e.what(),
                 "Folder 'shared' is reached through symbolic links more than 1000 times; a "
                 "folder linked that often cannot be synchronised.");
  }
}

// Local time as the environment's zone gives it when the scan is made, second by second
// across the zone's changes: the repeated autumn hour, the skipped spring one, and a summer
// time of one hour, whose two ends read alike in standard time. The zones are written out,
// so no zone data is needed.
TEST_F(DirImageTest, TimeTextsFollowTheZoneAcrossItsChanges) {
  struct Case {
    const char* rel;
    std::time_t utc;
    const char* central;   // CET-1CEST,M3.5.0,M10.5.0/3
    const char* oneHour;   // AAA0BBB,J100/1,J100/3: summer time 01:00-02:00 UTC on 10 April
  };
  const Case cases[] = {
      {"spring/before", 1616893199, "2021-03-28-0159-59", "2021-03-28-0059-59"},
      {"spring/after", 1616893200, "2021-03-28-0300-00", "2021-03-28-0100-00"},
      {"autumn/before", 1635641999, "2021-10-31-0259-59", "2021-10-31-0059-59"},
      {"autumn/after", 1635642000, "2021-10-31-0200-00", "2021-10-31-0100-00"},
      {"autumn/again", 1635645599, "2021-10-31-0259-59", "2021-10-31-0159-59"},
      {"autumn/a minute on", 1635642064, "2021-10-31-0201-04", "2021-10-31-0101-04"},
      {"hour/before", 1618014600, "2021-04-10-0230-00", "2021-04-10-0030-00"},
      {"hour/inside", 1618018200, "2021-04-10-0330-00", "2021-04-10-0230-00"},
      {"hour/after", 1618021800, "2021-04-10-0430-00", "2021-04-10-0230-00"},
  };
  for (const Case& c : cases) {
    fs::create_directories(fs::path(at(c.rel)).parent_path());
    writeFile(at(c.rel), c.rel);
    const struct timespec times[2] = {{c.utc, 0}, {c.utc, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at(c.rel).c_str(), times, 0), 0) << c.rel;
  }
  // The zone put back for the conversions after this test, however it ends.
  struct ZoneReread {
    ~ZoneReread() { ::tzset(); }
  } reread;
  for (const bool central : {true, false, true}) {
    const ScopedEnv zone("TZ", central ? "CET-1CEST,M3.5.0,M10.5.0/3" : "AAA0BBB,J100/1,J100/3");
    DirProxy image(root);
    for (const Case& c : cases) {
      EXPECT_EQ(*image.accessPathInfo(c.rel).lastModified, central ? c.central : c.oneHour)
          << c.rel;
    }
  }
}

// The server could give no order for a path that leads out of the folder without it being
// refused, so the folder would never finish a sync: such paths are not shown to it at all.
TEST_F(DirImageTest, LinksThatLeadOutOfTheFolderAreLeftOut) {
  const std::string outside = makeFolder("image-outside");
  writeFile(outside + "/target.txt", "target bytes");
  fs::create_directories(at("in"));
  writeFile(at("in/kept.txt"), "kept");
  symlinkTo(outside + "/target.txt", "file-out");
  symlinkTo(outside, "dir-out");
  symlinkTo("../image-outside", "in/relative-out");
  symlinkTo("/etc/passwd", "in/system-file");
  symlinkTo(".", "in/self");  // inside, and a cycle
  for (const bool crc : {true, false}) {
    vexo::platform::overrideBoolConfigOption("calcfilecrc", crc);
    EXPECT_EQ(DirProxy(root).getRelPaths(), (std::vector<std::string>{"in", "in/kept.txt"}))
        << "CRC " << crc;
  }
}

// Another process may change a link, or the place it leads to, between the link's check and
// the open of its target: the scan then reports what was checked, or nothing, and never
// what lies outside. The change is made at that very moment through the test seam.
TEST_F(DirImageTest, ALinkChangedAfterItsCheckShowsNothingFromOutside) {
  // Both outside files differ in size from the one inside; one also by its name.
  const std::string outside = makeFolder("image-swapped-to");
  writeFile(outside + "/secret.txt", "secret");
  writeFile(outside + "/target.txt", "secret");
  struct HookOff {
    ~HookOff() { vexo::fileio::detail::onPathChecked(nullptr); }
  } hookOff;
  enum class Outcome { checkedFile, checkedFolder, absent };
  const struct {
    const char* what;
    const char* link;
    const char* leadsTo;  // from the root
    const char* changed;  // from the root: the link itself or its target
    std::string nowLeadsTo;
    Outcome outcome;
  } rows[] = {
      {"file link turned to an outside file", "file-link", "store/target.txt", "file-link",
       outside + "/secret.txt", Outcome::checkedFile},
      {"file link turned to an outside folder", "file-link", "store/target.txt", "file-link",
       outside, Outcome::checkedFile},
      {"folder link turned to an outside folder", "dir-link", "store", "dir-link", outside,
       Outcome::checkedFolder},
      {"folder link turned to an outside file", "dir-link", "store", "dir-link",
       outside + "/secret.txt", Outcome::checkedFolder},
      {"checked target turned to a link outside", "file-link", "store/target.txt",
       "store/target.txt", outside + "/secret.txt", Outcome::absent},
      {"folder on the way turned to a link outside", "file-link", "store/target.txt", "store",
       outside, Outcome::absent},
  };
  for (const auto& row : rows) {
    for (const bool crc : {true, false}) {
      SCOPED_TRACE(std::string(row.what) + (crc ? ", with CRCs" : ", without CRCs"));
      vexo::platform::overrideBoolConfigOption("calcfilecrc", crc);
      const std::string tree = makeFolder("image-swapped");
      fs::create_directories(tree + "/store");
      writeFile(tree + "/store/target.txt", "target bytes");
      ASSERT_EQ(::symlink((tree + "/" + row.leadsTo).c_str(), (tree + "/" + row.link).c_str()),
                0);
      const std::string checked = tree + "/" + row.link;
      const std::string changed = tree + "/" + row.changed;
      std::atomic<int> swaps{0};
      vexo::fileio::detail::onPathChecked([&](const std::string& path) {
        if (path == checked && swaps++ == 0) {
          fs::remove_all(changed);
          fs::create_symlink(row.nowLeadsTo, changed);
        }
      });
      DirProxy image(tree);
      vexo::fileio::detail::onPathChecked(nullptr);
      EXPECT_EQ(swaps, 1) << "the link was checked once";

      const std::vector<std::string> paths = image.getRelPaths();
      for (const std::string& rel : paths) {
        EXPECT_EQ(rel.find("secret"), std::string::npos) << rel;
        const PathInfo& info = image.accessPathInfo(rel);
        if (!info.isDirectory) {
          EXPECT_EQ(*info.fileSize, 12u) << rel;
          EXPECT_EQ(info.crc.value_or(0), crc ? crcOf("target bytes") : 0u) << rel;
        }
      }
      const bool listed = std::find(paths.begin(), paths.end(), row.link) != paths.end();
      switch (row.outcome) {
        case Outcome::checkedFile:
          ASSERT_TRUE(listed);
          EXPECT_FALSE(image.accessPathInfo(row.link).isDirectory);
          break;
        case Outcome::checkedFolder:
          ASSERT_TRUE(listed);
          EXPECT_TRUE(image.accessPathInfo(row.link).isDirectory);
          EXPECT_NE(std::find(paths.begin(), paths.end(), std::string(row.link) + "/target.txt"),
                    paths.end());
          break;
        case Outcome::absent:
          EXPECT_FALSE(listed);
          break;
      }
    }
  }
}

// Opening a FIFO for its CRC waits for a writer that never comes; a socket cannot be opened
// at all. Neither is a file the server can hold, so the scan leaves them out unopened.
TEST_F(DirImageTest, PipesSocketsAndLinksToThemAreLeftOutUnopened) {
  fs::create_directories(at("sub"));
  writeFile(at("sub/real.txt"), "real");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(at("sub/pipe").c_str(), 0600), 0);
  symlinkTo("pipe", "pipe-link");
  const BoundSocket listener(at("sub/socket"));
  ASSERT_TRUE(listener.bound());
  for (const bool crc : {true, false}) {
    vexo::platform::overrideBoolConfigOption("calcfilecrc", crc);
    EXPECT_EQ(DirProxy(root).getRelPaths(), (std::vector<std::string>{"sub", "sub/real.txt"}))
        << "CRC " << crc;
  }
}

TEST_F(DirImageTest, LetterCaseDuplicatesAreFoundAnywhereInThePath) {
  const struct {
    std::vector<std::string> files;
    bool duplicate;
  } cases[] = {
      {{"Report.txt", "report.TXT"}, true},
      {{"Notes/Week1.txt", "notes/week1.TXT"}, true},
      {{"Notes/a", "notes/b"}, true},
      {{"Photo.JPG", "photo2.jpg"}, false},
  };
  for (const auto& c : cases) {
    const std::string folder = makeFolder("case");
    for (const std::string& f : c.files) {
      fs::create_directories(fs::path(folder + "/" + f).parent_path());
      writeFile(folder + "/" + f, f);
    }
    EXPECT_EQ(DirProxy(folder).containsDuplicatePathsWhenLetterCaseIgnored(), c.duplicate)
        << c.files[0] << " " << c.files[1];
  }
}

TEST_F(DirImageTest, FilesOfTwoGibibytesOrMoreAreRefusedBeforeTheyAreRead) {
  {
    std::ofstream big(at("big.bin"), std::ios::binary);
  }
  // Sparse: no disk space, and the refusal must come before any CRC reading.
  ASSERT_EQ(::truncate(at("big.bin").c_str(), 0x80000000LL), 0);
  try {
    DirProxy image(root);
    FAIL() << "a 2 GiB file was accepted";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
    EXPECT_NE(std::string(e.what()).find("big.bin"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("2 GiB"), std::string::npos) << e.what();
  }
  ASSERT_EQ(::truncate(at("big.bin").c_str(), 0x7fffffffLL), 0);
  vexo::platform::overrideBoolConfigOption("calcfilecrc", false);
  EXPECT_EQ(*DirProxy(root).accessPathInfo("big.bin").fileSize, 0x7fffffffu);
}

// Folders are listed on several threads, and past a bound the thread that finds a folder
// lists it itself: a tree wider than that bound and one deeper than a few levels come out
// whole, and a refusal deep in one branch still ends the scan.
TEST_F(DirImageTest, AWideAndDeepTreeIsImagedWholeAndAFailureAnywhereEndsTheScan) {
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    const std::string folder = "w" + std::to_string(i);
    fs::create_directories(at(folder));
    writeFile(at(folder + "/f"), folder);
    expected.push_back(folder);
    expected.push_back(folder + "/f");
  }
  std::string deep = "deep";
  for (int level = 0; level < 40; ++level) {
    fs::create_directories(at(deep));
    writeFile(at(deep + "/leaf"), deep);
    expected.push_back(deep);
    expected.push_back(deep + "/leaf");
    deep += "/d";
  }
  std::sort(expected.begin(), expected.end());
  for (const bool crc : {true, false}) {
    vexo::platform::overrideBoolConfigOption("calcfilecrc", crc);
    DirProxy image(root);
    EXPECT_EQ(image.getRelPaths(), expected) << "CRC " << crc;
    if (crc) {
      EXPECT_EQ(*image.accessPathInfo("w149/f").crc, crcOf("w149"));
      EXPECT_EQ(*image.accessPathInfo("deep/d/d/leaf").crc, crcOf("deep/d/d"));
    }
  }
  for (const std::string where : {"w77", "deep/d/d/d/d/d/d/d/d/d/d/d"}) {
    SCOPED_TRACE(where);
    { std::ofstream big(at(where + "/big.bin"), std::ios::binary); }
    ASSERT_EQ(::truncate(at(where + "/big.bin").c_str(), 0x80000000LL), 0);
    EXPECT_THROW(DirProxy image(root), vexo::VexoException);
    fs::remove(at(where + "/big.bin"));
  }
}

TEST_F(DirImageTest, AnUnreadableFolderFailsTheScan) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads every folder";
  }
  fs::create_directories(at("locked"));
  ::chmod(at("locked").c_str(), 0);
  EXPECT_THROW(DirProxy image(root), fs::filesystem_error);
  ::chmod(at("locked").c_str(), 0700);
}

TEST_F(DirImageTest, MkdirAndDeleteChangeTheDiskButNotTheImage) {
  const std::string outside = makeFolder("image-kept");
  writeFile(outside + "/keep.txt", "keep");
  fs::create_directories(at("tree/sub"));
  writeFile(at("tree/sub/x"), "x");
  symlinkTo(outside, "link");
  DirProxy image(root);
  const std::vector<std::string> before = image.getRelPaths();

  image.mkdirAtRelPath("new");
  image.mkdirAtRelPath("new");
  EXPECT_TRUE(fs::is_directory(at("new")));
  writeFile(at("afile"), "f");
  EXPECT_THROW(image.mkdirAtRelPath("afile"), fs::filesystem_error);
  EXPECT_THROW(image.mkdirAtRelPath("no/parent"), fs::filesystem_error);

  image.deleteAtRelPath("tree");
  image.deleteAtRelPath("missing");
  image.deleteAtRelPath("link");
  EXPECT_FALSE(fs::exists(at("tree")));
  EXPECT_FALSE(fs::symlink_status(at("link")).type() == fs::symlink_file);
  EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
  EXPECT_THROW(image.deleteAtRelPath(""), vexo::VexoException);
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(image.getRelPaths(), before);
}

TEST_F(DirImageTest, ServerPathsAreConfinedToTheFolder) {
  const std::string outside = makeFolder("image-elsewhere");
  fs::create_directories(at("in/deep"));
  symlinkTo(outside, "out");
  symlinkTo("in/deep", "inner");
  symlinkTo("/etc/passwd", "passwd");
  const struct {
    const char* relPath;
    bool accepted;
  } cases[] = {
      {"a.txt", true},           {"in/deep/new.txt", true}, {"inner/x", true},
      {"not/yet/there", true},   {"", false},               {"/etc/x", false},
      {"../x", false},           {"a/../../b", false},      {"in/..", false},
      {".", false},              {"in/./x", true},         {"out", false},
      {"out/x", false},          {"passwd", false},
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_EQ(vexo::fileio::confinedPath(root, c.relPath),
                (fs::path(root) / c.relPath).lexically_normal())
          << c.relPath;
    } else {
      try {
        vexo::fileio::confinedPath(root, c.relPath);
        ADD_FAILURE() << "accepted '" << c.relPath << "'";
      } catch (const vexo::VexoException& e) {
        EXPECT_EQ(e.statusCode, 103) << c.relPath;
      }
    }
  }
}

}  // namespace
}  // namespace vexotest
