// One page of each report view drawn at its page context: the positions of its header,
// first row and closing sections; and every character on paper, as its text and inside
// its clip.
#include <algorithm>
#include <sstream>

#include "marktally/common/macroman.h"
#include "marktally/reports/reports.h"
#include "marktally/toolbox/printing.h"
#include "tests/reports/pdf_reader.h"
#include "tests/reports/report_pages_fixture.h"

namespace {

class ReportPagesPrintTest : public ReportPagesTest {
 protected:
  void SetUp() override {
    ReportPagesTest::SetUp();
    PMResetForTesting();
  }
  void TearDown() override {
    PMResetForTesting();
    ReportPagesTest::TearDown();
  }
};

std::string Id(int s) { return "S" + std::to_string(1001 + s); }

// Header, first row and closing positions of one page of each view at zoom 6.
TEST_F(ReportPagesPrintTest, DrawingLogFixesHeaderRowAndTrailerPositions) {
  OpenReportClass(60, 40, 6);
  const int l = 14, m = 28, z = 6;
  struct Expect {
    uint16_t view;
    int page;
    std::string text;
    int h;
    int v;
  };
  const std::string first = Id(0);
  const std::vector<Expect> cases = {
      {kClassGradesView, 0, "Hillcrest High School", m, m + l},
      {kClassGradesView, 0, "M. Roy", m, m + 6 * l},
      {kClassGradesView, 0, "ID", m, m + 8 * l},
      {kClassGradesView, 0, first, m, m + 9 * l},
      {kClassSummaryView, 0, first, m, m + 9 * l},
      {kAttendanceTotalsView, 0, "Student", m + 16 * z, m + 8 * l},
      {kAttendanceSummaryView, 0, first, m, m + 10 * l},
      {kStudentScoresView, 0, "Date", m, m + 8 * l},
      {kStudentSummaryView, 0, "Category", m, m + 8 * l},
      {kStudentAttendanceView, 0, "Code", m, m + 8 * l},
      {kAssignmentScoresView, 0, "Points", m + 46 * z, m + 13 * l},
      {kAssignmentScoresView, 0, first, m, m + 14 * l + 3},
      {kMissingAssignmentsView, 0, "Missing Assignment", m + 10 * z, l + m + 4 * l},
  };
  for (const Expect& e : cases) {
    Show(e.view);
    const auto log = DrawPageLog(e.page);
    const TextDrawRecord* r = Find(log, e.text);
    ASSERT_NE(nullptr, r) << e.view << " " << e.text;
    EXPECT_EQ(e.h, r->pen.h) << e.view << " " << e.text;
    EXPECT_EQ(e.v, r->pen.v) << e.view << " " << e.text;
  }
  // Without the ID column the heading names the student alone.
  gClass.flags = static_cast<uint8_t>(gClass.flags & ~kShowIDs);
  Show(kStudentSummaryView);
  const auto summary = DrawPageLog(0);
  const TextDrawRecord* heading = Find(summary, ToStdString(gStudents[0].name));
  ASSERT_NE(nullptr, heading);
  EXPECT_EQ(m + 4 * l, heading->pen.v);
  gClass.flags = static_cast<uint8_t>(gClass.flags | kShowIDs);

  // The student scores report's closing sections follow the last row by three lines.
  Show(kStudentScoresView);
  const int pages = PagesPerStudent(), n = NumActualAssignments(), k = ClassRowsPerPage();
  const auto log = DrawPageLog(pages - 1);
  const int rows = n - (pages - 1) * k;
  const TextDrawRecord* cat = Find(log, "Category");
  ASSERT_NE(nullptr, cat);
  EXPECT_EQ(rows > 0 ? m + (rows + 12) * l : m + 8 * l, cat->pen.v);
}

// Every character of the Mac Roman set, in each face of both fonts, reaches paper as its
// own text, in order; a clipped text shows only inside its clip, also where the clip
// holds its advances but cuts its glyphs; the page's port has the page's size.
TEST_F(ReportPagesPrintTest, EveryCharacterReachesPaperAsItsTextAndClipsHold) {
  OpenReportClass(1, 0);
  const std::string pdf = Path("characters.pdf");
  PMPrintToFile(pdf);
  ASSERT_EQ(noErr, PMSessionBeginDocument());
  GrafPtr page = nullptr;
  ASSERT_EQ(noErr, PMSessionBeginPage(&page));
  Rect bounds{};
  GetPortBounds(page, &bounds);
  EXPECT_EQ(0, bounds.top);
  EXPECT_EQ(0, bounds.left);
  EXPECT_EQ(752, bounds.bottom);  // the printable letter page at 100 %
  EXPECT_EQ(552, bounds.right);
  std::string expected;
  int16_t v = 12;
  for (int16_t font : {kArialFontNumber, kGenevaFontNumber}) {
    for (int face : {0, 1, 2, 3, 4}) {  // normal, bold, italic, both, underline
      for (int first = 0x21; first < 0x100; first += 32, v = static_cast<int16_t>(v + 10)) {
        // Left out: the fi and fl ligatures and the Apple logo, which the fonts lack or
        // keep in private code points, and the no-break space, read back as a space.
        std::string line = "|";
        for (int c = first; c < std::min(first + 32, 0x100); c++)
          if (c != 0x7F && c != 0xCA && c != 0xDE && c != 0xDF && c != 0xF0)
            line.push_back(static_cast<char>(c));
        TextFont(font);
        TextSize(9);
        TextFace(static_cast<Style>(face));
        MoveTo(10, v);
        DrawString(PStr(line.c_str()));
        for (char c : line)
          if (c != ' ') expected += MacRomanToUtf8(std::string(1, c));
      }
    }
  }
  const Rect clip{static_cast<int16_t>(v - 10), 10, static_cast<int16_t>(v + 4), 40};
  ClipRect(&clip);
  TextFont(kArialFontNumber);
  TextFace(normal);
  MoveTo(10, v);
  DrawString(PStr("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
  // A clip that holds the text's advances but cuts its glyphs 3 points above the baseline.
  const int16_t cut = static_cast<int16_t>(v + 20);
  const Rect low{static_cast<int16_t>(cut - 3), 10, static_cast<int16_t>(cut + 4), 200};
  ClipRect(&low);
  MoveTo(10, cut);
  DrawString(PStr("HHHH"));
  PMSessionEndPage();
  ASSERT_EQ(noErr, PMSessionEndDocument());

  std::string text = RunTool("pdftotext -raw '" + pdf + "' - 2>/dev/null");
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
             text.end());
  EXPECT_EQ(expected, text.substr(0, expected.size()));

  // At 72 dots an inch a page pixel is a point; the printable area starts 30 points in
  // and 20 down. The clipped line's glyphs lie within its 30 points and nowhere after.
  const std::string pgm = RunTool("pdftoppm -r 72 -gray '" + pdf + "' 2>/dev/null");
  std::istringstream in(pgm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  ASSERT_EQ("P5", magic);
  int inside = 0, outside = 0;
  for (int y = 20 + v - 6; y < 20 + v + 1; y++) {
    for (int x = 30 + 5; x < 30 + 200; x++) {
      if (pixels[static_cast<size_t>(y) * width + x] > 128) continue;
      (x < 30 + 41 ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(0, outside);
  // Rows above the clip, leaving the one that the clip's edge may gray.
  int below = 0, above = 0;
  for (int y = 20 + cut - 8; y < 20 + cut; y++) {
    for (int x = 30 + 5; x < 30 + 60; x++)
      if (pixels[static_cast<size_t>(y) * width + x] <= 128) (y < 20 + cut - 4 ? above : below)++;
  }
  EXPECT_GT(below, 0);
  EXPECT_EQ(0, above);
}

}  // namespace
