/*
 * Runs three modal email dialogs. The first edits the SMTP settings in gEmailData. The second
 * edits each student's recipient and blind-copy addresses in gEmailAddresses. The third confirms
 * sending a report and picks who receives it. Each dialog is filled from globals and run through
 * RunModal, with an onItem handler for clicks and a valid check for OK; fields are written back
 * only after that check passes. The address dialog keeps the shown student in gEmailPopUpItem as
 * index plus one. The send dialog counts its checked boxes in gItemsChecked, then hands off to
 * EmailClassReports or EmailSingleReport.
 */
#include "marktally/shell/dialogs/email_dialogs.h"

#include <algorithm>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/email.h"
#include "marktally/reports/text_import.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/dialogs/exchange_dialogs.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/toolbox/alerts.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/dialogs.h"

namespace {

enum : DialogItemIndex { kOK = 1, kCancel = 2 };
// Items of the SMTP server dialog.
enum : DialogItemIndex {
  kTeacherItem = 3,
  kServerItem = 4,
  kPortItem = 5,
  kUserItem = 6,
  kSMTPPasswordItem = 7,
  kSecureItem = 8,
};
// Items of the per-student addresses dialog, numbered on their own and not tied to the server
// dialog's items.
enum : DialogItemIndex { kRecipientsItem = 2, kStudentItem = 3, kBlindCopiesItem = 4 };
// Items of the send dialog. The three "To" boxes are consecutive (5 to 7), so the send dialog's
// click handler can treat them as one range.
enum : DialogItemIndex {
  kSentenceItem = 3,
  kToRecipientsItem = 5,
  kToBlindCopiesItem = 6,
  kToOthersItem = 7,
  kOthersItem = 8,
};

// Shown in each refusal about a badly formed address.
const char kExampleAddress[] = "jsmith@myschool.edu";
// Shown when TooLong finds a field filled to the 255-character limit of a Str255.
const char kTooLong[] =
    "Email addresses cannot exceed 254 characters. The selected text is beyond that length.";


// The maximum is raised to the current student count before the value is set, so the pop-up's
// range covers it. An empty class still gets a maximum of 1, and a missing control is skipped.
void SetPopUpValue(DialogRef d, DialogItemIndex item, int16_t value) {
  ControlRef control = ItemControl(d, item);
  if (!control) return;
  SetControlMaximum(control, static_cast<int16_t>(std::max<int>(1, NumStudents())));
  SetControlValue(control, value);
}

// A whole number from 1 to 32767 and nothing else.
bool ParsePort(ConstStringPtr text, int16_t& port) {
  Str255 t{};
  StripBlanks(text, t);
  // Longer than five digits cannot fit the range, so it fails before the loop; this also keeps
  // value well inside an int. Blank or all-space text fails here as well.
  if (t.empty() || t.length() > 5) return false;
  int value = 0;
  // Str255 characters are indexed from 1. For example, "443" builds 4, then 44, then 443.
  for (int i = 1; i <= t.length(); i++) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  // "0" and "40000" both reach this line and are refused.
  if (value < 1 || value > 32767) return false;
  port = static_cast<int16_t>(value);
  return true;
}

// "localhost" is accepted as it stands. Any other name needs at least one dot and no space or
// colon, so "smtp.myschool.edu" passes while "smtp", "mail:25" and an empty name fail.
bool ValidServerName(const Str255& server) {
  if (server.str() == "localhost") return true;
  bool dot = false;
  for (int i = 1; i <= server.length(); i++) {
    if (server[i] == ' ' || server[i] == ':') return false;
    if (server[i] == '.') dot = true;
  }
  return dot;
}

// Checks the port, then the teacher address, then the server. The first bad field is refused
// through RefuseItem, with the focus on that field, and RefuseItem's answer becomes the OK check's
// result.
bool ValidServerDialog(DialogRef d) {
  Str255 text{};
  // The raw text is passed on because ParsePort strips the blanks itself.
  GetEditText(d, kPortItem, text);
  int16_t port = 0;
  if (!ParsePort(text, port)) {
    return RefuseItem(d, "Invalid SMTP port", "The SMTP port must be between 1 and 32767.",
                      kPortItem);
  }
  Str255 teacher{};
  GetEditText(d, kTeacherItem, text);
  StripBlanks(text, teacher);
  if (!ValidEmail(teacher, 1)) {
    return RefuseItem(d, "Invalid teacher email address",
                      std::string("The teacher email address cannot be left blank, and must be "
                                  "formatted like ") +
                          kExampleAddress,
                      kTeacherItem);
  }
  Str255 server{};
  GetEditText(d, kServerItem, text);
  StripBlanks(text, server);
  if (!ValidServerName(server)) {
    return RefuseItem(d, "Invalid SMTP server address",
                      "The SMTP server address cannot be left blank, and must be formatted like "
                      "smtp.myschool.edu",
                      kServerItem);
  }
  return true;
}

// A refusal of the addresses dialog: the pop-up back on the shown student, the field
// focused.
bool RefuseAddresses(DialogRef d, DialogItemIndex item, const std::string& text) {
  // The pop-up is reset because this check also runs after the pop-up has already moved to another
  // student, and the shown fields still belong to the old one.
  RefuseItem(d, "Invalid Email Address", text);
  SetPopUpValue(d, kStudentItem, gEmailPopUpItem);
  SetEditFocus(d, item);
  return false;
}

bool TooLong(DialogRef d, DialogItemIndex item) {
  // A Str255 cannot hold more than 255 characters, so a full-length text is taken as one that ran
  // over.
  Str255 text{};
  GetEditText(d, item, text);
  if (text.length() < 255) return false;
  SetEditFocus(d, item);
  // Selects from offset 253 to the end of the text, so the teacher sees where the field runs long.
  SelectDialogItemText(d, item, 253, 32767);
  return true;
}

bool ValidStudentEmails(DialogRef d) {
  // Recipients are checked before blind copies, so a recipients error is reported first.
  for (DialogItemIndex item : {kRecipientsItem, kBlindCopiesItem}) {
    if (TooLong(d, item)) {
      Alert(kStopAlert, "Invalid Email Address", kTooLong);
      SetPopUpValue(d, kStudentItem, gEmailPopUpItem);
      return false;
    }
    Str255 text{};
    GetEditText(d, item, text);
    if (!ValidAddresses(text))
      return RefuseAddresses(d, item,
                             std::string("Invalid email address. Email addresses must be "
                                         "formatted as: ") +
                                 kExampleAddress);
  }
  Str255 recipients{}, copies{};
  GetEditText(d, kRecipientsItem, recipients);
  GetEditText(d, kBlindCopiesItem, copies);
  // Blind copies with no recipient are refused. Both fields empty passes.
  if (!GivesAddress(recipients) && GivesAddress(copies))
    return RefuseAddresses(d, kRecipientsItem,
                           "At least one recipient email address must be specified.");
  return true;
}

// The shown student's fields into the class (both as the OK button stores them, so that
// a comma typed between addresses never reaches the mail).
void StoreAddresses(DialogRef d, int16_t s) {
  // Guards the index, which comes from gEmailPopUpItem minus one; a pop-up value of 0 would give
  // -1.
  if (s < 0 || s >= kMaxStudents) return;
  Str255 text{}, normal{};
  GetEditText(d, kRecipientsItem, text);
  NormalizeAddresses(text, normal);
  gEmailAddresses[s].recipients.set(normal);
  GetEditText(d, kBlindCopiesItem, text);
  NormalizeAddresses(text, normal);
  gEmailAddresses[s].blindCopies.set(normal);
  // The class is marked changed on every store, even when the text is unchanged.
  SetChanged(1);
}

// No bounds check here; callers pass students that Named has accepted. The pop-up counts from 1,
// hence s + 1.
void ShowAddresses(DialogRef d, int16_t s) {
  SetEditText(d, kRecipientsItem, gEmailAddresses[s].recipients);
  SetEditText(d, kBlindCopiesItem, gEmailAddresses[s].blindCopies);
  SetPopUpValue(d, kStudentItem, static_cast<int16_t>(s + 1));
  SetEditFocus(d, kRecipientsItem);
}

// Any other kind gives an empty phrase, so the sentence reads "This will email " followed by whom.
const char* KindPhrase(int16_t kind) {
  switch (kind) {
    case 7: return "a progress report to ";
    case 8: return "a progress summary to ";
    case 9: return "an attendance report to ";
    case 11: return "a missing assignments report to ";
    default: return "";
  }
}

bool ValidSendEmail(DialogRef d, int16_t student) {
  const bool recipients = GetCheckBox(d, kToRecipientsItem);
  const bool copies = GetCheckBox(d, kToBlindCopiesItem);
  const bool others = GetCheckBox(d, kToOthersItem);
  // Recipients without Others need no further check.
  if (recipients && !others) return true;
  // Reaching here without Others means Recipients is off. For a single student, blind copies alone
  // must then give an address; for the whole class (student < 0) this is not checked.
  if (student >= 0 && copies && !others && !GivesAddress(gEmailAddresses[student].blindCopies)) {
    Alert(kStopAlert, "No email addresses chosen", "This student has no blind copy email addresses.");
    return false;
  }
  // With Others off, nothing is left to check. The OK check has already made sure that some box is
  // on.
  if (!others) return true;
  Str255 text{};
  GetEditText(d, kOthersItem, text);
  // Others are checked for presence, then length, then form, and each failure refuses the Others
  // field.
  if (!GivesAddress(text)) {
    return RefuseItem(d, "Missing email address",
                      "You must enter an email address if you check the Others box.", kOthersItem);
  }
  if (TooLong(d, kOthersItem)) {
    Alert(kStopAlert, "Invalid Email Address", kTooLong);
    return false;
  }
  if (!ValidAddresses(text)) {
    return RefuseItem(d, "Invalid Email Address",
                      std::string("This is an invalid email address. Email addresses must be "
                                  "formatted as: ") +
                          kExampleAddress,
                      kOthersItem);
  }
  return true;
}

}  // namespace

void DoServerDialog() {
  DialogRef d = gServerDialog;
  InitCursor();
  // A negative stored port stands for the Secure box. For example, -465 shows 465 with Secure
  // checked.
  SetCheckBox(d, kSecureItem, gEmailData.port < 0 ? 1 : 0);
  const int shown = gEmailData.port < 0 ? -static_cast<int>(gEmailData.port) : gEmailData.port;
  SetEditText(d, kPortItem, PStr(std::to_string(shown)));
  SetEditText(d, kTeacherItem, gEmailData.address);
  SetEditText(d, kServerItem, gEmailData.server);
  SetEditText(d, kUserItem, gEmailData.user);
  SetPWText(d, kSMTPPasswordItem, gEmailData.password);
  SetEditFocus(d, kTeacherItem);
  ModalLoop loop;
  loop.onItem = [d](DialogItemIndex item) {
    if (item == kSecureItem) FlipCheckBox(d, kSecureItem);
  };
  loop.valid = [d] { return ValidServerDialog(d); };
  // A cancel leaves gEmailData untouched.
  if (!RunModal(d, loop)) return;
  SetChanged(1);
  Str255 text{};
  // port keeps 25 only if ParsePort refuses the text.
  int16_t port = 25;
  GetEditText(d, kPortItem, text);
  ParsePort(text, port);
  // The Secure box is stored as the port's sign. For example, 587 with Secure checked becomes
  // -587.
  gEmailData.port = GetCheckBox(d, kSecureItem) ? static_cast<int16_t>(-port) : port;
  GetEditText(d, kTeacherItem, text);
  StripBlanks(text, gEmailData.address);
  GetEditText(d, kServerItem, text);
  StripBlanks(text, gEmailData.server);
  GetEditText(d, kUserItem, text);
  StripBlanks(text, gEmailData.user);
  GetPWText(d, kSMTPPasswordItem, text);
  StripBlanks(text, gEmailData.password);
  AdjustMenus();
}

void DoEmailDialog(int16_t student) {
  // An unnamed student opens no dialog.
  if (!Named(student)) return;
  DialogRef d = gEmailDialog;
  InitCursor();
  // The pop-up counts students from 1.
  gEmailPopUpItem = static_cast<int16_t>(student + 1);
  ShowAddresses(d, student);
  // Item 2 is the recipients' field: the dialog has no Cancel.
  ModalLoop loop;
  loop.hasCancel = false;
  loop.onItem = [d](DialogItemIndex item) {
    if (item != kStudentItem) return;
    const int16_t chosen = ItemValue(d, kStudentItem, 1);
    // Choosing the shown student again does nothing. Invalid fields keep the current student, and
    // ValidStudentEmails has already put the pop-up back.
    if (chosen == gEmailPopUpItem || !ValidStudentEmails(d)) return;
    // The current student's fields are stored before the switch. This happens even if the chosen
    // entry then turns out to be unnamed.
    StoreAddresses(d, static_cast<int16_t>(gEmailPopUpItem - 1));
    if (!Named(chosen - 1)) {
      SetPopUpValue(d, kStudentItem, gEmailPopUpItem);
      return;
    }
    gEmailPopUpItem = chosen;
    ShowAddresses(d, static_cast<int16_t>(chosen - 1));
  };
  loop.valid = [d] { return ValidStudentEmails(d); };
  // RunModal's result is not used: with no Cancel, the shown student's fields are stored however
  // the loop ends.
  RunModal(d, loop);
  StoreAddresses(d, static_cast<int16_t>(gEmailPopUpItem - 1));
  AdjustMenus();
}

void DoSendEmailDialog(int16_t student, int16_t kind) {
  // A negative student means the whole class; a non-negative one must be named.
  if (student >= 0 && !Named(student)) return;
  DialogRef d = gSendEmailDialog;
  InitCursor();
  std::string whom;
  if (student >= 0)
    whom = StudentFullName(student).str();
  else if (kind == 11 && !(gReportOptions & 0x4000))
    whom = "students with missing assignments";
  else
    whom = "every student in this class";
  SetStaticText(d, kSentenceItem, PStr("This will email " + std::string(KindPhrase(kind)) + whom + "."));
  SetCheckBox(d, kToRecipientsItem, 1);
  SetCheckBox(d, kToBlindCopiesItem, 1);
  SetCheckBox(d, kToOthersItem, 0);
  SetEditText(d, kOthersItem, PStr(""));
  // Matches the two boxes checked just above, so OK starts enabled.
  gItemsChecked = 2;
  ControlOn(d, kOK);
  SetEditFocus(d, kOthersItem);
  ModalLoop loop;
  loop.onItem = [d](DialogItemIndex item) {
    // Only the three "To" boxes (items 5 to 7) are counted. Clicks on other items are ignored
    // here.
    if (item < kToRecipientsItem || item > kToOthersItem) return;
    FlipCheckBox(d, item);
    gItemsChecked = static_cast<int16_t>(gItemsChecked + (GetCheckBox(d, item) ? 1 : -1));
    if (gItemsChecked > 0)
      ControlOn(d, kOK);
    else
      ControlOff(d, kOK);
  };
  loop.valid = [d, student] { return gItemsChecked > 0 && ValidSendEmail(d, student); };
  if (!RunModal(d, loop)) return;
  // Cleared on each confirmed send, so addresses from an earlier send do not carry over when
  // Others is off.
  gOtherAddresses.clear();
  if (GetCheckBox(d, kToOthersItem)) {
    Str255 text{};
    GetEditText(d, kOthersItem, text);
    NormalizeAddresses(text, gOtherAddresses);
  }
  // These flags tell the sending code which stored address lists to use.
  gIncludeRecipients = GetCheckBox(d, kToRecipientsItem) ? 1 : 0;
  gIncludeBlindCopies = GetCheckBox(d, kToBlindCopiesItem) ? 1 : 0;
  if (student < 0)
    EmailClassReports(kind);
  else
    EmailSingleReport(student, kind);
}
