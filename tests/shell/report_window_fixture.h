// A class for the report tests (60 students, 4 terms, 40 assignments of the current
// term, attendance, comments, footnotes and every report section switched on), opened
// in the window, and ways to draw one page with a log or print a view to PDF and read
// the file back with poppler's tools (pdf_reader.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "marktally/model/dates.h"
#include "marktally/reports/pagination.h"
#include "marktally/shell/commands/print_commands.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/commands/view_commands.h"
#include "marktally/toolbox/printing.h"
#include "tests/reports/page_log.h"
#include "tests/reports/pdf_reader.h"
#include "tests/reports/report_class.h"
#include "tests/shell/window_fixture.h"

inline std::string ArtifactDir() {
  const std::string dir = std::string(MT_ARTIFACTS);
  std::filesystem::create_directories(dir);
  return dir;
}

class ReportTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    PMResetForTesting();
  }
  void TearDown() override {
    PMResetForTesting();
    gPageWidth = 552;
    gPageHeight = 752;
    WindowTest::TearDown();
  }

  // The class opened in the window at the zoom, showing the view.
  void OpenReportClass(int students = 60, int assignments = 40, int16_t zoom = 5) {
    WriteClass(Path("Report.mtb"), [&] { FillReportClass(students, assignments); });
    PostCommandLineEvents({Path("Report.mtb")});
    Run();
    ASSERT_NE(nullptr, gWindow);
    if (zoom != gZoom) DoZoom(zoom);
  }

  void Show(uint16_t view) {
    switch (view) {
      case kClassGradesView:
        DoShowClassGrades();
        break;
      case kClassSummaryView:
        DoShowClassSummary();
        break;
      case kAttendanceTotalsView:
        DoShowAttendanceTotals();
        break;
      case kAttendanceSummaryView:
        DoShowAttendanceSummary();
        break;
      case kStudentScoresView:
        DoShowStudentScores();
        break;
      case kStudentSummaryView:
        DoShowStudentSummary();
        break;
      case kStudentAttendanceView:
        DoShowStudentAttendance();
        break;
      case kAssignmentScoresView:
        DoShowAssignmentScores();
        break;
      case kMissingAssignmentsView:
        DoShowMissingAssignments();
        break;
      default:
        DoShowGradebook();
        break;
    }
    Run();
  }

  // The page count of the view shown as printing computes it.
  int PrintedCount() {
    int count = 0;
    AtPrintZoom([&count] { count = ReportPageCount(); });
    return count;
  }

  // Prints the view shown through the print command into a PDF file.
  std::string PrintToPdf(const std::string& name) {
    const std::string pdf = Path(name);
    PMPrintToFile(pdf);
    PMScriptDialogAnswers(true);
    AdjustMenus();
    HandleMenuChoice((static_cast<int32_t>(kFileMenu) << 16) | kPrintItem);
    Run();
    return pdf;
  }

  // Draws one page of the view shown into an offscreen port and returns its text log.
  std::vector<TextDrawRecord> DrawPageLog(int page) {
    return DrawnPageLog(page, PageWidth(), PageHeight());
  }
  static const TextDrawRecord* Find(const std::vector<TextDrawRecord>& log, const std::string& s) {
    return FindDrawn(log, s);
  }
};
