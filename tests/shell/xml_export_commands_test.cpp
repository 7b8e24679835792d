// The Export menu's XML commands for Basmati, SchoolCenter and SchoolFusion, driven
// through the menus: the ID warning, the service's dialog, the save dialog and the file.
#include <fstream>
#include <sstream>

#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/shell/commands/export_commands.h"
#include "tests/shell/window_fixture.h"
#include "tests/common/file_bytes.h"

namespace {

// Fixture for the XML export tests: any dialog the script leaves waiting fails the test, and the
// exported class data is reset after each test.
class XmlExportCommandsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // An unanswered modal dialog fails the test and is closed with its cancel item, or item 1 when
    // it has none, so the event loop can finish instead of hanging.
    SetModalStuckHandler([](DialogRef d) {
      ADD_FAILURE() << "dialog " << GetDialogID(d) << " waits for input the test does not give";
      return GetDialogCancelItem(d) ? GetDialogCancelItem(d) : DialogItemIndex{1};
    });
  }
  void TearDown() override {
    // The class code typed in an export dialog stays in gExportData, as the last export of
    // ACancelledDialogOrFileWritesNothing shows, so it is cleared here to keep it out of the next
    // test.
    gExportData = ExportDataRecord{};
    WindowTest::TearDown();
  }
  void OpenSample(const std::string& name, int students, int assignments) {
    WriteSampleClass(Path(name), students, assignments);
    OpenThroughMenu(Path(name));
    ASSERT_NE(nullptr, gWindow);
  }
  // Gives the file name offered by the most recent save dialog, or an empty string when
  // LastNavRequest reports none.
  std::string SaveName() {
    NavRequest request;
    return LastNavRequest(&request) ? request.options.saveFileName : std::string();
  }
};

// These are the positions of the three XML commands in the Export menu.
enum : int16_t { kBasmatiItem = 6, kSchoolCtrItem = 7, kSchoolFusionItem = 8 };

TEST_F(XmlExportCommandsTest, BasmatiWarnsAsksTheDialogThenTheFileAndWritesIt) {
  OpenSample("A class with a rather long name.mtb", 3, 2);
  gStudents[1].id.clear();
  // The one alert expected is the missing-ID note, and answering it with 1 lets the export go on.
  answers = {1};
  ScriptDialog(gExportBasmatiDialog, {TypeStep(3, "ALG-1"), TypeStep(4, "2"), ClickStep(1)});
  ScriptNavAnswer(NavAnswer{false, {Path("out.xml")}, false});
  ASSERT_TRUE(Choose(kExportMenu, kBasmatiItem));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].kind, kNoteAlert);
  EXPECT_EQ(alerts[0].title, "Some students will not be exported");
  EXPECT_EQ(alerts[0].text,
            "One or more students in this class do not have an ID. These students will not "
            "be exported to Online Grades.");
  // The 31-character class name is cut to 27 characters, so that with ".xml" the offered name is
  // still 31 characters.
  EXPECT_EQ(SaveName(), "A class with a rather long .xml");
  EXPECT_EQ(gExportData.classCode.str(), "ALG-1");
  const std::string file = ReadFileBytes(Path("out.xml"));
  // rfind from position 0 checks a prefix: lines end in carriage returns and each value is padded
  // with spaces.
  EXPECT_EQ(file.rfind("<BasmatiL>\r<CLASS>\r<CC> ALG-1 </CC>\r<SN> 2 </SN>\r", 0), 0u);
  EXPECT_NE(file.find("<ID> S1001 </ID>"), std::string::npos);
  EXPECT_EQ(file.find("<ID> S1002 </ID>"), std::string::npos);  // no ID: left out
  EXPECT_NE(file.find("<ID> S1003 </ID>"), std::string::npos);
  EXPECT_NE(FrontWindow(), GetDialogWindow(gExportProgressDialog));

  // SchoolFusion writes the very same file from its own dialog.
  gStudents[1].id.setC("S1002");
  ScriptDialog(gExportSchoolFusionDialog, {ClickStep(1)});
  ScriptNavAnswer(NavAnswer{false, {Path("fusion.xml")}, false});
  // The scripts are used in the order the two menu commands run below.
  ScriptDialog(gExportBasmatiDialog, {ClickStep(1)});
  ScriptNavAnswer(NavAnswer{false, {Path("again.xml")}, false});
  // With answers empty, any alert from these exports also fails through the alert sink.
  alerts.clear();
  ASSERT_TRUE(Choose(kExportMenu, kSchoolFusionItem));
  ASSERT_TRUE(Choose(kExportMenu, kBasmatiItem));
  EXPECT_TRUE(alerts.empty());  // every student has an ID now
  EXPECT_EQ(ReadFileBytes(Path("fusion.xml")), ReadFileBytes(Path("again.xml")));
  EXPECT_NE(ReadFileBytes(Path("fusion.xml")).find("<ID> S1002 </ID>"), std::string::npos);
}

TEST_F(XmlExportCommandsTest, ACancelledDialogOrFileWritesNothing) {
  OpenSample("Center.mtb", 2, 2);
  const std::string before = gExportData.classCode.str();
  ScriptDialog(gExportSchoolCtrDialog, {TypeStep(3, "typed"), ClickStep(2)});
  ASSERT_TRUE(Choose(kExportMenu, kSchoolCtrItem));
  EXPECT_EQ(gExportData.classCode.str(), before);
  EXPECT_TRUE(SaveName().empty());  // no file was asked for

  ScriptDialog(gExportSchoolCtrDialog, {TypeStep(3, "C-9"), ClickStep(1)});
  // The save dialog is cancelled, so no file may appear even though a name was offered.
  ScriptNavAnswer(NavAnswer{true, {}, false});
  ASSERT_TRUE(Choose(kExportMenu, kSchoolCtrItem));
  EXPECT_EQ(SaveName(), "Center.xml");
  EXPECT_FALSE(std::filesystem::exists(Path("Center.xml")));

  ScriptDialog(gExportSchoolCtrDialog, {ClickStep(1)});
  ScriptNavAnswer(NavAnswer{false, {Path("Center.xml")}, false});
  // Only OK is clicked, so "C-9" from the previous round is still the class code.
  ASSERT_TRUE(Choose(kExportMenu, kSchoolCtrItem));
  EXPECT_NE(ReadFileBytes(Path("Center.xml")).find("<ClassInfo RefID=\"C-9\">\r"), std::string::npos);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(FrontWindow(), gWindow);
}

}  // namespace
