/*
 * Maps the program's file calls onto POSIX descriptors and turns errno into the program's result
 * codes, with HandleError turning any code into a stop alert. The alerting wrappers CreateFile,
 * OpenFile and DeleteFile call the FS routines beneath them and show any failure. FSRead and
 * FSWrite loop through Transfer until every byte has moved. SafeSave writes a document into a
 * locked temporary file beside its target: Begin checks the target and creates the temporary, the
 * caller writes and closes it, and Commit renames it into place; the destructor removes the
 * temporary when Commit never succeeded. Globals shared by several routines switch disk flushing
 * on or off and hold the test faults, which those routines check before touching the system.
 */
#include "fileutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "marktally/common/platform.h"
#include "textutil.h"

// The document OpenFile opens; callers set it before calling OpenFile, since OpenFile takes no
// spec argument.
FileSpec gFileSpec;

namespace {

// Read by FlushFile and Commit; while it is off, both skip their fsync calls.
bool gFlushToDisk = true;
// SetFileFaultsForTesting sets this and gFaults together, so a cleared gFaults always holds the
// defaults of FileFaults.
bool gFaultsOn = false;
FileFaults gFaults;

void AppendText(Str255& text, const char* piece) { AppendC(text, piece); }

// The descriptor's current position, or 0 when lseek fails (as on a pipe), so the fault limits
// below treat an unseekable descriptor as sitting at its start.
int64_t Offset(int fd) {
  const off_t at = lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<int64_t>(at);
}

// Reads or writes all of count unless the file ends or fails; answers the bytes moved,
// and in error the errno of a failure, even one that came after some bytes had moved.
template <typename Call>
size_t Transfer(Call call, size_t count, int& error) {
  size_t done = 0;
  error = 0;
  while (done < count) {
    const ssize_t n = call(done, count - done);
    if (n < 0) {
      // An interrupted call moved nothing, so it is simply repeated.
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // Zero means end of file on a read; the loop stops short, and the caller sees fewer bytes done
    // than it asked for.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Must run straight after the failing call, before a close or another call can change errno; the
// callers below take it before closing.
OSErr LastError() { return ErrnoToOSErr(errno); }

// Temporaries of a save that was killed: our naming for this target and held by nobody.
// A save running in another process holds the flock of its own and is left alone.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Only names exactly six characters longer than the prefix and starting with it are
    // considered, for example the prefix followed by a00f3c.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    // All six must be lowercase hex digits, as the %06x in Begin makes them.
    if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos)
      continue;
    const std::string path = folder + "/" + name;
    // O_NOFOLLOW keeps a link that carries our naming from opening its target, and O_NONBLOCK
    // keeps a FIFO from holding up the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, there;
    // The non-blocking flock fails while a running save holds it. The inode check after it makes
    // sure the name still names the file we locked, since another clean-up may have removed it,
    // and a new save recreated it, in between.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &there) == 0 &&
        held.st_ino == there.st_ino && held.st_dev == there.st_dev)
      unlink(path.c_str());  // still under our lock, so nobody is writing it
    close(fd);
  }
  closedir(d);
}

// A folder, a FIFO, a socket or a device where a document belongs.
OSErr NotAFileErr(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? kFolderErr : kNotAFileErr;
}

}  // namespace

// For example, 'a/b' gives 'a', '/b' gives '/', 'b' gives '.', and 'a/' gives 'a'.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The text after the last slash, or the whole path when there is none; a path ending in '/' gives
// an empty name.
std::string LeafName(const FileSpec& spec) {
  const size_t slash = spec.path.rfind('/');
  return slash == std::string::npos ? spec.path : spec.path.substr(slash + 1);
}

void GetFileName(const FileSpec& spec, Str255& name) { Utf8ToMacRoman(LeafName(spec), name); }

// Answers true only when converting the Mac Roman name back to UTF-8 gives the leaf back
// unchanged.
bool GetExactFileName(const FileSpec& spec, Str255& name) {
  const std::string leaf = LeafName(spec);
  Utf8ToMacRoman(leaf, name);
  return MacRomanToUtf8(static_cast<ConstStringPtr>(name)) == leaf;
}

// Clears text first, so nothing of an earlier message stays. The file's name is put in only for
// the not-found, folder, not-a-file and unlisted codes.
void ErrorExplanation(ConstStringPtr name, int16_t code, Str255& text) {
  text.clear();
  switch (code) {
    // A write-permission refusal and a locked file share one message.
    case wrPermErr:
    case fLckdErr:
      AppendText(text, "This document is locked. You can use 'Save As' to ");
      AppendText(text, "save your changes.");
      break;
    case vLckdErr:
      AppendText(text, "This document is in a folder that is locked. You ");
      AppendText(text, "can use 'Save As' to save your changes somewhere else.");
      break;
    case wPrErr:
      AppendText(text, "This document is on a disk that is write-protected. ");
      AppendText(text, "Eject the disk and adjust the write-protect tab.");
      break;
    case fnfErr:
      AppendText(text, "File '");
      Append(text, name);
      AppendText(text, "' was not found.");
      break;
    case eofErr:
      AppendText(text, "This document appears to be damaged. You should use your ");
      AppendText(text, "backup copy instead.");
      break;
    case ioErr:
      AppendText(text, "The disk you are using appears to be damaged. Copy ");
      AppendText(text, "everything from this disk to another disk and run ");
      AppendText(text, "Disk First Aid to attempt to repair the disk.");
      break;
    case nsvErr:
      AppendText(text, "The disk the document was saved on has been ejected. ");
      AppendText(text, "Insert the disk and try again.");
      break;
    // A full disk and a full folder share one message.
    case dskFulErr:
    case dirFulErr:
      AppendText(text, "The disk is full. You can delete some files or use 'Save As' ");
      AppendText(text, "to save your changes somewhere else.");
      break;
    case kNewerVersionErr:
      AppendText(text, "This document was created with a newer version of Marktally ");
      AppendText(text, "than this one. You need to open the document with that version. ");
      AppendText(text, "You can download the latest version from my web site. ");
      break;
    case kOlderVersionErr:
      AppendText(text, "This document was created by a version of Marktally older than ");
      AppendText(text, "4.0 and cannot be opened with this version of Marktally. ");
      break;
    case kSaveFailedErr:
      AppendText(text, "Your attempt to save failed. This may indicate a problem with ");
      AppendText(text, "the disk. Try doing Save As and saving to another disk or location.");
      break;
    case kDamagedErr:
      AppendText(text, "This document appears to be corrupted. You should use your ");
      AppendText(text, "backup copy. This may indicate a problem with the disk you ");
      AppendText(text, "are saving on. You can try running disk repair software to ");
      AppendText(text, "help prevent problems like this in the future.");
      break;
    case kFolderErr:
      AppendText(text, "'");
      Append(text, name);
      AppendText(text, "' is a folder, not a class file.");
      break;
    case kNotAFileErr:
      AppendText(text, "'");
      Append(text, name);
      AppendText(text, "' is not a class file but a device, pipe or socket of the system, ");
      AppendText(text, "which holds no class.");
      break;
    // Any unlisted code shows its decimal number together with the file's name.
    default:
      AppendText(text, "Error ");
      AppendText(text, std::to_string(code).c_str());
      AppendText(text, " on file ");
      Append(text, name);
      AppendText(text, " was reported. If you are opening a class, you should ");
      AppendText(text, "use your backup. If you are saving a class, use 'Save As' ");
      AppendText(text, "to save your changes somewhere else.");
      break;
  }
}

void HandleError(ConstStringPtr name, int16_t code) {
  Str255 text;
  ErrorExplanation(name, code, text);
  ShowModelAlert(kStopAlert, kAlertOK, PStr("Error"), text);
}

// Creates an empty file through FSCreate, which fails when the name already exists; creator and
// type are ignored.
bool CreateFile(const FileSpec& spec, uint32_t /*creator*/, uint32_t /*type*/) {
  const OSErr err = FSCreate(spec);
  if (err == noErr) return true;
  Str255 name;
  GetFileName(spec, name);
  HandleError(name, err);
  return false;
}

// Opens gFileSpec, so callers set gFileSpec first; after a failure, refNum is kNoFile.
bool OpenFile(FileRef& refNum, FilePermission permission) {
  const OSErr err = FSOpen(gFileSpec, permission, refNum);
  if (err == noErr) return true;
  Str255 name;
  GetFileName(gFileSpec, name);
  HandleError(name, err);
  return false;
}

bool DeleteFile(const FileSpec& spec) {
  const OSErr err = FSDelete(spec);
  if (err == noErr) return true;
  Str255 name;
  GetFileName(spec, name);
  HandleError(name, err);
  return false;
}

OSErr FSCreate(const FileSpec& spec) {
  // An empty spec is a class that was never saved, and it is reported as not found.
  if (spec.empty()) return fnfErr;
  if (gFaultsOn && gFaults.createErrno != 0) return ErrnoToOSErr(gFaults.createErrno);
  // O_EXCL makes an existing name fail with EEXIST instead of truncating that file; the new empty
  // file is closed again at once.
  const int fd = open(spec.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  close(fd);
  return noErr;
}

OSErr FSOpen(const FileSpec& spec, FilePermission permission, FileRef& refNum) {
  // Set first, so every failure below leaves kNoFile in refNum.
  refNum = kNoFile;
  if (spec.empty()) return fnfErr;
  int flags = O_CLOEXEC;
  switch (permission) {
    case kReadPermission: flags |= O_RDONLY; break;
    case kWritePermission: flags |= O_WRONLY; break;
    // Any other permission value, read-write included, opens for both reading and writing.
    default: flags |= O_RDWR; break;
  }
  // The injected open fault touches only opens that write; reads still succeed.
  if (permission != kReadPermission && gFaultsOn && gFaults.openWriteErrno != 0)
    return ErrnoToOSErr(gFaults.openWriteErrno);
  // Without O_NONBLOCK a FIFO in the document's place would hold open() until a writer
  // came; only a regular file gets past the check, and it reads and writes blocking.
  struct stat st;
  // stat follows links, so a link to a folder is refused here too. A missing file passes on to
  // open, which reports it.
  if (stat(spec.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotAFileErr(st);
  const int fd = open(spec.path.c_str(), flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return LastError();
  // Checked again on the descriptor, because the path may have changed between the stat and the
  // open.
  if (fstat(fd, &st) != 0) {
    const OSErr err = LastError();
    close(fd);
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return NotAFileErr(st);
  }
  // Clears O_NONBLOCK, so later reads and writes block as they do on an ordinary file.
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const OSErr err = LastError();
    close(fd);
    return err;
  }
  refNum = fd;
  return noErr;
}

OSErr FSRead(FileRef refNum, int32_t& count, void* buffer) {
  // A zero or negative count moves nothing and succeeds.
  if (count <= 0) {
    count = 0;
    return noErr;
  }
  size_t wanted = static_cast<size_t>(count);
  int failure = 0;
  // A read that crosses endReadAt is cut at it. For example, with the limit at 100, the position
  // at 90 and a count of 20, 10 bytes are read, and the call answers readErrno's code, or eofErr
  // when readErrno is 0.
  if (gFaultsOn && gFaults.endReadAt >= 0) {
    const int64_t room = std::max<int64_t>(0, gFaults.endReadAt - Offset(refNum));
    if (static_cast<int64_t>(wanted) > room) {
      wanted = static_cast<size_t>(room);
      failure = gFaults.readErrno;
    }
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  int error = 0;
  const size_t n = Transfer(
      [&](size_t done, size_t left) { return read(refNum, bytes + done, left); }, wanted,
      error);
  // Compares with the count asked for, not the reduced one, so a read shortened by a fault still
  // answers eofErr.
  const bool cut = n < static_cast<size_t>(count);
  count = static_cast<int32_t>(n);
  // A real error outranks an injected one, and either outranks end of file; in every case count
  // holds the bytes that moved.
  if (error != 0) return ErrnoToOSErr(error);
  if (failure != 0) return ErrnoToOSErr(failure);
  return cut ? eofErr : noErr;
}

OSErr FSWrite(FileRef refNum, int32_t& count, const void* buffer) {
  if (count <= 0) {
    count = 0;
    return noErr;
  }
  size_t wanted = static_cast<size_t>(count);
  int failure = 0;
  // For example, with failWriteAt at 100, the position at 90 and a count of 20, 10 bytes are
  // written and the call answers writeErrno's code, ENOSPC by default.
  if (gFaultsOn && gFaults.failWriteAt >= 0) {
    const int64_t room = std::max<int64_t>(0, gFaults.failWriteAt - Offset(refNum));
    if (static_cast<int64_t>(wanted) > room) {
      wanted = static_cast<size_t>(room);
      failure = gFaults.writeErrno;
    }
  }
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  int error = 0;
  const size_t n = Transfer(
      [&](size_t done, size_t left) { return write(refNum, bytes + done, left); }, wanted,
      error);
  count = static_cast<int32_t>(n);
  if (error != 0) return ErrnoToOSErr(error);
  if (failure != 0) return ErrnoToOSErr(failure);
  // A write that stopped short with no errno is reported as a full disk.
  return n < wanted ? dskFulErr : noErr;
}

OSErr GetFPos(FileRef refNum, int64_t& position) {
  const off_t at = lseek(refNum, 0, SEEK_CUR);
  if (at < 0) return LastError();
  position = at;
  return noErr;
}

// ftruncate both shortens and lengthens; added bytes read as zero.
OSErr SetEOF(FileRef refNum, int64_t length) {
  return ftruncate(refNum, static_cast<off_t>(length)) == 0 ? noErr : LastError();
}

// The length comes from fstat and does not depend on the file position.
OSErr GetEOF(FileRef refNum, int64_t& length) {
  struct stat st;
  if (fstat(refNum, &st) != 0) return LastError();
  length = st.st_size;
  return noErr;
}

OSErr FlushFile(FileRef refNum) {
  // An injected flush fault applies even while flushing is off.
  if (gFaultsOn && gFaults.flushErrno != 0) return ErrnoToOSErr(gFaults.flushErrno);
  if (!gFlushToDisk) return noErr;
  return fsync(refNum) == 0 ? noErr : LastError();
}

OSErr FSClose(FileRef refNum) {
  // A failed open leaves kNoFile, which this closes as a success, so callers may close without
  // checking.
  if (refNum == kNoFile) return noErr;
  return close(refNum) == 0 ? noErr : LastError();
}

OSErr FSDelete(const FileSpec& spec) {
  if (spec.empty()) return fnfErr;
  // unlink removes only the name; a descriptor still open keeps the data readable until it is
  // closed.
  return unlink(spec.path.c_str()) == 0 ? noErr : LastError();
}

void SetFlushToDisk(bool flush) { gFlushToDisk = flush; }
bool FlushToDisk() { return gFlushToDisk; }

// A null pointer switches faults off and resets gFaults. Otherwise the structure is copied, so the
// caller's copy may go out of scope.
void SetFileFaultsForTesting(const FileFaults* faults) {
  gFaultsOn = faults != nullptr;
  gFaults = faults ? *faults : FileFaults{};
}

// ---- SafeSave ---------------------------------------------------------------------

SafeSave::SafeSave(const FileSpec& target, ExistingFile existing)
    : target_(target), existing_(existing) {}

// The uncommitted temporary is unlinked while our flock still holds it, so no other save's
// clean-up finds it unlocked first.
SafeSave::~SafeSave() {
  if (!committed_ && !temp_.empty()) unlink(temp_.path.c_str());
  Release();
}

// Safe to call twice: after Commit's call, lock_ is -1 and the destructor's call does nothing.
void SafeSave::Release() {
  if (lock_ >= 0) close(lock_);  // the flock goes with the last descriptor
  lock_ = -1;
}

OSErr SafeSave::Begin(FileRef& refNum) {
  refNum = kNoFile;
  if (target_.empty()) return fnfErr;
  struct stat st;
  if (existing_ == ExistingFile::kRefuse) {
    // lstat is used, so a dangling link under the target's name also counts as present.
    if (lstat(target_.path.c_str(), &st) == 0) return dupFNErr;
    // Any failure other than a missing name is reported, such as a folder that cannot be searched.
    if (errno != ENOENT) return LastError();
  }
  // Saving through a link saves the file it points to and keeps the link.
  if (lstat(target_.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // When realpath fails, the link's own path stays the target.
    char* real = realpath(target_.path.c_str(), nullptr);
    if (real) {
      target_.path = real;
      free(real);
    }
  }
  // stat follows links, so this examines the file that will actually be replaced.
  if (stat(target_.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return NotAFileErr(st);
    // A document the teacher may not change stays as it is, though its folder would
    // let a rename replace it.
    FileRef probe;
    const OSErr err = FSOpen(target_, kWritePermission, probe);
    if (err != noErr) return err;
    FSClose(probe);
    hadTarget_ = true;
    // Keeps only the permission bits, without the file type, to give to the temporary below.
    mode_ = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return LastError();
  }

  const std::string folder = FolderOf(target_.path);
  const size_t slash = target_.path.rfind('/');
  std::string base = slash == std::string::npos ? target_.path : target_.path.substr(slash + 1);
  // Cutting the leaf at 200 bytes keeps the temporary's name at 209 bytes at most: '.~', the leaf,
  // the dot and six digits.
  if (base.size() > 200) base.resize(200);
  // An injected create fault counts an access refusal as a locked folder, as a real refusal at the
  // open below is counted.
  if (gFaultsOn && gFaults.createErrno != 0) {
    const int e = gFaults.createErrno;
    return e == EACCES || e == EPERM ? vLckdErr : ErrnoToOSErr(e);
  }
  // Removes leftovers of killed saves of this same target before a new temporary joins them.
  RemoveAbandonedTemporaries(folder, ".~" + base + ".");
  // Shared by every SafeSave in the process, so two saves in the same second still draw different
  // tags.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    // The low 24 bits of a mix of process id, counter and time become the six hex digits. A clash
    // with an existing name only costs another of the 100 attempts.
    const unsigned tag = static_cast<unsigned>(getpid()) * 7919u + ++counter * 104729u +
                         static_cast<unsigned>(time(nullptr));
    char suffix[16];
    snprintf(suffix, sizeof suffix, "%06x", tag & 0xFFFFFF);
    const std::string path = folder + "/.~" + base + "." + suffix;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // Refused in the folder: the folder is what is locked, not the document.
      if (errno == EACCES || errno == EPERM) return vLckdErr;
      return LastError();
    }
    // Locked before anything is written. Another save's clean-up may have taken it
    // between the open and the lock: then the name is gone and we start again.
    struct stat mine, there;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 ||
        lstat(path.c_str(), &there) != 0 || mine.st_ino != there.st_ino ||
        mine.st_dev != there.st_dev) {
      close(fd);
      continue;
    }
    lock_ = dup(fd);  // the caller closes refNum before Commit; the lock stays with us
    if (lock_ < 0) {
      const OSErr err = LastError();
      unlink(path.c_str());
      close(fd);
      return err;
    }
    temp_.path = path;
    // The temporary takes the replaced document's permission bits, so they survive the rename.
    if (hadTarget_) fchmod(fd, mode_);
    refNum = fd;
    return noErr;
  }
  // Reached only after 100 attempts that each met an existing name or a name that vanished before
  // its lock.
  return dupFNErr;
}

OSErr SafeSave::Commit(bool durable) {
  // There is no temporary without a successful Begin.
  if (temp_.empty()) return fnfErr;
  if (gFaultsOn && gFaults.renameErrno != 0) return ErrnoToOSErr(gFaults.renameErrno);
  if (existing_ == ExistingFile::kRefuse) {
    const OSErr err = CommitNewName();
    if (err != noErr) return err;
  } else if (rename(temp_.path.c_str(), target_.path.c_str()) != 0) {
    return LastError();
  }
  // Set before anything else, so the destructor no longer unlinks the temporary, which is now the
  // document.
  committed_ = true;
  Release();
  if (gFlushToDisk && durable) {
    // An fsync on the folder writes its entry for the new name, so the rename itself survives a
    // crash.
    const int dir = open(FolderOf(target_.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);  // some file systems cannot; the data itself is on disk already
      close(dir);
    }
  }
  return noErr;
}

// A file that came under the name meanwhile stays: the rename refuses to replace it, or,
// where the file system cannot refuse, a link to the new name does.
OSErr SafeSave::CommitNewName() {
  int result = 0;
  if (gFaultsOn && gFaults.noReplaceRenameErrno != 0) {
    errno = gFaults.noReplaceRenameErrno;
    result = -1;
  } else {
    result = renameat2(AT_FDCWD, temp_.path.c_str(), AT_FDCWD, target_.path.c_str(),
                       RENAME_NOREPLACE);
  }
  if (result == 0) return noErr;
  // Only errors saying the call or flag is unsupported fall back to link; every other error, a
  // taken name included, is reported.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return LastError();
  // link fails with EEXIST when the name is taken, so it refuses to replace, as the rename would.
  if (link(temp_.path.c_str(), target_.path.c_str()) != 0) return LastError();
  // Drops the temporary's name; the document now lives under the target's name alone.
  unlink(temp_.path.c_str());
  return noErr;
}
