// The run of an outside tool: its exit status and all it printed, standard error with it
// when asked, and a hung command ended at its bound with what it printed so far.
#include "tests/common/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

TEST(RunCommandTest, AnswersTheExitStatusAndAllThatWasPrinted) {
  struct Case {
    const char* command;
    CommandErrors errors;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"printf 'a\\000b\\n'", CommandErrors::kApart, 0, std::string("a\0b\n", 4)},
      {"echo out; echo err >&2; exit 3", CommandErrors::kApart, 3, "out\n"},
      // Every command of a pipeline, not just the last one.
      {"echo err >&2 | echo out", CommandErrors::kWithOutput, 0, "err\nout\n"},
      {"head -c 100000 /dev/zero", CommandErrors::kApart, 0, std::string(100000, '\0')},
      {"cat", CommandErrors::kApart, 0, ""},  // nothing to wait for on standard input
      {"kill -9 $$", CommandErrors::kApart, -1, ""},
      {"/no/such/tool 2>/dev/null", CommandErrors::kApart, 127, ""},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand(c.command, c.errors);
    EXPECT_EQ(result.status, c.status) << c.command;
    // The pipeline's two lines may come in either order.
    std::string output = result.output;
    if (output == "out\nerr\n") output = "err\nout\n";
    EXPECT_EQ(output, c.output) << c.command;
  }
}

// Past the bound the command is ended with all it started, even a child that keeps the
// output open after the shell has gone; what it printed so far is kept.
TEST(RunCommandTest, EndsACommandThatRunsPastItsBound) {
  for (const char* command : {"echo started; sleep 60", "sleep 60 & echo started"}) {
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = RunCommand(command, CommandErrors::kApart, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 30) << command;
    EXPECT_EQ(result.status, -1) << command;
    EXPECT_EQ(result.output, "started\n") << command;
  }
}

}  // namespace
