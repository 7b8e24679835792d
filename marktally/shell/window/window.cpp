/*
 * Keeps the single document window, its two scroll bars and its page placard in globals, and maps
 * the scroll position of the grid views, the seating chart or a report onto the printed pages in
 * sight. MakeNewWindow creates the window, installs its update and deactivate handlers, builds the
 * controls and computes the first page numbers. CloseDocument disposes all of it and clears the
 * globals that nearly every routine here checks first. Page steps and scroll maxima depend on the
 * current view, the zoom, the title width and the window size, so AdjustScrollBars and
 * ComputePageNumber must be rerun after any of those change. SetPages redraws the placard only
 * when the range in sight changes.
 */
#include "marktally/shell/window/window.h"

#include <algorithm>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/operations.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/input.h"
#include "marktally/reports/print_pages.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/commands/preferences.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/commands/view_commands.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/textedit.h"
#include "marktally/toolbox/windows.h"

// The one document window; the routines below return early or fall back to zero results while this
// is null.
WindowRef gWindow = nullptr;
ControlRef gVScrollBar = nullptr;
ControlRef gHScrollBar = nullptr;
ControlRef gPlacard = nullptr;
// Nonzero while the window is active; UpdatePageNumber dims the placard text when it is zero.
uint8_t gActive = 0;
uint16_t gCurrView = kGradebookView;
int16_t gZoom = 6;
int16_t gTitleWidth = 46 * 6 + 32 * 6 / 5;
int16_t gMaxColumns = kMaxAssignments;
int16_t gLastColumn = kMaxAssignments - 1;
// Zero-based first and last page in sight; the placard shows each plus one.
uint16_t gCurrPage = 0;
uint16_t gLastPage = 0;
// Replaced by the theme's scroll bar width in SetupThemes when the theme reports a positive one.
int16_t gScrollBarSize = 15;
int16_t gMenuBarHeight = 22;

namespace {

constexpr int16_t kPlacardRight = 90;

// The port bounds, or an all-zero rect when no window is open.
Rect PortRect() {
  Rect r{0, 0, 0, 0};
  if (gWindow) GetPortBounds(GetWindowPort(gWindow), &r);
  return r;
}

// Width and height of the port less the scroll bars.
int VisibleWidth() {
  const Rect r = PortRect();
  return r.right - r.left - gScrollBarSize;
}
int VisibleHeight() {
  const Rect r = PortRect();
  return r.bottom - r.top - gScrollBarSize;
}


// The last student slot with a name, 0 when none.
int LastNamedSlot() {
  // Scans down from the last slot and stops before slot 0, so 0 is returned both when no slot is
  // named and when only slot 0 is.
  for (int s = kMaxStudents - 1; s > 0; s--)
    if (!gStudents[s].name.empty()) return s;
  return 0;
}

void SetPages(uint16_t first, uint16_t last) {
  // Skips the placard redraw when the range is unchanged; MakeNewWindow presets gCurrPage to
  // 0xFFFF so its first call always draws.
  if (first == gCurrPage && last == gLastPage) return;
  gCurrPage = first;
  gLastPage = last;
  UpdatePageNumber();
}

}  // namespace

// Port bounds trimmed by one pixel less than the scroll bar size, so the content edge meets the
// frames of the bars placed by MakeNewScrollBars.
Rect ContentRect() {
  Rect r = PortRect();
  r.right = static_cast<int16_t>(r.right - (gScrollBarSize - 1));
  r.bottom = static_cast<int16_t>(r.bottom - (gScrollBarSize - 1));
  return r;
}

// Handles an update event: when some part of the window is visible, the content is erased and
// passed to draw, then controls, grow box, placard, selection and the optional decoration are
// drawn on top. The caller's port is restored at the end.
void UpdateContent(void (*draw)(const Rect& content), void (*decorate)()) {
  if (!gWindow) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  CGrafPtr port = GetWindowPort(gWindow);
  BeginUpdate(gWindow);
  RgnHandle visible = NewRgn();
  GetPortVisibleRegion(port, visible);
  if (!EmptyRgn(visible)) {
    RgnHandle clip = NewRgn();
    // The draw callback may change the clip; restoring the saved one lets the controls and placard
    // draw unclipped by it.
    GetClip(clip);
    const Rect content = ContentRect();
    EraseRect(&content);
    draw(content);
    SetClip(clip);
    DisposeRgn(clip);
    UpdateControls(gWindow, visible);
    DrawGrowIcon(gWindow);
    UpdatePageNumber();
    UpdateSelection();
    if (decorate) decorate();
  }
  DisposeRgn(visible);
  EndUpdate(gWindow);
  SetPort(saved);
}

void InstallDocumentChangedHook() {
  // Sets the window's modified mark on each document change, and does nothing while no window is
  // open.
  SetDocumentChangedHook([](bool changed) {
    if (gWindow) SetWindowModified(gWindow, changed);
  });
}

void SetupThemes() {
  int16_t height = 0;
  // Each metric keeps its built-in default when its theme call fails.
  if (GetThemeMenuBarHeight(&height) == noErr) gMenuBarHeight = height;
  int32_t width = 0;
  if (GetThemeMetric(kThemeMetricScrollBarWidth, &width) == noErr && width > 0)
    gScrollBarSize = static_cast<int16_t>(width);
}

// ---- Document and window ---------------------------------------------------------

void MakeNewDocument() {
  // Resets the view and column range to the gradebook, then reloads the term, grading options and
  // title width from the class before the page info is recomputed.
  MakeClassCurrent();
  gCurrView = kGradebookView;
  gMaxColumns = kMaxAssignments;
  gLastColumn = kMaxAssignments - 1;
  gCurrentTerm = gClass.currentTerm;
  CheckCurrentTerm();
  CopyGradingOptions(static_cast<int16_t>(gCurrentTerm));
  gTitleWidth = static_cast<int16_t>(TitleWidthFor(gClass.flags));
  UpdatePageInfo();
}

void MakeNewWindow(ConstStringPtr title) {
  // With a window already open only the title changes.
  if (gWindow) {
    SetWTitle(gWindow, title);
    return;
  }
  Rect avail;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &avail);
  // Inset from the usable screen area: 42 down and 18 in from the top-left, 120 in from the right
  // and the bottom.
  const Rect bounds{static_cast<int16_t>(avail.top + 42), static_cast<int16_t>(avail.left + 18),
                    static_cast<int16_t>(avail.bottom - 120),
                    static_cast<int16_t>(avail.right - 120)};
  WindowRef window = nullptr;
  // On failure gWindow stays null, so the rest of the program behaves as if no window were open.
  if (CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds,
                      &window) != noErr ||
      !window)
    return;
  gWindow = window;
  // Dialogs and alerts keep the window drawn, and inactive, behind them.
  MainWindowHandlers handlers;
  handlers.window = gWindow;
  handlers.update = UpdateWindow;
  handlers.deactivate = DeactivateMainWindow;
  SetMainWindowHandlers(handlers);
  ControlRef root = nullptr;
  CreateRootControl(gWindow, &root);
  // Reapplies a change made before the window existed, now that there is a window to mark.
  if (gChanged) SetChanged(1);
  SetPortWindowPort(gWindow);
  SetWTitle(gWindow, title);
  LoadWindowPlacement();
  ShowWindow(gWindow);
  DrawGrowIcon(gWindow);
  // The bars are built from the final port bounds and the current view's extents, so they come
  // after placement and showing.
  MakeNewScrollBars();
  gCurrPage = 0xFFFF;  // so that the first computation draws the placard
  ComputePageNumber();
  gActive = 1;
}

// Places the vertical bar down the right edge, the horizontal bar from kPlacardRight to the
// bottom-right corner, and the placard at the bottom-left, each pushed a pixel outside the port.
// Every control starts at value 0 with its maximum and view size taken from the current view.
void MakeNewScrollBars() {
  if (!gWindow) return;
  const Rect p = PortRect();
  const int sb = gScrollBarSize;
  const Str255 empty = PStr("");
  Rect v{S16(p.top - 1), S16(p.right + 1 - sb), S16(p.bottom + 2 - sb),
         S16(p.right + 1)};
  gVScrollBar = NewControl(gWindow, &v, empty, true, 0, 0, 0, kControlScrollBarLiveProc, 0);
  SetControl32BitMaximum(gVScrollBar, VScrollMax());
  SetControlViewSize(gVScrollBar, VPageStep());
  Rect h{S16(p.bottom + 1 - sb), kPlacardRight, S16(p.bottom + 1),
         S16(p.right + 2 - sb)};
  gHScrollBar = NewControl(gWindow, &h, empty, true, 0, 0, 0, kControlScrollBarLiveProc, 0);
  SetControl32BitMaximum(gHScrollBar, HScrollMax());
  SetControlViewSize(gHScrollBar, HPageStep());
  Rect placard{S16(p.bottom + 1 - sb), S16(p.left - 1), S16(p.bottom + 1),
               kPlacardRight};
  gPlacard = NewControl(gWindow, &placard, empty, true, 0, 0, 0, kControlPlacardProc, 0);
}

// Hides the three controls while they move and resize, re-derives the maxima for the new size,
// then shows them again; it does nothing until MakeNewScrollBars has run.
void AdjustScrollBars() {
  if (!gWindow || !gVScrollBar) return;
  const Rect p = PortRect();
  const int sb = gScrollBarSize;
  HideControl(gPlacard);
  HideControl(gVScrollBar);
  HideControl(gHScrollBar);
  MoveControl(gVScrollBar, S16(p.right + 1 - sb), S16(p.top - 1));
  SizeControl(gVScrollBar, S16(sb), S16(p.bottom + 3 - sb));
  MoveControl(gHScrollBar, kPlacardRight, S16(p.bottom + 1 - sb));
  // The bar ends at right + 2 - sb, the same edge MakeNewScrollBars uses: with right 600 and sb 15
  // it starts at 90, is 497 wide and ends at 587.
  SizeControl(gHScrollBar, S16(p.right - 88 - sb), S16(sb));
  MoveControl(gPlacard, S16(p.left - 1), S16(p.bottom + 1 - sb));
  SizeControl(gPlacard, kPlacardRight + 1, S16(sb));
  SetControl32BitMaximum(gVScrollBar, VScrollMax());
  SetControlViewSize(gVScrollBar, VPageStep());
  SetControl32BitMaximum(gHScrollBar, HScrollMax());
  SetControlViewSize(gHScrollBar, HPageStep());
  ShowControl(gPlacard);
  ShowControl(gVScrollBar);
  ShowControl(gHScrollBar);
  // The pages in sight change with the size, the zoom and the title columns too.
  ComputePageNumber();
}

void CloseDocument() {
  if (!gWindow) return;
  // An editor left open (its text refused) must not outlive the port it draws in.
  CloseEdit(kEditCancel);
  SaveWindowPlacement();
  GrafPtr port = nullptr;
  GetPort(&port);
  // Clears the current port if it belongs to this window, so nothing keeps drawing into a disposed
  // port.
  if (port == GetWindowPort(gWindow)) SetPort(nullptr);
  // Removes the handlers installed by MakeNewWindow before the window goes away.
  SetMainWindowHandlers(MainWindowHandlers{});
  DisposeWindow(gWindow);
  gWindow = nullptr;
  // The controls go with the window; nulling them makes the scroll value helpers return 0.
  gVScrollBar = gHScrollBar = gPlacard = nullptr;
  gActive = 0;
}

// ---- Extent ----------------------------------------------------------------------

int VPageStep() {
  // Whole rows in sight. Grid rows are 4*zoom high below a header of 34*zoom plus two margins,
  // seating rows are 8*zoom, and other views use two report lines. Example: zoom 6, height 500
  // gives (500-204-14-4)/24 = 11 grid rows.
  const int z = gZoom, h = VisibleHeight();
  if (IsGridView()) return (h - 34 * z - 12 * z / 5 - 4 * z / 5) / (4 * z);
  if (gCurrView == kSeatingChartView) return (h - 5 * ZoomLine()) / (8 * z);
  return h / (2 * ZoomLine());
}

int HPageStep() {
  const int z = gZoom, w = VisibleWidth();
  // Grid columns are 8*zoom wide after the title column; zoom 6, width 700 and title 300 give
  // 400/48 = 8 columns.
  if (IsGridView()) return (w - gTitleWidth) / (8 * z);
  if (gCurrView == kSeatingChartView) return w / (24 * z);
  return w / (2 * ZoomLine());
}

int VScrollMax() {
  // Ranges are counted in rows or columns, not pixels: the maximum leaves the last full page in
  // sight and is floored at 0 when everything fits.
  if (IsGridView()) return std::max(0, kMaxStudents - VPageStep());
  if (gCurrView == kSeatingChartView)
    return std::max(0, static_cast<int>(gSeatingChart.rows) - VPageStep());
  return std::max(0, MaxHeight() / (2 * ZoomLine()) - 1 - VPageStep());
}

int HScrollMax() {
  if (IsGridView()) return std::max(0, gLastColumn + 1 - HPageStep());
  if (gCurrView == kSeatingChartView)
    return std::max(0, static_cast<int>(gSeatingChart.columns) - HPageStep());
  return std::max(0, MaxWidth() / (2 * ZoomLine()) - HPageStep());
}

// 0 before the bars exist, so page computations still work then.
int VScrollValue() { return gVScrollBar ? GetControl32BitValue(gVScrollBar) : 0; }
int HScrollValue() { return gHScrollBar ? GetControl32BitValue(gHScrollBar) : 0; }

void SetVScrollValue(int value) {
  if (gVScrollBar)
    SetControl32BitValue(gVScrollBar, std::clamp(value, 0, std::max(0, VScrollMax())));
}

void TopOfPage() {
  if (!gVScrollBar) return;
  // Only the bar values change; nothing is scrolled or redrawn here.
  SetControlValue(gVScrollBar, 0);
  SetControlValue(gHScrollBar, 0);
}

void ScrollGrid(bool resetVertical) {
  if (gCurrView == kGradebookView) {
    // The last scored assignment near the right, four columns before it; a class whose
    // scored columns all fit in the window shows its first.
    const int last = LastActualAssignment();
    // Example: last scored column 20 with 8 columns in sight scrolls to 16; a last column of 5
    // scrolls to 0. The result never passes gLastColumn.
    const int h =
        last < HPageStep() ? 0 : std::min(std::max(last - 4, 0), static_cast<int>(gLastColumn));
    if (gHScrollBar) SetControlValue(gHScrollBar, S16(h));
  } else if (gCurrView == kAttendanceView) {
    // Columns are rebuilt first because the lookup below reads gLastColumn and gDayToColumn.
    SetColumns();
    DateTimeRec date;
    SecondsToDate(GetDateTime(), date);
    // Today at noon, compared with the term's bounds and turned into a day index counted from the
    // first term's start.
    date.hour = 12;
    date.minute = 0;
    date.second = 0;
    uint32_t today = 0;
    DateToSeconds(date, today);
    const TermDatesRecord& term = gTermDates[gCurrentTerm];
    int h;
    // Before the term the first column shows, after it the last; within it, today's column, or 0
    // for a day outside the table.
    if (today <= term.start) {
      h = 0;
    } else if (today >= term.end) {
      h = gLastColumn;
    } else {
      const int64_t day = (static_cast<int64_t>(today) - gTermDates[0].start) / 86400;
      h = day >= 0 && day < kMaxDays ? gDayToColumn[day] : 0;
    }
    if (gHScrollBar) SetControlValue(gHScrollBar, S16(std::max(h, 0)));
  } else {
    return;
  }
  // Page numbers are recomputed in both views that moved the bar.
  if (resetVertical && gVScrollBar) SetControlValue(gVScrollBar, 0);
  ComputePageNumber();
}

// ---- Page numbers ----------------------------------------------------------------

void ComputePageNumber() {
  if (!gWindow) return;
  // Reports page by lines, not by grid rows and columns.
  if (IsReportView()) {
    ComputeReportPage();
    return;
  }
  // m2 is the two print margins; cpp and rpp below are columns and rows per printed page, each at
  // least 1 so the divisions are defined.
  const int z = gZoom, m2 = 2 * (24 * z / 5);
  const int pw = PageWidth(), ph = PageHeight();
  const int v = VScrollValue(), vb = v + VPageStep();
  int hv = HScrollValue(), hr = hv + HPageStep();
  if (gCurrView == kSeatingChartView) {
    const int cpp = std::max(1, (pw - m2) / (24 * z));
    const int rpp = std::max(1, (ph - 5 * ZoomLine() - m2) / (8 * z));
    // Pages count down each block of columns first: page = down * column block + row block.
    // Example: 25 rows at 10 per page give down 3; column block 1 with row 12 in sight is page 4,
    // shown as 5.
    const int down = (static_cast<int>(gSeatingChart.rows) - 1) / rpp + 1;
    SetPages(static_cast<uint16_t>(down * (hv / cpp) + v / rpp),
             static_cast<uint16_t>(down * (hr / cpp) + vb / rpp));
    return;
  }
  int cpp = std::max(1, (pw - gTitleWidth - m2) / (8 * z));
  const int rpp = std::max(1, (ph - 34 * z - 12 * z / 5 - 4 * z / 5 - m2) / (4 * z));
  if (gCurrView == kAttendanceView) {
    const int week = DaysPerWeek();
    // Attendance pages hold whole weeks: 17 columns with 5-day weeks become 15, unless rounding
    // would leave none. The scroll columns are shifted by FirstWeekOffset before dividing.
    if (week > 0 && cpp - cpp % week > 0) cpp -= cpp % week;
    hv += FirstWeekOffset();
    hr += FirstWeekOffset();
  }
  const int down = LastNamedSlot() / rpp + 1;
  // Rows past the last named student print on no page: the row blocks stop at the
  // last page down, and the rows partly in sight at the bottom count.
  const int firstRow = std::clamp(v / rpp, 0, down - 1);
  const int lastRow = std::clamp(vb / rpp, 0, down - 1);
  SetPages(static_cast<uint16_t>((hv / cpp) * down + firstRow),
           static_cast<uint16_t>((hr / cpp) * down + lastRow));
}

void ComputeReportPage() {
  if (!gWindow) return;
  const int line = ZoomLine(), ph = std::max(1, static_cast<int>(PageHeight()));
  const int top = line + VScrollValue() * 2 * line;
  SetPages(static_cast<uint16_t>(top / ph), static_cast<uint16_t>((VisibleHeight() + top) / ph));
}

namespace {
// The strip under the placard, from the top of the bottom scroll bar to the port's bottom.
Rect PlacardRect() {
  const Rect p = PortRect();
  return Rect{static_cast<int16_t>(p.bottom + 2 - gScrollBarSize), p.left, p.bottom,
              static_cast<int16_t>(p.left + kPlacardRight)};
}
}  // namespace

// Redraws the placard, then its text at the bottom-left, 1-based: gCurrPage 0 and gLastPage 2 show
// "Page 1 - 3", equal values show one number.
void UpdatePageNumber() {
  if (!gWindow) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  {
    const Rect p = PortRect();
    TextSize(gPageNoSize);
    TextFont(gPageNoFont);
    TextFace(normal);
    if (gPlacard) Draw1Control(gPlacard);
    // An inactive window shows its page numbers dimmed, as its scroll bars.
    const RGBColor dim{0x9999, 0x9999, 0x9999};
    if (!gActive) RGBForeColor(&dim);
    MoveTo(12, static_cast<int16_t>(p.bottom - 4));
    Str255 text = PStr("Page ");
    Str255 number;
    number.setC(std::to_string(gCurrPage + 1).c_str());
    Append(text, number);
    if (gLastPage != gCurrPage) {
      Append(text, PStr(" - "));
      number.setC(std::to_string(gLastPage + 1).c_str());
      Append(text, number);
    }
    DrawString(text);
    ForeColor(blackColor);
  }
  SetPort(saved);
  // The caller's port gets the report font and size back; with no saved port this is skipped.
  if (saved) {
    TextSize(gReportSize);
    TextFont(gReportFont);
  }
}

void HidePageNumber() {
  if (!gWindow) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  const Rect r = PlacardRect();
  EraseRect(&r);
  SetPort(saved);
}

void ActivateMainWindow() {
  if (!gWindow) return;
  gActive = 1;
  ActivateControl(gPlacard);
  ActivateControl(gVScrollBar);
  ActivateControl(gHScrollBar);
  DrawGrowIcon(gWindow);
  UpdatePageNumber();
  // The editor takes what other programs put on the clipboard meanwhile.
  if (gEditHandle) {
    TEFromScrap();
    TEActivate(gEditHandle);
  }
}

void DeactivateMainWindow() {
  if (!gWindow) return;
  gActive = 0;
  DeactivateControl(gPlacard);
  DeactivateControl(gVScrollBar);
  DeactivateControl(gHScrollBar);
  DrawGrowIcon(gWindow);
  UpdatePageNumber();
  if (gEditHandle) {
    TEDeactivate(gEditHandle);
    // Hands the editor's clipboard to the system scrap so other programs see what was cut or
    // copied here.
    TEToScrap();
  }
}

// ---- Scroll bars and the mouse ------------------------------------------------------

void TrackBar(ControlRef bar, int16_t part, int page, uint16_t& old, void (*scroll)(int)) {
  // Turns one tracking callback into a scroll by the change in value: arrows move 1, page parts
  // move page (at least 1), clamped to the range. For the thumb the bar has already moved, so the
  // change is measured from old, which is then updated. Example: value 10, page 8, max 15, page
  // down gives 15 and scroll(-5).
  const int value = GetControlValue(bar);
  const int min = GetControlMinimum(bar), max = GetControlMaximum(bar);
  page = std::max(page, 1);
  int before = value, after = value;
  switch (part) {
    case kControlUpButtonPart: after = std::max(min, value - 1); break;
    case kControlDownButtonPart: after = std::min(max, value + 1); break;
    case kControlPageUpPart: after = std::max(min, value - page); break;
    case kControlPageDownPart: after = std::min(max, value + page); break;
    default:
      before = old;
      old = static_cast<uint16_t>(value);
      break;
  }
  if (after == before) return;
  if (part != kControlIndicatorPart) SetControlValue(bar, S16(after));
  scroll(before - after);
}

void TrackScrollBar(int16_t part, Point where, ControlRef control, ControlActionUPP vertical,
                    ControlActionUPP horizontal) {
  const bool isVertical = control == gVScrollBar;
  // Records the thumb's starting value so TrackBar's first call measures from it.
  if (part == kControlIndicatorPart)
    (isVertical ? gOldVPos : gOldHPos) = static_cast<uint16_t>(GetControlValue(control));
  TrackControl(control, where, isVertical ? vertical : horizontal);
}

void WheelBar(ControlRef bar, int32_t delta, void (*scroll)(int)) {
  if (!bar) return;
  const int value = GetControlValue(bar);
  // A positive delta moves toward the minimum; 64-bit arithmetic and the clamp keep large deltas
  // in range. Value 3 with delta 5 becomes 0 and scrolls by 3.
  const int64_t wanted = static_cast<int64_t>(value) - delta;
  const int next = static_cast<int>(
      std::clamp<int64_t>(wanted, GetControlMinimum(bar), GetControlMaximum(bar)));
  if (next == value) return;
  SetControlValue(bar, S16(next));
  scroll(value - next);
}

// Mouse position in window-local coordinates; a window must be open.
Point LocalMouse() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  Point p{0, 0};
  GetMouse(&p);
  SetPort(saved);
  return p;
}
