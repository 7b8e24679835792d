// The machine's load as `uptime` gives it, printed beside a benchmark's ratios: times of
// the same run compare with each other, but the load says how far they can be trusted.
#pragma once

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
