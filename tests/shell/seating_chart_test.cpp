// The seating chart: the refill in list, random and alphabetical order, the places that
// are not seats, seats drawn with the names, the selection and drop target drawn from
// state, scrolls that redraw only the uncovered band, seat drags with undo and the two
// pop-ups of a place.
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/operations.h"
#include "marktally/model/undo.h"
#include "marktally/shell/window/seating.h"
#include "marktally/shell/window/seating_input.h"
#include "marktally/shell/window/seating_view.h"
#include "marktally/shell/commands/view_commands.h"
#include "tests/shell/dialog_fixture.h"
#include "tests/shell/window_fixture.h"

namespace {

using Chart = std::vector<uint16_t>;

// Flattens only the rows × columns part of the chart, row by row, so two charts compare equal when
// their visible places match, whatever is left in the rest of the array.
Chart Seats() {
  Chart out;
  for (int r = 0; r < gSeatingChart.rows; r++)
    for (int c = 0; c < gSeatingChart.columns; c++) out.push_back(gSeatingChart.seats[r][c]);
  return out;
}

// Sets the size and then clears every cell of the whole seats array, not just the new rows ×
// columns. A student left outside a smaller chart therefore cannot reappear when a later chart is
// larger.
void Empty(int rows, int columns) {
  gSeatingChart.rows = static_cast<uint16_t>(rows);
  gSeatingChart.columns = static_cast<uint16_t>(columns);
  for (auto& row : gSeatingChart.seats)
    for (uint16_t& seat : row) seat = kEmptySeat;
}

void Name(int s, const char* name) { gStudents[s].name.setC(name); }

class SeatingTest : public WindowTest {
 protected:
  // Refill sets these three flags, and AssignSeats reads them. Clearing them here keeps one test's
  // refill mode from leaking into the next.
  void TearDown() override {
    gAssignSeats = gAssignSeatsAlpha = gAssignSeatsRandom = 0;
    WindowTest::TearDown();
  }
  // A class of n students on a chart of the given size, shown as the seating chart.
  void OpenChart(int students, int rows, int columns, int16_t zoom = 6) {
    // The class is built inside WriteClass's callback, so the chart is sized and emptied before
    // UpdateSeating runs and before the file is written. The window then opens that file through
    // command-line events.
    WriteClass(Path("Seats.mtb"), [&] {
      sample::FillClass(students, 4);
      Empty(rows, columns);
      UpdateSeating();
    });
    PostCommandLineEvents({Path("Seats.mtb")});
    Run();
    ASSERT_NE(nullptr, gWindow);
    if (zoom != gZoom) DoZoom(zoom);
    ASSERT_TRUE(Choose(kReportsMenu, kSeatingChartItem));
    EXPECT_EQ(gCurrView, kSeatingChartView);
  }
  void Redraw() {
    ForceUpdate();
    Run();
  }
  // Turns content-local coordinates into global ones by adding the content region's top-left
  // corner. Point takes v before h, so the arguments arrive in the opposite order from the fields
  // they fill.
  Point Global(int h, int v) {
    Rect b{};
    GetWindowBounds(gWindow, kWindowContentRgn, &b);
    return Point{static_cast<int16_t>(b.top + v), static_cast<int16_t>(b.left + h)};
  }
  // Gives the centre of the seat's box in global coordinates, which is what scripted mouse paths
  // and clicks expect.
  Point SeatCentre(int r, int c) {
    Rect box{};
    SeatBox(static_cast<int16_t>(r), static_cast<int16_t>(c), &box);
    return Global((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  }
  // Reads the content rectangle row by row. Index i is pixel x = i % width, y = i / width, and the
  // scroll test uses this to report where the first difference is.
  std::vector<uint32_t> Content() {
    const Rect c = ContentRect();
    std::vector<uint32_t> pixels;
    for (int y = c.top; y < c.bottom; y++)
      for (int x = c.left; x < c.right; x++) pixels.push_back(GetPortPixel(Port(), x, y));
    return pixels;
  }
  void Refill(bool alpha, bool random) {
    gAssignSeats = 1;
    gAssignSeatsAlpha = alpha ? 1 : 0;
    gAssignSeatsRandom = random ? 1 : 0;
    AssignSeats();
  }
};

// ---- Filling the chart ----------------------------------------------------------------

TEST_F(SeatingTest, ARefillGoesUpEachColumnFromTheBackRowAndANewStudentTakesTheBackRow) {
  // With 6 × 6 places and 3 students, student 0 lands in seats[5][0], student 1 in [4][0] and
  // student 2 in [3][0]. Row 5 is the back row, and the fill climbs column 0 from there.
  NewClass();
  Empty(6, 6);
  for (int s = 0; s < 3; s++) Name(s, "Student");
  Refill(false, false);
  EXPECT_EQ(0, gSeatingChart.seats[5][0]);
  EXPECT_EQ(1, gSeatingChart.seats[4][0]);
  EXPECT_EQ(2, gSeatingChart.seats[3][0]);
  EXPECT_EQ(kUndoSeating, gUndoAction);
  Name(3, "Latecomer");
  AssignToSeat(3);
  EXPECT_EQ(3, gSeatingChart.seats[5][1]) << "the first empty seat of the back row";

  // More students than seats: the last in the order get none.
  Empty(2, 2);
  // Five named students (0 to 4) on four places: student 4, last in list order, is the one left
  // without a seat.
  Name(4, "Fifth");
  Refill(false, false);
  std::set<uint16_t> seated(gSeatingChart.seats[0], gSeatingChart.seats[0] + 2);
  seated.insert(gSeatingChart.seats[1], gSeatingChart.seats[1] + 2);
  EXPECT_EQ((std::set<uint16_t>{0, 1, 2, 3}), seated);

  // No student: every seat stays empty.
  NewClass();
  Empty(3, 3);
  // A stale student number in an otherwise cleared class must not survive a refill, even with both
  // alphabetical and random set.
  gSeatingChart.seats[0][0] = 7;
  Refill(true, true);
  EXPECT_EQ(Chart(9, kEmptySeat), Seats());
}

TEST_F(SeatingTest, HiddenAndUnavailablePlacesSurviveARefillAndUndoGivesTheOldChartBack) {
  NewClass();
  Empty(6, 6);
  for (int s = 0; s < 4; s++) Name(s, "Student");
  // The refill skips both marked places. Students 0 to 3 fill rows 3 down to 0 of column 0, which
  // moves student 3 away from [0][5]. The latecomer then gets [5][1].
  gSeatingChart.seats[5][0] = kHiddenSeat;
  gSeatingChart.seats[4][0] = kUnavailableSeat;
  gSeatingChart.seats[0][5] = 3;
  const Chart before = Seats();
  Refill(false, false);
  EXPECT_EQ(kHiddenSeat, gSeatingChart.seats[5][0]);
  EXPECT_EQ(kUnavailableSeat, gSeatingChart.seats[4][0]);
  EXPECT_EQ(0, gSeatingChart.seats[3][0]);
  EXPECT_EQ(2, gSeatingChart.seats[1][0]);
  EXPECT_EQ(3, gSeatingChart.seats[0][0]);
  EXPECT_EQ(kEmptySeat, gSeatingChart.seats[0][5]);
  Name(4, "New");
  AssignToSeat(4);
  EXPECT_EQ(4, gSeatingChart.seats[5][1]) << "a place that is no seat is skipped";
  // A single Undo after both the refill and AssignToSeat gives back the chart from before the
  // refill.
  Undo();
  EXPECT_EQ(before, Seats());
}

TEST_F(SeatingTest, AFixedSeedGivesAFixedShuffleOfEveryStudent) {
  NewClass();
  Empty(5, 5);
  for (int s = 0; s < 12; s++) Name(s, "Student");
  // The shuffle is driven by gRandSeed. Resetting it to the same value before each refill must
  // reproduce the same 25-place chart, with each of the 12 students exactly once.
  gRandSeed = 20261015;
  Refill(false, true);
  const Chart first = Seats();
  gRandSeed = 20261015;
  Refill(false, true);
  EXPECT_EQ(first, Seats());
  std::multiset<uint16_t> seated(first.begin(), first.end());
  for (int s = 0; s < 12; s++) EXPECT_EQ(1u, seated.count(static_cast<uint16_t>(s)));
  Refill(false, false);
  EXPECT_NE(first, Seats()) << "twelve swaps that change nothing would be a broken shuffle";
}

TEST_F(SeatingTest, AlphabeticalSeatingIgnoresCaseAndAccentsAndWinsOverRandom) {
  NewClass();
  Empty(4, 4);
  // The expected order is adams, Baker, elan Al, the accented Élan Bo, ward, Zola. Column 0 takes
  // the first four from row 3 up, and column 1 takes the rest.
  Name(0, "ward, Amy");
  Name(1, "\x83lan, Bo");  // Élan
  Name(2, "Baker, Cy");
  Name(3, "adams, Di");
  Name(4, "Eve Zola");  // first name first: sorted as "Zola, Eve"
  Name(5, "elan, Al");
  gRandSeed = 7;
  // Both flags are set, and the result is the alphabetical order, not a shuffle.
  Refill(true, true);
  // Column 0 from the back row up, then column 1.
  EXPECT_EQ(3, gSeatingChart.seats[3][0]);  // adams
  EXPECT_EQ(2, gSeatingChart.seats[2][0]);  // Baker
  EXPECT_EQ(5, gSeatingChart.seats[1][0]);  // elan, Al
  EXPECT_EQ(1, gSeatingChart.seats[0][0]);  // Élan, Bo
  EXPECT_EQ(0, gSeatingChart.seats[3][1]);  // ward
  EXPECT_EQ(4, gSeatingChart.seats[2][1]);  // Zola
}

// ---- Drawing ----------------------------------------------------------------------------

TEST_F(SeatingTest, SeatsShowFirstOverLastNameAndOneWordNamesOnce) {
  OpenChart(3, 4, 4);
  // Names are changed after the chart opens, so the redraw below shows them without reopening the
  // class.
  Name(0, "Ana Lopez");
  Name(1, "Cher");
  gStudents[2].name.clear();  // the list ends here
  Name(3, "Past End");
  gSeatingChart.seats[0][3] = 3;
  gSeatingChart.seats[0][2] = kUnavailableSeat;
  gSeatingChart.seats[0][1] = kHiddenSeat;
  StartTextDrawLog(Port());
  Redraw();
  const std::vector<TextDrawRecord> log = TakeTextDrawLog(Port());
  // Returns the first record whose text matches exactly. If none does, it returns a sentinel with
  // pen.v of -1, which the ASSERT below catches.
  auto find = [&](const std::string& text) {
    for (const TextDrawRecord& r : log)
      if (r.text == text) return r;
    return TextDrawRecord{"", Point{-1, -1}, 0, 0, normal};
  };
  const TextDrawRecord first = find("Ana"), last = find("Lopez");
  ASSERT_NE(-1, first.pen.v);
  EXPECT_EQ(first.pen.v + ZoomLine(), last.pen.v) << "the last name one line lower";
  Rect box{};
  uint16_t row = 0, column = 0;
  FindSeat(1, row, column);
  SeatBox(static_cast<int16_t>(row), static_cast<int16_t>(column), &box);
  // Counts drawn texts whose pen lies strictly inside Cher's seat box. A one-word name should give
  // exactly one.
  int inCher = 0;
  for (const TextDrawRecord& r : log)
    inCher += r.pen.h >= box.left && r.pen.h < box.right && r.pen.v > box.top &&
              r.pen.v < box.bottom;
  EXPECT_EQ(1, inCher) << "a one-word name is drawn once";
  EXPECT_EQ(italic, find("Past").face) << "a student past the end of the list";
  EXPECT_EQ(normal, first.face);
  EXPECT_EQ(gClass.school.str(), find(gClass.school.str()).text);
  // The unavailable place is gray, the hidden one blank.
  SeatBox(0, 2, &box);
  std::set<uint32_t> gray, hidden;
  // The sample row sits 5 pixels below the box top and 2 pixels in from each side. Across it, the
  // unavailable place must show only black and white pixels, while the hidden one is all white.
  for (int x = box.left + 2; x < box.right - 2; x++)
    gray.insert(GetPortPixel(Port(), x, box.top + 5));
  SeatBox(0, 1, &box);
  for (int x = box.left; x < box.right; x++) hidden.insert(GetPortPixel(Port(), x, box.top + 5));
  EXPECT_EQ((std::set<uint32_t>{0x000000, 0xFFFFFF}), gray);
  EXPECT_EQ((std::set<uint32_t>{0xFFFFFF}), hidden);
}

TEST_F(SeatingTest, ASeatedChartIsDrawnForTheTeacher) {
  OpenChart(24, 5, 6);
  // The image is saved for a person to look at. The only check is that the chart is still the
  // current view.
  SelectSeat(4, 1);
  SavePortImage(Port(), dialogtest::RenderDir() + "/seating-chart.png");
  EXPECT_EQ(kSeatingChartView, gCurrView);
}

// The selection and the drop target are state: drawing them again changes nothing, and
// every drawing path shows them once.
TEST_F(SeatingTest, SelectionAndDropTargetAreDrawnFromStateOnEveryPath) {
  OpenChart(20, 6, 6);
  Redraw();
  const std::vector<uint32_t> plain = Content();
  SelectSeat(5, 0);
  OutlineSeat(4, 1);
  const std::vector<uint32_t> marked = Content();
  EXPECT_NE(plain, marked);
  // Applying the decorations twice must leave the pixels unchanged. This means the marks are drawn
  // from state rather than toggled.
  UpdateSeatDecorations();
  UpdateSeatDecorations();
  EXPECT_EQ(marked, Content()) << "reapplying the marks is harmless";
  Redraw();
  EXPECT_EQ(marked, Content()) << "a full update shows them once";
  SelectSeat(5, 0);
  EXPECT_EQ(marked, Content()) << "selecting the selected seat again";
  // Passing -1, -1 clears the drop target. Only after both marks are removed must the pixels match
  // the plain chart again.
  OutlineSeat(-1, -1);
  CancelSelection();
  EXPECT_EQ(plain, Content());
  Redraw();
  EXPECT_EQ(plain, Content());
}

// ---- Scrolling --------------------------------------------------------------------------

struct ChartScroll {
  // Zoom for the chart, the vertical bar when rows is true, and the step in seats, which may be
  // negative.
  int16_t zoom;
  bool rows;
  int by;
};

class SeatingScrollTest : public SeatingTest, public ::testing::WithParamInterface<ChartScroll> {};

TEST_P(SeatingScrollTest, AScrolledBandGivesTheFullRedraw) {
  const ChartScroll c = GetParam();
  OpenChart(200, 20, 20, c.zoom);
  // The 200 students and the unavailable place near the middle give the scrolled band varied
  // content to redraw.
  gSeatingChart.seats[9][9] = kUnavailableSeat;
  SetControlValue(gVScrollBar, static_cast<int16_t>(VScrollMax() / 2));
  SetControlValue(gHScrollBar, static_cast<int16_t>(HScrollMax() / 2));
  Redraw();
  // Bar values count seats, so this selects the second visible row and column, a seat in view
  // before the scroll.
  SelectSeat(static_cast<int16_t>(VScrollValue() + 1), static_cast<int16_t>(HScrollValue() + 1));
  ControlRef bar = c.rows ? gVScrollBar : gHScrollBar;
  const int before = GetControlValue(bar);
  // The target is clamped to the bar's range; from the half-way start, +20 is cut to the maximum.
  // The ASSERT guards against a case where clamping leaves nothing to scroll.
  const int after = std::clamp(before + c.by, 0, static_cast<int>(GetControlMaximum(bar)));
  ASSERT_NE(before, after);
  SetControlValue(bar, static_cast<int16_t>(after));
  // The scroll functions take the old value minus the new one, so scrolling down by 2 passes -2.
  if (c.rows)
    ScrollRows(before - after);
  else
    ScrollColumns(before - after);
  const std::vector<uint32_t> scrolled = Content();
  Redraw();
  const std::vector<uint32_t> full = Content();
  const Rect content = ContentRect();
  const int w = content.right - content.left;
  int differing = 0, first = -1;
  for (size_t i = 0; i < full.size(); i++)
    if (full[i] != scrolled[i]) {
      if (first < 0) first = static_cast<int>(i);
      differing++;
    }
  // The message gives the first differing pixel's column and row, computed from its index and the
  // content width.
  EXPECT_EQ(0, differing) << "zoom " << c.zoom << (c.rows ? " rows by " : " columns by ")
                          << c.by << ": first at x " << first % w << " y " << first / w;
}

std::vector<ChartScroll> ChartScrolls() {
  std::vector<ChartScroll> cases;
  // 3 zooms × 2 axes × 6 steps make 36 cases.
  for (int16_t zoom : {5, 6, 7})
    for (bool rows : {true, false})
      for (int by : {1, -1, 2, -3, 20, -20}) cases.push_back({zoom, rows, by});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryZoom, SeatingScrollTest, ::testing::ValuesIn(ChartScrolls()));

TEST_F(SeatingTest, TheWheelAndTheArrowsScrollBySeats) {
  OpenChart(100, 20, 20);
  // A wheel delta of -3 on the Y axis moves the vertical value from 0 to 3, one seat per unit. The
  // up arrow then takes it back to 2.
  InjectMouseWheel(kEventMouseWheelAxisY, -3);
  Run();
  EXPECT_EQ(3, VScrollValue());
  InjectMouseWheel(kEventMouseWheelAxisX, -2);
  Run();
  EXPECT_EQ(2, HScrollValue());
  SeatingVProc(gVScrollBar, kControlUpButtonPart);
  EXPECT_EQ(2, VScrollValue());
  SeatingHProc(gHScrollBar, kControlPageDownPart);
  // Page down adds HPageStep to the current 2 but stops at HScrollMax.
  EXPECT_EQ(std::min(2 + HPageStep(), HScrollMax()), HScrollValue());
}

// ---- Clicks, drags and pop-ups ------------------------------------------------------

TEST_F(SeatingTest, ASeatDragSwapsTheTwoPlacesAndUndoes) {
  OpenChart(6, 6, 6);
  const Chart before = Seats();
  ASSERT_EQ(0, gSeatingChart.seats[5][0]);
  // The path passes over [4][2] and ends by repeating [2][3], so the drop happens there. [5][0] is
  // empty afterwards, which shows [2][3] held no student before the swap.
  ScriptMousePath({SeatCentre(5, 0), SeatCentre(4, 2), SeatCentre(2, 3), SeatCentre(2, 3)}, 0);
  Run();
  EXPECT_EQ(0, gSeatingChart.seats[2][3]);
  EXPECT_EQ(kEmptySeat, gSeatingChart.seats[5][0]);
  EXPECT_EQ(kNone, gSelSeatRow) << "the selection ends with the drag";
  EXPECT_EQ(kUndoSeating, gUndoAction);
  EXPECT_EQ(1, gChanged);
  ASSERT_TRUE(Choose(kEditMenu, kUndoItem));
  EXPECT_EQ(before, Seats());
  ASSERT_TRUE(Choose(kEditMenu, kUndoItem));  // redo
  EXPECT_EQ(0, gSeatingChart.seats[2][3]);

  // Onto a place that is no seat: nothing moves and nothing is recorded.
  CantUndo();
  // The undo state was cleared just before this, so kUndoNothing afterwards proves the refused
  // drop recorded nothing.
  gSeatingChart.seats[0][0] = kUnavailableSeat;
  const Chart now = Seats();
  ScriptMousePath({SeatCentre(2, 3), SeatCentre(0, 0), SeatCentre(0, 0)}, 0);
  Run();
  EXPECT_EQ(now, Seats());
  EXPECT_EQ(kUndoNothing, gUndoAction);
  // A plain click selects the seat.
  ScriptMouseClick(SeatCentre(4, 0), 0);
  // A click with no movement selects the seat instead of dragging it.
  Run();
  EXPECT_EQ(4, gSelSeatRow);
  EXPECT_EQ(0, gSelSeatCol);
}

TEST_F(SeatingTest, TheSeatsPopUpHidesAndClosesEmptyPlaces) {
  OpenChart(2, 4, 4);
  // Clearing the changed flag first lets the final check show that the pop-up edits mark the class
  // changed.
  SetChanged(0);
  struct Step {
    int16_t choice;
    uint16_t after;
  };
  // Item 1 turns an empty place hidden and a hidden one empty again. Item 2 turns an empty place
  // unavailable and back, but leaves a hidden place as it is.
  const Step steps[] = {{1, kHiddenSeat}, {2, kHiddenSeat}, {1, kEmptySeat},
                        {2, kUnavailableSeat}, {2, kEmptySeat}};
  for (const Step& s : steps) {
    ScriptPopUpChoice(s.choice);
    ScriptMouseClick(SeatCentre(0, 0), controlKey);
    Run();
    PopUpRequest request{};
    ASSERT_TRUE(LastPopUpRequest(&request));
    EXPECT_EQ(kSeatsMenu, request.menuID);
    EXPECT_EQ(s.after, gSeatingChart.seats[0][0]);
  }
  EXPECT_EQ(1, gChanged);
  // A hidden place offers "Show Seat" and no second item.
  gSeatingChart.seats[0][0] = kHiddenSeat;
  AdjustSeatsMenu(0, 0);
  Str255 text{};
  GetMenuItemText(GetMenuHandle(kSeatsMenu), 1, text);
  EXPECT_EQ("Show Seat", text.str());
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kSeatsMenu), 2));
}

TEST_F(SeatingTest, TheCodesPopUpMarksTodayForTheSeatedStudent) {
  OpenChart(3, 4, 4);
  // The day index is the seconds from the term's start to that date divided by 86400. The mark is
  // cleared first so the choice below is the only change.
  const int day = static_cast<int>((LocalDate(2025, 10, 14) - gTermDates[0].start) / 86400);
  ASSERT_GE(day, 0);
  gAttendance[0][day] = kNoMark;
  uint16_t row = 0, column = 0;
  FindSeat(0, row, column);
  ScriptPopUpChoice(5);  // "T", the third code with a name
  ScriptMouseClick(SeatCentre(row, column), controlKey);
  Run();
  PopUpRequest shown{};
  ASSERT_TRUE(LastPopUpRequest(&shown));
  EXPECT_EQ(kCodesMenu, shown.menuID);
  EXPECT_EQ(2, gAttendance[0][day]);
  EXPECT_EQ(10, gStudents[0].tardies[gCurrentTerm]);
  MenuRef menu = GetMenuHandle(kCodesMenu);
  // Item 5 is the third code: the first item is None and the second is a line.
  EXPECT_EQ(5, CountMenuItems(menu));  // None, a line and the three codes
  ScriptPopUpChoice(1);
  ScriptMouseClick(SeatCentre(row, column), controlKey);
  Run();
  EXPECT_EQ(kNoMark, gAttendance[0][day]);
  // A holiday takes no mark: the pop-up does not open.
  gHolidays[day] = 1;
  // Once the day is a holiday, the control-click must neither change the mark nor beep.
  const int before = BeepCount();
  PopUpRequest last{};
  LastPopUpRequest(&last);
  ScriptPopUpChoice(3);
  ScriptMouseClick(SeatCentre(row, column), controlKey);
  Run();
  EXPECT_EQ(kNoMark, gAttendance[0][day]);
  EXPECT_EQ(before, BeepCount());
}

}  // namespace
