// How the program uses the C library's heap: one policy for the whole process, set where
// the process starts, and the memory of a large job given back when it ends.
#pragma once

// Fixes glibc's mmap and trim thresholds (mallopt(3)). Called once by main, and by the
// benchmarks that stand in for it, before Qt starts. Where the allocator refuses (under
// AddressSanitizer, or on a C library without them) it says so on stderr and the
// allocator's own defaults stay: false.
bool SetHeapPolicy();

// Gives the heap's free memory back to the system, at the end of a job that took much.
void ReturnFreeHeap();
