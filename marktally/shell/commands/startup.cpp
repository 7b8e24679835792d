/*
 * Brings the program up and takes it down in a set order. StartUp seeds the random generator and
 * the assignment date from the clock, and fills the tables with a new, unchanged class before
 * anything reads them. It loads the zoom before rotation is set up from it, installs the menus,
 * dialogs, alert sink, password lock and Apple event handlers, and makes the scroll action
 * procedures for the grid, report and seating views. It registers the seating drawers used for
 * printing and loads the recent lists. ShutDown releases options, printing and rotation, then
 * saves the zoom, window placement and recent lists.
 */
#include "marktally/shell/commands/startup.h"

#include "marktally/common/platform.h"
#include "marktally/model/dates.h"
#include "marktally/model/recent.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/shell/dialogs/alerts.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/commands/eventloop.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/input.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/dialogs/nav_dialogs.h"
#include "marktally/shell/dialogs/options_dialog.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/dialogs/password_dialogs.h"
#include "marktally/shell/commands/preferences.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/commands/print_commands.h"
#include "marktally/shell/window/seating_input.h"
#include "marktally/shell/window/seating_view.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/textedit.h"

namespace {

// Start-up steps of the program's design that the desktop needs nothing for.
void MaxApplicationZone() {}
void SetupToolbox() {}

}  // namespace

void StartUp() {
  MaxApplicationZone();
  SetupToolbox();
  const uint32_t now = GetDateTime();
  // Seeds Random() from the clock, so each run draws different IDs.
  gRandSeed = static_cast<int32_t>(now);
  gLastAssignDate = now;
  // The tables hold a class from the first moment, so that nothing reads them empty.
  NewClass();
  // The fresh class starts marked unchanged.
  SetChanged(0);
  // Comes before SetupRotation, which is built for the current zoom, as DoZoom shows by rebuilding
  // rotation after a zoom change.
  LoadZoom();
  SetupMenus();
  LoadFramePlacement();
  SetupThemes();
  InstallDocumentChangedHook();
  SetThemeCursor(kThemeArrowCursor);
  SetupFilters();
  SetupDialogs();
  SetupOptions();
  InstallAlertSink();
  InstallPasswordLock();
  SetupPrinting();
  SetupRotation();
  // One vertical and one horizontal action procedure each for the grid, report and seating views.
  gWindowVScrollProc = NewControlActionUPP(WindowVProc);
  gWindowHScrollProc = NewControlActionUPP(WindowHProc);
  gReportVScrollProc = NewControlActionUPP(ReportVProc);
  gReportHScrollProc = NewControlActionUPP(ReportHProc);
  gSeatingVScrollProc = NewControlActionUPP(SeatingVProc);
  gSeatingHScrollProc = NewControlActionUPP(SeatingHProc);
  // Without this call, PrintSeatingChart refuses with an alert.
  SetSeatingChartDrawers(DrawSeatingChartHeader, DrawSeatingChart);
  SetupAEHandlers();
  SetupDateFormat();
  SetupRecentAssigns();
  CheckNav();
  TEFromScrap();
  LoadRecentFiles();
  LoadRecentAssigns();
  RegisterAppearanceClient();
  AdjustMenus();
}

void ShutDown() {
  CleanupOptions();
  CleanupPrinting();
  CleanupRotation();
  SaveZoom();
  // Saves the window's place, or the empty frame's place when no class is open.
  SaveWindowPlacement();
  SaveRecentFiles();
  SaveRecentAssigns();
  UnregisterAppearanceClient();
}
