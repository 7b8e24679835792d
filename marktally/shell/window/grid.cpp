/*
 * Draws the gradebook and attendance grid of the main window and computes the rectangles of its
 * editable fields. SetColumns sets the column count from the term dates, and MaxWidth and
 * MaxHeight give the scroll extents. The geometry helpers place student rows and assignment
 * columns relative to the current scroll values, measured against the same gZoom, gMargin and
 * gTitleWidth globals the drawing code uses. UpdateGradebook draws the class header, then
 * DrawGridBand, which rules the grid and calls the per-row and per-cell drawers. Column titles are
 * drawn horizontally into gHWorld, rotated into gVWorld and copied to the window, so SetupRotation
 * must run for titles to appear and CleanupRotation releases both worlds.
 */
#include "marktally/shell/window/grid.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/reports/pagination.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/window/seating_view.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/windows.h"

// Offscreen worlds for column titles: text is drawn across gHWorld, and the rotated copy in
// gVWorld is copied into the window.
GWorldPtr gHWorld = nullptr;
GWorldPtr gVWorld = nullptr;
// gHBox is 8z-1 tall and 30z+line-1 wide; gVBox swaps the two, giving a narrow column 8z-1 wide.
Rect gHBox{0, 0, 0, 0};
Rect gVBox{0, 0, 0, 0};

namespace {

// Returned for rows or columns scrolled out of view; it lies above and left of the window origin.
constexpr Rect kNoBox{-2, -2, -1, -1};


Str255 Number(long n) {
  Str255 s;
  s.setC(std::to_string(n).c_str());
  return s;
}

// s[0] holds the Pascal length, so an empty string counts as blank; " a" is not blank.
bool IsBlank(ConstStringPtr s) {
  for (int i = 1; i <= s[0]; i++)
    if (s[i] != ' ') return false;
  return true;
}

// Draws at a baseline point; blank texts draw nothing and are skipped.
void DrawAt(int h, int v, ConstStringPtr text) {
  if (IsBlank(text)) return;
  MoveTo(S16(h), S16(v));
  DrawString(text);
}
// Puts the text's right edge at right: with right 100 and a text 20 wide, drawing starts at 80.
void DrawRightAligned(int right, int v, ConstStringPtr text) {
  DrawAt(right - StringWidth(text), v, text);
}

void Line(int h0, int v0, int h1, int v1) {
  MoveTo(S16(h0), S16(v0));
  LineTo(S16(h1), S16(v1));
}

Pattern Gray() {
  Pattern p;
  GetQDGlobalsGray(&p);
  return p;
}
Pattern Black() {
  Pattern p;
  GetQDGlobalsBlack(&p);
  return p;
}
// Gray is used for minor rules and black for emphasized ones.
void UsePattern(bool black) {
  const Pattern p = black ? Black() : Gray();
  PenPat(&p);
}

bool ShowsIDs() { return gClass.flags & kShowIDs; }
bool ShowsNames() { return gClass.flags & kShowNames; }

// A named slot after the first empty name: listed past the class list's end.
bool PastListEnd(int s, int listEnd) { return s >= listEnd && !gStudents[s].name.empty(); }


// Adds the window margin to the content offset, giving the window y of row s's bottom rule when
// row r0 is scrolled to the top.
int RowBottom(int r0, int s) { return gMargin + StudentOffset(r0, s); }
int ColRight(int c0, int a) { return gMargin + AssignmentOffset(c0, a); }

void UseGridFont() {
  TextFont(gReportFont);
  TextSize(gReportSize);
  TextFace(normal);
}

}  // namespace

// ---- Rotation --------------------------------------------------------------------

void SetupRotation() {
  // Sizes come from gZoom and ZoomLine at call time. Pixels are locked because RotateGWorld reads
  // and writes the base addresses directly.
  const int z = gZoom, line = ZoomLine();
  gHBox = Rect{0, 0, S16(8 * z - 1), S16(30 * z + line - 1)};
  gVBox = Rect{0, 0, S16(30 * z + line - 1), S16(8 * z - 1)};
  NewGWorld(&gHWorld, kScreenDepth, &gHBox, nullptr, nullptr, noNewDevice);
  NewGWorld(&gVWorld, kScreenDepth, &gVBox, nullptr, nullptr, noNewDevice);
  if (gHWorld) LockPixels(GetGWorldPixMap(gHWorld));
  if (gVWorld) LockPixels(GetGWorldPixMap(gVWorld));
}

void CleanupRotation() {
  if (gHWorld) {
    UnlockPixels(GetGWorldPixMap(gHWorld));
    DisposeGWorld(gHWorld);
  }
  if (gVWorld) {
    UnlockPixels(GetGWorldPixMap(gVWorld));
    DisposeGWorld(gVWorld);
  }
  // Clearing both pointers makes DrawAssignment skip titles and keeps a second cleanup from
  // disposing again.
  gHWorld = gVWorld = nullptr;
}

// Rotates a quarter turn counterclockwise: source pixel (x, y) goes to destination row dh-1-x,
// column y, so the start of a title ends up at the bottom. Only whole-byte depths of 8 bits or
// more that match in both worlds are copied; otherwise the destination is left untouched. Both
// loops are bounded by both sizes.
void RotateGWorld(GWorldPtr source, GWorldPtr destination) {
  PixMapHandle sp = GetGWorldPixMap(source), dp = GetGWorldPixMap(destination);
  const int depth = GetPixDepth(sp);
  if (depth < 8 || GetPixDepth(dp) != depth) return;
  const int bytes = depth / 8;
  Rect sb, db;
  GetPortBounds(source, &sb);
  GetPortBounds(destination, &db);
  const int sw = sb.right - sb.left, sh = sb.bottom - sb.top;
  const int dw = db.right - db.left, dh = db.bottom - db.top;
  const char* in = GetPixBaseAddr(sp);
  char* out = GetPixBaseAddr(dp);
  const int32_t inRow = GetPixRowBytes(sp), outRow = GetPixRowBytes(dp);
  for (int y = 0; y < sh && y < dw; y++) {
    const char* row = in + static_cast<ptrdiff_t>(y) * inRow;
    for (int x = 0; x < sw && x < dh; x++) {
      char* to = out + static_cast<ptrdiff_t>(dh - 1 - x) * outRow + y * bytes;
      std::memcpy(to, row + x * bytes, static_cast<size_t>(bytes));
    }
  }
}

// ---- Columns and extent -----------------------------------------------------------

void SetColumns() {
  DateTimeRec first;
  SecondsToDate(gTermDates[0].start, first);
  // DateTimeRec counts Sunday as 1, so Monday maps to 0 and Sunday to 6.
  gFirstDay = static_cast<uint16_t>((first.dayOfWeek + 5) % 7);
  if (gCurrView == kAttendanceView) {
    SetupSchoolWeek();
    const int t = Term();
    const int64_t base = gTermDates[0].start;
    // Day offsets of term t's start and end, counted from the first term's start.
    const int64_t d0 = (static_cast<int64_t>(gTermDates[t].start) - base) / 86400;
    const int64_t d1 = (static_cast<int64_t>(gTermDates[t].end) - base) / 86400;
    int last = -1;
    // A reversed term, or one ending before the first term began, leaves last at -1 and so zero
    // columns.
    if (d0 <= d1 && d1 >= 0) {
      const int day = static_cast<int>(std::min<int64_t>(d1, kMaxDays - 1));
      last = gDayToColumn[day];
      // When the end day maps to a column that is not its own, the column before it becomes the
      // last.
      if (gColumnToDay[last] != day) last--;
    }
    gLastColumn = S16(last);
    gMaxColumns = S16(last + 1);
  } else {
    gMaxColumns = kMaxAssignments;
    gLastColumn = kMaxAssignments - 1;
  }
  // Scroll maxima depend on gMaxColumns and gLastColumn, so they are refreshed after the change.
  if (gVScrollBar) SetControl32BitMaximum(gVScrollBar, VScrollMax());
  if (gHScrollBar) SetControl32BitMaximum(gHScrollBar, HScrollMax());
}

int MaxWidth() {
  const int z = gZoom;
  // Each column is 8z wide: at zoom 5 with 100 columns the grid is 4000 + gTitleWidth + 4 pixels.
  if (IsGridView()) return gMaxColumns * 8 * z + gTitleWidth + 4;
  if (gCurrView == kSeatingChartView) return gSeatingChart.columns * 24 * z;
  return std::max<int>(PageWidth(), 600);
}

int MaxHeight() {
  const int z = gZoom, line = ZoomLine();
  int height = PageHeight() * MaxReportPages();
  // The grid height is fixed by zoom; reports fall back to page height times page count. Any
  // result under 400 becomes one page height.
  if (IsGridView()) height = 1030 * z + line + 4 * z / 5 + 4;
  if (gCurrView == kSeatingChartView) height = 5 * line + gSeatingChart.rows * 8 * z;
  return height < 400 ? PageHeight() : height;
}

// ---- Geometry --------------------------------------------------------------------

int StudentOffset(int r0, int s) { return HeaderBottom() + (s - r0 + 1) * RowHeight(); }
int AssignmentOffset(int c0, int a) { return gTitleWidth + (a - c0 + 1) * ColumnWidth(); }

namespace {

// Only rows above the scroll value are treated as hidden; rows below the window are not tested
// here.
bool RowShown(int s) { return s >= VScrollValue(); }
bool ColumnShown(int a) { return a >= HScrollValue(); }

// Cell boxes are 3z-2 tall, ending at the row's bottom rule.
void RowCell(int16_t s, int left, int right, Rect* r) {
  if (!RowShown(s)) {
    *r = kNoBox;
    return;
  }
  const int bottom = StudentOffset(VScrollValue(), s);
  *r = Rect{S16(bottom - 3 * gZoom + 2), S16(left), S16(bottom), S16(right)};
}

// Field k lies k lines above the header base, so a higher k sits higher up; k runs from 3 for
// points to 6 for the date.
Rect HeaderField(int k) {
  const int z = gZoom, line = ZoomLine();
  const int top = 34 * z + 4 * z / 5 + 1 - k * line;
  return Rect{S16(top), S16(16 * z + 1), S16(top + line), S16(gTitleWidth - 1)};
}

// The k-th class line starts at k*line+2 and spans one line.
Rect ClassLine(int k) {
  const int line = ZoomLine();
  return Rect{S16(k * line + 2), 7, S16((k + 1) * line + 2), S16(gTitleWidth - 2)};
}

}  // namespace

// The name starts after the 16z ID column when IDs are shown and stops before the 16z grade
// column.
void StudentBox(int16_t s, Rect* r) {
  const int z = gZoom, x0 = NumberColumnRight();
  RowCell(s, ShowsIDs() ? 16 * z + x0 + 3 : x0 + 3, gTitleWidth - 16 * z - 2, r);
}

// The ID takes 16z when names follow it and 30z when it stands alone.
void IDBox(int16_t s, Rect* r) {
  const int z = gZoom, x0 = NumberColumnRight();
  RowCell(s, x0 + 3, ShowsNames() ? 16 * z + x0 - 2 : 30 * z + x0 - 2, r);
}

void GradeBox(int16_t s, Rect* r) {
  RowCell(s, gTitleWidth - 16 * gZoom + 2, gTitleWidth - 2, r);
}

void ScoreBox(int16_t s, int16_t a, Rect* r) {
  if (!ColumnShown(a)) {
    *r = kNoBox;
    return;
  }
  // right is the column's right rule; the score box spans the 8z column minus small insets.
  const int right = AssignmentOffset(HScrollValue(), a);
  RowCell(s, right - 8 * gZoom + 2, right - 2, r);
}

void TitleBox(int16_t a, Rect* r) {
  if (!ColumnShown(a)) {
    *r = kNoBox;
    return;
  }
  // Title boxes run from the window top to the end of the rotated title band.
  const int right = AssignmentOffset(HScrollValue(), a);
  *r = Rect{3, S16(right + 1 - 8 * gZoom), S16(TitleBandBottom()), S16(right)};
}

void LabelBox(int16_t a, Rect* r) {
  if (!ColumnShown(a)) {
    *r = kNoBox;
    return;
  }
  // The strip just below the title band, where DrawAssignmentLabel writes the column number.
  const int z = gZoom, line = ZoomLine();
  const int right = AssignmentOffset(HScrollValue(), a);
  *r = Rect{S16(30 * z + line + 4), S16(right + 1 - 8 * z), S16(34 * z + line + 1), S16(right)};
}

// Each k matches the line DrawAssignmentInfo draws that field on: field k spans the line whose
// baseline is base-3-(k-1)*line.
void DateBox(Rect* r) { *r = HeaderField(6); }
void AssignmentBox(Rect* r) { *r = HeaderField(5); }
void CategoryBox(Rect* r) { *r = HeaderField(4); }
void PointsBox(Rect* r) { *r = HeaderField(3); }
void SchoolBox(Rect* r) { *r = ClassLine(1); }
void SubjectBox(Rect* r) { *r = ClassLine(2); }
void TeacherBox(Rect* r) { *r = ClassLine(3); }

// ---- Updates ---------------------------------------------------------------------

void UpdateWindow() {
  // Other views are only erased, inside BeginUpdate and EndUpdate, with the caller's port
  // restored.
  if (!gWindow) return;
  if (IsGridView()) {
    UpdateGradebook();
    return;
  }
  if (IsReportView()) {
    UpdateReport();
    return;
  }
  if (gCurrView == kSeatingChartView) {
    UpdateSeatingChart();
    return;
  }
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gWindow);
  BeginUpdate(gWindow);
  const Rect content = ContentRect();
  EraseRect(&content);
  EndUpdate(gWindow);
  SetPort(saved);
}

void UpdateGradebook() {
  UpdateContent(
      [](const Rect& content) {
        ClipRect(&content);
        const int r0 = VScrollValue(), c0 = HScrollValue();
        // Draws one page of rows and columns past the scroll origin, clamped to the last student
        // slot and gLastColumn.
        const int r1 = std::min(kMaxStudents - 1, r0 + VPageStep());
        const int c1 = std::min(static_cast<int>(gLastColumn), c0 + HPageStep());
        // The edited cell's heads and the selection are laid from state afterwards.
        if (gEditHandle && gEditKind >= kEditAssignmentName && gEditKind <= kEditDate)
          DrawAssignmentInfo(Slot(gEditAssignment));
        DrawGradebookHeader();
        DrawGradebook(S16(r0), S16(r1), S16(c0), S16(c1));
      },
      UpdateEdit);
}

// ---- Drawing ---------------------------------------------------------------------

void DrawGradebookHeader() {
  const int m = gMargin, line = ZoomLine(), z = gZoom;
  UseGridFont();
  Str255 text;
  TrimString(gClass.school, text, S16(gTitleWidth - 12));
  DrawAt(m + 8, m + 2 * line - 2, text);
  Str255 subject;
  subject.set(gClass.subject);
  // A term name is shown only when the class has more than one term.
  if (gClass.lastTerm > 0) {
    Append(subject, PStr(" ("));
    Append(subject, gTermNames[Term()]);
    Append(subject, PStr(")"));
  }
  TrimString(subject, text, S16(gTitleWidth - 12));
  DrawAt(m + 8, m + 3 * line - 2, text);
  TrimString(gClass.teacher, text, S16(gTitleWidth - 12));
  DrawAt(m + 8, m + 4 * line - 2, text);
  // The current date is skipped while an assignment field is being edited, since UpdateGradebook
  // then draws that assignment's info in this band.
  const bool editingHeader =
      gEditHandle && gEditKind >= kEditAssignmentName && gEditKind <= kEditDate;
  if (!editingHeader) {
    DateToString(GetDateTime(), text);
    DrawAt(m + 8, m + 34 * z + 4 * z / 5 - 5 * line - 2, text);
  }
}

void DrawAssignmentInfo(int16_t a) {
  // Out-of-range slots draw nothing.
  if (a < 0 || a >= kMaxAssignments) return;
  const int z = gZoom, line = ZoomLine();
  const int base = 34 * z + 4 * z / 5;
  const Rect area{S16(base - 5 * line - 16), S16(gMargin + 4), S16(30 * z + line - 1),
                  S16(gTitleWidth - 2)};
  // Erases the whole info area first, so shorter new values do not leave old text behind.
  EraseRect(&area);
  UseGridFont();
  static const char* const kLabels[4] = {"Date: ", "Assignment: ", "Category: ", "Points: "};
  TextFace(bold);
  for (int k = 0; k < 4; k++) {
    const Str255 label = PStr(kLabels[k]);
    // Labels end at 16z and values start at 16z+2; k = 0 puts "Date: " on the top line, five lines
    // above the base.
    DrawAt(16 * z - StringWidth(label), base - 3 - (5 - k) * line, label);
  }
  TextFace(normal);
  const AssignmentRecord& rec = gAssignments[Term()][a];
  Str255 text;
  SecondsToString(gAssignDates[Term()][a], text);
  DrawAt(16 * z + 2, base - 3 - 5 * line, text);
  // Name and category are trimmed to what is left of the title width after their label.
  TrimString(rec.name, text, S16(gTitleWidth - 16 - StringWidth(PStr("Assignment:  "))));
  DrawAt(16 * z + 2, base - 3 - 4 * line, text);
  Str255 category;
  // A category index past the table shows as an empty field.
  if (rec.category < kMaxCategories) category.set(gCategories[Term()][rec.category].name);
  else category.clear();
  TrimString(category, text, S16(gTitleWidth - 16 - StringWidth(PStr("Category:  "))));
  DrawAt(16 * z + 2, base - 3 - 3 * line, text);
  DrawAt(16 * z + 2, base - 3 - 2 * line, Number(rec.points));
}

void DrawGradebook(int16_t r0, int16_t r1, int16_t c0, int16_t c1) {
  // A full band with headers, measured from its own first row and column.
  DrawGridBand(r0, r0, r1, c0, c0, c1, true);
}

// r0 and c0 are the scroll origin positions are measured from; s0..s1 and a0..a1 are the rows and
// columns actually drawn. With header false, the column heads and titles are skipped.
void DrawGridBand(int16_t r0, int16_t s0, int16_t s1, int16_t c0, int16_t a0, int16_t a1,
                  bool header) {
  const int m = gMargin, z = gZoom, line = ZoomLine();
  const int x0 = m + NumberColumnRight();
  const int hb = m + HeaderBottom();
  const int bottom = RowBottom(r0, s1);
  const int gridRight = ColRight(c0, a1);
  const bool attendance = gCurrView == kAttendanceView;
  UseGridFont();
  PenNormal();

  // A gray divider between ID and name appears only when both are shown.
  if (ShowsIDs() && ShowsNames()) {
    UsePattern(false);
    Line(x0 + 16 * z, m + 30 * z + line + 3, x0 + 16 * z, bottom);
  }

  const int g = m + gTitleWidth - 16 * z;
  if (header) {
    DrawRightAligned(x0 - 4, hb - z, PStr("#"));
    if (ShowsIDs()) DrawAt(x0 + 4, hb - z, PStr("ID"));
    if (ShowsNames()) DrawAt(x0 + 4 + (ShowsIDs() ? 16 * z : 0), hb - z, PStr("Student"));
    if (!attendance) {
      DrawAt(g + 24 * z / 5, hb - z, PStr("Grade"));
    } else {
      const int nudge = z == 5 ? -1 : z == 6 ? 1 : 2;
      DrawAt(g + 22 * z / 5 + nudge, hb - z, PStr("Ab / T"));
    }
  }

  for (int a = a0; a <= a1; a++) {
    if (header) DrawAssignment(c0, S16(a));
    // A black rule follows the last column and, in attendance, the last day of each week; other
    // columns get gray.
    const bool black = a == gLastColumn || (attendance && LastDayOfWeek(S16(a)));
    UsePattern(black);
    const int x = ColRight(c0, a);
    Line(x, m + 2, x, bottom);
  }

  UsePattern(false);
  Line(g, m + 30 * z + line + 3, g, bottom);

  const int listEnd = NumStudents();
  for (int s = s0; s <= s1; s++) {
    // Every third row gets a black rule: s = 2, 5, 8 (rows 3, 6, 9 as shown), as does the final
    // slot.
    UsePattern(s == kMaxStudents - 1 || (s + 1) % 3 == 0);
    const int y = RowBottom(r0, s);
    Line(m + 2, y, gridRight - 1, y);
    PenNormal();
    DrawStudent(r0, S16(s));
    DrawGrade(r0, S16(s));
  }
  // Scores are drawn in a second pass, switching to italics for each row listed past the class
  // list's end.
  for (int s = s0; s <= s1; s++) {
    const bool slanted = PastListEnd(s, listEnd);
    if (slanted) TextFace(italic);
    for (int a = a0; a <= a1; a++) DrawScore(r0, c0, S16(s), S16(a));
    if (slanted) TextFace(normal);
  }

  // The outer frame and header rules are drawn last in solid black, over the gray rules.
  PenNormal();
  Line(m + 1, m + 30 * z + line + 2, gridRight, m + 30 * z + line + 2);
  Line(m + 1, hb, gridRight, hb);
  Line(m + gTitleWidth, m + 2, gridRight, m + 2);
  Line(m + 1, m + 30 * z + line + 2, m + 1, bottom);
  Line(x0, m + 30 * z + line + 2, x0, bottom);
  Line(m + gTitleWidth, m + 2, m + gTitleWidth, bottom);
}

void DrawAssignmentLabel(int16_t c0, int16_t a) {
  const int z = gZoom;
  // Column numbers are 1-based, right-aligned in the column.
  DrawRightAligned(ColRight(c0, a) - 2, gMargin + 34 * z + ZoomLine() + 4 * z / 5 - z,
                   Number(a + 1));
}

void DrawAssignment(int16_t c0, int16_t a) {
  const int m = gMargin, z = gZoom, line = ZoomLine();
  const bool attendance = gCurrView == kAttendanceView;
  UseGridFont();
  DrawAssignmentLabel(c0, a);
  const int t = Term();
  const bool named = a >= 0 && a < kMaxAssignments && !gAssignments[t][a].name.empty();
  // The number is always drawn; a rotated title needs a named assignment or an attendance column,
  // and both worlds.
  if ((!attendance && !named) || !gHWorld || !gVWorld) return;

  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  // The current world is saved so drawing can return to the window after composing offscreen.
  GetGWorld(&port, &device);
  SetGWorld(gHWorld, nullptr);
  UseGridFont();
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  // White background and erase clear the previous column's title from the shared world.
  EraseRect(&gHBox);
  Str255 text;
  if (!attendance) {
    const AssignmentRecord& rec = gAssignments[t][a];
    TrimString(rec.name, text, S16(30 * z));
    DrawAt(6, line, text);
    Str255 category;
    category.clear();
    if (rec.category < kMaxCategories) category.set(gCategories[t][rec.category].name);
    TrimString(category, text, S16(30 * z));
    DrawAt(6, 2 * line - 1, text);
    text = Number(rec.points);
    Append(text, PStr(" points"));
    DrawAt(6, 3 * line - 2, text);
  } else {
    const int day = ColumnDay(a);
    if (day >= 0) {
      // The column's date is the first term's start plus whole days: day 3 gives start + 259200
      // seconds.
      const uint32_t date = gTermDates[0].start + 86400u * static_cast<uint32_t>(day);
      if (gHolidays[day] == 1) DrawAt(6, line, PStr("No Class"));
      DateTimeRec d;
      SecondsToDate(date, d);
      // Here Sunday, 1 in DateTimeRec, indexes gDays at 0.
      DrawAt(6, 2 * line - 1, PStr(gDays[(d.dayOfWeek + 6) % 7]));
      DateToString(date, text);
      DrawAt(6, 3 * line - 2, text);
    }
  }
  RotateGWorld(gHWorld, gVWorld);
  SetGWorld(port, device);

  Rect dest = gVBox;
  OffsetRect(&dest, S16(m), S16(m));
  // Places the rotated title at column a's left edge, one pixel inside its rule and 3 pixels down.
  OffsetRect(&dest, S16(gTitleWidth + (a - c0) * 8 * z + 1), 3);
  CopyBits(GetPortBitMapForCopyBits(gVWorld), GetPortBitMapForCopyBits(port), &gVBox, &dest,
           srcCopy, nullptr);
  if (!attendance) {
    // The assignment's short date is centered over the rotated title, one line from its top.
    SecondsToShortString(gAssignDates[t][a], text);
    const int width = dest.right - dest.left;
    DrawAt(dest.left + (width - StringWidth(text)) / 2, dest.top + line, text);
  }
}

void DrawStudent(int16_t r0, int16_t s) {
  DrawStudentLabel(r0, s);
  if (ShowsIDs()) DrawStudentID(r0, s);
  if (ShowsNames()) DrawStudentName(r0, s);
}

void DrawStudentLabel(int16_t r0, int16_t s) {
  // 1-based row numbers right-aligned just before the number column's rule.
  DrawRightAligned(gMargin + NumberColumnRight() - 4, RowBottom(r0, s) - gZoom, Number(s + 1));
}

void DrawStudentID(int16_t r0, int16_t s) {
  const int z = gZoom;
  Str255 text;
  TrimString(gStudents[s].id, text, S16(ShowsNames() ? 16 * z : 30 * z));
  const bool slanted = PastListEnd(s, NumStudents());
  if (slanted) TextFace(italic);
  DrawAt(gMargin + NumberColumnRight() + 4, RowBottom(r0, s) - z, text);
  if (slanted) TextFace(normal);
}

void DrawStudentName(int16_t r0, int16_t s) {
  if (!ShowsNames()) return;
  const int z = gZoom;
  Str255 text;
  TrimString(gStudents[s].name, text, S16(30 * z));
  const bool slanted = PastListEnd(s, NumStudents());
  if (slanted) TextFace(italic);
  DrawAt(gMargin + NumberColumnRight() + 4 + (ShowsIDs() ? 16 * z : 0), RowBottom(r0, s) - z,
         text);
  if (slanted) TextFace(normal);
}

void DrawGrade(int16_t r0, int16_t s) {
  const StudentRecord& student = gStudents[s];
  // Empty slots show no grade.
  if (student.name.empty()) return;
  const int m = gMargin, z = gZoom, line = ZoomLine();
  const int g = m + gTitleWidth - 16 * z;
  const int baseline = RowBottom(r0, s) - z;
  const bool attendance = gCurrView == kAttendanceView;
  const int t = Term();
  // Named slots past the list end show "Dropped" instead of a grade.
  if (PastListEnd(s, NumStudents())) {
    TextFace(italic);
    DrawAt(g + (attendance ? 20 : 16), baseline, PStr("Dropped"));
    TextFace(normal);
    return;
  }
  if (!attendance) {
    const int16_t p = TermPercent(S16(t), s);
    // "L" marks a term percent that is locked.
    if (student.lockedPercent[t] != kNone) DrawAt(g + 4, baseline, PStr("L"));
    const uint8_t flags = gClass.flags;
    const bool hidden = flags & kHidePercents, letters = flags & kLetterGrades;
    Str255 text;
    PercentToString(p, text);
    // Right-aligns the percent to a field as wide as "100.0%" plus a line; whole-percent mode
    // pulls it left by the width of ".0".
    int x = g + StringWidth(PStr("100.0%")) + line - StringWidth(text);
    if (flags & kWholePercents) x -= StringWidth(PStr(".0"));
    if (!hidden && !letters) x += 6 * z / 5;
    if (hidden && letters) x -= 3 * z;
    MoveTo(S16(x), S16(baseline));
    // With percents hidden, the pen still sits at the computed x, so the letter grade starts
    // there.
    if (!hidden) {
      Append(text, PStr("  "));
      DrawString(text);
    }
    if (letters) {
      Str255 grade;
      PercentToGrade(p, grade);
      if (!IsBlank(grade)) DrawString(grade);
    }
    return;
  }
  // Absences are right-aligned before the cell's midpoint, and " / tardies" continues from the pen
  // position DrawString left.
  const uint16_t absences = student.absences[t], tardies = student.tardies[t];
  // A student with no absences and no tardies gets an empty cell.
  if (absences == 0 && tardies == 0) return;
  Str255 text, part;
  ValueToString(absences, text);
  DrawRightAligned(m + gTitleWidth - 8 * z - 6, baseline, text);
  ValueToString(tardies, part);
  Str255 rest = PStr(" / ");
  Append(rest, part);
  DrawString(rest);
}

void DrawScore(int16_t r0, int16_t c0, int16_t s, int16_t a) {
  const int z = gZoom;
  const int bottom = RowBottom(r0, s), right = ColRight(c0, a);
  const int baseline = bottom - z;
  const int t = Term();
  if (gCurrView != kAttendanceView) {
    if (a < 0 || a >= kMaxAssignments) return;
    Str255 text;
    ScoreToString(gScores[s][t][a], text);
    const uint8_t note = gFootnotes[s][t][a];
    // The footnote mark sits at the cell's left and the score is right-aligned.
    if (note < kMaxFootnotes) {
      Str255 mark = PStr("[");
      Append(mark, Number(note + 1));
      Append(mark, PStr("]"));
      // A score too wide to leave a blank after the brackets keeps the digit alone, so
      // that mark and score never run together.
      const int left = right - 8 * z + 4;
      if (left + StringWidth(mark) + StringWidth(PStr(" ")) > right - 2 - StringWidth(text))
        mark = Number(note + 1);
      DrawAt(left, baseline, mark);
    }
    DrawRightAligned(right - 2, baseline, text);
    return;
  }
  const int day = ColumnDay(a);
  if (day < 0) return;
  // Holiday columns are filled gray, but only for students inside the class list.
  if (gHolidays[day] == 1) {
    if (s < NumStudents()) {
      Rect r{S16(bottom - 4 * z), S16(right - 8 * z), S16(bottom - 1), S16(right - 1)};
      InsetRect(&r, 1, 1);
      OffsetRect(&r, 1, 1);
      const Pattern gray = Gray();
      FillRect(&r, &gray);
    }
    return;
  }
  const uint8_t mark = gAttendance[s][day];
  // Codes outside the table draw nothing.
  if (mark >= kMaxCodes) return;
  Str255 name;
  name.set(gCodes[mark].name);
  const int width = StringWidth(name);
  // Centers the code in the 8z column: at z = 5 with a name 10 wide, x = right - 10 - 14.
  DrawAt(right - width - (8 * z - 1 - width) / 2, baseline, name);
}
