// The report pages without the window: the class of the report tests (report_class.h),
// the page of a view and zoom set through the report library's page context as the
// shell's host would give it, and one page drawn with its log of text draws.
#pragma once

#include <memory>
#include <vector>

#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/tables.h"
#include "marktally/reports/pagination.h"
#include "marktally/reports/print_pages.h"
#include "marktally/reports/report_host.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/testing.h"
#include "tests/reports/page_log.h"
#include "tests/reports/report_class.h"
#include "tests/reports/report_host_fixture.h"

class ReportPagesTest : public ReportHostTest {
 protected:
  void SetUp() override {
    ReportHostTest::SetUp();
    NewClassAt(MacDate(2025, 10, 14, 10));  // a Tuesday in the first term
  }
  void TearDown() override {
    page_.reset();
    gPageWidth = 552;
    gPageHeight = 752;
    ReportHostTest::TearDown();
  }

  // The class made the open one, as opening its document does, its pages at the zoom.
  void OpenReportClass(int students = 60, int assignments = 40, int16_t zoom = 5) {
    FillReportClass(students, assignments);
    MakeClassCurrent();
    gCurrentTerm = gClass.currentTerm;
    CopyGradingOptions(static_cast<int16_t>(gCurrentTerm));
    UpdatePageInfo();
    zoom_ = zoom;
    Show(kGradebookView);
  }

  // The pages of the view at the zoom, with the report fonts the window uses there.
  void Show(uint16_t view) {
    PageContext page;
    page.view = view;
    page.zoom = zoom_;
    page.reportFont = kArialFontNumber;
    page.reportSize = static_cast<int16_t>(2 * zoom_);
    page.headerSize = static_cast<int16_t>(18 * zoom_ / 5);
    page_.reset();
    page_ = std::make_unique<PageOverride>(page);
  }

  int16_t Zoom() const { return zoom_; }
  int ZoomLine() const { return 12 * zoom_ / 5; }  // a report line
  int16_t PageWidth() const { return PageWidthAt(zoom_); }
  int16_t PageHeight() const { return PageHeightAt(zoom_); }

  // Draws one page of the view shown into an offscreen port and returns its text log.
  std::vector<TextDrawRecord> DrawPageLog(int page) {
    return DrawnPageLog(page, PageWidth(), PageHeight());
  }
  static const TextDrawRecord* Find(const std::vector<TextDrawRecord>& log, const std::string& s) {
    return FindDrawn(log, s);
  }

 private:
  int16_t zoom_ = 5;
  std::unique_ptr<PageOverride> page_;
};
