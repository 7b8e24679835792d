/*
 * Routes mouse, key and cursor events for the main window. Mouse-downs are dispatched by window
 * part. Content clicks are turned into local points and go either to scroll tracking or to the
 * grid, report or seating handler of the current view. Grid clicks are sorted into three bands:
 * the date band above TitleBandTop(), the header band between it and HeaderBottom(), and the rows
 * below; each band is then split by column. Keys go to the menus, to the open cell editor
 * (gEditHandle), or to the selection. Most actions commit the open edit first and then test
 * gEditHandle again, because a refused text leaves the editor open. AdjustCursor keeps the shown
 * help tag in gTag and gTagShown so that an unchanged tag is not displayed again.
 */
#include "marktally/shell/window/input.h"

#include <algorithm>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/dates.h"
#include "marktally/model/operations.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/commands/edit_commands.h"
#include "marktally/shell/commands/document_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/window/seating_input.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/commands/view_commands.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/menus.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/textedit.h"
#include "marktally/toolbox/windows.h"

// Previous scroll positions, handed to TrackBar by WindowVProc and WindowHProc.
uint16_t gOldVPos = 0;
uint16_t gOldHPos = 0;
// Action procs handed to TrackScrollBar by HandleGradebookScrolls.
ControlActionUPP gWindowVScrollProc = nullptr;
ControlActionUPP gWindowHScrollProc = nullptr;

namespace {

// Title band and grid start (Y1 and Y2).
int TitleBandTop() { return 30 * gZoom + ZoomLine(); }

// A new vertical value from the paging keys: nothing when it stays.
void PageTo(int value) {
  // Without a vertical bar there is nothing to page.
  if (!gVScrollBar) return;
  // The inner max keeps the range valid when the maximum is negative; with a maximum of 40, value
  // -5 becomes 0 and value 52 becomes 40.
  value = std::clamp(value, 0, std::max(0, VScrollMax()));
  // At either end the clamped value equals the current one, so the page number is not recomputed
  // and nothing is redrawn.
  if (value == VScrollValue()) return;
  SetVScrollValue(value);
  ComputePageNumber();
  ForceUpdate();
}

// The score cell under a local point of the gradebook, or false.
bool ScoreCellAt(Point p, int* row, int* column) {
  // Only the gradebook has score cells.
  if (gCurrView != kGradebookView) return false;
  const Rect content = ContentRect();
  // The point must lie strictly inside the score area, so the header's bottom line and the title
  // column's edge count as no cell; this also keeps both offsets positive for the divisions.
  if (p.v <= HeaderBottom() || p.h <= gTitleWidth || p.v >= content.bottom ||
      p.h >= content.right)
    return false;
  *row = VScrollValue() + (p.v - HeaderBottom()) / RowHeight();
  *column = HScrollValue() + (p.h - gTitleWidth) / ColumnWidth();
  // Each index is the scroll value plus whole cells; with scroll 10, RowHeight 16 and a point 40
  // pixels below the header, the row is 10 + 2 = 12. The column must also lie within the used
  // columns and the table.
  return *row < kMaxStudents && *column <= gLastColumn && *column < kMaxAssignments;
}

// A score cell counts as footnoted when its footnote index for the current term is below
// kMaxFootnotes; any larger value means no footnote.
bool FootnoteAt(Point p, int* row, int* column) {
  return ScoreCellAt(p, row, column) &&
         gFootnotes[*row][gCurrentTerm][*column] < kMaxFootnotes;
}

// The tag last displayed and whether it is still up; AdjustCursor compares a new tag against it.
HMHelpContentRec gTag{};
bool gTagShown = false;

// HMHideTag is called only while a tag is up.
void HideTag() {
  if (!gTagShown) return;
  HMHideTag();
  gTagShown = false;
}

}  // namespace

// ---- Mouse --------------------------------------------------------------------------

void HandleMouseDown(const EventRecord& event) {
  WindowRef window = nullptr;
  // FindWindow names the window part under the click and returns its window.
  const int16_t part = FindWindow(event.where, &window);
  switch (part) {
    case inMenuBar: {
      // Menu items are enabled for the current state before the user chooses.
      AdjustMenus();
      const int32_t choice = MenuSelect(event.where);
      HandleMenuChoice(choice);
      break;
    }
    case inContent:
      // Content clicks in any other window are ignored.
      if (window == gWindow) HandleContentClick(event, window);
      break;
    case inDrag: {
      Rect bounds;
      // The gray region covers every screen, so the window may be dragged onto any of them.
      GetRegionBounds(GetGrayRgn(), &bounds);
      DragWindow(window, event.where, &bounds);
      break;
    }
    case inGrow:
      HandleGrow(event, window);
      break;
    case inGoAway:
      // The close runs only if the button is released inside the box; menus are adjusted in either
      // case.
      if (TrackGoAway(window, event.where)) DoCloseCmd();
      AdjustMenus();
      break;
    case inZoomIn:
    case inZoomOut:
      HandleZoom(event, window, part);
      break;
    default:
      break;
  }
}

namespace {

// Floor division, so that a point above the grid or left of the columns gives a
// negative row or column instead of row or column 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Asks the box procedure for its rectangle and tests the point against it.
bool In(Point p, void (*box)(Rect*)) {
  Rect r;
  box(&r);
  return PtInRect(p, &r);
}

// Over the ID/name field of the title column: true for the ID part.
bool OverID(int h) {
  // With only IDs or only names shown, the whole field belongs to that part. With both or neither
  // shown, the first 16 * gZoom pixels right of NumberColumnRight() are the ID part.
  const uint8_t flags = gClass.flags & (kShowIDs | kShowNames);
  if (flags == kShowIDs) return true;
  if (flags == kShowNames) return false;
  return h < NumberColumnRight() + 16 * gZoom;
}

// Tries the regions in priority order and stops at the first match: the open editor, the three
// title boxes, the fields of an open header editor, the row-handle column, the sort headers, the
// ID, name and grade cells, and last the gradebook or attendance cells.
void HandleGridClick(const EventRecord& event, Point p) {
  const bool control = event.modifiers & controlKey;
  const bool option = event.modifiers & optionKey;
  // A click inside the open editor goes to TextEdit unless control is down; shift extends the
  // selection.
  if (!control && gEditHandle && PtInRect(p, &gEditBox)) {
    TEClick(p, (event.modifiers & shiftKey) != 0, gEditHandle);
    return;
  }
  const Rect content = ContentRect();
  // Points past the content (on the scroll bars) are ignored.
  if (p.v > content.bottom || p.h > content.right) return;
  const int z = gZoom, y1 = TitleBandTop(), y2 = HeaderBottom();
  // A point 5 pixels above the grid, with RowHeight 16 and scroll 0, gives row -1 here; plain
  // division would give 0.
  const int row = VScrollValue() + FloorDiv(p.v - y2, RowHeight());
  const int column = HScrollValue() + FloorDiv(p.h - gTitleWidth, ColumnWidth());
  // Rows past the table and columns past the last used one are dead space. Negative rows and
  // columns pass this test and are checked by each region.
  if (row > kMaxStudents - 1 || column > gLastColumn) return;
  const auto r16 = static_cast<int16_t>(row), c16 = static_cast<int16_t>(column);
  if (In(p, SchoolBox)) {
    CloseEdit(kEditCommit);
    EditSchool();
    return;
  }
  if (In(p, SubjectBox)) {
    CloseEdit(kEditCommit);
    EditSubject();
    return;
  }
  if (In(p, TeacherBox)) {
    CloseEdit(kEditCommit);
    EditTeacher();
    return;
  }
  // While an assignment's header editor is open in the gradebook, a click on one of its four
  // fields moves the edit to that field of the same assignment.
  if (gCurrView == kGradebookView && gEditHandle && gEditAssignment != kNone &&
      gEditStudent == kNone) {
    static void (*const kBoxes[])(Rect*) = {DateBox, AssignmentBox, CategoryBox, PointsBox};
    static void (*const kOpeners[])(int16_t) = {EditDate, EditAssignment, EditCategory,
                                               EditPoints};
    for (int i = 0; i < 4; i++) {
      if (!In(p, kBoxes[i])) continue;
      // The assignment is read before CloseEdit, so the opener gets it whatever closing does to
      // gEditAssignment.
      const auto a = static_cast<int16_t>(gEditAssignment);
      CloseEdit(kEditCommitHeader);
      // If the commit was refused the editor stays open, and no other field is opened.
      if (!gEditHandle) kOpeners[i](a);
      return;
    }
  }
  // fieldLeft is the right edge of the row-number column. The last 16 * z pixels of the title
  // column are the grade.
  const int fieldLeft = NumberColumnRight(), gradeLeft = gTitleWidth - 16 * z;
  // A click in the number column selects the row and may start a drag; holding option copies the
  // row instead of moving it.
  if (p.v > y2 && p.h < fieldLeft) {
    CloseEdit(kEditCommit);
    if (gEditHandle) return;  // a refused text: nothing may move under it
    SelectStudent(r16);
    DoDragStudent(r16, option);
    return;
  }
  // In the header band, the ID/name field sorts by whichever part was hit.
  if (p.v > y1 && p.v < y2 && p.h >= fieldLeft && p.h < gradeLeft) {
    if (OverID(p.h))
      DoSortByIDCmd();
    else
      DoSortByNameCmd();
    return;
  }
  // The grade header sorts by grade; it exists only in the gradebook.
  if (gCurrView == kGradebookView && p.v > y1 && p.v < y2 && p.h >= gradeLeft &&
      p.h < gTitleWidth) {
    DoSortByGradeCmd();
    return;
  }
  // Below the header, the ID/name field opens the editor for that row's ID or name.
  if (p.v > y2 && p.h >= fieldLeft && p.h < gradeLeft) {
    CancelSelection();
    CloseEdit(kEditCommit);
    if (OverID(p.h))
      EditID(r16);
    else
      EditStudent(r16);
    return;
  }
  if (gCurrView == kGradebookView) {
    if (p.v > y2 && p.h >= gradeLeft && p.h < gTitleWidth) {
      CancelSelection();
      CloseEdit(kEditCommit);
      EditGrade(r16);
      return;
    }
    // Points on the title column's edge and columns left of the grid do nothing.
    if (p.h <= gTitleWidth || column < 0) return;
    // A plain click in the header band selects the assignment column and may drag it; option
    // copies.
    if (p.v > y1 && p.v < y2 && !control) {
      CloseEdit(kEditCommit);
      if (gEditHandle) return;
      SelectAssignment(c16);
      DoDragAssignment(c16, option);
    } else if (control && p.v < y2) {
      if (CloseEditor(false)) PopUpRecentAssigns(event.where, c16);
    } else if (p.v < y1) {
      CancelSelection();
      CloseEdit(kEditCommitHeader);
      if (gEditHandle) return;
      UpdateAssignmentInfo(c16);
      EditDate(c16);
    } else if (control && p.v > y2) {
      HideTag();
      // A footnote changes the class: an open editor is committed first.
      if (CloseEditor(false)) PopUpFootnotes(event.where, r16, c16);
    } else if (p.v > y2) {
      HideTag();
      CancelSelection();
      CloseEdit(kEditCommit);
      EditScore(r16, c16);
    }
    return;
  }
  // From here on the view is the attendance grid.
  if (p.h <= gTitleWidth || column < 0) return;
  // A negative day means the column stands for no day.
  const int day = ColumnDay(column);
  if (p.v > y1 && p.v < y2) {
    // A day column marked 1 (non-school) does not react to header clicks.
    if (day >= 0 && gHolidays[day] == 1) return;
    CloseEdit(kEditCommit);
    SelectAssignment(c16);
  } else if (p.v < y1) {
    // While non-school days have no column, their dates cannot be toggled from the grid, so an
    // alert explains how.
    if (gClass.flags & kHolidaysNoColumn) {
      InitCursor();
      ShowModelAlert(kNoteAlert, kAlertOK, PStr("Non-school days are currently hidden"),
                     PStr("To make this a non-school day, choose Show Non-Class Days from "
                          "the Gradebook menu, then click this date again."));
      return;
    }
    CancelSelection();
    CloseEdit(kEditCommitHeader);
    if (gEditHandle || day < 0 || day >= kMaxDays) return;
    // Toggles the day between 0 and 1; values above 1 are left as they are. The columns,
    // attendance totals, changed flag and display are then brought up to date.
    if (gHolidays[day] <= 1) gHolidays[day] = static_cast<uint8_t>(1 - gHolidays[day]);
    SetColumns();
    UpdateAttendance();
    SetChanged(1);
    ForceUpdate();
  } else if (p.v > y2) {
    CancelSelection();
    CloseEdit(kEditCommit);
    EditAttendance(r16, c16);
  }
}

}  // namespace

// Works in the window's local coordinates inside its port and restores the caller's port at the
// end.
void HandleContentClick(const EventRecord& event, WindowRef window) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  Point where = event.where;
  GlobalToLocal(&where);
  ControlRef control = nullptr;
  const int16_t part = FindControl(where, window, &control);
  // Only the window's own two scroll bars are tracked here; the view decides which tracking
  // routine runs.
  if (control && part != kControlNoPart && (control == gVScrollBar || control == gHScrollBar)) {
    if (IsGridView()) HandleGradebookScrolls(part, where, control);
    if (IsReportView()) HandleReportScrolls(part, where, control);
    if (gCurrView == kSeatingChartView) HandleSeatingScrolls(part, where, control);
  } else if (IsGridView()) {
    HandleGridClick(event, where);
  } else if (IsReportView()) {
    HandleReportClick(event, where);
  } else if (gCurrView == kSeatingChartView) {
    HandleSeatingClick(event, where);
  }
  SetPort(saved);
}

void HandleGradebookScrolls(int16_t part, Point where, ControlRef control) {
  // Hands the grid's two action procs to TrackScrollBar.
  TrackScrollBar(part, where, control, gWindowVScrollProc, gWindowHScrollProc);
}

void WindowVProc(ControlRef control, int16_t part) {
  // TrackBar gets the page step, the previous position and the routine that scrolls the rows.
  TrackBar(control, part, VPageStep(), gOldVPos, ScrollStudents);
}

void WindowHProc(ControlRef control, int16_t part) {
  TrackBar(control, part, HPageStep(), gOldHPos, ScrollAssignments);
}

// Wheel movement goes through the same scroll routines as the bars.
void HandleGridHWheel(int32_t delta) { WheelBar(gHScrollBar, delta, ScrollAssignments); }
void HandleGridVWheel(int32_t delta) { WheelBar(gVScrollBar, delta, ScrollStudents); }

void HandleGrow(const EventRecord& event, WindowRef window) {
  Rect avail;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &avail);
  // The GrowWindow limits use top/left as the minimum height and width (400 by 600). The maximum
  // is 32 pixels inside the available screen.
  const Rect limits{400, 600, S16(avail.bottom - 32), S16(avail.right - 32)};
  const int32_t size = GrowWindow(window, event.where, &limits);
  // A result of 0 means the size did not change.
  if (size == 0) return;
  // The low word of the result is the new width and the high word the height.
  SizeWindow(window, S16(size & 0xFFFF), S16(size >> 16), true);
  AdjustScrollBars();
  ComputePageNumber();
  ForceUpdate();
}

void HandleZoom(const EventRecord& event, WindowRef window, int16_t part) {
  // Nothing happens if the button is released outside the zoom box.
  if (!TrackBox(window, event.where, part)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  Rect content;
  GetPortBounds(GetWindowPort(window), &content);
  // The old content is erased before the window changes size.
  EraseRect(&content);
  SetPort(saved);
  Rect avail;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &avail);
  InsetRect(&avail, 32, 32);
  // The ideal size starts as the available screen inset by 32 on each side. GetZoomSize then
  // narrows it to what the view needs.
  Point ideal{S16(avail.bottom - avail.top), S16(avail.right - avail.left)};
  GetZoomSize(&ideal);
  // A window already in its standard state zooms back in; any other size zooms out to the ideal.
  ZoomWindowIdeal(window, IsWindowInStandardState(window, &ideal, nullptr) ? inZoomIn : inZoomOut,
                  &ideal);
  AdjustScrollBars();
  ComputePageNumber();
  ForceUpdate();
}

// Computes the content size the current view needs, then bounds it to at least 600 by 400 and at
// most *size. The upper bound wins when the screen is smaller. In the gradebook with z 2 and 10
// assignments, width = gTitleWidth + 160 + 24; rows take 4 * z each, with two spare rows.
void GetZoomSize(Point* size) {
  const int z = gZoom, line = ZoomLine();
  const int students = NumStudents(), assignments = NumAssignments();
  int width = 0, height = 0;
  switch (gCurrView) {
    case kGradebookView:
      width = gTitleWidth + 8 * z * assignments + 12 * z;
      height = HeaderBottom() + (students + 2) * 4 * z;
      break;
    case kAttendanceView:
      width = gTitleWidth + 8 * z * (gMaxColumns + 1);
      height = HeaderBottom() + (students + 2) * 4 * z;
      break;
    case kSeatingChartView:
      width = 24 * z * (gSeatingChart.columns + 1);
      height = 5 * line + 8 * z * (gSeatingChart.rows + 1);
      break;
    default:
      width = PageWidth() + 2 * line;
      height = PageHeight();
      break;
  }
  width = std::max(width, 600);
  if (width > size->h) width = size->h;
  height = std::min(std::max(height, 400), static_cast<int>(size->v));
  size->h = S16(width);
  size->v = S16(height);
}

// ---- Keys ---------------------------------------------------------------------------

void HandleKeyDown(const EventRecord& event) {
  // The low byte of the message is the character code.
  const auto key = static_cast<unsigned char>(event.message & charCodeMask);
  // Command keys and function keys go to the menus.
  if ((event.modifiers & cmdKey) || key == kFunctionKeyCharCode) {
    HandleMenuChoice(MenuKeyChoice(event));
    return;
  }
  switch (key) {
    case kHomeCharCode:
      // Home and End move the insertion point to the start or end of the edited text (255 reaches
      // past the end of a Pascal string). Without an editor they page to the top or bottom.
      if (gEditHandle)
        TESetSelect(0, 0, gEditHandle);
      else
        PageTo(0);
      return;
    case kEndCharCode:
      if (gEditHandle)
        TESetSelect(255, 255, gEditHandle);
      else
        PageTo(VScrollMax());
      return;
    // Page Up and Page Down always scroll, even while editing.
    case kPageUpCharCode:
      PageTo(VScrollValue() - VPageStep());
      return;
    case kPageDownCharCode:
      PageTo(VScrollValue() + VPageStep());
      return;
    case kEscapeCharCode:
      CloseEdit(kEditCancel);
      CancelSelection();
      return;
    default:
      break;
  }
  const bool shift = event.modifiers & shiftKey;
  if (gEditHandle) {
    // In a date editor, the up and down arrows step the date instead of leaving the cell.
    const bool date = gEditKind == kEditDate;
    switch (key) {
      case kUpArrowCharCode:
        if (date)
          PrevDate();
        else
          CloseEdit(kEditUp);
        return;
      case kDownArrowCharCode:
        if (date)
          NextDate();
        else
          CloseEdit(kEditDown);
        return;
      case kTabCharCode:
        // Tab moves the edit to the next or previous cell; Return and Enter move it down, or up
        // with shift.
        CloseEdit(shift ? kEditPrevious : kEditNext);
        return;
      case kReturnCharCode:
      case kEnterCharCode:
        CloseEdit(shift ? kEditUp : kEditDown);
        return;
      default:
        break;
    }
    // Control codes and DEL are not printable; all other codes, including those above 127, are.
    const bool printable = key > 31 && key != 127;
    // OKToType may refuse typed characters; control keys always reach TextEdit.
    if (printable && !OKToType()) return;
    // The edited row and column are scrolled into view before the key lands.
    if (gEditStudent != kNone) ShowStudent(static_cast<int16_t>(gEditStudent));
    if (gEditAssignment != kNone) ShowAssignment(static_cast<int16_t>(gEditAssignment));
    TEKey(key, gEditHandle);
    // Predictions run only after printable keys, so backspace and arrows never trigger a
    // completion.
    if (!printable) return;
    if (gEditKind == kEditAttendance) PredictCode();
    if (gEditKind == kEditScore) PredictScore();
    if (gEditKind == kEditCategory) PredictCategory();
    return;
  }
  switch (key) {
    // Delete removes the selected student, or the selected assignment but only in the gradebook.
    case kBackspaceCharCode:
    case kDeleteCharCode:
      if (gSelStudent != kNone ||
          (gSelAssignment != kNone && gCurrView == kGradebookView))
        DoDeleteCmd();
      return;
    case kReturnCharCode:
    case kEnterCharCode:
      // Shift-Return starts a new student; a plain Return starts a new assignment or today's
      // attendance.
      if (shift)
        AddNewStudent();
      else
        HandleEnterKey();
      return;
    default:
      return;
  }
}

// Opens the name editor on the first row whose name is empty. When all kMaxStudents rows are
// named, nothing happens.
void AddNewStudent() {
  if (!gWindow || !IsGridView()) return;
  for (int s = 0; s < kMaxStudents; s++) {
    if (!gStudents[s].name.empty()) continue;
    CancelSelection();
    EditStudent(static_cast<int16_t>(s));
    return;
  }
}

void HandleEnterKey() {
  if (gCurrView == kGradebookView) AddNewAssignment();
  if (gCurrView == kAttendanceView) TodaysAttendance();
}

// The term index is clamped to the last term. The first unnamed assignment of the term gets its
// information filled in and its date editor opened; a full term does nothing.
void AddNewAssignment() {
  const int t = std::min<int>(gCurrentTerm, kMaxTerms - 1);
  for (int a = 0; a < kMaxAssignments; a++) {
    if (!gAssignments[t][a].name.empty()) continue;
    CancelSelection();
    UpdateAssignmentInfo(static_cast<int16_t>(a));
    EditDate(static_cast<int16_t>(a));
    return;
  }
}

// Takes today at 12:00:00 and checks it against the current term's dates. It then counts whole
// days from the first term's start and opens the attendance editor on row 0 in that day's column.
void TodaysAttendance() {
  DateTimeRec d{};
  SecondsToDate(GetDateTime(), d);
  d.hour = 12;
  d.minute = d.second = 0;
  uint32_t today = 0;
  DateToSeconds(d, today);
  const int t = std::min<int>(gCurrentTerm, kMaxTerms - 1);
  // The last day counts until its end; the term dates hold the days' first second.
  if (today < gTermDates[t].start || today > gTermDates[t].end + 86399) return;
  if (today < gTermDates[0].start) return;
  // A time 3 days and 12 hours after the first term's start gives day 3.
  const uint32_t day = (today - gTermDates[0].start) / 86400;
  // Days from 512 onward are not looked up in gDayToColumn.
  if (day >= 512) return;
  const int column = gDayToColumn[day];
  // A negative column means the day has no column on screen.
  if (column < 0) return;
  EditAttendance(0, static_cast<int16_t>(column));
}

// ---- Drag loops ---------------------------------------------------------------------

namespace {

// Follows the mouse while the button is held; target gives the row or column under
// it, outline draws or removes the mark. Returns the last target.
int DragLoop(int origin, int (*target)(Point), void (*show)(int16_t),
             void (*outline)(int16_t)) {
  SetThemeCursor(kThemeClosedHandCursor);
  int current = origin;
  // StillDown polls the button; while the target is unchanged the loop only polls.
  while (StillDown()) {
    const int next = target(LocalMouse());
    if (next == current) continue;
    // The inverted outline is taken off before a scroll moves it and redraws a band.
    if (current != origin) outline(static_cast<int16_t>(current));
    // show scrolls the target into view.
    show(static_cast<int16_t>(next));
    // The origin itself is never outlined.
    if (next != origin) outline(static_cast<int16_t>(next));
    current = next;
  }
  SetThemeCursor(kThemeArrowCursor);
  // The last outline is removed before the result is returned.
  if (current != origin) outline(static_cast<int16_t>(current));
  return current;
}

int StudentTarget(Point p) {
  const int dv = p.v - HeaderBottom();
  // A point above the header gives the row above the top visible row, so dragging upward scrolls.
  // With scroll 10 and dv = -5, row 9; the result is clamped to real rows.
  const int row = VScrollValue() + dv / RowHeight() - (dv < 0 ? 1 : 0);
  return std::clamp(row, 0, kMaxStudents - 1);
}

int AssignmentTarget(Point p) {
  const int dh = p.h - gTitleWidth;
  // The column counterpart of StudentTarget: left of the grid gives the column before the first
  // visible one.
  const int column = HScrollValue() + dh / ColumnWidth() - (dh < 0 ? 1 : 0);
  return std::clamp(column, 0, kMaxAssignments - 1);
}

}  // namespace

void DoDragStudent(int16_t row, bool copy) {
  // The drag starts only if the button is still held after the click was handled.
  if (!StillDown()) return;
  const int to = DragLoop(row, StudentTarget, ShowStudent, OutlineStudent);
  // Dropping on the origin row changes nothing; otherwise option copies and a plain drag moves,
  // and the scores are then counted again.
  if (to == row) return;
  if (copy)
    CopyStudent(row, static_cast<int16_t>(to));
  else
    MoveStudent(row, static_cast<int16_t>(to));
  CountScores();
}

void DoDragAssignment(int16_t column, bool copy) {
  if (!StillDown()) return;
  const int to = DragLoop(column, AssignmentTarget, ShowAssignment, OutlineAssignment);
  // Dropping on the origin column changes nothing.
  if (to == column) return;
  if (copy)
    CopyAssignment(column, static_cast<int16_t>(to));
  else
    MoveAssignment(column, static_cast<int16_t>(to));
}

// ---- Cursor -------------------------------------------------------------------------

void AdjustCursor() {
  // Without the window: no tag, arrow cursor.
  if (!gWindow) {
    HideTag();
    SetThemeCursor(kThemeArrowCursor);
    return;
  }
  const Point p = LocalMouse();
  int row = 0, column = 0;
  // Footnote tags appear only while no cell is being edited.
  const bool note = !gEditHandle && FootnoteAt(p, &row, &column);
  if (!note) HideTag();
  const Rect content = ContentRect();
  const bool inContent = p.h >= 0 && p.v >= 0 && p.h < content.right && p.v < content.bottom;
  const int top = TitleBandTop(), gridTop = HeaderBottom();
  if (gEditHandle && PtInRect(p, &gEditBox)) {
    SetThemeCursor(kThemeIBeamCursor);
    return;
  }
  // Over the row-number column on a real row: an open hand, since a click there drags the row.
  if (IsGridView() && inContent && p.v > gridTop && p.h > 0 && p.h < NumberColumnRight() &&
      VScrollValue() + (p.v - gridTop) / RowHeight() < kMaxStudents) {
    SetThemeCursor(kThemeOpenHandCursor);
    return;
  }
  // Over the header band of a used column: in attendance, a pointing hand on days that can be
  // toggled; in the gradebook, an open hand for dragging the assignment.
  if (IsGridView() && inContent && p.v > top && p.v < gridTop && p.h > gTitleWidth) {
    const int col = HScrollValue() + (p.h - gTitleWidth) / ColumnWidth();
    if (col <= gLastColumn) {
      if (gCurrView == kAttendanceView) {
        const int day = ColumnDay(col);
        if (day >= 0 && gHolidays[day] != 1) {
          SetThemeCursor(kThemePointingHandCursor);
          return;
        }
      } else {
        SetThemeCursor(kThemeOpenHandCursor);
        return;
      }
    }
  }
  SetThemeCursor(kThemeArrowCursor);
  if (!note) return;
  Rect box;
  // The tag's hot rectangle is the score cell, converted to global coordinates in the window's
  // port.
  ScoreBox(static_cast<int16_t>(row), static_cast<int16_t>(column), &box);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  Point topLeft{box.top, box.left}, bottomRight{box.bottom, box.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  SetPort(saved);
  HMHelpContentRec tag{};
  tag.absHotRect = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  tag.tagSide = 13;
  tag.content.set(gFootnoteText[gFootnotes[row][gCurrentTerm][column]]);
  // The same rectangle and text as the tag already up: it is left as it is.
  if (gTagShown && EqualRect(&tag.absHotRect, &gTag.absHotRect) &&
      tag.content.str() == gTag.content.str())
    return;
  gTag = tag;
  gTagShown = true;
  HMDisplayTag(&gTag);
}
