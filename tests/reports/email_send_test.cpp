// E-mail reports against a real mail server on loopback (aiosmtpd): the class run, the
// single report, TLS and login, the alerts of failed sessions, and addresses that could
// smuggle text into the dialogue. What arrived is read with Python's email package.
#include <algorithm>
#include <optional>
#include <set>

#include "marktally/common/macroman.h"
#include "marktally/model/document.h"
#include "marktally/model/fileutil.h"
#include "marktally/reports/email.h"
#include "marktally/reports/export_buffer.h"
#include "marktally/reports/smtp_client.h"
#include "marktally/reports/smtp_client_testing.h"
#include "tests/common/temp_folder.h"
#include "tests/reports/report_host_fixture.h"
#include "tests/reports/smtp_server.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// Address fields that give no address: blanks, or separators alone, as an import or the
// addresses dialog could leave them in a saved class.
const char* const kNoAddressFields[] = {" ", "  ", ",", ";", ", ;"};

// One message as the loopback server recorded it: the client peer, whether TLS was in force, the
// login name, envelope sender and recipients, the headers in arrival order, the body, and any
// defects Python's parser reported.
struct Mail {
  std::string peer;
  bool tls = false;
  std::string login;
  std::string from;
  std::vector<std::string> rcpt;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::vector<std::string> defects;
  // Returns the first header with exactly that name, or "" when there is none, so a missing header
  // and an empty one look alike.
  std::string Header(const std::string& name) const {
    for (const auto& h : headers)
      if (h.first == name) return h.second;
    return "";
  }
};

struct Received {
  int connections = 0;
  int logins = 0;  // AUTH commands the server saw
  std::vector<Mail> mails;
};

// Records are read by their first field. C and A set the connection and login counts, M opens a
// new Mail, and F, R, H, B and E fill the latest one. Such records before any M are dropped, and
// records too short for their fields are skipped rather than indexed.
Received Parse(const Records& records) {
  Received r;
  for (const auto& f : records) {
    if (f.empty()) continue;
    if (f[0] == "C" && f.size() > 1) r.connections = std::stoi(f[1]);
    if (f[0] == "A" && f.size() > 1) r.logins = std::stoi(f[1]);
    if (f[0] == "M" && f.size() > 3) {
      Mail m;
      m.peer = f[1];
      m.tls = f[2] == "1";
      m.login = f[3];
      r.mails.push_back(m);
    }
    if (r.mails.empty()) continue;
    Mail& m = r.mails.back();
    if (f[0] == "F" && f.size() > 1) m.from = f[1];
    if (f[0] == "R" && f.size() > 1) m.rcpt.push_back(f[1]);
    if (f[0] == "H" && f.size() > 2) m.headers.emplace_back(f[1], f[2]);
    if (f[0] == "B" && f.size() > 1) m.body = f[1];
    if (f[0] == "E" && f.size() > 1) m.defects.push_back(f[1]);
  }
  return r;
}

class EmailSendTest : public ReportHostTest {
 protected:
  // One throw-away certificate serves the whole suite. certificate_ records whether it could be
  // made, and each TLS case asserts it first.
  static void SetUpTestSuite() {
    ReportHostTest::SetUpTestSuite();
    certDir_.emplace("mt-email-cert");
    certificate_ = MakeThrowAwayCertificate(certDir_->path());
  }
  // Resetting the optional removes the certificate folder once the suite ends.
  static void TearDownTestSuite() { certDir_.reset(); }

  void SetUp() override {
    ReportHostTest::SetUp();
    server_ = std::make_unique<LoopbackSmtpServer>(MT_REPORTS_TEST_DIR, work_.path());
    gIncludeRecipients = 1;
    gIncludeBlindCopies = 1;
    gOtherAddresses.clear();
    gEmailReport = 0;
    gClass.teacher.setC("Pat Quinn");
    gEmailData.port = 25;
    gEmailData.server.setC("127.0.0.1");
    gEmailData.address.setC("pquinn@school.org");
    gEmailData.user.clear();
    gEmailData.password.clear();
  }
  // The trust and timeout setters act on the whole process, so they are cleared here. Otherwise a
  // later case would still trust the certificate or time out after two seconds.
  void TearDown() override {
    server_.reset();
    EmaiTrustCertificateForTesting("");
    EmaiTimeoutForTesting(0);
    gOtherAddresses.clear();
    gEmailReport = 0;
    ReportHostTest::TearDown();
  }

  // Start picks a free port, which is copied into gEmailData.port. Cases that want TLS negate it
  // afterwards, since a negative port asks for a secure connection.
  void Serve(const std::string& mode, const std::string& extra = "") {
    ASSERT_TRUE(server_->Start(mode, extra)) << mode;
    gEmailData.port = static_cast<int16_t>(server_->port());
  }
  std::string TLSFiles() const {
    return "--cert " + certDir_->Path("cert.pem") + " --key " + certDir_->Path("key.pem");
  }
  void TrustThrowAwayCertificate() { EmaiTrustCertificateForTesting(certDir_->Path("cert.pem")); }

  // Writes the slot and both address fields directly, exactly as given, including fields holding
  // only blanks or separators.
  static void AddStudent(int s, const char* name, const char* to, const char* bcc = "") {
    gStudents[s].name.setC(name);
    gEmailAddresses[s].recipients.setC(to);
    gEmailAddresses[s].blindCopies.setC(bcc);
  }

  // Records are read anew on each call, so after a restart only the new server's mails show.
  Received Got() const { return Parse(server_->Records()); }

  static std::string Failure(const std::string& what, const std::string& reason) {
    return "There was an error while " + what + ": " + reason;
  }
  // Student 0's report, refused with the alert of what failed: nothing arrives, and the
  // server saw that many logins.
  void ExpectRefusedReport(const std::string& what, const std::string& reason, int logins) {
    ExpectAlert(kStopAlert, "Unable to send email report", Failure(what, reason));
    EmailSingleReport(0, 7);
    const Received got = Got();
    // logins counts AUTH commands, so 0 means the password never left the client.
    EXPECT_EQ(got.logins, logins);
    EXPECT_TRUE(got.mails.empty());
    EXPECT_EQ(gEmailReport, 0);
  }

  const TempFolder work_{"mt-email"};
  std::unique_ptr<LoopbackSmtpServer> server_;
  static inline std::optional<TempFolder> certDir_;
  static inline bool certificate_ = false;
};

TEST_F(EmailSendTest, AFullClassGoesOutOneMessagePerAddressedStudentOverOneConnection) {
  Serve("plain");
  std::set<int> addressed;
  for (int s = 0; s < kMaxStudents; s++) {
    char name[32], to[64], bcc[64];
    std::snprintf(name, sizeof name, "Pupil%03d, Kim", s);
    std::snprintf(to, sizeof to, "kim%03d@school.org", s);
    std::snprintf(bcc, sizeof bcc, "mum%03d@home.net dad%03d@home.net", s, s);
    // Every seventh student from 3 on (36 of the 250) has no address, so 214 reports go out.
    // Even-numbered addressed students also get two blind copies separated by a blank.
    const bool hasAddress = s % 7 != 3;
    AddStudent(s, name, hasAddress ? to : "", hasAddress && s % 2 == 0 ? bcc : "");
    if (hasAddress) addressed.insert(s);
  }
  ExpectAlert(kNoteAlert, "Email reports sent", "214 reports were sent.");
  EmailClassReports(7);
  // Mails arrive in student order, so walking the ordered set with k pairs each message with its
  // student.
  const Received got = Got();
  EXPECT_EQ(got.connections, 1);
  ASSERT_EQ(got.mails.size(), addressed.size());
  std::set<std::string> peers;
  size_t k = 0;
  for (int s : addressed) {
    const Mail& m = got.mails[k++];
    peers.insert(m.peer);
    char to[64], mum[64], dad[64], subject[64];
    std::snprintf(to, sizeof to, "kim%03d@school.org", s);
    std::snprintf(mum, sizeof mum, "mum%03d@home.net", s);
    std::snprintf(dad, sizeof dad, "dad%03d@home.net", s);
    std::snprintf(subject, sizeof subject, "Progress report for Kim Pupil%03d", s);
    EXPECT_EQ(m.from, "pquinn@school.org");
    std::vector<std::string> rcpt = {to};
    // The envelope lists the To address first, then the blind copies in the order typed.
    if (s % 2 == 0) rcpt = {to, mum, dad};
    EXPECT_EQ(m.rcpt, rcpt) << s;
    EXPECT_EQ(m.Header("To"), to);
    EXPECT_EQ(m.Header("Subject"), subject);
    EXPECT_EQ(m.Header("From"), "Pat Quinn <pquinn@school.org>");
    EXPECT_EQ(m.Header("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_FALSE(m.Header("Date").empty());
    EXPECT_NE(m.Header("Message-ID").find("@school.org>"), std::string::npos);
    // Blind copies may reach only the envelope: no header may mention home.net, and no Bcc header
    // may appear.
    for (const auto& h : m.headers) {
      EXPECT_EQ(h.second.find("home.net"), std::string::npos) << h.first << ": " << h.second;
      EXPECT_NE(h.first, "Bcc");
    }
    EXPECT_NE(m.body.find("<html>"), std::string::npos);
    EXPECT_TRUE(m.defects.empty()) << m.defects.front();
  }
  // A single peer across all 214 messages, with one connection counted, shows the run kept one
  // session.
  EXPECT_EQ(peers.size(), 1u);
  EXPECT_EQ(gEmailReport, 0);
}

// The class holds Mac Roman bytes, and the decoded headers must carry the same characters in
// UTF-8. Report kind 8 calls the subject a summary where 7 calls it a report.
TEST_F(EmailSendTest, SubjectSenderAndBodyArriveAsTheirUnicodeText) {
  Serve("plain");
  // Mac Roman: 0x8E e acute, 0x9F u diaeresis, 0x91 e diaeresis, 0xD0 en dash.
  gClass.teacher.setC("Jos\x8E M\x9Fller \xD0 Room 4");
  // The subject turns "Last, First" into "First Last".
  AddStudent(0, "Br\x9F" "ck, Zo\x91", "zoe@school.org");
  EmailSingleReport(0, 8);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  const Mail& m = got.mails[0];
  EXPECT_EQ(m.Header("Subject"), "Progress summary for Zo\xC3\xAB Br\xC3\xBC" "ck");
  EXPECT_EQ(m.Header("From"),
            "Jos\xC3\xA9 M\xC3\xBCller \xE2\x80\x93 Room 4 <pquinn@school.org>");
  EXPECT_TRUE(m.defects.empty());
}

TEST_F(EmailSendTest, HeaderTextWithLineBreaksStaysInItsHeader) {
  Serve("plain");
  // A CR LF in the teacher's name, or a bare CR in the student's, must neither open a new header
  // nor add a recipient.
  gClass.teacher.setC("Pat\r\nBcc: spy@evil.org");
  AddStudent(0, "Lee, Ann\rX-Injected: 1", "ann@school.org");
  EmailSingleReport(0, 7);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  for (const auto& h : got.mails[0].headers) {
    EXPECT_NE(h.first, "Bcc");
    EXPECT_NE(h.first, "X-Injected");
  }
  EXPECT_EQ(got.mails[0].rcpt, std::vector<std::string>{"ann@school.org"});
}

TEST_F(EmailSendTest, BlindCopiesAloneNameNobodyAndOthersJoinTheRecipients) {
  Serve("plain");
  AddStudent(0, "Lee, Ann", "ann@school.org", "mum@home.net");
  AddStudent(1, "Roe, Bo", "bo@school.org");
  // With recipients left out, the other addresses come first in the envelope, then the blind
  // copies. To shows only the other addresses.
  gIncludeRecipients = 0;
  gOtherAddresses.setC("office@school.org");
  ExpectAlert(kNoteAlert, "Email reports sent", "2 reports were sent.");
  EmailClassReports(9);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 2u);
  EXPECT_EQ(got.mails[0].rcpt, (std::vector<std::string>{"office@school.org", "mum@home.net"}));
  EXPECT_EQ(got.mails[0].Header("To"), "office@school.org");
  EXPECT_EQ(got.mails[1].rcpt, std::vector<std::string>{"office@school.org"});

  gOtherAddresses.clear();
  // Started by hand rather than through Serve, which gives a fresh record list; the port is copied
  // just as Serve does.
  server_->Start("plain");
  gEmailData.port = static_cast<int16_t>(server_->port());
  EmailSingleReport(0, 9);
  const Received alone = Got();
  ASSERT_EQ(alone.mails.size(), 1u);
  EXPECT_EQ(alone.mails[0].rcpt, std::vector<std::string>{"mum@home.net"});
  // With no visible address left, To carries the empty group "undisclosed-recipients:;" while the
  // envelope still reaches the blind copy.
  EXPECT_EQ(alone.mails[0].Header("To"), "undisclosed-recipients:;");
}

TEST_F(EmailSendTest, NoChosenAddressSendsNothingAndSaysSo) {
  Serve("plain");
  // The only address is a blind copy and blind copies are switched off, so nothing is selected and
  // the run stops before any session.
  AddStudent(0, "Lee, Ann", "", "mum@home.net");
  gIncludeBlindCopies = 0;
  ExpectAlert(kNoteAlert, "Invalid Email Address",
              "No email reports were sent because no email addresses were selected.");
  EmailClassReports(7);
  EXPECT_TRUE(Got().mails.empty());
}

TEST_F(EmailSendTest, FieldsOfASavedClassThatGiveNoAddressAreNotTakenAndTheRunGoesOn) {
  Serve("plain");
  // For each field: a student with no address, one with an address beside it in either
  // field, and one with the field in both. The class starts with one that has none.
  const int shapes = static_cast<int>(std::size(kNoAddressFields));
  const auto numbered = [](const std::string& text, int i) {
    std::string s = text;
    const size_t at = s.find('#');
    if (at != std::string::npos) s.replace(at, 1, std::to_string(i));
    return s;
  };
  for (int i = 0; i < shapes; i++) {
    const char* f = kNoAddressFields[i];
    const std::string bo = numbered("bo#@school.org", i), di = numbered("di#@home.net", i);
    AddStudent(4 * i, numbered("Nix#, Al", i).c_str(), f);
    AddStudent(4 * i + 1, numbered("Pal#, Bo", i).c_str(), bo.c_str(), f);
    AddStudent(4 * i + 2, numbered("Nix#, Cy", i).c_str(), f, f);
    AddStudent(4 * i + 3, numbered("Pal#, Di", i).c_str(), f, di.c_str());
  }
  // Saving and reading the class back makes the fields come from a document. The asserts check
  // that blank and separator-only fields survive the round trip unchanged.
  gFileSpec.path = work_.Path("class.mtb");
  ASSERT_TRUE(SaveDocument());
  // NewClass empties the tables between save and read, so the values checked come from the file.
  NewClass();
  FileRef ref;
  ASSERT_TRUE(OpenFile(ref));
  ASSERT_TRUE(ReadDocument(ref));
  gFileSpec.path.clear();
  for (int i = 0; i < shapes; i++) {
    ASSERT_EQ(gEmailAddresses[4 * i + 2].recipients.str(), kNoAddressFields[i]);
    ASSERT_EQ(gEmailAddresses[4 * i + 2].blindCopies.str(), kNoAddressFields[i]);
  }

  using List = std::vector<std::string>;
  struct Run {
    uint8_t recipients;
    uint8_t copies;
    const char* others;
    List bo;  // who receive Bo's report and Di's; '#' is the field's row
    List di;
    const char* sent;
  };
  // Five fields each give Bo's and Di's reports, 10 in all. With recipients off only Di's blind
  // copy remains, 5. Al and Cy, whose fields give no address, get nothing even when other
  // addresses are set.
  const Run runs[] = {
      {1, 1, "", {"bo#@school.org"}, {"di#@home.net"}, "10 reports were sent."},
      {0, 1, "", {}, {"di#@home.net"}, "5 reports were sent."},
      {1, 1, "office@school.org", {"bo#@school.org", "office@school.org"},
       {"office@school.org", "di#@home.net"}, "10 reports were sent."},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.sent + std::string(" ") + run.others);
    Serve("plain");
    gIncludeRecipients = run.recipients;
    gIncludeBlindCopies = run.copies;
    gOtherAddresses.setC(run.others);
    ExpectAlert(kNoteAlert, "Email reports sent", run.sent);
    EmailClassReports(7);
    // One entry per field row, Bo before Di, with '#' replaced by the row's index, in the order
    // reports go out.
    std::vector<List> expected;
    for (int i = 0; i < shapes; i++) {
      for (const List* who : {&run.bo, &run.di}) {
        if (who->empty()) continue;
        List rcpt;
        for (const std::string& a : *who) rcpt.push_back(numbered(a, i));
        expected.push_back(rcpt);
      }
    }
    const Received got = Got();
    std::vector<List> rcpts;
    for (const Mail& m : got.mails) rcpts.push_back(m.rcpt);
    EXPECT_EQ(rcpts, expected);
  }

  // Other addresses that give none take nobody.
  Serve("plain");
  gIncludeRecipients = 0;
  gIncludeBlindCopies = 0;
  for (const char* f : kNoAddressFields) {
    gOtherAddresses.setC(f);
    ExpectAlert(kNoteAlert, "Invalid Email Address",
                "No email reports were sent because no email addresses were selected.");
    EmailClassReports(7);
  }
  EXPECT_TRUE(Got().mails.empty());
}

TEST_F(EmailSendTest, ASingleReportPassesOverAStudentWhoseFieldsGiveNoAddress) {
  Serve("plain");
  // Each field is tried as the recipients alone and also as both fields. gEmailReport staying 0
  // and no mail arriving show the student was passed over.
  for (const char* f : kNoAddressFields) {
    for (const char* copies : {"", f}) {
      AddStudent(0, "Nix, Al", f, copies);
      EmailSingleReport(0, 7);
      EXPECT_EQ(gEmailReport, 0);
    }
  }
  EXPECT_TRUE(Got().mails.empty());
}

TEST_F(EmailSendTest, STARTTLSAndLoginWithATrustedThrowAwayCertificate) {
  ASSERT_TRUE(certificate_);
  Serve("starttls", TLSFiles() + " --auth teacher:s3cret");
  TrustThrowAwayCertificate();
  gEmailData.server.setC("localhost");
  // The negated port asks for a secure connection. With the certificate trusted, the login goes
  // over TLS.
  gEmailData.port = static_cast<int16_t>(-server_->port());
  gEmailData.user.setC("teacher");
  gEmailData.password.setC("s3cret");
  AddStudent(0, "Lee, Ann", "ann@school.org");
  EmailSingleReport(0, 7);
  Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  EXPECT_TRUE(got.mails[0].tls);
  EXPECT_EQ(got.mails[0].login, "teacher");
  EXPECT_EQ(got.connections, 1);  // the login goes over the connection the run uses

  // Same server, wrong password: the alert names the refused credentials, and the count stays at
  // the one earlier mail because the records were not reset.
  gEmailData.password.setC("wrong");
  ExpectAlert(
      kStopAlert, "Unable to send email report",
      Failure("authenticating the SMTP session", "the server refused the user name or password."));
  EmailSingleReport(0, 7);
  EXPECT_EQ(Got().mails.size(), 1u);
}

// A login the server refuses: its 535 (by either mechanism) names the user name or
// password, which the teacher can mend; any other refusal stays a refused command.
TEST_F(EmailSendTest, ARefusedLoginSaysWhetherTheUserNameOrPasswordWasRefused) {
  ASSERT_TRUE(certificate_);
  AddStudent(0, "Lee, Ann", "ann@school.org");
  struct Case {
    const char* mechanism;  // "" for both, PLAIN taken
    const char* answer;     // "" for aiosmtpd's own 535
    const char* user;
    const char* reason;
  };
  const Case cases[] = {
      {"", "", "teacher", "the server refused the user name or password."},
      {"", "", "nobody", "the server refused the user name or password."},
      {"LOGIN", "", "teacher", "the server refused the user name or password."},
      {"", "535 5.7.8 Bad credentials", "teacher", "the server refused the user name or password."},
      {"", "454 4.7.0 Temporary authentication failure", "teacher",
       "the server rejected the command."},
      {"", "534 5.7.9 Authentication mechanism is too weak", "teacher",
       "the server rejected the command."},
      {"LOGIN", "530 5.7.0 Authentication required", "teacher", "the server rejected the command."},
  };
  // Each case gets its own server, with one mechanism forced or both offered, and the given answer
  // replacing the server's own 535. Only a 535 maps to the user-name-or-password reason. Exactly
  // one AUTH is seen and no mail arrives.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mechanism) + " " + c.answer + " " + c.user);
    std::string extra = TLSFiles() + " --auth teacher:s3cret";
    if (*c.mechanism) extra += std::string(" --auth-mechanism ") + c.mechanism;
    if (*c.answer) extra += std::string(" --auth-answer '") + c.answer + "'";
    Serve("starttls", extra);
    TrustThrowAwayCertificate();
    gEmailData.server.setC("localhost");
    gEmailData.user.setC(c.user);
    gEmailData.password.setC("wrong");
    ExpectRefusedReport("authenticating the SMTP session", c.reason, 1);
  }
}

TEST_F(EmailSendTest, ImplicitTLSOnPort465) {
  ASSERT_TRUE(certificate_);
  // Needs a fixed loopback address and port 465, so the case is skipped when they cannot be bound.
  // -465 asks for TLS on port 465.
  if (!server_->Start("smtps", TLSFiles() + " --host 127.23.0.1 --port 465"))
    GTEST_SKIP() << "port 465 of 127.23.0.1 cannot be bound here";
  TrustThrowAwayCertificate();
  gEmailData.server.setC("127.23.0.1");
  gEmailData.port = -465;
  AddStudent(0, "Lee, Ann", "ann@school.org");
  EmailSingleReport(0, 7);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  EXPECT_TRUE(got.mails[0].tls);
}

TEST_F(EmailSendTest, AnUntrustedCertificateIsRefused) {
  ASSERT_TRUE(certificate_);
  AddStudent(0, "Lee, Ann", "ann@school.org");
  // The certificate is not trusted here. With the port negated or not, the server's STARTTLS offer
  // is taken, and the certificate is refused before any mail.
  for (bool secure : {true, false}) {
    Serve("starttls", TLSFiles());
    gEmailData.server.setC("localhost");
    if (secure) gEmailData.port = static_cast<int16_t>(-gEmailData.port);
    ExpectAlert(kStopAlert, "Unable to send email report",
                Failure("connecting to the SMTP server",
                        "the server's certificate is not trusted."));
    EmailSingleReport(0, 7);
    EXPECT_TRUE(Got().mails.empty());
  }
}

TEST_F(EmailSendTest, FailedSessionsGiveTheirAlerts) {
  AddStudent(0, "Lee, Ann", "ann@school.org");
  // A two-second timeout keeps the silent-server case short. Names under .invalid never resolve,
  // so the lookup itself fails.
  EmaiTimeoutForTesting(2);
  struct Case {
    const char* mode;  // "" for no server at all
    const char* server;
    const char* reason;
  };
  const Case cases[] = {
      {"refuse", "127.0.0.1", "the server rejected the command."},
      {"", "127.0.0.1", "the connection failed."},
      {"", "mail.nosuchplace.invalid", "the server address is invalid."},
      {"silent", "127.0.0.1", "the connection timed out."},
  };
  for (const Case& c : cases) {
    if (*c.mode) {
      Serve(c.mode);
    } else {
      // A port nobody listens on: taken from the system, then let go.
      Serve("plain");
      server_->Stop();
    }
    gEmailData.server.setC(c.server);
    ExpectAlert(kStopAlert, "Unable to send email report",
                Failure("connecting to the SMTP server", c.reason));
    EmailSingleReport(0, 7);
    EXPECT_EQ(gEmailReport, 0) << c.mode;
  }
}

TEST_F(EmailSendTest, AStudentWithABadAddressIsSkippedAndTheRunGoesOn) {
  // The server refuses any recipient named nobody. Bo's CR LF splits his field, and the first
  // piece that is not an address, "RCPT", is named. Al's "dad@home" lacks a dotted ending. Ann and
  // Ed still go out over the one connection.
  Serve("plain", "--reject-rcpt nobody");
  AddStudent(0, "Lee, Ann", "ann@school.org");
  AddStudent(1, "Roe, Bo", "bo@school.org\r\nRCPT TO:<spy@evil.org>");
  AddStudent(2, "Cy, Al", "al@school.org", "mum@home.net,dad@home");
  AddStudent(3, "Day, Di", "nobody@school.org");
  AddStudent(4, "Eve, Ed", "ed@school.org");
  ExpectAlert(kCautionAlert, "Some email reports were not sent",
              "2 reports were sent. Not sent: Bo Roe (the address \"RCPT\" is "
              "not valid); Al Cy (the address \"dad@home\" is not valid); Di Day (the server "
              "refused an email address).");
  EmailClassReports(7);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 2u);
  EXPECT_EQ(got.mails[0].rcpt, std::vector<std::string>{"ann@school.org"});
  EXPECT_EQ(got.mails[1].rcpt, std::vector<std::string>{"ed@school.org"});
  EXPECT_EQ(got.connections, 1);

  // One student alone: the same reason in the run's own alert.
  Serve("plain");
  ExpectAlert(kStopAlert, "Unable to send email report",
              Failure("sending the email report for Al Cy",
                      "the address \"dad@home\" is not valid."));
  EmailSingleReport(2, 7);
  EXPECT_TRUE(Got().mails.empty());
}

TEST_F(EmailSendTest, AddressesSeparatedByBlanksCommasOrSemicolonsAllReceive) {
  Serve("plain");
  // As an import leaves them: the separators as typed.
  AddStudent(0, "Lee, Ann", "ann@school.org, dad@home.net", "mum@home.net;gran@home.net");
  AddStudent(1, "Roe, Bo", " bo@school.org ;; \tkid@school.org,");
  gOtherAddresses.setC("office@school.org;head@school.org");
  ExpectAlert(kNoteAlert, "Email reports sent", "2 reports were sent.");
  EmailClassReports(7);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 2u);
  // Each message lists the recipients, then the other addresses, then the blind copies. Runs of
  // blanks, commas, semicolons, tabs and trailing separators yield no empty address.
  EXPECT_EQ(got.mails[0].rcpt,
            (std::vector<std::string>{"ann@school.org", "dad@home.net", "office@school.org",
                                      "head@school.org", "mum@home.net", "gran@home.net"}));
  EXPECT_EQ(got.mails[1].rcpt,
            (std::vector<std::string>{"bo@school.org", "kid@school.org", "office@school.org",
                                      "head@school.org"}));
}

TEST_F(EmailSendTest, AFailureOfTheConnectionEndsTheRunAndNamesWhoGotNothing) {
  // The server takes one message, then answers 421 as one going down does.
  Serve("plain", "--close-after 1");
  AddStudent(0, "Lee, Ann", "ann@school.org");
  AddStudent(1, "Roe, Bo", "bo@example");  // skipped: the run goes on
  AddStudent(2, "Cy, Al", "al@school.org");
  AddStudent(3, "Day, Di", "di@school.org");
  AddStudent(4, "Eve, Ed", "");  // no address: never part of the run
  // Bo is refused before sending and the run goes on. Al's message meets the 421 and is named with
  // a rejected command. Di is never tried because the run ends there. Ed, with no address, is not
  // named.
  ExpectAlert(kStopAlert, "Unable to send email report",
              "1 report was sent. Not sent: Bo Roe (the address \"bo@example\" is not "
              "valid); Al Cy (the server rejected the command); Di Day (the run ended).");
  EmailClassReports(7);
  const Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  EXPECT_EQ(got.mails[0].rcpt, std::vector<std::string>{"ann@school.org"});
}

TEST_F(EmailSendTest, ThePasswordIsNeverSentWithoutTLS) {
  ASSERT_TRUE(certificate_);
  AddStudent(0, "Lee, Ann", "ann@school.org");
  struct Case {
    const char* mode;
    bool secureBox;
    const char* password;
    const char* reason;
  };
  const Case cases[] = {
      // No STARTTLS at all, and a STARTTLS offer taken out on the way.
      {"plain", false, "s3cret",
       "the server offers no secure connection, so your password was not sent."},
      {"strip", false, "s3cret",
       "the server offers no secure connection, so your password was not sent."},
      {"plain", true, "s3cret",
       "the server offers no secure connection, so your password was not sent."},
      // Without a password the box alone asks for TLS.
      {"strip", true, "", "the server offers no secure connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.secureBox ? " secure" : "") + " " + c.password);
    Serve(c.mode, TLSFiles() + " --auth teacher:s3cret");
    TrustThrowAwayCertificate();
    gEmailData.server.setC("localhost");
    if (c.secureBox) gEmailData.port = static_cast<int16_t>(-gEmailData.port);
    gEmailData.user.setC("teacher");
    gEmailData.password.setC(c.password);
    // Every case stops while connecting, and the server sees no AUTH.
    ExpectRefusedReport("connecting to the SMTP server", c.reason, 0);
  }
  // The library itself never sends a password over a plain connection.
  Serve("plain", "--auth teacher:s3cret");
  EmaiObject* session = nullptr;
  EmaiSmtpSessionCreate(&session, 0, 0, 5, 0);
  WideText server{}, user{}, password{};
  Unicode(PStr("127.0.0.1"), server);
  Unicode(PStr("teacher"), user);
  Unicode(PStr("s3cret"), password);
  // A plain connection to the server's port. Authenticate must return kEmaiNoSecureConnection
  // without sending AUTH.
  ASSERT_EQ(EmaiSmtpConnect(session, server, gEmailData.port, 0), 0);
  EXPECT_EQ(EmaiSmtpAuthenticate(session, user, password, 0), kEmaiNoSecureConnection);
  EmaiSmtpDisconnect(session, 0);
  EmaiObjectRelease(session);
  EXPECT_EQ(Got().logins, 0);
}

TEST_F(EmailSendTest, TheStudentReportIsTheBodyAndOneTooLargeIsNamed) {
  Serve("plain");
  AddStudent(0, "Lee, Ann", "ann@school.org");
  AddStudent(1, "Roe, Bo", "bo@school.org");
  gComments[0][gCurrentTerm].setC("Reads <well> & writes");
  EmailSingleReport(0, 7);
  Received got = Got();
  ASSERT_EQ(got.mails.size(), 1u);
  // The comment reaches the body with <, > and & escaped.
  EXPECT_NE(got.mails[0].body.find("Reads &lt;well&gt; &amp; writes"), std::string::npos);
  EXPECT_NE(got.mails[0].body.find("<body bgcolor=white>"), std::string::npos);

  // Every assignment named in bytes that each become a six-byte reference.
  const int t = gCurrentTerm;
  for (int a = 0; a < kMaxAssignments; a++) {
    // 150 names of 47 bytes each grow to 282 bytes apiece, 42,300 in all, plus a 255-byte comment
    // that becomes 1,530. Ann's report, the first, is already too large, the run stops there, and
    // Bo is listed as not reached.
    gAssignments[t][a].name.setC(std::string(47, '\xA5').c_str());
    gAssignments[t][a].points = 10;
    gScores[1][t][a] = 50;
    gNumScores[t][a] = 1;
  }
  gComments[1][t].setC(std::string(255, '\xA5').c_str());
  // A fresh server, so Got covers only the class run.
  Serve("plain");
  ExpectAlert(kStopAlert, "Unable to send email report",
              "No report was sent. Not sent: Ann Lee (the report is too large to send); Bo "
              "Roe (the run ended).");
  EmailClassReports(7);
  EXPECT_TRUE(Got().mails.empty());
}

TEST(EmaiTest, OnlyOnePlainAddressIsAcceptable) {
  struct Case {
    const char* address;
    bool ok;
  };
  const Case cases[] = {
      {"ann@school.org", true},
      {"ann.lee+art@mail.school.org", true},
      {"o'hara@school.ie", true},
      {"ann@school.org\r\nDATA", false},
      {"ann@school.org>", false},
      {"<ann@school.org", false},
      {"ann lee@school.org", false},
      {"ann@school.org,bo@school.org", false},
      {"ann@school.o", false},    // ValidEmail: a one-letter ending
      {"ann@school.org.x", false},
      {"ann@@school.org", false},
      {"ann@school..org", false},
      {"ann@school", false},
      {"ann\x01@school.org", false},
      {"ann@sch\xC3\xB6ol.org", false},
      {"ann@school.org:25", false},
      {"", false},
  };
  // Exactly one bare address passes. Brackets, blanks, commas, a port, CR LF, control or non-ASCII
  // bytes, a doubled @ or dot, a missing dotted ending, a one-letter last part or an empty string
  // each reject it.
  for (const Case& c : cases) EXPECT_EQ(EmaiAddressAcceptable(c.address), c.ok) << c.address;
}

// Header texts in UTF-8 (Python: base64 of "x".encode("utf-8")), a unit that has no
// UTF-8 form of its own as U+FFFD.
TEST(EmaiTest, HeaderTextsAreTheirUtf8Bytes) {
  struct Case {
    std::u16string text;
    const char* header;
  };
  const Case cases[] = {
      {u"Progress report for Ann Lee", "Progress report for Ann Lee"},
      {u"Zo\u00EB", "=?UTF-8?B?Wm/Dqw==?="},
      {u"\u20AC 5", "=?UTF-8?B?4oKsIDU=?="},
      {u"\uF8FF", "=?UTF-8?B?76O/?="},
      {std::u16string(1, char16_t{0xD800}), "=?UTF-8?B?77+9?="},
  };
  // Plain ASCII passes through unchanged. Anything else becomes one base64 encoded word of its
  // UTF-8 bytes, and the lone surrogate 0xD800 is sent as U+FFFD.
  for (const Case& c : cases) EXPECT_EQ(EmaiHeaderText(c.text), c.header) << c.header;
}

TEST(EmaiTest, QuotedPrintableKeepsLinesShortAndEndsThemInCRLF) {
  // The input mixes a 200-byte run that must be wrapped, an '=', UTF-8 bytes, bare CRs that become
  // line breaks, a line starting with a dot, and a trailing space.
  const std::string text = std::string(200, 'a') + " =\xC3\xA9\r.dot \rend ";
  const std::string qp = EmaiQuotedPrintable(text);
  size_t start = 0;
  while (start < qp.size()) {
    size_t end = qp.find("\r\n", start);
    if (end == std::string::npos) end = qp.size();
    EXPECT_LE(end - start, 76u);
    EXPECT_EQ(qp.substr(start, end - start).find_first_of("\r\n"), std::string::npos);
    start = end + 2;
  }
  // '=' and non-ASCII bytes become =XX, and a dot opening a line becomes =2E. A space before the
  // end is written =20, so it is not lost as trailing white space.
  EXPECT_NE(qp.find("=3D=C3=A9"), std::string::npos);
  EXPECT_NE(qp.find("\r\n=2Edot"), std::string::npos);
  EXPECT_NE(qp.find("end=20"), std::string::npos);
}

}  // namespace
