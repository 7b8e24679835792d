/*
 * Runs the small dialogs that gather a class's settings for the online school services, using one
 * shared runner and a table that pairs dialog items with fields. RunServiceDialog first forgets
 * any upload-tool password held from before. It fills each item from gExportData (password items
 * start empty) and caps each item at the length its field keeps. On OK it stores every item back
 * and records the update-last-report box when the dialog has one. Password items are blanked on OK
 * and on Cancel alike. Each public entry picks one dialog and one field table.
 */
#include "marktally/shell/dialogs/service_dialogs.h"

#include <algorithm>

#include "marktally/model/tables.h"
#include "marktally/reports/upload.h"
#include "marktally/reports/xml_export.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/dialogs.h"

namespace {

// Every field table starts at item 3, so the first field always gets the focus.
enum : DialogItemIndex { kFirstField = 3 };

// Which gExportData field an item shows; a password item shows nothing and stores the
// teacher ID. The upload tool's password goes to the tool alone.
enum class Field { kClassCode, kSection, kAccount, kPassword, kToolPassword };

bool IsPassword(Field f) { return f == Field::kPassword || f == Field::kToolPassword; }

// What the field keeps: the class file's room, or a password's, held in memory whole.
int KeptLength(Field f) {
  // Text fields are capped at the capacity of their gExportData string; password fields fall
  // through to Str255's capacity.
  switch (f) {
    case Field::kClassCode: return decltype(gExportData.classCode)::kCapacity;
    case Field::kSection: return decltype(gExportData.section)::kCapacity;
    case Field::kAccount: return decltype(gExportData.account)::kCapacity;
    case Field::kPassword:
    case Field::kToolPassword: break;
  }
  return Str255::kCapacity;
}

struct FieldItem {
  DialogItemIndex item;
  Field field;
};

void Fill(DialogRef d, const FieldItem& f) {
  switch (f.field) {
    case Field::kClassCode: SetEditText(d, f.item, gExportData.classCode); break;
    case Field::kSection: SetEditText(d, f.item, gExportData.section); break;
    case Field::kAccount: SetEditText(d, f.item, gExportData.account); break;
    case Field::kPassword:
    case Field::kToolPassword: SetPWText(d, f.item, PStr("")); break;
  }
}

void Store(DialogRef d, const FieldItem& f) {
  // The buffer starts zeroed and is zeroed again after storing, so typed text, passwords included,
  // does not stay on the stack.
  Str255 text{};
  if (IsPassword(f.field))
    GetPWText(d, f.item, text);
  else
    GetEditText(d, f.item, text);
  switch (f.field) {
    case Field::kClassCode: gExportData.classCode.set(text); break;
    case Field::kSection: gExportData.section.set(text); break;
    case Field::kAccount: gExportData.account.set(text); break;
    // The teacher ID typed in a password item goes to SetTypedTeacherID, not into gExportData.
    case Field::kPassword: SetTypedTeacherID(text); break;
    case Field::kToolPassword: SetSchoolSpeakPassword(text); break;
  }
  std::fill(std::begin(text.bytes), std::end(text.bytes), 0);
}

// The loop every service dialog runs; updateBox is the check box a click flips (0: none).
template <size_t N>
bool RunServiceDialog(DialogRef d, const FieldItem (&fields)[N], DialogItemIndex updateBox = 0) {
  InitCursor();
  // Clearing the tool password before each dialog means only an OK in a dialog with a
  // tool-password item sets it again.
  ForgetSchoolSpeakPassword();
  for (const FieldItem& f : fields) Fill(d, f);
  if (updateBox) SetCheckBox(d, updateBox, 0);
  SetEditFocus(d, kFirstField);
  ModalLoop loop;
  // Each item gets its own cap, paired by item number for the modal loop.
  for (const FieldItem& f : fields) loop.lengths.push_back({f.item, KeptLength(f.field)});
  // d and updateBox are captured by value; with no box (0), no click flips anything.
  loop.onItem = [d, updateBox](DialogItemIndex item) {
    if (updateBox && item == updateBox) FlipCheckBox(d, item);
  };
  if (!RunModal(d, loop)) {
    // The typed password goes no further than the dialog.
    for (const FieldItem& f : fields)
      if (IsPassword(f.field)) SetPWText(d, f.item, PStr(""));
    return false;
  }
  for (const FieldItem& f : fields) Store(d, f);
  // gUpdateLastReport is written only by a dialog that has the check box; the others leave it as
  // it was.
  if (updateBox) gUpdateLastReport = GetCheckBox(d, updateBox) ? 1 : 0;
  for (const FieldItem& f : fields)
    if (IsPassword(f.field)) SetPWText(d, f.item, PStr(""));
  return true;
}

// Item numbers run from kFirstField upward in the order the fields are filled and focused.
constexpr FieldItem kCodeOnly[] = {{3, Field::kClassCode}};
constexpr FieldItem kFourFields[] = {{3, Field::kClassCode},
                                     {4, Field::kSection},
                                     {5, Field::kAccount},
                                     {6, Field::kPassword}};
constexpr FieldItem kSpeakFields[] = {
    {3, Field::kClassCode}, {4, Field::kAccount}, {5, Field::kToolPassword}};
// The check box item of the SchoolSpeak export dialog only.
constexpr DialogItemIndex kUpdateLastReportItem = 10;

}  // namespace

bool DoExportToLorvexDialog() { return RunServiceDialog(gExportLorvexDialog, kCodeOnly); }

bool DoExportToBasmatiDialog() { return RunServiceDialog(gExportBasmatiDialog, kFourFields); }

bool DoExportToSchoolSpeakDialog() {
  return RunServiceDialog(gExportSchoolSpeakDialog, kSpeakFields, kUpdateLastReportItem);
}

bool DoSaveToSchoolSpeakDialog() {
  // Same fields as the SchoolSpeak export, but without the update-last-report box, so
  // gUpdateLastReport stays as it was.
  return RunServiceDialog(gSaveSchoolSpeakDialog, kSpeakFields);
}

bool DoExportToSchoolFusionDialog() {
  return RunServiceDialog(gExportSchoolFusionDialog, kFourFields);
}

bool DoExportToSchoolCtrDialog() { return RunServiceDialog(gExportSchoolCtrDialog, kCodeOnly); }
