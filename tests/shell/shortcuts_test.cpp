// The keys and clicks that add to the class or act without an editor: shift-Return
// for a new student, Return for a new assignment or today's attendance, Backspace on a
// selection, the attendance grid's date band, the recent-assignments pop-up, and the
// Edit menu's items as the selection and the editor allow them.
#include "marktally/model/recent.h"
#include "tests/shell/editing_fixture.h"

namespace {

class ShortcutsTest : public EditingTest {
 protected:
  // Scrolling the horizontal bar to 0 puts the first columns at the left edge, so the TitleBox
  // rectangles the tests click match the columns they name.
  void ShowAttendance() {
    ASSERT_TRUE(Choose(kReportsMenu, kAttendanceViewItem));
    SetControlValue(gHScrollBar, 0);
    ForceUpdate();
    Run();
  }
};

// OpenClass(7, 3) fills students 0 to 6, so shift-Return opens the name of student 7, the first
// empty one; with kMaxStudents students no name is empty and no editor opens.
TEST_F(ShortcutsTest, ShiftReturnOpensTheFirstEmptyNameAndAFullClassDoesNothing) {
  OpenClass(7, 3);
  Key(kReturnCharCode, shiftKey);
  ASSERT_NE(nullptr, gEditHandle);
  EXPECT_EQ(kEditName, gEditKind);
  EXPECT_EQ(7, gEditStudent);
  Type("New, Student");
  Key(kEscapeCharCode);
  EXPECT_TRUE(gStudents[7].name.empty()) << "Escape stores nothing";
  // Stop and Start reset the fixture so a second class can be opened in the same test.
  Stop();
  Start();
  OpenClass(kMaxStudents, 3);
  Key(kReturnCharCode, shiftKey);
  EXPECT_EQ(nullptr, gEditHandle);
}

TEST_F(ShortcutsTest, ReturnStartsANewAssignmentAtItsDueDate) {
  OpenClass(5, 3);
  const int t = T();
  gLastAssignDate = gTermDates[t].start - 20 * 86400;  // before the term
  Key(kReturnCharCode);
  ASSERT_NE(nullptr, gEditHandle);
  EXPECT_EQ(kEditDate, gEditKind);
  EXPECT_EQ(3, gEditAssignment);
  EXPECT_EQ(gTermDates[t].start + 86400, gAssignDates[t][3]) << "moved into the term";
  // The second Return leaves the date for the name. Entering the name moves the editor on to the
  // category and puts the assignment first in the recent list.
  Key(kReturnCharCode);
  Enter("Field Trip");
  EXPECT_EQ("Field Trip", gAssignments[t][3].name.str());
  EXPECT_EQ(kEditCategory, gEditKind);
  EXPECT_EQ("Field Trip", gRecentAssigns[0].assignment.name.str());
  // Emptying the name offers to delete the assignment.
  CloseEdit(kEditCancel);
  Rect title;
  TitleBox(3, &title);
  // A click at y = 20 falls in the title band and selects column 3 without opening an editor;
  // Return then opens its name.
  ClickAt(title.left + 4, 20);
  Key(kReturnCharCode);
  ASSERT_EQ(kEditAssignmentName, gEditKind);
  // The scripted answer confirms the delete alert, which brings the count back to three
  // assignments.
  answers = {1};
  Enter("");
  EXPECT_EQ("Delete assignment?", alerts.back().title);
  EXPECT_TRUE(gAssignments[t][3].name.empty());
  EXPECT_EQ(3, NumAssignments());
}

TEST_F(ShortcutsTest, ReturnInTheAttendanceGridOpensTodaysCodeWithinTheTerm) {
  OpenClass(5, 3);
  ShowAttendance();
  Key(kReturnCharCode);
  ASSERT_NE(nullptr, gEditHandle);
  EXPECT_EQ(kEditAttendance, gEditKind);
  EXPECT_EQ(0, gEditStudent);
  const uint32_t today = LocalDate(2025, 10, 14);
  // The column is today's day offset from the term start, in whole days of 86400 s, mapped through
  // gDayToColumn.
  EXPECT_EQ(gDayToColumn[(today - gTermDates[0].start) / 86400], gEditAssignment);
  Key(kEscapeCharCode);
  // Three days past the term end there is no column for today, so Return opens nothing.
  SetClockForTesting(gTermDates[T()].end + 3 * 86400);
  Key(kReturnCharCode);
  EXPECT_EQ(nullptr, gEditHandle) << "today is past the term";
}

TEST_F(ShortcutsTest, BackspaceDeletesOnlyWhatTheEditMenuWouldDelete) {
  OpenClass(5, 3);
  ShowAttendance();
  int column = -1;
  // Picks the first column that is not marked as a holiday (value 1), so the selection is an
  // ordinary day column.
  for (int c = 0; c <= gLastColumn && column < 0; c++)
    if (gHolidays[gColumnToDay[c]] != 1) column = c;
  Rect r;
  TitleBox(static_cast<int16_t>(column), &r);
  ClickAt(r.left + 4, HeaderBottom() - 3);
  ASSERT_EQ(column, gSelAssignment);
  EXPECT_FALSE(Enabled(kEditMenu, kDeleteItem));
  CantUndo();
  // With Delete disabled, Backspace must leave both the undo state and the five students
  // untouched.
  Key(kBackspaceCharCode);
  EXPECT_EQ(kUndoNothing, gUndoAction);
  EXPECT_EQ(5, NumStudents());
}

TEST_F(ShortcutsTest, TheAttendanceDateBandFlipsASchoolDay) {
  OpenClass(5, 3);
  ShowAttendance();
  const int column = 2;
  const int day = gColumnToDay[column];
  ASSERT_EQ(0, gHolidays[day]);
  Rect r;
  TitleBox(column, &r);
  // A click in the date band flips the day from 0 to 1 and marks the window title as changed with
  // '*'. While kHolidaysNoColumn is set, the same click only shows a note alert.
  ClickAt(r.left + 4, 20);
  EXPECT_EQ(1, gHolidays[day]);
  EXPECT_EQ('*', FrameTitle().back());
  gClass.flags |= kHolidaysNoColumn;
  answers = {1};
  ClickAt(r.left + 4, 20);
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Non-school days are currently hidden", alerts[0].title);
  EXPECT_EQ(kNoteAlert, alerts[0].kind);
  EXPECT_TRUE(NamesAGradebookItem(alerts[0].text));
}

TEST_F(ShortcutsTest, ARecentAssignmentFillsTheColumnAndOpensTheFirstScore) {
  OpenClass(5, 3);
  const int t = T();
  ASSERT_GT(gNumRecentAssigns, -1);
  gRecentAssigns[0].assignment.name.setC("Reading Log");
  gRecentAssigns[0].assignment.category = 1;
  gRecentAssigns[0].assignment.points = 25;
  // Ensures the pop-up has at least the one entry filled above, which scripted choice 1 picks.
  if (gNumRecentAssigns < 1) gNumRecentAssigns = 1;
  Rect r;
  TitleBox(4, &r);
  ScriptPopUpChoice(1);
  // A control-click just above the header bottom of column 4 asks for the recent-assignments
  // pop-up instead of selecting the column.
  ClickAt(r.left + 4, HeaderBottom() - 3, controlKey);
  PopUpRequest request{};
  ASSERT_TRUE(LastPopUpRequest(&request));
  EXPECT_EQ(kRecentAssignsMenu, request.menuID);
  EXPECT_EQ("Reading Log", gAssignments[t][4].name.str());
  EXPECT_EQ(25, gAssignments[t][4].points);
  EXPECT_EQ(gLastAssignDate, gAssignDates[t][4]);
  EXPECT_TRUE(EditingScore(0, 4));
  Undo();
  EXPECT_TRUE(gAssignments[t][4].name.empty());
}

TEST_F(ShortcutsTest, TheEditMenuFollowsTheSelectionAndTheEditor) {
  OpenClass(5, 3);
  struct Row {
    int16_t item;
    // Expected enabled state of each item in four cases: nothing selected, a student selected, an
    // editor as first opened, and an editor with only a caret.
    bool none, student, editorAll, editorCaret;
  };
  const Row rows[] = {
      {kCutItem, false, true, true, false},       {kCopyItem, false, true, true, false},
      {kDeleteItem, false, true, true, false},    {kPasteItem, false, false, false, false},
      {kFillDownItem, false, false, true, true},  {kFillAcrossItem, false, false, true, true},
  };
  for (const Row& row : rows) EXPECT_EQ(row.none, Enabled(kEditMenu, row.item)) << row.item;
  Rect r;
  StudentBox(1, &r);
  ClickAt(3, (r.top + r.bottom) / 2);
  for (const Row& row : rows) EXPECT_EQ(row.student, Enabled(kEditMenu, row.item)) << row.item;
  ASSERT_TRUE(Choose(kEditMenu, kCopyItem));
  EXPECT_TRUE(Enabled(kEditMenu, kPasteItem)) << "a student was copied";
  ClickScore(2, 0);
  // An empty scrap keeps Paste disabled inside the editor, although a student was copied.
  TESetScrapText("");
  for (const Row& row : rows)
    EXPECT_EQ(row.editorAll, Enabled(kEditMenu, row.item)) << row.item;
  // A caret at 1 leaves nothing selected to cut, copy or delete, so only the two fill items stay
  // enabled.
  TESetSelect(1, 1, gEditHandle);
  for (const Row& row : rows)
    EXPECT_EQ(row.editorCaret, Enabled(kEditMenu, row.item)) << row.item;
}

}  // namespace
