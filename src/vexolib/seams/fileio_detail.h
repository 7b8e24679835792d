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

}  // namespace detail
}  // namespace fileio
}  // namespace vexo
