// The report views in the window: the page under a click, the pop-ups of students and
// assignments, the pages framed on gray, and every page of the largest class reachable by
// keys, wheel, thumb and pop-up.
#include <functional>

#include "marktally/reports/pagination.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/toolbox/menus.h"
#include "tests/shell/report_window_fixture.h"

namespace {

class ReportViewTest : public ReportTest {};

TEST_F(ReportViewTest, AClickPicksThePageByTheDrawingsOwnLayout) {
  OpenReportClass(60, 40, 6);
  Show(kStudentSummaryView);
  const int l = 12 * 6 / 5, ph = PageHeight();
  struct Case {
    int value;
    int v;
  };
  for (const Case c : {Case{0, 10}, Case{0, ph - 1}, Case{0, ph + 1}, Case{40, 5}, Case{41, 30}}) {
    SetControlValue(gVScrollBar, static_cast<int16_t>(c.value));
    EXPECT_EQ((c.v + 2 * l * c.value) / ph, ReportPageAt(Point{static_cast<int16_t>(c.v), 50}))
        << c.value << " " << c.v;
  }
  // The page under the click is the one the window draws there: its header student.
  SetControlValue(gVScrollBar, 41);
  const int page = ReportPageAt(Point{30, 50});
  ScriptPopUpChoice(0);
  EventRecord click{};
  click.what = mouseDown;
  click.where = Point{30, 50};
  HandleReportClick(click, Point{30, 50});
  EXPECT_EQ(page, gPrintStu);
}

TEST_F(ReportViewTest, PopUpsNameTheClickedItemAndJumpToTheChosenOne) {
  OpenReportClass(12, 40, 6);
  Show(kStudentScoresView);
  const int perStudent = PagesPerStudent();
  ASSERT_GT(perStudent, 1);
  EventRecord click{};
  click.what = mouseDown;
  click.where = Point{60, 60};
  // A click on student 2's second page: the items name that student; export and e-mail
  // wait for their writers.
  SetControlValue(gVScrollBar,
                  static_cast<int16_t>((2 * perStudent + 1) * PageHeight() / (2 * ZoomLine())));
  ScriptPopUpChoice(12 + 4 + 1 - 12 + 5 + 4);  // the name item of student 9
  HandleReportClick(click, Point{60, 60});
  EXPECT_EQ(2, gPrintStu / perStudent);
  MenuRef menu = GetMenuHandle(kStudentsMenu);
  Str255 text{};
  GetMenuItemText(menu, 1, text);
  EXPECT_EQ("Print " + ToStdString(gStudents[2].name) + "\xC9", text.str());
  EXPECT_TRUE(IsMenuItemEnabled(menu, 1));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 2));  // Export: one student's web page
  EXPECT_TRUE(IsMenuItemEnabled(menu, 3));  // e-mail of that student
  EXPECT_EQ(16, CountMenuItems(menu));
  // The chosen student's first page is at the top of the view.
  EXPECT_EQ(9 * perStudent, ReportPageAt(Point{static_cast<int16_t>(ZoomLine()), 0}));

  Show(kAssignmentScoresView);
  const int perAssignment = PagesPerAssignment();
  ScriptPopUpChoice(3 + 17);
  HandleReportClick(click, Point{60, 60});
  EXPECT_EQ(17 * perAssignment, ReportPageAt(Point{static_cast<int16_t>(ZoomLine()), 0}));
  EXPECT_EQ(42, CountMenuItems(GetMenuHandle(kAssignmentsMenu)));
}

TEST_F(ReportViewTest, TheWindowFramesEachPageOnGray) {
  OpenReportClass(60, 10);
  Show(kStudentSummaryView);
  SetControlValue(gVScrollBar, 19);  // the view's top 456 pixels down the first page
  ASSERT_GT(ContentRect().bottom, 752 - 456 + 10);
  ComputePageNumber();
  ForceUpdate();
  Run();
  const uint32_t gray = 0x888888, black = 0x000000, white = 0xFFFFFF;
  EXPECT_EQ(gray, GetPortPixel(Port(), 560, 10) & 0xFFFFFF) << "right of the page";
  EXPECT_EQ(black, GetPortPixel(Port(), 551, 100) & 0xFFFFFF) << "the page's frame";
  EXPECT_EQ(gray, GetPortPixel(Port(), 100, 752 - 12 - 456 + 4) & 0xFFFFFF) << "strip below";
  EXPECT_EQ(white, GetPortPixel(Port(), 5, 752 - 456 + 10) & 0xFFFFFF) << "next page";
  EXPECT_EQ(0, gCurrPage);
  EXPECT_EQ((ContentRect().bottom - ContentRect().top + 12 + 456) / 752, gLastPage);
}

TEST_F(ReportViewTest, EveryPageOfTheLargestClassIsReachable) {
  OpenReportClass(kMaxStudents, kMaxAssignments, 7);
  Show(kStudentScoresView);
  const int count = ReportPageCount(), per = PagesPerStudent();
  ASSERT_GT(count * PageHeight() / (2 * ZoomLine()), 32767) << "the report is not long enough";
  ASSERT_EQ(GetControl32BitMaximum(gVScrollBar), VScrollMax());
  const auto top = [this] {
    InjectKey(kHomeCharCode, 0);
    Run();
    EXPECT_EQ(gCurrPage, 0);
  };
  struct Way {
    const char* name;
    std::function<void()> go;
  };
  const Way ways[] = {
      {"End", [] { InjectKey(kEndCharCode, 0); }},
      {"wheel", [] { InjectMouseWheel(kEventMouseWheelAxisY, -100000); }},
      {"thumb",
       [] {
         Rect bar{}, window{};
         GetControlBounds(gVScrollBar, &bar);
         GetWindowBounds(gWindow, kWindowContentRgn, &window);
         const int16_t h = static_cast<int16_t>(window.left + (bar.left + bar.right) / 2);
         const int16_t v = static_cast<int16_t>(window.top + bar.top + (bar.right - bar.left) + 4);
         ScriptMousePath({Point{v, h}, Point{static_cast<int16_t>(v + 2000), h}}, 0);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    top();
    w.go();
    Run();
    EXPECT_EQ(VScrollValue(), VScrollMax());
    EXPECT_LE(gCurrPage, count - 1);
    EXPECT_GE(gLastPage, count - 1) << "the last page is out of reach";
  }
  for (int s : {0, 124, 200, 248, kMaxStudents - 1}) {
    HandleStudentsChoice(static_cast<int16_t>(5 + s));
    Run();
    EXPECT_EQ(gCurrPage, s * per) << "student " << s;
  }
}

}  // namespace
