// The patch commands on real trees: a patch directory with every line kind applied and
// validated, CRC checks, times and execute bits; traversal through plan paths and links,
// and new trees that overlap the old tree or the patch directory, refused with the old tree
// intact; the flags, setters and printed results.
#include "vexolib/patch/PatchCommand.h"

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/crc.hpp>
#include <boost/filesystem.hpp>
#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "../../common/bound_socket.h"
#include "patch_fixture.h"
#include "sandbox.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/platform.h"

namespace vexotest {
namespace {

namespace fs = boost::filesystem;
using vexo::ApplyPatchDirCommand;
using vexo::ApplyPatchFileCommand;
using vexo::ValidatePatchDirCommand;

// The CRC-32 of the plan, computed apart from the framework's own.
std::string crcOf(const std::string& bytes) {
  // Returns the CRC-32 as an unsigned decimal string, the form the plan's CRC pieces take. Because
  // it is computed here with Boost rather than by the code under test, the two sides must agree on
  // the hash for any plan below to pass.
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return std::to_string(crc.checksum());
}

// Two full times in the plan's year-month-day-hourminute-second form. They differ so that each
// modified-time check shows which plan line set it, and each must round-trip exactly through
// getFileLastModifiedString.
const char stamp1[] = "2021-03-04-0506-07";
const char stamp2[] = "2019-11-30-2359-58";

// The result of running some work. Code 0 with an empty message means nothing was thrown, which is
// why success is asserted as an empty message.
struct Outcome {
  int code = 0;  // -1: some other exception
  std::string message;
};

template <typename Work>
Outcome outcomeOf(Work work) {
  // The VexoException handler comes first, so its statusCode is kept rather than turned into -1.
  // Exceptions of any other type leave this function.
  Outcome outcome;
  try {
    work();
  } catch (const vexo::VexoException& e) {
    outcome.code = e.statusCode;
    outcome.message = e.what();
  } catch (const std::exception& e) {
    outcome.code = -1;
    outcome.message = e.what();
  }
  return outcome;
}

// Each test gets a fresh folder holding an old tree and a patch directory with a data file and a
// bsdiff patch. The new-tree path is not created by SetUp, so tests that need a prior build make
// it themselves.
class PatchDirTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    root_ = makeFolder("patchdir");
    old_ = root_ + "/old";
    patch_ = root_ + "/patch";
    new_ = root_ + "/new";
    fs::create_directories(old_ + "/bin");
    fs::create_directories(patch_ + "/data");
    fs::create_directories(patch_ + "/patches");
    // newCore_ is built from oldCore_ by edited, and the patch file below is diffed between
    // exactly these two byte strings.
    oldCore_ = randomBytes(200000, 21);
    newCore_ = edited(oldCore_, 22, 50);
    writeFile(old_ + "/readme.txt", "Marks are final on Friday.\n");
    writeFile(old_ + "/bin/tool", "#!/bin/sh\necho grades\n");
    writeFile(old_ + "/core.bin", oldCore_);
    writeFile(old_ + "/empty", "");
    writeFile(patch_ + "/data/notes.txt", "New notes for teachers.\n");
    // The diff target is written beside the trees rather than inside old or patch, so it is a file
    // of neither and only feeds the diff.
    writeFile(root_ + "/core.new", newCore_);
    // This bsdiff output is the patch file that fullPlan's patchfile line names as
    // patches/core.bsdiff and checks by its CRC.
    debianBsdiff(old_ + "/core.bin", root_ + "/core.new", patch_ + "/patches/core.bsdiff");
  }

  // A plan with one line of every kind, for the fixture trees.
  std::string fullPlan() const {
    // Every CRC is computed from the files as they are when this is called, so the plan matches
    // the fixture. Lines end in CRLF and the version is 1.1, while other tests write LF plans with
    // version 1.0.
    const std::string patchBytes = readFile(patch_ + "/patches/core.bsdiff");
    // Pieces by kind are as follows. dir is target|time. copyfile is
    // target|time|source|crc|executable. createfile is target|time|crc|data file|executable.
    // patchfile is target|result crc|time|source|source crc|patch|patch crc|executable. The dir
    // line for docs/more comes before the docs files, which gives them their parent folder, and
    // docs/empty carries a date with no time of day.
    return std::string("version=1.1\r\n") +
           "dir|bin|" + stamp1 + "\r\n" +
           "dir|docs/more|" + stamp2 + "\r\n" +
           "copyfile|readme.txt|" + stamp1 + "|readme.txt|" +
           crcOf(readFile(old_ + "/readme.txt")) + "\r\n" +
           "copyfile|bin/tool|" + stamp2 + "|bin/tool|" +
           crcOf(readFile(old_ + "/bin/tool")) + "|yes\r\n" +
           "copyfile|docs/empty|2020-01-01|empty|0\r\n" +
           "createfile|docs/notes.txt|" + stamp1 + "|" +
           crcOf(readFile(patch_ + "/data/notes.txt")) + "|data/notes.txt|no\r\n" +
           "patchfile|bin/core.bin|" + crcOf(newCore_) + "|" + stamp2 + "|core.bin|" +
           crcOf(oldCore_) + "|patches/core.bsdiff|" + crcOf(patchBytes) + "|1\r\n";
  }

  // The plan always lives as patch.plan in the patch directory, the name the error messages
  // report.
  void writePlan(const std::string& text) const { writeFile(patch_ + "/patch.plan", text); }

  Outcome applyDir(const std::string& patch, const std::string& oldTree,
                   const std::string& newTree) const {
    // Capturing by reference is sound because outcomeOf runs the lambda before it returns.
    return outcomeOf([&] {
      // A fresh command per call, so no path set by an earlier call carries over.
      std::shared_ptr<ApplyPatchDirCommand> command = ApplyPatchDirCommand::make();
      command->setPatchPath(patch.c_str());
      command->setOldPath(oldTree.c_str());
      command->setNewPath(newTree.c_str());
      command->execute();
    });
  }
  Outcome applyDir() const { return applyDir(patch_, old_, new_); }

  Outcome validateDir(const std::string& patch) const {
    // Validation is given only the patch path. Its old and new paths stay at the "." defaults
    // checked in FlagsSettersAndPrintedResults.
    return outcomeOf([&] {
      std::shared_ptr<ValidatePatchDirCommand> command = ValidatePatchDirCommand::make();
      command->setPatchPath(patch.c_str());
      command->execute();
    });
  }

  // Every file of the old tree as it was set up.
  void expectOldTreeIntact() const {
    // This also checks the patch directory's data file, so a refused run is shown to have written
    // into neither input.
    EXPECT_EQ(readFile(old_ + "/readme.txt"), "Marks are final on Friday.\n");
    EXPECT_EQ(readFile(old_ + "/bin/tool"), "#!/bin/sh\necho grades\n");
    EXPECT_TRUE(readFile(old_ + "/core.bin") == oldCore_);
    EXPECT_EQ(readFile(patch_ + "/data/notes.txt"), "New notes for teachers.\n");
  }

  std::string root_, old_, patch_, new_;
  std::string oldCore_, newCore_;
};

TEST_F(PatchDirTest, EveryLineKindBuildsTheNewTree) {
  writePlan(fullPlan());
  // Whatever was in the new tree before goes.
  fs::create_directories(new_ + "/stale/deeper");
  writeFile(new_ + "/stale/deeper/file", "old build");

  const Outcome outcome = applyDir();
  // ASSERT stops the test here, since every later check depends on a successful build.
  ASSERT_EQ(outcome.message, "");
  // "stale" is absent from the listing, so the earlier content of the new tree was removed.
  EXPECT_EQ(listFolder(new_), (std::vector<std::string>{"bin", "docs", "readme.txt"}));
  EXPECT_EQ(listFolder(new_ + "/bin"), (std::vector<std::string>{"core.bin", "tool"}));
  EXPECT_EQ(listFolder(new_ + "/docs"),
            (std::vector<std::string>{"empty", "more", "notes.txt"}));
  EXPECT_EQ(readFile(new_ + "/readme.txt"), "Marks are final on Friday.\n");
  EXPECT_EQ(readFile(new_ + "/bin/tool"), "#!/bin/sh\necho grades\n");
  EXPECT_EQ(readFile(new_ + "/docs/empty"), "");
  EXPECT_EQ(readFile(new_ + "/docs/notes.txt"), "New notes for teachers.\n");
  EXPECT_TRUE(readFile(new_ + "/bin/core.bin") == newCore_);

  // Execute bits for "yes" and "1", none for "no" and no piece.
  EXPECT_EQ(modeOf(new_ + "/bin/tool") & 0777, 0711u);
  // Masking with 0777 compares only permission bits. The patched core.bin gets 0711 from its piece
  // "1", just as bin/tool does from "yes".
  EXPECT_EQ(modeOf(new_ + "/bin/core.bin") & 0777, 0711u);
  EXPECT_EQ(modeOf(new_ + "/docs/notes.txt") & 0777, 0600u);
  EXPECT_EQ(modeOf(new_ + "/readme.txt") & 0777, 0600u);

  namespace platform = vexo::platform;
  // Times come back in the exact string form the plan gave, for files and for the docs/more folder
  // alike.
  EXPECT_EQ(platform::getFileLastModifiedString(new_ + "/readme.txt"), stamp1);
  EXPECT_EQ(platform::getFileLastModifiedString(new_ + "/bin/tool"), stamp2);
  EXPECT_EQ(platform::getFileLastModifiedString(new_ + "/docs/notes.txt"), stamp1);
  EXPECT_EQ(platform::getFileLastModifiedString(new_ + "/bin/core.bin"), stamp2);
  EXPECT_EQ(platform::getFileLastModifiedString(new_ + "/docs/more"), stamp2);
  // A date alone leaves the time the copy got.
  EXPECT_NE(platform::getFileLastModifiedString(new_ + "/docs/empty").substr(0, 10),
            "2020-01-01");
  expectOldTreeIntact();

  // The same patch directory validates, and validation touches nothing.
  fs::remove_all(new_);
  EXPECT_EQ(validateDir(patch_).message, "");
  EXPECT_FALSE(fs::exists(new_));
}

TEST_F(PatchDirTest, AnOldTreeThatIsTheNewOneIsRefused) {
  writePlan(fullPlan());
  fs::create_directories(root_ + "/outer/inner");
  // Each row names a new path that equals, holds or lies inside the old tree or the patch
  // directory. "old/bin/../" and the trailing slash on root check that differently spelled paths
  // are compared as the same place.
  const struct {
    const char* name;
    std::string patch, oldTree, newTree;
  } rows[] = {
      {"new is old", patch_, old_, old_},
      {"new is old, spelt otherwise", patch_, old_, old_ + "/bin/../"},
      {"new holds old", patch_, old_, root_},
      {"new inside old", patch_, old_, old_ + "/newer"},
      {"new is the patch", patch_, old_, patch_},
      {"new holds the patch", patch_, old_, root_ + "/"},
      {"new inside the patch", patch_, old_, patch_ + "/data/out"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = applyDir(row.patch, row.oldTree, row.newTree);
    // Every row must fail with 103 before anything is written, which the intact-tree check and the
    // existence checks after the loop confirm.
    EXPECT_EQ(outcome.code, 103);
    // rfind from position 0 can only match at the start, so this is a prefix test. The message
    // goes on with a path.
    EXPECT_EQ(outcome.message.rfind("New folder overlaps the old or patch folder: ", 0), 0u);
    expectOldTreeIntact();
  }
  // Neither nested new path may have been created by a refused run.
  EXPECT_FALSE(fs::exists(old_ + "/newer"));
  EXPECT_FALSE(fs::exists(patch_ + "/data/out"));

  // A link to the old tree is the old tree.
  fs::create_directory_symlink(old_, root_ + "/old-link");
  // The link path itself lies outside both trees, so only resolving it reveals the overlap.
  EXPECT_EQ(applyDir(patch_, old_, root_ + "/old-link").code, 103);
  expectOldTreeIntact();
}

TEST_F(PatchDirTest, PathsThatLeaveTheirTreeAreRefusedBeforeAnythingChanges) {
  // A file outside every tree, to show that no plan line can read or write it.
  fs::create_directories(root_ + "/outside");
  writeFile(root_ + "/outside/secret", "not for the patch");
  fs::create_directories(new_);
  writeFile(new_ + "/marker", "the previous build");
  // Links in the patch directory and the old tree that lead out of them, and one that
  // stays inside.
  fs::create_symlink(root_ + "/outside/secret", patch_ + "/data/leak");
  // leak points from the patch data folder to a file outside, and escape is a folder link out of
  // the old tree. readme-link, made next, resolves through bin/.. back to old/readme.txt inside
  // the tree.
  fs::create_directory_symlink(root_ + "/outside", old_ + "/escape");
  fs::create_symlink("../readme.txt", old_ + "/bin/readme-link");
  const std::string secretCrc = crcOf("not for the patch");
  const std::string t = stamp1;

  // Each line leaves its tree a different way: a target climbing out of the new tree, an old
  // source climbing out, a data file and an old source reached through links, and a patch file
  // climbing out.
  const std::string lines[] = {
      "copyfile|../outside/new|" + t + "|readme.txt|1",
      "copyfile|x|" + t + "|../outside/secret|" + secretCrc,
      "createfile|x|" + t + "|" + secretCrc + "|data/leak",
      "copyfile|x|" + t + "|escape/secret|" + secretCrc,
      "patchfile|x|1|" + t + "|core.bin|2|../outside/secret|" + secretCrc,
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // The valid dir line ahead of the bad one shows the refusal comes before any line is carried
    // out, since new_ would otherwise gain "a".
    writePlan("version=1.0\ndir|a|" + t + "\n" + line + "\n");
    const Outcome outcome = applyDir();
    EXPECT_EQ(outcome.code, 126);
    EXPECT_EQ(outcome.message, "Unsafe path in patch plan line: " + line);
    EXPECT_EQ(listFolder(new_), std::vector<std::string>{"marker"});
    expectOldTreeIntact();
  }
  // Nothing appeared next to secret, so the ../outside/new target was never written.
  EXPECT_EQ(listFolder(root_ + "/outside"), std::vector<std::string>{"secret"});

  // Validation refuses what it reads, and the plan's own syntax.
  writePlan("version=1.0\ncreatefile|x|" + t + "|" + secretCrc + "|data/leak\n");
  EXPECT_EQ(validateDir(patch_).code, 126);
  // An absolute target is refused from the plan text alone, whereas the escape through data/leak
  // just above can only be seen by following the link on disk.
  writePlan("version=1.0\ncopyfile|/x|" + t + "|readme.txt|1\n");
  EXPECT_EQ(validateDir(patch_).code, 126);

  // A link that stays inside its tree is followed.
  const std::string readmeCrc = crcOf(readFile(old_ + "/readme.txt"));
  // The link sits in bin but resolves inside the old tree, so this copy succeeds and carries the
  // readme's text.
  writePlan("version=1.0\ncopyfile|r|" + t + "|bin/readme-link|" + readmeCrc + "\n");
  EXPECT_EQ(applyDir().message, "");
  EXPECT_EQ(readFile(new_ + "/r"), "Marks are final on Friday.\n");
}

// A plan whose trouble lies in the plan or the patch directory fails before the new tree is
// touched; trouble in the old tree shows only once the lines before it are done.
TEST_F(PatchDirTest, FailuresAndWhatTheyLeave) {
  const std::string t = stamp1;
  const std::string notesCrc = crcOf(readFile(patch_ + "/data/notes.txt"));
  const std::string readmeCrc = crcOf(readFile(old_ + "/readme.txt"));
  const std::string patchCrc = crcOf(readFile(patch_ + "/patches/core.bsdiff"));
  const std::string coreCrc = crcOf(oldCore_);
  const std::string newCoreCrc = crcOf(newCore_);
  // Every plan starts with a good copy of readme.txt, so a row can tell whether lines before the
  // failing one ran. A kept tree still holds only the marker, while a used one holds the copied
  // readme.
  const std::string first = "version=1.0\ncopyfile|readme.txt|" + t + "|readme.txt|" +
                            readmeCrc + "\n";
  // newTreeKept is true where the trouble lies in the plan text or the patch directory's files,
  // and false where it shows only while building from the old tree. For example, "patched result
  // differs" gives the true source and patch CRCs but 12345 for the result, so readme.txt is
  // copied and c is written before the mismatch is found.
  const struct {
    const char* name;
    std::string plan;
    int code;
    std::string message;
    bool newTreeKept;
  } rows[] = {
      {"bad line at the end", first + "dir|a|" + t + "\nDIR|b|" + t + "\n", 103,
       "Invalid patch plan entry: DIR|b|" + t, true},
      {"bad time at the end", first + "dir|a|2021-0x-04-0506-07\n", 103,
       "Invalid time string '2021-0x-04-0506-07' in patch plan line: dir|a|2021-0x-04-0506-07",
       true},
      {"data file changed", first + "createfile|n|" + t + "|1|data/notes.txt\n", 103,
       "Source file CRC doesn't match value expected by patch for source: " + patch_ +
           "/data/notes.txt", true},
      {"patch file changed",
       first + "patchfile|c|" + newCoreCrc + "|" + t + "|core.bin|" + coreCrc +
           "|patches/core.bsdiff|7\n", 126,
       "Patch file CRC doesn't match value expected by patch: " + patch_ +
           "/patches/core.bsdiff", true},
      {"data file missing", first + "createfile|n|" + t + "|1|data/none\n", -1,
       "fileSize: file '" + patch_ + "/data/none' not found (errno = ", true},
      {"old source changed", first + "copyfile|b|" + t + "|bin/tool|5\n", 103,
       "Source file CRC doesn't match value expected by patch for source file: " + old_ +
           "/bin/tool", false},
      {"old patch source changed",
       first + "patchfile|c|" + newCoreCrc + "|" + t + "|readme.txt|" + coreCrc +
           "|patches/core.bsdiff|" + patchCrc + "\n", 103,
       "Source file CRC doesn't match value expected by patch: " + old_ + "/readme.txt", false},
      {"patched result differs",
       first + "patchfile|c|12345|" + t + "|core.bin|" + coreCrc + "|patches/core.bsdiff|" +
           patchCrc + "\n", 103,
       "Result file CRC doesn't match expected value for file: " + new_ + "/c", false},
      {"no dir line for the target", first + "createfile|sub/n|" + t + "|" + notesCrc +
                                          "|data/notes.txt\n", 103,
       "Unable to open target file: " + new_ + "/sub/n", false},
      {"dir where a file is", first + "dir|readme.txt|" + t + "\n", 103,
       "Error creating directory: " + new_ + "/readme.txt", false},
      {"old source missing", first + "copyfile|b|" + t + "|gone|5\n", -1,
       "fileSize: file '" + old_ + "/gone' not found (errno = ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a new tree holding only a marker file. A missing marker together with a
    // present readme.txt therefore means the build got under way.
    fs::remove_all(new_);
    fs::create_directories(new_);
    writeFile(new_ + "/marker", "the previous build");
    writePlan(row.plan);
    const Outcome outcome = applyDir();
    EXPECT_EQ(outcome.code, row.code);
    // Messages are compared as prefixes, because the not-found rows continue with an errno text
    // after the part given here.
    EXPECT_EQ(outcome.message.substr(0, row.message.size()), row.message);
    if (row.newTreeKept) {
      EXPECT_EQ(listFolder(new_), std::vector<std::string>{"marker"});
    } else {
      // Built up to the failing line, no rollback.
      EXPECT_FALSE(fs::exists(new_ + "/marker"));
      EXPECT_EQ(readFile(new_ + "/readme.txt"), "Marks are final on Friday.\n");
    }
    expectOldTreeIntact();
  }
}

TEST_F(PatchDirTest, MissingOrUnreadablePlans) {
  fs::create_directories(new_);
  writeFile(new_ + "/marker", "kept");
  // For a patch directory that does not exist, the command reports the full path of the patch.plan
  // it looked for inside it.
  Outcome outcome = applyDir(root_ + "/nowhere", old_, new_);
  EXPECT_EQ(outcome.code, 126);
  EXPECT_EQ(outcome.message, "Patch plan not readable: " + root_ + "/nowhere/patch.plan");
  // The trailing slash does not show in the reported path, so both commands give the same message.
  EXPECT_EQ(validateDir(root_ + "/nowhere/").message,
            "Patch plan not readable: " + root_ + "/nowhere/patch.plan");

  // A folder named patch.plan is refused too. It is removed afterwards so later plans can be
  // written there.
  fs::create_directories(patch_ + "/patch.plan");
  EXPECT_EQ(applyDir().code, 126);
  EXPECT_EQ(validateDir(patch_).code, 126);
  fs::remove(patch_ + "/patch.plan");

  // Only blank lines, so no version line is found and the new tree keeps just its marker.
  writePlan("\n\n");
  outcome = applyDir();
  EXPECT_EQ(outcome.code, 126);
  EXPECT_EQ(outcome.message, "First line of patch plan lacks valid version string.");
  EXPECT_EQ(listFolder(new_), std::vector<std::string>{"marker"});
}

TEST_F(PatchDirTest, ValidationChecksOnlyThePlanAndThePatchDirectory) {
  const std::string t = stamp1;
  // Sources missing from the old tree, and bad times, are not its business... except that
  // a time that cannot be read is a malformed plan.
  writePlan("version=1.0\ncopyfile|x|" + t + "|no/such/file|1\ncreatefile|y|" + t + "|" +
            crcOf(readFile(patch_ + "/data/notes.txt")) + "|data/notes.txt\n");
  EXPECT_EQ(validateDir(patch_).message, "");
  // A wrong CRC for a data file in the patch directory is caught by validation with 103.
  writePlan("version=1.0\ncreatefile|y|" + t + "|1|data/notes.txt\n");
  EXPECT_EQ(validateDir(patch_).code, 103);
  // A missing data file gives the generic exception, code -1, as it does when applying.
  writePlan("version=1.0\ncreatefile|y|" + t + "|1|data/none\n");
  EXPECT_EQ(validateDir(patch_).code, -1);
}

TEST_F(PatchDirTest, FlagsSettersAndPrintedResults) {
  std::shared_ptr<ApplyPatchDirCommand> dir = ApplyPatchDirCommand::make();
  // Flags match regardless of case and are reported in lower case. The two paths read before the
  // missing third stay set on the command.
  Outcome outcome = outcomeOf([&] { dir->processArgs({"-APPLYPATCHDIR", "P", "O"}); });
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(outcome.message, "'-applypatchdir' missing new dir path");
  EXPECT_EQ(dir->patchPath.string(), "P");
  EXPECT_EQ(dir->oldPath.string(), "O");
  EXPECT_EQ(dir->newPath.string(), "");

  std::shared_ptr<ApplyPatchFileCommand> file = ApplyPatchFileCommand::make();
  // -srcappid may come before the command's own flag, and its value is stored.
  file->processArgs({"-srcappid", "gradebook", "-ApplyPatchFile", "p", "o", "n"});
  EXPECT_EQ(file->srcappid, "gradebook");
  EXPECT_EQ(file->newPath.string(), "n");
  // A later processArgs call on the same command fails on its own missing piece.
  EXPECT_EQ(outcomeOf([&] { file->processArgs({"-applypatchfile", "p"}); }).message,
            "'-applypatchfile' missing old file path");

  std::shared_ptr<ValidatePatchDirCommand> validate = ValidatePatchDirCommand::make();
  // A fresh validate command starts with old and new paths of ".".
  EXPECT_EQ(validate->oldPath.string(), ".");
  EXPECT_EQ(validate->newPath.string(), ".");
  EXPECT_EQ(outcomeOf([&] { validate->processArgs({"-validatepatchdir"}); }).message,
            "'-validatepatchdir' missing patch dir path");
  // A leftover argument after the patch path is reported rather than ignored.
  EXPECT_EQ(outcomeOf([&] { validate->processArgs({"-validatepatchdir", "x", "y"}); }).message,
            "Argument 'y' not used.");

  // Null and empty patch paths give the same message, both with code 103.
  const struct {
    const char* text;
    const char* message;
  } setters[] = {{nullptr, "Null/empty patch path"}, {"", "Null/empty patch path"}};
  for (const auto& row : setters) {
    outcome = outcomeOf([&] { file->setPatchPath(row.text); });
    EXPECT_EQ(outcome.code, 103);
    EXPECT_EQ(outcome.message, row.message);
  }
  EXPECT_EQ(outcomeOf([&] { file->setOldPath(""); }).message, "Null/empty old path");
  EXPECT_EQ(outcomeOf([&] { file->setNewPath(nullptr); }).message, "Null/empty new path");
  // The refused setters left the patch path set by processArgs in place.
  EXPECT_EQ(file->patchPath.string(), "p") << "a refused path changes nothing";

  // Printed only when asked for.
  writePlan(fullPlan());
  // fullPlan validates cleanly, so nothing is printed while printResult is false, and a single OK
  // line is printed once it is true.
  validate = ValidatePatchDirCommand::make();
  validate->setPatchPath(patch_.c_str());
  testing::internal::CaptureStdout();
  validate->execute();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  validate->printResult = true;
  testing::internal::CaptureStdout();
  validate->execute();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OK\n");

  // An unknown kind makes execute print the failure with the exception's description and still
  // throw.
  writePlan("version=1.0\nDIR|a|b\n");
  testing::internal::CaptureStdout();
  EXPECT_THROW(validate->execute(), vexo::VexoException);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Validation failed: VexoException: status code = 103; what = 'Invalid patch plan "
            "entry: DIR|a|b'\n");
}

TEST_F(PatchDirTest, ApplyPatchFileCommandRebuildsOneFile) {
  std::shared_ptr<ApplyPatchFileCommand> command = ApplyPatchFileCommand::make();
  // The single-file command applies one patch file to one old file and writes the result at the
  // new path.
  command->setPatchPath((patch_ + "/patches/core.bsdiff").c_str());
  command->setOldPath((old_ + "/core.bin").c_str());
  command->setNewPath((root_ + "/rebuilt").c_str());
  command->printResult = true;
  testing::internal::CaptureStdout();
  command->execute();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OK\n");
  EXPECT_TRUE(readFile(root_ + "/rebuilt") == newCore_);

  // Text that is not a patch. The failure message quotes its first eight bytes, and the command
  // throws after printing.
  writeFile(root_ + "/notes.patch", "Notes for Friday, not a patch of any kind.");
  command->setPatchPath((root_ + "/notes.patch").c_str());
  testing::internal::CaptureStdout();
  EXPECT_THROW(command->execute(), vexo::VexoException);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Patch file application failed: VexoException: status code = 126; what = "
            "'Invalid patch format: Notes fo'\n");
}

// A plan's size comes from the patch folder: one too large to read whole is refused before
// anything is read or changed (a sparse file, so the test stays small on disk).
TEST_F(PatchDirTest, APlanPastSixteenMiBIsRefusedUnread) {
  writePlan("version=1.0\n");
  // (16 << 20) + 1 is 16777217 bytes, one past 16 MiB. resize_file stretches the short plan to
  // that size.
  fs::resize_file(patch_ + "/patch.plan", (std::uintmax_t(16) << 20) + 1);
  fs::create_directories(new_);
  writeFile(new_ + "/marker", "the previous build");
  // Brace initialization runs applyDir before validateDir, and both must refuse with 126.
  const Outcome outcomes[] = {applyDir(), validateDir(patch_)};
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.code, 126) << outcome.message;
    // A find rather than an equality check, so text around the limit message is allowed.
    EXPECT_NE(outcome.message.find("Patch plan larger than 16 MiB: " + patch_ + "/patch.plan"),
              std::string::npos)
        << outcome.message;
  }
  EXPECT_EQ(listFolder(new_), std::vector<std::string>{"marker"});
  expectOldTreeIntact();
}

// A pipe or socket at path, gone with the object.
class SpecialFile {
 public:
  // A socket is made by binding a BoundSocket at the path, and a pipe by mkfifo with owner read
  // and write. made_ records whether either worked, and the test asserts it before relying on the
  // file.
  SpecialFile(const std::string& path, bool socket) : path_(path) {
    if (socket) {
      listener_ = std::make_unique<BoundSocket>(path);
      made_ = listener_->bound();
    } else {
      made_ = ::mkfifo(path.c_str(), 0600) == 0;
    }
  }
  // The listener is released before the path is unlinked, so the socket file is removed last.
  ~SpecialFile() {
    listener_.reset();
    ::unlink(path_.c_str());
  }
  // Copying is deleted so that only one object unlinks the path.
  SpecialFile(const SpecialFile&) = delete;
  SpecialFile& operator=(const SpecialFile&) = delete;

  bool made() const { return made_; }

 private:
  std::string path_;
  std::unique_ptr<BoundSocket> listener_;
  bool made_ = false;
};

// A pipe in place of the plan, a data or patch file, or an old file would make the open wait
// for a writer that never comes; a socket cannot be opened at all. Each is refused unopened
// with 103 and a message that names it, the new tree untouched. (Nothing here can block: the
// kind is looked at before any open, and the test has its time limit.)
TEST_F(PatchDirTest, PipesAndSocketsInPlaceOfAnyInputAreRefusedUnopened) {
  const std::string t = stamp1;
  const std::string coreCrc = crcOf(oldCore_);
  const std::string patchCrc = crcOf(readFile(patch_ + "/patches/core.bsdiff"));
  // The % in each message stands for the special file's path and is filled in per row.
  const std::string crcRefusal = "Failed to open file for CRC calc. '%' is not a regular file.";
  // validationSees is false for the old-tree rows, whose files validation does not open.
  const struct {
    const char* name;
    std::string special;
    std::string planLine;
    bool validationSees;
    std::string message;  // "%" for the special file's path
  } rows[] = {
      {"plan", patch_ + "/patch.plan", "", true, "Patch plan is not a regular file: %"},
      {"data file", patch_ + "/data/pipe", "createfile|n|" + t + "|1|data/pipe", true,
       crcRefusal},
      {"patch file", patch_ + "/patches/pipe",
       "patchfile|c|1|" + t + "|core.bin|" + coreCrc + "|patches/pipe|1", true, crcRefusal},
      {"copied old file", old_ + "/pipe", "copyfile|c|" + t + "|pipe|1", false, crcRefusal},
      {"patched old file", old_ + "/pipe",
       "patchfile|c|1|" + t + "|pipe|1|patches/core.bsdiff|" + patchCrc, false, crcRefusal},
  };
  for (const auto& row : rows) {
    for (const bool socket : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (socket ? " as a socket" : " as a pipe"));
      // The previous plan is removed on every pass. For the plan row no new one is written, so the
      // special file itself takes the name patch.plan.
      fs::remove(patch_ + "/patch.plan");
      if (!row.planLine.empty()) {
        writePlan("version=1.0\n" + row.planLine + "\n");
      }
      // Built after the plan is written and destroyed at the end of the pass, which frees the path
      // for the socket run that follows.
      const SpecialFile special(row.special, socket);
      ASSERT_TRUE(special.made());
      std::string message = row.message;
      // Every row's message holds exactly one %, which find locates.
      message.replace(message.find('%'), 1, row.special);
      fs::remove_all(new_);
      fs::create_directories(new_);
      writeFile(new_ + "/marker", "the previous build");
      const Outcome applied = applyDir();
      EXPECT_EQ(applied.code, 103) << applied.message;
      EXPECT_EQ(applied.message, message);
      if (row.validationSees) {
        const Outcome validated = validateDir(patch_);
        EXPECT_EQ(validated.code, 103) << validated.message;
        EXPECT_EQ(validated.message, message);
        EXPECT_EQ(listFolder(new_), std::vector<std::string>{"marker"});
      }
    }
    // Checked once per row, after both the pipe and the socket runs.
    expectOldTreeIntact();
  }

  // Pipes for the single-file command: in one case the old file is a pipe, in the other the patch
  // file.
  ASSERT_EQ(::mkfifo((root_ + "/old-pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((root_ + "/patch-pipe").c_str(), 0600), 0);
  const struct {
    std::string patch;
    std::string old;
  } files[] = {{patch_ + "/patches/core.bsdiff", root_ + "/old-pipe"},
               {root_ + "/patch-pipe", old_ + "/core.bin"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.patch + " " + f.old);
    const Outcome outcome = outcomeOf([&] {
      std::shared_ptr<ApplyPatchFileCommand> command = ApplyPatchFileCommand::make();
      command->setPatchPath(f.patch.c_str());
      command->setOldPath(f.old.c_str());
      command->setNewPath((root_ + "/rebuilt").c_str());
      command->execute();
    });
    EXPECT_EQ(outcome.code, 103) << outcome.message;
    // A refused run must leave no rebuilt file behind.
    EXPECT_FALSE(fs::exists(root_ + "/rebuilt"));
  }
}

}  // namespace
}  // namespace vexotest
