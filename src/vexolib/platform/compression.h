// Compression of the files the framework sends and receives. The operations share static
// buffers: one at a time per process (a large file's blocks are deflated on threads of their
// own, with buffers of their own).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vexolib/platform/VexoException.h"

namespace vexo {
namespace util {

// Compresses the file into a new temporary file (one zlib stream, level 9, or level 0 when
// compression is switched off) and returns its path and size; the caller owns the file.
// fileSize is the size the caller took of the file: a file that reads as more or fewer bytes
// (it changed meanwhile) is VexoException 106. A large file at level 9 is deflated on every
// core the process may use (block_deflate.h); smaller ones come out byte for byte as zlib
// makes them. On failure no partial output is left behind. Only a regular file is opened, and
// without waiting: a FIFO's open would wait for a writer, a device be read for ever; they,
// a socket and a folder are the 105 of inputOpenFailure.
std::pair<std::string, std::uint64_t> readAndCompressFile(const std::string& filePath,
                                                          std::uint64_t fileSize);

// VexoException 105 "Unable to open input file '<path>'." for a file to be sent that could
// not be opened, and its cause from the errno that fileio::openRegularFile left: for a
// refusal by its kind " It is a folder." or " It is not a regular file.", else the system's
// words, as in " Permission denied.".
VexoException inputOpenFailure(const std::string& filePath, int error);

// length bytes at offset of an open file.
struct CompressedRange {
  int handle = -1;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Inflates the ranges, in order, as one zlib stream into outputPath. The result is written
// beside the target and renamed into place only when whole, so a failure leaves the old file
// as it was. More than maxSize bytes, or bytes after the end of the stream, are
// VexoException 103.
void decompressRangesIntoFile(const std::string& outputPath,
                              const std::vector<CompressedRange>& ranges, std::uint64_t maxSize);
// The same of whole files.
void decompressFilesIntoFile(const std::string& outputPath,
                             const std::vector<std::string>& pieces,
                             std::uint64_t maxSize = UINT64_MAX);

}  // namespace util
}  // namespace vexo
