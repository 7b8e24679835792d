// Whole synchronisations against the fake service's directory store: trees saved and loaded
// back, several folders in shared cycles, the checks made before any traffic, failures in a
// later cycle, and hostile answers that try to reach outside the synchronised folder.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include "../../common/run_command.h"
#include "session_service_test.h"
#include "vexolib/session/Session.h"
#include "vexolib/sync/DirSync.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/platform.h"

namespace vexotest {
namespace {

namespace fs = boost::filesystem;
using vexo::Session;

// One entry of a snapshot, compared field by field. Only files get a time and an executable flag,
// so folders and links compare equal whatever their own times, and a link compares by its target
// text alone.
struct Node {
  char kind = '?';  // 'd' folder, 'f' file, 'l' link
  std::string bytes;  // contents, or the link's target
  // Whole seconds from st_mtime; stays 0 for folders and links.
  long mtime = 0;
  // Taken from the owner's execute bit alone, so group and other bits never make two snapshots
  // differ.
  bool executable = false;
  // Gives the std::map of nodes its ==, which EXPECT_EQ on two snapshots needs.
  bool operator==(const Node& o) const {
    return kind == o.kind && bytes == o.bytes && mtime == o.mtime && executable == o.executable;
  }
};

// Found by gtest when it prints a Node in a failure message. A file's bytes are reduced to their
// count, so 300000 bytes of noise never flood the output, while a link's short target is printed
// whole.
void PrintTo(const Node& n, std::ostream* os) {
  *os << n.kind << " " << n.bytes.size() << " bytes, mtime " << n.mtime
      << (n.executable ? " exec" : "");
  if (n.kind == 'l') {
    *os << " -> " << n.bytes;
  }
}

// Everything below folder, links not followed; folders without times.
std::map<std::string, Node> snapshot(const std::string& folder) {
  // Keyed by relative path: the map sorts its keys, so two snapshots compare entry by entry
  // whatever order the directory walk produced.
  std::map<std::string, Node> nodes;
  // The iterator's default options do not descend into a linked folder, so such a link is one 'l'
  // entry and nothing beyond it is read.
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    // Drops the folder and its separator, e.g. folder "/t/x" and path "/t/x/Notes/a" give
    // "Notes/a". It expects folder without a trailing slash.
    const std::string rel = it->path().string().substr(folder.size() + 1);
    struct stat st;
    ::lstat(it->path().c_str(), &st);
    // lstat rather than stat, so a link is described as itself and not as its target.
    Node node;
    if (S_ISLNK(st.st_mode)) {
      node.kind = 'l';
      node.bytes = fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      node.kind = 'd';
    } else {
      node.kind = 'f';
      // The whole contents are kept, so any changed byte makes the snapshots differ.
      node.bytes = readFile(it->path().string());
      node.mtime = static_cast<long>(st.st_mtime);
      node.executable = (st.st_mode & S_IXUSR) != 0;
    }
    nodes[rel] = node;
  }
  return nodes;
}

// Sets access and modification time to the same whole second. A failed ASSERT ends only this
// helper; the calling test goes on.
void setTime(const std::string& path, long seconds) {
  struct utimbuf times;
  times.actime = seconds;
  times.modtime = seconds;
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// The same seed always gives the same bytes, so the tree is alike on every run. Random bytes
// hardly compress: 300000 of them still fill three chunks of 131072 bytes (300000 / 131072 is
// about 2.3).
std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

std::string deflated(const std::string& bytes) {
  // compressBound is the largest size compress2 can need, so the buffer always fits; it is cut to
  // the real size afterwards.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 9);
  out.resize(size);
  return out;
}

// An answer body in the name/value syntax; binary values are given as "!" + bytes.
std::string nvpBody(const std::vector<std::pair<std::string, std::string>>& values) {
  // Example: {"a","1"} gives "a=1\r\n" and {"c","!xyz"} gives "c!3\r\nxyz\r\n". The count covers
  // the bytes after the "!", so binary values holding CR, LF or zero bytes pass intact.
  std::string body;
  for (const auto& v : values) {
    // An empty value takes the text form "k=\r\n"; a value of just "!" gives a binary value of 0
    // bytes.
    if (!v.second.empty() && v.second[0] == '!') {
      body += v.first + "!" + std::to_string(v.second.size() - 1) + "\r\n" +
              v.second.substr(1) + "\r\n";
    } else {
      body += v.first + "=" + v.second + "\r\n";
    }
  }
  return body;
}

class SyncServiceTest : public SessionServiceTest {
 protected:
  // Builds one folder's order; options stay empty unless given.
  static Session::SyncDesc desc(const std::string& path, const std::string& key,
                                const std::string& type, const std::string& options = "") {
    Session::SyncDesc d;
    d.localPath = path;
    d.remoteKey = key;
    d.syncType = type;
    d.options = options;
    return d;
  }

  // The session page's POSTs since the previous call; the store survives only as long as
  // the service is not cleared, so tests read their traffic in slices.
  std::vector<std::map<std::string, std::string>> newPosts() {
    // sessionPosts returns every POST so far; the first seenPosts_ of them were returned by
    // earlier calls and are dropped. Calling this and ignoring the result marks the traffic so far
    // as seen. It relies on the recorded posts only growing within a test.
    std::vector<std::map<std::string, std::string>> posts = sessionPosts();
    posts.erase(posts.begin(), posts.begin() + static_cast<long>(seenPosts_));
    seenPosts_ += posts.size();
    return posts;
  }
  // Keeps one element per post, with "" where a post has no req.0.type, so positions still match
  // the posts.
  std::vector<std::string> newOperations() {
    std::vector<std::string> types;
    for (const auto& post : newPosts()) {
      types.push_back(post.count("req.0.type") ? post.at("req.0.type") : "");
    }
    return types;
  }

  // A fresh connected session for each call, alive until syncDirs returns. The codes come back in
  // the order of descs. descs is a copy, so any rewriting of localPath stays here; the
  // missing-folder test calls syncDirs itself to see it.
  std::vector<int> sync(std::vector<Session::SyncDesc> descs) {
    std::unique_ptr<Session> session = connected();
    return vexo::DirSync(*session).syncDirs(descs);
  }

  // A tree with nested and empty folders, a file of several chunks, an empty file, an
  // executable, a hidden file and fixed times.
  std::size_t seenPosts_ = 0;

  // Times start at 1600000000 and step an hour per file: plan.txt gets 1600003600, big.bin
  // 1600007200 and so on up to run.sh at 1600018000, so a time given to the wrong file shows up.
  std::string sampleTree(const std::string& name) {
    const std::string root = makeFolder(name);
    fs::create_directories(root + "/Notes/week 1");
    fs::create_directories(root + "/empty");
    writeFile(root + "/Notes/week 1/plan.txt", "plan for the week\n");
    writeFile(root + "/big.bin", noise(300000, 7));
    writeFile(root + "/zero", "");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/run.sh", "#!/bin/sh\necho hi\n");
    ::chmod((root + "/run.sh").c_str(), 0755);
    long t = 1600000000;
    for (const char* f : {"/Notes/week 1/plan.txt", "/big.bin", "/zero", "/.hidden", "/run.sh"}) {
      setTime(root + f, t += 3600);
    }
    return root;
  }
};

// A save takes two exchanges, prepareSave and save; a load takes one.
TEST_F(SyncServiceTest, ATreeSavedAndLoadedIntoAnEmptyFolderComesBackIdentical) {
  const std::string source = sampleTree("sync-source");
  EXPECT_EQ(sync({desc(source, "class-7", Session::SAVE_TO_SERVER)}), std::vector<int>{0});
  EXPECT_EQ(newOperations(), (std::vector<std::string>{"prepareSave", "save"}));
  // The second request is the save.
  const RecordedRequest save = service().requests()[1];
  // Entry 4 is big.bin: its compressed noise needs three chunks of 131072 bytes.
  ASSERT_NE(save.field("req.0.entry.4.chunk.count"), nullptr);
  // Entries come in byte order: .hidden 0, Notes 1, Notes/week 1 2, plan.txt 3, big.bin 4, empty
  // 5, run.sh 6, zero 7.
  EXPECT_EQ(*save.field("req.0.entry.4.chunk.count"), "3");
  EXPECT_EQ(save.field("req.0.entry.1.chunk.count"), nullptr) << "a folder carries no chunks";

  const std::string copy = makeFolder("sync-copy");
  EXPECT_EQ(sync({desc(copy, "class-7", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
  EXPECT_EQ(newOperations(), std::vector<std::string>{"load"});
  // Covers contents, file times, executable bits and the empty folder.
  EXPECT_EQ(snapshot(copy), snapshot(source));
  for (const auto& entry : listFolder(copy)) {
    EXPECT_NE(entry.rfind(".vexo-", 0), 0u) << "temporary file left: " << entry;
  }

  // Changed in the copy: one file's contents, one file's time; a stray file and folder.
  writeFile(copy + "/zero", "now with bytes");
  // Moves the time back from the one the store holds.
  setTime(copy + "/.hidden", 1500000000);
  fs::create_directories(copy + "/stray/deeper");
  writeFile(copy + "/stray/deeper/x", "x");
  // DIRECT_GET puts the copy back as the store has it: contents and time restored, and the stray
  // folder removed, since the source holds none.
  EXPECT_EQ(sync({desc(copy, "class-7", Session::DIRECT_GET)}), std::vector<int>{0});
  EXPECT_EQ(snapshot(copy), snapshot(source));
}

TEST_F(SyncServiceTest, AnUnchangedSaveSendsNoContentsAndATimeChangeOnlyTheTime) {
  const std::string source = sampleTree("sync-resave");
  ASSERT_EQ(sync({desc(source, "k", Session::DIRECT_PUT)}), std::vector<int>{0});
  setTime(source + "/zero", 1700000000);
  // Marks the first sync's traffic as seen, so the next call returns only the resave.
  newPosts();
  ASSERT_EQ(sync({desc(source, "k", Session::SAVE_TO_SERVER)}), std::vector<int>{0});
  const auto posts = newPosts();
  ASSERT_EQ(posts.size(), 2u);
  // No field of the save names a chunk: unchanged contents are not sent.
  for (const auto& field : posts[1]) {
    EXPECT_EQ(field.first.find(".chunk."), std::string::npos) << field.first;
  }
  // Chunks travel as file parts of a request, and this one carries none.
  EXPECT_EQ(service().requests()[3].files.size(), 0u);
  // Only "zero" (entry 7) has a new time, and only its time is sent again.
  EXPECT_EQ(posts[1].at("req.0.entry.7.lastModified"),
            vexo::platform::getFileLastModifiedString(source + "/zero"));

  // Loading back shows that the store took the new time and kept the contents.
  const std::string copy = makeFolder("sync-resave-copy");
  ASSERT_EQ(sync({desc(copy, "k", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
  EXPECT_EQ(snapshot(copy), snapshot(source));
}

// Both folders go in one batch. The load finishes in the first exchange, so in the second its slot
// holds a noop, and index 1 stays the save folder's in every exchange.
TEST_F(SyncServiceTest, ALoadAndASaveFolderShareTheirCycles) {
  const std::string source = sampleTree("sync-shared-source");
  ASSERT_EQ(sync({desc(source, "shared", Session::SAVE_TO_SERVER)}), std::vector<int>{0});
  // Clears the first save's posts from the slice.
  newPosts();
  const std::string copy = makeFolder("sync-shared-copy");
  const std::string other = sampleTree("sync-shared-other");
  writeFile(other + "/only-here.txt", "other");
  EXPECT_EQ(sync({desc(copy, "shared", Session::LOAD_FROM_SERVER),
                  desc(other, "other", Session::SAVE_TO_SERVER)}),
            (std::vector<int>{0, 0}));
  const auto posts = newPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].at("req.count"), "2");
  EXPECT_EQ(posts[0].at("req.0.type"), "load");
  EXPECT_EQ(posts[0].at("req.1.type"), "prepareSave");
  EXPECT_EQ(posts[1].at("req.count"), "2");
  EXPECT_EQ(posts[1].at("req.0.type"), "noop");
  EXPECT_EQ(posts[1].at("req.1.type"), "save");
  EXPECT_EQ(snapshot(copy), snapshot(source));

  // The second folder's save reached the store under its own key.
  const std::string otherCopy = makeFolder("sync-shared-other-copy");
  ASSERT_EQ(sync({desc(otherCopy, "other", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
  EXPECT_EQ(snapshot(otherCopy), snapshot(other));
}

// One folder is missing, so it gets 123, and no request goes out even for the two that exist.
TEST_F(SyncServiceTest, AMissingFolderGives123AndNothingIsSent) {
  const std::string a = makeFolder("sync-a");
  const std::string c = makeFolder("sync-c");
  // The second type is not a valid one, yet the missing folder is reported as 123 and not as the
  // 103 of an unknown type.
  std::vector<Session::SyncDesc> descs = {desc(a + "/./", "a", Session::LOAD_FROM_SERVER),
                                          desc(a + "/../sync-missing", "b", "anything"),
                                          desc(c + "/.", "c", Session::LOAD_FROM_SERVER)};
  std::unique_ptr<Session> session = connected();
  // descs is passed by reference here, so the rewritten local paths can be checked below.
  EXPECT_EQ(vexo::DirSync(*session).syncDirs(descs), (std::vector<int>{0, 123, 0}));
  EXPECT_TRUE(service().requests().empty());
  // "a/./" becomes "a/", "a/../sync-missing" is resolved against the parent, and "c/." is kept as
  // given.
  EXPECT_EQ(descs[0].localPath, fs::path(a + "/"));
  EXPECT_EQ(descs[1].localPath, fs::path(a).parent_path() / "sync-missing");
  EXPECT_EQ(descs[2].localPath, fs::path(c + "/."));
}

// A letter-case clash in any folder stops the whole list with 205, even when the folder before it
// is fine; an unknown type stops it with 103.
TEST_F(SyncServiceTest, FailuresBeforeAnyTrafficRaiseTheirCodes) {
  const std::string fine = makeFolder("sync-fine");
  const std::string cased = makeFolder("sync-cased");
  writeFile(cased + "/Report.txt", "1");
  writeFile(cased + "/report.TXT", "2");
  const struct {
    std::vector<Session::SyncDesc> descs;
    int code;
    const char* text;
  } cases[] = {
      {{desc(fine, "a", Session::LOAD_FROM_SERVER), desc(cased, "b", Session::SAVE_TO_SERVER)},
       205, "differ only in letter case"},
      {{desc(fine, "a", "LoadFromServer")}, 103, "Unknown sync type"},
  };
  for (const auto& c : cases) {
    try {
      sync(c.descs);
      ADD_FAILURE() << c.text;
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, c.code);
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
    // Neither failure reaches the service.
    EXPECT_TRUE(service().requests().empty()) << c.text;
  }
  // Without a connection the first exchange fails, after the scan.
  Session unconnected;
  // The scan of a fine folder passes; the refusal comes from the first exchange, with 103.
  std::vector<Session::SyncDesc> descs = {desc(fine, "a", Session::LOAD_FROM_SERVER)};
  try {
    vexo::DirSync(unconnected).syncDirs(descs);
    ADD_FAILURE() << "synchronised without a connection";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 103);
  }
}

// Twenty folders, each holding two links to the next: 2^19 paths lead to the last one, each
// new to the cycle guard. The scan ends once a folder is entered through links more often
// than the bound, before anything is sent. In a child, within a bound: a scan without its
// own would not end in any time a test can wait.
TEST_F(SyncServiceTest, LinksThatFanInEndTheScanWith103AndSendNothing) {
  // Level k holds links a and b to level k+1, so 2^n link paths lead to level n. 2^10 = 1024 is
  // the first power above 1000, so no folder before level 10 can pass the bound.
  const std::string folder = makeFolder("sync-fan-in");
  for (int level = 0; level < 20; ++level) {
    const std::string name = "level" + std::to_string(level);
    fs::create_directories(folder + "/" + name);
    writeFile(folder + "/" + name + "/notes.txt", name);
    if (level > 0) {
      const std::string before = folder + "/level" + std::to_string(level - 1);
      for (const char* link : {"/a", "/b"}) {
        // Relative, from inside the previous level: "../level5" from level4 leads to level5.
        ASSERT_EQ(::symlink(("../" + name).c_str(), (before + link).c_str()), 0);
      }
    }
  }
  // The scan runs in a child bounded by 60; only a status of 0 lets its output be read, so a scan
  // that never ends fails the test instead of hanging it.
  const CommandResult child = RunInChild(
      [&] {
        try {
          sync({desc(folder, "fan-in", Session::SAVE_TO_SERVER)});
          return std::string("synchronised");
        } catch (const vexo::VexoException& e) {
          return std::to_string(e.statusCode) + " " + e.what();
        }
      },
      60);
  ASSERT_EQ(child.status, 0) << "the scan did not end: " << child.output;
  std::smatch named;
  ASSERT_TRUE(std::regex_match(
      child.output, named,
      std::regex("103 Folder 'level([0-9]+)' is reached through symbolic links more than 1000 "
                 "times; a folder linked that often cannot be synchronised\\.")))
      << child.output;
  // Level n is reached through links 2^n times.
  EXPECT_GE(std::stoi(named[1].str()), 10) << child.output;
  // The refusal came before any exchange.
  EXPECT_TRUE(service().requests().empty());
}

// Even with no folders one exchange is made, carrying req.count 0.
TEST_F(SyncServiceTest, AnEmptyListMakesOneExchange) {
  EXPECT_TRUE(sync({}).empty());
  ASSERT_EQ(sessionPosts().size(), 1u);
  EXPECT_EQ(sessionPosts()[0].at("req.count"), "0");
}

// The first answer orders an upload and a mkdir; the second exchange, which carries the upload,
// gets a 500.
TEST_F(SyncServiceTest, A500InTheSecondCycleKeepsTheFirstCyclesOrders) {
  const std::string folder = makeFolder("sync-500");
  writeFile(folder + "/a.txt", "a");
  ScriptedAnswer first;
  first.body = nvpBody({{"resp.0.retcode", "ok"},
                        {"resp.0.clientOp.count", "2"},
                        {"resp.0.clientOp.0.type", "upload"},
                        {"resp.0.clientOp.0.relPath", "a.txt"},
                        {"resp.0.clientOp.1.type", "mkdir"},
                        {"resp.0.clientOp.1.relPath", "Notes"}});
  ScriptedAnswer second;
  second.status = 500;
  // Answers for the session page are given in this order, one per exchange.
  service().script("/DesktopSession.page", {first, second});
  try {
    sync({desc(folder, "k", Session::SAVE_TO_SERVER)});
    ADD_FAILURE() << "a 500 went unnoticed";
  } catch (const vexo::VexoException& e) {
    EXPECT_EQ(e.statusCode, 125);
    EXPECT_STREQ(e.what(), "First phase data transfer failed (HTTP status 500).");
  }
  // The first cycle's mkdir stays on disk after the later failure.
  EXPECT_TRUE(fs::is_directory(folder + "/Notes"));
  EXPECT_EQ(operationsSent(), (std::vector<std::string>{"prepareSave", "save"}));
  EXPECT_EQ(sessionPosts()[1].count("req.0.entry.0.chunk.0"), 0u)
      << "the chunk is a file part, not a field";
  // The chunk of a.txt is present as a file part of the second request.
  EXPECT_NE(service().requests()[1].file("req.0.entry.0.chunk.0"), nullptr);
}

// The first folder's prepareSave is refused with dataMaintenance, which becomes 305 for it alone;
// the second folder carries on.
TEST_F(SyncServiceTest, ARefusedPrepareSaveIsFollowedByANoopAndReportsItsCode) {
  const std::string refused = makeFolder("sync-refused");
  const std::string accepted = makeFolder("sync-accepted");
  writeFile(refused + "/a.txt", "a");
  writeFile(accepted + "/b.txt", "b");
  scriptNext(200, nvpBody({{"resp.0.retcode", "dataMaintenance"},
                           {"resp.1.retcode", "ok"},
                           {"resp.1.clientOp.count", "1"},
                           {"resp.1.clientOp.0.type", "upload"},
                           {"resp.1.clientOp.0.relPath", "b.txt"}}));
  EXPECT_EQ(sync({desc(refused, "r", Session::SAVE_TO_SERVER),
                  desc(accepted, "s", Session::SAVE_TO_SERVER)}),
            (std::vector<int>{305, 0}));
  const auto posts = sessionPosts();
  ASSERT_EQ(posts.size(), 2u);
  // The refused folder keeps its slot in the second exchange as a noop, so the save stays at index
  // 1.
  EXPECT_EQ(posts[1].at("req.0.type"), "noop");
  EXPECT_EQ(posts[1].at("req.1.type"), "save");
  EXPECT_NE(service().requests()[1].file("req.1.entry.0.chunk.0"), nullptr);
}

TEST_F(SyncServiceTest, InterfaceDefinitionsAreLoadedByNameOrElseById) {
  const std::string folder = makeFolder("sync-defs");
  std::unique_ptr<Session> session = connected();
  vexo::DirSync dirSync(*session);
  // With a name, the name is sent as interfaceName=grades.
  EXPECT_EQ(dirSync.getInterfaceDefinitionFiles("grades", "42", folder), 0);
  // With neither name nor id, the id is sent empty as interfaceId=.
  EXPECT_EQ(dirSync.getInterfaceDefinitionFiles("", "", folder), 0);
  // A missing folder gives 123 without a post, so three calls make two posts.
  EXPECT_EQ(dirSync.getInterfaceDefinitionFiles("x", "", folder + "/missing"), 123);
  const auto posts = sessionPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].at("req.0.remoteKey"), "InterfaceDefinitions");
  EXPECT_EQ(posts[0].at("req.0.type"), "load");
  EXPECT_EQ(posts[0].at("req.0.options"), "interfaceName=grades");
  EXPECT_EQ(posts[1].at("req.0.options"), "interfaceId=");
}

// A pipe would hang the scan (its CRC open waits for a writer) and a link out of the folder
// would draw orders that are all refused, so neither may reach the server.
TEST_F(SyncServiceTest, ASaveOfAFolderWithAPipeAndALinkOutFinishesWithoutThem) {
  // A FIFO in a subfolder, and links to an outside folder and to an outside file.
  const std::string source = makeFolder("sync-odd");
  const std::string outside = makeFolder("sync-odd-outside");
  writeFile(outside + "/secret.txt", "not for the store");
  writeFile(source + "/a.txt", "a");
  fs::create_directories(source + "/sub");
  ASSERT_EQ(::mkfifo((source + "/sub/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (source + "/escape").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/secret.txt").c_str(), (source + "/secret").c_str()), 0);
  EXPECT_EQ(sync({desc(source, "odd", Session::SAVE_TO_SERVER)}), std::vector<int>{0});
  const auto posts = newPosts();
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& post : posts) {
    // Both exchanges list just a.txt and sub.
    EXPECT_EQ(post.at("req.0.entry.count"), "2");
    EXPECT_EQ(post.at("req.0.entry.0.relPath"), "a.txt");
    EXPECT_EQ(post.at("req.0.entry.1.relPath"), "sub");
  }
  const std::string copy = makeFolder("sync-odd-copy");
  EXPECT_EQ(sync({desc(copy, "odd", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
  // The copy holds only what was sent, and the outside file is unchanged.
  EXPECT_EQ(listFolder(copy), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(readFile(outside + "/secret.txt"), "not for the store");
}

// A downloaded file gets the permissions of any file the user makes: the process's mask is
// read, never set, so the host's own files are never made while it is cleared.
TEST_F(SyncServiceTest, DownloadsTakeTheProcessMaskWhichStaysAsItWas) {
  const std::string source = makeFolder("sync-mask-source");
  writeFile(source + "/plain.txt", "p");
  writeFile(source + "/run.sh", "#!/bin/sh\n");
  ::chmod((source + "/run.sh").c_str(), 0755);
  ASSERT_EQ(sync({desc(source, "mask", Session::SAVE_TO_SERVER)}), std::vector<int>{0});
  // Each expected mode is 0666 or 0777 with the mask's bits cleared, e.g. mask 027 gives 0666 &
  // ~027 = 0640 and 0777 & ~027 = 0750.
  const struct {
    mode_t mask;
    unsigned plain;
    unsigned executable;
  } cases[] = {{022, 0644, 0755}, {027, 0640, 0750}, {077, 0600, 0700}, {0, 0666, 0777}};
  // Keeps the mask the test started with so it can be put back at the end.
  const mode_t original = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    ::umask(c.mask);
    const std::string copy = makeFolder("sync-mask-copy");
    fs::remove_all(copy);
    fs::create_directories(copy);
    EXPECT_EQ(sync({desc(copy, "mask", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
    EXPECT_EQ(modeOf(copy + "/plain.txt"), c.plain);
    EXPECT_EQ(modeOf(copy + "/run.sh"), c.executable);
    // umask returns the previous mask; getting c.mask back shows the sync left the mask as set.
    EXPECT_EQ(::umask(c.mask), c.mask);
  }
  ::umask(original);
}

// ---- Hostile answers ------------------------------------------------------------------------

class HostileStoreTest : public SyncServiceTest {
 protected:
  // The folder holds a file and a link out; a file outside and one beside the folder are what a
  // hostile answer would aim at.
  void SetUp() override {
    SyncServiceTest::SetUp();
    local = makeFolder("hostile-local");
    outside = makeFolder("hostile-outside");
    writeFile(local + "/keep.txt", "mine");
    writeFile(outside + "/victim.txt", "not yours");
    ASSERT_EQ(::symlink(outside.c_str(), (local + "/escape").c_str()), 0);
    // A sibling of the folder that a climbing path could name.
    writeFile(fs::path(local).parent_path().string() + "/hostile-sibling", "sibling");
  }

  std::string local;
  std::string outside;
};

// Each answer holds a harmless mkdir followed by one hostile order. The whole answer is refused
// with 103, so not even the mkdir is done.
TEST_F(HostileStoreTest, NoAnswerReachesOutsideTheFolderOrChangesItWhenRefused) {
  const std::string good = deflated("fresh contents");
  typedef std::vector<std::pair<std::string, std::string>> Ops;
  const struct {
    const char* what;
    Ops ops;
  } cases[] = {
      {"climbing delete", {{"type", "delete"}, {"relPath", "../hostile-sibling"}}},
      {"absolute delete", {{"type", "delete"}, {"relPath", outside + "/victim.txt"}}},
      {"empty delete", {{"type", "delete"}, {"relPath", ""}}},
      {"dot delete", {{"type", "delete"}, {"relPath", "."}}},
      {"climbing download",
       {{"type", "download"}, {"relPath", "a/../../hostile-sibling"}, {"chunk.count", "1"},
        {"chunk.0", "!" + good}}},
      {"download through a planted link",
       {{"type", "download"}, {"relPath", "escape/victim.txt"}, {"chunk.count", "1"},
        {"chunk.0", "!" + good}}},
      {"time set through a planted link",
       {{"type", "setFileTime"}, {"relPath", "escape/victim.txt"},
        {"lastModified", "2001-01-01-0101-01"}}},
      {"mkdir through a planted link", {{"type", "mkdir"}, {"relPath", "escape/new"}}},
      {"delete of a planted link's target", {{"type", "delete"}, {"relPath", "escape"}}},
      {"a 0-byte binary value",
       {{"type", "download"}, {"relPath", "keep.txt"}, {"chunk.count", "1"}, {"chunk.0", "!"}}},
      {"a missing chunk",
       {{"type", "download"}, {"relPath", "keep.txt"}, {"chunk.count", "2"},
        {"chunk.0", "!" + good}}},
      {"a text where a chunk should be",
       {{"type", "download"}, {"relPath", "keep.txt"}, {"chunk.count", "1"},
        {"chunk.0", "plain"}}},
  };
  // The link out appears as one 'l' entry, so the outside folder is snapshotted on its own.
  const auto localBefore = snapshot(local);
  const auto outsideBefore = snapshot(outside);
  const std::string siblingPath = fs::path(local).parent_path().string() + "/hostile-sibling";
  for (const auto& c : cases) {
    // A harmless order first: a refused answer applies none of its orders.
    std::vector<std::pair<std::string, std::string>> body = {
        {"resp.0.retcode", "ok"},
        {"resp.0.clientOp.count", "2"},
        {"resp.0.clientOp.0.type", "mkdir"},
        {"resp.0.clientOp.0.relPath", "made-first"}};
    // The hostile order's fields become the answer's second order.
    for (const auto& op : c.ops) {
      body.push_back({"resp.0.clientOp.1." + op.first, op.second});
    }
    scriptNext(200, nvpBody(body));
    try {
      sync({desc(local, "k", Session::LOAD_FROM_SERVER)});
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, 103) << c.what << ": " << e.what();
    }
    // Unchanged here includes no "made-first" folder: the refusal comes before any order is
    // applied.
    EXPECT_EQ(snapshot(local), localBefore) << c.what;
    EXPECT_EQ(snapshot(outside), outsideBefore) << c.what;
    EXPECT_EQ(readFile(siblingPath), "sibling") << c.what;
  }
}

// A small answer can inflate to any size, and bytes after the end of the stream mean the
// answer is not what it claims: each ends the sync with 103, and neither the file nor a
// part of it is left behind.
TEST_F(HostileStoreTest, ADownloadPastItsSizeOrItsStreamLeavesNothingBehind) {
  // 100000 identical bytes pack to a small stream.
  const std::string contents(100000, 'x');
  const std::string packed = deflated(contents);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* message;
  } cases[] = {
      {"larger than announced", {{"fileSize", "99999"}, {"chunk.0", "!" + packed}},
       "larger than the 99999 bytes allowed"},
      {"announced size not a number", {{"fileSize", "1e5"}, {"chunk.0", "!" + packed}},
       "Invalid file size '1e5'"},
      {"announced size beyond 32 bits",
       {{"fileSize", "99999999999999999999999"}, {"chunk.0", "!" + packed}},
       "Invalid file size"},
      {"bytes after the end", {{"chunk.0", "!" + packed + "trailing"}},
       "goes on after its end"},
      {"a second stream after the first",
       {{"chunk.0", "!" + packed + deflated("more")}}, "goes on after its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> body = {
        {"resp.0.retcode", "ok"},
        {"resp.0.clientOp.count", "1"},
        {"resp.0.clientOp.0.chunk.count", "1"},
        {"resp.0.clientOp.0.relPath", "new.bin"},
        {"resp.0.clientOp.0.type", "download"}};
    for (const auto& field : c.fields) {
      body.push_back({"resp.0.clientOp.0." + field.first, field.second});
    }
    scriptNext(200, nvpBody(body));
    try {
      sync({desc(local, "k", Session::LOAD_FROM_SERVER)});
      ADD_FAILURE() << "accepted";
    } catch (const vexo::VexoException& e) {
      EXPECT_EQ(e.statusCode, 103) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Exactly the two entries from SetUp: no new.bin and no part file.
    EXPECT_EQ(listFolder(local), (std::vector<std::string>{"escape", "keep.txt"}));
  }
  // The announced size itself is no error.
  scriptNext(200, nvpBody({{"resp.0.retcode", "ok"},
                           {"resp.0.clientOp.count", "1"},
                           {"resp.0.clientOp.0.chunk.0", "!" + packed},
                           {"resp.0.clientOp.0.chunk.count", "1"},
                           {"resp.0.clientOp.0.fileSize", "100000"},
                           {"resp.0.clientOp.0.relPath", "new.bin"},
                           {"resp.0.clientOp.0.type", "download"}}));
  // A size equal to the inflated contents is accepted.
  EXPECT_EQ(sync({desc(local, "k", Session::LOAD_FROM_SERVER)}), std::vector<int>{0});
  // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print 100000 bytes.
  EXPECT_TRUE(readFile(local + "/new.bin") == contents);
}

// The download targets keep.txt while a second spelling of it exists.
TEST_F(HostileStoreTest, ABrokenDownloadKeepsTheOldFileAndItsOtherSpellings) {
  writeFile(local + "/KEEP.TXT", "other spelling");
  // The length 16 takes the literal's 15 visible bytes and its closing zero byte; the "!" makes
  // the value binary.
  const std::string garbage = "!" + std::string("\x78\x9c not a stream", 16);
  scriptNext(200, nvpBody({{"resp.0.retcode", "ok"},
                           {"resp.0.clientOp.count", "1"},
                           {"resp.0.clientOp.0.type", "download"},
                           {"resp.0.clientOp.0.relPath", "keep.txt"},
                           {"resp.0.clientOp.0.chunk.count", "1"},
                           {"resp.0.clientOp.0.chunk.0", garbage}}));
  // Two spellings in the folder: the scan refuses it before anything is sent.
  EXPECT_THROW(sync({desc(local, "k", Session::LOAD_FROM_SERVER)}), vexo::VexoException);
  // With one spelling left the scan passes, and the broken download itself fails.
  fs::remove(local + "/KEEP.TXT");
  const auto before = snapshot(local);
  EXPECT_THROW(sync({desc(local, "k", Session::LOAD_FROM_SERVER)}), vexo::VexoException);
  // The old keep.txt stays as it was.
  EXPECT_EQ(snapshot(local), before);
}

}  // namespace
}  // namespace vexotest
