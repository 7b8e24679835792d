// The shipped library's side of the file plumbing's seam: nothing happens between a path's
// check and its open, and the open is the system's.
#include <fcntl.h>

#include "vexolib/platform/fileio.h"

namespace vexo {
namespace fileio {
namespace priv {

void pathChecked(const std::string& /*path*/) {}

int openLookedAt(int dirHandle, const char* name, int flags) {
  return ::openat(dirHandle, name, flags);
}

}  // namespace priv
}  // namespace fileio
}  // namespace vexo
