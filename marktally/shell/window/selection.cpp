/*
 * Holds the current selection (a student row, an assignment column or a seat) and lights it on
 * screen. It also redraws single rows, grades, scores, assignment titles and header parts of the
 * gradebook grid, and scrolls that grid. UpdateSelection is where grid highlights are laid. It
 * compares what the selection and the edited cell ask for (Wanted) with what gShown records as
 * lit, takes the lights off what is no longer wanted and lights the rest. Each partial redraw
 * erases and redraws its part, redraws an editor sitting on it, then calls UpdateSelection to
 * restore the lights the erase removed.
 */
#include "marktally/shell/window/selection.h"

#include <algorithm>

#include "marktally/model/accessors.h"
#include "marktally/model/tables.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/seating_view.h"
#include "marktally/shell/window/window.h"
#include "marktally/shell/window/window_drawing.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/windows.h"

// kNone means nothing is selected. SelectStudent and SelectAssignment each clear the other, so a
// row and a column are never selected together.
uint16_t gSelStudent = kNone;
uint16_t gSelAssignment = kNone;
uint16_t gSelSeatRow = kNone;
uint16_t gSelSeatCol = kNone;
uint16_t gReportStudent = kNone;
uint16_t gReportAssignment = kNone;

namespace {

// The heads of the edited cell the savers ask for: lit while the editor is open on the
// cell, plain while its text is checked (the alerts of a refusal show them plain).
struct CellHeads {
  bool lit = false;
  int16_t s = -1, a = -1;
};
CellHeads gCellHeads;

// The highlights laid on the grid: what the state asked for when they were last laid,
// so that what it no longer asks for is taken off. -1: none.
struct Highlights {
  int16_t student = -1, assignment = -1;  // the selected row or column
  int16_t headStudent = -1, headAssignment = -1;  // the edited cell's row and column heads
  bool operator==(const Highlights& o) const {
    return student == o.student && assignment == o.assignment &&
           headStudent == o.headStudent && headAssignment == o.headAssignment;
  }
  // None is true when all four fields are -1.
  bool None() const { return *this == Highlights{}; }
};
Highlights gShown;

// The last row counted is the one past the page step, which may be partly shown.
int LastVisibleRow() { return std::min(kMaxStudents - 1, VScrollValue() + VPageStep()); }
int LastVisibleColumn() {
  return std::min(static_cast<int>(gLastColumn), HScrollValue() + HPageStep());
}

// The grid area below the header, and right of the title column.
void ClipToRows(int left, int right) {
  const Rect content = ContentRect();
  // The rows area starts one pixel below the header's bottom.
  const Rect r{S16(HeaderBottom() + 1), S16(left), content.bottom, S16(right)};
  ClipRect(&r);
}

// The open editor sits on row s (and column a, unless a is kNone): its cell was just
// redrawn under it.
bool EditorOnRow(int16_t s, uint16_t a) {
  if (!gEditHandle || gEditStudent != static_cast<uint16_t>(s)) return false;
  const bool cell = gEditKind == kEditScore || gEditKind == kEditAttendance;
  // With a of kNone, the question is whether an editor that is not a score or attendance cell
  // (such as a name) sits on row s. Otherwise it is whether the cell editor sits on column a.
  return a == kNone ? !cell : cell && gEditAssignment == a;
}

void ScoreFont() {
  TextFont(gReportFont);
  TextSize(gReportSize);
  TextFace(normal);
}

}  // namespace

// ---- Selection ----------------------------------------------------------------------

namespace {

void AddRect(RgnHandle rgn, const Rect& r) {
  // Empty or inverted rectangles are skipped, so they never reach the region.
  if (r.bottom <= r.top || r.right <= r.left) return;
  RgnHandle one = NewRgn();
  RectRgn(one, &r);
  UnionRgn(rgn, one, rgn);
  DisposeRgn(one);
}

// The whole row across the visible grid.
void AddStudent(RgnHandle rgn, int16_t s) {
  // A row of -1, or one scrolled off above, adds nothing.
  if (s < 0 || s < VScrollValue()) return;
  Rect box;
  StudentBox(s, &box);
  const Rect content = ContentRect();
  // The band ends at the left edge of the column after the last one shown, capped at the content's
  // right edge.
  const int right = std::min(AssignmentOffset(HScrollValue(), LastVisibleColumn()),
                             static_cast<int>(content.right));
  // The band starts gZoom + 1 pixels above the row's box and at x 2.
  AddRect(rgn, Rect{S16(box.top - gZoom - 1), 2, std::min(box.bottom, content.bottom),
                    S16(right)});
}

// The whole column down the visible grid.
void AddAssignment(RgnHandle rgn, int16_t a) {
  if (a < 0 || a < HScrollValue()) return;
  Rect box;
  TitleBox(a, &box);
  const Rect content = ContentRect();
  const int bottom = std::min(StudentOffset(VScrollValue(), LastVisibleRow()),
                              static_cast<int>(content.bottom));
  // The column band runs from y 3 down to the last visible row.
  AddRect(rgn, Rect{3, box.left, S16(bottom), std::min(box.right, content.right)});
}

// The row-number cell and the column-number cell of the edited cell.
void AddHeads(RgnHandle rgn, int16_t s, int16_t a) {
  const int z = gZoom, line = ZoomLine();
  if (s >= 0 && s >= VScrollValue()) {
    const int bottom = StudentOffset(VScrollValue(), s);
    // The row-number cell is 4z - 1 pixels tall, ends at the row's bottom and spans from x 2 to
    // the number column's right edge.
    AddRect(rgn, Rect{S16(bottom - 4 * z + 1), 2, S16(bottom), S16(NumberColumnRight() + 1)});
  }
  if (a >= 0 && a >= HScrollValue()) {
    Rect label;
    LabelBox(a, &label);
    label.top = S16(30 * z + line + 3);
    // The label band sits at a fixed height of 30z + line + 3 and is one pixel taller at zoom 7.
    label.bottom = S16(label.top + 4 * z + 1 + (z == 7 ? 1 : 0));
    AddRect(rgn, label);
  }
}

void AddAll(RgnHandle rgn, const Highlights& h) {
  AddStudent(rgn, h.student);
  AddAssignment(rgn, h.assignment);
  // Heads are added only when a head row is recorded.
  if (h.headStudent >= 0) AddHeads(rgn, h.headStudent, h.headAssignment);
}

// What the state asks the grid to show now.
Highlights Wanted() {
  Highlights w;
  // A selected student takes precedence over a selected assignment.
  if (gSelStudent != kNone)
    w.student = Slot(gSelStudent);
  else if (gSelAssignment != kNone)
    w.assignment = Slot(gSelAssignment);
  const bool cell = gEditKind == kEditScore || gEditKind == kEditAttendance;
  // Heads stay lit only while the recorded slots still hold the open score or attendance editor. A
  // closed or moved editor drops them.
  if (gCellHeads.lit && gEditHandle && cell && Slot(gEditStudent) == gCellHeads.s &&
      Slot(gEditAssignment) == gCellHeads.a) {
    w.headStudent = gCellHeads.s;
    w.headAssignment = gCellHeads.a;
  }
  return w;
}

}  // namespace

void SelectStudent(int16_t s) {
  // Nothing changes while an editor is open or when the same row is chosen again.
  if (gEditHandle || gSelStudent == static_cast<uint16_t>(s)) return;
  CancelSelection();
  gSelStudent = static_cast<uint16_t>(s);
  gSelAssignment = kNone;
  UpdateSelection();
}

void SelectAssignment(int16_t a) {
  if (gEditHandle || gSelAssignment == static_cast<uint16_t>(a)) return;
  CancelSelection();
  gSelAssignment = static_cast<uint16_t>(a);
  gSelStudent = kNone;
  UpdateSelection();
}

void CancelSelection() {
  const uint16_t row = gSelSeatRow, column = gSelSeatCol;
  // Everything is cleared before HiliteSeat, so the old seat redraws unlit.
  gSelStudent = gSelAssignment = gSelSeatRow = gSelSeatCol = kNone;
  if (row != kNone) HiliteSeat(static_cast<int16_t>(row), static_cast<int16_t>(column));
  UpdateSelection();
}

void UpdateSelection() {
  if (!gWindow) {
    // Without a window, both records are reset.
    gShown = Highlights{};  // a window to come starts plain
    gCellHeads = CellHeads{};
    return;
  }
  if (gCurrView == kSeatingChartView) {
    // The chart view has no grid lights. Its seat marks are redrawn instead.
    gShown = Highlights{};
    UpdateSeatDecorations();
    return;
  }
  if (!IsGridView()) {
    gShown = Highlights{};  // a report covers the grid
    return;
  }
  const Highlights want = Wanted();
  // When nothing is lit and nothing is wanted, no drawing is done.
  if (want.None() && gShown.None()) return;
  WindowDrawing drawing;
  RgnHandle on = NewRgn(), off = NewRgn(), clip = NewRgn();
  AddAll(on, want);
  // What was laid and is no longer asked for, where nothing asked for lies over it.
  Highlights stale;
  if (gShown.student != want.student) stale.student = gShown.student;
  if (gShown.assignment != want.assignment) stale.assignment = gShown.assignment;
  if (gShown.headStudent != want.headStudent || gShown.headAssignment != want.headAssignment) {
    stale.headStudent = gShown.headStudent;
    stale.headAssignment = gShown.headAssignment;
  }
  AddAll(off, stale);
  // Subtracting the wanted region leaves lit anything still wanted. For example, when the
  // selection moves from a row to a column, the old row is unlit everywhere except where the new
  // column crosses it.
  DiffRgn(off, on, off);
  // The open editor's box is never lit: it shows its own text and selection.
  const Rect content = ContentRect();
  RectRgn(clip, &content);
  if (gEditHandle) {
    RgnHandle box = NewRgn();
    RectRgn(box, &gEditBox);
    DiffRgn(clip, box, clip);
    DisposeRgn(box);
  }
  // The clip covers the content less the editor's box.
  SetClip(clip);
  HiliteRgn(off, false);
  HiliteRgn(on, true);
  // gShown is set only after drawing, so the next call unlights exactly what was lit here.
  gShown = want;
  DisposeRgn(on);
  DisposeRgn(off);
  DisposeRgn(clip);
}

void SetCellHeads(int16_t s, int16_t a, bool lit) {
  // Changing the heads relays all lights at once through UpdateSelection.
  gCellHeads = CellHeads{lit, s, a};
  UpdateSelection();
}

void InvertFrame(Rect r, int16_t thickness) {
  Rect inner = r;
  InsetRect(&inner, thickness, thickness);
  RgnHandle outer = NewRgn(), hole = NewRgn();
  RectRgn(outer, &r);
  RectRgn(hole, &inner);
  DiffRgn(outer, hole, outer);
  // InvertRgn flips pixels, so drawing the same frame twice removes it. The ring is thickness
  // pixels wide.
  InvertRgn(outer);
  DisposeRgn(outer);
  DisposeRgn(hole);
}

void OutlineStudent(int16_t s) {
  // Rows scrolled off above are not outlined. A second identical call takes the outline off.
  if (!gWindow || s < VScrollValue()) return;
  WindowDrawing drawing;
  Rect box;
  StudentBox(s, &box);
  const int right = std::min(AssignmentOffset(HScrollValue(), LastVisibleColumn()),
                             static_cast<int>(ContentRect().right));
  InvertFrame(Rect{S16(box.top - 5), 2, box.bottom, S16(right)});
}

void OutlineAssignment(int16_t a) {
  if (!gWindow || a < HScrollValue()) return;
  WindowDrawing drawing;
  Rect box;
  TitleBox(a, &box);
  const int bottom = std::min(StudentOffset(VScrollValue(), LastVisibleRow()),
                              static_cast<int>(ContentRect().bottom));
  InvertFrame(Rect{3, box.left, S16(bottom), box.right});
}

// ---- Partial redraws ----------------------------------------------------------------

void UpdateStudent(int16_t s) {
  if (!gWindow || s < 0 || s >= kMaxStudents) return;
  WindowDrawing drawing;
  // The clip covers the title area left of the grade column, which is 16z wide.
  ClipToRows(0, gTitleWidth - 16 * gZoom);
  Rect r;
  // The ID box and the name box are both erased before the row is drawn.
  IDBox(s, &r);
  EraseRect(&r);
  StudentBox(s, &r);
  EraseRect(&r);
  ScoreFont();
  DrawStudent(S16(VScrollValue()), s);
  // An editor over this row was painted over, so it is redrawn.
  if (EditorOnRow(s, kNone)) UpdateEdit();
  UpdateSelection();
}

void UpdateGrade(int16_t s) {
  if (!gWindow || s < 0 || s >= kMaxStudents) return;
  WindowDrawing drawing;
  // The clip covers only the grade column at the right of the title area.
  ClipToRows(gTitleWidth - 16 * gZoom, gTitleWidth);
  Rect r;
  GradeBox(s, &r);
  EraseRect(&r);
  ScoreFont();
  DrawGrade(S16(VScrollValue()), s);
  if (EditorOnRow(s, kNone)) UpdateEdit();
  UpdateSelection();
}

void UpdateAllGrades() {
  const int first = VScrollValue();
  // The loop covers the visible rows plus the one past the page step.
  for (int s = first; s <= std::min(kMaxStudents - 1, first + VPageStep()); s++)
    UpdateGrade(S16(s));
}

void UpdateScore(int16_t s, int16_t a) {
  if (!gWindow || s < 0 || s >= kMaxStudents) return;
  WindowDrawing drawing;
  ClipToRows(gTitleWidth + 1, ContentRect().right);
  Rect r;
  ScoreBox(s, a, &r);
  // The erased box is lifted one pixel.
  OffsetRect(&r, 0, -1);
  EraseRect(&r);
  ScoreFont();
  const int listEnd = NumStudents();
  // ScoreFont has just reset the face, so italic applies only to named students past the list's
  // end.
  if (s >= listEnd && !gStudents[s].name.empty()) TextFace(italic);
  DrawScore(S16(VScrollValue()), S16(HScrollValue()), s, a);
  if (EditorOnRow(s, static_cast<uint16_t>(a))) UpdateEdit();
  UpdateSelection();
}

void UpdateAssignment(int16_t a) {
  if (!gWindow) return;
  WindowDrawing drawing;
  const Rect content = ContentRect();
  // The clip covers the header band from y 3 to above HeaderBottom, right of the title area.
  const Rect clip{3, S16(gTitleWidth + 1), S16(HeaderBottom() - 1), content.right};
  ClipRect(&clip);
  Rect r;
  TitleBox(a, &r);
  EraseRect(&r);
  DrawAssignment(S16(HScrollValue()), a);
  // A two-pixel frame marks the title when the editor is open on the assignment itself rather than
  // on a score.
  if (gEditHandle && gEditAssignment == static_cast<uint16_t>(a) && gEditStudent == kNone)
    InvertFrame(r, 2);
  UpdateSelection();
}

void UpdateAssignmentScores(int16_t a) {
  UpdateAssignment(a);
  // The loop goes through every student slot, not just the visible rows.
  for (int s = 0; s < kMaxStudents; s++) UpdateScore(S16(s), a);
}

void UpdateHeader() {
  if (IsGridView()) UpdateGradebookHeader();
  if (gCurrView == kSeatingChartView) UpdateSeatingChartHeader();
}

void UpdateGradebookHeader() {
  if (!gWindow) return;
  WindowDrawing drawing;
  const Rect r{0, 0, S16(30 * gZoom + ZoomLine() - 1), S16(gTitleWidth - 2)};
  ClipRect(&r);
  EraseRect(&r);
  DrawGradebookHeader();
  UpdateSelection();
}

void UpdateAssignmentInfo(int16_t a) {
  if (!gWindow) return;
  WindowDrawing drawing;
  const Rect r{0, 0, S16(30 * gZoom + ZoomLine() - 1), S16(gTitleWidth - 2)};
  ClipRect(&r);
  EraseRect(&r);
  DrawGradebookHeader();
  // The same header band is redrawn, with the assignment's details drawn over it.
  DrawAssignmentInfo(a);
  UpdateSelection();
}

void ForceUpdate() {
  if (!gWindow) return;
  Rect r;
  GetPortBounds(GetWindowPort(gWindow), &r);
  // The whole port is invalidated, so the redraw waits for the next update event.
  InvalWindowRect(gWindow, &r);
}

// ---- Scrolling ----------------------------------------------------------------------

void ShowStudent(int16_t s) {
  if (!gVScrollBar) return;
  const int v = VScrollValue();
  if (s < v) {
    // The control is set before scrolling because ScrollStudents reads VScrollValue for its band.
    SetControlValue(gVScrollBar, s);
    ScrollStudents(v - s);
    return;
  }
  const int last = std::min(kMaxStudents - 1, v + VPageStep() - 1);
  if (s > last) {
    SetControlValue(gVScrollBar, S16(v + s - last));
    ScrollStudents(last - s);
  }
}

void ShowAssignment(int16_t a) {
  if (!gHScrollBar) return;
  const int h = HScrollValue();
  if (a < h) {
    SetControlValue(gHScrollBar, a);
    ScrollAssignments(h - a);
    return;
  }
  const int last = std::min(static_cast<int>(gLastColumn), h + HPageStep() - 1);
  if (a > last) {
    SetControlValue(gHScrollBar, S16(h + a - last));
    ScrollAssignments(last - a);
  }
}

void ScrollStudents(int n) {
  if (!gWindow || n == 0 || !IsGridView()) return;
  {
  WindowDrawing drawing;
  Rect rect = ContentRect();
  rect.top = S16(HeaderBottom() + 1);
  // Each student row is RowHeight pixels tall, and a positive n moves the rows down.
  ScrollAndClip(rect, 0, n * RowHeight());
  const int v = VScrollValue(), page = VPageStep();
  int r0 = v, r1 = std::min(kMaxStudents - 1, v + page);
  if (page >= 1) {
    // The band follows the same rule as the seating chart's Band: a negative n draws at the
    // bottom, a positive one at the top.
    if (n < 0) r0 = std::max(v, r1 + std::max(n, -page) - 1);
    if (n > 0) r1 = std::min(r1, r0 + std::min(n, page));
  }
  const int c0 = HScrollValue();
  const int c1 = std::min(static_cast<int>(gLastColumn), c0 + HPageStep());
  DrawGridBand(S16(v), S16(r0), S16(r1), S16(c0), S16(c0), S16(c1), false);
  }
  // The editor is moved with the grid, redrawn, and then the lights are laid again.
  ScrollEdit();
  UpdateEdit();
  UpdateSelection();
  ComputePageNumber();
}

void ScrollAssignments(int n) {
  if (!gWindow || n == 0 || !IsGridView()) return;
  {
  WindowDrawing drawing;
  Rect rect = ContentRect();
  rect.left = S16(gTitleWidth + 1);
  rect.top = 2;
  // The scroll area starts at y 2, right of the title area, so the assignment titles in the header
  // move with their columns.
  ScrollAndClip(rect, n * ColumnWidth(), 0);
  const int h = HScrollValue(), page = HPageStep();
  int c0 = h, c1 = std::min(static_cast<int>(gLastColumn), h + page);
  if (page >= 1) {
    if (n < 0) c0 = std::max(h, c1 + std::max(n, -page) - 1);
    if (n > 0) c1 = std::min(c1, c0 + std::min(n, page));
  }
  const int r0 = VScrollValue();
  const int r1 = std::min(kMaxStudents - 1, r0 + VPageStep());
  DrawGridBand(S16(r0), S16(r0), S16(r1), S16(h), S16(c0), S16(c1), true);
  }
  ScrollEdit();
  UpdateEdit();
  UpdateSelection();
  ComputePageNumber();
}
