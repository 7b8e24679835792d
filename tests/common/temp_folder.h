// A private folder for a test's files, made under TMPDIR (or /tmp) and removed with all it
// holds when the object goes. Header only, with nothing of the program, so that every test
// folder may use it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

class TempFolder {
 public:
  // The folder is named prefix and six random characters ("mt-document-a1B2c3"). Throws
  // when it cannot be made, which fails the test that wanted it.
  explicit TempFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  // A child forked by the test leaves the folder to the test.
  ~TempFolder() { Release(); }
  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), owner_(other.owner_) {
    other.path_.clear();
  }
  TempFolder& operator=(TempFolder&& other) noexcept {
    if (this != &other) {
      Release();
      path_ = std::move(other.path_);
      owner_ = other.owner_;
      other.path_.clear();
    }
    return *this;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  void Release() {
    if (!path_.empty() && ::getpid() == owner_) Remove(path_);
    path_.clear();
  }
  // Folders a test left read-only or unreadable are opened up first; a link is removed,
  // never followed.
  static void Remove(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (std::filesystem::symlink_status(folder, ignored).type() ==
        std::filesystem::file_type::directory)
      OpenUp(folder);
    std::filesystem::remove_all(folder, ignored);
  }
  static void OpenUp(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator entry(folder, ignored), end; entry != end;
         entry.increment(ignored)) {
      if (entry->symlink_status(ignored).type() == fs::file_type::directory) OpenUp(entry->path());
    }
  }

  std::string path_;
  pid_t owner_ = ::getpid();
};
