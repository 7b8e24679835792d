/*
 * Carries the export, import and e-mail commands from a menu choice to the writers in the reports
 * layer. Most exports follow the same order: StartExport resets the cursor and deactivates the
 * main window, a warning or service dialog runs, GetExportFile asks for a destination named after
 * the window title, a writer fills it, and the main window is activated again. Settings reach the
 * writers through globals such as the export flags, the export format and gShowStudentName, which
 * the commands set before a writer runs. Imports and roster opening end in FinishImport, which
 * recounts scores and redraws before the import errors are shown.
 */
#include "marktally/shell/commands/export_commands.h"

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/operations.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/reports/html_report.h"
#include "marktally/reports/email.h"
#include "marktally/reports/pagination.h"
#include "marktally/reports/multiple_site.h"
#include "marktally/reports/report_host.h"
#include "marktally/reports/text_export.h"
#include "marktally/reports/text_import.h"
#include "marktally/reports/framework_link.h"
#include "marktally/reports/upload.h"
#include "marktally/reports/web_site.h"
#include "marktally/reports/xml_export.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/commands/document_commands.h"
#include "marktally/shell/dialogs/email_dialogs.h"
#include "marktally/shell/dialogs/exchange_dialogs.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/dialogs/nav_dialogs.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/dialogs/service_dialogs.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/alerts.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/windows.h"

namespace {

// Item numbers of the export menu as HandleExportChoice matches them; any other number does
// nothing.
enum : int16_t {
  kExportTextItem = 1,
  kExportWebItem = 2,
  kExportLorvexItem = 4,
  kExportSchoolSpeakItem = 5,
  kExportBasmatiItem = 6,
  kExportSchoolCtrItem = 7,
  kExportSchoolFusionItem = 8,
  kExportTeacherWebItem = 9,
};

// The export of the open class into the file, with the progress window stepping once per
// student.
void WriteExport(const FileSpec& spec) {
  Str255 title{};
  if (gWindow) GetWTitle(gWindow, title);
  ShowExportProgress(title, false);
  ExportScope scope;
  scope.view = gCurrView;
  // In the gradebook the selected assignment narrows the export; with no selection the scope keeps
  // its default.
  if (gCurrView == kGradebookView && gSelAssignment != kNone)
    scope.assignment = static_cast<int16_t>(gSelAssignment);
  // In attendance the selected column is mapped to a day through gColumnToDay. Only columns below
  // 512 are read, and a day outside 0 to kMaxDays-1 leaves the scope without a day.
  if (gCurrView == kAttendanceView && gSelAssignment != kNone && gSelAssignment < 512) {
    const int16_t day = gColumnToDay[gSelAssignment];
    if (day >= 0 && day < kMaxDays) scope.day = day;
  }
  // The writer calls this once per student, so the progress window shows each name as it is
  // exported.
  scope.progress = [](int16_t student) { NextExportProgress(gStudents[student].name); };
  ExportClass(spec, scope);
  HideExportProgress(false);
  if (gWindow) ActivateMainWindow();
}

// After an import: the alerts over a redrawn window, the score counts and the window.
void FinishImport() {
  // Scores are counted before the redraw so that the redrawn window shows the new counts. The
  // second ForceUpdate after the alerts marks the window for another redraw.
  CountScores();
  ForceUpdate();
  if (gWindow) UpdateWindow();
  ShowImportErrors();
  InitCursor();
  ForceUpdate();
}

}  // namespace

// ---- Shared steps --------------------------------------------------------------------

void StartExport() {
  // Resets the cursor and deactivates the main window before a dialog or file chooser appears.
  InitCursor();
  if (gWindow) DeactivateMainWindow();
}

// The window title with its extension stripped; when no window is open, the stripped title is
// empty.
void ExportBaseName(Str255& base) {
  Str255 title{};
  if (gWindow) GetWTitle(gWindow, title);
  StripExtension(title, base);
}

// Shows at most one alert, at the first student who has a name but no ID. Rows with empty names
// are skipped.
void IDWarning(const char* text) {
  // Every listed student counts, the 250th of a full class too.
  const int16_t n = NumStudents();
  for (int16_t s = 0; s < n; s++) {
    if (!gStudents[s].name.empty() && gStudents[s].id.empty()) {
      InitCursor();
      ShowModelAlert(kNoteAlert, kAlertOK, PStr("Some students will not be exported"),
                     PStr(text));
      return;
    }
  }
}

bool GetExportFile(ConstStringPtr base, const char* extension, FileSpec& spec) {
  Str255 name{};
  name.set(base);
  // A base longer than 27 characters is cut by lowering the length byte, so a 40-character title
  // with ".html" becomes a 32-character name.
  if (name.length() > 27) name[0] = 27;
  AppendC(name, extension);
  bool replacing = false;
  if (!GetExportFile(name, &spec, &replacing)) return false;
  Str255 chosen{};
  GetFileName(spec, chosen);
  // chosen[1] is the first character of the Pascal string, so an empty name is never read past its
  // length.
  if (chosen.length() > 0 && chosen[1] == '.') {
    Alert(kStopAlert, "Illegal file name",
              "This document could not be exported because file names may not begin with a "
              "period.");
    return false;
  }
  // A file being replaced stays until the new one is whole: the writer saves beside it.
  return true;
}

// Returns true at once for a saved class. Otherwise it alerts and runs Save As, and returns true
// only if that gave the class a file spec.
bool RequireSavedClass(const char* text) {
  if (!gFileSpec.empty()) return true;
  Alert(kStopAlert, "This class has not been saved", text);
  DoSaveAsCmd();
  return !gFileSpec.empty();
}

// ---- Commands ------------------------------------------------------------------------

void HandleExportChoice(int16_t item) {
  // No export runs while the cell editor cannot be closed.
  if (!gWindow || !CloseEditor(true)) return;
  switch (item) {
    case kExportTextItem: DoExportToTextCmd(); break;
    case kExportWebItem: DoExportToHTMLCmd(); break;
    case kExportBasmatiItem: DoExportToBasmati(); break;
    case kExportSchoolCtrItem: DoExportToSchoolCtr(); break;
    case kExportSchoolFusionItem: DoExportToSchoolFusion(); break;
    case kExportTeacherWebItem: DoExportToTeacherWeb(); break;
    case kExportLorvexItem: DoExportToLorvex(); break;
    case kExportSchoolSpeakItem: DoExportToSchoolSpeak(); break;
    default: break;
  }
}

void DoExportToTextCmd() {
  StartExport();
  if (!DoExportToTextDialog()) {
    if (gWindow) ActivateMainWindow();
    return;
  }
  Str255 base{};
  ExportBaseName(base);
  FileSpec spec;
  // Format 3 gets a .csv extension; every other format gets .txt.
  if (!GetExportFile(base, gExportFormat == 3 ? ".csv" : ".txt", spec)) {
    if (gWindow) ActivateMainWindow();
    return;
  }
  WriteExport(spec);
}

void DoExportToHTMLCmd() {
  // The multiple-class view writes its own site and shows no dialog of its own.
  if (gCurrView == kMultipleClassesView) {
    ExportMultipleReport();
    return;
  }
  StartExport();
  IDWarning("One or more students in this class do not have an ID code. These students will "
            "not be included in any web pages created for this class.");
  if (!DoExportToHTMLDialog()) {
    if (gWindow) ActivateMainWindow();
    return;
  }
  // With assignments off, a single HTML page is written; with them on, a site of pages is written
  // into a chosen folder.
  if (!gExportAssignments) {
    Str255 base{};
    ExportBaseName(base);
    MakeWebName(base);
    FileSpec spec;
    if (!GetExportFile(base, ".html", spec)) {
      if (gWindow) ActivateMainWindow();
      return;
    }
    WriteExport(spec);
    return;
  }
  // The flag is cleared before the question and again after every exit below, so student names are
  // on only while the site is written.
  gShowStudentName = 0;
  InitCursor();
  // Only an answer of 1 turns student names on; any other answer leaves them off.
  if (ShowModelAlert(kNoteAlert, kAlertYesNo, PStr("Export to Web"),
                     PStr("Many schools do not allow student names on web pages. Do you want "
                          "to include student names on your student web pages?")) == 1)
    gShowStudentName = 1;
  FileSpec folder;
  if (!PickFolder(&folder)) {
    gShowStudentName = 0;
    if (gWindow) ActivateMainWindow();
    return;
  }
  if (gWindow) UpdateWindow();
  ShowExportProgress(gClass.subject, false);
  ExportClassSite(folder.path, [](int16_t s) { NextExportProgress(gStudents[s].name); });
  HideExportProgress(false);
  gShowStudentName = 0;
  if (gWindow) ActivateMainWindow();
}

void DoExportToTeacherWeb() {
  StartExport();
  IDWarning("One or more students in this class do not have an ID. These students will not "
            "be exported to Teacher Web.");
  // Fixed settings for Teacher Web: names, dates, assignments, categories, points, scores and term
  // percentages and grades, without HTML, IDs, exam, semester or year figures, or attendance.
  // These replace the teacher's export settings and are not restored afterward.
  gExportHTML = 0;
  gExportIDs = 0;
  gExportNames = 1;
  gExportDates = gExportAssignments = gExportCategories = gExportPoints = gExportScores = 1;
  gExportExamPcts = gExportSemePcts = gExportYearPcts = 0;
  gExportExamGrades = gExportSemeGrades = gExportYearGrades = 0;
  gExportTermPcts = gExportTermGrades = 1;
  gExportTardies = gExportAbsences = gExportCodes = 0;
  SetExportFormat(1);
  Str255 base{};
  ExportBaseName(base);
  FileSpec spec;
  if (!GetExportFile(base, ".txt", spec)) {
    if (gWindow) ActivateMainWindow();
    return;
  }
  // gTeacherWeb is set only while the writer runs.
  gTeacherWeb = 1;
  WriteExport(spec);
  gTeacherWeb = 0;
}

// ---- XML exports for the school services ---------------------------------------------

namespace {

// The steps the XML exports share: the ID warning, the service's dialog, a ".xml" file
// chosen by the teacher, then the writer.
void ExportXML(const char* service, bool (*dialog)(), bool (*writer)(const FileSpec&)) {
  StartExport();
  IDWarning((std::string("One or more students in this class do not have an ID. These "
                         "students will not be exported to ") +
             service + ".")
                .c_str());
  FileSpec spec;
  Str255 base{};
  ExportBaseName(base);
  // The service's dialog runs before the file chooser, and a cancel in either skips the writer.
  // The window is reactivated either way.
  if (dialog() && GetExportFile(base, ".xml", spec)) writer(spec);
  if (gWindow) ActivateMainWindow();
}

}  // namespace

void DoExportToBasmati() {
  // The service name only fills in the ID warning; the dialog and the writer are the Basmati ones.
  ExportXML("Online Grades", DoExportToBasmatiDialog, ExportClassBasmati);
}

void DoExportToSchoolCtr() {
  ExportXML("School Center", DoExportToSchoolCtrDialog, ExportClassSchoolCtr);
}

// SchoolFusion reads the Basmati file.
void DoExportToSchoolFusion() {
  ExportXML("SchoolFusion", DoExportToSchoolFusionDialog, ExportClassBasmati);
}

// ---- Upload hand-offs ------------------------------------------------------------------

void DoExportToLorvex() {
  StartExport();
  // Without the framework nothing else is asked, not even to save the class.
  if (!FrameworkAvailable()) {
    Alert(kStopAlert, "Unable to Export to Lorvex",
          std::string("Export to Lorvex needs the vexokit library (") + kFrameworkLibrary +
              "), which is missing or lacks its upload functions.");
  } else if (LorvexAddressIsSet() &&
             RequireSavedClass("This class has not yet been saved. You must save it before "
                               "exporting to Lorvex.")) {
    IDWarning("One or more students in this class do not have an ID. These students will "
              "not be exported to Lorvex.");
    FileSpec spec;
    // A file that failed is never sent: a partial file would upload wrong grades.
    if (DoExportToLorvexDialog() && ExportClassLorvex(spec)) SendToLorvex("es_rpt_01", spec);
  }
  if (gWindow) ActivateMainWindow();
}

void DoExportToSchoolSpeak() {
  StartExport();
  if (RequireSavedClass("This class has not yet been saved. You must save it before "
                        "exporting to SchoolSpeak.")) {
    IDWarning("One or more students in this class do not have an ID. These students will "
              "not be exported to SchoolSpeak.");
    FileSpec spec;
    // As in DoExportToLorvex, the send runs only after the dialog is confirmed and the export
    // writer succeeds.
    if (DoExportToSchoolSpeakDialog() && ExportClassSchoolSpeak(spec)) SendToSchoolSpeak(spec);
  }
  if (gWindow) ActivateMainWindow();
}

void DoImportCmd() {
  if (!gWindow || !CloseEditor(true)) return;
  // Undo is cleared before the dialog, so even a cancelled import leaves nothing to undo.
  CantUndo();
  InitCursor();
  if (!DoImportDialog()) return;
  FileSpec spec;
  bool stationery = false;
  if (GetOpenFile(kTextFilter, &spec, &stationery)) {
    // The watch cursor stays on during the import until FinishImport calls InitCursor.
    SetThemeCursor(kThemeWatchCursor);
    ImportClass(spec);
    FinishImport();
  } else {
    // A cancelled file choice still recounts scores and marks the window for redraw, but shows no
    // import errors.
    CountScores();
    ForceUpdate();
  }
  AdjustMenus();
}

void OpenRosterFile(const FileSpec& spec) {
  // The open class is closed first; if it is still open, the close was cancelled and the roster is
  // not imported.
  if (gWindow) {
    DoCloseCmd();
    if (gWindow) return;
  }
  NewClass();
  CantUndo();
  MakeNewDocument();
  MakeNewWindow(PStr("untitled"));
  // The new class has no path and starts unchanged, so it is not tied to the roster file.
  gFileSpec.path.clear();
  SetChanged(0);
  ResetImportOptions();
  gImportingRoster = 1;
  // Set after ResetImportOptions so that the roster import takes IDs and names in format 1.
  gImportIDs = gImportNames = 1;
  gImportFormat = 1;
  SetThemeCursor(kThemeWatchCursor);
  ImportClass(spec);
  FinishImport();
  ScrollGrid(true);
  AdjustMenus();
}

// ---- E-mail commands -----------------------------------------------------------------

namespace {

// The editor closed and a mail server known (asked for when neither it nor the teacher's
// address is set); false while the editor stays open.
bool PrepareEmail() {
  CloseEdit(1);
  if (gEditHandle) return false;
  // The server dialog appears only when both the server and the address are empty. Its outcome is
  // not checked, so the e-mail command continues either way.
  if (gEmailData.server.empty() && gEmailData.address.empty()) {
    InitCursor();
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("No email server information"),
                   PStr("You must set up your email server and teacher email address before "
                        "emailing reports."));
    DoServerDialog();
  }
  return true;
}

void NoAddressesAlert(const char* text) {
  InitCursor();
  ShowModelAlert(kNoteAlert, kAlertOK, PStr("No student email addresses"), PStr(text));
}

}  // namespace

void HandleEmailReportsChoice(int16_t item) {
  // Maps menu items 1 to 4 onto report kinds; for example, item 2 sends summaries. Other item
  // numbers are ignored.
  static const int16_t kKinds[] = {kStudentScoresView, kStudentSummaryView,
                                   kStudentAttendanceView, kMissingAssignmentsView};
  if (item >= 1 && item <= 4) DoEmailReports(kKinds[item - 1]);
}

void DoEmailReports(int16_t kind) {
  if (!PrepareEmail()) return;
  const int16_t n = NumStudents();
  int reachable = 0;
  // A student counts only with both a name and an address; the loop also stops at kMaxStudents.
  for (int16_t s = 0; s < n && s < kMaxStudents; s++)
    if (!gStudents[s].name.empty() && StudentHasAddress(s)) reachable++;
  if (reachable == 0) {
    NoAddressesAlert("No student in this class has an email address. You must enter email "
                     "addresses for students before emailing reports.");
    return;
  }
  // -1 is passed where DoEmailSingleReport passes a student index.
  DoSendEmailDialog(-1, kind);
  if (gWindow) ActivateMainWindow();
}

void DoEmailSingleReport(int16_t student, int16_t kind) {
  // The range check comes before PrepareEmail, so an out-of-range student leaves the editor
  // untouched.
  if (student < 0 || student >= kMaxStudents || !PrepareEmail()) return;
  if (!StudentHasAddress(student)) {
    NoAddressesAlert("This student does not have an email address. You must enter an email "
                     "address for this student before emailing reports.");
    return;
  }
  DoSendEmailDialog(student, kind);
  if (gWindow) ActivateMainWindow();
}

// Resizes the student menu to NumStudents items, keeping at least one, then names them in order.
// For example, 30 items and 25 students lose the last 5, then items 1 to 25 are renamed. With no
// students, one placeholder item stays unnamed.
void AdjustEmailMenu() {
  MenuRef menu = GetMenuHandle(kStudentListMenu);
  if (!menu) return;
  const int n = std::max<int>(1, NumStudents());
  while (CountMenuItems(menu) > n) DeleteMenuItem(menu, CountMenuItems(menu));
  while (CountMenuItems(menu) < n) AppendMenuItemText(menu, PStr("student"));
  for (int s = 0; s < NumStudents(); s++)
    SetMenuItemText(menu, static_cast<int16_t>(s + 1), gStudents[s].name);
}

void DoEmailCmd() {
  if (!gWindow || NumStudents() == 0) return;
  AdjustEmailMenu();
  SetUndoEmailData();
  // In a student report the student of the page shown, else the selected one.
  const long s = VScrollValue() + 1;
  const long h = std::max<long>(1, PageHeight());
  long student = 0;
  switch (gCurrView) {
    case kStudentAttendanceView: student = (s * 2 / h) / std::max<int>(1, PagesPerAttendance()); break;
    case kStudentSummaryView: student = s * 2 / h; break;
    // For example, a scroll value of 1499 with a page height of 1000 gives 1500 * 2 / 1000 = 3,
    // and with 2 pages per student that is student 1.
    case kStudentScoresView: student = (s * 2 / h) / std::max<int>(1, PagesPerStudent()); break;
    default:
      if (gSelStudent != kNone) {
        student = gSelStudent;
      } else {
        // With no selection the cell editor is closed; if it stays open the command stops, and
        // otherwise student 0 is used.
        CloseEdit(1);
        if (gEditHandle) return;
      }
      break;
  }
  // Keeps a page past the last student, or any computed index, within 0 to NumStudents - 1.
  student = std::clamp<long>(student, 0, NumStudents() - 1);
  DoEmailDialog(static_cast<int16_t>(student));
}

void ExportSingleStudent(int16_t s) {
  // Cleared before any early return, so an abandoned export never leaves names switched on.
  gShowStudentName = 0;
  if (s < 0 || s >= kMaxStudents || gStudents[s].name.empty()) return;
  Str255 last{}, first{};
  GetLastName(gStudents[s].name, last);
  GetFirstName(gStudents[s].name, first);
  // The suggested name is Last-First, made web-safe by MakeWebName, then given .html; for example,
  // Smith and Ann become Smith-Ann before MakeWebName.
  Str255 suggested = last;
  AppendC(suggested, "-");
  Append(suggested, first);
  MakeWebName(suggested);
  AppendC(suggested, ".html");
  FileSpec file;
  bool replacing = false;
  InitCursor();
  if (!GetExportFile(suggested, &file, &replacing)) return;
  Str255 chosen{};
  GetFileName(file, chosen);
  if (chosen.length() > 0 && chosen[1] == '.') {
    Alert(kStopAlert, "Illegal file name",
          "This document could not be saved because file names may not begin with a period.");
    return;
  }
  // The page replaces an older file only once it is whole.
  gShowStudentName = 1;
  // Names are shown only while this page is written.
  WriteSingleStudentPage(file, gCurrView, s);
  gShowStudentName = 0;
}

// Asks about student names, picks a folder and writes the multiple-class site behind a progress
// window. Unlike the other exports, it does not reactivate the main window afterward.
void ExportMultipleReport() {
  gShowStudentName = 0;
  InitCursor();
  const int16_t answer =
      ShowModelAlert(kNoteAlert, kAlertYesNo, PStr("Export to Web"),
                     PStr("Many schools do not allow student names on web pages. Do you want "
                          "to include student names on your student web pages?"));
  // Only an answer of 1 turns student names on, and every exit below turns them off again.
  if (answer == 1) gShowStudentName = 1;
  FileSpec folder;
  if (!PickFolder(&folder)) {
    gShowStudentName = 0;
    return;
  }
  UpdateWindow();
  ShowExportProgress(PStr(""), true);
  WriteMultipleSite(folder.path, true);
  HideExportProgress(true);
  gShowStudentName = 0;
}
