/*
 * Draws and navigates the paged report views. Pages are stacked vertically, each PageStride()
 * pixels high, and the scroll bars count in units of Step() = 2 * ZoomLine(), so value v shows
 * pixel row Step() * v. UpdateReport draws every page in view. A click is mapped to a page, which
 * opens a pop-up for the student, assignment, missing-work or multiple-class report with print,
 * export and email items and a list for jumping to another item. gPrintStu and gPrintAss carry the
 * clicked page from the pop-ups to the handlers and print commands. The report commands switch the
 * view and scroll to the selected student or assignment.
 */
#include "marktally/shell/window/report_view.h"

#include <algorithm>
#include <vector>

#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/multiple.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/reports/pagination.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/commands/print_commands.h"
#include "marktally/reports/web_site.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/commands/export_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/menus.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/windows.h"

// The last clicked page of a student-based report and of the assignment report. The menu builders
// and print commands divide it by pages per item to find the item.
uint16_t gPrintStu = 0;
uint16_t gPrintAss = 0;
// Action procs used by HandleReportScrolls.
ControlActionUPP gReportVScrollProc = nullptr;
ControlActionUPP gReportHScrollProc = nullptr;

namespace {


// Pixels per scroll unit.
int Step() { return 2 * ZoomLine(); }
// A page's height on screen, never 0 (it divides).
int PageStride() { return std::max<int>(1, PageHeight()); }

// Draws a page's top, right and bottom edges one pixel outside it. The bottom edge sits ZoomLine()
// above the next page, so pages are separated by that gap.
void FramePage(int pw, int ph) {
  const int l = ZoomLine();
  MoveTo(-1, -1);
  LineTo(S16(pw - 1), -1);
  LineTo(S16(pw - 1), S16(ph - l - 1));
  LineTo(-1, S16(ph - l - 1));
}

// Empty rectangles are skipped; the pen is set back to black after painting.
void PaintGray(const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const RGBColor gray{0x8888, 0x8888, 0x8888};
  RGBForeColor(&gray);
  PaintRect(&r);
  ForeColor(blackColor);
}

// The first scroll value whose top lies on the page: rounded up, so that the page
// placard and a click at the top name that page, not the one before.
int ValueOfPage(int page) { return (PageStride() * page + Step() - 1) / Step(); }

// Sets the vertical value and shows the pages there.
void ScrollTo(int value) {
  // Without a vertical bar the view cannot be scrolled.
  if (!gVScrollBar) return;
  SetVScrollValue(value);
  ComputeReportPage();
  ForceUpdate();
}

// Pages one student takes in the current view: at least 1 for scores, and 1 in views not listed
// here.
int PagesPerShownStudent() {
  if (gCurrView == kMultipleClassesView) return PagesPerMultiple();
  if (gCurrView == kStudentAttendanceView) return PagesPerAttendance();
  if (gCurrView == kStudentScoresView) return std::max<int>(1, PagesPerStudent());
  return 1;
}

// The students that the missing-work report lists, one page each.
std::vector<int16_t> MissingStudents() {
  // The list stops at the first unnamed student. With bit 0x4000 set, every named student is
  // listed; otherwise only those with work missing.
  std::vector<int16_t> list;
  for (int s = 0; s < kMaxStudents && !gStudents[s].name.empty(); s++)
    if ((gReportOptions & 0x4000) || NumMissing(static_cast<int16_t>(s)) > 0)
      list.push_back(static_cast<int16_t>(s));
  return list;
}

// A menu item's text: the verb, the name and one trailing character.
Str255 ItemText(const char* verb, ConstStringPtr name) {
  Str255 text = PStr(verb);
  Append(text, name);
  AppendC(text, "\xC9");
  return text;
}

// Deletes items from the end or appends placeholders until the menu has exactly count items.
void SizeMenu(MenuRef menu, int count, const char* placeholder) {
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
  while (CountMenuItems(menu) < count) AppendMenuItemText(menu, PStr(placeholder));
}

// The export of one student waits for its writer.
void StudentItems(MenuRef menu, int16_t s) {
  // Items 1 to 3 act on this student and item 4 is a disabled separator; the student list starts
  // at item 5.
  const ConstStringPtr name = gStudents[s].name;
  SetMenuItemText(menu, 1, ItemText("Print ", name));
  SetMenuItemText(menu, 2, ItemText("Export ", name));
  SetMenuItemText(menu, 3, ItemText("Email ", name));
  EnableMenuItem(menu, 1);
  EnableMenuItem(menu, 2);
  EnableMenuItem(menu, 3);
  SetMenuItemText(menu, 4, PStr("-"));
  DisableMenuItem(menu, 4);
}

void ShowReport(uint16_t view) {
  // If the open editor cannot close, the view stays. Otherwise the view switches to its top, the
  // bars and page number are recomputed, and undo is cleared.
  if (!CloseEditor(false)) return;
  gCurrView = view;
  TopOfPage();
  AdjustScrollBars();
  ComputeReportPage();
  ForceUpdate();
  CantUndo();
}

// The report of one student or assignment at the printed zoom: its first page and
// its number of pages.
void PrintPages(int first, int count) {
  if (!PrintJobDialog()) return;
  UpdateWindow();
  // The range is one-based and inclusive: first 0 with count 3 prints pages 1 to 3.
  SetPrintRange(static_cast<uint32_t>(first + 1), static_cast<uint32_t>(first + count));
  gPrinting = 1;
  PrintReport();
  gPrinting = 0;
}

}  // namespace

// ---- Drawing --------------------------------------------------------------------------

void UpdateReport() {
  // Draws each page whose band overlaps the visible area; p0 and p1 hold its top and bottom pixel
  // rows. For each page the origin moves so the page's top-left is at (0,0): with ph 800 and top
  // 1000, page 1 gets oy 200.
  UpdateContent(
      [](const Rect& content) {
        const int ph = PageStride(), pw = PageWidth() + 2 * gMargin, l = ZoomLine();
        const int top = Step() * VScrollValue(), left = Step() * HScrollValue();
        const int height = content.bottom - content.top, width = content.right - content.left;
        const int p0 = top / ph, p1 = (height + top) / ph;
        const int n = MaxReportPages();
        for (int p = p0; p <= p1; p++) {
          const int oy = top - p * ph;
          SetOrigin(S16(left), S16(oy));
          Rect area = content;
          OffsetRect(&area, S16(left), S16(oy));
          ClipRect(&area);
          const int right = left + width, bottom = oy + height;
          // Beyond the last page only gray is painted.
          if (p <= n - 1) {
            FramePage(pw, ph);
            // Gray fills the space right of the page and the gap along its bottom.
            PaintGray(Rect{0, S16(pw), S16(ph), S16(right)});
            PaintGray(Rect{S16(ph - l), 0, S16(ph - 1), S16(pw)});
            // The report drawing is clipped to the visible part of the page, inside its frame.
            const Rect page{S16(std::max(oy, 0)), S16(left), S16(std::min(bottom, ph - l)),
                            S16(std::min(right, pw) - 2)};
            ClipRect(&page);
            DrawReport(S16(p));
          } else {
            PaintGray(Rect{-1, S16(left), S16(bottom), S16(right)});
          }
        }
        // The origin goes back to 0,0 for the rest of the window.
        SetOrigin(0, 0);
      },
      nullptr);
}

// With Step 4, scroll value 250 and PageStride 800, a click 100 pixels down is on page (100 +
// 1000) / 800 = 1.
int ReportPageAt(Point local) { return (local.v + Step() * VScrollValue()) / PageStride(); }

// Any movement recomputes the page number and redraws the whole content.
void ScrollReport(int dh, int dv) {
  if (dh == 0 && dv == 0) return;
  ComputeReportPage();
  ForceUpdate();
}

// ---- Scrolling ------------------------------------------------------------------------

void HandleReportScrolls(int16_t, Point where, ControlRef control) {
  // The proc is chosen by which bar was hit.
  TrackControl(control, where, control == gVScrollBar ? gReportVScrollProc : gReportHScrollProc);
}

namespace {
// Arrows move one unit and page areas move one page (at least 1), bounded by the bar's range. The
// thumb part leaves next unchanged.
void ReportProc(ControlRef control, int16_t part, int page, bool vertical) {
  const int value = GetControl32BitValue(control);
  const int min = GetControl32BitMinimum(control), max = GetControl32BitMaximum(control);
  page = std::max(page, 1);
  int next = value;
  switch (part) {
    case kControlUpButtonPart:
      next = std::max(min, value - 1);
      break;
    case kControlDownButtonPart:
      next = std::min(max, value + 1);
      break;
    case kControlPageUpPart:
      next = std::max(min, value - page);
      break;
    case kControlPageDownPart:
      next = std::min(max, value + page);
      break;
    default:
      break;
  }
  if (next != value) SetControl32BitValue(control, next);
  // The thumb has moved the value itself; the view follows in every case.
  if (vertical)
    ScrollReport(0, 1);
  else
    ScrollReport(1, 0);
}
}  // namespace

void ReportVProc(ControlRef control, int16_t part) {
  ReportProc(control, part, VPageStep(), true);
}
void ReportHProc(ControlRef control, int16_t part) {
  ReportProc(control, part, HPageStep(), false);
}

namespace {
// A positive delta scrolls toward lower values. The arithmetic is done in 64 bits and clamped to
// the bar's range; value 10 with delta 3 gives 7.
void ReportWheel(ControlRef bar, int32_t delta, bool vertical) {
  if (!bar) return;
  const int value = GetControl32BitValue(bar);
  const int64_t wanted = static_cast<int64_t>(value) - delta;
  const int next = static_cast<int>(
      std::clamp<int64_t>(wanted, GetControl32BitMinimum(bar), GetControl32BitMaximum(bar)));
  if (next == value) return;
  SetControl32BitValue(bar, next);
  if (vertical)
    ScrollReport(0, value - next);
  else
    ScrollReport(value - next, 0);
}
}  // namespace

void HandleReportHWheel(int32_t delta) { ReportWheel(gHScrollBar, delta, false); }
void HandleReportVWheel(int32_t delta) { ReportWheel(gVScrollBar, delta, true); }

// ---- Clicks and pop-ups ---------------------------------------------------------------

void HandleReportClick(const EventRecord& event, Point local) {
  const int page = ReportPageAt(local);
  // Clicks on the gray area past the last page do nothing.
  if (page < 0 || page >= MaxReportPages()) return;
  switch (gCurrView) {
    case kStudentScoresView:
    case kStudentSummaryView:
    case kStudentAttendanceView:
      PopUpStudents(event.where, page);
      break;
    case kAssignmentScoresView:
      PopUpAssignments(event.where, page);
      break;
    case kMissingAssignmentsView:
      // The missing-work pop-up appears only when bit 0x8000 is set.
      if (gReportOptions & 0x8000) PopUpMissing(event.where, page);
      break;
    case kMultipleClassesView:
      PopUpMultiple(event.where, page);
      break;
    default:
      break;
  }
}

// Builds four action items plus one per student from item 5. The actions name the clicked student:
// with gPrintStu 7 and 3 pages each, student 2. The index is clamped to the last student.
void AdjustStudentsMenu() {
  MenuRef menu = GetMenuHandle(kStudentsMenu);
  if (!menu) return;
  const int n = NumStudents();
  SizeMenu(menu, n + 4, "student");
  const int s = std::min(gPrintStu / PagesPerShownStudent(), std::max(0, n - 1));
  StudentItems(menu, static_cast<int16_t>(s));
  for (int k = 0; k < n; k++) {
    SetMenuItemText(menu, S16(k + 5), gStudents[k].name);
    EnableMenuItem(menu, S16(k + 5));
  }
}

void PopUpStudents(Point where, int page) {
  MenuRef menu = GetMenuHandle(kStudentsMenu);
  if (!menu || NumStudents() == 0) return;
  gPrintStu = static_cast<uint16_t>(page);
  AdjustStudentsMenu();
  // PopUpMenuSelect puts item 1 just above-left of the click. The low word of the result is the
  // chosen item, and 0 means nothing was chosen.
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleStudentsChoice(static_cast<int16_t>(choice & 0xFFFF));
}

void HandleStudentsChoice(int16_t item) {
  const int n = NumStudents();
  if (item == 1) {
    DoPrintThisStudent();
  } else if (item == 2 && n > 0) {
    // Export and email work out the student again from the page, as the menu did.
    ExportSingleStudent(static_cast<int16_t>(
        std::min(gPrintStu / PagesPerShownStudent(), std::max(0, n - 1))));
  } else if (item == 3 && n > 0) {
    const int s = std::min(gPrintStu / PagesPerShownStudent(), n - 1);
    DoEmailSingleReport(static_cast<int16_t>(s), static_cast<int16_t>(gCurrView));
  } else if (item >= 5 && item < 5 + n) {
    // Item k + 5 scrolls to the first page of student k.
    ScrollTo(ValueOfPage(PagesPerShownStudent() * (item - 5)));
  }
}

void AdjustMultipleMenu() {
  MenuRef menu = GetMenuHandle(kMultipleMenu);
  if (!menu) return;
  // The count is bounded by the size of gMultipleStudents. With no students, Print is disabled.
  const int n = std::clamp<int>(NumMultipleStudents(), 0, kMaxMultipleStudents);
  SizeMenu(menu, n + 2, "student");
  if (n > 0) {
    const int s = std::min(gPrintStu / PagesPerMultiple(), n - 1);
    SetMenuItemText(menu, 1, ItemText("Print ", gMultipleStudents[s].name));
    EnableMenuItem(menu, 1);
  } else {
    SetMenuItemText(menu, 1, PStr("Print"));
    DisableMenuItem(menu, 1);
  }
  SetMenuItemText(menu, 2, PStr("-"));
  DisableMenuItem(menu, 2);
  for (int k = 0; k < n; k++) {
    SetMenuItemText(menu, S16(k + 3), gMultipleStudents[k].name);
    EnableMenuItem(menu, S16(k + 3));
  }
}

void PopUpMultiple(Point where, int page) {
  MenuRef menu = GetMenuHandle(kMultipleMenu);
  if (!menu) return;
  // A negative page is stored as 0.
  gPrintStu = static_cast<uint16_t>(std::max(0, page));
  AdjustMultipleMenu();
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  // A dismissed menu reaches the handler as item 0, which matches no branch.
  HandleMultipleChoice(static_cast<int16_t>(choice & 0xFFFF));
}

void HandleMultipleChoice(int16_t item) {
  const int n = NumMultipleStudents();
  if (item == 1 && n > 0)
    DoPrintThisStudent();
  else if (item >= 3 && item < 3 + n)
    ScrollTo(ValueOfPage(PagesPerMultiple() * (item - 3)));
}

// This report gives one page per listed student, so gPrintStu indexes the list directly.
void AdjustMissingMenu() {
  MenuRef menu = GetMenuHandle(kMissingMenu);
  if (!menu) return;
  const std::vector<int16_t> listed = MissingStudents();
  const int n = static_cast<int>(listed.size());
  SizeMenu(menu, n + 4, "student");
  if (n == 0) return;
  StudentItems(menu, listed[std::min<int>(gPrintStu, n - 1)]);
  for (int k = 0; k < n; k++) {
    SetMenuItemText(menu, S16(k + 5), gStudents[listed[k]].name);
    EnableMenuItem(menu, S16(k + 5));
  }
}

void PopUpMissing(Point where, int page) {
  MenuRef menu = GetMenuHandle(kMissingMenu);
  if (!menu) return;
  // With 0x8000 set and 0x4000 clear, there is no pop-up when the class has no assignments.
  if ((gReportOptions & 0xC000) == 0x8000 && NumAssignments() == 0) return;
  // Pages past the listed students have no pop-up.
  if (page >= static_cast<int>(MissingStudents().size())) return;
  gPrintStu = static_cast<uint16_t>(page);
  AdjustMissingMenu();
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleMissingChoice(static_cast<int16_t>(choice & 0xFFFF));
}

void HandleMissingChoice(int16_t item) {
  const int n = static_cast<int>(MissingStudents().size());
  if (item == 1) {
    DoPrintThisStudent();
  } else if (item == 2 && n > 0) {
    ExportSingleStudent(MissingStudents()[std::min<int>(gPrintStu, n - 1)]);
  } else if (item == 3 && n > 0) {
    const std::vector<int16_t> listed = MissingStudents();
    DoEmailSingleReport(listed[std::min<int>(gPrintStu, n - 1)], static_cast<int16_t>(gCurrView));
  } else if (item >= 5 && item < 5 + n) {
    // The page of list item k is k.
    ScrollTo(ValueOfPage(item - 5));
  }
}

// Item 1 prints the assignment under the click and the list starts at item 3. NamedAssignment
// turns each list position into the slot read from gAssignments.
void AdjustAssignmentsMenu() {
  MenuRef menu = GetMenuHandle(kAssignmentsMenu);
  if (!menu) return;
  const int n = NumAssignments();
  SizeMenu(menu, n + 2, "assignment");
  const int t = std::min<int>(gCurrentTerm, kMaxTerms - 1);
  const int pages = std::max<int>(1, PagesPerAssignment());
  const int shown = NamedAssignment(gPrintAss / pages);
  SetMenuItemText(menu, 1, ItemText("Print ", gAssignments[t][shown].name));
  EnableMenuItem(menu, 1);
  SetMenuItemText(menu, 2, PStr("-"));
  DisableMenuItem(menu, 2);
  for (int k = 0; k < n; k++) {
    SetMenuItemText(menu, S16(k + 3), gAssignments[t][NamedAssignment(k)].name);
    EnableMenuItem(menu, S16(k + 3));
  }
}

void PopUpAssignments(Point where, int page) {
  MenuRef menu = GetMenuHandle(kAssignmentsMenu);
  if (!menu || NumAssignments() == 0) return;
  gPrintAss = static_cast<uint16_t>(page);
  AdjustAssignmentsMenu();
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleAssignmentsChoice(static_cast<int16_t>(choice & 0xFFFF));
}

void HandleAssignmentsChoice(int16_t item) {
  const int n = NumAssignments();
  if (item == 1) {
    DoPrintThisAssignment();
    return;
  }
  if (item < 3 || item >= 3 + n || !gVScrollBar) return;
  const int pages = std::max<int>(1, PagesPerAssignment());
  // The value is the target page's pixel row divided by Step, truncated.
  int value = (item - 3) * PageStride() * pages / Step();
  // Truncation can leave the value on the page before: step down until it shows the
  // chosen assignment.
  for (int k = 0; k < 4; k++) {
    // The page reached is computed the way it will be shown, including the ZoomLine gap.
    const int page = (ZoomLine() + value * Step()) / PageStride();
    if (page / pages >= item - 3) break;
    value++;
  }
  ScrollTo(value);
}

// ---- Commands ---------------------------------------------------------------------------

void DoShowClassGrades() { ShowReport(kClassGradesView); }
void DoShowClassSummary() { ShowReport(kClassSummaryView); }
void DoShowAttendanceTotals() {
  // The totals are computed before the view shows them.
  ComputeAttendanceTotals();
  ShowReport(kAttendanceTotalsView);
}
void DoShowAttendanceSummary() { ShowReport(kAttendanceSummaryView); }

namespace {
void ShowStudentReport(uint16_t view) {
  // The selected student is kept. The view scrolls only if the switch happened.
  gReportStudent = gSelStudent;
  ShowReport(view);
  if (gReportStudent == kNone || gCurrView != view) return;
  // In the missing-work report the student's page is its position in the list; a student not
  // listed leaves the view at its top.
  if (view == kMissingAssignmentsView) {
    if (!(gReportOptions & 0x8000)) return;
    const std::vector<int16_t> listed = MissingStudents();
    const auto at = std::find(listed.begin(), listed.end(), static_cast<int16_t>(gReportStudent));
    if (at != listed.end()) ScrollTo(ValueOfPage(static_cast<int>(at - listed.begin())));
    return;
  }
  ScrollTo(ValueOfPage(PagesPerShownStudent() * gReportStudent));
}
}  // namespace

void DoShowStudentScores() { ShowStudentReport(kStudentScoresView); }
void DoShowStudentSummary() { ShowStudentReport(kStudentSummaryView); }
void DoShowStudentAttendance() { ShowStudentReport(kStudentAttendanceView); }
void DoShowMissingAssignments() { ShowStudentReport(kMissingAssignmentsView); }

void DoShowAssignmentScores() {
  gReportAssignment = gSelAssignment;
  ShowReport(kAssignmentScoresView);
  if (gReportAssignment == kNone || gCurrView != kAssignmentScoresView) return;
  const int t = std::min<int>(gCurrentTerm, kMaxTerms - 1);
  int named = 0;
  // Counts the named assignments before the selected slot to find its menu position. If slots 0
  // and 2 are named and slot 3 is selected, named is 2 and item 5 is chosen.
  for (int a = 0; a < static_cast<int>(gReportAssignment) && a < kMaxAssignments; a++)
    if (!gAssignments[t][a].name.empty()) named++;
  HandleAssignmentsChoice(static_cast<int16_t>(named + 3));
}

void DoPageSetupCmd() {
  InitCursor();
  DeactivateMainWindow();
  // The window is inactive during the dialog. When it is accepted, report views get new bar ranges
  // and page numbers; other views only get their page number.
  const bool accepted = PageSetupDialog();
  ActivateMainWindow();
  if (!accepted || !gWindow) return;
  if (IsReportView()) {
    AdjustScrollBars();
    ComputeReportPage();
    ForceUpdate();
  } else {
    ComputePageNumber();
  }
}

void DoPrintCmd() {
  // An editor that refuses to close stops the print. gPrinting is reset and the window reactivated
  // even when the dialog is cancelled.
  if (!CloseEditor(false)) return;
  InitCursor();
  DeactivateMainWindow();
  if (PrintJobDialog()) {
    UpdateWindow();
    gPrinting = 1;
    PrintView();
  }
  ActivateMainWindow();
  gPrinting = 0;
}

void DoPrintThisStudent() {
  // The student under the click at the window's zoom; its pages at the printed one.
  const int student =
      gCurrView == kMissingAssignmentsView ? gPrintStu : gPrintStu / PagesPerShownStudent();
  // The missing-work report has one page per student, so the page is the index; there the
  // student's single page is printed as is.
  int first = student, count = 1;
  if (gCurrView != kMissingAssignmentsView) {
    // The count is taken inside AtPrintZoom, so the printed pages can differ from those in the
    // window.
    AtPrintZoom([&first, &count, student] {
      count = PagesPerShownStudent();
      first = student * count;
    });
  }
  PrintPages(first, count);
}

void DoPrintThisAssignment() {
  int first = 0, count = 1;
  const int windowPages = std::max<int>(1, PagesPerAssignment());
  // The window's pages per assignment find the item; the print zoom's pages give its first page
  // and count.
  const int item = gPrintAss / windowPages;
  AtPrintZoom([&first, &count, item] {
    count = std::max<int>(1, PagesPerAssignment());
    first = item * count;
  });
  PrintPages(first, count);
}
