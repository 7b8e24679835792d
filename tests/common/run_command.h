// A command run through the shell and all it prints, for tests that check what the program
// wrote with an outside tool (Python, xmllint, pdftotext, nm), and a piece of a test run in
// a child process, both within a bound. Header only, with nothing of the program, so that
// every test folder may use it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

extern char** environ;

struct CommandResult {
  // The exit status; -1 when the command could not start, was ended by a signal or ran
  // past its bound.
  int status = -1;
  std::string output;
};

// Whether standard error is read with the output or left to the test's own.
enum class CommandErrors { kApart, kWithOutput };

// A hung tool fails its test with what it printed, well before the test runner's own limit.
constexpr int kCommandSeconds = 300;

namespace command_detail {

// Reads what the child writes to readEnd until it closes it, then waits for the child's
// end, all within the bound; past it the child's process group is killed. Closes readEnd.
inline CommandResult Collect(pid_t child, int readEnd, int seconds, const std::string& what) {
  CommandResult result;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  const auto millisLeft = [&deadline] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  };
  bool late = false;
  char chunk[4096] = {};
  for (;;) {
    const auto left = millisLeft();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd readable{readEnd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      late = ready == 0;
      break;
    }
    const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(chunk, static_cast<size_t>(n));
  }
  ::close(readEnd);

  // A child may close its output and go on; its end is waited for within the same bound.
  int raw = 0;
  while (!late) {
    const pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done == child) {
      result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      return result;
    }
    if (done < 0 && errno != EINTR) return result;
    if (millisLeft() > 0) {
      ::usleep(2000);
    } else {
      late = true;
    }
  }
  std::fprintf(stderr, "still running after %d s, ended: %s\n", seconds, what.c_str());
  ::kill(-child, SIGKILL);
  while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace command_detail

inline CommandResult RunCommand(const std::string& command,
                                CommandErrors errors = CommandErrors::kApart,
                                int seconds = kCommandSeconds) {
  int pipeEnds[2] = {-1, -1};
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return CommandResult();
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  if (errors == CommandErrors::kWithOutput)
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  // A group of its own, so that a pipeline that runs past the bound is ended whole.
  posix_spawnattr_t attributes{};
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string shell = "/bin/sh", option = "-c", text = command;
  char* argv[] = {&shell[0], &option[0], &text[0], nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return CommandResult();
  }
  return command_detail::Collect(child, pipeEnds[0], seconds, command);
}

// The text that work returns when run in a forked copy of this process, under the same
// bound: for code that might wait or read for ever, which must fail its test, not hang it.
// The child ends with _exit, so nothing of the test's own runs twice.
template <typename Work>
CommandResult RunInChild(Work&& work, int seconds = kCommandSeconds) {
  int pipeEnds[2] = {-1, -1};
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return CommandResult();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return CommandResult();
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::close(pipeEnds[0]);
    const std::string out = work();
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = ::write(pipeEnds[1], out.data() + at, out.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::setpgid(child, child);  // also here, so the group stands before any kill
  ::close(pipeEnds[1]);
  return command_detail::Collect(child, pipeEnds[0], seconds, "a child of the test");
}

// One word of a shell command, whatever it holds.
inline std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

