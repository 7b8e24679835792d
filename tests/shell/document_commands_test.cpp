// New, open, save, save as, revert, close and quit, driven through the program's
// event loop, its menus and the desktop's events, with the save-changes prompt.
#include <fstream>

#include "marktally/shell/window/input.h"
#include "tests/shell/window_fixture.h"
#include "tests/common/file_bytes.h"

namespace {

// Fixture helpers that put the program into a known state. Each test drives the real event loop
// through `WindowTest`, with alerts answered from `answers` in order and recorded in `alerts`.
class DocumentCommandsTest : public WindowTest {
 protected:
  // Posting an empty command-line event list and running the loop gives the untitled, unchanged
  // class that the first test checks. An `ASSERT` inside this helper only leaves the helper, so
  // the calling test carries on even when no window was made.
  void StartWithNewClass() {
    PostCommandLineEvents({});
    Run();
    ASSERT_NE(nullptr, gWindow);
  }
  // The name "Zimmer, Paula" marks the change, so later checks can tell whether it was saved, kept
  // or dropped. `SetChanged(1)` is what adds the "*" to the frame title and makes Close and Open
  // ask to save.
  void Change() {
    gStudents[0].name.setC("Zimmer, Paula");
    SetChanged(1);
  }
  // The class a document holds, read into the tables.
  std::string FirstNameIn(const std::string& path) {
    // `OpenFile` works from `gFileSpec.path`, so the path is swapped in here and the caller's file
    // spec is put back afterwards. Reading still replaces the in-memory tables, so after a call
    // `gStudents` holds the file's class. If opening or reading fails, the result is an empty
    // string.
    const FileSpec saved = gFileSpec;
    gFileSpec.path = path;
    FileRef ref = kNoFile;
    std::string name;
    if (OpenFile(ref) && ReadDocument(ref)) name = gStudents[0].name.str();
    gFileSpec = saved;
    return name;
  }
};

TEST_F(DocumentCommandsTest, StartingWithoutDocumentOpensAnUntitledClass) {
  StartWithNewClass();
  EXPECT_EQ("untitled", Title());
  EXPECT_TRUE(gFileSpec.empty());
  EXPECT_EQ(0, gChanged);
  EXPECT_EQ(kGradebookView, gCurrView);
  EXPECT_EQ("untitled", FrameTitle());
}

// `WriteSampleClass(path, 30, 12)` writes 30 students with 12 scored assignments. The horizontal
// scroll is expected at 11 - 4 = 7: the last scored column's index 11, less four.
TEST_F(DocumentCommandsTest, OpenReadsTheClassAndScrollsToTheLastScoredAssignment) {
  WriteSampleClass(Path("Biology.mtb"), 30, 12);
  StartWithNewClass();
  OpenThroughMenu(Path("Biology.mtb"));
  NavRequest request;
  ASSERT_TRUE(LastNavRequest(&request));
  EXPECT_EQ(NavRequest::kOpen, request.kind);
  // The open filter matches ".mtb" in any case but needs the dot: "/a/bmtb" is refused. Folders
  // (second argument true) always pass, so the user can move through them.
  EXPECT_TRUE(request.filter("/a/b.MTB", false));
  EXPECT_FALSE(request.filter("/a/bmtb", false));
  EXPECT_TRUE(request.filter("/a/folder", true));
  EXPECT_EQ("Biology.mtb", Title());
  EXPECT_EQ(Path("Biology.mtb"), gFileSpec.path);
  EXPECT_EQ(30, NumStudents());
  EXPECT_EQ(0, gChanged);
  // Opening moves the window only sideways; it stays on the first student row.
  EXPECT_EQ(11 - 4, HScrollValue());
  EXPECT_EQ(0, VScrollValue());
  // A successful open puts the file at the head of the recent list.
  ASSERT_GE(gNumRecentFiles, 1);
  EXPECT_EQ(Path("Biology.mtb"), gRecentFiles[0].spec.path);
}

TEST_F(DocumentCommandsTest, AClassWhoseScoredColumnsFitOpensOnItsFirstColumn) {
  StartWithNewClass();
  // Each open replaces the previous, unchanged class without a prompt. The `ASSERT_GT` shows that
  // these counts fit in one horizontal page, so the scroll stays at 0.
  for (int assignments : {1, 5, 6, 10}) {
    SCOPED_TRACE(assignments);
    const std::string path = Path("Fits " + std::to_string(assignments) + ".mtb");
    WriteSampleClass(path, 30, assignments);
    OpenThroughMenu(path);
    ASSERT_GT(HPageStep(), assignments) << "the window shows every scored column";
    EXPECT_EQ(0, HScrollValue());
  }
}

TEST_F(DocumentCommandsTest, AFileThatCannotBeReadGivesANewUntitledClass) {
  std::ofstream(Path("broken.mtb")) << "not a gradebook";
  StartWithNewClass();
  // Answers the one stop alert that the unreadable file raises. Afterwards the program falls back
  // to an untitled class with no file spec.
  answers = {1};
  OpenThroughMenu(Path("broken.mtb"));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(kStopAlert, alerts[0].kind);
  EXPECT_EQ("untitled", Title());
  EXPECT_TRUE(gFileSpec.empty());
}

TEST_F(DocumentCommandsTest, SaveWritesTheChangesAndClearsTheModifiedMark) {
  WriteSampleClass(Path("Biology.mtb"));
  StartWithNewClass();
  OpenThroughMenu(Path("Biology.mtb"));
  Change();
  // Once `Change` has run, the frame title carries the "*" modified mark; a successful save
  // removes it.
  EXPECT_EQ("Biology.mtb*", FrameTitle());
  ASSERT_TRUE(Choose(kFileMenu, kSaveItem));
  EXPECT_EQ(0, gChanged);
  EXPECT_EQ("Biology.mtb", FrameTitle());
  EXPECT_EQ("Zimmer, Paula", FirstNameIn(Path("Biology.mtb")));
}

TEST_F(DocumentCommandsTest, SaveAsNamesTheClassAndOffersTheTitleWithTheExtension) {
  StartWithNewClass();
  gStudents[0].name.setC("Abbott, Ana");
  SetChanged(1);
  // `NavAnswer` with a false first field and one path is a chosen file; the first field set to
  // true is a cancelled dialog, as in `SaveAsDefaultNames`.
  ScriptNavAnswer(NavAnswer{false, {Path("Grade 7.mtb")}, false});
  ASSERT_TRUE(Choose(kFileMenu, kSaveItem));  // untitled: Save asks for a name
  NavRequest request;
  ASSERT_TRUE(LastNavRequest(&request));
  EXPECT_EQ(NavRequest::kSave, request.kind);
  // The offered name is the window title with ".mtb" added.
  EXPECT_EQ("untitled.mtb", request.options.saveFileName);
  EXPECT_EQ("Grade 7.mtb", Title());
  EXPECT_EQ(Path("Grade 7.mtb"), gFileSpec.path);
  EXPECT_EQ(0, gChanged);
  EXPECT_EQ(Path("Grade 7.mtb"), gRecentFiles[0].spec.path);
  EXPECT_EQ("Abbott, Ana", FirstNameIn(Path("Grade 7.mtb")));
}

// ".mtb" is added only when the typed name does not already end in it, in any case. "Biology.v2"
// shows that another extension does not count.
TEST_F(DocumentCommandsTest, SaveAsOfANameTypedWithoutTheSuffixAddsIt) {
  struct Case {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"Biology", "Biology.mtb"},
      {"Biology.v2", "Biology.v2.mtb"},
      {"Chemistry.MTB", "Chemistry.MTB"},
  };
  StartWithNewClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptNavAnswer(NavAnswer{false, {Path(c.typed)}, false});
    ASSERT_TRUE(Choose(kFileMenu, kSaveAsItem));
    NavRequest request;
    ASSERT_TRUE(LastNavRequest(&request));
    EXPECT_EQ("Marktally classes (*.mtb)", request.options.filterName);
    EXPECT_EQ("mtb", request.options.defaultSuffix);
    EXPECT_EQ(c.saved, Title());
    EXPECT_EQ(Path(c.saved), gFileSpec.path);
    EXPECT_TRUE(std::filesystem::exists(Path(c.saved)));
    // When a suffix was added, no file under the name exactly as typed may be left behind.
    EXPECT_FALSE(std::string(c.typed) != c.saved && std::filesystem::exists(Path(c.typed)));
  }
  ScriptNavAnswer(NavAnswer{false, {Path("Biology.mtb")}, false});
  ASSERT_TRUE(Choose(kFileMenu, kOpenItem));
  NavRequest request;
  ASSERT_TRUE(LastNavRequest(&request));
  EXPECT_EQ("Marktally classes (*.mtb)", request.options.filterName);
}

// The offered name is the title plus ".mtb" unless the title already ends in ".mtb" in any case. A
// long title is cut to 27 characters, so "A forty character long name" plus ".mtb" gives 31.
// "notes.mtbx" does not end in the suffix, so ".mtb" is appended.
TEST_F(DocumentCommandsTest, SaveAsDefaultNames) {
  struct Case {
    const char* title;
    const char* offered;
  } cases[] = {
      {"untitled", "untitled.mtb"},
      {"Period 3 Biology.MTB", "Period 3 Biology.MTB"},
      {"A forty character long name for a class!", "A forty character long name.mtb"},
      {"notes.mtbx", "notes.mtbx.mtb"},
  };
  StartWithNewClass();
  for (const Case& c : cases) {
    SetWTitle(gWindow, PStr(c.title));
    // Each case cancels the dialog, so only the offered name is examined.
    ScriptNavAnswer(NavAnswer{true, {}, false});
    ASSERT_TRUE(Choose(kFileMenu, kSaveAsItem));
    NavRequest request;
    ASSERT_TRUE(LastNavRequest(&request));
    EXPECT_EQ(c.offered, request.options.saveFileName) << c.title;
    EXPECT_EQ(c.title, Title()) << "a cancelled Save As changes nothing";
  }
}

TEST_F(DocumentCommandsTest, SaveAsRefusesANameThatBeginsWithAPeriod) {
  StartWithNewClass();
  // Answers the "Illegal file name" alert. After it, no file is written and the class stays
  // untitled.
  answers = {1};
  ScriptNavAnswer(NavAnswer{false, {Path(".hidden.mtb")}, false});
  ASSERT_TRUE(Choose(kFileMenu, kSaveAsItem));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Illegal file name", alerts[0].title);
  EXPECT_EQ("This document could not be saved because file names may not begin with a period.",
            alerts[0].text);
  EXPECT_FALSE(std::filesystem::exists(Path(".hidden.mtb")));
  EXPECT_TRUE(gFileSpec.empty());
}

TEST_F(DocumentCommandsTest, AFailedSaveAsKeepsTheReplacedFileAndTheClassName) {
  WriteClass(Path("Old.mtb"), [] { gStudents[0].name.setC("Old, Class"); });
  const std::string before = ReadFileBytes(Path("Old.mtb"));
  WriteSampleClass(Path("Biology.mtb"));
  StartWithNewClass();
  OpenThroughMenu(Path("Biology.mtb"));
  Change();
  FileFaults faults;
  // `failWriteAt` makes the write fail partway. `faults` is a local whose address the program
  // holds, so it is detached before the test ends and before the checks read any files.
  faults.failWriteAt = 100;
  SetFileFaultsForTesting(&faults);
  answers = {1};
  // The third flag is set because "Old.mtb" already exists and is being replaced. The failed write
  // must leave its bytes exactly as they were.
  ScriptNavAnswer(NavAnswer{false, {Path("Old.mtb")}, true});
  ASSERT_TRUE(Choose(kFileMenu, kSaveAsItem));
  SetFileFaultsForTesting(nullptr);
  EXPECT_EQ(1u, alerts.size());
  EXPECT_EQ(before, ReadFileBytes(Path("Old.mtb")));
  // After a failed Save As, the document keeps its old path, its old title and its modified state.
  EXPECT_EQ(Path("Biology.mtb"), gFileSpec.path);
  EXPECT_EQ("Biology.mtb", Title());
  EXPECT_EQ(1, gChanged);
}

TEST_F(DocumentCommandsTest, RevertAsksAndReadsTheSavedClassAgain) {
  WriteSampleClass(Path("Biology.mtb"));
  StartWithNewClass();
  OpenThroughMenu(Path("Biology.mtb"));
  const std::string saved = gStudents[0].name.str();
  Change();
  // Revert's alert has Revert and Cancel buttons; answer 2 cancels and keeps the change. The
  // second run answers 1, which reads the file again and clears `gChanged`.
  answers = {2};
  ASSERT_TRUE(Choose(kFileMenu, kRevertItem));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Discard all unsaved changes?", alerts[0].title);
  EXPECT_EQ(
      "Are you sure you want to discard all unsaved changes and revert to the last saved "
      "version of 'Biology.mtb'?",
      alerts[0].text);
  EXPECT_EQ(kAlertRevertCancel, alerts[0].buttons);
  EXPECT_EQ("Zimmer, Paula", gStudents[0].name.str());
  answers = {1};
  ASSERT_TRUE(Choose(kFileMenu, kRevertItem));
  EXPECT_EQ(saved, gStudents[0].name.str());
  EXPECT_EQ(0, gChanged);
  EXPECT_EQ("Biology.mtb", Title());
}

TEST_F(DocumentCommandsTest, RevertNeedsASavedClass) {
  StartWithNewClass();
  // An untitled class has no saved file to revert to, so the item is disabled.
  EXPECT_FALSE(Enabled(kFileMenu, kRevertItem));
}

// Each case starts from a freshly written file, because the Save case writes the change into it.
// With no `savedName`, the file must still hold the name it had before `Change`.
TEST_F(DocumentCommandsTest, CloseWithEachAnswerOfTheSavePrompt) {
  struct Case {
    int16_t answer;
    bool closed;
    const char* savedName;
  } cases[] = {
      {1, true, "Zimmer, Paula"},  // Save
      {2, false, nullptr},         // Cancel
      {3, true, nullptr},          // Don't Save
  };
  for (const Case& c : cases) {
    WriteSampleClass(Path("Biology.mtb"));
    const std::string original = FirstNameIn(Path("Biology.mtb"));
    StartWithNewClass();
    OpenThroughMenu(Path("Biology.mtb"));
    Change();
    // Opening and changing the class must not leave alerts behind, so the list is cleared and only
    // the save prompt is counted.
    alerts.clear();
    answers = {c.answer};
    ASSERT_TRUE(Choose(kFileMenu, kCloseItem));
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("'Biology.mtb' has been changed", alerts[0].title);
    EXPECT_EQ(
        "You have made changes to this document. Do you want to save your changes before "
        "continuing?",
        alerts[0].text);
    EXPECT_EQ(kAlertSaveCancelDont, alerts[0].buttons);
    EXPECT_EQ(c.closed, gWindow == nullptr) << "answer " << c.answer;
    // This check runs after the window may have closed, reading the file straight into the tables.
    const std::string name = FirstNameIn(Path("Biology.mtb"));
    EXPECT_EQ(c.savedName ? c.savedName : original, name) << "answer " << c.answer;
    // A closed window leaves no class to reuse, so the program is restarted between cases.
    Stop();
    Start();
  }
}

TEST_F(DocumentCommandsTest, AnUnchangedClassClosesWithoutAsking) {
  StartWithNewClass();
  ASSERT_TRUE(Choose(kFileMenu, kCloseItem));
  EXPECT_EQ(nullptr, gWindow);
  EXPECT_TRUE(alerts.empty());
  // With no window left, Close is disabled.
  EXPECT_FALSE(Enabled(kFileMenu, kCloseItem));
}

TEST_F(DocumentCommandsTest, CancellingTheSaveDialogOfThePromptKeepsTheClass) {
  StartWithNewClass();
  Change();
  // Save in the prompt needs a name for an untitled class. Cancelling that save dialog cancels the
  // close too, and the class stays changed.
  answers = {1};
  ScriptNavAnswer(NavAnswer{true, {}, false});
  ASSERT_TRUE(Choose(kFileMenu, kCloseItem));
  EXPECT_NE(nullptr, gWindow);
  EXPECT_EQ(1, gChanged);
}

// A save that fails inside the prompt must not let the command drop the class.
TEST_F(DocumentCommandsTest, AFailedSaveInThePromptStopsCloseQuitAndOpen) {
  WriteSampleClass(Path("Biology.mtb"));
  WriteSampleClass(Path("Other.mtb"), 5, 2);
  StartWithNewClass();
  OpenThroughMenu(Path("Biology.mtb"));
  Change();
  FileFaults faults;
  faults.failWriteAt = 10;
  SetFileFaultsForTesting(&faults);

  answers = {1, 1};  // Save, then the error
  ASSERT_TRUE(Choose(kFileMenu, kCloseItem));
  EXPECT_NE(nullptr, gWindow);

  answers = {1, 1};
  // An open request from the desktop also goes through the prompt; the failed save keeps
  // "Biology.mtb" open.
  PostCommandLineEvents({Path("Other.mtb")});
  Run();
  EXPECT_EQ("Biology.mtb", Title());

  answers = {1, 1};
  ScriptNavAnswer(NavAnswer{false, {Path("Other.mtb")}, false});
  ASSERT_TRUE(Choose(kFileMenu, kOpenItem));
  EXPECT_EQ("Biology.mtb", Title());

  answers = {1, 1};
  ASSERT_TRUE(Choose(kFileMenu, QuitItem()));
  // Quit is abandoned, so `gDone` stays 0 and the change is still in memory.
  EXPECT_EQ(0, gDone);
  SetFileFaultsForTesting(nullptr);
  EXPECT_EQ("Zimmer, Paula", gStudents[0].name.str());
  EXPECT_EQ(1, gChanged);
  EXPECT_EQ(8u, alerts.size());
}

// A desktop quit first closes the class through the save prompt. Cancel keeps the program running;
// Don't Save closes the window and sets `gDone`.
TEST_F(DocumentCommandsTest, QuitThroughTheDesktopClosesTheClassFirst) {
  StartWithNewClass();
  Change();
  answers = {2};  // Cancel
  SendDesktopQuit();
  Run();
  EXPECT_EQ(0, gDone);
  EXPECT_NE(nullptr, gWindow);
  answers = {3};  // Don't Save
  SendDesktopQuit();
  Run();
  EXPECT_EQ(1, gDone);
  EXPECT_EQ(nullptr, gWindow);
}

// The frame's close button closes the class window when there is one. With no window, it quits.
TEST_F(DocumentCommandsTest, TheFrameCloseButtonClosesTheClassThenQuits) {
  StartWithNewClass();
  SendDesktopClose();
  Run();
  EXPECT_EQ(nullptr, gWindow);
  EXPECT_EQ(0, gDone);
  SendDesktopClose();
  Run();
  EXPECT_EQ(1, gDone);
}

TEST_F(DocumentCommandsTest, NewClassKeepsTheOptionsOfTheOpenClass) {
  WriteClass(Path("Options.mtb"), [] {
    gClass.school.setC("Lakeside");
    gStudents[0].name.setC("Brooks, Ben");
  });
  StartWithNewClass();
  OpenThroughMenu(Path("Options.mtb"));
  // New keeps class options such as the school from the open class, but starts with no students
  // and no file.
  ASSERT_TRUE(Choose(kFileMenu, kNewItem));
  EXPECT_EQ("untitled", Title());
  EXPECT_EQ("Lakeside", gClass.school.str());
  EXPECT_EQ(0, NumStudents());
  EXPECT_TRUE(gFileSpec.empty());
}

TEST_F(DocumentCommandsTest, OpenRecentOpensDropsAndClears) {
  WriteSampleClass(Path("A.mtb"), 3, 1);
  WriteSampleClass(Path("B.mtb"), 4, 1);
  StartWithNewClass();
  OpenThroughMenu(Path("A.mtb"));
  OpenThroughMenu(Path("B.mtb"));
  ASSERT_EQ(2, gNumRecentFiles);
  std::string text;
  // Recent items are numbered from 1, most recent first. After B was opened, A is second, shown as
  // "2 A.mtb".
  ASSERT_TRUE(FrameMenuItem(kFileMenu, kFirstRecentItem + 1, &text, nullptr, nullptr));
  EXPECT_EQ("2 A.mtb", text);

  ASSERT_TRUE(Choose(kFileMenu, kFirstRecentItem + 1));
  EXPECT_EQ("A.mtb", Title());
  // Opening from the list moves that file to the front, so B is now second.
  EXPECT_EQ(Path("A.mtb"), gRecentFiles[0].spec.path);

  std::filesystem::remove(Path("B.mtb"));
  answers = {1};
  // B was deleted, so opening it raises one alert, leaves an untitled class and removes B from the
  // list.
  ASSERT_TRUE(Choose(kFileMenu, kFirstRecentItem + 1));
  EXPECT_EQ(1u, alerts.size());
  EXPECT_EQ("untitled", Title());
  ASSERT_EQ(1, gNumRecentFiles);
  EXPECT_EQ(Path("A.mtb"), gRecentFiles[0].spec.path);

  // The class is changed first to show that Clear Recent Files does not prompt and does not close
  // the window.
  Change();
  ASSERT_TRUE(Choose(kFileMenu, kFirstRecentItem + 2));  // Clear Recent Files
  EXPECT_EQ(0, gNumRecentFiles);
  EXPECT_EQ(1u, alerts.size()) << "clearing the list does not ask to save";
  EXPECT_NE(nullptr, gWindow);
}

// However a folder comes to be opened as a class, the teacher reads that it is one (not
// a code number), and the recent list lets it go.
TEST_F(DocumentCommandsTest, AFolderGivenAsAClassIsNamedAsOne) {
  // A folder named like a class is tried in three ways: from the command line before any window
  // exists, through Open, and from the recent list. Each gives the same message.
  std::filesystem::create_directory(Path("Term 1.mtb"));
  const std::string text = "'Term 1.mtb' is a folder, not a class file.";
  answers = {1};
  PostCommandLineEvents({Path("Term 1.mtb")});
  Run();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(text, alerts[0].text);

  StartWithNewClass();
  alerts.clear();
  answers = {1};
  OpenThroughMenu(Path("Term 1.mtb"));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(text, alerts[0].text);
  EXPECT_EQ("untitled", Title());

  WriteSampleClass(Path("A.mtb"), 3, 1);
  OpenThroughMenu(Path("A.mtb"));
  // `InsertRecentFile` places the folder at the head of the list, so `kFirstRecentItem` chooses
  // it. The failed open then removes it from the list.
  InsertRecentFile(FileSpec{Path("Term 1.mtb")});
  alerts.clear();
  answers = {1};
  ASSERT_TRUE(Choose(kFileMenu, kFirstRecentItem));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(text, alerts[0].text);
  EXPECT_EQ("untitled", Title());
  for (int16_t i = 0; i < gNumRecentFiles; i++)
    EXPECT_NE(Path("Term 1.mtb"), gRecentFiles[i].spec.path);
}

TEST_F(DocumentCommandsTest, OpeningSeveralDocumentsOpensTheFirst) {
  WriteSampleClass(Path("A.mtb"), 3, 1);
  WriteSampleClass(Path("B.mtb"), 4, 1);
  answers = {1};
  // Only the first path is opened after the note alert, so the missing "C.mtb" raises no error.
  PostCommandLineEvents({Path("A.mtb"), Path("B.mtb"), Path("C.mtb")});
  Run();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(kNoteAlert, alerts[0].kind);
  EXPECT_EQ("Attempt to open more than one document", alerts[0].title);
  EXPECT_EQ("You may only open one document at a time. The first document will be opened.",
            alerts[0].text);
  EXPECT_EQ("A.mtb", Title());
  EXPECT_EQ(3, NumStudents());
}

TEST_F(DocumentCommandsTest, RostersAreRecognisedByTheirExtension) {
  {
    std::ofstream roster(Path("list.MTR"), std::ios::binary);
    // The roster is tab-separated fields in CR-ended lines. The ".MTR" extension is matched
    // without regard to case.
    roster << "1\tAdams\tAnn\r2\tBrown\tBob\r3\tCole\tCy\r";
  }
  WriteSampleClass(Path("listmtr"), 4, 1);
  // The first answer acknowledges the import report. The second is Don't Save, for the prompt when
  // the next open replaces the changed, untitled import.
  answers = {1, 3};  // the import's report; the imported class is not kept
  PostCommandLineEvents({Path("list.MTR")});
  Run();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Import finished", alerts[0].title);
  EXPECT_EQ("untitled", Title());
  EXPECT_EQ(3, NumStudents());
  EXPECT_EQ(1, gChanged);
  // Without the dot, "listmtr" is not taken as a roster and opens as an ordinary class.
  PostCommandLineEvents({Path("listmtr")});
  Run();
  EXPECT_EQ("listmtr", Title());
  EXPECT_EQ(4, NumStudents());
}

TEST_F(DocumentCommandsTest, OpeningADocumentWhileAChangedClassIsOpenCanBeCancelled) {
  WriteSampleClass(Path("A.mtb"), 3, 1);
  StartWithNewClass();
  Change();
  // Answer 2 cancels the save prompt, so the requested document is not opened and the changed
  // class stays.
  answers = {2};
  PostCommandLineEvents({Path("A.mtb")});
  Run();
  EXPECT_EQ("untitled", Title());
  EXPECT_EQ("Zimmer, Paula", gStudents[0].name.str());
}

TEST_F(DocumentCommandsTest, ReopenOpensANewClassOnlyWithoutAWindow) {
  StartWithNewClass();
  Change();
  // While a window is open, reopening does nothing and the changed class is kept.
  DoReopenApp(nullptr, nullptr, 0);
  EXPECT_EQ("Zimmer, Paula", gStudents[0].name.str());
  answers = {3};
  DoCloseCmd();
  ASSERT_EQ(nullptr, gWindow);
  DoReopenApp(nullptr, nullptr, 0);
  EXPECT_EQ("untitled", Title());
}

TEST_F(DocumentCommandsTest, TheUsersGuideOpensWithTheDesktopViewer) {
  std::vector<std::string> opened;
  // The test opener records the path and reports success instead of launching the desktop viewer.
  SetDocumentOpenerForTesting([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  ASSERT_TRUE(Choose(kHelpMenu, kUsersGuideItem));
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(opened[0], FindUsersGuide());
  EXPECT_TRUE(std::filesystem::exists(opened[0]));
  // The size test keeps `substr` within bounds; "users-guide.html" is 16 characters.
  EXPECT_TRUE(opened[0].size() > 16 &&
              opened[0].substr(opened[0].size() - 16) == "users-guide.html");

  // When the opener fails, one alert names the guide's file.
  SetDocumentOpenerForTesting([](const std::string&) { return false; });
  answers = {1};
  ASSERT_TRUE(Choose(kHelpMenu, kUsersGuideItem));
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Unable to open users guide", alerts[0].title);
  EXPECT_NE(std::string::npos, alerts[0].text.find("users-guide.html"));
}

}  // namespace
