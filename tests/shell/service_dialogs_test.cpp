// The service dialogs driven by scripts: fields filled from the class's export data, the
// password field always empty, the focus on the first field, each field taking no more
// than it keeps, OK storing what the fields show, Cancel storing nothing, the SchoolSpeak
// password kept for the upload tool alone, and the SchoolSpeak box unchecked every time.
#include "marktally/shell/dialogs/service_dialogs.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "marktally/reports/upload.h"
#include "marktally/reports/xml_export.h"
#include "marktally/shell/dialogs/dialog_items.h"
#include "marktally/toolbox/textedit.h"
#include "tests/shell/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::FocusOf;

std::string Edit(DialogRef d, DialogItemIndex item) {
  Str255 text{};
  GetEditText(d, item, text);
  return text.str();
}
std::string Password(DialogRef d, DialogItemIndex item) {
  Str255 text{};
  GetPWText(d, item, text);
  return text.str();
}

// Which item shows which field; 0 where the dialog has none. toolPassword: the password
// goes to the upload tool, never into the class.
struct Layout {
  const char* name;
  bool (*run)();
  DialogRef* dialog;
  DialogItemIndex section, account, password;
  bool toolPassword;
};

const Layout kLayouts[] = {
    {"Lorvex", DoExportToLorvexDialog, &gExportLorvexDialog, 0, 0, 0, false},
    {"Basmati", DoExportToBasmatiDialog, &gExportBasmatiDialog, 4, 5, 6, false},
    {"SchoolFusion", DoExportToSchoolFusionDialog, &gExportSchoolFusionDialog, 4, 5, 6, false},
    {"SchoolSpeak upload", DoExportToSchoolSpeakDialog, &gExportSchoolSpeakDialog, 0, 4, 5,
     true},
    {"SchoolSpeak save", DoSaveToSchoolSpeakDialog, &gSaveSchoolSpeakDialog, 0, 4, 5, true},
    {"SchoolCenter", DoExportToSchoolCtrDialog, &gExportSchoolCtrDialog, 0, 0, 0, false},
};

// The password the upload tool would be given now, or "".
std::string ToolPassword() {
  const std::vector<std::string> a = SchoolSpeakUploadArguments(FileSpec{"/tmp/x.xml"});
  const auto at = std::find(a.begin(), a.end(), "-password");
  return at == a.end() || at + 1 == a.end() ? "" : *(at + 1);
}

class ServiceDialogsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gUpdateLastReport = 0;
    Preset();
  }
  void TearDown() override {
    ForgetSchoolSpeakPassword();
    gExportData = ExportDataRecord{};
    gUpdateLastReport = 0;
    DialogTest::TearDown();
  }
  static void Preset() {
    gExportData = ExportDataRecord{};
    gExportData.classCode.setC("MATH-7");
    gExportData.section.setC("B");
    gExportData.account.setC("acct@school");
    gExportData.teacherID.setC("s3cret");
  }
};

TEST_F(ServiceDialogsTest, EveryDialogShowsTheStoredFieldsButNeverThePassword) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    Preset();
    ScriptDialog(*l.dialog, {CheckStep([&l](DialogRef d) {
                               EXPECT_EQ(FocusOf(d), 3);
                               EXPECT_EQ(Edit(d, 3), "MATH-7");
                               if (l.section) {
      EXPECT_EQ(Edit(d, l.section), "B");
    }
                               if (l.account) {
      EXPECT_EQ(Edit(d, l.account), "acct@school");
    }
                               if (l.password) {
      EXPECT_EQ(Password(d, l.password), "");
    }
                             }),
                             ClickStep(1)});
    ASSERT_TRUE(l.run());
    EXPECT_EQ(PendingDialogSteps(*l.dialog), 0u);
    EXPECT_EQ(gExportData.classCode.str(), "MATH-7");
    // OK with the empty password field clears the stored one.
    EXPECT_EQ(gExportData.teacherID.str(), l.password && !l.toolPassword ? "" : "s3cret");
    EXPECT_EQ(ToolPassword(), "");
    EXPECT_EQ(gExportData.section.str(), "B");
    EXPECT_EQ(gExportData.account.str(), "acct@school");
  }
}

// Each field of each dialog: what it keeps (the class file's size, or 255 bytes for a
// password held in memory), a key and a paste one past it refused with a beep, and OK
// keeping and sending exactly what the field shows.
TEST_F(ServiceDialogsTest, AFieldTakesWhatItKeepsAndKeepsWhatItShows) {
  enum class Kept { kClassCode, kSection, kAccount, kTeacherID, kToolPassword };
  struct Row {
    const Layout* layout;
    DialogItemIndex item;
    Kept kept;
    size_t length;
  };
  const Layout& lorvex = kLayouts[0];
  const Layout& basmati = kLayouts[1];
  const Layout& fusion = kLayouts[2];
  const Layout& speak = kLayouts[3];
  const Layout& save = kLayouts[4];
  const Layout& center = kLayouts[5];
  const Row rows[] = {
      {&lorvex, 3, Kept::kClassCode, 31},    {&center, 3, Kept::kClassCode, 31},
      {&basmati, 3, Kept::kClassCode, 31},   {&basmati, 4, Kept::kSection, 15},
      {&basmati, 5, Kept::kAccount, 63},     {&basmati, 6, Kept::kTeacherID, 255},
      {&fusion, 3, Kept::kClassCode, 31},    {&fusion, 4, Kept::kSection, 15},
      {&fusion, 5, Kept::kAccount, 63},      {&fusion, 6, Kept::kTeacherID, 255},
      {&speak, 3, Kept::kClassCode, 31},     {&speak, 4, Kept::kAccount, 63},
      {&speak, 5, Kept::kToolPassword, 255}, {&save, 3, Kept::kClassCode, 31},
      {&save, 4, Kept::kAccount, 63},        {&save, 5, Kept::kToolPassword, 255},
  };
  for (const Row& r : rows) {
    const bool password = r.kept == Kept::kTeacherID || r.kept == Kept::kToolPassword;
    SCOPED_TRACE(std::string(r.layout->name) + ", item " + std::to_string(r.item));
    Preset();
    ForgetSchoolSpeakPassword();
    std::string over;
    for (size_t i = 0; i <= r.length; i++) over += static_cast<char>('a' + i % 26);
    const std::string fits = over.substr(0, r.length);
    auto shows = [&r, password](const std::string& text) {
      return CheckStep([&r, password, text](DialogRef d) {
        EXPECT_EQ(password ? Password(d, r.item) : Edit(d, r.item), text);
      });
    };
    int beeps = BeepCount();
    // Typed: the key past the length beeps and the field shows what came before it.
    ScriptDialog(*r.layout->dialog, {TypeStep(r.item, over), shows(fits), ClickStep(2)});
    EXPECT_FALSE(r.layout->run());
    EXPECT_EQ(BeepCount() - beeps, 1);

    // Pasted: the whole paste is refused when it would pass the length, taken when it
    // fills the field exactly.
    beeps = BeepCount();
    TESetScrapText(over);
    TEToScrap();
    ScriptDialog(*r.layout->dialog, {TypeStep(r.item, ""), KeyStep(kBackspaceCharCode),
                                     KeyStep('v', cmdKey), shows(""),
                                     CheckStep([&fits](DialogRef) {
                                       TESetScrapText(fits);
                                       TEToScrap();
                                     }),
                                     KeyStep('v', cmdKey), shows(fits), ClickStep(1)});
    ASSERT_TRUE(r.layout->run());
    EXPECT_EQ(BeepCount() - beeps, 1);

    // What was shown is what is kept, and what is sent.
    Str255 sent{};
    switch (r.kept) {
      case Kept::kClassCode: EXPECT_EQ(gExportData.classCode.str(), fits); break;
      case Kept::kSection: EXPECT_EQ(gExportData.section.str(), fits); break;
      case Kept::kAccount: EXPECT_EQ(gExportData.account.str(), fits); break;
      case Kept::kTeacherID:
        TeacherIDToSend(sent);
        EXPECT_EQ(sent.str(), fits);
        break;
      case Kept::kToolPassword: EXPECT_EQ(ToolPassword(), fits); break;
    }
  }
}

TEST_F(ServiceDialogsTest, CancelStoresNothingAndLeavesNoPassword) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    Preset();
    std::vector<DialogScriptStep> steps = {TypeStep(3, "Period 3")};
    if (l.section) steps.push_back(TypeStep(l.section, "C"));
    if (l.account) steps.push_back(TypeStep(l.account, "teacher"));
    if (l.password) steps.push_back(TypeStep(l.password, "pw"));
    steps.push_back(ClickStep(2));
    ScriptDialog(*l.dialog, steps);
    EXPECT_FALSE(l.run());
    EXPECT_EQ(gExportData.classCode.str(), "MATH-7");
    EXPECT_EQ(gExportData.section.str(), "B");
    EXPECT_EQ(gExportData.account.str(), "acct@school");
    EXPECT_EQ(gExportData.teacherID.str(), "s3cret");
    EXPECT_EQ(ToolPassword(), "");

    // After an OK, a cancelled showing leaves no password for the tool.
    steps.back() = ClickStep(1);
    ScriptDialog(*l.dialog, steps);
    ASSERT_TRUE(l.run());
    EXPECT_EQ(ToolPassword(), l.toolPassword ? "pw" : "");
    ScriptDialog(*l.dialog, {ClickStep(2)});
    EXPECT_FALSE(l.run());
    EXPECT_EQ(ToolPassword(), "");
    // The typed password is not left in the hidden dialog.
    if (l.password) {
      EXPECT_EQ(Password(*l.dialog, l.password), "");
    }
  }
}

// A teacher ID that the class keeps is kept there as before; a longer one is held apart
// and sent whole, and a later short one takes its place.
TEST_F(ServiceDialogsTest, ALongTeacherIDIsHeldApartAndSentWhole) {
  const std::string longID = "district-7/teacher-000123456789";
  Str255 sent{};
  ScriptDialog(gExportBasmatiDialog, {TypeStep(6, longID), ClickStep(1)});
  ASSERT_TRUE(DoExportToBasmatiDialog());
  EXPECT_EQ(gExportData.teacherID.str(), "");
  TeacherIDToSend(sent);
  EXPECT_EQ(sent.str(), longID);
  const FileSpec file{Path("grades.xml")};
  ASSERT_TRUE(ExportClassBasmati(file));
  std::ifstream in(file.path, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<TID> " + longID + " </TID>"), std::string::npos) << xml;

  // Cancel keeps it; a short one is the class's again.
  ScriptDialog(gExportSchoolFusionDialog, {TypeStep(6, "T9"), ClickStep(2)});
  EXPECT_FALSE(DoExportToSchoolFusionDialog());
  TeacherIDToSend(sent);
  EXPECT_EQ(sent.str(), longID);
  ScriptDialog(gExportSchoolFusionDialog, {TypeStep(6, "T9"), ClickStep(1)});
  ASSERT_TRUE(DoExportToSchoolFusionDialog());
  EXPECT_EQ(gExportData.teacherID.str(), "T9");
  TeacherIDToSend(sent);
  EXPECT_EQ(sent.str(), "T9");

  // One read from an older class file is sent as it is.
  ScriptDialog(gExportBasmatiDialog, {TypeStep(6, longID), ClickStep(1)});
  ASSERT_TRUE(DoExportToBasmatiDialog());
  gExportData.teacherID.setC("OLD-15");
  TeacherIDToSend(sent);
  EXPECT_EQ(sent.str(), "OLD-15");
}

TEST_F(ServiceDialogsTest, TheReplaceBoxIsUncheckedAtEveryShowing) {
  DialogRef d = gExportSchoolSpeakDialog;
  auto unchecked = CheckStep([](DialogRef dialog) { EXPECT_FALSE(GetCheckBox(dialog, 10)); });
  ScriptDialog(d, {unchecked, ClickStep(10),
                   CheckStep([](DialogRef dialog) { EXPECT_TRUE(GetCheckBox(dialog, 10)); }),
                   ClickStep(1)});
  ASSERT_TRUE(DoExportToSchoolSpeakDialog());
  EXPECT_EQ(gUpdateLastReport, 1);

  // Shown again after a replacing upload, it is unchecked: OK alone sends a new report.
  ScriptDialog(d, {unchecked, ClickStep(1)});
  ASSERT_TRUE(DoExportToSchoolSpeakDialog());
  EXPECT_EQ(gUpdateLastReport, 0);

  // Two clicks leave it off; Cancel keeps the stored flag.
  gUpdateLastReport = 1;
  ScriptDialog(d, {unchecked, ClickStep(10), ClickStep(10), ClickStep(2)});
  EXPECT_FALSE(DoExportToSchoolSpeakDialog());
  EXPECT_EQ(gUpdateLastReport, 1);
}

}  // namespace
