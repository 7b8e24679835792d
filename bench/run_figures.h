// What a benchmark prints beside its times: the machine's load as `uptime` gives
// it, since times of one run compare with each other but the load says how far they can
// be trusted, and the process's own counts, which do not depend on the load.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string LoadAverage() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "load average unknown";
  char text[64] = {};
  std::snprintf(text, sizeof text, "load average %.2f, %.2f, %.2f", load[0], load[1], load[2]);
  return text;
}

inline rusage ProcessUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

// Pages the process has faulted in so far.
inline long MinorFaults() { return ProcessUsage().ru_minflt; }
