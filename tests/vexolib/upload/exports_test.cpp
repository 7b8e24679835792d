// The shared library as a program sees it: exactly the client interface exported, and a C
// program that loads it with dlopen uploading three files to the fake service.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../../common/run_command.h"
#include "upload_fixture.h"

namespace vexotest {
namespace {

// nm lists each defined dynamic name, and awk keeps the third column. For a versioned name that
// column reads name@@node, and for a node itself just its name. Both sides are sorted in byte
// order, where the uppercase VEXOKIT nodes come before every lowercase vexo name. The expected
// text is therefore the two nodes followed by the sorted bound names.
TEST(ExportsTest, TheLibraryExportsExactlyTheClientInterfaceUnderItsVersionNodes) {
  // Later names sit in later nodes, so that a program built for them can tell an older
  // library by the name's absence.
  const char* const laterNames[] = {"vexo25_getUploadAddress@@VEXOKIT_2"};
  const char* const names[] = {
      "vexo21_addFile",
      "vexo21_classDataSync",
      "vexo21_openGradebooks",
      "vexo21_resetFiles",
      "vexo21_sendFiles",
      "vexo25_addFile",
      "vexo25_addFileUsingPath",
      "vexo25_applyPatchDir",
      "vexo25_applyPatchFile",
      "vexo25_classDataSync",
      "vexo25_connect",
      "vexo25_disconnect",
      "vexo25_getClientGeneralUpgradeInstallString",
      "vexo25_getClientGeneralUpgradeRemoteKey",
      "vexo25_getClientUpgradeInstallString",
      "vexo25_getClientUpgradeIsPatch",
      "vexo25_getClientUpgradeRemoteKey",
      "vexo25_getClientUpgradeVersion",
      "vexo25_getCoreGroupAlias",
      "vexo25_getCoreGroupClassidPeriodsInfoCount",
      "vexo25_getCoreGroupClassidPeriodsInfoDisplayMode",
      "vexo25_getCoreGroupClassidPeriodsInfoKey",
      "vexo25_getCoreGroupClassidPeriodsInfoLongLabel",
      "vexo25_getCoreGroupClassidPeriodsInfoPeriodType",
      "vexo25_getCoreGroupClassidPeriodsInfoShortLabel",
      "vexo25_getCoreGroupInfoAlias",
      "vexo25_getCoreGroupInfoCount",
      "vexo25_getCoreGroupInfoEntid",
      "vexo25_getCoreGroupInfoIsDistrict",
      "vexo25_getCoreGroupInfoLegacyID",
      "vexo25_getCoreGroupInfoTitle",
      "vexo25_getCoreGroupRemoteAttributeBoolean",
      "vexo25_getCoreGroupRemoteAttributeString",
      "vexo25_getCoreGroupTeachersAndClassesClassID",
      "vexo25_getCoreGroupTeachersAndClassesClassTitle",
      "vexo25_getCoreGroupTeachersAndClassesCount",
      "vexo25_getCoreGroupTeachersAndClassesPeriodID",
      "vexo25_getCoreGroupTeachersAndClassesTeacherID",
      "vexo25_getCoreGroupTeachersAndClassesTeacherName",
      "vexo25_getCoreGroupTeachersAndGradebooksClassID",
      "vexo25_getCoreGroupTeachersAndGradebooksClassTitle",
      "vexo25_getCoreGroupTeachersAndGradebooksCount",
      "vexo25_getCoreGroupTeachersAndGradebooksEditMode",
      "vexo25_getCoreGroupTeachersAndGradebooksFilename",
      "vexo25_getCoreGroupTeachersAndGradebooksIsActiveForExport",
      "vexo25_getCoreGroupTeachersAndGradebooksIsActiveForReport",
      "vexo25_getCoreGroupTeachersAndGradebooksPeriodID",
      "vexo25_getCoreGroupTeachersAndGradebooksTeacherID",
      "vexo25_getCoreGroupTeachersAndGradebooksTeacherName",
      "vexo25_getCoreGroupTitle",
      "vexo25_getDistrictSchoolsInfoAlias",
      "vexo25_getDistrictSchoolsInfoCount",
      "vexo25_getDistrictSchoolsInfoEntid",
      "vexo25_getDistrictSchoolsInfoSchoolID",
      "vexo25_getDistrictSchoolsInfoTitle",
      "vexo25_getEffectiveClassidPeriod",
      "vexo25_getErrorMessage",
      "vexo25_getGradebookClassID",
      "vexo25_getGradebookClassTitle",
      "vexo25_getGradebookCount",
      "vexo25_getGradebookEditMode",
      "vexo25_getGradebookFilename",
      "vexo25_getGradebookIsActiveForExport",
      "vexo25_getGradebookIsActiveForReport",
      "vexo25_getGradebookPeriodID",
      "vexo25_getGradedFormListForClassFormClassID",
      "vexo25_getGradedFormListForClassFormCount",
      "vexo25_getGradedFormListForClassFormEntid",
      "vexo25_getGradedFormListForClassFormGradingLastModDate",
      "vexo25_getGradedFormListForClassFormPointsAvailable",
      "vexo25_getGradedFormListForClassFormTitle",
      "vexo25_getGradedFormListForClassFormType",
      "vexo25_getGradedFormListForTeacherFormClassID",
      "vexo25_getGradedFormListForTeacherFormCount",
      "vexo25_getGradedFormListForTeacherFormEntid",
      "vexo25_getGradedFormListForTeacherFormGradingLastModDate",
      "vexo25_getGradedFormListForTeacherFormPointsAvailable",
      "vexo25_getGradedFormListForTeacherFormTitle",
      "vexo25_getGradedFormListForTeacherFormType",
      "vexo25_getGradesForFormCount",
      "vexo25_getGradesForFormPointsAwardedString",
      "vexo25_getGradesForFormUserID",
      "vexo25_getInterfaceDefinitionFiles",
      "vexo25_getInterfacesInfoCount",
      "vexo25_getInterfacesInfoId",
      "vexo25_getInterfacesInfoName",
      "vexo25_getMaxTraceLogFiles",
      "vexo25_getRosterUserInfoCount",
      "vexo25_getRosterUserInfoFirstName",
      "vexo25_getRosterUserInfoIsTeacher",
      "vexo25_getRosterUserInfoLastName",
      "vexo25_getRosterUserInfoScreenName",
      "vexo25_getRosterUserInfoUserID",
      "vexo25_getScreenName",
      "vexo25_getTaughtClassID",
      "vexo25_getTaughtClassPeriodID",
      "vexo25_getTaughtClassTitle",
      "vexo25_getTaughtClassesCount",
      "vexo25_getTraceLogDirectory",
      "vexo25_getViewAsScreenName",
      "vexo25_isClientUpgradeNeeded",
      "vexo25_isConnected",
      "vexo25_isLoggedIn",
      "vexo25_isSuperUser",
      "vexo25_isSuperViewer",
      "vexo25_isSuperViewerOnly",
      "vexo25_isTracingEnabled",
      "vexo25_lastSendFilesWasLightweight",
      "vexo25_logMessage",
      "vexo25_loginUsingAuthToken",
      "vexo25_loginUsingPassword",
      "vexo25_logout",
      "vexo25_obtainAuthToken",
      "vexo25_openGradebooks",
      "vexo25_overrideConfigOption",
      "vexo25_performSync",
      "vexo25_queueSyncDir",
      "vexo25_resetFiles",
      "vexo25_retrieveClientGeneralUpgradeInfo",
      "vexo25_retrieveCoreGroupClassidPeriodsInfo",
      "vexo25_retrieveCoreGroupTeachersAndClasses",
      "vexo25_retrieveCoreGroupTeachersAndGradebooks",
      "vexo25_retrieveCoreGroupsInfo",
      "vexo25_retrieveDistrictSchoolsInfo",
      "vexo25_retrieveGradebookInfo",
      "vexo25_retrieveGradedFormListForClassInfo",
      "vexo25_retrieveGradedFormListForTeacherInfo",
      "vexo25_retrieveGradesForForm",
      "vexo25_retrieveInterfacesInfo",
      "vexo25_retrieveRosterUserInfo",
      "vexo25_retrieveTaughtClassesInfo",
      "vexo25_sendFiles",
      "vexo25_sendFilesWithOptions",
      "vexo25_setClientAttribute",
      "vexo25_setCoreGroupUsingAlias",
      "vexo25_setCoreGroupUsingEntid",
      "vexo25_setEffectiveClassidPeriod",
      "vexo25_setMaxTraceLogFiles",
      "vexo25_setTimeoutSeconds",
      "vexo25_setTraceLogDirectory",
      "vexo25_setTracingEnabled",
      "vexo25_touchSession",
      "vexo25_validatePatchDir",
  };
  // The nodes themselves are listed first (absolute symbols), then every name bound to one.
  std::vector<std::string> bound;
  // Each original name is expected under VEXOKIT_1 as its default version, which the double @
  // marks.
  for (const char* name : names) {
    bound.push_back(std::string(name) + "@@VEXOKIT_1\n");
  }
  // Later names already carry their node in the table, so only the line break is added.
  for (const char* name : laterNames) {
    bound.push_back(std::string(name) + "\n");
  }
  // std::sort compares bytes, the same order that LC_ALL=C sort produces, so the two listings line
  // up line by line.
  std::sort(bound.begin(), bound.end());
  std::string expected = "VEXOKIT_1\nVEXOKIT_2\n";
  for (const std::string& line : bound) {
    expected += line;
  }
  // ShellWord quotes the library path as a single shell word, so spaces or special characters in
  // the build path cannot split the pipeline.
  const CommandResult listing = RunCommand("nm -D --defined-only " + ShellWord(VEXOKIT_LIBRARY) +
                                           " | awk '{print $3}' | LC_ALL=C sort");
  ASSERT_EQ(listing.status, 0);
  EXPECT_EQ(listing.output, expected);

  // The soname read from the dynamic section must name major version 1, which a program's loader
  // records when it links against this library.
  const CommandResult soname = RunCommand("readelf -d " + ShellWord(VEXOKIT_LIBRARY) +
                                          " | grep -o 'Library soname: \\[.*\\]'");
  ASSERT_EQ(soname.status, 0);
  EXPECT_EQ(soname.output, "Library soname: [libvexokit.so.1]\n");
}

// The client runs as a child process, so it cannot be handed the fake service in memory. Instead,
// SetUp writes a configuration file under the sandbox holding the service's base address and
// upload address. TearDown removes that file before the base fixture is torn down.
class ProgramUploadTest : public UploadServiceTest {
 protected:
  // The framework in the child reads the service's addresses from its configuration file.
  void SetUp() override {
    UploadServiceTest::SetUp();
    ::mkdir((sandboxRoot() + "/config/vexo").c_str(), 0700);
    writeFile(sandboxRoot() + "/config/vexo/vexo.ini",
              "[vexo]\nurlprefix=" + service().url("") + "\nuploadurl=" + uploadUrl() + "\n");
  }
  void TearDown() override {
    std::remove((sandboxRoot() + "/config/vexo/vexo.ini").c_str());
    UploadServiceTest::TearDown();
  }

  // The command line is the client, then the library, the token and each file, each quoted as one
  // shell word. The client exits with 0 even when the upload fails, and prints the upload's status
  // and message, which the caller compares.
  std::string runClient(const std::string& token, const std::vector<std::string>& files) {
    std::string command = ShellWord(VEXO_SEND_FILES_CLIENT) + " " + ShellWord(VEXOKIT_LIBRARY) +
                          " " + ShellWord(token);
    for (const std::string& f : files) {
      command += " " + ShellWord(f);
    }
    const CommandResult client = RunCommand(command);
    EXPECT_EQ(client.status, 0) << client.output;
    return client.output;
  }
};

TEST_F(ProgramUploadTest, ThreeFilesInThreeChunksAreInflatedAndComparedByTheService) {
  // "-" runs the client without a token. With a token, the opened page address must end with
  // &atkn= and that token.
  for (const char* token : {"-", "tk-0042"}) {
    SCOPED_TRACE(token);
    service().clear();
    // The files are an empty one, 9 MiB plus 17 random bytes, and 8 MiB minus 3 random bytes.
    // Random data barely compresses, so the upload takes exactly three chunks, indexed 0, 1 and 2.
    const std::vector<std::string> files = {
        makeFile("empty.txt", ""),
        makeFile("grades-1.bin", randomBytes(9 * 1024 * 1024 + 17, 1)),
        makeFile("grades-2.bin", randomBytes(8 * 1024 * 1024 - 3, 2))};
    // Pages from the earlier loop run are counted first, so the check below needs exactly one new
    // page from this run.
    const std::vector<std::string> before = openedPages();

    EXPECT_EQ(runClient(token, files), "status=0\nmessage=\n");

    for (const std::string& f : files) {
      EXPECT_FALSE(exists(f)) << f << " is deleted after the upload";
    }
    const std::vector<RecordedRequest> chunks = uploadRequests();
    ASSERT_EQ(chunks.size(), 3u);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      ASSERT_NE(chunks[k].field("chunkIndex"), nullptr);
      EXPECT_EQ(*chunks[k].field("chunkIndex"), std::to_string(k));
      EXPECT_EQ(*chunks[k].field("srcAppID"), "marktally");
      EXPECT_EQ(*chunks[k].field("srcAppVer"), "65");
      EXPECT_EQ(*chunks[k].field("file00format"), "es_rpt_01");
      EXPECT_EQ(*chunks[k].field("req.clientAttribute.client"), "marktally");
      EXPECT_EQ(*chunks[k].field("req.clientAttribute.clientVersion"), "65");
    }
    const std::vector<std::string> pages = openedPages();
    ASSERT_EQ(pages.size(), before.size() + 1);
    // The page address must carry the batch id that the service saw in chunk 1, and must count all
    // three files as sent and verified.
    const std::string batch = *chunks[1].field("uploadBatchEntid");
    std::string expected = service().url("/UploadResult.page?uploadBatchEntid=") + batch +
                           "&srubs=true&files=3&verified=3";
    if (std::string(token) != "-") {
      expected += std::string("&atkn=") + token;
    }
    EXPECT_EQ(pages.back(), expected);
  }
  // After both runs, no temporary file remains: every compressed copy was removed.
  EXPECT_TRUE(temporaryFiles().empty());
}

// The text between the service's message markers, spaces included, comes back quoted with status
// 119. The file stays, and no page opens.
TEST_F(ProgramUploadTest, AFailedUploadLeavesTheFileAndReportsItsStatus) {
  const std::string file = makeFile("report.txt", "<uploadfile>\n</uploadfile>\n");
  ScriptedAnswer refused;
  refused.body = "<!-- VexoMessage: Teacher account locked -->";
  service().script("/AdminDataUpload.page", {refused});
  EXPECT_EQ(runClient("-", {file}), "status=119\nmessage=' Teacher account locked '\n");
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(openedPages().empty());
}

TEST_F(ProgramUploadTest, AMissingFileIsRefusedBeforeAnythingIsSent) {
  // A missing input yields status 123 before any request, so the service records nothing.
  EXPECT_EQ(runClient("-", {files_ + "/no-such-file"}), "status=123\nmessage=\n");
  EXPECT_TRUE(uploadRequests().empty());
}

// libcurl is opened when the first transfer sets it up. The client links none of its own, so
// the stand-in first on LD_LIBRARY_PATH is the one the library meets: the upload fails at
// once as a failed connection whose message gives the loader's reason, and the file stays.
TEST_F(ProgramUploadTest, ALibcurlThatCannotBeUsedFailsTheConnectionAndSaysWhy) {
  const std::string file = makeFile("report.txt", "<uploadfile>\n</uploadfile>\n");
  struct Case {
    std::string folder;
    std::string reason;
  };
  const Case cases[] = {
      {VEXO_CURL_BEFORE_MIME,
       std::string(VEXO_CURL_BEFORE_MIME) + "/libcurl.so.4: undefined symbol: curl_mime_init"},
      {VEXO_CURL_NEEDS_ABSENT,
       "libvexo_absent_library.so: cannot open shared object file: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Bounded, so that a hang fails the test instead of stopping it.
    const CommandResult client =
        RunCommand("LD_LIBRARY_PATH=" + ShellWord(c.folder) + " " +
                       ShellWord(VEXO_SEND_FILES_CLIENT) + " " + ShellWord(VEXOKIT_LIBRARY) +
                       " - " + ShellWord(file),
                   CommandErrors::kApart, 60);
    EXPECT_EQ(client.status, 0) << client.output;
    EXPECT_EQ(client.output, "status=201\nmessage=Failed to connect to " + uploadUrl() +
                       " (libcurl.so.4 could not be opened: " + c.reason + ")\n");
    EXPECT_TRUE(exists(file));
  }
  EXPECT_TRUE(uploadRequests().empty());
}

}  // namespace
}  // namespace vexotest
