// The test build's side of the file plumbing's seam: a test's hook between a path's check and
// its open.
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

}  // namespace

namespace priv {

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

}  // namespace detail

}  // namespace fileio
}  // namespace vexo
