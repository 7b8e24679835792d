/*
 * Carries out the document menu commands for the one open class (new, open, open recent, close,
 * save, save as, save to SchoolSpeak, revert, quit) and opens the users guide through the desktop.
 * The class lives in shared globals (gWindow, gFileSpec, gChanged, gClass). Commands that replace
 * it first close the cell editor and ask SaveChanges, whose true answer means stop. Opening reads
 * gFileSpec through OpenClassFile, which builds a fresh document and window; a file that cannot be
 * read falls back to an untitled class. An empty gFileSpec path marks a class never saved, which
 * sends Save to Save As.
 */
#include "marktally/shell/commands/document_commands.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/document.h"
#include "marktally/model/recent.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/reports/report_host.h"
#include "marktally/reports/upload.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/dialogs/nav_dialogs.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/dialogs/service_dialogs.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/alerts.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/windows.h"

// Handed to posix_spawnp so the shell and the opener it starts see this program's environment.
extern char** environ;

// Set only by DoQuitCmd, and only once no class window is left open.
uint8_t gDone = 0;

namespace {

// When set, OpenDocument calls this instead of starting the desktop opener.
std::function<bool(const std::string&)> gDocumentOpener;

// Only regular files count, so a folder at the guide's path is passed over; an empty path is false
// without a stat call.
bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// readlink does not terminate its result, so one byte is kept free for the zero; if the link
// cannot be read the answer is empty and FindUsersGuide skips both places beside the program.
std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  buffer[n] = 0;
  return FolderOf(buffer);
}

// Tries each PATH folder in turn, or "/usr/bin:/bin" when PATH is unset. For "/a:/b" the
// candidates are "/a/xdg-open" and then "/b/xdg-open"; find returns npos for the last folder,
// which the min turns into the string's end.
bool OnPath(const char* program) {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Hands the file to the desktop's opener and does not wait for the viewer: some
// openers run it in the foreground. The shell in between leaves no child behind.
bool SpawnOpener(const std::string& path) {
  // With no opener installed the answer is false, and OpenUsersGuide then tells the user where the
  // file is.
  if (!OnPath("xdg-open")) return false;
  // The path goes in as $1 (the second "sh" is $0) rather than into the script text, so its spaces
  // and quotes are not read as shell syntax.
  const char* argv[] = {"sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", path.c_str(),
                        nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  // Only the shell is waited for, and it exits at once after putting xdg-open in the background.
  // True therefore means the launch was started, not that a viewer opened the file.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MakeUntitledClass(bool keepOptions) {
  if (keepOptions)
    NewClassSaveOptions();
  else
    NewClass();
  CantUndo();
  // Read before MakeNewWindow, which makes gWindow non-null, so that only a window reused from the
  // last class gets its scroll bars reset.
  const bool hadWindow = gWindow != nullptr;
  MakeNewDocument();
  MakeNewWindow(PStr("untitled"));
  // An empty path makes the next Save go through Save As, and Revert does nothing.
  gFileSpec.path.clear();
  SetChanged(0);
  // A window kept from the last class still has its scroll range and position.
  if (hadWindow) {
    AdjustScrollBars();
    ScrollGrid(true);
  }
  ForceUpdate();
}

void NewDocument(bool keepOptions) {
  // A cell edit that cannot be closed, or a save the user cancels or that fails, leaves the
  // current class in place.
  if (!CloseEditor(true)) return;
  if (SaveChanges()) return;
  MakeUntitledClass(keepOptions);
}

// Reads the file; a recent entry that can no longer be read goes from the list.
bool ReadClassFile() {
  FileRef ref = kNoFile;
  return OpenFile(ref) && ReadDocument(ref);
}

}  // namespace

// Lets a test see which path would be opened without any program being started.
void SetDocumentOpenerForTesting(std::function<bool(const std::string&)> opener) {
  gDocumentOpener = std::move(opener);
}

void WindowTitleFor(const FileSpec& spec, Str255& title) { GetFileName(spec, title); }

// Reads the file named by gFileSpec; when reading fails the window is left as it was and the
// caller chooses what replaces the class. The caller also scrolls and redraws.
bool OpenClassFile() {
  if (!ReadClassFile()) return false;
  const bool hadWindow = gWindow != nullptr;
  MakeNewDocument();
  Str255 title;
  WindowTitleFor(gFileSpec, title);
  MakeNewWindow(title);
  if (hadWindow) AdjustScrollBars();
  return true;
}

// ---- The save-changes prompt --------------------------------------------------------

bool SaveChanges() {
  // Nothing to ask about without a window or with no changes, so callers go on.
  if (!gWindow || !gChanged) return false;
  InitCursor();
  Str255 title;
  GetWTitle(gWindow, title);
  Str255 message = PStr("'");
  Append(message, title);
  Append(message, PStr("' has been changed"));
  const int16_t answer = ShowModelAlert(
      kCautionAlert, kAlertSaveCancelDont, message,
      PStr("You have made changes to this document. Do you want to save your changes before "
           "continuing?"));
  UpdateWindow();
  // Answer 3 is Don't Save: the caller goes on and the changes are dropped. Any answer other than
  // 1 (Save) or 3 is Cancel, which stops the caller.
  if (answer == 3) return false;
  if (answer != 1) return true;
  DoSaveCmd();
  // A cancelled save dialog or a failed save leaves the class changed: nothing may drop
  // it then.
  return gChanged != 0;
}

// ---- Commands -----------------------------------------------------------------------

void DoNewClassCmd() { NewDocument(true); }
void DoNewCmd() { NewDocument(false); }

void DoOpenCmd() {
  if (!CloseEditor(true)) return;
  if (SaveChanges()) return;
  CantUndo();
  InitCursor();
  FileSpec chosen;
  bool stationery = false;
  // A cancelled open dialog returns with the current class untouched, since no save prompt dropped
  // it.
  if (!GetOpenFile(0, &chosen, &stationery)) return;
  gFileSpec = chosen;
  // gFileSpec already names the failed file, and DoNewCmd replaces it with an untitled class.
  if (!OpenClassFile()) {
    DoNewCmd();
    return;
  }
  ScrollGrid(true);
  ForceUpdate();
}

void DoCloseCmd() {
  // In this view the class commands do not apply: the document closes with no cell editor to close
  // and no save prompt.
  if (gCurrView == kMultipleClassesView) {
    CloseDocument();
    return;
  }
  if (!CloseEditor(true)) return;
  if (gChanged && SaveChanges()) return;
  CloseDocument();
  CantUndo();
}

void DoSaveCmd() {
  // The report's tables hold the last class it read: never written over that file.
  if (gCurrView == kMultipleClassesView) return;
  if (!CloseEditor(false)) return;
  // A class that was never saved is named first through Save As.
  if (gFileSpec.empty()) {
    DoSaveAsCmd();
    return;
  }
  SaveDocument();
}

void DoSaveToSpeakCmd() {
  if (gCurrView == kMultipleClassesView) return;
  if (!gWindow || !CloseEditor(false)) return;
  InitCursor();
  // The window stays inactive through the alert, the possible Save As and the SchoolSpeak dialog,
  // and is reactivated only if it still exists afterwards.
  DeactivateMainWindow();
  if (gFileSpec.empty()) {
    Alert(kStopAlert, "This class has not been saved",
          "This class has not yet been saved. You must save it before saving to SchoolSpeak.");
    DoSaveAsCmd();
  }
  // The service must get the class as it stands: an unsaved or stale document stops.
  if (!gFileSpec.empty() && SaveDocument() && DoSaveToSchoolSpeakDialog()) {
    SaveToSchoolSpeak(gFileSpec);
  }
  if (gWindow) ActivateMainWindow();
}

void DoSaveAsCmd() {
  if (gCurrView == kMultipleClassesView) return;
  if (!gWindow || !CloseEditor(false)) return;
  InitCursor();
  DeactivateMainWindow();
  Str255 name;
  GetWTitle(gWindow, name);
  if (!HasExtension(ToStdString(name), "mtb")) {
    // A title over 27 characters is cut so that, with ".mtb", the suggested name is at most 31: a
    // 40-character title becomes its first 27 characters plus ".mtb".
    if (name.length() > 27) name[0] = 27;
    Append(name, PStr(".mtb"));
  }
  FileSpec chosen;
  bool replacing = false;
  const bool named = GetSaveFile(name, &chosen, &replacing);
  ActivateMainWindow();
  if (!named) return;
  Str255 fileName;
  GetFileName(chosen, fileName);
  // fileName[1] is the first character, because byte 0 holds the length.
  if (fileName.length() > 0 && fileName[1] == '.') {
    Alert(kStopAlert, "Illegal file name",
              "This document could not be saved because file names may not begin with a "
              "period.");
    return;
  }
  // The replaced file stays until the new one is whole (the save writes beside it and
  // renames), and a failed save leaves the class where it was.
  const FileSpec previous = gFileSpec;
  const uint32_t created = gClass.createdTime;
  // A file saved under a new name gets a new creation time; the old one is put back if the save
  // fails.
  gClass.createdTime = GetDateTime();
  gFileSpec = chosen;
  if (!SaveDocument()) {
    gFileSpec = previous;
    gClass.createdTime = created;
    return;
  }
  // The window title and recent list change only after a successful save.
  SetWTitle(gWindow, fileName);
  InsertRecentFile(gFileSpec);
  ForceUpdate();
}

void DoRevertCmd() {
  if (!gWindow || gFileSpec.empty()) return;
  InitCursor();
  // The pending cell edit is discarded rather than committed, since the reverted class would drop
  // it anyway.
  CloseEdit(kEditCancel);
  Str255 name;
  GetFileName(gFileSpec, name);
  Str255 text = PStr(
      "Are you sure you want to discard all unsaved changes and revert to the last saved "
      "version of '");
  Append(text, name);
  Append(text, PStr("'?"));
  if (ShowModelAlert(kCautionAlert, kAlertRevertCancel, PStr("Discard all unsaved changes?"),
                     text) != 1)
    return;
  CantUndo();
  // The class is reread from gFileSpec, the same file it was saved to last.
  CloseDocument();
  OpenClassFile();
}

void DoOpenRecent(int16_t index) {
  CancelSelection();
  CloseEdit(kEditCommit);
  // An index beyond the list's length clears the whole list. With 3 entries, index 4 clears it,
  // while index 3 falls through to the range check below and does nothing.
  if (index > gNumRecentFiles) {
    ClearRecentFiles();
    return;
  }
  if (gEditHandle || index < 0 || index >= gNumRecentFiles) return;
  if (SaveChanges()) return;
  CantUndo();
  InitCursor();
  // Copied before reading, because reading moves entries in gRecentFiles and the slot at index may
  // then hold another file.
  const FileSpec spec = gRecentFiles[index].spec;
  gFileSpec = spec;
  if (OpenClassFile()) {
    ScrollGrid(true);
    ForceUpdate();
    return;
  }
  // Reading puts the file at the top of the list before it fails: find it again.
  for (int16_t i = 0; i < gNumRecentFiles; i++) {
    if (gRecentFiles[i].spec.path == spec.path) {
      DeleteRecentFile(i);
      break;
    }
  }
  DoNewCmd();
}

void DoQuitCmd() {
  if (gWindow) {
    DoCloseCmd();
    // The user cancelled the save prompt or the save failed, so the program keeps running.
    if (gWindow) return;
  }
  gDone = 1;
}

// ---- Users guide --------------------------------------------------------------------

std::string FindUsersGuide() {
  const std::string program = ProgramFolder();
  std::vector<std::string> places;
  if (!program.empty()) {
    places.push_back(program + "/users-guide.html");
    places.push_back(program + "/../share/doc/marktally/users-guide.html");
  }
  places.push_back(MT_SOURCE_DIR "/docs/users-guide.html");
  for (const std::string& place : places)
    if (Exists(place)) return place;
  return std::string();
}

void OpenUsersGuide() {
  const std::string guide = FindUsersGuide();
  if (guide.empty()) {
    Alert(kStopAlert, "Unable to open users guide",
              "The users guide cannot be opened. It should be located in the same folder as "
              "Marktally.");
    return;
  }
  if (OpenDocument(FileSpec{guide})) return;
  // The desktop has nothing to show it with: say where it is.
  Str255 text;
  // The path is UTF-8 while the alert takes Mac Roman text, so the message is converted as a
  // whole.
  Utf8ToMacRoman("The users guide is the file " + guide +
                     ", but no program was found to show it. Open it in a web browser.",
                 text);
  InitCursor();
  ShowModelAlert(kStopAlert, kAlertOK, PStr("Unable to open users guide"), text);
}

bool OpenDocument(const FileSpec& spec) {
  if (gDocumentOpener) return gDocumentOpener(spec.path);
  return SpawnOpener(spec.path);
}
