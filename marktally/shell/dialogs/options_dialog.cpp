/*
 * Runs the tabbed class options dialog, whose six panels edit a working copy of the class settings
 * kept in the gNew globals. CopyOptions fills the copy, taking grading and categories from the
 * current term only. Each tab change goes through ClosePanel, which validates the shown panel and
 * stores its fields into the copy. ShowPanel then swaps in the next panel's items and its Setup
 * function fills them. OK validates the last panel through the same path. Only then does
 * SaveOptions move the copy into the live class globals, shifting attendance marks when the first
 * term's start moves. Cancel leaves the live settings untouched.
 */
#include "marktally/shell/dialogs/options_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/commands/view_commands.h"
#include "marktally/toolbox/alerts.h"

// Made by SetupOptions and disposed by CleanupOptions. While it is null, DoOptionsDialog does
// nothing.
DialogRef gOptionsDialog = nullptr;
// The panel shown, or 0 before any is shown; ClosePanel has nothing to check at 0.
int16_t gPanel = 0;
// The terms pop-up item last applied, so picking it again changes nothing. It is 0 while a
// five-term class is shown.
int16_t gTermsPopUpItem = 0;

// The working copy of the class, written to gClass only by SaveOptions.
ClassRecord gNewClass{};
// Grading method of the current term: 1 is weighted, anything else total points.
uint16_t gNewGrading = 0;
AttendanceGradeRecord gNewAttendGrade{};
CategoryRecord gNewCategories[kMaxCategories]{};
uint8_t gNewSchoolWeek[7]{};
Str21 gNewTermNames[kMaxTerms]{};
TermDatesRecord gNewTermDates[kMaxTerms]{};
Str4 gNewLetterGrades[kMaxLetterGrades]{};
SpecialScoreRecord gNewScores[kMaxSpecialScores]{};
CodeRecord gNewCodes[kMaxCodes]{};
uint16_t gNewCutoffs[kMaxCutoffs]{};

namespace {

// OK, Cancel and the tab control stay fixed; each panel's items are appended after them.
enum : DialogItemIndex { kOK = 1, kCancel = 2, kTabs = 3, kFixedItems = 3 };

// School year.
enum : DialogItemIndex { kTermsPopUp = 4, kFirstTermName = 5, kFirstDash = 23, kMonday = 30 };
// Categories.
enum : DialogItemIndex {
  // Category k has its name at item 4 + 2k and its weight at 5 + 2k, with its drop pop-up at 34 +
  // k.
  kFirstCategory = 4,
  kExtraCreditName = 24,
  kExtraCreditWeight = 25,
  kWeighted = 27,
  kTotalPoints = 28,
  kFirstDrop = 34,
};
// Grading.
enum : DialogItemIndex { kExamPercent = 6, kTermScope = 8, kWholePercent = 11, kTenths = 12 };
// Letter grades.
enum : DialogItemIndex {
  kFirstPair = 4,
  kFailingGrade = 28,
  kZeroPercent = 29,
  kStandard = 36,
  kPassFail = 37,
  kOSU = 38,
  kLettersAndPercents = 40,
  kPercentsOnly = 41,
  kLettersOnly = 42,
};
// Special scores and attendance.
enum : DialogItemIndex {
  // The special-scores and attendance panels share these items: row k has its name at 4 + k and
  // its kind pop-up at 12 + k.
  kFirstName = 4,
  kFirstKind = 12,
  kAttendanceGrade = 24,
  kAllowed = 28,
  kPercentOff = 29,
  kTardies = 30,
};

constexpr int kPairs = 12;
constexpr uint16_t kNotValid = 0xFFFD;  // what the number parsers answer for a bad text
// Dates are held in seconds; this turns a difference into days.
constexpr int64_t kDay = 86400;
// Cap on the sum of dropped scores over all categories.
constexpr int kMaxTotalDrops = 12;
constexpr int kMaxTardies = 255;  // the byte of the attendance-grade flags that holds it

DialogItemIndex I(int item) { return static_cast<DialogItemIndex>(item); }

// Indexed by tab, 1 to 6; entry 0 is unused.
const int16_t kPanelOfTab[7] = {0,
                                kSchoolYearPanel,
                                kCategoriesPanel,
                                kGradingPanel,
                                kCutoffsPanel,
                                kScoresPanel,
                                kAttendancePanel};

int16_t TabOfPanel(int16_t panel) {
  // A panel not in the table maps to tab 1.
  for (int16_t tab = 1; tab <= 6; tab++)
    if (kPanelOfTab[tab] == panel) return tab;
  return 1;
}

int16_t Value(DialogItemIndex item) { return ItemValue(gOptionsDialog, item); }
void SetValue(DialogItemIndex item, int v) { SetItemValue(gOptionsDialog, item, S16(v)); }

// Kept inside 0 to kMaxTerms - 1, so loops over terms stay inside the term arrays.
int WorkingLastTerm() { return std::clamp<int>(gNewClass.lastTerm, 0, kMaxTerms - 1); }

// The terms pop-up offers 1, 2, 3, 4 and 6 terms.
int16_t TermsItemFor(int lastTerm) { return S16(lastTerm <= 3 ? lastTerm + 1 : 5); }
// Item 5, and any item outside 1 to 4, gives last term 5. A five-term class (last term 4)
// therefore shows item 5.
int16_t LastTermFor(int item) { return S16(item >= 1 && item <= 4 ? item - 1 : 5); }

void Text(DialogItemIndex item, Str255& text) { GetEditText(gOptionsDialog, item, text); }
void Stripped(DialogItemIndex item, Str255& text) {
  Str255 raw{};
  Text(item, raw);
  StripBlanks(raw, text);
}
void Put(DialogItemIndex item, ConstStringPtr text) { SetEditText(gOptionsDialog, item, text); }
void PutC(DialogItemIndex item, const char* text) { Put(item, PStr(text)); }
// The value is in tenths in both forms; callers multiply whole numbers by 10 first. decimal picks
// DecimalToString, which shows the tenth, over ValueToString.
void PutNumber(DialogItemIndex item, int32_t tenths, bool decimal) {
  Str255 text{};
  if (decimal)
    DecimalToString(tenths, text);
  else
    ValueToString(tenths, text);
  Put(item, text);
}
void Dim(DialogItemIndex item, bool dimmed) {
  if (dimmed)
    ControlOff(gOptionsDialog, item);
  else
    ControlOn(gOptionsDialog, item);
}

// A stop alert that refuses a field, with the focus back on it (0: no field).
bool Refuse(const char* message, const char* explanation, DialogItemIndex focus) {
  return RefuseItem(gOptionsDialog, message, explanation, focus);
}

void Warn(const char* message, const char* explanation) {
  // Only warns: callers go on and the panel still closes.
  Alert(kCautionAlert, message, explanation);
}

void Redraw() { DrawDialog(gOptionsDialog); }

// Whole numbers: digits only, empty counting as 0; kNotValid above the limit.
uint16_t WholeNumber(DialogItemIndex item, uint16_t limit) {
  Str255 text{};
  Text(item, text);
  uint16_t value = 0;
  StringToPoints(text, limit, value);
  return value;
}

// Decimals in tenths, blank counting as 0; kNotValid above the limit or not a number.
uint16_t Decimal(DialogItemIndex item, int16_t limit) {
  Str255 text{};
  Text(item, text);
  uint16_t value = 0;
  StringToPercent(text, limit, value);
  // A blank field, read as kNone, becomes 0.
  return value == kNone ? 0 : value;
}

bool IsBlank(DialogItemIndex item) {
  Str255 text{};
  Stripped(item, text);
  return text.empty();
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The shapes the score parsers read as numbers, percents and ratios, whatever their
// size: a name the parsers would refuse only for being too large ("4000") still reads
// as a number to the teacher.
bool NumberShape(const unsigned char* p, int n) {
  int i = 0;
  while (i < n && IsDigit(p[i])) i++;
  if (i == n) return true;
  if (p[i] != '.' && p[i] != ',') return false;
  for (i++; i < n; i++)
    if (!IsDigit(p[i])) return false;
  return true;
}
// Pascal string: the length is in s[0] and the text starts at s[1].
bool IsNumberText(ConstStringPtr s) { return NumberShape(s + 1, s[0]); }
bool IsPercentText(ConstStringPtr s) {
  const int n = s[0];
  if (n == 0 || s[n] != '%') return false;
  // The last character must be '%', after an optional leading '-'. For example, "-5%" checks "5";
  // a lone "%" checks an empty text and passes.
  const int skip = n >= 2 && s[1] == '-' ? 1 : 0;
  return NumberShape(s + 1 + skip, n - 1 - skip);
}
bool IsRatioText(ConstStringPtr s) {
  const int n = s[0];
  // Needs one '/' and at least one digit after it. Digits before it may be absent: "3/4" and "/4"
  // pass, "3/" fails.
  int i = 1;
  while (i <= n && IsDigit(s[i])) i++;
  if (i > n || s[i] != '/') return false;
  if (++i > n) return false;
  for (; i <= n; i++)
    if (!IsDigit(s[i])) return false;
  return true;
}

// Texts of at most n characters after their blanks are stripped.
template <int N>
void StoreName(DialogItemIndex item, Str<N>& name, int n) {
  Str255 text{};
  Stripped(item, text);
  // Longer text is cut to n characters. For example, a 30-character name with n of 21 keeps its
  // first 21.
  name.setBytes(text.text(), static_cast<size_t>(std::min(text.length(), n)));
}

// ---- Attendance code kinds --------------------------------------------------------
int16_t CodeKindItem(const CodeRecord& code) {
  // Maps a stored code to its pop-up item: value 0 gives 2, kind 2 gives 1, kind 1 with value 5
  // gives 4, and anything else gives 3. SetCodeKind maps back, so a code of kind 2 with value 7 is
  // saved as kind 2 with value 10.
  if (code.value == 0) return 2;
  if (code.kind == 2) return 1;
  if (code.kind == 1 && code.value == 5) return 4;
  return 3;
}
void SetCodeKind(int16_t item, CodeRecord& code) {
  switch (item) {
    case 1: code.kind = 2; code.value = 10; break;
    case 2: code.kind = 1; code.value = 0; break;
    case 4: code.kind = 1; code.value = 5; break;
    default: code.kind = 1; code.value = 10; break;
  }
}

// Terms 0..last shown and editable, the others empty and dimmed.
void ShowTerms(int last) {
  for (int t = 0; t < kMaxTerms; t++) {
    // Term t has its name at item 5 + 3t, with its start and end dates at the next two items and
    // its dash at 23 + t. For example, term 2 uses items 11, 12, 13 and 25.
    const DialogItemIndex name = I(kFirstTermName + 3 * t);
    // Terms outside the year show the year's last day rather than a date of 1904.
    const TermDatesRecord& dates = t <= last ? gNewTermDates[t] : gNewTermDates[last];
    // A hidden term shows the last shown term's end date as both its start and its end.
    SetItemDate(gOptionsDialog, I(name + 1), t <= last ? dates.start : dates.end);
    SetItemDate(gOptionsDialog, I(name + 2), dates.end);
    SetStaticText(gOptionsDialog, I(kFirstDash + t), PStr("-"));
    // Hidden terms lose their names, and their fields are dimmed below.
    if (t > last) PutC(name, "");
    for (DialogItemIndex item : {name, I(name + 1), I(name + 2), I(kFirstDash + t)})
      Dim(item, t > last);
  }
}

}  // namespace

// ---- Set-up and the modal loop --------------------------------------------------------

void SetupOptions() {
  // If the dialog fails to load, gOptionsDialog stays null and DoOptionsDialog returns at once.
  RegisterOptionsLayouts();
  gOptionsDialog = GetNewDialog(kOptionsDialogID, nullptr, nullptr);
  if (!gOptionsDialog) return;
  SetDialogDefaultItem(gOptionsDialog, kOK);
  SetDialogCancelItem(gOptionsDialog, kCancel);
}

void CleanupOptions() {
  if (gOptionsDialog) DisposeDialog(gOptionsDialog);
  gOptionsDialog = nullptr;
  // Resetting the panel keeps a later ClosePanel from checking items of a disposed dialog.
  gPanel = 0;
}

void CopyOptions() {
  // Grading and categories are taken from the current term only, and SaveOptions writes them back
  // to that term.
  const int t = CurrentTermIndex();
  gNewClass = gClass;
  gNewGrading = gGrading[t];
  gNewAttendGrade = gAttendGrade;
  std::copy(gCategories[t], gCategories[t] + kMaxCategories, gNewCategories);
  std::copy(gSchoolWeek, gSchoolWeek + 7, gNewSchoolWeek);
  std::copy(gTermNames, gTermNames + kMaxTerms, gNewTermNames);
  std::copy(gTermDates, gTermDates + kMaxTerms, gNewTermDates);
  std::copy(gLetterGrades, gLetterGrades + kMaxLetterGrades, gNewLetterGrades);
  std::copy(gSpecialScores, gSpecialScores + kMaxSpecialScores, gNewScores);
  std::copy(gCodes, gCodes + kMaxCodes, gNewCodes);
  std::copy(gCutoffs, gCutoffs + kMaxCutoffs, gNewCutoffs);
}

void DoOptionsDialog() {
  // Nothing opens if CloseEditor(false) does not succeed.
  if (!gOptionsDialog || !CloseEditor(false)) return;
  CopyOptions();
  // Remembered so CheckCurrentTerm runs only when OK changed the number of terms.
  const int16_t lastTerm = gClass.lastTerm;
  // No panel yet, so the first ShowPanel has nothing to validate.
  gPanel = 0;
  InitCursor();
  SetValue(kTabs, 1);
  ShowPanel();
  ModalLoop loop;
  // OK validates and stores the shown panel through the same path as a tab change.
  loop.valid = [] { return ClosePanel(); };
  loop.onItem = [](DialogItemIndex item) {
    if (item == kTabs)
      ShowPanel();
    else if (item > kFixedItems)
      HandlePanelClicks(item);
  };
  if (!RunModal(gOptionsDialog, loop)) return;
  // Runs before SaveOptions overwrites the live settings.
  SetUndoOptions();
  SaveOptions();
  SetColumns();
  ForceUpdate();
  if (gClass.lastTerm != lastTerm) CheckCurrentTerm();
}

bool ShowPanel() {
  // The clicked tab is read first because ClosePanel resets the tab control while it checks. If
  // the check fails, the old panel stays.
  const int16_t tab = std::clamp<int16_t>(Value(kTabs), 1, 6);
  if (!ClosePanel()) return false;
  gPanel = kPanelOfTab[tab];
  ClearKeyboardFocus(GetDialogWindow(gOptionsDialog));
  // Removes every item after the fixed three, then appends the new panel's items.
  ShortenDITL(gOptionsDialog, I(CountDITL(gOptionsDialog) - kFixedItems));
  AppendDialogItemList(gOptionsDialog, gPanel, overlayDITL);
  SetupPanel();
  Redraw();
  return true;
}

bool ClosePanel() {
  if (gPanel == 0) return true;
  // While an alert about a bad value is up, the panel shows under its own tab, not
  // under the one clicked; the click takes effect once the panel is valid.
  const int clicked = Value(kTabs);
  if (clicked != TabOfPanel(gPanel)) {
    SetValue(kTabs, TabOfPanel(gPanel));
    Redraw();
  }
  bool valid = true;
  switch (gPanel) {
    case kSchoolYearPanel:
      if ((valid = ValidSchoolYearPanel())) CloseSchoolYearPanel();
      break;
    case kCategoriesPanel:
      if ((valid = ValidCategoriesPanel())) CloseCategoriesPanel();
      break;
    case kGradingPanel:
      if ((valid = ValidGradingPanel())) CloseGradingPanel();
      break;
    case kCutoffsPanel:
      if ((valid = ValidCutoffsPanel())) CloseCutoffsPanel();
      break;
    case kScoresPanel:
      if ((valid = ValidScoresPanel())) CloseScoresPanel();
      break;
    case kAttendancePanel:
      if ((valid = ValidAttendancePanel())) CloseAttendancePanel();
      break;
    default:
      return true;
  }
  // Only a valid panel lets the clicked tab stand; otherwise the tab stays on the panel's own.
  // When OK calls this, clicked is already the panel's tab.
  if (valid) SetValue(kTabs, clicked);
  return valid;
}

void SetupPanel() {
  switch (gPanel) {
    case kSchoolYearPanel: SetupSchoolYearPanel(); break;
    case kCategoriesPanel: SetupCategoriesPanel(); break;
    case kGradingPanel: SetupGradingPanel(); break;
    case kCutoffsPanel: SetupCutoffsPanel(); break;
    case kScoresPanel: SetupScoresPanel(); break;
    case kAttendancePanel: SetupAttendancePanel(); break;
    default: break;
  }
}

void HandlePanelClicks(DialogItemIndex item) {
  // The special-scores panel has no case: its pop-ups keep their values until CloseScoresPanel
  // reads them.
  switch (gPanel) {
    case kSchoolYearPanel: HandleSchoolYearPanel(item); break;
    case kCategoriesPanel: HandleCategoriesPanel(item); break;
    case kGradingPanel: HandleGradingPanel(item); break;
    case kCutoffsPanel: HandleCutoffsPanel(item); break;
    case kAttendancePanel: HandleAttendancePanel(item); break;
    default: break;
  }
}

// ---- School year ----------------------------------------------------------------------

void SetupSchoolYearPanel() {
  const int last = WorkingLastTerm();
  SetValue(kTermsPopUp, TermsItemFor(last));
  // Five terms have no item of their own: any choice, "6 terms" included, is a change.
  gTermsPopUpItem = last == 4 ? 0 : TermsItemFor(last);
  // Only terms 0 to last get names; ShowTerms blanks the rest.
  for (int t = 0; t <= last; t++) Put(I(kFirstTermName + 3 * t), gNewTermNames[t]);
  ShowTerms(last);
  // A day is checked only when its stored value is exactly 1.
  for (int d = 0; d < 7; d++) SetCheckBox(gOptionsDialog, I(kMonday + d), gNewSchoolWeek[d] == 1);
  SetEditFocus(gOptionsDialog, kFirstTermName);
  Redraw();
}

bool ValidSchoolYearPanel() {
  const int last = WorkingLastTerm();
  // Checks run in order: names, then dates term by term, then the year's length, then the school
  // week.
  for (int t = 0; t <= last; t++) {
    if (IsBlank(I(kFirstTermName + 3 * t)))
      return Refuse("Invalid term name", "Term names cannot be left blank.",
                    I(kFirstTermName + 3 * t));
  }
  uint32_t start[kMaxTerms]{}, end[kMaxTerms]{};
  for (int t = 0; t <= last; t++) {
    const DialogItemIndex first = I(kFirstTermName + 3 * t + 1);
    GetItemDate(gOptionsDialog, first, start[t]);
    GetItemDate(gOptionsDialog, I(first + 1), end[t]);
    // Each term must start after the previous term ends and must end after it starts. Term 1 must
    // therefore start later than term 0's end.
    if (t > 0 && start[t] <= end[t - 1])
      return Refuse("Invalid term date", "This date must be after the end of the previous term.",
                    first);
    if (end[t] <= start[t])
      return Refuse("Invalid term date", "This date must be after the beginning of this term.",
                    I(first + 1));
  }
  // The day count from the first start to the last end must stay below kMaxDays. The signed width
  // keeps the unsigned dates from wrapping.
  if ((static_cast<int64_t>(end[last]) - start[0]) / kDay >= kMaxDays)
    return Refuse("School year is too long",
                  "Your school year may not have more than 360 days, including weekends and "
                  "vacations.",
                  I(kFirstTermName + 3 * last + 2));
  bool anyDay = false;
  for (int d = 0; d < 7; d++) anyDay = anyDay || GetCheckBox(gOptionsDialog, I(kMonday + d));
  if (!anyDay)
    return Refuse("School week has no days", "You must have at least one day in your school week.",
                  0);
  return true;
}

void CloseSchoolYearPanel() {
  // The number of terms is the working copy's: the pop-up's choices reach it through
  // UpdateTermDates, and a class of five terms keeps them until the teacher picks one.
  const int last = WorkingLastTerm();
  for (int t = 0; t <= last; t++) {
    const DialogItemIndex name = I(kFirstTermName + 3 * t);
    // Names are cut to the capacity of a Str21.
    StoreName(name, gNewTermNames[t], Str21::kCapacity);
    GetItemDate(gOptionsDialog, I(name + 1), gNewTermDates[t].start);
    GetItemDate(gOptionsDialog, I(name + 2), gNewTermDates[t].end);
  }
  for (int d = 0; d < 7; d++)
    gNewSchoolWeek[d] = GetCheckBox(gOptionsDialog, I(kMonday + d)) ? 1 : 0;
}

void HandleSchoolYearPanel(DialogItemIndex item) {
  if (item >= kMonday && item < kMonday + 7)
    SetCheckBox(gOptionsDialog, item, !GetCheckBox(gOptionsDialog, item));
  else if (item == kTermsPopUp)
    UpdateTermDates();
}

void UpdateTermDates() {
  const int16_t item = Value(kTermsPopUp);
  // Re-picking the item already applied does nothing, so typed names and dates survive.
  if (item == gTermsPopUpItem) return;
  const int16_t last = LastTermFor(item);
  // If the teacher declines dropping terms, the pop-up goes back to the working copy's count.
  if (!VerifyFewerTerms(last)) {
    SetValue(kTermsPopUp, TermsItemFor(WorkingLastTerm()));
    Redraw();
    return;
  }
  // VerifyFewerTerms sets this only when terms shrink; this line also covers a larger count.
  gNewClass.lastTerm = last;
  gTermsPopUpItem = item;
  NewTermDates(last, gNewTermDates);
  // Typed names and dates are replaced by the defaults for the new count.
  for (int t = 0; t <= last; t++) PutC(I(kFirstTermName + 3 * t), gDefaultTermNames[last][t]);
  ShowTerms(last);
  SetEditFocus(gOptionsDialog, kFirstTermName);
  Redraw();
}

bool VerifyFewerTerms(int16_t newLastTerm) {
  // Only a smaller count needs asking about.
  if (newLastTerm >= gNewClass.lastTerm) return true;
  bool named = false;
  const int classLast = LastTermIndex();
  // Scans the live class's terms past the new last one, up to LastTermIndex, for any named
  // assignment.
  for (int t = std::max(newLastTerm + 1, 0); t <= classLast && !named; t++) {
    for (int a = 0; a < kMaxAssignments && !named; a++)
      named = !gAssignments[t][a].name.empty();
  }
  if (named) {
    InitCursor();
    const int16_t answer = ShowModelAlert(
        kCautionAlert, kAlertYesNo, PStr("Fewer terms in your school year?"),
        PStr("One or more assignments are in terms that will no longer be part of your school "
             "year. These assignments will not be saved when you save this class. Are you sure "
             "you want to do this?"));
    // Answer 1 is Yes; any other answer refuses the change.
    if (answer != 1) return false;
  }
  // Only the working copy changes: the class and its current term wait for OK.
  gNewClass.lastTerm = newLastTerm;
  return true;
}

// ---- Categories -----------------------------------------------------------------------

void SetupCategoriesPanel() {
  // Ten categories appear on the panel. An unnamed category shows a blank weight and kNone shows
  // "NG". The drop pop-up shows the drop count plus one, so item 1 means none.
  for (int k = 0; k < 10; k++) {
    const CategoryRecord& c = gNewCategories[k];
    Put(I(kFirstCategory + 2 * k), c.name);
    const DialogItemIndex weight = I(kFirstCategory + 2 * k + 1);
    if (c.name.empty())
      PutC(weight, "");
    else if (c.weight == kNone)
      PutC(weight, "NG");
    else
      PutNumber(weight, static_cast<int32_t>(c.weight) * 10, false);
    SetValue(I(kFirstDrop + k), std::clamp<int>(c.drop, 0, kMaxDrops) + 1);
  }
  PutC(kExtraCreditName, "Extra Credit");
  // The extra-credit row shows fixed, dimmed text. Only its weight is edited and stored.
  Dim(kExtraCreditName, true);
  const uint16_t extra = gNewCategories[kExtraCreditCategory].weight;
  PutNumber(kExtraCreditWeight, extra == kNone ? 0 : static_cast<int32_t>(extra) * 10, false);
  SetRadioButton(gOptionsDialog, kWeighted, gNewGrading == 1);
  SetRadioButton(gOptionsDialog, kTotalPoints, gNewGrading != 1);
  SetEditFocus(gOptionsDialog, kFirstCategory);
}

namespace {
bool IsNG(DialogItemIndex item) {
  Str255 text{};
  Stripped(item, text);
  // The compare ignores case, so "ng" counts as "NG".
  return EqualString(text, PStr("NG"), false, true);
}
}  // namespace

bool ValidCategoriesPanel() {
  // Checks run in order: weights (a blank weight counts as 0), total drops, the extra-credit
  // weight, reserved names, at least one name, then a long-name warning that does not refuse.
  const char* const kWeightText = "Category weights must be whole numbers from 0 to 100.";
  for (int k = 0; k < 10; k++) {
    const DialogItemIndex weight = I(kFirstCategory + 2 * k + 1);
    if (!IsNG(weight) && WholeNumber(weight, 100) == kNotValid)
      return Refuse("Invalid category weight", kWeightText, weight);
  }
  int drops = 0;
  // For example, three categories that each drop 5 give 15, which is over the cap of 12.
  for (int k = 0; k < 10; k++) drops += std::max(Value(I(kFirstDrop + k)) - 1, 0);
  if (drops > kMaxTotalDrops)
    return Refuse("Too many dropped worst scores",
                  "You cannot drop more than a total of 12 worst scores.", 0);
  if (WholeNumber(kExtraCreditWeight, 100) == kNotValid)
    return Refuse("Invalid category weight", kWeightText, kExtraCreditWeight);
  struct Reserved {
    const char* name;
    const char* message;
    const char* explanation;
  };
  const Reserved kReserved[] = {
      {"Extra Credit", "Duplicate extra credit category",
       "The extra credit category was added when this class was created."},
      {"Final Exams", "Duplicate final exams category",
       "The final exams category was added when this class was created."},
  };
  for (const Reserved& r : kReserved) {
    for (int k = 0; k < 10; k++) {
      Str255 name{};
      Stripped(I(kFirstCategory + 2 * k), name);
      // The compare ignores case and diacritics, so "final exams" is refused too.
      if (EqualString(name, PStr(r.name), false, false))
        return Refuse(r.message, r.explanation, I(kFirstCategory + 2 * k));
    }
  }
  bool named = false, longName = false;
  for (int k = 0; k < 10; k++) {
    Str255 name{};
    Stripped(I(kFirstCategory + 2 * k), name);
    named = named || !name.empty();
    longName = longName || name.length() > Str21::kCapacity;
  }
  // At least one category must have a name.
  if (!named)
    return Refuse("No valid category names",
                  "You must enter at least one category name and weight.", kFirstCategory);
  if (longName)
    Warn("Category name is too long",
         "Category names may not be more than 21 characters long. One or more of your "
         "category names will be truncated to this length.");
  return true;
}

void CloseCategoriesPanel() {
  gNewGrading = GetRadioButton(gOptionsDialog, kWeighted) ? 1 : 0;
  for (int k = 0; k < 10; k++) {
    CategoryRecord& c = gNewCategories[k];
    StoreName(I(kFirstCategory + 2 * k), c.name, Str21::kCapacity);
    const DialogItemIndex weight = I(kFirstCategory + 2 * k + 1);
    // "NG" is stored as kNone.
    c.weight = IsNG(weight) ? kNone : WholeNumber(weight, 100);
    c.drop = static_cast<uint16_t>(std::max(Value(I(kFirstDrop + k)) - 1, 0));
  }
  // The extra-credit weight comes from its own field; the name shown on its row is not stored.
  gNewCategories[kExtraCreditCategory].weight = WholeNumber(kExtraCreditWeight, 100);
}

void HandleCategoriesPanel(DialogItemIndex item) {
  if (item != kWeighted && item != kTotalPoints) return;
  SetRadioButton(gOptionsDialog, kWeighted, item == kWeighted);
  SetRadioButton(gOptionsDialog, kTotalPoints, item == kTotalPoints);
}

// ---- Grading --------------------------------------------------------------------------

namespace {
int ScopeOfRadios() {
  // Scopes 1 to 3 are the radios from kTermScope onward. If none is on, scope 1 is returned.
  for (int scope = 1; scope <= 3; scope++)
    if (GetRadioButton(gOptionsDialog, I(kTermScope - 1 + scope))) return scope;
  return 1;
}
void SetScopeRadios(int scope) {
  for (int s = 1; s <= 3; s++)
    SetRadioButton(gOptionsDialog, I(kTermScope - 1 + s), s == scope);
}
}  // namespace

void SetupGradingPanel() {
  const bool whole = (gNewClass.flags & kWholePercents) != 0;
  SetRadioButton(gOptionsDialog, kWholePercent, whole);
  SetRadioButton(gOptionsDialog, kTenths, !whole);
  // All three scope radios are enabled first, then dimmed by term count: one term dims scopes 2
  // and 3, and semesters and trimesters dim scope 2. Scope 1's title names the kind of term, and
  // other counts keep "the term grade".
  for (int s = 0; s < 3; s++) Dim(I(kTermScope + s), false);
  const int last = WorkingLastTerm();
  const char* title = "the term grade";
  switch (last) {
    case 0:
      Dim(I(kTermScope + 1), true);
      Dim(I(kTermScope + 2), true);
      break;
    case 1:
      title = "the semester grade";
      Dim(I(kTermScope + 1), true);
      break;
    case 2:
      title = "the trimester grade";
      Dim(I(kTermScope + 1), true);
      break;
    case 3:
      title = "the quarter grade";
      break;
    default:
      break;
  }
  SetItemTitle(gOptionsDialog, kTermScope, PStr(title));
  int scope = std::clamp<int>(gNewClass.examScope, 1, 3);
  // A stored scope whose radio is dimmed falls back to 1.
  if (last == 0 || (scope == 2 && (last == 1 || last == 2))) scope = 1;
  SetScopeRadios(scope);
  // The exam weight is in tenths and shown as a decimal; a negative weight shows as 0.
  PutNumber(kExamPercent, std::max<int>(gNewClass.examWeight, 0), true);
  SetEditFocus(gOptionsDialog, kExamPercent);
}

bool ValidGradingPanel() {
  const uint16_t percent = Decimal(kExamPercent, 100);
  if (percent == kNotValid)
    return Refuse("Invalid percent",
                  "The final exam percent must be a decimal number from 0 to 100.", kExamPercent);
  const int last = WorkingLastTerm(), scope = ScopeOfRadios();
  const char* why = nullptr;
  // percent is in tenths, so 1 means 0.1%. A single term is refused scopes 2 and 3 only when the
  // exam counts; trimesters are refused scope 2 at any percent.
  if (last == 0 && scope == 2 && percent >= 1)
    why = "Final exams cannot contribute to the semester grade when you are using a single "
          "term. Final exams must contribute to the term grade.";
  else if (last == 0 && scope == 3 && percent >= 1)
    why = "Final exams cannot contribute to the final grade when you are using a single term. "
          "Final exams must contribute to the term grade.";
  else if (last == 2 && scope == 2)
    why = "Final exams cannot contribute to the semester grade when you are using trimesters. "
          "Final exams must contribute to the trimester grade or the final grade.";
  if (why) return Refuse("Invalid final exam option", why, 0);
  NoteUnusedExams();
  return true;
}

void NoteUnusedExams() {
  // Warns about exams that no grade will use, with at most one warning; it never refuses.
  const int last = WorkingLastTerm(), scope = ScopeOfRadios();
  const uint16_t percent = Decimal(kExamPercent, 100);
  auto e = [](int t) { return LocateExam(static_cast<int16_t>(t)) >= 0; };
  const char* const kNotUsed = "Final exams will not be used";
  // At 0%, any exam in any term gets the general warning.
  if (percent == 0) {
    bool any = false;
    for (int t = 0; t < kMaxTerms; t++) any = any || e(t);
    if (any)
      Warn(kNotUsed, "Your final exams percent is 0. Your final exams will not contribute to "
                     "any grade.");
    return;
  }
  const char* message = kNotUsed;
  const char* why = nullptr;
  // For example, two semesters with final-grade scope leave the 1st semester's exam unused.
  if (last == 1 && scope == 3 && e(0)) {
    message = "Final exam will not be used";
    why = "Final exams contribute to the final grade. Your 1st semester final exam will not be "
          "used.";
  } else if (last == 2 && scope == 3 && (e(0) || e(1))) {
    why = "Final exams contribute to the final grade. Final exams in 1st and 2nd trimester will "
          "not be used.";
  } else if (last == 3 && scope == 2 && (e(0) || e(2))) {
    why = "Final exams contribute to the semester grade. Final exams in 1st and 3rd quarter "
          "will not be used.";
  } else if (last == 3 && scope == 3 && (e(0) || e(2))) {
    why = "Final exams contribute to the final grade. Final exams in 1st and 3rd quarter will "
          "not be used.";
  } else if (last == 5 && scope == 2 && (e(0) || e(1) || e(3) || e(4))) {
    why = "Final exams contribute to the semester grade. Final exams in 1st, 2nd, 4th, and 5th "
          "term will not be used.";
  } else if (last == 5 && scope == 3 && (e(0) || e(1) || e(2) || e(3) || e(4))) {
    why = "Final exams contribute to the final grade. Final exams in 1st, 2nd, 3rd, 4th, and "
          "5th term will not be used.";
  }
  if (why) Warn(message, why);
}

void CloseGradingPanel() {
  if (GetRadioButton(gOptionsDialog, kWholePercent))
    gNewClass.flags = static_cast<uint8_t>(gNewClass.flags | kWholePercents);
  else
    gNewClass.flags = static_cast<uint8_t>(gNewClass.flags & ~kWholePercents);
  // The stored scope is whichever radio is on.
  gNewClass.examScope = static_cast<uint16_t>(ScopeOfRadios());
  // Stored in tenths.
  gNewClass.examWeight = static_cast<int16_t>(Decimal(kExamPercent, 100));
}

void HandleGradingPanel(DialogItemIndex item) {
  if (item >= kTermScope && item < kTermScope + 3) SetScopeRadios(item - kTermScope + 1);
  if (item == kWholePercent || item == kTenths) {
    SetRadioButton(gOptionsDialog, kWholePercent, item == kWholePercent);
    SetRadioButton(gOptionsDialog, kTenths, item == kTenths);
  }
}

// ---- Letter grades --------------------------------------------------------------------

namespace {
// Pair j (0..11) holds letter 12 - j: its grade item and its percent item.
DialogItemIndex GradeItem(int j) { return I(kFirstPair + 2 * j); }
// Pair j holds the letter grade kMaxLetterGrades - 1 - j, with its grade field at item 4 + 2j and
// its percent field at 5 + 2j.
DialogItemIndex PercentItem(int j) { return I(kFirstPair + 2 * j + 1); }

void SetLetterRadios(DialogItemIndex on) {
  for (DialogItemIndex item : {kLettersAndPercents, kPercentsOnly, kLettersOnly})
    SetRadioButton(gOptionsDialog, item, item == on);
}

// Fills the fields from the lists and blanks any pairs they do not reach; for example, Pass/Fail
// fills pair 0 and blanks the other eleven. The working copy changes only when the panel closes.
void FillPairs(const std::vector<std::string>& grades, const std::vector<std::string>& percents,
               const char* failing) {
  for (int j = 0; j < kPairs; j++) {
    const size_t k = static_cast<size_t>(j);
    Put(GradeItem(j), PStr(k < grades.size() ? grades[k] : std::string()));
    Put(PercentItem(j), PStr(k < percents.size() ? percents[k] : std::string()));
  }
  PutC(kFailingGrade, failing);
  SetEditFocus(gOptionsDialog, kFirstPair);
  Redraw();
}
}  // namespace

void SetupCutoffsPanel() {
  const uint8_t flags = gNewClass.flags & (kLetterGrades | kHidePercents);
  // Letters with hidden percents gives letters only, and letters alone gives letters and percents.
  // Any other mix, including hidden percents without letters, gives percents only.
  if (flags == (kLetterGrades | kHidePercents))
    SetLetterRadios(kLettersOnly);
  else if (flags == kLetterGrades)
    SetLetterRadios(kLettersAndPercents);
  else
    SetLetterRadios(kPercentsOnly);
  for (int j = 0; j < kPairs; j++) {
    const int letter = kMaxLetterGrades - 1 - j;
    Put(GradeItem(j), gNewLetterGrades[letter]);
    // Letter L's cutoff is at index L - 1. Letter 0 is the failing grade, which has no cutoff; its
    // fixed, dimmed 0.0% is shown instead.
    const uint16_t cutoff = gNewCutoffs[letter - 1];
    if (cutoff == kNone)
      PutC(PercentItem(j), "");
    else
      PutNumber(PercentItem(j), cutoff, true);
  }
  Put(kFailingGrade, gNewLetterGrades[0]);
  SetStaticText(gOptionsDialog, kZeroPercent, PStr("0.0%"));
  Dim(kZeroPercent, true);
  SetEditFocus(gOptionsDialog, kFirstPair);
}

bool ValidCutoffsPanel() {
  for (int j = 0; j < kPairs; j++) {
    // The limit is in tenths of a percent, as with the other decimals.
    if (Decimal(PercentItem(j), 120) == kNotValid)
      return Refuse("Invalid percent",
                    "Letter grade percents must be decimal numbers from 0 to 120.",
                    PercentItem(j));
  }
  bool passing = false;
  for (int j = 0; j < kPairs; j++) {
    const bool grade = !IsBlank(GradeItem(j)), percent = !IsBlank(PercentItem(j));
    // A pair must have both its grade and its percent, or neither. The blank side of the pair is
    // refused.
    if (grade != percent)
      return Refuse("Invalid grade or percent",
                    "You must enter a grade and a percent or leave both items blank.",
                    grade ? PercentItem(j) : GradeItem(j));
    passing = passing || grade;
  }
  int above = 1200;
  for (int j = 0; j < kPairs; j++) {
    // Blank pairs are skipped, so each filled percent must be strictly below the filled one above
    // it. Two equal percents are refused.
    if (IsBlank(PercentItem(j))) continue;
    const int percent = Decimal(PercentItem(j), 120);
    if (percent >= above)
      return Refuse("Invalid letter grade percent",
                    "This percent is higher than the percent for the grade above it. You must "
                    "enter grades and percents in descending order.",
                    PercentItem(j));
    above = percent;
  }
  const bool failing = !IsBlank(kFailingGrade);
  // Passing grades and a failing grade must come together.
  if (passing && !failing)
    return Refuse("Missing failing grade",
                  "You must provide a grade for students who do not earn a passing grade.",
                  kFailingGrade);
  if (failing && !passing)
    return Refuse("Missing passing grades",
                  "You must enter at least one passing grade and percent.",
                  kFirstPair);
  if (!passing && !failing) {
    InitCursor();
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("All grade and percents have been left blank"),
                   PStr("You must provide at least one grade and percent."));
    SetEditFocus(gOptionsDialog, kFirstPair);
    // All blank is refused with a note alert instead of a stop alert.
    return false;
  }
  return true;
}

void CloseCutoffsPanel() {
  // Both letter flags are cleared first, so Percents only leaves them off.
  uint8_t flags = gNewClass.flags & static_cast<uint8_t>(~(kLetterGrades | kHidePercents));
  if (GetRadioButton(gOptionsDialog, kLettersAndPercents)) flags |= kLetterGrades;
  if (GetRadioButton(gOptionsDialog, kLettersOnly)) flags |= kLetterGrades | kHidePercents;
  gNewClass.flags = flags;
  for (int j = 0; j < kPairs; j++) {
    const int letter = kMaxLetterGrades - 1 - j;
    StoreName(GradeItem(j), gNewLetterGrades[letter], Str4::kCapacity);
    // A blank percent is stored as kNone.
    gNewCutoffs[letter - 1] = IsBlank(PercentItem(j)) ? kNone : Decimal(PercentItem(j), 120);
  }
  StoreName(kFailingGrade, gNewLetterGrades[0], Str4::kCapacity);
}

void HandleCutoffsPanel(DialogItemIndex item) {
  // The preset buttons only fill the fields; the letters/percents radios are separate.
  switch (item) {
    case kStandard: SetStandardGrading(); break;
    case kPassFail: SetPassFailGrading(); break;
    case kOSU: SetOSUGrading(); break;
    case kLettersAndPercents:
    case kPercentsOnly:
    case kLettersOnly: SetLetterRadios(item); break;
    default: break;
  }
}

void SetStandardGrading() {
  std::vector<std::string> grades, percents;
  // Walks from the highest letter down, matching the pair order. A kNone cutoff shows as a blank
  // percent.
  for (int letter = kMaxLetterGrades - 1; letter >= 1; letter--) {
    grades.push_back(defaultLetterGrades[letter]);
    Str255 text{};
    if (defaultCutoffs[letter - 1] != kNone) DecimalToString(defaultCutoffs[letter - 1], text);
    percents.push_back(text.str());
  }
  FillPairs(grades, percents, defaultLetterGrades[0]);
}

void SetPassFailGrading() { FillPairs({"Pass"}, {"75.0"}, "Fail"); }

void SetOSUGrading() { FillPairs({"O", "S"}, {"90.0", "70.0"}, "U"); }

// ---- Special scores -------------------------------------------------------------------

void SetupScoresPanel() {
  for (int k = 0; k < kMaxSpecialScores; k++) {
    Put(I(kFirstName + k), gNewScores[k].name);
    // The kind pop-up shows 1 to 4, and stored kinds outside that range are clamped.
    SetValue(I(kFirstKind + k), std::clamp<int>(gNewScores[k].kind, 1, 4));
  }
  SetEditFocus(gOptionsDialog, kFirstName);
}

bool ValidScoresPanel() {
  for (int k = 0; k < kMaxSpecialScores; k++) {
    Str255 name{};
    Stripped(I(kFirstName + k), name);
    // Blank names are skipped. Any other name that reads as a number, percent or ratio is refused;
    // for example "-5%" or "3/4".
    if (name.empty()) continue;
    const char* why = nullptr;
    if (IsNumberText(name))
      why = "Numbers may not be used as special scores.";
    else if (IsPercentText(name))
      why = "Percents may not be used as special scores.";
    else if (IsRatioText(name))
      why = "Ratios may not be used as special scores.";
    if (why) return Refuse("Invalid special score", why, I(kFirstName + k));
  }
  return true;
}

void CloseScoresPanel() {
  for (int k = 0; k < kMaxSpecialScores; k++) {
    // Names are cut to 4 characters.
    StoreName(I(kFirstName + k), gNewScores[k].name, 4);
    gNewScores[k].kind = static_cast<uint16_t>(std::clamp<int>(Value(I(kFirstKind + k)), 1, 4));
  }
}

// ---- Attendance -----------------------------------------------------------------------

void SetupAttendancePanel() {
  for (int k = 0; k < kMaxCodes; k++) {
    Put(I(kFirstName + k), gNewCodes[k].name);
    // The kind pop-up is set through CodeKindItem, and its items map back through SetCodeKind on
    // close.
    SetValue(I(kFirstKind + k), CodeKindItem(gNewCodes[k]));
  }
  // Bit 0 of the flags is the attendance-grade box, and the high byte is the tardy count. allowed
  // is multiplied by 10 for PutNumber, and the penalty is already in tenths.
  SetCheckBox(gOptionsDialog, kAttendanceGrade, gNewAttendGrade.flags & 0x0001);
  PutNumber(kAllowed, static_cast<int32_t>(gNewAttendGrade.allowed) * 10, false);
  PutNumber(kPercentOff, gNewAttendGrade.penaltyPerAbsence, true);
  PutNumber(kTardies, static_cast<int32_t>(gNewAttendGrade.flags >> 8) * 10, false);
  AdjustAttendGrade();
  SetEditFocus(gOptionsDialog, kFirstName);
}

bool ValidAttendancePanel() {
  bool named = false;
  for (int k = 0; k < kMaxCodes; k++) named = named || !IsBlank(I(kFirstName + k));
  if (!named)
    return Refuse("There are no attendance codes", "You must enter at least one attendance code.",
                  kFirstName);
  // The three number fields are checked even while they are dimmed.
  if (WholeNumber(kAllowed, 1000) == kNotValid)
    return Refuse("Invalid number of absences", "The number of absences must be a whole number.",
                  kAllowed);
  if (Decimal(kPercentOff, 100) == kNotValid)
    return Refuse("Invalid percent", "This percent must be a decimal from 0 to 100.", kPercentOff);
  if (WholeNumber(kTardies, kMaxTardies) == kNotValid)
    return Refuse("Invalid number of absences", "The number of tardies must be a whole number.",
                  kTardies);
  return true;
}

void CloseAttendancePanel() {
  for (int k = 0; k < kMaxCodes; k++) {
    StoreName(I(kFirstName + k), gNewCodes[k].name, 4);
    SetCodeKind(Value(I(kFirstKind + k)), gNewCodes[k]);
  }
  const uint16_t on = GetCheckBox(gOptionsDialog, kAttendanceGrade) ? 1 : 0;
  const uint16_t tardies = WholeNumber(kTardies, kMaxTardies);
  // Rebuilt with the tardies in the high byte, bits 1 to 7 kept, and the box in bit 0. For
  // example, 3 tardies with the box on gives 0x0301 plus the kept bits.
  gNewAttendGrade.flags =
      static_cast<uint16_t>((tardies << 8) | (gNewAttendGrade.flags & 0x00FE) | on);
  gNewAttendGrade.allowed = WholeNumber(kAllowed, 1000);
  gNewAttendGrade.penaltyPerAbsence = static_cast<int16_t>(Decimal(kPercentOff, 100));
}

void HandleAttendancePanel(DialogItemIndex item) {
  if (item != kAttendanceGrade) return;
  SetCheckBox(gOptionsDialog, item, !GetCheckBox(gOptionsDialog, item));
  AdjustAttendGrade();
}

void AdjustAttendGrade() {
  const bool on = GetCheckBox(gOptionsDialog, kAttendanceGrade);
  // Turning the box off dims the allowed, percent-off and tardies fields.
  for (DialogItemIndex item : {kAllowed, kPercentOff, kTardies}) Dim(item, !on);
}

// ---- Storing --------------------------------------------------------------------------

void AdjustAttendance(uint32_t oldStart, uint32_t newStart) {
  // Signed and wide: a start years away must not wrap into a small move.
  const int64_t d = (static_cast<int64_t>(oldStart) - static_cast<int64_t>(newStart)) / kDay;
  // The day difference is truncated toward zero. The same start, or a move of less than a day,
  // changes nothing.
  if (d == 0) return;
  const int64_t shift = d < 0 ? -d : d;
  // For example, a start 3 days later gives d of -3: a mark on day 10 moves to day 7, and the last
  // 3 days are emptied. A shift of kMaxDays or more empties all of them.
  auto move = [&](auto* days, auto empty) {
    if (shift >= kMaxDays) {
      std::fill(days, days + kMaxDays, empty);
      return;
    }
    const int n = static_cast<int>(shift);
    if (d < 0) {  // a later start: marks move towards day 0
      std::copy(days + n, days + kMaxDays, days);
      std::fill(days + kMaxDays - n, days + kMaxDays, empty);
    } else {  // an earlier start: marks move towards day 359
      std::copy_backward(days, days + kMaxDays - n, days + kMaxDays);
      std::fill(days, days + n, empty);
    }
  };
  move(gHolidays, uint8_t{0});
  for (int s = 0; s < kMaxStudents; s++) move(gAttendance[s], kNoMark);
}

void SaveOptions() {
  SetChanged(1);
  // Must run before gTermDates is overwritten below, while it still holds the old start.
  AdjustAttendance(gTermDates[0].start, gNewTermDates[0].start);
  // The categories and grading method were the current term's; a current term past the
  // new last one moves back to it.
  const int term = CurrentTermIndex();
  const int last = WorkingLastTerm();
  const int current = std::min(term, last);
  gNewClass.currentTerm = static_cast<uint8_t>(current);
  // A number of terms chosen after the grading panel was left can make its exam scope
  // one that the panel does not offer (and that no grade would use): it becomes the
  // term, as the panel shows it.
  const int scope = gNewClass.examScope;
  if (last == 0 || scope < 1 || scope > 3 || (scope == 2 && (last == 1 || last == 2)))
    gNewClass.examScope = 1;
  gClass = gNewClass;
  // The panel's grading and categories are written back only if the old current term is still part
  // of the year.
  if (term <= last) {
    gGrading[term] = gNewGrading;
    std::copy(gNewCategories, gNewCategories + kMaxCategories, gCategories[term]);
  }
  gCurrentTerm = static_cast<uint16_t>(current);
  gAttendGrade = gNewAttendGrade;
  std::copy(gNewSchoolWeek, gNewSchoolWeek + 7, gSchoolWeek);
  std::copy(gNewTermNames, gNewTermNames + kMaxTerms, gTermNames);
  std::copy(gNewTermDates, gNewTermDates + kMaxTerms, gTermDates);
  std::copy(gNewLetterGrades, gNewLetterGrades + kMaxLetterGrades, gLetterGrades);
  std::copy(gNewScores, gNewScores + kMaxSpecialScores, gSpecialScores);
  std::copy(gNewCodes, gNewCodes + kMaxCodes, gCodes);
  std::copy(gNewCutoffs, gNewCutoffs + kMaxCutoffs, gCutoffs);
  // Attendance is recomputed only after all the new settings are in place.
  UpdateAttendance();
  ComputeAttendanceTotals();
  FlushAllTerms();
}
