/*
 * Prints the three kinds of view: the gradebook or attendance grid, cut into pages by blocks of
 * students and blocks of columns; the report pages; and the seating chart, cut the same way by
 * seat rows and columns. BeginPrintZoom and EndPrintZoom nest through a depth count, so only the
 * outermost pair saves gZoom, sets the zoom-5 sizes and later restores them. Each page callback
 * sets gMargin only while it draws. The seating chart is drawn through two function pointers; with
 * either one unset, printing it shows an alert instead.
 */
#include "marktally/shell/commands/print_commands.h"

#include <algorithm>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/tables.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"

namespace {

// The zoom in effect before the outermost BeginPrintZoom; the matching EndPrintZoom restores it.
int16_t gSavedZoom = 5;
SeatingHeaderDrawer gSeatingHeader = nullptr;
SeatingPageDrawer gSeatingPage = nullptr;
// How many BeginPrintZoom calls are still open; only the step from 0 and the step back to 0 touch
// the zoom globals.
int gZoomDepth = 0;

}  // namespace

void BeginPrintZoom() {
  // The post-increment lets only the first call, which sees 0, go on; nested calls just count.
  if (gZoomDepth++ > 0) return;
  gSavedZoom = gZoom;
  gZoom = 5;
  // 342 when both bits under 0x60 are set, otherwise 262.
  gTitleWidth = S16((gClass.flags & 0x60) == 0x60 ? 342 : 262);
  // These match the screen formulas at zoom 5: 2*5 = 10 and 18*5/5 = 18.
  gReportSize = 10;
  gHeaderSize = 18;
}

void EndPrintZoom() {
  if (--gZoomDepth > 0) return;
  gZoom = gSavedZoom;
  // Derived again from the restored zoom, as DoZoom does: zoom 6 gives 12 and 18*6/5 = 21.
  gReportSize = S16(2 * gZoom);
  gHeaderSize = S16(18 * gZoom / 5);
  gTitleWidth = S16(TitleWidthFor(gClass.flags));
}

namespace {

// Rows r0..r1 and columns c0..c1 of page p (from 1) of the grid shown.
struct GridPage {
  // Inclusive bounds: rows r0..r1 and columns c0..c1 of one printed page.
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
};

}  // namespace

void PrintGradebookPages() {
  // m is a margin of 24 at zoom 5, scaled: zoom 6 gives 144/5 = 28.
  const int z = gZoom, m = 24 * z / 5;
  const int w = PageWidth(), h = PageHeight();
  // Columns per page: the width left after the title column and two margins, divided by the 8*z
  // column width. At w 612, title 262 and z 5: 302/40 = 7.
  int cp = std::max(1, (w - gTitleWidth - 2 * m) / (8 * z));
  // Rows per page: the height left after the header block and two margins, divided by the 4*z row
  // height. At h 792 and z 5: (792-170-12-4-48)/20 = 27.
  const int rp = std::max(1, (h - 34 * z - 12 * z / 5 - 4 * z / 5 - 2 * m) / (4 * z));
  const bool attendance = gCurrView == kAttendanceView;
  int fwo = 0, lwo = 0;
  if (attendance) {
    const int week = DaysPerWeek();
    // Attendance pages end on whole weeks, but only when at least one week fits. cp 7 with 5-day
    // weeks becomes 5; cp 3 stays 3.
    if (week > 0 && cp - cp % week > 0) cp -= cp % week;
    fwo = FirstWeekOffset();
    lwo = LastWeekOffset();
  }
  // The index of the last named student, or 0 when there are none.
  int lastStudent = 0;
  for (int s = 0; s < kMaxStudents; s++)
    if (!gStudents[s].name.empty()) lastStudent = s;
  int lastColumn = 0;
  if (attendance) {
    lastColumn = gLastColumn + fwo;
  } else {
    // The last named assignment of the current term; the term index is clamped into the table.
    for (int a = 0; a < kMaxAssignments; a++)
      if (!gAssignments[std::min<int>(gCurrentTerm, kMaxTerms - 1)][a].name.empty())
        lastColumn = a;
  }
  // A selected assignment prints alone, so the pages are one column across.
  const bool oneColumn = gSelAssignment != kNone;
  const int across = oneColumn ? 1 : lastColumn / cp + 1;
  const int down = lastStudent / rp + 1;
  // Pages count from 1 and run down first: with down 3, page 4 gives row block 0 and column block
  // 1.
  const auto pageOf = [=](uint32_t p) {
    GridPage g;
    const int rowBlock = static_cast<int>((p - 1) % down),
              colBlock = static_cast<int>((p - 1) / down);
    g.r0 = rowBlock * rp;
    g.r1 = std::min(lastStudent, g.r0 + rp - 1);
    g.c0 = colBlock * cp;
    g.c1 = std::min<int>(gLastColumn, g.c0 + cp - 1);
    if (attendance) {
      // In attendance, column blocks after the first are shifted back by the first-week offset.
      if (colBlock > 0) g.c0 -= fwo;
      if (g.c1 < gLastColumn)
        g.c1 -= fwo;
      else if (g.c1 == gLastColumn && !(gLastColumn < g.c0 + cp))
        g.c1 -= lwo;
    }
    if (oneColumn) g.c0 = g.c1 = static_cast<int>(gSelAssignment);
    // Keeps the first column from going negative after that shift.
    g.c0 = std::max(0, g.c0);
    return g;
  };
  // The second callback is false for pages whose first column lies past gLastColumn.
  PrintPageLoop(
      across * down,
      [&](uint32_t p) {
        const GridPage g = pageOf(p);
        gMargin = S16(24 * gZoom / 5);
        DrawGradebookHeader();
        DrawGradebook(S16(g.r0), S16(g.r1), S16(g.c0), S16(g.c1));
        gMargin = 0;
      },
      [&](uint32_t p) { return pageOf(p).c0 <= gLastColumn; });
}

void PrintGradebook() {
  if (!gWindow) return;
  // Cleared so that ReportPrintError sees only what this print run sets.
  gPrintError = 0;
  // Inside the print zoom, rotation is rebuilt at the print sizes; after it, it is built again for
  // the screen sizes.
  AtPrintZoom([] {
    CleanupRotation();
    SetupRotation();
    PrintGradebookPages();
    CleanupRotation();
  });
  SetupRotation();
  ReportPrintError();
}

void PrintReport() {
  if (!gWindow) return;
  gPrintError = 0;
  AtPrintZoom([] { PrintReportPages(); });
  ReportPrintError();
}

void SetSeatingChartDrawers(SeatingHeaderDrawer header, SeatingPageDrawer page) {
  gSeatingHeader = header;
  gSeatingPage = page;
}

void PrintSeatingChartPages() {
  // l is one line and m a margin, both scaled from zoom 5. One seat row takes 8*z and one seat
  // column 24*z; five lines go to the header.
  const int z = gZoom, l = 12 * z / 5, m = 24 * z / 5;
  const int rows = std::max<int>(1, gSeatingChart.rows);
  const int columns = std::max<int>(1, gSeatingChart.columns);
  const int rs = std::max(1, (PageHeight() - 5 * l - 2 * m) / (8 * z));
  const int cs = std::max(1, (PageWidth() - 2 * m) / (24 * z));
  // Rounded-up page counts: 7 rows at 3 rows per page gives (6/3)+1 = 3 pages down.
  const int down = (rows - 1) / rs + 1, across = (columns - 1) / cs + 1;
  PrintPageLoop(across * down, [&](uint32_t p) {
    const int r0 = static_cast<int>((p - 1) % down) * rs;
    const int c0 = static_cast<int>((p - 1) / down) * cs;
    gMargin = S16(24 * gZoom / 5);
    gSeatingHeader();
    // The last block is cut at the chart's last row and column.
    gSeatingPage(S16(r0), S16(std::min(rows - 1, r0 + rs - 1)), S16(c0),
                 S16(std::min(columns - 1, c0 + cs - 1)));
    gMargin = 0;
  });
}

void PrintSeatingChart() {
  if (!gWindow) return;
  // The drawers are registered by SetSeatingChartDrawers; until then the chart cannot be printed.
  if (!gSeatingHeader || !gSeatingPage) {
    InitCursor();
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("Unable to print"),
                   PStr("The seating chart cannot be printed in this version of Marktally."));
    return;
  }
  gPrintError = 0;
  AtPrintZoom([] { PrintSeatingChartPages(); });
  ReportPrintError();
}

void PrintView() {
  if (gCurrView == kSeatingChartView)
    PrintSeatingChart();
  else if (IsGridView())
    PrintGradebook();
  else
    PrintReport();
}
