// A test's temporary folder: removed whatever the test left in it, never through a link,
// and only by the process that made it.
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/common/run_command.h"

namespace fs = std::filesystem;

namespace {

TEST(TempFolderTest, RemovesWhatATestLeftReadOnlyOrUnreadable) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::string path;
  {
    TempFolder folder("mt-helpers");
    path = folder.path();
    fs::create_directories(folder.Path("a/b"));
    std::ofstream(folder.Path("a/b/file")) << "x";
    ASSERT_EQ(::chmod(folder.Path("a/b").c_str(), 0500), 0);
    ASSERT_EQ(::chmod(folder.Path("a").c_str(), 0), 0);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// A link in the folder to a folder outside it: the link goes, what it leads to stays as it
// was, read-only as well.
TEST(TempFolderTest, NeverFollowsALinkOutOfTheFolder) {
  TempFolder outside("mt-helpers-outside");
  fs::create_directory(outside.Path("kept"));
  std::ofstream(outside.Path("kept/file")) << "x";
  ASSERT_EQ(::chmod(outside.Path("kept").c_str(), 0500), 0);
  std::string path;
  {
    TempFolder folder("mt-helpers");
    path = folder.path();
    fs::create_directory_symlink(outside.Path("kept"), folder.Path("link"));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(fs::exists(outside.Path("kept/file")));
  struct stat st {};
  ASSERT_EQ(::stat(outside.Path("kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0500u);
}

// A forked child that ends as a process does (static objects destroyed) leaves the folder
// to the test that made it.
TEST(TempFolderTest, OnlyTheProcessThatMadeItRemovesIt) {
  std::optional<TempFolder> folder;
  folder.emplace("mt-helpers");
  const std::string path = folder->path();
  const CommandResult child = RunInChild([&folder] {
    folder.reset();
    return std::string();
  });
  ASSERT_EQ(child.status, 0);
  EXPECT_TRUE(fs::is_directory(path));
  folder.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

}  // namespace
