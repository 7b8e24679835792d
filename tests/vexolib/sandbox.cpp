/*
 * Builds one temporary folder per test process with home, cache, config, xdg, etc, run and tmp
 * below it, points HOME, the XDG variables and TMPDIR at those and the network configuration root
 * at "etc", so framework calls from the tests stay inside it. The folder lives in a function-local
 * static reached through sandbox(), and a namespace-scope initializer builds it before main. The
 * other helpers write, read, list and stat files, make work folders under the root, put the
 * framework's test settings back, and set an environment variable for one scope.
 */
#include "sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include "../common/temp_folder.h"
#include "vexolib/seams/platform_detail.h"
#include "vexolib/transport/tls_trust.h"

namespace vexotest {

namespace {

namespace fs = boost::filesystem;

// Removed when the process ends, by the test process only (not by a child it forked).
struct Sandbox {
  const TempFolder folder{"vexotest"};

  Sandbox() {
    // Mode 0700 leaves the subfolders to the owner alone.
    for (const char* sub : {"home", "cache", "config", "xdg", "etc", "run", "tmp"}) {
      ::mkdir(folder.Path(sub).c_str(), 0700);
    }
    // The last argument 1 replaces any value the test runner already had.
    setenv("HOME", folder.Path("home").c_str(), 1);
    setenv("XDG_CACHE_HOME", folder.Path("cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", folder.Path("xdg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.Path("run").c_str(), 1);
    setenv("TMPDIR", folder.Path("tmp").c_str(), 1);
    vexo::platform::detail::setNetworkConfigRoot(folder.Path("etc"));
  }
};

// A local static is built on the first call, so whichever runs first, sandboxRoot or the
// sandboxReady initializer, finds the folders and variables in place.
Sandbox& sandbox() {
  static Sandbox box;
  return box;
}

// Made before main, so that no framework call can run outside the sandbox.
const bool sandboxReady = !sandbox().folder.path().empty();

}  // namespace

const std::string& sandboxRoot() {
  (void)sandboxReady;
  return sandbox().folder.path();
}

// Any earlier folder of that name is removed first, so each call hands back an empty folder;
// create_directories also makes "work" on the first call.
std::string makeFolder(const std::string& name) {
  const fs::path folder = fs::path(sandboxRoot()) / "work" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

// The stream state is checked only after the write, so a failed open or a failed write both throw.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

// Binary mode reads the bytes unchanged, with no line-end translation.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because directory_iterator gives no fixed order; only the plain names are kept.
std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder), end; it != end; ++it) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// lstat reports a symbolic link itself, not its target; the mask keeps the permission, setuid,
// setgid and sticky bits and drops the file type.
unsigned int modeOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    throw std::runtime_error("cannot stat " + path);
  }
  return st.st_mode & 07777;
}

// Run from fixture TearDown, as in PatternReaders, so configuration overrides, failure settings
// and the CA file of one test do not reach the next.
void resetFramework() {
  namespace detail = vexo::platform::detail;
  detail::resetTracing();
  detail::resetConfigOptions();
  detail::resetFolderCache();
  detail::failWritesAfter(-1);
  detail::failReadsAfter(-1, false);
  vexo::transport_detail::setTrustedCaFile("");
  detail::throwAtNextFileAccess(nullptr);
}

// had_ keeps an unset variable apart from an empty one; a null value unsets the variable for the
// scope.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  old_ = old ? old : "";
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Puts back the earlier value, or removes the variable if it had none.
ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace vexotest
