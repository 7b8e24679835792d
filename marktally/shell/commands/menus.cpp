/*
 * Builds the program's menu bar and pop-up menus from a fixed table. It keeps each item's enabled,
 * checked and text state in step with the open class, the current view and the selection, and
 * routes a chosen item to its command. SetupMenus creates the menus once. AdjustMenus then reruns
 * the per-menu Adjust functions, which read shared globals such as gWindow, gCurrView, gClass and
 * the selection, so it must run before a choice is read. A choice arrives as one 32-bit value,
 * menu id in the high word and item number in the low word, and HandleMenuChoice splits it and
 * passes it to a per-menu Handle function. The footnote and recent-assignment pop-ups are filled
 * for one cell or column just before they show, and they write the pick into the gradebook after
 * recording undo.
 */
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/commands/multiple_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/fileutil.h"
#include "marktally/model/operations.h"
#include "marktally/model/recent.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/reports/email.h"
#include "marktally/reports/report_host.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/dialogs/email_dialogs.h"
#include "marktally/shell/dialogs/class_dialogs.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/commands/document_commands.h"
#include "marktally/shell/commands/edit_commands.h"
#include "marktally/shell/commands/export_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/dialogs/options_dialog.h"
#include "marktally/shell/dialogs/password_dialogs.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/window/seating_input.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/commands/view_commands.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/events.h"
#include "marktally/toolbox/menus.h"
#include "marktally/toolbox/textedit.h"

namespace {

// One menu item as SetupMenus builds it: its text ("-" makes a separator), a command key character
// or 0 for none, and the id of a hierarchical submenu it opens or 0 for none.
struct ItemSpec {
  const char* text;  // Mac Roman; "\xC9" is the ellipsis
  char key;
  int16_t submenu;
};

// One menu: its id, its title and its items in order, where an item's position counting from 1 is
// its item number.
struct MenuSpec {
  int16_t id;
  const char* title;
  // The k...Item constants and the literal item numbers used below depend on this order, so
  // inserting an item here shifts every later number in that menu.
  std::vector<ItemSpec> items;
};

// The menus' texts and command keys: the program's menu resources.
const std::vector<MenuSpec>& MenuTable() {
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid.
  static const std::vector<MenuSpec> table = {
      {kFileMenu,
       "File",
       {{"New Class", 'N', 0},
        {"Open\xC9", 'O', 0},
        {"-", 0, 0},
        {"Close", 'W', 0},
        {"Save", 'S', 0},
        {"Save As\xC9", 0, 0},
        {"Save to SchoolSpeak\xC9", 0, 0},
        {"Revert", 0, 0},
        {"-", 0, 0},
        {"Import\xC9", 0, 0},
        {"Export", 0, kExportMenu},
        {"Email Reports", 0, kEmailReportsMenu},
        {"-", 0, 0},
        {"Page Setup\xC9", 0, 0},
        {"Print\xC9", 'P', 0},
        {"-", 0, 0},
        {"Quit Marktally", 'Q', 0}}},
      {kEditMenu,
       "Edit",
       {{"Undo", 'Z', 0},
        {"-", 0, 0},
        {"Cut", 'X', 0},
        {"Copy", 'C', 0},
        {"Paste", 'V', 0},
        {"Delete", 0, 0},
        {"-", 0, 0},
        {"Fill Down", 'D', 0},
        {"Fill Across", 'R', 0},
        {"-", 0, 0},
        {"Curve Assignment\xC9", 0, 0},
        {"Sort", 0, kSortMenu},
        {"-", 0, 0},
        {"Email Server\xC9", 0, 0},
        {"Email Addresses\xC9", 0, 0},
        {"-", 0, 0},
        {"Footnotes\xC9", 0, 0},
        {"Report Header and Footer\xC9", 0, 0},
        {"Student Comments\xC9", 0, 0},
        {"-", 0, 0},
        {"Generate Random IDs\xC9", 0, 0}}},
      {kGradebookMenu,
       "Gradebook",
       {{"Class Options\xC9", 'K', 0},
        {"Password\xC9", 0, 0},
        {"-", 0, 0},
        {"Show IDs", 0, 0},
        {"Show Names", 0, 0},
        {"Show Names and IDs", 0, 0},
        {"-", 0, 0},
        {"Hide Non-Class Days", 0, 0},
        {"-", 0, 0},
        {"term", '1', 0},
        {"term", '2', 0},
        {"term", '3', 0},
        {"term", '4', 0},
        {"term", '5', 0},
        {"term", '6', 0}}},
      {kReportsMenu,
       "Reports",
       {{"Gradebook", 'G', 0},
        {"Attendance", 'T', 0},
        {"Seating Chart", 0, 0},
        {"-", 0, 0},
        {"Class Grades", 0, 0},
        {"Class Summary", 0, 0},
        {"Attendance Totals", 0, 0},
        {"Attendance Summary", 0, 0},
        {"-", 0, 0},
        {"Student Scores", 0, 0},
        {"Student Summary", 0, 0},
        {"Student Attendance", 0, 0},
        {"-", 0, 0},
        {"Assignment Scores", 0, 0},
        {"Missing Assignments", 0, 0},
        {"-", 0, 0},
        {"100%", 0, 0},
        {"120%", 0, 0},
        {"140%", 0, 0},
        {"-", 0, 0},
        {"Assign Seats\xC9", 0, 0},
        {"Report Options\xC9", 0, 0},
        {"Multiple Class Report\xC9", 0, 0}}},
      // The desktop's place for the guide and the About box.
      {kHelpMenu,
       "Help",
       {{"Marktally Users Guide", 0, 0}, {"-", 0, 0}, {"About Marktally\xC9", 0, 0}}},
      {kExportMenu,
       "Export",
       {{"Text File\xC9", 0, 0},
        {"Web Site\xC9", 0, 0},
        {"-", 0, 0},
        {"Lorvex\xC9", 0, 0},
        {"SchoolSpeak\xC9", 0, 0},
        {"Basmati\xC9", 0, 0},
        {"SchoolCenter\xC9", 0, 0},
        {"SchoolFusion\xC9", 0, 0},
        {"TeacherWeb\xC9", 0, 0}}},
      {kEmailReportsMenu,
       "Email Reports",
       {{"Student Scores\xC9", 0, 0},
        {"Student Summary\xC9", 0, 0},
        {"Student Attendance\xC9", 0, 0},
        {"Missing Assignments\xC9", 0, 0}}},
      {kSortMenu,
       "Sort",
       {{"Students by ID", 0, 0},
        {"Students by Name", 0, 0},
        {"Students by Grade", 0, 0},
        {"-", 0, 0},
        {"Assignments by Date", 0, 0},
        {"Assignments by Name", 0, 0},
        {"Assignments by Category", 0, 0}}},
      {kStudentsMenu,
       "Students",
       {{"Print\xC9", 0, 0}, {"Export\xC9", 0, 0}, {"Email\xC9", 0, 0}, {"-", 0, 0}}},
      {kMissingMenu,
       "Missing",
       {{"Print\xC9", 0, 0}, {"Export\xC9", 0, 0}, {"Email\xC9", 0, 0}, {"-", 0, 0}}},
      {kAssignmentsMenu, "Assignments", {{"Print\xC9", 0, 0}, {"-", 0, 0}}},
      {kStudentNamesMenu, "Students", {}},
      {kMultipleMenu, "Classes", {}},
      {kFootnotesMenu,
       "Footnotes",
       {{"No Footnote", 0, 0},
        {"-", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0},
        {"footnote", 0, 0}}},
      {kCodesMenu, "Codes", {{"None", 0, 0}, {"-", 0, 0}}},
      {kSeatsMenu, "Seats", {{"Hide Seat", 0, 0}, {"Make Unavailable", 0, 0}}},
      {kRecentAssignsMenu, "Recent Assignments", {}},
  };
  return table;
}

// Commands whose parts of the program are not there yet: their items stay disabled
// whatever the rules below would allow.
bool Unavailable(int16_t menu, int16_t item) {
  switch (menu) {
    case kEditMenu:
      // An Edit item counts as unavailable unless it is Undo, Sort, Random IDs, one of the two
      // email items or Curve, or lies in the ranges Cut through Fill Across or Footnotes through
      // Comments; those ranges take in the separators between them.
      return item != kUndoItem && item != kSortItem && item != kRandomIDsItem &&
             item != kEmailServerItem && item != kEmailAddressesItem &&
             (item < kCutItem || item > kFillAcrossItem) && item != kCurveItem &&
             (item < kFootnotesItem || item > kCommentsItem);
    case kReportsMenu:
      // For example, the zoom items are available through the kZoom100Item..kZoom140Item range
      // test, and the report items through kClassGradesItem..kMissingItem.
      return item != kGradebookViewItem && item != kAttendanceViewItem &&
             item != kSeatingChartItem && (item < kZoom100Item || item > kZoom140Item) &&
             (item < kClassGradesItem || item > kMissingItem) && item != kAssignSeatsItem &&
             item != kReportOptionsItem && item != kMultipleItem;
    default:
      return false;
  }
}


// An item is enabled only when asked for and not unavailable; every other case, enabled=false
// included, disables it.
void Enable(MenuRef menu, int16_t item, bool enabled) {
  if (enabled && !Unavailable(GetMenuID(menu), item))
    EnableMenuItem(menu, item);
  else
    DisableMenuItem(menu, item);
}

bool HasWindow() { return gWindow != nullptr; }
bool InMultiple() { return gCurrView == kMultipleClassesView; }
// This is the test most class-editing items use: a window is open and the multiple-classes view is
// not the one shown.
bool WindowNotMultiple() { return HasWindow() && !InMultiple(); }
bool HasStudents() { return NumStudents() > 0; }

// True when the menu with this id has at least one enabled item that is not a "-" separator. A
// missing menu counts as having none. Item numbers start at 1.
bool AnyEnabled(int16_t id) {
  MenuRef menu = GetMenuHandle(id);
  if (!menu) return false;
  for (int16_t i = 1; i <= CountMenuItems(menu); i++) {
    Str255 text;
    GetMenuItemText(menu, i, text);
    if (IsMenuItemEnabled(menu, i) && text.str() != "-") return true;
  }
  return false;
}

// A submenu's item can be reached only while its parent item is enabled.
void EnableParent(MenuRef parent, int16_t item, int16_t submenu) {
  if (AnyEnabled(submenu))
    EnableMenuItem(parent, item);
  else
    DisableMenuItem(parent, item);
}

}  // namespace

void SetupMenus() {
  // Items are appended in table order, so an item's number is the item count right after it is
  // appended.
  for (const MenuSpec& spec : MenuTable()) {
    MenuRef menu = NewMenu(spec.id, PStr(spec.title));
    for (const ItemSpec& item : spec.items) {
      AppendMenuItemText(menu, PStr(item.text));
      const int16_t index = CountMenuItems(menu);
      if (item.key) SetItemCmd(menu, index, static_cast<unsigned char>(item.key));
      if (item.submenu) SetMenuItemHierarchicalID(menu, index, item.submenu);
    }
    // The Toolbox reads 0 as "append to the menu bar" and -1 as "keep as a hierarchical or pop-up
    // menu". So only menus whose ids are at most kReportsMenu appear in the bar, which relies on
    // those ids being the lowest.
    InsertMenu(menu, spec.id <= kReportsMenu ? 0 : -1);
  }
  // The desktop's own keys beside the program's: F1 for the guide, Ctrl+Shift+S Save As.
  if (MenuRef help = GetMenuHandle(kHelpMenu)) {
    // F1 with no command modifier opens the guide.
    SetMenuItemCommandKey(help, kUsersGuideItem, true, kF1KeyCode);
    SetMenuItemModifiers(help, kUsersGuideItem, kMenuNoCommandModifier);
  }
  if (MenuRef file = GetMenuHandle(kFileMenu)) {
    SetItemCmd(file, kSaveAsItem, 'S');
    SetMenuItemModifiers(file, kSaveAsItem, kMenuShiftModifier);
  }
  SetMenuEnablingProc(AdjustMenus);
  CantUndo();
  AdjustMenus();
}

void AdjustMenus() {
  if (MenuRef help = GetMenuHandle(kHelpMenu)) {
    // Item 0 stands for the menu title, so this keeps the whole Help menu reachable.
    EnableMenuItem(help, 0);
    for (int16_t i = 1; i <= CountMenuItems(help); i++) Enable(help, i, true);
  }
  // Submenus are adjusted before their parents below, and the recent-files pass rewrites the tail
  // of the File menu after AdjustFileMenu has set the fixed items.
  AdjustFileMenu();
  AdjustExportMenu();
  AdjustEmailReportsMenu();
  AdjustRecentFilesMenu();
  AdjustEditMenu();
  AdjustSortMenu();
  AdjustGradebookMenu();
  AdjustReportsMenu();
  // A parent item's state is taken from its submenu's items, so this has to come after those
  // submenus have been adjusted.
  if (MenuRef file = GetMenuHandle(kFileMenu)) {
    EnableParent(file, kExportItem, kExportMenu);
    EnableParent(file, kEmailReportsItem, kEmailReportsMenu);
  }
  if (MenuRef edit = GetMenuHandle(kEditMenu)) EnableParent(edit, kSortItem, kSortMenu);
  // Redraws the bar so that enabled and disabled titles show the new state.
  DrawMenuBar();
}

void AdjustFileMenu() {
  MenuRef menu = GetMenuHandle(kFileMenu);
  if (!menu) return;
  Enable(menu, kNewItem, true);
  Enable(menu, kOpenItem, true);
  Enable(menu, kCloseItem, HasWindow());
  Enable(menu, kSaveItem, WindowNotMultiple());
  Enable(menu, kSaveAsItem, WindowNotMultiple());
  Enable(menu, kSaveToSpeakItem, WindowNotMultiple());
  // Revert also needs a non-empty gFileSpec.
  Enable(menu, kRevertItem, WindowNotMultiple() && !gFileSpec.empty());
  Enable(menu, kImportItem, WindowNotMultiple());
  Enable(menu, kPageSetupItem, true);
  Enable(menu, kPrintItem, HasWindow());
  // Quit's number is looked up because it moves with the length of the recent-files list.
  Enable(menu, QuitItem(), true);
}

void AdjustExportMenu() {
  MenuRef menu = GetMenuHandle(kExportMenu);
  if (!menu) return;
  const bool any = HasWindow() && HasStudents();
  // In the multiple-classes view only item 2, the Web Site export, can be enabled.
  for (int16_t i = 1; i <= CountMenuItems(menu); i++)
    Enable(menu, i, any && (!InMultiple() || i == 2));
}

void AdjustEmailReportsMenu() {
  MenuRef menu = GetMenuHandle(kEmailReportsMenu);
  if (!menu) return;
  const uint16_t v = gCurrView;
  // All items share one state: there must be a class with students, shown in the gradebook or the
  // student scores, student summary or missing assignments view.
  const bool on = HasWindow() && HasStudents() &&
                  (v == kGradebookView || v == kStudentScoresView ||
                   v == kStudentSummaryView || v == kMissingAssignmentsView);
  for (int16_t i = 1; i <= CountMenuItems(menu); i++) Enable(menu, i, on);
}

void AdjustRecentFilesMenu() {
  MenuRef menu = GetMenuHandle(kFileMenu);
  if (!menu) return;
  // A recent-file count outside 0..kMaxRecentFiles is clamped, so the item arithmetic below stays
  // in range.
  const int n = std::clamp<int>(gNumRecentFiles, 0, kMaxRecentFiles);
  // Quit ends the menu, after the recent files.
  const int count = (n == 0 ? 15 : n + 18) + 2;
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
  while (CountMenuItems(menu) < count) AppendMenuItemText(menu, PStr("item"));
  SetMenuItemText(menu, S16(count - 1), PStr("-"));
  SetMenuItemText(menu, S16(count), PStr("Quit Marktally"));
  // The 'Q' key is set on whatever item now holds Quit, since its position changes whenever the
  // list length changes.
  SetItemCmd(menu, S16(count), 'Q');
  EnableMenuItem(menu, S16(count));
  // With no recent files only the fixed items and Quit remain, and there is no Clear item.
  if (n == 0) return;
  // Item 16 is the separator that opens the recent list.
  SetMenuItemText(menu, 16, PStr("-"));
  for (int i = 0; i < n; i++) {
    Str255 name;
    GetFileName(gRecentFiles[i].spec, name);
    Str255 text;
    // Each entry is labelled with its 1-based position and the file's name, for example "1
    // Grades".
    text.setC(std::to_string(i + 1).c_str());
    Append(text, PStr(" "));
    Append(text, name);
    const int16_t item = S16(kFirstRecentItem + i);
    SetMenuItemText(menu, item, text);
    // Clears a command key the item may still hold from an earlier layout, for example the 'Q' of
    // the former Quit item at this position.
    SetItemCmd(menu, item, 0);
    EnableMenuItem(menu, item);
  }
  // After the n entries come a separator and then Clear Recent Files, two numbers past the first
  // entry's position plus n - 1.
  SetMenuItemText(menu, S16(kFirstRecentItem + n), PStr("-"));
  SetMenuItemText(menu, S16(kFirstRecentItem + n + 1), PStr("Clear Recent Files"));
  SetItemCmd(menu, S16(kFirstRecentItem + n + 1), 0);
  EnableMenuItem(menu, S16(kFirstRecentItem + n + 1));
}

void AdjustEditMenu() {
  MenuRef menu = GetMenuHandle(kEditMenu);
  if (!menu) return;
  const bool on = WindowNotMultiple();
  Str255 undo;
  // The Undo item's text comes from the undo state, so it can read as an undo or a redo of the
  // last action.
  GetUndoText(undo);
  SetMenuItemText(menu, kUndoItem, undo);
  Enable(menu, kUndoItem, on && gUndoAction != kUndoNothing);
  // Items 3 through 19, Cut through Comments, are all disabled first and then switched on one by
  // one below. Sort (12) is set later by EnableParent in AdjustMenus.
  for (int16_t i = 3; i <= 19; i++) Enable(menu, i, false);
  const bool grid = on && IsGridView();
  // A selected student row counts in any grid view; a selected assignment column counts only in
  // the gradebook view.
  const bool student = grid && gSelStudent != kNone;
  const bool assignment = grid && gCurrView == kGradebookView && gSelAssignment != kNone;
  // A text selection counts only when the cell editor is open and its selection is not empty.
  const bool text = grid && gEditHandle && gEditHandle->selStart != gEditHandle->selEnd;
  const bool clip = student || assignment || text;
  Enable(menu, kCutItem, clip);
  Enable(menu, kCopyItem, clip);
  Enable(menu, kDeleteItem, clip);
  // Paste is offered for what the desktop clipboard holds now.
  if (grid && gEditHandle) TEFromScrap();
  // Paste takes a copied student only onto a selected student and a copied assignment only onto a
  // selected assignment column. Text can be pasted whenever the cell editor is open and the scrap
  // is not empty.
  Enable(menu, kPasteItem,
         (student && gCanPasteStudent) || (assignment && gCanPasteAssignment) ||
             (grid && gEditHandle && TEGetScrapLength() > 0));
  const bool fill =
      grid && gEditHandle && (gEditKind == kEditScore || gEditKind == kEditAttendance);
  Enable(menu, kFillDownItem, fill);
  Enable(menu, kFillAcrossItem, fill);
  Enable(menu, kEmailServerItem, HasWindow());
  Enable(menu, kEmailAddressesItem, HasWindow() && HasStudents());
  // Curve works on the assignment scores report or on a column selected in the gradebook.
  Enable(menu, kCurveItem,
         on && (gCurrView == kAssignmentScoresView ||
                (gCurrView == kGradebookView && gSelAssignment != kNone)));
  Enable(menu, kFootnotesItem, on);
  Enable(menu, kHeaderFooterItem, on && HasStudents());
  Enable(menu, kCommentsItem, on && HasStudents());
  Enable(menu, kRandomIDsItem,
         on && HasStudents() && gCurrView == kGradebookView && (gClass.flags & kShowIDs));
}

void AdjustSortMenu() {
  MenuRef menu = GetMenuHandle(kSortMenu);
  if (!menu) return;
  const uint16_t v = gCurrView;
  const bool on = HasWindow() && HasStudents() && !InMultiple();
  // Student sorts apply to views numbered up to the attendance view, to the class grades through
  // attendance summary range, and to the assignment scores view.
  const bool students = on && (v <= kAttendanceView || (v >= kClassGradesView &&
                                                         v <= kAttendanceSummaryView) ||
                               v == kAssignmentScoresView);
  const bool assignments =
      on && NumAssignments() > 0 && (v == kGradebookView || v == kStudentScoresView);
  // Items 1 to 3 sort students and 5 to 7 sort assignments; item 4 is the separator.
  for (int16_t i = 1; i <= 3; i++) Enable(menu, i, students);
  for (int16_t i = 5; i <= 7; i++) Enable(menu, i, assignments);
}

void AdjustGradebookMenu() {
  MenuRef menu = GetMenuHandle(kGradebookMenu);
  if (!menu) return;
  // All kMaxTerms term items are renamed from gTermNames every time, so renamed terms show at
  // once.
  for (int t = 0; t < kMaxTerms; t++) {
    const int16_t item = S16(kFirstTermItem + t);
    SetMenuItemText(menu, item, gTermNames[t]);
    CheckMenuItem(menu, item, HasWindow() && t == gCurrentTerm);
    // Only terms up to and including gClass.lastTerm can be picked.
    Enable(menu, item, HasWindow() && t <= gClass.lastTerm);
  }
  // Without a window the term items have already been unchecked and disabled, and here the whole
  // menu is switched off as well.
  if (!HasWindow()) {
    DisableMenuItem(menu, 0);
    return;
  }
  EnableMenuItem(menu, 0);
  const bool on = !InMultiple();
  // Keeps only the two title flags, so exactly one of the three Show items is checked when either
  // flag is set, and none when neither is set.
  const uint8_t titles = gClass.flags & (kShowIDs | kShowNames);
  Enable(menu, kOptionsItem, on);
  Enable(menu, kPasswordItem, on);
  Enable(menu, kShowIDItem, on);
  Enable(menu, kShowNameItem, on);
  Enable(menu, kShowNameAndIDItem, on);
  CheckMenuItem(menu, kShowIDItem, titles == kShowIDs);
  CheckMenuItem(menu, kShowNameItem, titles == kShowNames);
  CheckMenuItem(menu, kShowNameAndIDItem, titles == (kShowIDs | kShowNames));
  Enable(menu, kHolidaysItem, on);
  const bool hidden = on && (gClass.flags & kHolidaysNoColumn);
  // The item's text names the action it will take: it reads Show while non-class days are hidden
  // and Hide otherwise.
  SetMenuItemText(menu, kHolidaysItem,
                  PStr(hidden ? "Show Non-Class Days" : "Hide Non-Class Days"));
}

void AdjustReportsMenu() {
  MenuRef menu = GetMenuHandle(kReportsMenu);
  if (!menu) return;
  const int16_t count = CountMenuItems(menu);
  // Everything is cleared first, so only the items set below end up enabled or checked.
  for (int16_t i = 1; i <= count; i++) {
    DisableMenuItem(menu, i);
    CheckMenuItem(menu, i, false);
  }
  if (!HasWindow()) return;
  if (InMultiple()) {
    // In the multiple-classes view only the three zoom items (17 to 19) and Report Options are
    // enabled, and the Multiple Class Report item shows a check.
    for (int16_t i : {int16_t{17}, int16_t{18}, int16_t{19}, int16_t{kReportOptionsItem}})
      Enable(menu, i, true);
    CheckMenuItem(menu, kMultipleItem, true);
    return;
  }
  // Items 1..15 and the view each shows.
  static const int16_t kViews[16] = {-1, 0, 1, 2, -1, 3, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11};
  const bool students = HasStudents();
  for (int16_t i = 1; i <= 15; i++) {
    // For example, item 14 maps to view 10 and item 3 to view 2; separators map to -1 and are
    // skipped.
    const int16_t view = kViews[i];
    if (view < 0) continue;
    // Views up to the seating chart's can show with no students, while the other reports need at
    // least one.
    bool on = view <= kSeatingChartView || students;
    // Assignment Scores also needs at least one assignment.
    if (view == kAssignmentScoresView) on = students && NumAssignments() > 0;
    Enable(menu, i, on);
    CheckMenuItem(menu, i, gCurrView == static_cast<uint16_t>(view));
  }
  // Zoom levels 5, 6 and 7 go with the 100%, 120% and 140% items, so a gZoom of 6 checks the 120%
  // item.
  for (int16_t z = 5; z <= 7; z++) {
    Enable(menu, S16(kZoom100Item + z - 5), true);
    CheckMenuItem(menu, S16(kZoom100Item + z - 5), gZoom == z);
  }
  Enable(menu, kAssignSeatsItem, gCurrView == kSeatingChartView && students);
  Enable(menu, kReportOptionsItem, true);
  Enable(menu, kMultipleItem, true);
}

// ---- Dispatch -----------------------------------------------------------------------

void HandleMenuChoice(int32_t choice) {
  // The high word carries the menu id and the low word the item number, the same encoding that
  // MenuKeyChoice returns.
  const auto menu = static_cast<int16_t>(choice >> 16);
  const auto item = static_cast<int16_t>(choice & 0xFFFF);
  switch (menu) {
    case kHelpMenu: HandleAppleChoice(item); break;
    case kFileMenu: HandleFileChoice(item); break;
    case kEditMenu: HandleEditChoice(item); break;
    case kGradebookMenu: HandleGradebookChoice(item); break;
    case kReportsMenu: HandleReportsChoice(item); break;
    case kStudentsMenu: HandleStudentsChoice(item); break;
    case kAssignmentsMenu: HandleAssignmentsChoice(item); break;
    case kMissingMenu: HandleMissingChoice(item); break;
    case kSortMenu: HandleSortChoice(item); break;
    case kExportMenu: HandleExportChoice(item); break;
    case kEmailReportsMenu: HandleEmailReportsChoice(item); break;
    default: break;
  }
  // Unhighlights the menu title once the command has finished.
  HiliteMenu(0);
}

namespace {
// The system's items of the application menu: the desktop adds none.
void DoAppleMenuChoice() {}
}  // namespace

// Sends the Help menu's About and guide items to their handlers; every other item reaches the
// empty DoAppleMenuChoice.
void HandleAppleChoice(int16_t item) {
  switch (item) {
    case kAboutItem: DoAboutDialog(); break;
    case kUsersGuideItem: OpenUsersGuide(); break;
    default: DoAppleMenuChoice(); break;
  }
}

// Quit is always the last File item, so its number is the item count; without a File menu this
// returns 0.
int16_t QuitItem() {
  MenuRef file = GetMenuHandle(kFileMenu);
  return file ? CountMenuItems(file) : 0;
}

int32_t MenuKeyChoice(const EventRecord& event) {
  // Menus are brought up to date first, so a key whose item is disabled in the current state does
  // not match.
  AdjustMenus();
  if (int32_t choice = MenuEvent(&event)) return choice;
  // Redo by the desktop's keys too, while the Undo item offers it.
  const auto key = static_cast<unsigned char>(event.message & charCodeMask);
  const bool shift = event.modifiers & shiftKey;
  // Cmd+Shift+Z and Cmd+Y without Shift both count as redo keys.
  const bool redoKey = (event.modifiers & cmdKey) && (((key == 'z' || key == 'Z') && shift) ||
                                                      ((key == 'y' || key == 'Y') && !shift));
  MenuRef edit = GetMenuHandle(kEditMenu);
  // Redo goes through only while the Edit menu and its Undo item are both enabled.
  if (!redoKey || !edit || !IsMenuItemEnabled(edit, 0) || !IsMenuItemEnabled(edit, kUndoItem))
    return 0;
  Str255 text;
  GetMenuItemText(edit, kUndoItem, text);
  // A prefix test: the Undo item must be showing redo text, not undo.
  if (text.str().rfind("Redo", 0) != 0) return 0;
  // Returns the same encoded value that picking Edit > Undo would give.
  return (static_cast<int32_t>(kEditMenu) << 16) | kUndoItem;
}

void HandleFileChoice(int16_t item) {
  // Quit is checked before the switch because its number depends on the recent-files count and
  // cannot be a case label.
  if (item == QuitItem()) {
    DoQuitCmd();
    return;
  }
  const int n = gNumRecentFiles;
  switch (item) {
    case kNewItem:
      DoNewClassCmd();
      // New, Open and Close change which window is open, so the menus are adjusted again at once.
      AdjustMenus();
      return;
    case kOpenItem:
      DoOpenCmd();
      AdjustMenus();
      return;
    case kCloseItem:
      DoCloseCmd();
      AdjustMenus();
      return;
    case kSaveItem: DoSaveCmd(); return;
    case kSaveAsItem: DoSaveAsCmd(); return;
    case kRevertItem: DoRevertCmd(); return;
    case kSaveToSpeakItem: DoSaveToSpeakCmd(); return;
    case kImportItem: DoImportCmd(); return;
    case kPageSetupItem: DoPageSetupCmd(); return;
    case kPrintItem: DoPrintCmd(); return;
    default: break;
  }
  // Entries run from kFirstRecentItem for n items, and each is passed on as its index from 0.
  if (item >= kFirstRecentItem && item < kFirstRecentItem + n) {
    DoOpenRecent(S16(item - kFirstRecentItem));
    AdjustMenus();
  } else if (n > 0 && item == kFirstRecentItem + n + 1) {
    DoOpenRecent(S16(n + 1));
    AdjustMenus();
  }
}

void HandleEditChoice(int16_t item) {
  switch (item) {
    case kUndoItem:
      // An open cell edit is cancelled and the selection dropped before the undo, so neither is
      // applied on top of the restored data.
      CloseEdit(kEditCancel);
      CancelSelection();
      DoUndoCmd();
      // After an undo, columns, score counts and attendance are rebuilt and the window is redrawn,
      // because the restored data can change any of them.
      SetColumns();
      CountScores();
      UpdateAttendance();
      ForceUpdate();
      break;
    case kCutItem: DoCutCmd(); break;
    case kCopyItem: DoCopyCmd(); break;
    case kPasteItem: DoPasteCmd(); break;
    case kDeleteItem: DoDeleteCmd(); break;
    case kFillDownItem: DoFillDownCmd(); break;
    case kFillAcrossItem: DoFillAcrossCmd(); break;
    case kRandomIDsItem: DoGenerateRandomIDs(); break;
    case kEmailServerItem: DoServerDialog(); break;
    case kEmailAddressesItem: DoEmailCmd(); break;
    case kCurveItem: DoCurveAssignCmd(); break;
    case kFootnotesItem: DoFootnotesDialog(); break;
    case kHeaderFooterItem: DoGlobalCommentsDialog(); break;
    case kCommentsItem: DoCommentsCmd(); break;
    default: break;
  }
}

void HandleGradebookChoice(int16_t item) {
  switch (item) {
    case kOptionsItem: DoOptionsDialog(); break;
    case kPasswordItem: DoNewPasswordDialog(); break;
    case kShowIDItem: DoShowID(); break;
    case kShowNameItem: DoShowName(); break;
    case kShowNameAndIDItem: DoShowNameAndID(); break;
    case kHolidaysItem: DoHideHolidays(); break;
    default:
      // Term items map to term indices from 0 onward.
      if (item >= kFirstTermItem && item < kFirstTermItem + kMaxTerms)
        DoTermCmd(S16(item - kFirstTermItem));
      break;
  }
}

void HandleReportsChoice(int16_t item) {
  switch (item) {
    case kGradebookViewItem: DoShowGradebook(); break;
    case kAttendanceViewItem: DoShowAttendance(); break;
    case kClassGradesItem: DoShowClassGrades(); break;
    // These literal numbers are the positions of Class Summary through Assignment Scores in the
    // Reports table.
    case 6: DoShowClassSummary(); break;
    case 7: DoShowAttendanceTotals(); break;
    case 8: DoShowAttendanceSummary(); break;
    case 10: DoShowStudentScores(); break;
    case 11: DoShowStudentSummary(); break;
    case 12: DoShowStudentAttendance(); break;
    case 14: DoShowAssignmentScores(); break;
    case kMissingItem: DoShowMissingAssignments(); break;
    case kSeatingChartItem: DoShowSeatingChart(); break;
    case kAssignSeatsItem:
    case kReportOptionsItem:
      // Both dialogs can change what the view shows, so they share the refresh that follows.
      if (item == kAssignSeatsItem)
        DoAssignSeatsDialog();
      else
        DoReportsDialog();
      // Counts the pages of the view shown: a grid's or the chart's too, not a report's only.
      AdjustScrollBars();
      // Forces a redraw after the scroll bars have been recounted.
      ForceUpdate();
      break;
    case kMultipleItem: DoShowMultipleClasses(); break;
    default:
      // A zoom item maps to level 5, 6 or 7; for example, the 140% item gives 7.
      if (item >= kZoom100Item && item <= kZoom140Item) DoZoom(S16(item - kZoom100Item + 5));
      break;
  }
}

void HandleSortChoice(int16_t item) {
  switch (item) {
    // The case numbers are the item positions in the Sort table, with 4 being the separator.
    case 1: DoSortByIDCmd(); break;
    case 2: DoSortByNameCmd(); break;
    case 3: DoSortByGradeCmd(); break;
    case 5: DoSortByDateCmd(); break;
    case 6: DoSortByAssignCmd(); break;
    case 7: DoSortByCategoryCmd(); break;
    default: break;
  }
}

// ---- Footnotes pop-up ---------------------------------------------------------------

void AdjustFootnotesMenu(int16_t row, int16_t column) {
  MenuRef menu = GetMenuHandle(kFootnotesMenu);
  if (!menu) return;
  // The footnote mark stored for this student, the current term and this assignment column.
  const uint8_t mark = gFootnotes[row][gCurrentTerm][column];
  // No Footnote can be picked only when the stored mark is below kMaxFootnotes, that is, when it
  // indexes a footnote.
  Enable(menu, 1, mark < kMaxFootnotes);
  for (int i = 0; i < kMaxFootnotes; i++) {
    // Footnote entries start at item 3, after No Footnote and a separator.
    const int16_t item = S16(3 + i);
    Str255 text;
    // Each entry reads as its 1-based number, ". " and the footnote's text, for example "2. Late".
    text.setC(std::to_string(i + 1).c_str());
    Append(text, PStr(". "));
    Append(text, gFootnoteText[i]);
    SetMenuItemText(menu, item, text);
    // A footnote with no text cannot be picked.
    Enable(menu, item, !gFootnoteText[i].empty());
    CheckMenuItem(menu, item, mark == i);
  }
}

void HandleFootnotesChoice(int16_t item, int16_t row, int16_t column) {
  uint8_t& mark = gFootnotes[row][gCurrentTerm][column];
  // Item 1 clears the mark to kNoMark after the student's undo state has been saved.
  if (item == 1) {
    SetUndoStudent(kUndoStudentEdit, row);
    mark = kNoMark;
  } else if (item >= 3 && item < 3 + kMaxFootnotes) {
    // Picking the footnote the cell already has changes nothing, so no undo entry is made and the
    // class is not marked changed.
    if (mark == item - 3) return;
    SetUndoStudent(kUndoStudentEdit, row);
    mark = static_cast<uint8_t>(item - 3);
  } else {
    return;
  }
  // The cell's score display is updated and the class is marked changed.
  UpdateScore(row, column);
  SetChanged(1);
}

void PopUpFootnotes(Point where, int16_t row, int16_t column) {
  // Row and column are checked before they index the footnote table, so positions outside it show
  // no menu.
  if (row < 0 || row >= kMaxStudents || column < 0 || column >= kMaxAssignments) return;
  MenuRef menu = GetMenuHandle(kFootnotesMenu);
  if (!menu) return;
  AdjustFootnotesMenu(row, column);
  // The menu pops up 8 pixels above and 32 left of the click, with item 1 placed at the point.
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleFootnotesChoice(static_cast<int16_t>(choice & 0xFFFF), row, column);
}

// ---- Recent assignments pop-up ------------------------------------------------------

void AdjustRecentAssignsMenu() {
  MenuRef menu = GetMenuHandle(kRecentAssignsMenu);
  if (!menu) return;
  // The count is clamped to 0..kMaxRecentAssigns, so the menu is never sized from an out-of-range
  // value.
  const int n = std::max<int>(0, std::min<int>(gNumRecentAssigns, kMaxRecentAssigns));
  while (CountMenuItems(menu) > n) DeleteMenuItem(menu, CountMenuItems(menu));
  while (CountMenuItems(menu) < n) AppendMenuItemText(menu, PStr("assignment"));
  for (int i = 0; i < n; i++)
    SetMenuItemText(menu, S16(i + 1), gRecentAssigns[i].assignment.name);
}

void HandleRecentAssignsChoice(int16_t item, int16_t column) {
  const int n = std::min<int>(gNumRecentAssigns, kMaxRecentAssigns);
  // Item numbers outside 1..n and columns outside the table are ignored.
  if (item < 1 || item > n || column < 0 || column >= kMaxAssignments) return;
  const int t = Term();
  // The column's undo state is saved before any of its fields change.
  SetUndoAssignment(kUndoAssignmentEdit, column);
  const AssignmentRecord& entry = gRecentAssigns[item - 1].assignment;
  AssignmentRecord& rec = gAssignments[t][column];
  // Only name, category and points are copied; the date is set to gLastAssignDate rather than
  // taken from the entry.
  rec.name.set(entry.name);
  rec.category = entry.category;
  rec.points = entry.points;
  gAssignDates[t][column] = gLastAssignDate;
  SetChanged(1);
  // The column's scores now count with other points and another category.
  FlushAll();
  ForceUpdate();
  // When the first student has a name, editing starts on that student's score in the new column.
  if (!gStudents[0].name.empty()) EditScore(0, column);
}

void PopUpRecentAssigns(Point where, int16_t column) {
  // With no recent assignments, or a column outside the table, no menu is shown.
  if (gNumRecentAssigns <= 0 || column < 0 || column >= kMaxAssignments) return;
  MenuRef menu = GetMenuHandle(kRecentAssignsMenu);
  if (!menu) return;
  AdjustRecentAssignsMenu();
  const int32_t choice = PopUpMenuSelect(menu, S16(where.v - 8), S16(where.h - 32), 1);
  if (choice) HandleRecentAssignsChoice(static_cast<int16_t>(choice & 0xFFFF), column);
}
