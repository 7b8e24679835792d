// The shipped library's side of the file plumbing's seam: nothing happens between a path's
// check and its open.
#include "vexolib/platform/fileio.h"

namespace vexo {
namespace fileio {
namespace priv {

void pathChecked(const std::string& /*path*/) {}

}  // namespace priv
}  // namespace fileio
}  // namespace vexo
