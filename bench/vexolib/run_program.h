// A program run in a process of its own, timed from start to exit, with its peak resident
// memory and page faults from the kernel: the framework's benches set the framework beside
// other programs this way.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  long minorFaults = 0;
  bool ok = false;  // exited with 0
};

// argv[0] is the program's path.
inline Run runProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.minorFaults = usage.ru_minflt;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
