// The mail server, addresses and send dialogs, and the e-mail commands' refusals.
#include <fstream>
#include <iterator>

#include "marktally/reports/email.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/shell/dialogs/email_dialogs.h"
#include "marktally/shell/commands/export_commands.h"
#include "tests/common/temp_folder.h"
#include "tests/shell/dialog_fixture.h"

namespace {

// Address fields that give no address: blanks, or separators alone.
const char* const kNoAddressFields[] = {" ", "  ", ",", ";", ", ;"};

// `SetUp` clears `gOtherAddresses` so the send dialog's check of it is not affected by earlier
// tests.
class EmailDialogsTest : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gOtherAddresses.clear();
  }
  static void AddStudent(int s, const char* name) { gStudents[s].name.setC(name); }
};

// Items used here: 5 port, 3 teacher address, 4 server, 8 box, 6 user, 7 password, 1 OK, 2 Cancel.
// Each OK meets the next refusal, in the order the alerts are expected: port 0, an address with no
// dot, then "Localhost" in capitals.
TEST_F(EmailDialogsTest, ServerDialogRefusesEachFieldInTurnThenStoresStripped) {
  ExpectAlert(kStopAlert, "Invalid SMTP port", "The SMTP port must be between 1 and 32767.");
  ExpectAlert(kStopAlert, "Invalid teacher email address",
              "The teacher email address cannot be left blank, and must be formatted like "
              "jsmith@myschool.edu");
  ExpectAlert(kStopAlert, "Invalid SMTP server address",
              "The SMTP server address cannot be left blank, and must be formatted like "
              "smtp.myschool.edu");
  ScriptDialog(gServerDialog,
               {TypeStep(5, "0"), ClickStep(1), TypeStep(5, "2525"), TypeStep(3, "pat@school"),
                ClickStep(1), TypeStep(3, "  pat@school.org "), TypeStep(4, "Localhost"),
                ClickStep(1), TypeStep(4, "localhost"), ClickStep(8), TypeStep(6, " pat "),
                TypeStep(7, "pw"), ClickStep(1)});
  DoServerDialog();
  // With box 8 ticked, the port is stored as negative, here -2525. Address and user are stored
  // with surrounding blanks removed.
  EXPECT_EQ(gEmailData.port, -2525);
  EXPECT_EQ(gEmailData.address.str(), "pat@school.org");
  EXPECT_EQ(gEmailData.server.str(), "localhost");
  EXPECT_EQ(gEmailData.user.str(), "pat");
  EXPECT_EQ(gEmailData.password.str(), "pw");

  // Shown again: the port's magnitude and the box; Cancel keeps everything.
  ScriptDialog(gServerDialog, {CheckStep([](DialogRef d) {
                                 Str255 port{};
                                 GetEditText(d, 5, port);
                                 EXPECT_EQ(port.str(), "2525");
                                 EXPECT_TRUE(GetCheckBox(d, 8));
                               }),
                               TypeStep(5, "99"), ClickStep(2)});
  DoServerDialog();
  EXPECT_EQ(gEmailData.port, -2525);
}

// Item 2 is recipients, 4 is blind copies and pop-up 3 picks the student. Switching students
// checks and stores the current student's fields, so "dad@home" is refused there.
TEST_F(EmailDialogsTest, AddressesDialogStoresEveryStudentWithSeparatorsAsBlanks) {
  AddStudent(0, "Lee, Ann");
  AddStudent(1, "Roe, Bo");
  AdjustEmailMenu();
  ExpectAlert(kStopAlert, "Invalid Email Address",
              "Invalid email address. Email addresses must be formatted as: "
              "jsmith@myschool.edu");
  ExpectAlert(kStopAlert, "Invalid Email Address",
              "At least one recipient email address must be specified.");
  ScriptDialog(gEmailDialog,
               {TypeStep(2, "ann@school.org, dad@home"), ChooseStep(3, 2),  // refused
                TypeStep(2, "ann@school.org, dad@home.net;mum@home.net"), ChooseStep(3, 2),
                TypeStep(4, "gran@home.net"), ClickStep(1),  // no recipient
                TypeStep(2, " bo@school.org "), ClickStep(1)});
  DoEmailDialog(0);
  // Each comma or semicolon becomes a blank: ", " becomes two blanks, and ";" becomes one.
  EXPECT_EQ(gEmailAddresses[0].recipients.str(), "ann@school.org  dad@home.net mum@home.net");
  EXPECT_EQ(gEmailAddresses[1].recipients.str(), "bo@school.org");
  EXPECT_EQ(gEmailAddresses[1].blindCopies.str(), "gran@home.net");
  // The pop-up item last chosen is remembered after the dialog closes.
  EXPECT_EQ(gEmailPopUpItem, 2);
}

TEST_F(EmailDialogsTest, AddressesDialogStoresAFieldThatGivesNoAddressEmpty) {
  AddStudent(0, "Lee, Ann");
  AddStudent(1, "Roe, Bo");
  AdjustEmailMenu();
  for (const char* f : kNoAddressFields) {
    SCOPED_TRACE(std::string("\"") + f + "\"");
    // The second student's field is pre-filled with only separators. When that student is shown
    // and the dialog is closed, it must be stored empty as well.
    gEmailAddresses[1].recipients.setC(f);  // as an older class may hold it
    ExpectAlert(kStopAlert, "Invalid Email Address",
                "At least one recipient email address must be specified.");
    ScriptDialog(gEmailDialog,
                 {TypeStep(2, f), TypeStep(4, "gran@home.net"), ClickStep(1),  // no recipient
                  TypeStep(4, f), ChooseStep(3, 2), ClickStep(1)});
    DoEmailDialog(0);
    for (int s : {0, 1}) {
      EXPECT_TRUE(gEmailAddresses[s].recipients.empty()) << s;
      EXPECT_TRUE(gEmailAddresses[s].blindCopies.empty()) << s;
    }
  }
}

TEST_F(EmailDialogsTest, SendDialogAsksForOtherAddressesWhenTheirBoxIsOn) {
  AddStudent(0, "Lee, Ann");
  gEmailAddresses[0].recipients.setC("ann@school.org");
  ExpectAlert(kStopAlert, "Missing email address",
              "You must enter an email address if you check the Others box.");
  ExpectAlert(kStopAlert, "Invalid Email Address",
              "This is an invalid email address. Email addresses must be formatted as: "
              "jsmith@myschool.edu");
  ExpectAlert(kStopAlert, "No email addresses chosen",
              "This student has no blind copy email addresses.");
  // Items: 7 Others box, 8 other address, 5 blind-copy choice, 1 Send, 2 Cancel. An empty Others
  // address, an address with no dot, and a student with no blind copies are each refused; Cancel
  // then leaves `gOtherAddresses` empty.
  ScriptDialog(gSendEmailDialog,
               {ClickStep(7), ClickStep(1), TypeStep(8, "office@school"), ClickStep(1),
                ClickStep(7), ClickStep(5), ClickStep(1), ClickStep(2)});
  DoSendEmailDialog(0, 7);
  EXPECT_TRUE(gOtherAddresses.empty());
}

TEST_F(EmailDialogsTest, EmailCommandsAskForTheServerAndRefuseStudentsWithoutAddresses) {
  AddStudent(0, "Lee, Ann");
  ExpectAlert(kNoteAlert, "No email server information",
              "You must set up your email server and teacher email address before emailing "
              "reports.");
  ExpectAlert(kNoteAlert, "No student email addresses",
              "No student in this class has an email address. You must enter email addresses "
              "for students before emailing reports.");
  // With no server set up, a note alert appears and then the server dialog, which is cancelled
  // here. The missing student addresses are reported next.
  ScriptDialog(gServerDialog, {ClickStep(2)});
  DoEmailReports(7);

  gEmailData.address.setC("pat@school.org");  // the teacher's address alone is enough
  ExpectAlert(kNoteAlert, "No student email addresses",
              "This student does not have an email address. You must enter an email address "
              "for this student before emailing reports.");
  DoEmailSingleReport(0, 8);
  // The single report did not show the server dialog again; its one scripted step was used by the
  // first command.
  EXPECT_EQ(PendingDialogSteps(gServerDialog), 0u);
}

TEST_F(EmailDialogsTest, SendingCountsAFieldThatGivesNoAddressAsEmpty) {
  AddStudent(0, "Lee, Ann");
  gEmailData.address.setC("pat@school.org");
  for (const char* f : kNoAddressFields) {
    SCOPED_TRACE(std::string("\"") + f + "\"");
    gEmailAddresses[0].recipients.setC("ann@school.org");
    // A blind-copy field of only separators counts as having no blind copies.
    gEmailAddresses[0].blindCopies.setC(f);
    ExpectAlert(kStopAlert, "No email addresses chosen",
                "This student has no blind copy email addresses.");
    ExpectAlert(kStopAlert, "Missing email address",
                "You must enter an email address if you check the Others box.");
    ScriptDialog(gSendEmailDialog, {ClickStep(5), ClickStep(1), ClickStep(7), TypeStep(8, f),
                                    ClickStep(1), ClickStep(2)});
    DoSendEmailDialog(0, 7);

    // With a recipient field of only separators, both e-mail commands treat the student as having
    // no address.
    gEmailAddresses[0].recipients.setC(f);
    ExpectAlert(kNoteAlert, "No student email addresses",
                "No student in this class has an email address. You must enter email "
                "addresses for students before emailing reports.");
    DoEmailReports(7);
    ExpectAlert(kNoteAlert, "No student email addresses",
                "This student does not have an email address. You must enter an email "
                "address for this student before emailing reports.");
    DoEmailSingleReport(0, 8);
  }
}

TEST_F(EmailDialogsTest, TheMailSettingsTravelInTheClassFileAsTyped) {
  const TempFolder dir("mt-email-doc");
  AddStudent(0, "Lee, Ann");
  gEmailData.port = -587;
  gEmailData.server.setC("smtp.school.org");
  gEmailData.user.setC("pquinn");
  // The password holds a non-ASCII byte, and the check after reading shows it comes back
  // unchanged.
  gEmailData.password.setC("S\x8E" "cret pw");
  gEmailAddresses[0].blindCopies.setC("mum@home.net");
  gFileSpec.path = dir.Path("class.mtb");
  ASSERT_TRUE(SaveDocument());
  std::ifstream in(gFileSpec.path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The saved file holds the password's text unchanged, so the substring search finds it.
  EXPECT_NE(bytes.find("cret pw"), std::string::npos);  // other copies read it there

  // `NewClass` clears the settings first, so the values checked below can only come from reading
  // the saved bytes.
  NewClass();
  ASSERT_TRUE(ReadDocumentFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(gEmailData.port, -587);
  EXPECT_EQ(gEmailData.password.str(), "S\x8E" "cret pw");
  EXPECT_EQ(gEmailAddresses[0].blindCopies.str(), "mum@home.net");
  // The path is cleared so nothing later saves into this test's temporary folder.
  gFileSpec.path.clear();
}

}  // namespace
