// An upload over HTTPS through the exported interface, as the program sends it: the
// service's upload page behind a certificate of the test build's throw-away authority, and
// the system's proxy asked for a CONNECT tunnel.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/run_command.h"
#include "upload_fixture.h"
#include "vexolib/api/api25.h"
#include "vexolib/platform/platform.h"
#include "vexolib/transport/tls_trust.h"
#include <vexokit/vexokit.h>

namespace vexotest {
namespace {

// 1048576 is 1024 × 1024, so the 9 * MiB file below is 9437184 bytes.
const std::size_t MiB = 1048576;

// Runs the framework against the service's TLS port, whose certificate comes from the test
// authority, and sends HTTPS through the service's CONNECT proxy; every test starts with no
// trusted authority set unless it sets one itself.
class HttpsUploadTest : public UploadServiceTest {
 protected:
  void SetUp() override {
    UploadServiceTest::SetUp();
    vexo25_resetFiles();
    tls_ = service().tls();
    // These overrides run after the base SetUp, so they replace the plain-HTTP prefix and upload
    // page it configured with the signed TLS port.
    const std::string prefix = "https://127.0.0.1:" + std::to_string(tls_.signedPort);
    vexo::platform::overrideStringConfigOption("urlprefix", prefix);
    vexo::platform::overrideStringConfigOption("uploadurl", prefix + "/AdminDataUpload.page");
    // The base SetUp unset every proxy variable; only https_proxy is set again here, so only HTTPS
    // requests reach the proxy port.
    proxy_.reset(new ScopedEnv(
        "https_proxy", ("http://127.0.0.1:" + std::to_string(tls_.connectProxyPort)).c_str()));
  }

  void TearDown() override {
    // Restored before the base TearDown so the scoped variables unwind in reverse order: this one
    // returns https_proxy to unset, then the base puts back the value the process started with.
    proxy_.reset();
    UploadServiceTest::TearDown();
  }

  int send() {
    // Filling the buffer with 'x' shows whether the call wrote into it: a success must leave it as
    // an empty string.
    std::memset(message_, 'x', sizeof message_);
    // The full 1024-byte buffer size is passed, so the message may use all of it.
    return vexo25_sendFilesWithOptions(nullptr, "marktally", "marktally", "65", "tok", 1,
                                       message_, sizeof message_);
  }

  // The exact request line the proxy records for a tunnel to the signed port, compared against
  // every log entry.
  std::string connectLine() const {
    return "CONNECT 127.0.0.1:" + std::to_string(tls_.signedPort) + " HTTP/1.1";
  }

  TlsEndpoints tls_;
  char message_[1024];

 private:
  std::unique_ptr<ScopedEnv> proxy_;
};

TEST_F(HttpsUploadTest, TwoChunksGoThroughTheTunnelToTheTrustedPage) {
  // Trusts the test authority in this process; the second test leaves it out, so the same page is
  // refused there.
  vexo::transport_detail::setTrustedCaFile(tls_.caFile);
  // 9 MiB of random bytes do not shrink below the 8 MiB chunk limit, so this file alone needs a
  // second chunk.
  const std::string big = makeFile("big.bin", randomBytes(9 * MiB, 11));
  const std::string small = makeFile("small.txt", "small report");
  ASSERT_EQ(vexo25_addFileUsingPath("es_rpt_01", big.c_str()), 0);
  ASSERT_EQ(vexo25_addFileUsingPath("es_rpt_01", small.c_str()), 0);
  EXPECT_EQ(send(), 0) << message_;
  EXPECT_STREQ(message_, "");

  const std::vector<RecordedRequest> chunks = uploadRequests();
  ASSERT_EQ(chunks.size(), 2u) << "9 MiB of incompressible bytes take two chunks";
  EXPECT_EQ(*chunks[1].field("chunkIndex"), "1");
  const std::vector<ProxiedRequest> log = service().proxyLog();
  ASSERT_FALSE(log.empty());
  for (const ProxiedRequest& p : log) {
    EXPECT_EQ(p.proxy, "connect");
    EXPECT_EQ(p.target, connectLine()) << "nothing but tunnels to the upload page";
  }
  ASSERT_EQ(openedPages().size(), 1u);
  // The opened page carries both files as verified and the token "tok" passed in send().
  EXPECT_NE(openedPages()[0].find("&files=2&verified=2&atkn=tok"), std::string::npos)
      << openedPages()[0];
  // After a successful upload, neither input file is left on disk.
  EXPECT_FALSE(exists(big) || exists(small));
}

TEST_F(HttpsUploadTest, WithoutTheAuthorityNothingIsSentAndTheInputsStay) {
  const std::string file = makeFile("report.txt", "<uploadfile/>");
  ASSERT_EQ(vexo25_addFileUsingPath("es_rpt_01", file.c_str()), 0);
  // A refused certificate gives status 125, and no upload request reaches the page.
  EXPECT_EQ(send(), 125);
  // The status stays; the message says why there was none.
  EXPECT_EQ(std::string(message_).rfind("Error HTTP response: 0 (certificate refused; ", 0), 0u)
      << message_;
  EXPECT_TRUE(uploadRequests().empty());
  const std::vector<ProxiedRequest> log = service().proxyLog();
  ASSERT_EQ(log.size(), 1u) << "the proxy variant, then the direct one: both refused";
  EXPECT_EQ(log[0].target, connectLine());
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(openedPages().empty());
}

// The shipped library trusts the system's authorities only: it holds no way to name
// another, and a program that loads it cannot reach the throw-away authority's page even
// with the page configured as its service.
TEST_F(HttpsUploadTest, TheShippedLibraryTrustsOnlyTheSystemsAuthorities) {
  // nm -C prints demangled symbols, and grep -io prints each case-insensitive match on its own
  // line, so any setter would add a second match.
  const std::string symbols =
      RunCommand("nm -C " + ShellWord(VEXOKIT_LIBRARY) + " | grep -io '[a-z]*trustedcafile'").output;
  EXPECT_EQ(symbols, "trustedCaFile\n") << "the reading half of the seam, and no setter";

  vexo::transport_detail::setTrustedCaFile(tls_.caFile);  // this process only
  ::mkdir((sandboxRoot() + "/config/vexo").c_str(), 0700);
  const std::string prefix = "https://127.0.0.1:" + std::to_string(tls_.signedPort);
  writeFile(sandboxRoot() + "/config/vexo/vexo.ini",
            "[vexo]\nurlprefix=" + prefix + "\nuploadurl=" + prefix + "/AdminDataUpload.page\n");
  const std::string file = makeFile("report.txt", "<uploadfile/>");
  const CommandResult client = RunCommand(ShellWord(VEXO_SEND_FILES_CLIENT) + " " +
                                          ShellWord(VEXOKIT_LIBRARY) + " - " + ShellWord(file));
  // The file is removed right after the client exits, so no later test reads this configuration.
  std::remove((sandboxRoot() + "/config/vexo/vexo.ini").c_str());
  EXPECT_EQ(client.status, 0) << client.output;
  // The client exits with 0 and reports the library's status in its output; 125 means the
  // certificate was refused.
  EXPECT_EQ(client.output.substr(0, 10), "status=125") << client.output;
  EXPECT_TRUE(uploadRequests().empty());
  EXPECT_EQ(service().proxyLog().size(), 1u) << "the tunnel was asked for, then refused";
  EXPECT_TRUE(exists(file));
}

}  // namespace
}  // namespace vexotest
