// The test build's side of the file plumbing's seam: a test's hook between a path's check and
// its open, and a path whose opens are refused.
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "vexolib/platform/fileio.h"
#include "vexolib/seams/fileio_detail.h"

namespace vexo {
namespace fileio {

namespace {

// Called from every thread of a folder scan.
std::mutex& hookMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::function<void(const std::string&)>& checkedHook() {
  static std::function<void(const std::string&)>* hook =
      new std::function<void(const std::string&)>;
  return *hook;
}

struct Refusal {
  std::string path;
  int error = 0;
};

Refusal& refusal() {
  static Refusal* refused = new Refusal;
  return *refused;
}

// Read first, so that the scan's benchmarks open files without taking the lock.
std::atomic<bool> refusing{false};

}  // namespace

namespace priv {

int openLookedAt(int dirHandle, const char* name, int flags) {
  int error = 0;
  if (refusing.load()) {
    std::lock_guard<std::mutex> lock(hookMutex());
    if (refusal().error != 0 && dirHandle == AT_FDCWD && refusal().path == name) {
      error = refusal().error;
    }
  }
  if (error != 0) {
    errno = error;
    return -1;
  }
  return ::openat(dirHandle, name, flags);
}

void pathChecked(const std::string& path) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook = checkedHook();
  }
  if (hook) {
    hook(path);
  }
}

}  // namespace priv

namespace detail {

void onPathChecked(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex());
  checkedHook() = std::move(hook);
}

void refuseOpensOf(const std::string& path, int error) {
  std::lock_guard<std::mutex> lock(hookMutex());
  refusal().path = error != 0 ? path : std::string();
  refusal().error = error;
  refusing.store(error != 0);
}

}  // namespace detail

}  // namespace fileio
}  // namespace vexo
