/*
 * Runs the import, text-export and HTML-export option dialogs, and the export and email progress
 * windows. The option dialogs copy global flag bytes into check boxes and keep the count of
 * checked boxes in gItemsChecked, so OK is enabled only while at least one box is on. They run a
 * shared modal loop whose OK check also calls ValidImport or ValidExport, and they copy the boxes
 * back only on OK. The HTML dialog instead picks one of two presets, which GetExportHTMLItems
 * writes into the export flags. The progress functions advance gProgress as the bar's value, and
 * gMultiple decides which hide call may close the export window.
 */
#include "marktally/shell/dialogs/exchange_dialogs.h"

#include <algorithm>
#include <initializer_list>

#include "marktally/common/platform.h"
#include "marktally/model/grading.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/export_buffer.h"
#include "marktally/reports/text_import.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/window.h"

// Number of boxes checked in the open dialog. The send-email dialog uses it too.
int16_t gItemsChecked = 0;
// Next value for the progress bar. ShowProgress resets it and StepProgress advances it.
uint16_t gProgress = 0;
// Set by ShowExportProgress with multiple and cleared by HideExportProgress with multiple. While
// it is 1, HideExportProgress without multiple does nothing.
uint8_t gMultiple = 0;

namespace {

enum : DialogItemIndex { kOK = 1, kCancel = 2 };

// HTML export items: each button's description chooses it too.
enum : DialogItemIndex { kGradesPageItem = 3, kWebSiteItem = 5 };

// Import dialog items.
enum : DialogItemIndex {
  kImportIDsItem = 3,
  kImportNamesItem = 4,
  kImportCommentsItem = 5,
  kImportDatesItem = 6,
  kImportAssignmentsItem = 7,
  kImportCategoriesItem = 8,
  kImportPointsItem = 9,
  kImportScoresItem = 10,
  kImportCodesItem = 11,
  kImportFormatItem = 15,
  kImportEmailsItem = 16,
};

// Text export items: the boxes 3..26 in the order of their flags, then the format.
enum : DialogItemIndex {
  kFirstExportBox = 3,
  kExportEmailsItem = 10,
  kExportDatesItem = 11,
  kExportAssignmentsItem = 12,
  kExportCategoriesItem = 13,
  kExportPointsItem = 14,
  kExportScoresItem = 15,
  kExamPctItem = 16,
  kExamGradeItem = 17,
  kTermPctItem = 18,
  kTermGradeItem = 19,
  kSemePctItem = 20,
  kSemeGradeItem = 21,
  kYearPctItem = 22,
  kYearGradeItem = 23,
  kExportCodesItem = 26,
  kLastExportBox = 26,
  kExportFormatItem = 27,
};

// Indexed by item minus kImportIDsItem for items 3 to 11. The email flag is kept apart because its
// item, 16, does not follow these.
uint8_t* const kImportFlags[] = {&gImportIDs,    &gImportNames,      &gImportComments,
                                 &gImportDates,  &gImportAssignments, &gImportCategories,
                                 &gImportPoints, &gImportScores,      &gImportCodes};
// The same ten boxes are listed again where DoImportDialog calls RunOptionsDialog.
constexpr DialogItemIndex kImportBoxes[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, kImportEmailsItem};

// One byte per box from 3 to 26, indexed by item minus kFirstExportBox. For example,
// kExportEmailsItem (10) gives index 7, which is gExportEmails.
uint8_t* const kExportFlags[] = {
    &gExportSchool,     &gExportSubject,    &gExportTerm,       &gExportTeacher,
    &gExportIDs,        &gExportNames,      &gExportComments,   &gExportEmails,
    &gExportDates,      &gExportAssignments, &gExportCategories, &gExportPoints,
    &gExportScores,     &gExportExamPcts,   &gExportExamGrades, &gExportTermPcts,
    &gExportTermGrades, &gExportSemePcts,   &gExportSemeGrades, &gExportYearPcts,
    &gExportYearGrades, &gExportTardies,    &gExportAbsences,   &gExportCodes};

uint8_t* ImportFlag(DialogItemIndex item) {
  // For example, item 10 gives index 7, which is gImportScores.
  return item == kImportEmailsItem ? &gImportEmails : kImportFlags[item - kImportIDsItem];
}

bool Box(DialogRef dialog, DialogItemIndex item) { return GetCheckBox(dialog, item); }

void EnableOK(DialogRef dialog) {
  if (gItemsChecked > 0)
    ControlOn(dialog, kOK);
  else
    ControlOff(dialog, kOK);
}

// A click on a box flips it; OK is there only while some box is checked.
void FlipBox(DialogRef dialog, DialogItemIndex item) {
  // The count stays right only if gItemsChecked started equal to the checked boxes; each dialog's
  // set-up counts them before the loop.
  FlipCheckBox(dialog, item);
  const bool on = GetCheckBox(dialog, item);
  gItemsChecked = static_cast<int16_t>(gItemsChecked + (on ? 1 : -1));
  EnableOK(dialog);
}

void RequestRedraw() {
  // Nothing to redraw without a window.
  if (gWindow) ForceUpdate();
}

// The modal loop both option dialogs share: boxes flip, OK asks the check.
bool RunOptionsDialog(DialogRef dialog, std::initializer_list<DialogItemIndex> boxes,
                      bool (*valid)()) {
  ModalLoop loop;
  loop.onItem = [dialog, boxes](DialogItemIndex item) {
    // Items not in the list get no handling here.
    for (DialogItemIndex box : boxes)
      if (item == box) FlipBox(dialog, item);
  };
  // The count is tested first, so the dialog's own check runs only while a box is on.
  loop.valid = [valid] { return gItemsChecked > 0 && valid(); };
  return RunModal(dialog, loop);
}

// Indexed by the number of terms minus one, for 2 to 4 terms. For example, 2 terms gives
// "Semester"; any other count uses "Term".
const char* const kTermWords[] = {"Term", "Semester", "Trimester", "Quarter"};

bool SemesterApplies() {
  // True for the 2nd and 4th of four terms (lastTerm 3), and for the 3rd and 6th of six terms
  // (lastTerm 5).
  const int t = gCurrentTerm;
  return (gClass.lastTerm == 3 && (t == 1 || t == 3)) ||
         (gClass.lastTerm == 5 && (t == 2 || t == 5));
}

}  // namespace

// ---- Import --------------------------------------------------------------------------

bool DoImportDialog() {
  InitCursor();
  DialogRef d = gImportDialog;
  // The count is rebuilt from the flags on each showing.
  gItemsChecked = 0;
  for (DialogItemIndex item : kImportBoxes) {
    const uint8_t on = *ImportFlag(item) ? 1 : 0;
    SetCheckBox(d, item, on);
    gItemsChecked = static_cast<int16_t>(gItemsChecked + on);
  }
  // The format pop-up shows 2 only for format 2; anything else shows 1.
  SetItemValue(d, kImportFormatItem, gImportFormat == 2 ? 2 : 1);
  EnableOK(d);
  if (!RunOptionsDialog(d, {3, 4, 5, 6, 7, 8, 9, 10, 11, kImportEmailsItem}, ValidImport))
    return false;
  // Reached only on OK, so a cancel leaves the import flags as they were.
  for (DialogItemIndex item : kImportBoxes) *ImportFlag(item) = Box(d, item) ? 1 : 0;
  gImportFormat = static_cast<uint16_t>(ItemValue(d, kImportFormatItem, 1) == 2 ? 2 : 1);
  RequestRedraw();
  return true;
}

bool ValidImport() {
  DialogRef d = gImportDialog;
  // Dates, categories and points count as assignment data together with assignments.
  const bool assignments = Box(d, kImportDatesItem) || Box(d, kImportAssignmentsItem) ||
                           Box(d, kImportCategoriesItem) || Box(d, kImportPointsItem);
  const bool scores = Box(d, kImportScoresItem);
  const bool codes = Box(d, kImportCodesItem);
  const bool emails = Box(d, kImportEmailsItem);
  // For example, scores with codes is refused here, and scores alone is refused by the last rule.
  // IDs, names and emails together pass.
  if (codes && (scores || assignments))
    return RefuseItem(nullptr, "Unable to import assignments and attendance",
                  "You may not import assignments, scores, and attendance codes at the same "
                  "time.");
  if (emails && (scores || assignments))
    return RefuseItem(nullptr, "Unable to import assignments and email addresses",
                  "You may not import assignments, scores, and email addresses at the same "
                  "time.");
  if (emails && codes)
    return RefuseItem(nullptr, "Unable to import attendance and email addresses",
                  "You may not import attendance codes and email addresses at the same time.");
  if (scores && !assignments)
    return RefuseItem(nullptr, "Unable to import scores",
                  "You may not import scores without also importing assignments.");
  return true;
}

// ---- Text export ---------------------------------------------------------------------

bool DoExportToTextDialog() {
  InitCursor();
  DialogRef d = gExportTextDialog;
  // For example, lastTerm 3 gives 4 terms, so the titles read "Quarter percents" and "Quarter
  // grades".
  const int terms = gClass.lastTerm + 1;
  const char* word = terms >= 2 && terms <= 4 ? kTermWords[terms - 1] : kTermWords[0];
  Str255 title = PStr(word);
  AppendC(title, " percents");
  SetItemTitle(d, kTermPctItem, title);
  title = PStr(word);
  AppendC(title, " grades");
  SetItemTitle(d, kTermGradeItem, title);

  // Each showing first enables all grade boxes (16 to 23), then dims the ones that do not apply.
  for (DialogItemIndex item = kExamPctItem; item <= kYearGradeItem; item++) ControlOn(d, item);
  // Clearing the flags as well makes the dimmed boxes show unchecked below and leaves them out of
  // gItemsChecked, so this must run before the counting loop.
  auto off = [d](DialogItemIndex percent, DialogItemIndex grade) {
    ControlOff(d, percent);
    ControlOff(d, grade);
    *kExportFlags[percent - kFirstExportBox] = 0;
    *kExportFlags[grade - kFirstExportBox] = 0;
  };
  if (!ExamContributes(static_cast<int16_t>(gCurrentTerm))) off(kExamPctItem, kExamGradeItem);
  if (!SemesterApplies()) off(kSemePctItem, kSemeGradeItem);
  // Year boxes apply only at the last term of a class with more than one term.
  if (!(gClass.lastTerm > 0 && gCurrentTerm == gClass.lastTerm)) off(kYearPctItem, kYearGradeItem);

  gItemsChecked = 0;
  for (DialogItemIndex item = kFirstExportBox; item <= kLastExportBox; item++) {
    const uint8_t on = *kExportFlags[item - kFirstExportBox] ? 1 : 0;
    SetCheckBox(d, item, on);
    gItemsChecked = static_cast<int16_t>(gItemsChecked + on);
  }
  SetItemValue(d, kExportFormatItem,
                gExportFormat >= 1 && gExportFormat <= 3 ? static_cast<int16_t>(gExportFormat)
                                                         : 1);
  EnableOK(d);
  if (!RunOptionsDialog(d, {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                            15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
                        ValidExport))
    return false;
  // Marks this as a text export; GetExportHTMLItems sets it to 1.
  gExportHTML = 0;
  for (DialogItemIndex item = kFirstExportBox; item <= kLastExportBox; item++)
    *kExportFlags[item - kFirstExportBox] = Box(d, item) ? 1 : 0;
  // Without letter grades, the grade flags are cleared whatever the boxes said.
  if (!(gClass.flags & kLetterGrades))
    gExportExamGrades = gExportTermGrades = gExportSemeGrades = gExportYearGrades = 0;
  const int16_t format = ItemValue(d, kExportFormatItem, 1);
  SetExportFormat(static_cast<uint16_t>(format >= 1 && format <= 3 ? format : 1));
  RequestRedraw();
  return true;
}

bool DoExportToHTMLDialog() {
  InitCursor();
  DialogRef d = gExportHTMLDialog;
  // Every showing offers the web site first.
  SetRadioButton(d, kGradesPageItem, 0);
  SetRadioButton(d, kWebSiteItem, 1);
  ModalLoop loop;
  loop.onItem = [d](DialogItemIndex item) {
    // The item after each button is its description, and clicking it picks the button too.
    const bool grades = item == kGradesPageItem || item == kGradesPageItem + 1;
    const bool site = item == kWebSiteItem || item == kWebSiteItem + 1;
    if (grades || site) {
      SetRadioButton(d, kGradesPageItem, grades ? 1 : 0);
      SetRadioButton(d, kWebSiteItem, site ? 1 : 0);
    }
  };
  if (!RunModal(d, loop)) return false;
  // The chosen button picks the preset. Only on OK does the preset reach the export flags.
  GetExportHTMLItems(GetRadioButton(d, kGradesPageItem));
  RequestRedraw();
  return true;
}

void GetExportHTMLItems(bool gradesPage) {
  // Fills the export flags for one of two HTML presets. Tardies, absences and the exam, semester
  // and year columns are cleared first; flags not named here (school, subject, term and the like)
  // keep their values. The attendance columns follow bit 0x0040 of gReportOptions in both presets.
  const uint16_t o = gReportOptions;
  const bool attendance = (o & 0x0040) != 0;
  gExportHTML = 1;
  gExportTardies = gExportAbsences = 0;
  gExportExamPcts = gExportExamGrades = gExportSemePcts = gExportSemeGrades = 0;
  gExportYearPcts = gExportYearGrades = 0;
  if (gradesPage) {
    // Grades page: IDs without names, term percents and grades, and no assignment columns.
    gExportIDs = 1;
    gExportNames = 0;
    gExportAssignments = gExportCategories = gExportPoints = gExportScores = 0;
    gExportTermPcts = gExportTermGrades = 1;
    gExportTardies = gExportAbsences = attendance ? 1 : 0;
    if (ExamContributes(static_cast<int16_t>(gCurrentTerm)))
      gExportExamPcts = gExportExamGrades = 1;
    // The semester and year columns also need their own report-option bits, besides applying to
    // the current term.
    if ((o & 0x0002) && SemesterApplies()) gExportSemePcts = gExportSemeGrades = 1;
    if ((o & 0x0001) && static_cast<int>(gCurrentTerm) == gClass.lastTerm)
      gExportYearPcts = gExportYearGrades = 1;
  } else {
    // Web site: the assignment columns with neither IDs nor names.
    gExportIDs = gExportNames = 0;
    gExportAssignments = gExportCategories = gExportPoints = gExportScores = 1;
    gExportTardies = gExportAbsences = attendance ? 1 : 0;
  }
}

bool ValidExport() {
  DialogRef d = gExportTextDialog;
  // Grades need letter grades to be defined. Assignment data counts dates, assignments,
  // categories, points and scores.
  const bool grades = Box(d, kExamGradeItem) || Box(d, kTermGradeItem) ||
                      Box(d, kSemeGradeItem) || Box(d, kYearGradeItem);
  const bool assignments = Box(d, kExportDatesItem) || Box(d, kExportAssignmentsItem) ||
                           Box(d, kExportCategoriesItem) || Box(d, kExportPointsItem) ||
                           Box(d, kExportScoresItem);
  const bool codes = Box(d, kExportCodesItem);
  const bool emails = Box(d, kExportEmailsItem);
  if (grades && !(gClass.flags & kLetterGrades))
    return RefuseItem(nullptr, "Unable to export grades",
                  "You may not export letter grades because there are no letter grades "
                  "defined.");
  // Emails with assignment data are refused here only when codes are off. With codes on, the next
  // rule catches them, so codes, scores and emails together get the attendance message.
  if (!codes && emails && assignments)
    return RefuseItem(nullptr, "Unable to export assignments and codes",
                  "You may not export email addresses with assignments or scores.");
  if (codes && assignments)
    return RefuseItem(nullptr, "Unable to export assignments and codes",
                  "You may not export assignments, scores, and attendance at the same time.");
  if (codes && emails)
    return RefuseItem(nullptr, "Unable to export attendance codes",
                  "You may not export email addresses with attendance codes.");
  return true;
}

// ---- Progress windows ----------------------------------------------------------------

namespace {

enum : DialogItemIndex { kBarItem = 1, kProgressTextItem = 2 };

ControlRef Bar(DialogRef dialog) { return ItemControl(dialog, kBarItem); }

// The text control is drawn at once, without waiting for an update.
void ShowProgressLine(DialogRef dialog, ConstStringPtr line) {
  SetStaticText(dialog, kProgressTextItem, line);
  if (ControlRef textItem = ItemControl(dialog, kProgressTextItem)) Draw1Control(textItem);
}

// The bar shows gProgress before it is advanced, so the first step shows 0.
void StepProgress(DialogRef dialog, const char* prefix, ConstStringPtr text) {
  Str255 line = PStr(prefix);
  Append(line, text);
  ShowProgressLine(dialog, line);
  if (ControlRef bar = Bar(dialog)) {
    SetControlValue(bar, static_cast<int16_t>(gProgress));
    gProgress++;
    Draw1Control(bar);
  }
  // The only time other programs and the window system get during a long run.
  EventRecord event{};
  WaitNextEvent(0, &event, 2, nullptr);
}

// The first step runs before the dialog opens, so the bar starts at 0 with gProgress at 1. maximum
// is the number of steps, for example the class's student count.
void ShowProgress(DialogRef dialog, const char* prefix, ConstStringPtr text, int16_t maximum) {
  Str255 line = PStr(prefix);
  Append(line, text);
  SetStaticText(dialog, kProgressTextItem, line);
  if (ControlRef bar = Bar(dialog)) {
    SetControlMinimum(bar, 0);
    SetControlMaximum(bar, maximum);
  }
  gProgress = 0;
  StepProgress(dialog, prefix, text);
  OpenModal(dialog);
  DrawDialog(dialog);
}

const char kExporting[] = "Exporting ";
const char kEmailing[] = "Emailing report for ";

}  // namespace

void ShowExportProgress(ConstStringPtr text, bool multiple) {
  // In multiple mode, only the flag is set and no window is shown here.
  if (multiple) {
    gMultiple = 1;
    return;
  }
  ShowProgress(gExportProgressDialog, kExporting, text, NumStudents());
}

void NextExportProgress(ConstStringPtr text) {
  StepProgress(gExportProgressDialog, kExporting, text);
}

void HideExportProgress(bool multiple) {
  // Hides only when the mode matches the flag. For example, with gMultiple set, a call without
  // multiple returns at once.
  if ((multiple ? 1 : 0) != gMultiple) return;
  HideDialog(gExportProgressDialog);
  if (multiple) gMultiple = 0;
}

// Shows done out of total in thousandths, with done capped at total. For example, 3 of 8 gives 3 *
// 1000 / 8 = 375. A total of 0 shows the line but leaves the bar alone.
void SetExportProgress(ConstStringPtr line, uint64_t done, uint64_t total) {
  DialogRef dialog = gExportProgressDialog;
  ShowProgressLine(dialog, line);
  ControlRef bar = Bar(dialog);
  if (!bar || total == 0) return;
  constexpr int16_t kSteps = 1000;
  SetControlMinimum(bar, 0);
  SetControlMaximum(bar, kSteps);
  SetControlValue(bar, static_cast<int16_t>(std::min<uint64_t>(done, total) * kSteps / total));
  Draw1Control(bar);
}

void ShowEmailProgress(ConstStringPtr text) {
  ShowProgress(gEmailProgressDialog, kEmailing, text, NumStudents());
}

void ShowEmailOneProgress(ConstStringPtr text) {
  // A single report uses a two-step bar.
  ShowProgress(gEmailProgressDialog, kEmailing, text, 2);
}

void NextEmailProgress(ConstStringPtr text) {
  StepProgress(gEmailProgressDialog, kEmailing, text);
}

void HideEmailProgress() { HideDialog(gEmailProgressDialog); }
