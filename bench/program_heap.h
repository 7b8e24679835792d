// The benchmarks that stand in for the program start its heap as its main does, so that
// their figures are those a teacher meets. BENCH_HEAP_DEFAULTS=1 leaves the C library's
// defaults instead, to show what the policy is for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "marktally/common/heap_policy.h"

inline void StartProgramHeap() {
  const char* defaults = std::getenv("BENCH_HEAP_DEFAULTS");
  if (defaults && std::strcmp(defaults, "1") == 0) {
    std::fprintf(stderr, "BENCH_HEAP_DEFAULTS=1: the C library's own heap thresholds\n");
    return;
  }
  SetHeapPolicy();
}
