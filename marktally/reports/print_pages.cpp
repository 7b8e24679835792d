/*
 * Handles page setup and printing through the print session calls. The printable size is kept in
 * gPageWidth and gPageHeight and scaled by zoom for the views. The setup and job dialogs run here,
 * and a page loop records the first error in gPrintError for ReportPrintError to show.
 * PrintReportPages counts the report's pages under one page context and then draws them under a
 * printing one.
 */
#include "marktally/reports/print_pages.h"

#include <algorithm>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/pagination.h"
#include "marktally/reports/report_host.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/printing.h"

// The first error of the last print job, or noErr. It is read by ReportPrintError.
int16_t gPrintError = 0;
// Ordered top, left, bottom, right: ReadPageSize takes width as [3] - [1] and height as [2] - [0].
double gPageRect[4] = {0, 0, 752, 552};
int16_t gPageWidth = 552;
int16_t gPageHeight = 752;

namespace {

// Sizes are compared as unsigned after taking 216 off, so that negative ones fail too.
bool ValidWidth(int16_t w) { return static_cast<uint16_t>(w - 216) <= 24480 - 216; }
// Accepts heights of 216 to 31680. For example, 100 - 216 = -116 becomes 65420 as unsigned, which
// is more than 31464, so it fails.
bool ValidHeight(int16_t h) { return static_cast<uint16_t>(h - 216) <= 31680 - 216; }

// Takes the size from the adjusted page rect. With swap set, the two sides are exchanged when the
// rect disagrees with the stored orientation, so a landscape setup reported as 552 by 752 becomes
// 752 wide by 552 high.
void ReadPageSize(bool swap) {
  PMGetAdjustedPageRect(gPageRect);
  int width = static_cast<int>(gPageRect[3] - gPageRect[1]);
  int height = static_cast<int>(gPageRect[2] - gPageRect[0]);
  const int16_t o = static_cast<int16_t>(gPageSetup.orientation);
  if (swap && ((o == kPMPortrait && width > height) || (o == kPMLandscape && width < height)))
    std::swap(width, height);
  gPageWidth = S16(width);
  gPageHeight = S16(height);
}

// Builds the message as lead, then the code, then a period; code 5 gives "...due to error 5.". It
// restores the arrow cursor before the stop alert.
void PrintAlert(const char* title, const char* lead, int code) {
  Str255 text = PStr(lead);
  Str255 number{};
  number.setC(std::to_string(code).c_str());
  Append(text, number);
  AppendC(text, ".");
  InitCursor();
  ShowModelAlert(kStopAlert, kAlertOK, PStr(title), text);
}

// The job's range against the page count: all pages become the count, and an empty
// range asks for nothing.
bool JobRange(int count, uint32_t& first, uint32_t& last) {
  // The range is read before the count is checked. For a 4-page view, 1 to 9999 becomes 1 to 4,
  // and 7 to 9999 becomes last = 4 and then first = 4, so only page 4 prints.
  PMGetPageRange(&first, &last);
  if (count <= 0) return false;
  if (first < 1) first = 1;
  if (last > static_cast<uint32_t>(count)) last = static_cast<uint32_t>(count);
  if (first > last) first = last;
  return true;
}

// Resets the print settings before telling the user, as PrintPageLoop does after a real job.
void NothingToPrint() {
  PMSessionDefaultPrintSettings();
  InitCursor();
  ShowModelAlert(kNoteAlert, kAlertOK, PStr("Nothing to print"),
                 PStr("This view has no pages to print."));
}

}  // namespace

// Zoom is counted in fifths: zoom 5 gives the stored width, and zoom 6 turns 552 into 662. An
// out-of-range width is replaced by 576 in the global itself, so later calls see 576 too.
int16_t PageWidthAt(int zoom) {
  if (!ValidWidth(gPageWidth)) gPageWidth = 576;
  return static_cast<int16_t>(gPageWidth * zoom / 5);
}

// Works the same way as PageWidthAt, falling back to 752 and keeping that value in gPageHeight.
int16_t PageHeightAt(int zoom) {
  if (!ValidHeight(gPageHeight)) gPageHeight = 752;
  return static_cast<int16_t>(gPageHeight * zoom / 5);
}

// Pushes the document's scale and orientation into the session before rereading the size, with the
// orientation swap, so the size matches them.
void UpdatePageInfo() {
  PMSetScale(gPageSetup.scale);
  PMSetOrientation(static_cast<int16_t>(gPageSetup.orientation));
  ReadPageSize(true);
}

// Stores an orientation outside 1 to 4 as 0. Any difference from the stored setup marks the
// document changed, and the scale is truncated to a whole number.
void GetPageInfo() {
  const double scale = PMGetScale();
  int16_t orientation = PMGetOrientation();
  if (orientation < 1 || orientation > 4) orientation = 0;
  if (scale != gPageSetup.scale || orientation != gPageSetup.orientation) SetChanged(1);
  gPageSetup.scale = static_cast<uint16_t>(scale);
  gPageSetup.orientation = static_cast<uint16_t>(orientation);
}

// The dialog opens with the document's own scale and orientation. Page size is reread only when
// the user accepts, but GetPageInfo runs even after a cancel.
bool PageSetupDialog() {
  PMSetScale(gPageSetup.scale);
  PMSetOrientation(static_cast<int16_t>(gPageSetup.orientation));
  bool accepted = false;
  const OSStatus err = PMSessionPageSetupDialog(&accepted);
  if (err != noErr) {
    PrintAlert("Unable to do Page Setup", "Unable to do Page Setup due to error ", err);
    return false;
  }
  if (accepted) ReadPageSize(false);
  GetPageInfo();
  // Scales above 150 are cut back to 150 in the setup and the session, and the page size is reread
  // for that scale; a chosen 200 ends up as 150.
  if (gPageSetup.scale >= 151) {
    gPageSetup.scale = 150;
    PMSetScale(150.0);
    ReadPageSize(false);
  }
  return accepted;
}

// Fresh default settings before the dialog, so the previous job's range or copies do not carry
// over.
bool PrintJobDialog() {
  PMSessionDefaultPrintSettings();
  bool accepted = false;
  const OSStatus err = PMSessionPrintDialog(&accepted);
  if (err != noErr) {
    PrintAlert("Unable to print", "Unable to print due to error ", err);
    return false;
  }
  return accepted;
}

void SetPrintRange(uint32_t first, uint32_t last) { PMSetPageRange(first, last); }

// Pages for which hasPage returns false are skipped; without hasPage, every page in the range
// prints. The first error from beginning the document or a page ends the loop. The document is
// always ended, and its error is kept only when nothing failed earlier.
void PrintPageLoop(int count, const std::function<void(uint32_t page)>& draw,
                   const std::function<bool(uint32_t page)>& hasPage) {
  uint32_t first = 0, last = 0;
  if (!JobRange(count, first, last)) {
    NothingToPrint();
    return;
  }
  gPrintError = static_cast<int16_t>(PMSessionBeginDocument());
  for (uint32_t p = first; p <= last && gPrintError == noErr; p++) {
    if (hasPage && !hasPage(p)) continue;
    GrafPtr page = nullptr;
    gPrintError = static_cast<int16_t>(PMSessionBeginPage(&page));
    if (gPrintError != noErr) break;
    draw(p);
    PMSessionEndPage();
  }
  const OSStatus end = PMSessionEndDocument();
  if (gPrintError == noErr) gPrintError = static_cast<int16_t>(end);
  PMSessionDefaultPrintSettings();
}

void ReportPrintError() {
  if (gPrintError != noErr)
    PrintAlert("Unable to print", "Unable to print due to error ", gPrintError);
}

void PrintReportPages() {
  // Counts at the printed zoom, so that no row that the page cannot hold is lost; the
  // drawing then reads the counts that counting cached.
  PageContext page = CurrentPage();
  // printing stays 0 while counting, so ReportPageCount counts afresh and does not read the job's
  // caches.
  page.printing = 0;
  int count = 0;
  {
    // Scoped so the counting context is gone before the drawing override is installed.
    PageOverride counting(page);
    count = ReportPageCount();
  }
  // With printing set, the drawing reads the page counts that the counting pass cached.
  page.printing = 1;
  PageOverride drawing(page);
  // The job numbers pages from 1, while DrawReport takes a page index from 0.
  PrintPageLoop(count, [](uint32_t p) { DrawReport(static_cast<int16_t>(p - 1)); });
}
