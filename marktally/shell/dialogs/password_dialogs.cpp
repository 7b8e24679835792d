/*
 * Handles the password of a locked class file: it asks for the password when the file is opened,
 * can keep it in the desktop keyring, and lets the teacher change it. InstallPasswordLock resets
 * the no-keyring flags, registers AskForPassword as the prompt, and hands SetKeychain three
 * lambdas that find, add or replace a keyring item. AskForPassword tries the keyring first, then
 * reuses the last typed password when MultiplePassword says so, and only then runs the modal
 * dialog. That dialog's validator, ValidPassword, checks the text and, if Remember is ticked, adds
 * the password to the keyring. The change-password dialog checks the old password and both new
 * entries before StoreNewPassword runs.
 */
#include "marktally/shell/dialogs/password_dialogs.h"

#include "marktally/common/platform.h"
#include "marktally/model/document.h"
#include "marktally/model/fileutil.h"
#include "marktally/model/password.h"
#include "marktally/model/textutil.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/dialogs.h"

namespace {

// Item numbers of the open-file password dialog; the next enum numbers the change-password dialog,
// so values 3 and 5 mean different items in each.
enum : DialogItemIndex { kOK = 1, kCancel = 2, kPassword = 3, kRemember = 5 };
enum : DialogItemIndex { kOldPassword = 3, kNewPassword = 4, kNewAgain = 5 };

// The last keeping of a password found no keyring service; the teacher hears of it once
// a session, not at every class.
bool gNoKeyring = false;
bool gToldOfNoKeyring = false;

void TellOfNoKeyring() {
  // Alerts only when the last add failed for lack of a keyring and no alert has been shown since
  // InstallPasswordLock cleared both flags.
  if (!gNoKeyring || gToldOfNoKeyring) return;
  gToldOfNoKeyring = true;
  InitCursor();
  ShowModelAlert(kNoteAlert, kAlertOK, PStr("No keyring"),
                 PStr("No keyring service answers on this desktop, so Marktally cannot remember "
                      "passwords. You will be asked for the password each time you open a "
                      "locked class."));
}

}  // namespace

void InstallPasswordLock() {
  gNoKeyring = false;
  gToldOfNoKeyring = false;
  SetPasswordPrompt(AskForPassword);
  KeychainAccess keychain;
  keychain.find = [](const std::string& service, const std::string& account,
                     std::string& password) {
    return KCFindGenericPassword(service, account, &password, nullptr) == noErr;
  };
  keychain.add = [](const std::string& service, const std::string& account,
                    const std::string& password) {
    const OSStatus status = KCAddGenericPassword(service, account, password, nullptr);
    // Any status other than errKCNotAvailable clears the flag, so only a missing keyring service
    // raises the alert.
    gNoKeyring = status == errKCNotAvailable;
    return status == noErr;
  };
  keychain.replace = [](const std::string& service, const std::string& account,
                        const std::string& password) {
    KCItemRef item;
    std::string old;
    // Replacing needs the existing item's reference, so the lookup comes first; when no item is
    // found the data is never set and false is returned.
    return KCFindGenericPassword(service, account, &old, &item) == noErr &&
           KCSetData(item, password) == noErr;
  };
  SetKeychain(std::move(keychain));
}

bool AskForPassword(Str255& password) {
  if (GetKeychainPassword(password)) return true;
  if (MultiplePassword()) {
    // Reuses the raw text that ValidPassword saved before trimming, and trims it the same way.
    password = gPreviousPassword;
    CutPassword(password);
    return true;
  }
  InitCursor();
  SetPasswordItems();
  ModalLoop loop;
  loop.onItem = [](DialogItemIndex item) {
    // Only the Remember box needs handling here; OK and Cancel are left to RunModal.
    if (item == kRemember) FlipCheckBox(gPasswordDialog, kRemember);
  };
  loop.valid = ValidPassword;
  if (RunModal(gPasswordDialog, loop)) {
    GetPWText(gPasswordDialog, kPassword, password);
    CutPassword(password);
    return true;
  }
  return false;
}

void SetPasswordItems() {
  Str255 name, title = PStr("Opening '");
  GetFileName(gFileSpec, name);
  Append(title, name);
  AppendC(title, "'");
  SetWTitle(GetDialogWindow(gPasswordDialog), title);
  SetCheckBox(gPasswordDialog, kRemember, 0);
  SetPWText(gPasswordDialog, kPassword, PStr(""));
  SetPWFocus(gPasswordDialog, kPassword);
}

bool ValidPassword() {
  Str255 typed;
  GetPWText(gPasswordDialog, kPassword, typed);
  // The untrimmed text is kept so AskForPassword can reuse it for the next file without asking
  // again.
  gPreviousPassword = typed;
  CutPassword(typed);
  if (PasswordMatches(typed)) {
    if (GetCheckBox(gPasswordDialog, kRemember)) {
      // The flag is cleared first so a failure left over from an earlier attempt does not raise
      // the alert.
      gNoKeyring = false;
      AddKeychainPassword(typed);
      TellOfNoKeyring();
    }
    return true;
  }
  return RefuseItem(gPasswordDialog, "Incorrect password",
                    "The password you entered is incorrect. Passwords are case sensitive. Make "
                    "sure your caps lock key is off.",
                    kPassword);
}

void DoNewPasswordDialog() {
  InitCursor();
  SetNewPasswordItems();
  ModalLoop loop;
  loop.valid = ValidPasswords;
  // The new password is stored only on OK, after ValidPasswords has accepted every entry.
  if (RunModal(gNewPasswordDialog, loop)) GetNewPasswordItems();
}

void SetNewPasswordItems() {
  for (DialogItemIndex item : {kOldPassword, kNewPassword, kNewAgain})
    SetPWText(gNewPasswordDialog, item, PStr(""));
  SetPWFocus(gNewPasswordDialog, kOldPassword);
}

bool ValidPasswords() {
  Str255 old, password, again;
  GetPWText(gNewPasswordDialog, kOldPassword, old);
  if (!PasswordMatches(old)) {
    return RefuseItem(gNewPasswordDialog, "Invalid old password",
                      "The old password you entered is not correct.", kOldPassword);
  }
  GetPWText(gNewPasswordDialog, kNewPassword, password);
  GetPWText(gNewPasswordDialog, kNewAgain, again);
  // The new entries are compared only after the old password matched, so each refusal focuses a
  // different item.
  if (!NewPasswordsAgree(password, again)) {
    return RefuseItem(gNewPasswordDialog, "Invalid new password",
                      "You did not enter the same new password both times.", kNewPassword);
  }
  return true;
}

void GetNewPasswordItems() {
  Str255 password;
  GetPWText(gNewPasswordDialog, kNewPassword, password);
  StoreNewPassword(password);
}
