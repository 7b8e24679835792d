/*
 * Carries out the view menu commands: switching grid views, zoom, title columns, holiday columns,
 * term, sort order, random IDs, and the term check against today's date. Each command that edits
 * the class first asks CloseEditor to close the cell editor and stops if it refuses. Commands that
 * change class data call SetChanged(1). Most end with ForceUpdate to redraw and CantUndo.
 */
#include "marktally/shell/commands/view_commands.h"

#include <cctype>

#include "marktally/common/platform.h"
#include "marktally/model/grading.h"
#include "marktally/model/operations.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"

namespace {

// The step order differs by direction. Into the gradebook, the columns and scroll bars are set
// before the grid scrolls; into another view, the grid scrolls first. ScrollGrid gets false only
// when moving between the gradebook and attendance.
void ShowView(uint16_t view) {
  const uint16_t previous = gCurrView;
  gCurrView = view;
  if (view == kGradebookView) {
    SetColumns();
    AdjustScrollBars();
    ScrollGrid(previous != kAttendanceView);
  } else {
    ScrollGrid(previous != kGradebookView);
    AdjustScrollBars();
  }
  ForceUpdate();
  CantUndo();
}

void SetTitleColumns(uint8_t flags) {
  if (!CloseEditor(false)) return;
  SetChanged(1);
  // Replaces only the bits under 0x60 with flags and keeps the others; the title width follows
  // from the new flags.
  gClass.flags = static_cast<uint8_t>((gClass.flags & ~0x60) | flags);
  gTitleWidth = static_cast<int16_t>(TitleWidthFor(gClass.flags));
  AdjustScrollBars();
  ForceUpdate();
  CantUndo();
}

void Sort(void (*sort)()) {
  if (!CloseEditor(true)) return;
  sort();
  ForceUpdate();
  CantUndo();
}

}  // namespace

void DoShowGradebook() {
  if (CloseEditor(true)) ShowView(kGradebookView);
}

void DoShowAttendance() {
  if (CloseEditor(true)) ShowView(kAttendanceView);
}

// Derives the report and header sizes from the zoom, as EndPrintZoom does, and rebuilds rotation
// for the new sizes.
void DoZoom(int16_t zoom) {
  if (!CloseEditor(false)) return;
  gZoom = zoom;
  gReportSize = static_cast<int16_t>(2 * zoom);
  gHeaderSize = static_cast<int16_t>(18 * zoom / 5);
  gTitleWidth = static_cast<int16_t>(TitleWidthFor(gClass.flags));
  CleanupRotation();
  SetupRotation();
  AdjustScrollBars();
  ForceUpdate();
  CantUndo();
}

void DoShowID() { SetTitleColumns(kShowIDs); }
void DoShowName() { SetTitleColumns(kShowNames); }
void DoShowNameAndID() { SetTitleColumns(kShowIDs | kShowNames); }

void DoHideHolidays() {
  if (!CloseEditor(false)) return;
  SetChanged(1);
  // Toggles the flag, so the same command hides and shows; SetColumns rebuilds the column list for
  // it.
  gClass.flags ^= kHolidaysNoColumn;
  SetColumns();
  ForceUpdate();
}

void DoTermCmd(int16_t term) {
  // A term outside the table is ignored.
  if (term < 0 || term >= kMaxTerms) return;
  // In the multiple-class report, only the term shown changes; the class record is left alone.
  if (gCurrView == kMultipleClassesView) {
    gCurrentTerm = static_cast<uint16_t>(term);
    ForceUpdate();
    return;
  }
  if (!CloseEditor(false)) return;
  // CopyGradingOptions runs only when moving to a later term.
  if (term > static_cast<int16_t>(gCurrentTerm)) CopyGradingOptions(term);
  gClass.currentTerm = static_cast<uint8_t>(term);
  gCurrentTerm = static_cast<uint16_t>(term);
  SetChanged(1);
  FlushAll();
  CantUndo();
  if (IsGridView()) {
    SetColumns();
    ScrollGrid(false);
    ForceUpdate();
  } else {
    TopOfPage();
    AdjustScrollBars();
    ForceUpdate();
  }
}

void DoSortByIDCmd() { Sort(SortByID); }
void DoSortByNameCmd() { Sort(SortByName); }
void DoSortByGradeCmd() { Sort(SortByGrade); }
void DoSortByDateCmd() { Sort(SortByDate); }
void DoSortByAssignCmd() { Sort(SortByAssign); }
void DoSortByCategoryCmd() { Sort(SortByCategory); }

// ---- Random IDs ---------------------------------------------------------------------

namespace {

// A Pascal string whose length is in s[0]; only ASCII letters and digits count.
bool HasDigitOrLetter(ConstStringPtr s) {
  for (int i = 1; i <= s[0]; i++)
    if (std::isalnum(s[i]) && s[i] < 0x80) return true;
  return false;
}

// Each ASCII digit or letter of the pattern is replaced by a random one of the same kind, and
// other bytes are kept: "AB-99" may become "QX-37".
void DrawID(ConstStringPtr pattern, Str15& id) {
  id.set(pattern);
  for (int i = 1; i <= id.length(); i++) {
    const unsigned char c = id[i];
    // Cast to unsigned, so that the remainders below are never negative.
    const auto r = static_cast<uint16_t>(Random());
    if (c >= '0' && c <= '9') id[i] = static_cast<unsigned char>('0' + r % 10);
    else if (c >= 'A' && c <= 'Z') id[i] = static_cast<unsigned char>('A' + r % 26);
    else if (c >= 'a' && c <= 'z') id[i] = static_cast<unsigned char>('a' + r % 26);
  }
}

// Only named students other than except are checked.
bool IDTaken(const Str15& id, int except) {
  for (int s = 0; s < kMaxStudents; s++) {
    if (s == except || gStudents[s].name.empty()) continue;
    if (EqualString(gStudents[s].id, id, true, true)) return true;
  }
  return false;
}

}  // namespace

void DoGenerateRandomIDs() {
  if (!CloseEditor(false)) return;
  int withID = 0;
  // Starts at student 1; student 0's ID serves as the pattern below.
  for (int s = 1; s < kMaxStudents; s++)
    if (!gStudents[s].id.empty()) withID++;
  const char* text =
      withID > 0
          ? "You are about to generate random student IDs for those students who do not "
            "already have a student ID. Are you sure you want to do this?"
          : "You are about to generate random student IDs for all students. Are you sure you "
            "want to do this?";
  InitCursor();
  if (ShowModelAlert(kCautionAlert, kAlertYesNo, PStr("Generate Random IDs?"), PStr(text)) != 1)
    return;
  Str255 pattern;
  pattern.set(gStudents[0].id);
  // "9999" is used when the first ID is empty or has no ASCII letter or digit.
  if (pattern.empty() || !HasDigitOrLetter(pattern)) pattern = PStr("9999");
  for (int s = 0; s < kMaxStudents; s++) {
    StudentRecord& student = gStudents[s];
    // Unnamed rows are skipped. When any student already had an ID, existing IDs are kept and only
    // empty ones are filled.
    if (student.name.empty() || (withID > 0 && !student.id.empty())) continue;
    // A drawn ID that another student already has is drawn again, a bounded number of
    // times: a short pattern may not have enough values for everyone.
    Str15 id;
    // After 100 draws, the last ID drawn is kept even if another student has it.
    for (int attempt = 0; attempt < 100; attempt++) {
      DrawID(pattern, id);
      if (!IDTaken(id, s)) break;
    }
    student.id = id;
  }
  SetChanged(1);
  ForceUpdate();
}

// ---- Current term -------------------------------------------------------------------

void CheckCurrentTerm() {
  // Finds the first term up to lastTerm (clamped into the table) whose end day has not fully
  // passed, and offers to move the class into it.
  const uint32_t today = GetDateTime();
  const int last = std::min<int>(std::max<int>(gClass.lastTerm, 0), kMaxTerms - 1);
  int term = -1;
  for (int t = 0; t <= last; t++) {
    // 86399 seconds take the end date to the last second of that day; widening to 64 bits keeps
    // the sum from wrapping.
    if (static_cast<uint64_t>(today) <= static_cast<uint64_t>(gTermDates[t].end) + 86399) {
      term = t;
      break;
    }
  }
  // Nothing is asked when today is past every term or already in the current one.
  if (term < 0 || term == static_cast<int>(gCurrentTerm)) return;
  Str255 title = PStr("Move into ");
  Append(title, gTermNames[term]);
  Append(title, PStr("?"));
  Str255 text = PStr("This class is currently in ");
  Append(text, gTermNames[std::min<int>(gCurrentTerm, kMaxTerms - 1)]);
  Append(text, PStr(", but according to the school year options for this class, today is in "));
  Append(text, gTermNames[term]);
  Append(text, PStr(". Would you like to change to "));
  Append(text, gTermNames[term]);
  Append(text, PStr("?"));
  InitCursor();
  if (ShowModelAlert(kCautionAlert, kAlertYesNo, title, text) == 1) DoTermCmd(CurrentTerm());
}
