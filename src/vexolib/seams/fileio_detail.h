// Seam of the file plumbing for the framework's own tests (built into the test library only).
#pragma once

#include <functional>
#include <string>

namespace vexo {
namespace fileio {
namespace detail {

// Runs `hook` with the path each time a path that was checked is about to be opened
// (fileio::priv::pathChecked), on the thread that checked it, so that a test can change what
// the path names just there. Empty: off.
void onPathChecked(std::function<void(const std::string&)> hook);

// Opens of the regular file named by `path` (fileio::openRegularFile and the readers built
// on it) fail with `error` once the file has been looked at, as the system refuses a file
// for its permissions, whoever runs the test. An error of 0: off.
void refuseOpensOf(const std::string& path, int error);

}  // namespace detail
}  // namespace fileio
}  // namespace vexo
