// The exported interface in-process: the queue of files, sending with its failures and the
// message buffer, the ring of returned texts, and the frame of status-returning operations.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "upload_fixture.h"
#include "vexolib/session/Session.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/block_deflate.h"
#include "vexolib/seams/fileio_detail.h"
#include "vexolib/seams/platform_detail.h"
#include "vexolib/api/api25.h"
#include <vexokit/vexokit.h>

namespace vexotest {
namespace {

namespace api = vexo::api25;
const std::size_t MiB = 1048576;

// The file queue is kept by the interface between calls, so each test starts from an empty queue.
class SendFilesTest : public UploadServiceTest {
 protected:
  void SetUp() override {
    UploadServiceTest::SetUp();
    vexo25_resetFiles();
  }

  // Builds a scripted service answer with the given body and HTTP status, 200 unless stated.
  static ScriptedAnswer answer(const std::string& body, int status = 200) {
    ScriptedAnswer a;
    a.body = body;
    a.status = status;
    return a;
  }

  // The queued files sent with the program's identity; the message lands in message_.
  int send(const char* options = nullptr, const char* token = nullptr) {
    // Filling the buffer with 'x' first shows which bytes a call really wrote: a successful send
    // must leave all 1024 bytes zero, not just the first.
    std::memset(message_, 'x', sizeof message_);
    // The 1 asks for the inputs to be deleted after a successful send; the legacy and plain sends
    // later pass 0 and their inputs stay.
    return vexo25_sendFilesWithOptions(options, "marktally", "marktally", "65", token, 1,
                                       message_, 1024);
  }

  char message_[1024];
};

// A relative specification is resolved against the working directory at the moment it is added, so
// the queue holds the absolute path even after the directory is changed back. A null format is
// queued as the empty string.
TEST_F(SendFilesTest, FileSpecificationsBecomeAbsolutePathsOrStatus123) {
  const std::string file = makeFile("spec.txt", "s");
  // The working directory is saved and restored so that later tests resolve paths as before.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(files_.c_str()), 0);
  const VexoFileSpec relative = {"spec.txt"};
  EXPECT_EQ(vexo25_addFile("es_rpt_01", &relative), 0);
  ASSERT_EQ(::chdir(cwd), 0);
  const VexoFileSpec absolute = {file.c_str()};
  EXPECT_EQ(vexo21_addFile(nullptr, &absolute), 0);
  // A path of 1024 bytes or more does not convert, even for a file that exists.
  std::string deep = files_;
  // Each round adds 101 bytes ("/" and 100 'd's) and makes that directory, so the final file
  // really exists. The loop stops once the folder path reaches 1030 bytes, putting the file's path
  // past the 1024-byte limit.
  while (deep.size() < 1030) {
    deep += "/" + std::string(100, 'd');
    ::mkdir(deep.c_str(), 0700);
  }
  const std::string deepFile = deep + "/f";
  writeFile(deepFile, "f");
  const std::string missing = files_ + "/missing.txt";
  // The four refusals are a missing file, a null path, an empty path and a path that is too long.
  // Each gives 123 and leaves no entry, as the queue check below shows.
  const VexoFileSpec refused[] = {{missing.c_str()}, {nullptr}, {""}, {deepFile.c_str()}};
  for (const VexoFileSpec& spec : refused) {
    EXPECT_EQ(vexo25_addFile("es_rpt_01", &spec), 123);
  }
  EXPECT_EQ(vexo25_addFile("es_rpt_01", nullptr), 123);
  EXPECT_EQ(vexo25_addFileUsingPath("es_rpt_01", nullptr), 123);
  // The path-taking form queues its text unchanged and does not check that the file exists.
  EXPECT_EQ(vexo25_addFileUsingPath("fmt", "as/given"), 0);
  EXPECT_EQ(api::getQueuedFiles(),
            (api::FormatsAndFiles{{"es_rpt_01", file}, {"", file}, {"fmt", "as/given"}}));
  // The older reset clears the same queue as the newer one.
  EXPECT_EQ(vexo21_resetFiles(), 0);
  EXPECT_TRUE(api::getQueuedFiles().empty());
}

// A symbolic link passes the check at add time and is kept under its own name. A FIFO or a device
// is refused at once with 123 and is not queued.
TEST_F(SendFilesTest, ALinkIsQueuedAsTheLinkAndAFifoOrDeviceIsRefused) {
  const std::string target = makeFile("target.txt", "t");
  const std::string link = files_ + "/link.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string fifo = files_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const VexoFileSpec linkSpec = {link.c_str()};
  EXPECT_EQ(vexo25_addFile("es_rpt_01", &linkSpec), 0);
  EXPECT_EQ(api::getQueuedFiles(), (api::FormatsAndFiles{{"es_rpt_01", link}}))
      << "the link's name goes on the wire and only the link is ever deleted";
  for (const char* refused : {fifo.c_str(), "/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(refused);
    const VexoFileSpec spec = {refused};
    EXPECT_EQ(vexo25_addFile("es_rpt_01", &spec), 123);
  }
  EXPECT_EQ(api::getQueuedFiles().size(), 1u);
  EXPECT_EQ(vexo25_resetFiles(), 0);
}

// A file added twice is sent twice, so the page counts three files from two inputs. Success zeroes
// the whole message, empties the queue, deletes the inputs, opens one page and leaves no temporary
// copies.
TEST_F(SendFilesTest, ASuccessfulSendDeletesTheInputsAndOpensThePage) {
  const std::string a = makeFile("a.txt", "first file");
  const std::string b = makeFile("b.txt", "");
  EXPECT_EQ(vexo25_addFileUsingPath("es_rpt_01", a.c_str()), 0);
  EXPECT_EQ(vexo25_addFileUsingPath("es_rpt_01", b.c_str()), 0);
  EXPECT_EQ(vexo25_addFileUsingPath("es_rpt_01", a.c_str()), 0);  // twice: sent twice
  EXPECT_EQ(send(nullptr, "tok"), 0);
  EXPECT_EQ(std::string(message_, sizeof message_), std::string(sizeof message_, '\0'));
  EXPECT_STREQ(vexo25_getErrorMessage(), "");
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(b));
  EXPECT_TRUE(api::getQueuedFiles().empty());
  ASSERT_EQ(openedPages().size(), 1u);
  // The token from send() reaches the opened page as atkn.
  EXPECT_NE(openedPages()[0].find("&files=3&verified=3&atkn=tok"), std::string::npos);
  EXPECT_EQ(vexo25_lastSendFilesWasLightweight(), 0);
  EXPECT_TRUE(temporaryFiles().empty());

  // The legacy send carries no token; null texts leave the fields empty.
  const std::string c = makeFile("c.txt", "c");
  vexo25_addFileUsingPath("es_rpt_01", c.c_str());
  // Null identity texts and a 0 delete flag: the request still carries the identity fields, but
  // empty.
  EXPECT_EQ(vexo21_sendFiles(nullptr, nullptr, nullptr, 0, message_, 1024), 0);
  EXPECT_TRUE(exists(c)) << "not asked to delete";
  ASSERT_EQ(openedPages().size(), 2u);
  EXPECT_EQ(openedPages()[1].find("atkn"), std::string::npos);
  const RecordedRequest last = uploadRequests().back();
  EXPECT_EQ(*last.field("srcAppID"), "");
  EXPECT_EQ(*last.field("req.clientAttribute.client"), "");
}

// Each row scripts the upload page's answers in order; the first answer goes to the first request.
// Whatever the failure, the status and text land both in the buffer and in getErrorMessage. Also,
// the queue is emptied, the inputs stay and no page opens.
TEST_F(SendFilesTest, EachInjectedFailureGivesItsStatusStopsAndKeepsTheInputs) {
  // Random bytes hardly compress, so this file needs more than one request. The rows that fail on
  // the second answer rely on that.
  const std::string big = makeFile("big.bin", randomBytes(9 * MiB, 5));
  const std::string small = makeFile("small.txt", "small");
  // An answer carrying batch 42 lets the first chunk succeed. A later answer naming another batch
  // ends the send with 103.
  const std::string ok = "<!-- url:" + service().url("/r?uploadBatchEntid=42") + " -->";
  const std::string okLight =
      "<!-- url:" + service().url("/lw?uploadBatchEntid=42&srubs=true") + " -->";
  // Per row: the scripted answers, the options text, the expected status, the exact message, and
  // how many requests reach the service before the send stops.
  struct Row {
    std::vector<ScriptedAnswer> answers;
    const char* options;
    int status;
    std::string message;
    std::size_t requests;
  } rows[] = {
      {{answer("", 500)}, nullptr, 125, "Error HTTP response: 500", 1},
      {{answer(ok), answer("down", 503)}, nullptr, 125, "Error HTTP response: 503", 2},
      {{answer(ok), answer("")}, nullptr, 102, "'Empty Response'", 2},
      {{answer(ok), answer("<!-- VexoMessage:Not allowed-->")}, nullptr, 119, "'Not allowed'",
       2},
      {{answer(ok), answer("<!-- VexoMessage:Bad atkn=tk-secret-7 -->")}, nullptr, 119,
       "'Bad atkn=******** '", 2},
      {{answer("thanks")}, nullptr, 102,
       "Incorrect response received from server.\r\nServer: " + uploadUrl() +
           "\r\nResponse: thanks\r\n",
       1},
      {{answer("url:" + service().url("/r?x=1") + " ")}, nullptr, 103, "no batch", 1},
      {{answer(ok), answer("url:" + service().url("/r?uploadBatchEntid=43") + " ")}, nullptr,
       103, "Batch changed from 42 to 43", 2},
      {{answer(ok), answer(okLight)}, "lightweight=true", 316,
       "readUrl(" + service().url("/lw?uploadBatchEntid=42&srubs=true") +
           ") error status. message: Locked",
       2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    service().clear();
    service().script("/AdminDataUpload.page", r.answers);
    // Only the lightweight row reaches /lw, following the srubs=true URL in its second answer. Its
    // reading of this answer gives 316 with the message shown in that row.
    service().script("/lw", {answer("uplmk[st:ZXJyb3I=;m:TG9ja2Vk;]")});
    vexo25_addFileUsingPath("es_rpt_01", big.c_str());
    vexo25_addFileUsingPath("es_rpt_01", small.c_str());
    EXPECT_EQ(send(r.options), r.status);
    EXPECT_EQ(std::string(message_), r.message);
    EXPECT_EQ(std::string(vexo25_getErrorMessage()), r.message);
    EXPECT_EQ(uploadRequests().size(), r.requests) << "no request after the failing chunk";
    EXPECT_TRUE(exists(big) && exists(small));
    EXPECT_TRUE(api::getQueuedFiles().empty()) << "the queue is emptied whatever happens";
    EXPECT_TRUE(openedPages().empty());
  }
  // The flag describes only the most recent send, and the last row asked for lightweight.
  EXPECT_EQ(vexo25_lastSendFilesWasLightweight(), 1) << "the last send went through it";
  EXPECT_TRUE(temporaryFiles().empty());
}

// The size is taken before the file is read; a file that shrinks or grows meanwhile is not
// sent under its old size. The change is made at the framework's first file access once
// the send has begun, on the caller's thread and on the block path alike.
TEST_F(SendFilesTest, AFileThatChangesSizeWhileItIsReadIsNotSent) {
  namespace detail = vexo::platform::detail;
  // One size takes the single-thread path; the other lies past blockDeflateFrom by an amount that
  // is not a whole number of 512 KiB units.
  const std::size_t sizes[] = {100000, vexo::util::blockDeflateFrom + 3 * 512 * 1024 + 7};
  enum class Change { shrinks, growsByAByte, keepsGrowing };
  const struct {
    const char* what;
    Change change;
  } rows[] = {{"shrinks", Change::shrinks},
              {"grows by a byte", Change::growsByAByte},
              {"keeps growing", Change::keepsGrowing}};
  // More than any read takes at once, so that the end is never reached while the file
  // grows; bounded, so that the test ends whatever the framework does.
  const std::size_t growth = 1 * MiB;
  // The test checks that fewer than 64 growths happened, proving the reader gave up on the size
  // change before the hook ran out.
  const int maxGrowths = 64;
  for (const std::size_t size : sizes) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(size) + " " + row.what);
      service().clear();
      const std::string file = makeFile("changing.bin", randomBytes(size, 3));
      int growths = 0;
      // Held in a std::function so the lambda can re-arm itself. The shrink case truncates to
      // half; the others append one byte or one MiB per access.
      std::function<void()> change = [&] {
        if (row.change == Change::shrinks) {
          ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size / 2)), 0);
          return;
        }
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << std::string(row.change == Change::growsByAByte ? 1 : growth, 'g');
        if (row.change == Change::keepsGrowing && ++growths < maxGrowths) {
          detail::throwAtNextFileAccess(change);
        }
      };
      vexo25_addFileUsingPath("es_rpt_01", file.c_str());
      // Armed only after the file is queued, so the first access the hook sees belongs to the
      // send.
      detail::throwAtNextFileAccess(change);
      EXPECT_EQ(send(), 106);
      // Disarming keeps an unused hook from firing in a later row or test.
      detail::throwAtNextFileAccess(nullptr);
      // The message reports the size taken before reading, not the size after the change.
      EXPECT_EQ(std::string(message_), "Failure in reading input file '" + file +
                                           "'. Its size changed from " + std::to_string(size) +
                                           " bytes while it was read.");
      EXPECT_TRUE(service().requests().empty()) << "nothing is sent";
      EXPECT_LT(growths, maxGrowths) << "the reading stopped while the file still grew";
      EXPECT_TRUE(exists(file));
      EXPECT_TRUE(openedPages().empty());
      EXPECT_TRUE(temporaryFiles().empty());
    }
  }
}

// A queued path is looked at only when it is sent. Anything but a regular file ends the send
// at once with 105 and its cause: a FIFO's open would wait for a writer, a device be read for
// ever; so does a file the system will not open, with the system's words. Nothing reaches
// the service and the path stays as it was, though inputs were to be deleted.
TEST_F(SendFilesTest, AQueuedFileThatCannotBeOpenedIs105WithItsCauseAndSendsNothing) {
  const std::string pipe = files_ + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string pipeLink = files_ + "/pipe-link";
  ASSERT_EQ(::symlink(pipe.c_str(), pipeLink.c_str()), 0);
  const std::string socketPath = files_ + "/socket";
  // The socket is held for the whole loop so its path stays a socket while its row runs.
  const BoundSocket socket(socketPath);
  ASSERT_TRUE(socket.bound());
  const std::string folder = makeFolder("queued-folder");
  // Unreadable, and refused by the seam as well, since permissions do not bind root.
  const std::string locked = makeFile("locked.txt", "grades");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const std::string notRegular = " It is not a regular file.";
  const struct {
    std::string path;
    std::string cause;
    // The errno the seam gives for opens of this path. 0 injects nothing, so the first five rows
    // depend on the send's own type checks.
    int refusal;
  } rows[] = {{pipe, notRegular, 0},
              {pipeLink, notRegular, 0},
              {socketPath, notRegular, 0},
              {"/dev/zero", notRegular, 0},
              {folder, " It is a folder.", 0},
              {locked, " Permission denied.", EACCES}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    service().clear();
    vexo25_addFileUsingPath("es_rpt_01", row.path.c_str());
    // A probe on the FIFO for every row: stop() reporting an open would mean some path, the link
    // included, reached the FIFO's open.
    FifoProbe probe(pipe);
    vexo::fileio::detail::refuseOpensOf(row.path, row.refusal);
    EXPECT_EQ(send(), 105);
    // Refusals are switched off per row so they cannot leak into the next one.
    vexo::fileio::detail::refuseOpensOf(row.path, 0);
    EXPECT_FALSE(probe.stop()) << "the FIFO was opened";
    EXPECT_EQ(std::string(message_),
              "Unable to open input file '" + row.path + "'." + row.cause);
    EXPECT_TRUE(service().requests().empty()) << "nothing is sent";
    EXPECT_TRUE(exists(row.path));
    EXPECT_TRUE(openedPages().empty());
    EXPECT_TRUE(temporaryFiles().empty());
  }
}

// With nothing queued the send fails before any request, with 103 and a fixed text.
TEST_F(SendFilesTest, ASendWithNothingQueuedIs103AndSendsNothing) {
  EXPECT_EQ(send(), 103);
  EXPECT_STREQ(message_, "No files were specified.");
  EXPECT_TRUE(uploadRequests().empty());
  EXPECT_TRUE(openedPages().empty());
}

// A queued path that does not exist fails during the send with 103. The interface's own session
// pointer is left as adopted.
TEST_F(SendFilesTest, OtherFailuresAre103WithTheirTextAndTheInterfaceSessionStays) {
  api::adoptSession(std::unique_ptr<vexo::Session>(new vexo::Session()));
  vexo::Session* session = api::accessSession();
  const std::string missing = files_ + "/missing.txt";
  vexo25_addFileUsingPath("es_rpt_01", missing.c_str());
  EXPECT_EQ(send(), 103);
  // rfind with position 0 is a prefix test: the text must start with the fileSize message.
  EXPECT_EQ(std::string(message_).rfind("fileSize: file '" + missing + "' not found", 0), 0u)
      << message_;
  EXPECT_TRUE(uploadRequests().empty());
  EXPECT_EQ(api::accessSession(), session) << "a send has a session of its own";
  api::adoptSession(nullptr);
}

// The options text is split at ';' into key=value entries. An entry without '=' is skipped without
// harm, keys are not trimmed (" lightweight=1" counts as off), and 1 or true turns lightweight on.
// Every row is pointed at /lw; only non-lightweight sends open a page.
TEST_F(SendFilesTest, TheOptionsTextAsksForTheCompletion) {
  const std::string done = "uplmk[st:ZG9uZQ==;]";  // "done"
  struct Row {
    const char* options;
    int lightweight;
  } rows[] = {
      {"lightweight=1;no equals sign", 1},
      {"other=x;lightweight=true", 1},
      {" lightweight=1", 0},
      {"lightweight=0", 0},
      {nullptr, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.options ? r.options : "(null)");
    service().clear();
    service().script("/AdminDataUpload.page",
                     {answer("url:" + service().url("/lw?uploadBatchEntid=1&srubs=true") + " ")});
    service().script("/lw", {answer(done)});
    const std::size_t pagesBefore = openedPages().size();
    vexo25_addFileUsingPath("es_rpt_01", makeFile("l.txt", "l").c_str());
    EXPECT_EQ(send(r.options), 0);
    EXPECT_EQ(vexo25_lastSendFilesWasLightweight(), r.lightweight);
    EXPECT_EQ(openedPages().size(), pagesBefore + (r.lightweight ? 0 : 1));
  }
}

// For buffer sizes 1, 2, 1023 and 1024, messages run from two bytes short of the size to one byte
// past it. For example, size 2 with the three-byte message "'m'" copies one byte, "'", and zeroes
// the second byte. The 8 'x' bytes beyond the size stay untouched.
TEST_F(SendFilesTest, TheMessageAlwaysEndsInsideTheBuffer) {
  const std::string file = makeFile("m.txt", "m");
  for (int size : {1, 2, 1023, 1024}) {
    for (int length = size - 2; length <= size + 1; ++length) {
      // Lengths 1 and below are skipped, except 0, which scripts nothing and expects success with
      // an empty message.
      if (length < 2 && length != 0) {
        continue;  // the service's messages come quoted: two bytes at least
      }
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(length));
      service().clear();
      std::string expected;
      if (length > 0) {
        // The service's body holds the bare text; the interface adds the quotes, as the failure
        // table shows.
        expected = "'" + std::string(static_cast<std::size_t>(length - 2), 'm') + "'";
        service().script("/AdminDataUpload.page",
                         {answer("VexoMessage:" + expected.substr(1, expected.size() - 2) +
                                 "-->")});
      }
      vexo25_addFileUsingPath("es_rpt_01", file.c_str());
      std::vector<char> buffer(static_cast<std::size_t>(size) + 8, 'x');
      const int status =
          vexo25_sendFiles("c", "a", "v", nullptr, 0, buffer.data(), size);
      EXPECT_EQ(status, length > 0 ? 119 : 0);
      // At most size minus one bytes are copied, which always leaves room for the terminating
      // zero.
      const std::size_t copied = std::min(expected.size(), static_cast<std::size_t>(size) - 1);
      EXPECT_EQ(std::string(buffer.data(), copied), expected.substr(0, copied));
      EXPECT_EQ(std::string(buffer.data() + copied, static_cast<std::size_t>(size) - copied),
                std::string(static_cast<std::size_t>(size) - copied, '\0'));
      EXPECT_EQ(std::string(buffer.data() + size, 8), std::string(8, 'x')) << "past the end";
      EXPECT_EQ(std::string(vexo25_getErrorMessage()), expected) << "the message stays whole";
    }
  }
  // A size of zero or less leaves the buffer alone, yet the status is still returned.
  for (int size : {0, -1}) {
    service().script("/AdminDataUpload.page", {answer("VexoMessage:refused-->")});
    vexo25_addFileUsingPath("es_rpt_01", file.c_str());
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(vexo25_sendFiles("c", "a", "v", nullptr, 0, buffer, size), 119);
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
  }
  service().script("/AdminDataUpload.page", {answer("VexoMessage:refused-->")});
  vexo25_addFileUsingPath("es_rpt_01", file.c_str());
  // A null buffer with a positive size still gives the status and is not written.
  EXPECT_EQ(vexo25_sendFiles("c", "a", "v", nullptr, 0, nullptr, 1024), 119);
}

// ---- State and the frame -------------------------------------------------------------------

class InterfaceStateTest : public FrameworkTest {
 protected:
  // Any adopted session is dropped so the next test starts without one.
  void TearDown() override {
    api::adoptSession(nullptr);
    FrameworkTest::TearDown();
  }
};

// Forty texts go into a ring of 32 slots, so only the last 32 pointers stay valid. Each text ends
// at its embedded zero byte.
TEST_F(InterfaceStateTest, TheRingKeepsTheLast32Texts) {
  std::vector<const char*> texts;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(api::bufferString("text " + std::to_string(i) + std::string(1, '\0') + "x"));
  }
  for (int i = 8; i < 40; ++i) {
    EXPECT_EQ(std::string(texts[static_cast<std::size_t>(i)]), "text " + std::to_string(i));
  }
  vexo25_resetFiles();  // status 0, empty message
  const char* a = vexo25_getErrorMessage();
  const char* b = vexo25_getErrorMessage();
  // Every call copies the message into a fresh ring slot, so two calls never share a pointer.
  EXPECT_NE(a, b) << "a fresh copy at every call";
  EXPECT_STREQ(a, "");
}

// runOperation checks the session need before running the work. The work's return value becomes
// the status with an empty message. A VexoException keeps its own status and text; any other
// std::exception gives 103 with its what(), and any other thrown value gives 103 "internal error".
TEST_F(InterfaceStateTest, TheFrameTurnsEveryOutcomeIntoStatusAndMessage) {
  using Need = api::SessionNeed;
  struct Row {
    Need need;
    std::function<int()> work;
    int status;
    const char* message;
    bool ran;
  };
  // Reset before each row, so the row shows whether the frame called the work at all.
  bool ran = false;
  const Row rows[] = {
      {Need::none, [&] { ran = true; return 0; }, 0, "", true},
      {Need::none, [&] { ran = true; return 304; }, 304, "", true},
      {Need::connection, [&] { ran = true; return 0; }, 103, "Not connected.", false},
      {Need::data, [&] { ran = true; return 0; }, 203, "not connected", false},
      {Need::none, [&]() -> int { ran = true; throw vexo::VexoException(205, "dup"); }, 205,
       "dup", true},
      {Need::none, [&]() -> int { ran = true; throw std::logic_error("'x' not found"); }, 103,
       "'x' not found", true},
      {Need::none, [&]() -> int { ran = true; throw 7; }, 103, "internal error", true},
  };
  for (const Row& r : rows) {
    ran = false;
    EXPECT_EQ(api::runOperation("op", r.need, false, r.work), r.status);
    EXPECT_EQ(api::getStatusCode(), r.status);
    EXPECT_STREQ(vexo25_getErrorMessage(), r.message);
    EXPECT_EQ(ran, r.ran);
  }
}

// The third argument marks a session operation. A failure ends the session only when that flag is
// set. After that, any operation needing a connection fails with 103 without running.
TEST_F(InterfaceStateTest, ASessionOperationThatFailsEndsTheSession) {
  api::adoptSession(std::unique_ptr<vexo::Session>(new vexo::Session()));
  EXPECT_EQ(api::runOperation("touch", api::SessionNeed::connection, true, [] { return 0; }), 0);
  EXPECT_NE(api::accessSession(), nullptr);
  api::runOperation("query", api::SessionNeed::data, false,
                    []() -> int { throw std::runtime_error("kept"); });
  EXPECT_NE(api::accessSession(), nullptr) << "only session operations end it";
  api::runOperation("login", api::SessionNeed::connection, true,
                    []() -> int { throw vexo::VexoException(125, "HTTP result code: 500"); });
  EXPECT_EQ(api::accessSession(), nullptr);
  EXPECT_EQ(api::runOperation("login", api::SessionNeed::connection, true, [] { return 0; }),
            103);
}

}  // namespace
}  // namespace vexotest
