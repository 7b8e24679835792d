// Where an upload would go, as a program asks before its first upload: the search for
// vexo.ini and its grammar seen through the answer, the table never loaded by the asking,
// the buffers, and a program's first calls in a process of their own against the fake
// service's upload page.
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../../common/run_command.h"
#include "upload/upload_fixture.h"
#include "vexolib/api/api25.h"
#include "vexolib/api/operations.h"
#include "vexolib/seams/platform_detail.h"
#include <vexokit/vexokit.h>

namespace vexotest {
namespace {

namespace fs = boost::filesystem;
namespace platform = vexo::platform;

const std::string builtIn = "https://lorvex.invalid/AdminDataUpload.page";

struct Answer {
  int status = -1;
  std::string address;
  std::string userFile;
};

Answer ask() {
  char address[512] = {};
  char userFile[512] = {};
  Answer a;
  a.status = vexo25_getUploadAddress(address, sizeof address, userFile, sizeof userFile);
  a.address = address;
  a.userFile = userFile;
  return a;
}

bool tableLoaded() { return platform::priv::configState().loaded; }

class UploadAddressTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    vexo::api25::resetInterfaceState();
    removeSettings();
  }
  void TearDown() override {
    removeSettings();
    vexo::api25::resetInterfaceState();
    FrameworkTest::TearDown();
  }

  static void removeSettings() {
    for (const char* folder : {"config", "xdg", "etc", "home/.config", "cfg", "xdg-other"}) {
      fs::remove_all(sandboxRoot() + "/" + folder + "/vexo");
    }
  }
  static void writeSettings(const std::string& folder, const std::string& text) {
    fs::create_directories(folder + "/vexo");
    writeFile(folder + "/vexo/vexo.ini", text);
  }
};

// The file searched for and the lines that set the address, through the answer: the same
// rules as the upload's, and the user's file named whether or not it exists.
TEST_F(UploadAddressTest, TheAnswerFollowsTheSearchAndTheGrammarOfTheUpload) {
  const std::string root = sandboxRoot();
  struct Row {
    const char* name;
    const char* configHome;  // null: unset; relative: ignored, so ~/.config
    const char* userIni;     // in the user's folder; null: none
    const char* localIni;    // in the first absolute XDG_CONFIG_DIRS folder; null: none
    std::string address;
  };
  const Row rows[] = {
      {"nothing anywhere", "/config", nullptr, nullptr, builtIn},
      {"~/.config", nullptr, "[vexo]\nurlprefix=https://a.example\n", nullptr,
       "https://a.example/AdminDataUpload.page"},
      {"XDG_CONFIG_HOME", "/cfg", "[vexo]\nurlprefix=https://b.example\n", nullptr,
       "https://b.example/AdminDataUpload.page"},
      {"a relative XDG_CONFIG_HOME is ignored", "cfg", "[vexo]\nurlprefix=https://c.example",
       nullptr, "https://c.example/AdminDataUpload.page"},
      {"uploadurl before urlprefix", "/config",
       "[vexo]\r\nuploadurl=https://u.example/up\r\nurlprefix=https://p.example\r\n", nullptr,
       "https://u.example/up"},
      {"blanks and capitals", "/config", "  [VeXo]  \n\t UrlPrefix \t=  https://d.example \n",
       nullptr, "https://d.example /AdminDataUpload.page"},
      {"the last of two", "/config",
       "[vexo]\nurlprefix=https://e.example\n[vexo]\nurlprefix=https://f.example\n", nullptr,
       "https://f.example/AdminDataUpload.page"},
      {"another section", "/config", "[vexo]\n[other]\nurlprefix=https://g.example\n", nullptr,
       builtIn},
      {"before any section", "/config", "urlprefix=https://h.example\n[vexo]\n", nullptr,
       builtIn},
      // No "=" follows the first word, so the key runs to its last "=", as a=b=c gives a=b.
      {"an = in the value", "/config", "[vexo]\nurlprefix=https://i.example/?a=b\n", nullptr,
       builtIn},
      {"the local folder", "/config", nullptr, "[vexo]\nurlprefix=https://j.example\n",
       "https://j.example/AdminDataUpload.page"},
      {"the user's file hides the local one", "/config", "[vexo]\ntrace=1\n",
       "[vexo]\nurlprefix=https://k.example\n", builtIn},
  };
  const std::string dirs = "relative:" + root + "/xdg:" + root + "/xdg-other";
  ScopedEnv configDirs("XDG_CONFIG_DIRS", dirs.c_str());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    removeSettings();
    std::string user = root + "/home/.config";
    std::string configHome;
    if (r.configHome && r.configHome[0] == '/') {
      user = root + r.configHome;
      configHome = user;
    } else if (r.configHome) {
      configHome = r.configHome;
    }
    ScopedEnv env("XDG_CONFIG_HOME", r.configHome ? configHome.c_str() : nullptr);
    if (r.userIni) {
      writeSettings(user, r.userIni);
    }
    if (r.localIni) {
      writeSettings(root + "/xdg", r.localIni);
    }
    const Answer a = ask();
    EXPECT_EQ(a.status, 0) << vexo25_getErrorMessage();
    EXPECT_EQ(a.address, r.address);
    EXPECT_EQ(a.userFile, user + "/vexo/vexo.ini");
    EXPECT_FALSE(tableLoaded());
  }
}

// Asking loads nothing: a file written after the answer is what the upload reads. Once the
// table is loaded, the answer is the table's, as the upload's is.
TEST_F(UploadAddressTest, TheAnswerIsTheUploadsWithoutLoadingTheTable) {
  const std::string user = sandboxRoot() + "/config";
  EXPECT_EQ(ask().address, builtIn);
  writeSettings(user, "[vexo]\nurlprefix=https://first.example\n");
  EXPECT_EQ(ask().address, "https://first.example/AdminDataUpload.page");
  EXPECT_FALSE(tableLoaded());

  platform::overrideStringConfigOption("sessionurl", "https://s.example/x");
  ASSERT_TRUE(tableLoaded());
  writeSettings(user, "[vexo]\nurlprefix=https://second.example\n");
  EXPECT_EQ(ask().address, "https://first.example/AdminDataUpload.page");
  platform::overrideStringConfigOption("uploadurl", "https://o.example/up");
  EXPECT_EQ(ask().address, "https://o.example/up");
  EXPECT_EQ(ask().address, platform::getUploadUrl());
}

// Each text fits with its terminating zero or nothing is written at all; the status and the
// message are the call's, as every status-returning call's are.
TEST_F(UploadAddressTest, ABufferTooSmallGetsNothingAndTheStatusSaysWhy) {
  const std::string userFile = sandboxRoot() + "/config/vexo/vexo.ini";
  const int addressSize = static_cast<int>(builtIn.size()) + 1;
  const int fileSize = static_cast<int>(userFile.size()) + 1;
  const std::string tooSmall = "Buffer too small: the upload address needs " +
                               std::to_string(addressSize) + " bytes and the file path " +
                               std::to_string(fileSize) + ".";
  struct Row {
    const char* name;
    bool nullAddress;
    int addressRoom;
    bool nullFile;
    int fileRoom;
    int status;
    std::string message;
  };
  const Row rows[] = {
      {"both fit exactly", false, addressSize, false, fileSize, 0, ""},
      {"the address one byte short", false, addressSize - 1, false, fileSize, 103, tooSmall},
      {"the path one byte short", false, addressSize, false, fileSize - 1, 103, tooSmall},
      {"a size of 0", false, 0, false, fileSize, 103, tooSmall},
      {"a negative size", false, addressSize, false, -1, 103, tooSmall},
      {"no address buffer", true, addressSize, false, fileSize, 103, "Null argument"},
      {"no path buffer", false, addressSize, true, fileSize, 103, "Null argument"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A failure first: a success must clear it.
    vexo::api25::setStatus(119, "earlier");
    std::string address(600, 'x');
    std::string file(600, 'y');
    const int status =
        vexo25_getUploadAddress(r.nullAddress ? nullptr : &address[0], r.addressRoom,
                                r.nullFile ? nullptr : &file[0], r.fileRoom);
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(vexo::api25::getStatusCode(), r.status);
    EXPECT_EQ(std::string(vexo25_getErrorMessage()), r.message);
    if (r.status == 0) {
      EXPECT_EQ(address, builtIn + '\0' + std::string(600 - addressSize, 'x'));
      EXPECT_EQ(file, userFile + '\0' + std::string(600 - fileSize, 'y'));
    } else {
      EXPECT_EQ(address, std::string(600, 'x'));
      EXPECT_EQ(file, std::string(600, 'y'));
    }
  }
}

// A teacher told that no address is set writes it into the file named, and uploads again in
// the same run of the program: the upload goes to the address written, though the program
// read the message of its question in between.
TEST_F(UploadServiceTest, AnAddressWrittenAfterTheQuestionIsWhereTheUploadGoes) {
  fs::remove_all(sandboxRoot() + "/config/vexo");
  const std::string report = makeFile("report.txt", "<uploadfile>\n</uploadfile>\n");
  const std::string settings = "[vexo]\nurlprefix=" + service().url("") + "\n";
  const CommandResult client =
      RunCommand(ShellWord(VEXO_UPLOAD_ADDRESS_CLIENT) + " " + ShellWord(VEXOKIT_LIBRARY) + " " +
                 ShellWord(settings) + " " + ShellWord(report));
  fs::remove_all(sandboxRoot() + "/config/vexo");
  ASSERT_EQ(client.status, 0) << client.output;
  EXPECT_EQ(client.output, "asked=0\nsaid=\nbefore=" + builtIn + "\nfile=" + sandboxRoot() +
                     "/config/vexo/vexo.ini\nstatus=0\nmessage=\n");
  EXPECT_EQ(uploadRequests().size(), 1u);
  EXPECT_EQ(openedPages().size(), 1u);
}

}  // namespace
}  // namespace vexotest
