/*
 * Turns clicks, drags, scrolls and pop-up menu choices on the seating chart view into changes. A
 * plain click on a seat selects it and lets it be dragged onto another seat. A control-click opens
 * either a menu of today's attendance codes for a seated student or a menu that hides or disables
 * an empty place. Clicks in the header open the school, subject or teacher editors. Positions come
 * from the scroll values and a zoomed seat size of 24 by 8 times gZoom pixels, below a header five
 * lines high.
 */
#include "marktally/shell/window/seating_input.h"

#include <algorithm>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/commands/edit_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/input.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/window/seating.h"
#include "marktally/shell/window/seating_view.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/menus.h"
#include "marktally/toolbox/textedit.h"
#include "marktally/toolbox/windows.h"

ControlActionUPP gSeatingVScrollProc = nullptr;
ControlActionUPP gSeatingHScrollProc = nullptr;

namespace {


int Rows() { return std::clamp<int>(gSeatingChart.rows, 0, kMaxSeatRows); }
int Columns() { return std::clamp<int>(gSeatingChart.columns, 0, kMaxSeatColumns); }
int HeaderHeight() { return 5 * ZoomLine(); }

// Floor division, so that a point above the seats or left of them is a place before
// the first.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool In(Point p, void (*box)(Rect*)) {
  Rect r{};
  box(&r);
  return PtInRect(p, &r);
}

bool IsSeat(uint16_t code) { return code != kUnavailableSeat && code != kHiddenSeat; }

// Today at noon as a day of the attendance table, when it can take a mark: inside the
// current term, a school weekday and not a non-school day; -1 otherwise.
int TodayForMarks() {
  DateTimeRec d{};
  SecondsToDate(GetDateTime(), d);
  // Noon makes a term start held at noon count as already begun on its own day.
  d.hour = 12;
  d.minute = d.second = 0;
  uint32_t today = 0;
  DateToSeconds(d, today);
  const TermDatesRecord& term = gTermDates[CurrentTermIndex()];
  // The last day counts until its end; the term dates hold noon or the day's start.
  if (today < term.start || static_cast<uint64_t>(today) > uint64_t{term.end} + 86399)
    return -1;
  if (today < gTermDates[0].start) return -1;
  // Days count from the first term's start, so a time 2 days and 3 hours after it is day 2.
  const uint32_t day = (today - gTermDates[0].start) / 86400;
  if (day >= static_cast<uint32_t>(kMaxDays)) return -1;
  // dayOfWeek runs from 1 for Sunday to 7 for Saturday, so adding 5 and taking mod 7 puts Monday
  // at 0 and Sunday at 6 in gSchoolWeek. A day counts only when its entry there is 1.
  if (gSchoolWeek[(d.dayOfWeek + 5) % 7] != 1 || gHolidays[day] == 1) return -1;
  return static_cast<int>(day);
}

}  // namespace

// ---- The view command -----------------------------------------------------------------

void DoShowSeatingChart() {
  if (!CloseEditor(true)) return;
  gCurrView = kSeatingChartView;
  TopOfPage();
  AdjustScrollBars();
  ForceUpdate();
  CantUndo();
}

// ---- Clicks and drags -----------------------------------------------------------------

void HandleSeatingClick(const EventRecord& event, Point p) {
  const bool control = (event.modifiers & controlKey) != 0;
  // Without control, a click inside the open text editor goes to TextEdit, and shift extends its
  // selection.
  if (!control && gEditHandle && PtInRect(p, &gEditBox)) {
    TEClick(p, (event.modifiers & shiftKey) != 0, gEditHandle);
    return;
  }
  const Rect content = ContentRect();
  if (p.v > content.bottom || p.h > content.right) return;
  if (p.v > HeaderHeight()) {
    // For example, at gZoom 2 a row is 16 pixels tall. A point 40 pixels below the header in a
    // chart scrolled to row 3 lands on row 5.
    const int row = VScrollValue() + (p.v - HeaderHeight()) / (8 * gZoom);
    const int column = HScrollValue() + p.h / (24 * gZoom);
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return;
    const uint16_t code = gSeatingChart.seats[row][column];
    if (control) {
      if (!CloseEditor(false)) return;
      // A student's seat gets the Codes menu; an empty, hidden or unavailable place gets the Seats
      // menu.
      if (code < kMaxStudents)
        PopUpCodes(event.where, S16(row), S16(column));
      else
        PopUpSeats(event.where, S16(row), S16(column));
      return;
    }
    if (!IsSeat(code)) return;
    // The open edit is committed first because SelectSeat does nothing while an editor is open.
    CloseEdit(kEditCommit);
    if (gEditHandle) return;  // a refused text: nothing may move under it
    SelectSeat(S16(row), S16(column));
    DoDragSeat(S16(row), S16(column));
    return;
  }
  // The class header above the seats.
  static void (*const kBoxes[])(Rect*) = {SchoolBox, SubjectBox, TeacherBox};
  static void (*const kOpeners[])() = {EditSchool, EditSubject, EditTeacher};
  // The boxes and their editors pair by position. A header click outside all three boxes does
  // nothing.
  for (int i = 0; i < 3; i++) {
    if (!In(p, kBoxes[i])) continue;
    CloseEdit(kEditCommit);
    if (!gEditHandle) kOpeners[i]();
    return;
  }
}

void DoDragSeat(int16_t row, int16_t column) {
  // A click released at once only selects the seat.
  if (!StillDown()) return;
  SetThemeCursor(kThemeClosedHandCursor);
  int targetRow = row, targetColumn = column;
  while (StillDown()) {
    const Point p = LocalMouse();
    const int dv = p.v - HeaderHeight();
    // FloorDiv lets a pointer above the seat area name the row before the first one shown, and
    // ShowSeat then scrolls that row into view. For example, with the view scrolled to row 3 at
    // zoom 1, a point 5 pixels above the header gives 3 + (-1) = 2. The clamp keeps the result
    // inside the chart.
    const int r = std::clamp(VScrollValue() + FloorDiv(dv, 8 * gZoom), 0, Rows() - 1);
    const int c = std::clamp(HScrollValue() + FloorDiv(p.h, 24 * gZoom), 0, Columns() - 1);
    // While the pointer stays over the same seat, the loop keeps polling without redrawing.
    if (r == targetRow && c == targetColumn) continue;
    targetRow = r;
    targetColumn = c;
    ShowSeat(S16(r), S16(c));
    // Back over the starting seat, no target is outlined.
    if (r == row && c == column)
      OutlineSeat(-1, -1);
    else
      OutlineSeat(S16(r), S16(c));
  }
  SetThemeCursor(kThemeArrowCursor);
  // The outline and the selection are taken off before the chart changes, so no mark is left on a
  // seat that moves.
  OutlineSeat(-1, -1);
  CancelSelection();
  if (targetRow == row && targetColumn == column) return;
  // A seat drag can be taken back like every other change of the chart.
  if (!IsSeat(gSeatingChart.seats[targetRow][targetColumn])) return;
  // The undo record is taken before MoveSeat, so it holds the chart as it was before the move.
  SetUndoAssignSeating();
  MoveSeat(row, column, S16(targetRow), S16(targetColumn));
  ForceUpdate();
}

// ---- Scroll bars and wheel ------------------------------------------------------------

void HandleSeatingScrolls(int16_t part, Point where, ControlRef control) {
  TrackScrollBar(part, where, control, gSeatingVScrollProc, gSeatingHScrollProc);
}

void SeatingVProc(ControlRef control, int16_t part) {
  // TrackBar is given the page step, the last position in gOldVPos and the function that scrolls
  // the seats by rows.
  TrackBar(control, part, VPageStep(), gOldVPos, ScrollRows);
}

void SeatingHProc(ControlRef control, int16_t part) {
  TrackBar(control, part, HPageStep(), gOldHPos, ScrollColumns);
}

// Wheel turns use the same row and column scrollers as the scroll bars.
void HandleSeatingHWheel(int32_t delta) { WheelBar(gHScrollBar, delta, ScrollColumns); }
void HandleSeatingVWheel(int32_t delta) { WheelBar(gVScrollBar, delta, ScrollRows); }

// ---- The Codes pop-up: today's mark of a seated student --------------------------------

bool AdjustCodesMenu(int16_t student) {
  MenuRef menu = GetMenuHandle(kCodesMenu);
  const int day = TodayForMarks();
  // With no menu, or no day that can take a mark today, this returns false and no pop-up is shown.
  if (!menu || day < 0 || student < 0 || student >= kMaxStudents) return false;
  const uint8_t mark = gAttendance[student][day];
  // Item 1 stands for no mark, and codes start at item 3.
  CheckMenuItem(menu, 1, mark == kNoMark);
  int item = 3;
  for (int k = 0; k < kMaxCodes; k++) {
    if (gCodes[k].name.empty()) continue;
    // The menu grows with placeholder items as needed, and each one is then renamed. Codes with
    // empty names are skipped, so item positions need not match code indices.
    if (CountMenuItems(menu) < item) AppendMenuItemText(menu, PStr("code"));
    SetMenuItemText(menu, S16(item), gCodes[k].name);
    EnableMenuItem(menu, S16(item));
    // An attendance mark holds a code's index.
    CheckMenuItem(menu, S16(item), mark == k);
    item++;
  }
  while (CountMenuItems(menu) >= item) DeleteMenuItem(menu, CountMenuItems(menu));
  return true;
}

void HandleCodesChoice(int16_t item, int16_t student) {
  const int day = TodayForMarks();
  if (day < 0 || student < 0 || student >= kMaxStudents) return;
  uint8_t& mark = gAttendance[student][day];
  if (item == 1) {
    mark = kNoMark;
  } else {
    MenuRef menu = GetMenuHandle(kCodesMenu);
    Str255 name{};
    // Item 2 and any lower non-1 item are not codes.
    if (!menu || item < 3) return;
    GetMenuItemText(menu, item, name);
    int16_t code = -1;
    // The code is found from the item's text rather than its position. For example, with only
    // codes 0 and 2 named, item 4 is code 2.
    WhichCode(name, code);
    if (code < 0 || code >= kMaxCodes) return;
    mark = static_cast<uint8_t>(code);
  }
  // A mark is part of the class: it is saved like any other change.
  SetChanged(1);
  UpdateAttendance();
}

void PopUpCodes(Point where, int16_t row, int16_t column) {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return;
  const uint16_t student = gSeatingChart.seats[row][column];
  if (student >= kMaxStudents || !AdjustCodesMenu(static_cast<int16_t>(student))) return;
  const int32_t choice =
      PopUpMenuSelect(GetMenuHandle(kCodesMenu), S16(where.v - 8), S16(where.h - 32), 1);
  // PopUpMenuSelect returns the menu ID in the high word and the item in the low word, and 0 when
  // nothing is chosen.
  if (choice)
    HandleCodesChoice(static_cast<int16_t>(choice & 0xFFFF), static_cast<int16_t>(student));
}

// ---- The Seats pop-up: an empty place ---------------------------------------------------

void AdjustSeatsMenu(int16_t row, int16_t column) {
  MenuRef menu = GetMenuHandle(kSeatsMenu);
  if (!menu) return;
  const uint16_t code = gSeatingChart.seats[row][column];
  // Both item texts follow the place's current state, so the menu is rebuilt for each pop-up.
  SetMenuItemText(menu, 1, PStr(code == kHiddenSeat ? "Show Seat" : "Hide Seat"));
  SetMenuItemText(menu, 2,
                  PStr(code == kUnavailableSeat ? "Make Available" : "Make Unavailable"));
  EnableMenuItem(menu, 1);
  // A hidden place cannot be made unavailable.
  if (code == kHiddenSeat)
    DisableMenuItem(menu, 2);
  else
    EnableMenuItem(menu, 2);
}

void HandleSeatsChoice(int16_t item, int16_t row, int16_t column) {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return;
  uint16_t& code = gSeatingChart.seats[row][column];
  if (code < kMaxStudents) return;  // a student's seat is never hidden under the student
  // Turning either toggle off always gives kEmptySeat.
  if (item == 1)
    code = code == kHiddenSeat ? kEmptySeat : kHiddenSeat;
  else if (item == 2 && code != kHiddenSeat)
    code = code == kUnavailableSeat ? kEmptySeat : kUnavailableSeat;
  else
    return;
  SetChanged(1);
  ForceUpdate();
}

void PopUpSeats(Point where, int16_t row, int16_t column) {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return;
  // The menu is relabelled for this place each time, before it pops up.
  AdjustSeatsMenu(row, column);
  const int32_t choice =
      PopUpMenuSelect(GetMenuHandle(kSeatsMenu), S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleSeatsChoice(static_cast<int16_t>(choice & 0xFFFF), row, column);
}
