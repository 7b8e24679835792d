#include "vexolib/platform/crc32.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <sys/stat.h>

#include <zlib.h>

#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/fileio.h"
#include "vexolib/platform/safe_paths.h"
#include "vexolib/platform/status.h"

namespace vexo {
namespace util {

namespace {

// Much larger than a stream buffer: with small reads the system calls, not the checksum,
// set the pace. The caller's, and no larger than the files read: a thread-local one would
// be set up (zeroed, or mapped and unmapped) with every thread of a folder scan.
constexpr std::size_t crcBufferSize = 256 * 1024;

}  // namespace

bool calcHandleCRC(int handle, std::uint64_t size, unsigned int& crc,
                   std::vector<unsigned char>& buffer) {
  uLong sum = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, crcBufferSize));
    if (buffer.size() < want) {
      buffer.resize(want);
    }
    if (fileio::readFull(handle, buffer.data(), want) != want) {
      return false;
    }
    sum = crc32(sum, buffer.data(), static_cast<uInt>(want));
    size -= want;
  }
  crc = static_cast<unsigned int>(sum);
  return true;
}

unsigned int calcFileCRC(const boost::filesystem::path& filePath) {
  struct stat info = {};
  const fileio::FileHandle input = fileio::openExistingRegularFile(filePath.string(), info);
  if (!input.valid()) {
    throw VexoException(status::generalFailure, "Failed to open file for CRC calc. '" +
                                                    filePath.string() + "' " +
                                                    fileio::whyNotOpened(errno) + ".");
  }
  unsigned int crc = 0;
  std::vector<unsigned char> buffer;
  if (!calcHandleCRC(input.get(), static_cast<std::uint64_t>(info.st_size), crc, buffer)) {
    throw VexoException(status::generalFailure, "I/O error.");
  }
  return crc;
}

}  // namespace util
}  // namespace vexo
