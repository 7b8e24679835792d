/*
 * Compresses a file into a kept temporary copy and inflates compressed ranges into one file. For a
 * large file with compression on and more than one worker, compression is handed to
 * deflateInBlocks; otherwise it streams through zlib here: init, one compressBlock per read, then
 * finishCompressor. Decompression runs every range through one inflate stream in order, caps the
 * total output, and swaps the result in only after it is complete. StreamGuard ends each stream if
 * a step throws.
 */
#include "vexolib/platform/compression.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/block_deflate.h"
#include "vexolib/platform/fileio.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/safe_paths.h"
#include "vexolib/platform/status.h"

namespace vexo {
namespace util {

namespace {

// Shared by every helper here: reads land in inBuffer, and zlib output goes into outBuffer before
// it is written.
constexpr int bufferSize = 32768;
unsigned char inBuffer[bufferSize];
unsigned char outBuffer[bufferSize];

const char compressFailure[] = "Error occurred while compressing data for transmission";

// An output file that is removed, unless kept, however its operation ends.
// Ends a zlib stream on every path. Ending one twice is harmless: zlib clears its state.
template <int (*end)(z_streamp)>
class StreamGuard {
 public:
  // Holds a reference, so the stream must outlive the guard.
  explicit StreamGuard(z_stream& stream) : stream_(stream) {}
  ~StreamGuard() { end(&stream_); }
  StreamGuard(const StreamGuard&) = delete;
  StreamGuard& operator=(const StreamGuard&) = delete;

 private:
  z_stream& stream_;
};

void writeCompressed(int handle, std::size_t length) {
  if (!fileio::writeAll(handle, outBuffer, length)) {
    throw outputWriteFailure();
  }
}

// Checked before the bytes are written: a small answer can inflate to any size.
void writeInflated(const z_stream& stream, std::uint64_t maxSize, int handle, std::size_t length,
                   const std::string& outputPath) {
  // total_out counts every byte inflated so far, so the cap covers all ranges together. With
  // maxSize 100000, chunks totalling 98304 pass, and the next 32768 bring it to 131072 and throw
  // before they are written.
  if (stream.total_out > maxSize) {
    throw VexoException(status::generalFailure, "Decompressed data of '" + outputPath +
                                                    "' is larger than the " +
                                                    std::to_string(maxSize) + " bytes allowed.");
  }
  if (!fileio::writeAll(handle, outBuffer, length)) {
    throw VexoException(status::generalFailure, "Failure in writing output file '" + outputPath + "'.");
  }
}

void initCompressor(z_stream& stream) {
  stream = z_stream();
  stream.zalloc = Z_NULL;
  stream.zfree = Z_NULL;
  stream.opaque = Z_NULL;
  // At level 0 the output is still a zlib stream, but it holds the data stored without
  // compression.
  const int level = platform::isCompressionEnabled() ? 9 : 0;
  const int rc = deflateInit(&stream, level);
  if (rc != Z_OK) {
    throw VexoException(status::compressionSetUpFailed, "Compressor returned " + std::to_string(rc) +
                                 " during initialization.");
  }
}

void compressBlock(z_stream& stream, int length, int handle) {
  stream.next_in = inBuffer;
  stream.avail_in = static_cast<uInt>(length);
  // Deflate stops when outBuffer fills, so it is called again until all of this chunk is consumed;
  // with Z_NO_FLUSH a pass may produce no bytes.
  while (stream.avail_in > 0) {
    stream.next_out = outBuffer;
    stream.avail_out = bufferSize;
    if (deflate(&stream, Z_NO_FLUSH) != Z_OK) {
      throw VexoException(status::compressionFailed, compressFailure);
    }
    writeCompressed(handle, bufferSize - stream.avail_out);
  }
}

void finishCompressor(z_stream& stream, int handle) {
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  // Z_OK under Z_FINISH means outBuffer filled with more pending, so the loop repeats until
  // Z_STREAM_END.
  for (;;) {
    stream.next_out = outBuffer;
    stream.avail_out = bufferSize;
    const int rc = deflate(&stream, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      throw VexoException(status::compressionFailed, compressFailure);
    }
    writeCompressed(handle, bufferSize - stream.avail_out);
    if (rc == Z_STREAM_END) {
      break;
    }
  }
  // Called here so a failure is reported; the guard's later call is covered by its own comment.
  if (deflateEnd(&stream) != Z_OK) {
    throw VexoException(status::compressionFailed, std::string(compressFailure) + " (end)");
  }
}

// Closes the finished copy and hands it to the caller.
std::pair<std::string, std::uint64_t> keepCompressed(fileio::TemporaryFile& output) {
  // keep() is reached only after a successful close and a size read from the finished file on
  // disk.
  if (!output.close()) {
    throw outputWriteFailure();
  }
  const std::uint64_t size = platform::fileSize(output.path());
  output.keep();
  return {output.path(), size};
}

void initDecompressor(z_stream& stream) {
  stream = z_stream();
  stream.zalloc = Z_NULL;
  stream.zfree = Z_NULL;
  stream.opaque = Z_NULL;
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  const int rc = inflateInit(&stream);
  if (rc != Z_OK) {
    throw VexoException(status::generalFailure, "Decompressor returned " + std::to_string(rc) +
                                 " during initialization");
  }
}

void decompressBlock(z_stream& stream, int length, std::uint64_t maxSize, int handle,
                     const std::string& outputPath) {
  if (length == 0) {
    return;
  }
  stream.next_in = inBuffer;
  stream.avail_in = static_cast<uInt>(length);
  // A full outBuffer may mean more output is pending, so inflate runs again; a partly filled one
  // ends the loop.
  do {
    stream.next_out = outBuffer;
    stream.avail_out = bufferSize;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR only means that call could make no progress, so it is not treated as an error.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      throw VexoException(status::generalFailure, "Error occurred during decompression (block): " +
                                   std::to_string(rc));
    }
    writeInflated(stream, maxSize, handle, bufferSize - stream.avail_out, outputPath);
  } while (stream.avail_out == 0);
  // Input left over means the stream reached its end inside this chunk; trailing bytes are
  // refused.
  if (stream.avail_in != 0) {
    throw VexoException(status::generalFailure,
                        "Compressed data of '" + outputPath + "' goes on after its end.");
  }
}

void finishDecompressor(z_stream& stream, std::uint64_t maxSize, int handle,
                        const std::string& outputPath) {
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  for (;;) {
    stream.next_out = outBuffer;
    stream.avail_out = bufferSize;
    // No new input is given, so Z_FINISH only drains output zlib still holds.
    const int rc = inflate(&stream, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      throw VexoException(status::generalFailure, "Error occurred during decompression (flush): " +
                                   std::to_string(rc));
    }
    const std::size_t produced = bufferSize - stream.avail_out;
    writeInflated(stream, maxSize, handle, produced, outputPath);
    if (rc == Z_STREAM_END) {
      break;
    }
    // A stream cut short: with no input left zlib can make no progress, and asking again
    // would never end.
    if (produced == 0) {
      throw VexoException(status::generalFailure, "Error occurred during decompression (flush): " +
                                   std::to_string(rc));
    }
  }
  // Checked here so a failure is reported; the guard calls inflateEnd again afterwards.
  const int rc = inflateEnd(&stream);
  if (rc != Z_OK) {
    throw VexoException(status::generalFailure, "Error occurred during decompression (end): " + std::to_string(rc));
  }
}

}  // namespace

// A refusedKind text wins; otherwise strerror is used; with error 0 and no kind, the message is
// just "Unable to open input file '<path>'.".
VexoException inputOpenFailure(const std::string& filePath, int error) {
  const std::string kind = fileio::refusedKind(error);
  const std::string cause = !kind.empty() ? " It " + kind + "."
                            : error != 0  ? " " + std::string(std::strerror(error)) + "."
                                          : std::string();
  return VexoException(status::fileOpenFailed,
                       "Unable to open input file '" + filePath + "'." + cause);
}

std::pair<std::string, std::uint64_t> readAndCompressFile(const std::string& filePath,
                                                          std::uint64_t fileSize) {
  struct stat info = {};
  // info comes from the open and picks the path; errno is read at once, before other calls can
  // change it.
  const fileio::FileHandle inputHandle = fileio::openRegularFile(filePath, info);
  if (!inputHandle.valid()) {
    throw inputOpenFailure(filePath, errno);
  }
  const int input = inputHandle.get();
  const unsigned workers = deflateWorkerCount();
  // info.st_size chooses the path, but both paths check the bytes read against the caller's
  // fileSize. With 4 workers, a file of 4194304 bytes or more goes to the block path.
  if (platform::isCompressionEnabled() && workers > 1 &&
      static_cast<std::uint64_t>(info.st_size) >= blockDeflateFrom) {
    fileio::TemporaryFile output;
    deflateInBlocks(input, filePath, fileSize, output.handle(), workers);
    return keepCompressed(output);
  }
  // The guard is made only after initCompressor succeeds, so deflateEnd never runs on a stream
  // that was not set up.
  z_stream stream;
  initCompressor(stream);
  StreamGuard<deflateEnd> streamGuard(stream);
  fileio::TemporaryFile output;
  std::uint64_t read = 0;
  for (;;) {
    const int n = platform::readFileHandle(input, inBuffer, bufferSize);
    if (n < 0) {
      throw inputReadFailure(filePath);
    }
    if (n == 0) {
      break;
    }
    read += static_cast<std::uint64_t>(n);
    // Before the bytes go in: a file that keeps growing would otherwise be read for ever.
    if (read > fileSize) {
      throw inputSizeChanged(filePath, fileSize);
    }
    compressBlock(stream, n, output.handle());
  }
  // Catches a file that shrank after its size was taken.
  if (read != fileSize) {
    throw inputSizeChanged(filePath, fileSize);
  }
  finishCompressor(stream, output.handle());
  return keepCompressed(output);
}

void decompressRangesIntoFile(const std::string& outputPath,
                              const std::vector<CompressedRange>& ranges, std::uint64_t maxSize) {
  // The result takes outputPath's place only through replace(), after every range has inflated and
  // been finished.
  fileio::AtomicFileWriter output(outputPath);
  if (!output.open()) {
    throw VexoException(status::fileOpenFailed, "Unable to open output file '" + outputPath + "'.");
  }
  z_stream stream;
  initDecompressor(stream);
  StreamGuard<inflateEnd> streamGuard(stream);
  // The ranges form one zlib stream in order, so a range may end partway through it.
  for (const CompressedRange& range : ranges) {
    // Each range seeks first, since ranges may share a handle at different offsets.
    if (!platform::seekFileHandleToOffset(range.handle, range.offset)) {
      throw VexoException(status::generalFailure, "I/O error.");
    }
    std::uint64_t remaining = range.length;
    while (remaining > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining, bufferSize));
      // A short read is an error, because the stream's bytes must arrive in full.
      if (fileio::readFull(range.handle, inBuffer, want) != want) {
        throw VexoException(status::generalFailure, "I/O error.");
      }
      // want is at most bufferSize (32768), so it fits in an int.
      decompressBlock(stream, static_cast<int>(want), maxSize, output.handle(), outputPath);
      remaining -= want;
    }
  }
  finishDecompressor(stream, maxSize, output.handle(), outputPath);
  // On disk before it takes the old file's place.
  if (!output.finish()) {
    throw VexoException(status::generalFailure,
                        "Failure in writing output file '" + outputPath + "'.");
  }
  if (!output.replace()) {
    throw VexoException(status::fileOpenFailed, "Unable to open output file '" + outputPath + "'.");
  }
}

void decompressFilesIntoFile(const std::string& outputPath,
                             const std::vector<std::string>& pieces, std::uint64_t maxSize) {
  // files keeps every handle open until decompression ends; ranges keeps only their raw numbers.
  std::vector<fileio::FileHandle> files;
  std::vector<CompressedRange> ranges;
  for (const std::string& piece : pieces) {
    // Each piece is taken whole, from offset 0 to the size read before it is opened.
    const std::uint64_t size = platform::fileSize(piece);
    files.emplace_back(platform::openBinaryReadOnlyFile(piece));
    if (!files.back().valid()) {
      throw VexoException(status::generalFailure, "Failed to open compressed file.");
    }
    ranges.push_back(CompressedRange{files.back().get(), 0, size});
  }
  decompressRangesIntoFile(outputPath, ranges, maxSize);
}

}  // namespace util
}  // namespace vexo
