/*
 * Holds a single process-wide print state and maps the PM session functions onto Qt's QPrinter and
 * QPainter. That state covers page layout, scale percentage, orientation, page range, an optional
 * PDF output path and scripted dialog answers. Printer() creates the printer lazily and pushes the
 * stored layout and orientation onto it, except while a job is painting. A job runs
 * PMSessionBeginDocument, then pairs of PMSessionBeginPage and PMSessionEndPage, then
 * PMSessionEndDocument. BeginPage opens the painter on the first page and makes a paper GrafPort
 * current whose mirror is that painter, so QuickDraw calls reach the printer; EndPage restores the
 * earlier port. Scripted answers or a PDF path stand in for both dialogs.
 */
#include "marktally/toolbox/printing.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdlib>
#include <memory>

#include "marktally/common/heap_policy.h"
#include "marktally/toolbox/internal.h"

namespace {

// A letter page with the classic printable area of 552 by 752 points.
QPageLayout DefaultLayout() {
  // Letter paper is 612 by 792 points. Margins of 30 left and right and 20 top and bottom leave
  // the 552 by 752 area.
  return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                     QMarginsF(30, 20, 30, 20), QPageLayout::Point);
}

// A non-null painter marks a running job. Page is the port of the page being drawn, and savedPort
// is the port that was current before that page began.
struct PrintState {
  // The printer is made only for a dialog or a job: until then the page format is ours.
  std::unique_ptr<QPrinter> printer;
  QPageLayout layout = DefaultLayout();
  // Scale is a percentage. Factor() treats zero or a negative value as 100.
  double scale = 100;
  int16_t orientation = kPMPortrait;
  uint32_t first = 1;
  // The range defaults to first page 1 through kPMPrintAllPages. The print dialog and
  // PMSetPageRange overwrite both ends together.
  uint32_t last = kPMPrintAllPages;
  std::string pdfPath;
  bool scripted = false;
  bool scriptedAccept = true;
  // A scriptedScale of 0 means a scripted page setup accepts without changing scale or
  // orientation.
  double scriptedScale = 0;
  int16_t scriptedOrientation = kPMPortrait;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<GrafPort> page;
  GrafPort* savedPort = nullptr;
  int pages = 0;
};

PrintState& PS() {
  // The lambda runs once, on the first call, so the environment variable is read only then.
  // Setting it later has no effect; PMPrintToFile changes the path afterwards.
  static PrintState state = [] {
    PrintState ps;
    // The dialog-free road of scripts and tests: every job goes into this PDF file.
    if (const char* path = std::getenv("MARKTALLY_PRINT_TO_PDF")) ps.pdfPath = path;
    return ps;
  }();
  return state;
}

// The printable area turns with the paper: its margins turn with it.
void ApplyOrientation(QPageLayout& layout) {
  const int16_t o = PS().orientation;
  // Reverse landscape also maps to Qt's landscape. Any orientation value other than the two
  // landscape constants gives portrait.
  const auto wanted = o == kPMLandscape || o == kPMReverseLandscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait;
  if (layout.orientation() == wanted) return;
  const QMarginsF m = layout.margins();
  layout.setOrientation(wanted);
  // Margins rotate a quarter turn. Portrait left 30, top 20, right 30, bottom 20 becomes left 20,
  // top 30, right 20, bottom 30. On the 792 by 612 landscape sheet that gives a 752 by 552 paint
  // rectangle. Turning back applies the same swap and restores the portrait margins.
  layout.setMargins(QMarginsF(m.top(), m.left(), m.bottom(), m.right()));
}

QPrinter& Printer() {
  PrintState& ps = PS();
  if (!ps.printer) ps.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& p = *ps.printer;
  // Changing the page layout here while the painter is active would alter pages of a job already
  // under way.
  if (ps.painter) return p;  // a job runs: its printer stays as it began
  // The PDF format is forced again on every call while a path is set. Returning to native output
  // happens in PMPrintToFile.
  if (!ps.pdfPath.empty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(ps.pdfPath));
  }
  ApplyOrientation(ps.layout);
  p.setPageLayout(ps.layout);
  return p;
}

// A scale of 150 gives 1.5; a scale of 0 or below gives 1.0.
double Factor() { return PS().scale > 0 ? PS().scale / 100.0 : 1.0; }

// Setting a PDF path alone is enough to suppress both dialogs.
bool Scripted() { return PS().scripted || !PS().pdfPath.empty(); }

}  // namespace

void PMSetScale(double scale) { PS().scale = scale; }
double PMGetScale() { return PS().scale; }
void PMSetOrientation(int16_t orientation) { PS().orientation = orientation; }
int16_t PMGetOrientation() { return PS().orientation; }

// Fills rect as top, left, bottom, right in points, divided by the scale factor. For a portrait
// 552 by 752 area at scale 200, the result is 0, 0, 376, 276. More scale therefore means fewer
// drawing units on the page.
void PMGetAdjustedPageRect(double rect[4]) {
  ApplyOrientation(PS().layout);
  const QRectF paint = PS().layout.paintRect(QPageLayout::Point);
  const double f = Factor();
  rect[0] = 0;
  rect[1] = 0;
  rect[2] = paint.height() / f;
  rect[3] = paint.width() / f;
}

// In scripted mode, accepted comes from scriptedAccept. Scale and orientation change only if the
// answer is yes and a positive scriptedScale was scripted. Both paths return noErr whatever the
// answer.
OSStatus PMSessionPageSetupDialog(bool* accepted) {
  *accepted = false;
  if (Scripted()) {
    *accepted = PS().scriptedAccept;
    if (*accepted && PS().scriptedScale > 0) {
      PS().scale = PS().scriptedScale;
      PS().orientation = PS().scriptedOrientation;
    }
    return noErr;
  }
  QPrinter& printer = Printer();
  QPageSetupDialog dialog(&printer);
  *accepted = dialog.exec() == QDialog::Accepted;
  if (*accepted) {
    // The chosen paper and margins are copied back so later Printer() calls reapply them. The
    // orientation is reduced to plain portrait or landscape.
    PS().layout = printer.pageLayout();
    const bool landscape = PS().layout.orientation() == QPageLayout::Landscape;
    PS().orientation = landscape ? kPMLandscape : kPMPortrait;
  }
  return noErr;
}

// Resets the range to all pages. The print dialog also calls this when it is cancelled or no range
// is chosen.
void PMSessionDefaultPrintSettings() {
  PS().first = 1;
  PS().last = kPMPrintAllPages;
}

OSStatus PMSessionPrintDialog(bool* accepted) {
  *accepted = false;
  if (Scripted()) {
    *accepted = PS().scriptedAccept;
    return noErr;
  }
  QPrinter& printer = Printer();
  // With no installed printer and no output file, the printer is switched to PDF so the dialog
  // still has a destination to offer.
  if (QPrinterInfo::availablePrinterNames().isEmpty() && printer.outputFileName().isEmpty())
    printer.setOutputFormat(QPrinter::PdfFormat);
  QPrintDialog dialog(&printer);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  *accepted = dialog.exec() == QDialog::Accepted;
  // A fromPage of 0 means no range was chosen. The last page is never below the first: from 3 to 2
  // yields pages 3 through 3.
  if (*accepted && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    PS().first = static_cast<uint32_t>(printer.fromPage());
    PS().last = static_cast<uint32_t>(std::max(printer.fromPage(), printer.toPage()));
  } else {
    PMSessionDefaultPrintSettings();
  }
  // Our own loops pick the pages: the printer prints every page it is given.
  printer.setPrintRange(QPrinter::AllPages);
  // A from/to of 0, 0 clears the range stored in the printer itself; the chosen range now lives
  // only in first and last.
  printer.setFromTo(0, 0);
  return noErr;
}

void PMSetPageRange(uint32_t first, uint32_t last) {
  PS().first = first;
  PS().last = last;
}

void PMGetPageRange(uint32_t* first, uint32_t* last) {
  *first = PS().first;
  *last = PS().last;
}

OSStatus PMSessionBeginDocument() {
  PrintState& ps = PS();
  // A second BeginDocument while a painter is active fails and leaves the running job untouched.
  if (ps.painter) return kPMGeneralError;
  QPrinter& printer = Printer();
  // Only native output is checked for a usable printer; PDF output needs none. The page count
  // restarts at 0 for each document.
  if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid())
    return kPMNoDefaultPrinter;
  ps.pages = 0;
  return noErr;
}

OSStatus PMSessionBeginPage(GrafPtr* page) {
  PrintState& ps = PS();
  QPrinter& printer = Printer();
  // The first page opens the painter on the printer. Each later page asks the printer for a new
  // sheet instead.
  if (!ps.painter) {
    ps.painter = std::make_unique<QPainter>();
    if (!ps.painter->begin(&printer)) {
      ps.painter.reset();
      return kPMGeneralError;
    }
  } else if (!printer.newPage()) {
    return kPMGeneralError;
  }
  double rect[4] = {};
  // Page width and height are the adjusted rectangle truncated to whole points. The port is
  // therefore sized in scaled points, not device dots.
  PMGetAdjustedPageRect(rect);
  const int width = static_cast<int>(rect[3]), height = static_cast<int>(rect[2]);
  // A new GrafPort replaces any page port not ended with PMSessionEndPage.
  ps.page = std::make_unique<GrafPort>();
  // Paper takes the page's outlines and fills alone: no image of it is kept.
  InitPaperPort(ps.page.get(), width, height);
  ps.page->gworld = true;
  // Points of the page at the format's scale, on the printer's own resolution.
  const double dots = printer.resolution() / 72.0 * Factor();
  // The scale maps one page point to device dots. At 600 dpi and scale 100 that is 600 / 72, about
  // 8.33 dots; at scale 50 it is about 4.17.
  ps.painter->resetTransform();
  ps.painter->scale(dots, dots);
  ps.page->mirror = ps.painter.get();
  // The port current before the page is kept so PMSessionEndPage can restore it.
  ps.savedPort = TB().current;
  TB().current = ps.page.get();
  // These calls act on the current port, so they must follow the switch to the page port.
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  ps.pages++;
  *page = ps.page.get();
  return noErr;
}

OSStatus PMSessionEndPage() {
  PrintState& ps = PS();
  if (!ps.page) return kPMGeneralError;
  // The earlier port is restored only if the page is still current. A caller that switched ports
  // in between keeps its own choice.
  if (TB().current == ps.page.get()) TB().current = ps.savedPort;
  ps.page.reset();
  return noErr;
}

OSStatus PMSessionEndDocument() {
  PrintState& ps = PS();
  // Any open page is ended first so the current port is restored before the painter goes away.
  if (ps.page) PMSessionEndPage();
  if (ps.painter) {
    // Ending the painter finishes the output. The painter is released even when end() fails, so a
    // new job can begin.
    const bool ok = ps.painter->end();
    ps.painter.reset();
    // The heap keeps what one page freed for the next (SetHeapPolicy); once the job is
    // done, that memory goes back to the system.
    ReturnFreeHeap();
    if (!ok) return kPMGeneralError;
  }
  return noErr;
}

int PMPagesPrinted() { return PS().pages; }

void PMPrintToFile(const std::string& pdfPath) {
  PrintState& ps = PS();
  ps.pdfPath = pdfPath;
  // Clearing the path with an existing printer returns it to native output. Printer() only ever
  // sets PDF format, never unsets it.
  if (pdfPath.empty() && ps.printer) {
    ps.printer->setOutputFileName(QString());
    ps.printer->setOutputFormat(QPrinter::NativeFormat);
  }
}

// Turns on scripted mode: both dialogs answer with accept and open no window.
void PMScriptDialogAnswers(bool accept) {
  PS().scripted = true;
  PS().scriptedAccept = accept;
}

// Also turns on scripted mode, so the print dialog will use scriptedAccept as well.
void PMScriptPageSetup(double scale, int16_t orientation) {
  PS().scripted = true;
  PS().scriptedScale = scale;
  PS().scriptedOrientation = orientation;
}

void PMResetForTesting() {
  PrintState& ps = PS();
  // The document is ended before the printer is destroyed, so no painter is left pointing at a
  // deleted device.
  PMSessionEndDocument();
  ps.pdfPath.clear();
  ps.printer.reset();
  ps.layout = DefaultLayout();
  ps.scale = 100;
  ps.orientation = kPMPortrait;
  ps.scripted = false;
  ps.scriptedAccept = true;
  ps.scriptedScale = 0;
  PMSessionDefaultPrintSettings();
  ps.pages = 0;
}
