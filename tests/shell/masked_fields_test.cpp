// Every password field of the program's dialogs keeps its clear text to itself: the
// teacher's Command-C and Command-X there beep and leave the scrap, the desktop clipboard
// and the field as they were, and Command-V still pastes.
#include <functional>
#include <string>

#include "marktally/model/password.h"
#include "marktally/model/tables.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/email_dialogs.h"
#include "marktally/shell/dialogs/password_dialogs.h"
#include "marktally/shell/dialogs/service_dialogs.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/textedit.h"
#include "tests/shell/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;

std::string Clear(DialogRef d, DialogItemIndex item) {
  Str255 text{};
  GetPWText(d, item, text);
  return text.str();
}

std::string DesktopClipboard() {
  std::string text;
  return GetScrapText(&text) ? text : "(nothing)";
}

struct MaskedField {
  const char* name;
  DialogRef* dialog;
  DialogItemIndex item;
  std::function<void()> run;  // shows the dialog; the script cancels it
};

using MaskedFieldsTest = DialogTest;

TEST_F(MaskedFieldsTest, CopyAndCutBeepAndHandNothingOutPasteStillWorks) {
  const auto askForClassPassword = [] {
    Str255 digest;
    EncodePassword(PStr("Owl"), digest);
    gClass.passwordDigest.set(digest);
    Str255 typed;
    EXPECT_FALSE(AskForPassword(typed));
  };
  const MaskedField fields[] = {
      {"SchoolSpeak upload password", &gExportSchoolSpeakDialog, 5,
       [] { EXPECT_FALSE(DoExportToSchoolSpeakDialog()); }},
      {"SchoolSpeak save password", &gSaveSchoolSpeakDialog, 5,
       [] { EXPECT_FALSE(DoSaveToSchoolSpeakDialog()); }},
      {"e-mail server password", &gServerDialog, 7, DoServerDialog},
      {"Basmati teacher ID", &gExportBasmatiDialog, 6,
       [] { EXPECT_FALSE(DoExportToBasmatiDialog()); }},
      {"SchoolFusion teacher ID", &gExportSchoolFusionDialog, 6,
       [] { EXPECT_FALSE(DoExportToSchoolFusionDialog()); }},
      {"class-lock password", &gPasswordDialog, 3, askForClassPassword},
      {"old password", &gNewPasswordDialog, 3, DoNewPasswordDialog},
      {"new password", &gNewPasswordDialog, 4, DoNewPasswordDialog},
      {"new password again", &gNewPasswordDialog, 5, DoNewPasswordDialog},
  };
  const std::string typed = "Pass-word-7", scrap = "In the scrap", clipboard = "Known-1";
  for (const MaskedField& field : fields) {
    SCOPED_TRACE(field.name);
    // The private scrap and the clipboard differ, so that a push of the scrap shows too.
    TESetScrapText(scrap);
    SetDesktopClipboardText(clipboard);
    const DialogItemIndex item = field.item;
    int beeps = 0;
    ScriptDialog(
        *field.dialog,
        {TypeStep(item, typed), CheckStep([&beeps](DialogRef) { beeps = BeepCount(); }),
         KeyStep('a', cmdKey), KeyStep('c', cmdKey), KeyStep('x', cmdKey),
         CheckStep([&](DialogRef d) {
           EXPECT_EQ(BeepCount() - beeps, 2);
           EXPECT_EQ(Clear(d, item), typed);
           EXPECT_EQ(TEGetScrapText(), scrap);
           EXPECT_EQ(DesktopClipboard(), clipboard);
         }),
         KeyStep('v', cmdKey),
         CheckStep([&](DialogRef d) { EXPECT_EQ(Clear(d, item), clipboard); }), ClickStep(2)});
    field.run();
    EXPECT_EQ(PendingDialogSteps(*field.dialog), 0u);
    EXPECT_EQ(DesktopClipboard(), clipboard);
  }
}

}  // namespace
