#include "marktally/common/heap_policy.h"

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A print job takes and gives back buffers of ten million bytes on every page, and a text
// import its rows on every file. Under glibc's moving defaults such blocks are mapped
// apart, or given back at the heap's end and trimmed off, and the next page or import
// grows the heap and faults the same memory in again. Fixed thresholds keep blocks under
// 32 MiB in the heap and up to 64 MiB of its free end, so the work reuses memory it
// already has; a job that took much gives it back at its end (ReturnFreeHeap).
constexpr int kMmapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 64 * 1024 * 1024;

}  // namespace

bool SetHeapPolicy() {
#ifdef __GLIBC__
  // Both are tried: each one set is still worth having.
  const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
  const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
  if (mmapSet && trimSet) return true;
  std::fprintf(stderr, "marktally: the heap keeps the allocator's own %s (mallopt refused)\n",
               mmapSet   ? "trim threshold"
               : trimSet ? "mmap threshold"
                         : "mmap and trim thresholds");
#else
  std::fprintf(stderr, "marktally: the heap keeps the allocator's own thresholds\n");
#endif
  return false;
}

void ReturnFreeHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
