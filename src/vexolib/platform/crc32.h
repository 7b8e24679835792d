// CRC-32 of files. Any number may run at once, on any threads.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace vexo {
namespace util {

// The standard CRC-32 (that of zlib and PKZIP) of the whole file; VexoException 103, naming
// the file and why, for anything that is not a regular file once links are followed (never
// opened) or cannot be opened.
unsigned int calcFileCRC(const boost::filesystem::path& filePath);
// The same of the next `size` bytes of an open file; false when fewer can be read. Traces
// nothing, so any thread may call it. buffer: the caller's, kept across calls; it grows to
// the largest file read, up to 256 KiB.
bool calcHandleCRC(int handle, std::uint64_t size, unsigned int& crc,
                   std::vector<unsigned char>& buffer);

}  // namespace util
}  // namespace vexo
