/*
 * Tests the file layer of the model: how error codes become one stop alert with explanatory text,
 * how errno values map onto those codes, how path names turn into single-byte names, and how
 * SafeSave writes into a temporary beside the document that replaces it only on Commit. A fault
 * seam installed with SetFileFaultsForTesting makes opens, creates, writes, reads and renames fail
 * on demand without touching real disks. Each test gets its own temporary folder. The recorded
 * alerts let a test check both how many reports a failure produced and their exact wording.
 */
#include "marktally/model/fileutil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "model_fixture.h"
#include "tests/common/bound_socket.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test a private folder and helpers to name files in it and count what it
// holds.
class FileUtilTest : public ModelTest {
 protected:
  // The seam keeps the address of a FileFaults that is a local of the test body; clearing it here
  // stops the next test from running against a pointer to a dead object.
  void TearDown() override {
    SetFileFaultsForTesting(nullptr);
    ModelTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir.Path(name); }
  // Counts every entry, hidden ones too, so a leftover temporary from SafeSave shows up as an
  // extra file.
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }
  const TempFolder dir{"mt-fileutil"};
};

// One expected alert per error code; the file name passed to HandleError is spliced into the texts
// that name a file.
struct ExplanationCase {
  int16_t code;
  const char* text;
};

// The final row stands for any code without its own wording: the text carries the number and the
// file name in a generic sentence.
const ExplanationCase kExplanations[] = {
    {-61, "This document is locked. You can use 'Save As' to save your changes."},
    {-45, "This document is locked. You can use 'Save As' to save your changes."},
    {-46, "This document is in a folder that is locked. You can use 'Save As' to save your "
          "changes somewhere else."},
    {-44, "This document is on a disk that is write-protected. Eject the disk and adjust the "
          "write-protect tab."},
    {-43, "File 'Biology.mtb' was not found."},
    {-39, "This document appears to be damaged. You should use your backup copy instead."},
    {-36, "The disk you are using appears to be damaged. Copy everything from this disk to "
          "another disk and run Disk First Aid to attempt to repair the disk."},
    {-35, "The disk the document was saved on has been ejected. Insert the disk and try "
          "again."},
    {-34, "The disk is full. You can delete some files or use 'Save As' to save your changes "
          "somewhere else."},
    {-33, "The disk is full. You can delete some files or use 'Save As' to save your changes "
          "somewhere else."},
    {906, "This document was created with a newer version of Marktally than this one. You "
          "need to open the document with that version. You can download the latest version "
          "from my web site. "},
    {907, "This document was created by a version of Marktally older than 4.0 and cannot be "
          "opened with this version of Marktally. "},
    {908, "Your attempt to save failed. This may indicate a problem with the disk. Try doing "
          "Save As and saving to another disk or location."},
    {909, "This document appears to be corrupted. You should use your backup copy. This may "
          "indicate a problem with the disk you are saving on. You can try running disk "
          "repair software to help prevent problems like this in the future."},
    {910, "'Biology.mtb' is a folder, not a class file."},
    {911, "'Biology.mtb' is not a class file but a device, pipe or socket of the system, "
          "which holds no class."},
    {-37, "Error -37 on file Biology.mtb was reported. If you are opening a class, you should "
          "use your backup. If you are saving a class, use 'Save As' to save your changes "
          "somewhere else."},
};

// Each code must raise exactly one alert, always a stop alert with only an OK button and the title
// "Error"; alerts are cleared per row so counts do not accumulate.
TEST_F(FileUtilTest, EveryCodeShowsItsOwnStopAlert) {
  for (const auto& c : kExplanations) {
    alerts.clear();
    HandleError(PStr("Biology.mtb"), c.code);
    ASSERT_EQ(alerts.size(), 1u) << c.code;
    EXPECT_EQ(alerts[0].kind, kStopAlert);
    EXPECT_EQ(alerts[0].buttons, kAlertOK);
    EXPECT_EQ(alerts[0].title, "Error");
    EXPECT_EQ(alerts[0].text, c.text) << c.code;
  }
}

// A 200-character name pushes the generic text past what a Str255 can hold, so the text is cut to
// 255 bytes rather than overflowing; the first 20 bytes are the 18-byte "Error -37 on file " plus
// two of the name's characters.
TEST_F(FileUtilTest, LongNamesAreCutAtTheTextsCapacity) {
  Str255 text;
  ErrorExplanation(PStr(std::string(200, 'x')), -37, text);
  EXPECT_EQ(text.length(), 255);
  EXPECT_EQ(text.str().substr(0, 20), "Error -37 on file xx");
}

// Known errno values map onto the named codes; several errno values may share one code, for
// example EACCES and EPERM.
TEST_F(FileUtilTest, ErrnoMapsToTheAlertsCodes) {
  const std::pair<int, OSErr> rows[] = {
      {ENOENT, fnfErr}, {EACCES, wrPermErr}, {EPERM, wrPermErr}, {EROFS, vLckdErr},
      {ENOSPC, dskFulErr}, {EDQUOT, dskFulErr}, {EIO, ioErr}, {EEXIST, dupFNErr},
      {ENAMETOOLONG, bdNamErr}, {ENXIO, nsvErr}, {ETXTBSY, fLckdErr},
  };
  for (const auto& [error, code] : rows) EXPECT_EQ(ErrnoToOSErr(error), code) << error;
  // Whatever the table leaves out stays clear of the document codes and of the codes
  // the alert explains in words.
  for (int e = 0; e < 4096; e++) {
    const OSErr code = ErrnoToOSErr(e);
    EXPECT_TRUE(code < 906 || code > 911) << e;
    EXPECT_NE(code, 0) << e;
  }
  // An errno with no row is offset from kErrnoBase, so its number stays recoverable from the code.
  EXPECT_EQ(ErrnoToOSErr(EXDEV), kErrnoBase - EXDEV);
  Str255 text;
  ErrorExplanation(PStr("a"), ErrnoToOSErr(EXDEV), text);
  const std::string code = std::to_string(kErrnoBase - EXDEV);
  // 15 is the length of "Error " (6) plus " on file " (9); the offset code has no row of its own,
  // so the generic sentence is used.
  EXPECT_EQ(text.str().substr(0, 15 + code.size()), "Error " + code + " on file ");
}

// OpenFile, CreateFile and DeleteFile act on gFileSpec or the spec given, return false on failure
// and raise one alert for it, so callers must not report it again.
TEST_F(FileUtilTest, WrappersReportTheirFailureOnce) {
  gFileSpec.path = Path("Biology.mtb");
  FileRef ref;
  // The file does not exist yet, so OpenFile fails with the not-found text.
  EXPECT_FALSE(OpenFile(ref));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "File 'Biology.mtb' was not found.");

  EXPECT_TRUE(CreateFile(gFileSpec, kGradebookCreator, kGradebookType));
  EXPECT_TRUE(fs::exists(gFileSpec.path));
  // A name that is taken: the duplicate-name code and the last row's text.
  EXPECT_FALSE(CreateFile(gFileSpec, kGradebookCreator, kGradebookType));
  ASSERT_EQ(alerts.size(), 2u);
  // The duplicate-name code -48 has no row in the table, so its alert is the generic sentence; 33
  // bytes cover the number and the name.
  EXPECT_EQ(alerts[1].text.substr(0, 33), "Error -48 on file Biology.mtb was");

  EXPECT_TRUE(OpenFile(ref, kReadWritePermission));
  FSClose(ref);
  EXPECT_TRUE(DeleteFile(gFileSpec));
  // The second delete finds nothing and adds the third alert; the successful calls added none.
  EXPECT_FALSE(DeleteFile(gFileSpec));
  EXPECT_EQ(alerts.size(), 3u);
}

// GetFileName keeps only the last path component and converts it from UTF-8 to the single-byte
// charset.
TEST_F(FileUtilTest, FileNamesBecomeMacRoman) {
  Str255 name;
  GetFileName(FileSpec{"/home/t/Caf\xC3\xA9 \xE2\x80\x94 Physik \xE2\x82\xAC.mtb"}, name);
  EXPECT_EQ(name.str(), "Caf\x8E \xD1 Physik \xDB.mtb");
  GetFileName(FileSpec{"bare\xFF\xC3.mtb"}, name);  // not UTF-8
  // Each of the two bytes that are not valid UTF-8 becomes one '?'.
  EXPECT_EQ(name.str(), "bare??.mtb");
  // A length-prefixed string holding all 128 high bytes; converting to UTF-8 and back must return
  // them unchanged, so the high half maps one to one.
  unsigned char all[129];
  all[0] = 128;
  for (int i = 0; i < 128; i++) all[i + 1] = static_cast<unsigned char>(0x80 + i);
  Utf8ToMacRoman(MacRomanToUtf8(all), name);
  EXPECT_EQ(name.str(), std::string(reinterpret_cast<char*>(all + 1), 128));
  EXPECT_EQ(FolderOf("/a/b/c.mtb"), "/a/b");
  // A bare name lives in ".", and a file at the root in "/", never in an empty folder name.
  EXPECT_EQ(FolderOf("c.mtb"), ".");
  EXPECT_EQ(FolderOf("/c.mtb"), "/");
}

// The seam counts bytes written through the open file: with failWriteAt at 10, the first 8-byte
// write passes, and the second moves 2 bytes before failing with dskFulErr and reporting count 2.
TEST_F(FileUtilTest, SeamFailsAWriteAtTheChosenByteAndEndsAReadEarly) {
  const FileSpec spec{Path("seam")};
  ASSERT_EQ(FSCreate(spec), noErr);
  FileRef ref;
  ASSERT_EQ(FSOpen(spec, kWritePermission, ref), noErr);
  FileFaults faults;
  faults.failWriteAt = 10;
  SetFileFaultsForTesting(&faults);
  int32_t count = 8;
  EXPECT_EQ(FSWrite(ref, count, "abcdefgh"), noErr);
  count = 8;
  EXPECT_EQ(FSWrite(ref, count, "ijklmnop"), dskFulErr);
  EXPECT_EQ(count, 2);
  FSClose(ref);
  EXPECT_EQ(ReadFileBytes(spec.path), "abcdefghij");

  // endReadAt at 4 makes a 10-byte read return 4 bytes with eofErr, as if the file ended there.
  faults = FileFaults{};
  faults.endReadAt = 4;
  SetFileFaultsForTesting(&faults);
  char buffer[16] = {};
  ASSERT_EQ(FSOpen(spec, kReadPermission, ref), noErr);
  count = 10;
  EXPECT_EQ(FSRead(ref, count, buffer), eofErr);
  EXPECT_EQ(count, 4);
  FSClose(ref);

  // readErrno set to EIO makes the read fail as ioErr, the code EIO maps to.
  faults.readErrno = EIO;
  SetFileFaultsForTesting(&faults);
  ASSERT_EQ(FSOpen(spec, kReadPermission, ref), noErr);
  count = 10;
  EXPECT_EQ(FSRead(ref, count, buffer), ioErr);
  FSClose(ref);

  // With the seam removed the read sees the real length: 10 bytes and eofErr when 16 are asked.
  SetFileFaultsForTesting(nullptr);
  ASSERT_EQ(FSOpen(spec, kReadPermission, ref), noErr);
  count = 16;
  EXPECT_EQ(FSRead(ref, count, buffer), eofErr);  // the real end
  EXPECT_EQ(count, 10);
  FSClose(ref);
}

// A FIFO where the class should be would hold open() until some writer came; a folder,
// a socket or a device holds no class either. Each is refused before it is opened, and
// the teacher reads what it is, not a code number.
TEST_F(FileUtilTest, AFolderFifoSocketOrDeviceIsRefusedWithoutWaiting) {
  alarm(30);  // a hang fails the test instead of the whole run
  ASSERT_EQ(mkdir(Path("Folder.mtb").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(Path("Fifo.mtb").c_str(), 0600), 0);
  const std::string socketPath = Path("Socket.mtb");
  // Puts a bound socket file at the path; the test stops if binding failed.
  const BoundSocket listener(socketPath);
  ASSERT_TRUE(listener.bound());
  const std::string device =
      "' is not a class file but a device, pipe or socket of the system, which holds no class.";
  const std::pair<std::string, std::string> cases[] = {
      {Path("Folder.mtb"), "'Folder.mtb' is a folder, not a class file."},
      {Path("Fifo.mtb"), "'Fifo.mtb" + device},
      {socketPath, "'Socket.mtb" + device},
      {"/dev/null", "'null" + device},
  };
  for (const auto& [path, text] : cases) {
    SCOPED_TRACE(path);
    for (FilePermission p : {kReadPermission, kWritePermission, kReadWritePermission}) {
      // ref starts at 0 so the check proves FSOpen writes kNoFile on refusal instead of leaving
      // the caller's value.
      FileRef ref = 0;
      EXPECT_NE(FSOpen(FileSpec{path}, p, ref), noErr);
      EXPECT_EQ(ref, kNoFile);
    }
    alerts.clear();
    gFileSpec.path = path;
    FileRef ref = 0;
    EXPECT_FALSE(OpenFile(ref));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error");
    EXPECT_EQ(alerts[0].text, text);
    // SafeSave::Begin must refuse the same paths, so a save never writes into a folder, FIFO,
    // socket or device.
    SafeSave save(FileSpec{path});
    EXPECT_NE(save.Begin(ref), noErr);
  }
  // gFileSpec is shared state; clearing it keeps a later test from inheriting a path in this
  // folder.
  gFileSpec.path.clear();
  // Cancels the alarm once every case returned without hanging.
  alarm(0);
}

// Past the file-size limit a write moves what fits and then fails with EFBIG: that is
// the error to show, not a full disk.
TEST_F(FileUtilTest, AFailureAfterPartOfAWriteIsReportedAsItself) {
  struct rlimit was {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG instead of killing the test
  // process.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  FileRef ref = kNoFile;
  ASSERT_EQ(FSCreate(FileSpec{Path("big")}), noErr);
  ASSERT_EQ(FSOpen(FileSpec{Path("big")}, kWritePermission, ref), noErr);
  // The limit is lowered only after the file is open, so only the write meets it.
  struct rlimit small = was;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string data(300, 'x');
  int32_t count = 300;
  const OSErr err = FSWrite(ref, count, data.data());
  // Limit and handler are restored before any check, so a failing expectation cannot leave the
  // process limited.
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, previous);
  FSClose(ref);
  // FSWrite keeps writing until the limit, so 100 of the 300 bytes land before EFBIG is returned.
  EXPECT_EQ(count, 100);
  EXPECT_EQ(err, ErrnoToOSErr(EFBIG));
  EXPECT_NE(err, dskFulErr);
}

TEST_F(FileUtilTest, SafeSaveReplacesOnlyOnCommit) {
  const std::string target = Path("class.mtb");
  WriteFileBytes(target, "old");
  // A mode other than the default, so the check at the end proves Commit copies the old file's
  // permissions to the new one.
  chmod(target.c_str(), 0640);
  {
    SafeSave save(FileSpec{target});
    FileRef ref;
    ASSERT_EQ(save.Begin(ref), noErr);
    // The temporary sits in the document's folder, so Commit's rename stays on one file system.
    EXPECT_EQ(FolderOf(save.temporary().path), dir.path());
    int32_t count = 3;
    ASSERT_EQ(FSWrite(ref, count, "new"), noErr);
    FSClose(ref);
    EXPECT_EQ(ReadFileBytes(target), "old");
  }  // abandoned
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(FilesInDir(), 1u);
  {
    SafeSave save(FileSpec{target});
    FileRef ref;
    ASSERT_EQ(save.Begin(ref), noErr);
    int32_t count = 3;
    ASSERT_EQ(FSWrite(ref, count, "new"), noErr);
    FSClose(ref);
    ASSERT_EQ(save.Commit(), noErr);
  }
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(FilesInDir(), 1u);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the document keeps its permissions
}

// A file that must not replace one of its name (an export named by the clock): refused
// when the name is taken before the save begins or while it writes, leaving the other
// file as it is and no temporary; the same where the file system cannot refuse a rename.
TEST_F(FileUtilTest, SafeSaveOfANewNameNeverReplacesAFileOfThatName) {
  // Both paths are run: with 0 the no-replace rename succeeds, while EINVAL acts as a file system
  // that cannot refuse a rename and forces the link, then unlink fallback.
  for (const bool renameRefuses : {true, false}) {
    SCOPED_TRACE(renameRefuses ? "rename refuses" : "link, then unlink");
    FileFaults faults;
    faults.noReplaceRenameErrno = renameRefuses ? 0 : EINVAL;
    SetFileFaultsForTesting(&faults);
    const std::string target = Path("3870000000");
    auto write = [this](SafeSave& save, FileRef& ref) {
      ASSERT_EQ(save.Begin(ref), noErr);
      int32_t count = 3;
      ASSERT_EQ(FSWrite(ref, count, "new"), noErr);
      FSClose(ref);
    };
    {
      SafeSave save(FileSpec{target}, ExistingFile::kRefuse);
      FileRef ref;
      write(save, ref);
      // With kRefuse nothing appears under the target name until Commit.
      EXPECT_FALSE(fs::exists(target));
      ASSERT_EQ(save.Commit(), noErr);
    }
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(FilesInDir(), 1u);
    {
      SafeSave save(FileSpec{target}, ExistingFile::kRefuse);
      FileRef ref;
      // A name already taken is refused at Begin, before any temporary exists, and ref is set to
      // kNoFile.
      EXPECT_EQ(save.Begin(ref), dupFNErr);
      EXPECT_EQ(ref, kNoFile);
    }
    fs::remove(target);
    {
      SafeSave save(FileSpec{target}, ExistingFile::kRefuse);
      FileRef ref;
      write(save, ref);
      WriteFileBytes(target, "first");  // another export of the same second
      // A name taken while the save wrote is refused at Commit; the other file keeps its bytes and
      // the temporary is removed.
      EXPECT_EQ(save.Commit(), dupFNErr);
    }
    EXPECT_EQ(ReadFileBytes(target), "first");
    EXPECT_EQ(FilesInDir(), 1u);
    fs::remove(target);
  }
}

// A save killed half-way leaves its temporary behind; the next save of the same document
// removes what nobody holds, and never a temporary another running save holds.
TEST_F(FileUtilTest, SavesRemoveTheTemporariesOfKilledSavesOnly) {
  const std::string target = Path("Class.mtb");
  WriteFileBytes(target, "old");
  // Five child processes each begin a save, write, and leave through _exit, so no SafeSave
  // destructor cleans up after them.
  for (int kill = 0; kill < 5; kill++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SafeSave save(FileSpec{target});
      FileRef ref;
      if (save.Begin(ref) != noErr) _exit(2);
      int32_t count = 4;
      FSWrite(ref, count, "half");
      _exit(0);  // killed: no destructor runs, the lock goes with the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Two entries remain, the document and the last child's temporary, because each child's Begin
  // removed the one its predecessor left.
  EXPECT_EQ(FilesInDir(), 2u);  // each save cleared what the kill before it left

  // Another save at this very moment, and files that only look alike.
  const std::string running = Path(".~Class.mtb.00beef");
  WriteFileBytes(running, "busy");
  const int holder = open(running.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // Names that differ from a real temporary only by document, suffix length, letter case or
  // pattern must survive cleanup.
  for (const char* other : {".~Other.mtb.00beef", ".~Class.mtb.00beefx", ".~Class.mtb.00BEEF",
                            "Class.mtb.bak"})
    WriteFileBytes(Path(other), "keep");

  SafeSave save(FileSpec{target});
  FileRef ref;
  ASSERT_EQ(save.Begin(ref), noErr);
  // While the save runs its temporary is held, even after the writer closed it.
  FSClose(ref);
  // A second descriptor cannot take the lock, so the save holds its temporary through its own
  // descriptor, not the writer's ref.
  const int probe = open(save.temporary().path.c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);
  ASSERT_EQ(save.Commit(), noErr);
  close(holder);

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  // Afterwards only the killed save's temporary is gone; the held one and every lookalike remain,
  // and the committed temporary is now the document.
  EXPECT_EQ(names, (std::set<std::string>{"Class.mtb", ".~Class.mtb.00beef",
                                          ".~Other.mtb.00beef", ".~Class.mtb.00beefx",
                                          ".~Class.mtb.00BEEF", "Class.mtb.bak"}));
}

// Saving through a symlink must write the file it points to and leave the link itself a link.
TEST_F(FileUtilTest, SafeSaveThroughALinkKeepsTheLink) {
  const std::string real = Path("real.mtb");
  const std::string link = Path("link.mtb");
  WriteFileBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  SafeSave save(FileSpec{link});
  FileRef ref;
  ASSERT_EQ(save.Begin(ref), noErr);
  int32_t count = 3;
  FSWrite(ref, count, "new");
  FSClose(ref);
  ASSERT_EQ(save.Commit(), noErr);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

TEST_F(FileUtilTest, SafeSaveRefusesALockedDocumentOrFolder) {
  const std::string target = Path("class.mtb");
  WriteFileBytes(target, "old");
  FileFaults faults;
  // The document itself refusing write access gives wrPermErr: the document is locked.
  faults.openWriteErrno = EACCES;
  SetFileFaultsForTesting(&faults);
  FileRef ref;
  {
    SafeSave save(FileSpec{target});
    EXPECT_EQ(save.Begin(ref), wrPermErr);
  }
  faults = FileFaults{};
  // Failing to create the temporary gives vLckdErr for both EACCES and EROFS, reporting the folder
  // rather than the document, though ErrnoToOSErr maps EACCES to wrPermErr.
  faults.createErrno = EACCES;
  SetFileFaultsForTesting(&faults);
  {
    SafeSave save(FileSpec{target});
    EXPECT_EQ(save.Begin(ref), vLckdErr);
  }
  faults.createErrno = EROFS;
  SetFileFaultsForTesting(&faults);
  {
    SafeSave save(FileSpec{target});
    EXPECT_EQ(save.Begin(ref), vLckdErr);
  }
  SetFileFaultsForTesting(nullptr);
  EXPECT_EQ(ReadFileBytes(target), "old");
  // No temporary survives any of the refused saves.
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(FileUtilTest, AReadOnlyDocumentIsNotReplaced) {
  // Root ignores file modes, so the refusal could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string target = Path("class.mtb");
  WriteFileBytes(target, "old");
  chmod(target.c_str(), 0444);
  SafeSave save(FileSpec{target});
  FileRef ref;
  // Begin refuses a document without write permission, even though the save would only write a
  // temporary and rename it over the document.
  EXPECT_EQ(save.Begin(ref), wrPermErr);
  EXPECT_EQ(ReadFileBytes(target), "old");
}

}  // namespace
