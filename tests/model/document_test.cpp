/*
 * Checks that a class survives saving and reading back, as a whole and byte by byte. Each test
 * fills the shared global tables, saves through SaveAs, which sets gFileSpec.path and calls
 * SaveDocument, and reads back through Open, which runs OpenFile and then ReadDocument. Snapshot
 * copies every saved table so two states can be compared, and Layout gives the file offset of each
 * block so tests can write into or cut a saved file at known places. The alert list, the injected
 * file failures and the password prompt are shared state: tests set them, and the fixture puts
 * them back before the next test. Character-table tests check the Mac Roman and Windows-1252
 * conversion that texts go through on every save and read.
 */
#include "marktally/model/document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <utility>

#include "marktally/model/converters.h"
#include "marktally/model/password.h"
#include "marktally/model/recent.h"
#include "marktally/model/textutil.h"
#include "model_fixture.h"
#include "tests/common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// These alert texts are compared word for word with what the document code shows, so any change of
// wording there must also be made here. This one is for a file that ends before its last block.
const char kDamagedText[] =
    "This document appears to be damaged. You should use your backup copy instead.";
// Expected when a field the reader checks is out of range, such as the last student slot or the
// last term, and for version word 0. It differs from the damaged text, which is used for a file
// that is too short.
const char kCorruptedText[] =
    "This document appears to be corrupted. You should use your backup copy. This may "
    "indicate a problem with the disk you are saving on. You can try running disk repair "
    "software to help prevent problems like this in the future.";
// Shown for version words above 21, and for version 1 in either byte order, as the version test
// cases list.
const char kNewerText[] =
    "This document was created with a newer version of Marktally than this one. You need "
    "to open the document with that version. You can download the latest version from my "
    "web site. ";
// Shown for version words 2 to 4, read in either byte order.
const char kOlderText[] =
    "This document was created by a version of Marktally older than 4.0 and cannot be "
    "opened with this version of Marktally. ";
// Shown when checking the written file reads back fewer bytes than were written.
const char kSaveFailedText[] =
    "Your attempt to save failed. This may indicate a problem with the disk. Try doing Save "
    "As and saving to another disk or location.";
// Shown when a write stops short without an errno of its own, and when the final rename fails with
// ENOSPC.
const char kDiskFullText[] =
    "The disk is full. You can delete some files or use 'Save As' to save your changes "
    "somewhere else.";
// Shown when the document itself cannot be opened for writing (EACCES), as opposed to its folder.
const char kLockedText[] = "This document is locked. You can use 'Save As' to save your changes.";
// Shown when the temporary file cannot be created (EACCES) or the volume is read-only (EROFS).
const char kFolderLockedText[] =
    "This document is in a folder that is locked. You can use 'Save As' to save your changes "
    "somewhere else.";
// Shown for EIO from a write, from the flush, or from a read while opening.
const char kDiskDamagedText[] =
    "The disk you are using appears to be damaged. Copy everything from this disk to another "
    "disk and run Disk First Aid to attempt to repair the disk.";

// Where each block of a version 21 document starts, from the layout table: N is the last
// student slot stored, T the last term.
struct Layout {
  // n and t are the indexes of the last student slot and the last term, so the counts are one
  // more: Layout(2, 3) stores S() = 3 slots and T() = 4 terms.
  int n, t;
  Layout(int lastStudent, int lastTerm) : n(lastStudent), t(lastTerm) {}
  int S() const { return n + 1; }
  int T() const { return t + 1; }
  // The class record starts at byte 2 because the version word takes bytes 0 and 1. Every block up
  // to students() has a fixed size, and every later block grows with S, T or both.
  long klass() const { return 2; }
  long exportData() const { return 202; }
  long reportOptions() const { return 586; }
  long grading() const { return 588; }
  long cutoffs() const { return 600; }
  long letters() const { return 624; }
  long categories() const { return 689; }
  long codes() const { return 2561; }
  long schoolWeek() const { return 2657; }
  long termDates() const { return 2664; }
  long lastStudent() const { return 2712; }
  long students() const { return 2714; }
  // Each offset from here on is the previous block plus its size. Student records take 516 bytes
  // each, and each term's assignments take 7800 bytes, which is 150 records of 52 bytes.
  long assignments() const { return students() + 516L * S(); }
  long scores() const { return assignments() + 7800L * T(); }
  // Scores take 300 bytes per student and term pair, attendance 360 bytes per student (one byte
  // per day), and headers 512 bytes per term (two 256-byte texts).
  long attendance() const { return scores() + 300L * S() * T(); }
  long headers() const { return attendance() + 360L * S(); }
  long comments() const { return headers() + 512L * T(); }
  long termNames() const { return comments() + 256L * S() * T(); }
  long footnoteText() const { return termNames() + 132; }
  long footnotes() const { return footnoteText() + 176; }
  long specials() const { return footnotes() + 150L * S() * T(); }
  long assignDates() const { return specials() + 80; }
  long seating() const { return assignDates() + 600L * T(); }
  long holidays() const { return seating() + 804; }
  long pageSetup() const { return holidays() + 360; }
  long attendGrade() const { return pageSetup() + 20; }
  long email() const { return attendGrade() + 6; }
  long addresses() const { return email() + 1026; }
  // For example, Layout(0, 3), which is one slot and four terms, ends at 45178. That is the length
  // an empty class saves to, and the length of the zero-filled probe in the version test.
  long end() const { return addresses() + 512L * S(); }

  // Rows are ordered student first, then term, and each row holds 150 two-byte scores. For
  // Layout(2, 3), score(1, 2, 1) is scores() + 300 * (1 * 4 + 2) + 2 = scores() + 1802.
  long score(int s, int term, int a) const { return scores() + 300L * (s * T() + term) + 2 * a; }
  long student(int s) const { return students() + 516L * s; }
  // Within a 52-byte assignment record, the category word is at +48, as the category patches use
  // it.
  long assignment(int term, int a) const { return assignments() + 7800L * term + 52 * a; }
  // Each term has 12 category records of 26 bytes, and the drop count is at +22.
  long category(int term, int c) const { return categories() + 26L * (term * 12 + c); }
  // One footnote byte per assignment, in the same student-then-term order as the scores.
  long footnote(int s, int term, int a) const { return footnotes() + 150L * (s * T() + term) + a; }
  // The chart starts with its row and column words at +0 and +2, then a 20 by 20 grid of two-byte
  // seats, stored row by row.
  long seat(int r, int c) const { return seating() + 4 + 2 * (r * 20 + c); }

  // Every place where a block, or one repetition of a repeated block, ends.
  std::vector<long> Boundaries() const {
    // These are the ends of the fixed-size blocks from the class record through the last-student
    // word, matching the offsets above.
    std::vector<long> b = {2,    202,  586,  588,  600,  624,  689, 2561,
                           2657, 2664, 2712, 2714};
    for (int s = 1; s <= S(); s++) b.push_back(students() + 516L * s);
    for (int k = 1; k <= T(); k++) b.push_back(assignments() + 7800L * k);
    for (int k = 1; k <= S() * T(); k++) b.push_back(scores() + 300L * k);
    for (int s = 1; s <= S(); s++) b.push_back(attendance() + 360L * s);
    // Headers and footers are counted as 2T separate 256-byte texts, so a cut can fall between the
    // header and the footer of one term.
    for (int k = 1; k <= 2 * T(); k++) b.push_back(headers() + 256L * k);
    for (int k = 1; k <= S() * T(); k++) b.push_back(comments() + 256L * k);
    b.push_back(footnoteText());
    b.push_back(footnotes());
    for (int k = 1; k <= S() * T(); k++) b.push_back(footnotes() + 150L * k);
    b.push_back(assignDates());
    for (int k = 1; k <= T(); k++) b.push_back(assignDates() + 600L * k);
    // These five blocks occur once each, so only their end offsets are added.
    for (long e : {holidays(), pageSetup(), attendGrade(), email(), addresses()}) b.push_back(e);
    for (int s = 1; s <= S(); s++) b.push_back(addresses() + 512L * s);
    return b;
  }
};

// Writes low byte first, the order the version 21 file uses for every word.
void Put16(Bytes& b, long at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
// Writes four bytes, low byte first, the same order Put16 uses for a word.
void Put32(Bytes& b, long at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Every table the document saves, copied out of the live class.
struct Snapshot {
  // The snapshot holds every table at full size, hundreds of kilobytes, so Take builds it on the
  // heap.
  ClassRecord cls;
  ExportDataRecord exportData;
  uint16_t options;
  uint16_t grading[kMaxTerms];
  uint16_t cutoffs[kMaxCutoffs];
  Str4 letters[kMaxLetterGrades];
  CategoryRecord categories[kMaxTerms][kMaxCategories];
  CodeRecord codes[kMaxCodes];
  uint8_t week[7];
  TermDatesRecord dates[kMaxTerms];
  StudentRecord students[kMaxStudents];
  AssignmentRecord assignments[kMaxTerms][kMaxAssignments];
  int16_t scores[kMaxStudents][kMaxTerms][kMaxAssignments];
  uint8_t attendance[kMaxStudents][kMaxDays];
  Str255 headers[kMaxTerms], footers[kMaxTerms];
  Str255 comments[kMaxStudents][kMaxTerms];
  Str21 termNames[kMaxTerms];
  Str21 footnoteText[kMaxFootnotes];
  uint8_t footnotes[kMaxStudents][kMaxTerms][kMaxAssignments];
  SpecialScoreRecord specials[kMaxSpecialScores];
  uint32_t assignDates[kMaxTerms][kMaxAssignments];
  SeatingChartRecord chart;
  uint8_t holidays[kMaxDays];
  PageSetupRecord page;
  AttendanceGradeRecord attend;
  EmailDataRecord email;
  EmailAddressRecord addresses[kMaxStudents];

  // Copies each global as raw bytes and then calls Canonical, so that two snapshots differ only in
  // what the file actually keeps.
  static std::unique_ptr<Snapshot> Take() {
    auto s = std::make_unique<Snapshot>();
    std::memcpy(&s->cls, &gClass, sizeof gClass);
    s->exportData = gExportData;
    s->options = gReportOptions;
    std::memcpy(s->grading, gGrading, sizeof gGrading);
    std::memcpy(s->cutoffs, gCutoffs, sizeof gCutoffs);
    std::memcpy(s->letters, gLetterGrades, sizeof gLetterGrades);
    std::memcpy(s->categories, gCategories, sizeof gCategories);
    std::memcpy(s->codes, gCodes, sizeof gCodes);
    std::memcpy(s->week, gSchoolWeek, sizeof gSchoolWeek);
    std::memcpy(s->dates, gTermDates, sizeof gTermDates);
    std::memcpy(s->students, gStudents, sizeof gStudents);
    std::memcpy(s->assignments, gAssignments, sizeof gAssignments);
    std::memcpy(s->scores, gScores, sizeof gScores);
    std::memcpy(s->attendance, gAttendance, sizeof gAttendance);
    std::memcpy(s->headers, gHeader, sizeof gHeader);
    std::memcpy(s->footers, gFooter, sizeof gFooter);
    std::memcpy(s->comments, gComments, sizeof gComments);
    std::memcpy(s->termNames, gTermNames, sizeof gTermNames);
    std::memcpy(s->footnoteText, gFootnoteText, sizeof gFootnoteText);
    std::memcpy(s->footnotes, gFootnotes, sizeof gFootnotes);
    std::memcpy(s->specials, gSpecialScores, sizeof gSpecialScores);
    std::memcpy(s->assignDates, gAssignDates, sizeof gAssignDates);
    s->chart = gSeatingChart;
    std::memcpy(s->holidays, gHolidays, sizeof gHolidays);
    s->page = gPageSetup;
    s->attend = gAttendGrade;
    s->email = gEmailData;
    std::memcpy(s->addresses, gEmailAddresses, sizeof gEmailAddresses);
    s->Canonical();
    return s;
  }

  template <typename F>
  void ForTexts(F f) {
    // Passes each text with its capacity, which is the field size less the length byte.
    auto each = [&](auto& str) { f(str.bytes, static_cast<int>(sizeof str.bytes) - 1); };
    each(cls.school);
    each(cls.subject);
    each(cls.teacher);
    // The password digest is a text field too, so it goes through the same clamping and the same
    // table conversion as the others.
    each(cls.passwordDigest);
    each(exportData.classCode);
    each(exportData.section);
    each(exportData.account);
    each(exportData.teacherID);
    for (auto& l : letters) each(l);
    for (auto& term : categories)
      for (auto& c : term) each(c.name);
    for (auto& c : codes) each(c.name);
    for (auto& s : students) {
      each(s.id);
      each(s.name);
    }
    for (auto& term : assignments)
      for (auto& a : term) each(a.name);
    for (auto& h : headers) each(h);
    for (auto& h : footers) each(h);
    for (auto& student : comments)
      for (auto& c : student) each(c);
    for (auto& n : termNames) each(n);
    for (auto& n : footnoteText) each(n);
    for (auto& sp : specials) each(sp.name);
    each(email.server);
    each(email.user);
    each(email.password);
    each(email.address);
    for (auto& a : addresses) {
      each(a.recipients);
      each(a.blindCopies);
    }
  }

  // Bytes past each text and the class record's alignment mean nothing.
  void Canonical() {
    // Clamps the length byte to the capacity and zeroes what lies past the text. With capacity 31
    // and length 3, bytes 4 to 31 (28 bytes) are cleared. With length 40, the length becomes 31
    // and nothing is cleared.
    ForTexts([](unsigned char* s, int capacity) {
      if (s[0] > capacity) s[0] = static_cast<unsigned char>(capacity);
      std::memset(s + 1 + s[0], 0, static_cast<size_t>(capacity - s[0]));
    });
    auto* raw = reinterpret_cast<unsigned char*>(&cls);
    // Bytes 198 and 199 of the class record follow the current-term byte at 197 and hold nothing
    // saved, so they are zeroed before comparing.
    raw[198] = raw[199] = 0;
  }

  // Each text as the two character tables bring it back.
  void ThroughTables() {
    // Sends each byte from Mac Roman to Windows-1252 and back through the two tables. After a save
    // the open class holds texts in this round-tripped form, so a byte with no counterpart comes
    // back as its substitute.
    ForTexts([](unsigned char* s, int) {
      for (int i = 1; i <= s[0]; i++) {
        unsigned char w = s[i] < 0x80 ? s[i] : gWindows1252[s[i] - 0x80];
        s[i] = w < 0x80 ? w : gMacOSRoman[w - 0x80];
      }
    });
  }
};

// Compares bytes rather than using ==, so arrays and records without equality operators can be
// compared. This relies on Canonical having already cleared the bytes that carry no meaning.
#define EXPECT_SAME_FIELD(a, b, field) \
  EXPECT_EQ(std::memcmp(&(a).field, &(b).field, sizeof((a).field)), 0) << #field

// One expectation per table, so a failure names the table that differs instead of reporting a
// single mismatch.
void ExpectSameClass(const Snapshot& a, const Snapshot& b) {
  EXPECT_SAME_FIELD(a, b, cls);
  EXPECT_SAME_FIELD(a, b, exportData);
  EXPECT_SAME_FIELD(a, b, options);
  EXPECT_SAME_FIELD(a, b, grading);
  EXPECT_SAME_FIELD(a, b, cutoffs);
  EXPECT_SAME_FIELD(a, b, letters);
  EXPECT_SAME_FIELD(a, b, categories);
  EXPECT_SAME_FIELD(a, b, codes);
  EXPECT_SAME_FIELD(a, b, week);
  EXPECT_SAME_FIELD(a, b, dates);
  EXPECT_SAME_FIELD(a, b, students);
  EXPECT_SAME_FIELD(a, b, assignments);
  EXPECT_SAME_FIELD(a, b, scores);
  EXPECT_SAME_FIELD(a, b, attendance);
  EXPECT_SAME_FIELD(a, b, headers);
  EXPECT_SAME_FIELD(a, b, footers);
  EXPECT_SAME_FIELD(a, b, comments);
  EXPECT_SAME_FIELD(a, b, termNames);
  EXPECT_SAME_FIELD(a, b, footnoteText);
  EXPECT_SAME_FIELD(a, b, footnotes);
  EXPECT_SAME_FIELD(a, b, specials);
  EXPECT_SAME_FIELD(a, b, assignDates);
  EXPECT_SAME_FIELD(a, b, chart);
  EXPECT_SAME_FIELD(a, b, holidays);
  EXPECT_SAME_FIELD(a, b, page);
  EXPECT_SAME_FIELD(a, b, attend);
  EXPECT_SAME_FIELD(a, b, email);
  EXPECT_SAME_FIELD(a, b, addresses);
}

class DocumentTest : public ModelTest {
 protected:
  // Points the configuration home into the temporary folder, where DirEntries ignores it. Clearing
  // the recent list lets the cut-file test expect its probe at index 0.
  void SetUp() override {
    ModelTest::SetUp();
    setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
    SetFlushToDisk(false);  // the tests' files need not survive a power cut
    ClearRecentFiles();
  }
  // Removes the injected file failures and the password prompt, so a test that stops early does
  // not pass them on to the next test.
  void TearDown() override {
    SetFileFaultsForTesting(nullptr);
    SetPasswordPrompt(nullptr);
    SetFlushToDisk(true);
    ModelTest::TearDown();
  }

  const TempFolder dir{"mt-document"};

  std::string Path(const std::string& name) const { return dir.Path(name); }
  // A file that cannot be opened gives an empty vector, which never equals a saved file.
  Bytes FileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::string& path, const Bytes& bytes) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Lists the folder so the failed-save tests can show that no temporary file is left beside the
  // document.
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename() != "config") names.push_back(e.path().filename());
    return names;
  }
  // The save goes to whatever gFileSpec.path holds, so setting the path first is what makes this
  // behave as Save As.
  bool SaveAs(const std::string& path) {
    gFileSpec.path = path;
    return SaveDocument();
  }
  // Returns false as soon as OpenFile fails, leaving the tables as the open step left them.
  bool Open(const std::string& path) {
    gFileSpec.path = path;
    FileRef ref;
    if (!OpenFile(ref)) return false;
    const bool ok = ReadDocument(ref);
    gCurrentTerm = gClass.currentTerm;  // as the window does when the class becomes current
    return ok;
  }
  // Every probe is written to the same path, which is why the cut test expects probe.mtb at the
  // head of the recent list.
  bool OpenBytes(const Bytes& bytes) {
    WriteBytes(Path("probe.mtb"), bytes);
    return Open(Path("probe.mtb"));
  }

  // A small class that exercises most tables: three students, four terms.
  void SmallClass() {
    // Names and IDs go into slots 0, 1 and 2, so Layout(2, 3) describes the saved file when the
    // class keeps its four terms.
    AddStudent("Adams, Ann", "1001");
    AddStudent("Baker, Bo\x8E", "1002");
    AddStudent("Chen, Cy", "1003");
    AddAssignment("Quiz 1", 0, 10);
    AddAssignment("Essay", 1, 50);
    SetScore(0, 0, 85);
    // The excused code is stored as the word -2, which the layout test reads back as the bytes FE
    // FF.
    SetScore(1, 1, kExcused);
    gClass.school.setC("Lincoln High");
    gComments[2][gCurrentTerm].setC("Works hard");
    // Marks the class as changed, so tests can see a successful save clear gChanged and a failed
    // one leave it at 1.
    SetChanged(1);
  }

  // A fixed seed makes the random class the same on every run, so a failure can be reproduced.
  std::mt19937 rng{12345};
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  template <int N>
  void RandomText(Str<N>& s, int minLength = 0) {
    // Characters are drawn from 1 to 255, so a random text never holds a NUL and never depends on
    // how NULs inside texts are treated.
    const int length = Rand(minLength, N);
    for (int i = 1; i <= length; i++) s[i] = static_cast<unsigned char>(Rand(1, 255));
    s[0] = static_cast<unsigned char>(length);
  }
  template <typename T, size_t N>
  void RandomWords(T (&values)[N]) {
    for (auto& v : values) v = static_cast<T>(Rand(0, 65535));
  }

  // Every saved field of a full six-term class of 250 students, at random within the
  // ranges the reader keeps.
  void RandomFullClass() {
    // Each value is drawn only from the range the reader keeps, because any value it would change
    // would break the exact round trip that the full-class test expects.
    gClass.lastTerm = 5;
    gClass.examWeight = static_cast<int16_t>(Rand(0, 1000));
    gClass.examScope = static_cast<uint16_t>(Rand(1, 3));
    RandomText(gClass.school);
    RandomText(gClass.subject);
    RandomText(gClass.teacher);
    gClass.createdTime = static_cast<uint32_t>(Rand(1, 0x7FFFFFFF));
    gClass.flags = static_cast<uint8_t>(Rand(0, 255));
    gCurrentTerm = static_cast<uint16_t>(Rand(0, 5));
    RandomText(gExportData.classCode);
    RandomText(gExportData.section);
    RandomText(gExportData.account);
    RandomText(gExportData.teacherID);
    for (auto& b : gExportData.reserved) b = static_cast<uint8_t>(Rand(0, 255));
    gReportOptions = static_cast<uint16_t>(Rand(0, 65535));
    RandomWords(gGrading);
    // The patch tests show cutoffs of 0x9000 and above becoming kNone on reading, so drawn cutoffs
    // stay below 32768 or are kNone, one time in five.
    for (auto& c : gCutoffs) c = Rand(0, 4) == 0 ? kNone : static_cast<uint16_t>(Rand(0, 32767));
    for (auto& l : gLetterGrades) RandomText(l);
    for (auto& term : gCategories) {
      for (auto& c : term) {
        RandomText(c.name);
        c.drop = static_cast<uint16_t>(Rand(0, kMaxAssignments));
        c.weight = static_cast<uint16_t>(Rand(0, 65535));
      }
    }
    for (auto& c : gCodes) {
      RandomText(c.name);
      c.reserved = static_cast<uint16_t>(Rand(0, 65535));
      c.kind = static_cast<uint16_t>(Rand(0, 65535));
      c.value = static_cast<uint16_t>(Rand(0, 65535));
    }
    for (auto& d : gSchoolWeek) d = static_cast<uint8_t>(Rand(0, 255));
    const uint32_t first = MacDate(2025, 9, 2);
    gTermDates[0].start = first;
    for (int t = 0; t < kMaxTerms; t++) {
      // Term 0 starts on the first day, and every other term starts and ends within day 359 with
      // its end not before its start. A term reaching past the year, or ending before it starts,
      // makes the reader reset all term dates.
      const int start = t > 0 ? Rand(0, 359 * 86400) : 0;
      gTermDates[t].start = first + static_cast<uint32_t>(start);
      gTermDates[t].end = first + static_cast<uint32_t>(Rand(start, 359 * 86400));
    }
    for (int s = 0; s < kMaxStudents; s++) {
      StudentRecord& r = gStudents[s];
      RandomText(r.id);
      // A minimum length of 1 gives every slot a name, so all 250 slots count as students and are
      // stored.
      RandomText(r.name, 1);
      RandomWords(r.termPercent);
      for (auto& row : r.dropped) RandomWords(row);
      for (auto& row : r.reserved1) RandomWords(row);
      for (auto& row : r.reserved2) RandomWords(row);
      RandomWords(r.semesterPercent);
      RandomWords(r.unroundedPercent);
      RandomWords(r.lockedPercent);
      RandomWords(r.absences);
      RandomWords(r.tardies);
      for (auto& term : gScores[s]) RandomWords(term);
      // Marks are 0 to 7, or 0xFF one time in nine. A mark of 9 is shown to become kNoMark on
      // reading, so other values would not come back unchanged.
      for (auto& d : gAttendance[s]) d = static_cast<uint8_t>(Rand(0, 8) == 8 ? 0xFF : Rand(0, 7));
      for (auto& c : gComments[s]) RandomText(c);
      for (auto& term : gFootnotes[s])
        for (auto& m : term) m = static_cast<uint8_t>(Rand(0, 8) == 8 ? 0xFF : Rand(0, 7));
      RandomText(gEmailAddresses[s].recipients);
      RandomText(gEmailAddresses[s].blindCopies);
    }
    for (int t = 0; t < kMaxTerms; t++) {
      for (auto& a : gAssignments[t]) {
        RandomText(a.name);
        a.category = static_cast<uint16_t>(Rand(0, kMaxCategories - 1));
        a.points = static_cast<uint16_t>(Rand(0, 65535));
      }
      for (auto& d : gAssignDates[t]) d = static_cast<uint32_t>(Rand(0, 0x7FFFFFFF)) * 2u;
      RandomText(gHeader[t]);
      RandomText(gFooter[t]);
      RandomText(gTermNames[t]);
    }
    for (auto& f : gFootnoteText) RandomText(f);
    for (auto& sp : gSpecialScores) {
      RandomText(sp.name);
      sp.reserved = static_cast<uint16_t>(Rand(0, 65535));
      sp.kind = static_cast<uint16_t>(Rand(0, 65535));
    }
    // Rows and columns of 1 to 20 are kept by the reader, while 0 rows or 21 columns reset the
    // chart. Seats are drawn from 0 to 249 or 0xFFFD to 0xFFFF, since a seat of 250 is read as
    // kNone.
    gSeatingChart.rows = static_cast<uint16_t>(Rand(1, 20));
    gSeatingChart.columns = static_cast<uint16_t>(Rand(1, 20));
    for (auto& row : gSeatingChart.seats)
      for (auto& seat : row)
        seat = static_cast<uint16_t>(Rand(0, 253) >= 250 ? Rand(0xFFFD, 0xFFFF) : Rand(0, 249));
    for (auto& h : gHolidays) h = static_cast<uint8_t>(Rand(0, 255));
    // Scales of 0 and 151 are mended to 100 on reading, so only 1 to 150 round-trip.
    gPageSetup.scale = static_cast<uint16_t>(Rand(1, 150));
    gPageSetup.orientation = static_cast<uint16_t>(Rand(0, 65535));
    for (auto& v : gPageSetup.values) v = static_cast<uint32_t>(Rand(0, 0x7FFFFFFF));
    gAttendGrade.flags = static_cast<uint16_t>(Rand(0, 65535));
    gAttendGrade.allowed = static_cast<uint16_t>(Rand(0, 65535));
    gAttendGrade.penaltyPerAbsence = static_cast<int16_t>(Rand(-32768, 32767));
    gEmailData.port = static_cast<int16_t>(Rand(-32768, 32767));
    RandomText(gEmailData.server);
    RandomText(gEmailData.user);
    RandomText(gEmailData.password);
    RandomText(gEmailData.address);
    SetChanged(1);
  }
};

// ---- Character tables -----------------------------------------------------------------

// Unicode of Windows-1252 0x80..0x9F (0 where the code page has no character).
const uint16_t kWindows1252C1[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up have the same number as their Unicode code point. Only 0x80 to
// 0x9F need the table.
uint32_t Windows1252Unicode(unsigned char c) {
  return c < 0x80 ? c : c < 0xA0 ? kWindows1252C1[c - 0x80] : c;
}

// Wraps the byte as a one-character length-prefixed text, converts it with MacRomanToUtf8, and
// decodes the one- to three-byte UTF-8 result by hand. A longer result leaves 0.
uint32_t MacRomanUnicode(unsigned char c) {
  const unsigned char s[2] = {1, c};
  const std::string utf8 = MacRomanToUtf8(s);
  uint32_t u = 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) u = b(0);
  if (utf8.size() == 2) u = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (utf8.size() == 3) u = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return u;
}

// For every Mac Roman character that Windows-1252 also has, the two tables must map it to that
// byte and back. Characters only one set holds are left to the next test.
TEST(CharacterTables, MapEveryCharacterBothSetsHold) {
  for (int m = 0x80; m < 0x100; m++) {
    const uint32_t u = MacRomanUnicode(static_cast<unsigned char>(m));
    for (int w = 0x80; w < 0x100; w++) {
      if (Windows1252Unicode(static_cast<unsigned char>(w)) != u) continue;
      EXPECT_EQ(gWindows1252[m - 0x80], w) << std::hex << m;
      EXPECT_EQ(gMacOSRoman[w - 0x80], m) << std::hex << w;
    }
  }
}

// Collects every Mac Roman byte that does not survive going to Windows-1252 and back, together
// with what it comes back as.
TEST(CharacterTables, TwelveMacRomanCharactersComeBackAsSubstitutes) {
  std::map<int, int> lost;
  for (int m = 0x80; m < 0x100; m++) {
    const unsigned char w = gWindows1252[m - 0x80];
    const int back = w < 0x80 ? w : gMacOSRoman[w - 0x80];
    if (back != m) lost[m] = back;
  }
  const std::map<int, int> expected = {
      {0xB6, 'a'}, {0xF5, 0xB9}, {0xB8, ' '}, {0xDA, ' '}, {0xDE, ' '}, {0xDF, ' '},
      {0xF9, ' '}, {0xFA, ' '},  {0xFB, ' '}, {0xFD, ' '}, {0xFE, ' '}, {0xFF, ' '}};
  EXPECT_EQ(lost, expected);  // ∂ a, ı π, ∏ ⁄ ﬁ ﬂ and the six accents as blanks
}

// A field's capacity is never guessed: a call without it does not compile.
template <typename P>
constexpr auto TakesOneArgument(int) -> decltype(ConvertCString(std::declval<P>()), true) {
  return true;
}
template <typename P>
constexpr bool TakesOneArgument(...) {
  return false;
}
// The check fails to compile if a one-argument ConvertCString is ever added.
static_assert(!TakesOneArgument<unsigned char*>(0), "ConvertCString without a capacity");

// ConvertPString turns a length-prefixed text into a NUL-terminated one in place. Here {3, 'A',
// 0x8E, 'z'} becomes "A", 0xE9, "z", NUL. ConvertCString then restores the length byte and the Mac
// Roman byte.
TEST(CharacterTables, ConvertTextsInPlace) {
  unsigned char s[8] = {3, 'A', 0x8E, 'z', 9, 9, 9, 9};
  ConvertPString(s);
  EXPECT_EQ(std::memcmp(s, "A\xE9z\0", 4), 0);
  ConvertCString(s, 7);
  EXPECT_EQ(std::memcmp(s, "\x03" "A\x8Ez", 4), 0);
  unsigned char empty[2] = {0, 7};
  ConvertPString(empty);
  EXPECT_EQ(empty[0], 0);
  // A capacity of 1 with an empty text keeps the length byte at 0.
  ConvertCString(empty, 1);
  EXPECT_EQ(empty[0], 0);
  // A text without its NUL keeps as many bytes as the field has room for.
  unsigned char full[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  // With no NUL inside the capacity of 5, the length becomes 5 and the sixth byte 'f' is dropped.
  ConvertCString(full, 5);
  EXPECT_EQ(std::memcmp(full, "\x05" "abcde", 6), 0);
  uint16_t w = 0x1234;
  // The number converters swap byte order, so 0x1234 becomes 0x3412, and the signed -2 becomes
  // 0xFEFFFFFF.
  ConvertShort(w);
  EXPECT_EQ(w, 0x3412);
  uint32_t l = 0x12345678;
  ConvertLong(l);
  EXPECT_EQ(l, 0x78563412u);
  int32_t sl = -2;
  ConvertSigned(sl);
  EXPECT_EQ(static_cast<uint32_t>(sl), 0xFEFFFFFFu);
}

// Texts of every length convert alike with every vector width the processor offers,
// the bytes around the text untouched: 0xEE marks the bytes no conversion may change.
TEST(CharacterTables, EveryLengthConvertsAlikeAtEveryVectorWidth) {
  // The lengths sit on both sides of 32 and 64 byte multiples, so every vector path meets full
  // blocks, partial tails and texts shorter than one block.
  const int lengths[] = {0, 1, 15, 31, 32, 33, 63, 64, 65, 96, 127, 128, 129, 200, 254, 255};
  std::mt19937 rng(7);
  for (int bits : {512, 256, 0}) {
    // The width returned is the one actually used. It can be narrower than asked on this
    // processor, which is why the trace shows it.
    const int used = LimitTextVectorsForTesting(bits);
    SCOPED_TRACE("vector bits " + std::to_string(used));
    for (int length : lengths) {
      SCOPED_TRACE("length " + std::to_string(length));
      unsigned char field[258] = {};
      // 0xEE marks the bytes no conversion may change, so any write past the text shows up.
      std::memset(field, 0xEE, sizeof field);
      field[0] = static_cast<unsigned char>(length);
      for (int i = 1; i <= length; i++)
        field[i] = static_cast<unsigned char>(std::uniform_int_distribution<int>(1, 255)(rng));
      unsigned char original[258];
      std::memcpy(original, field, sizeof field);

      ConvertPString(field);
      for (int i = 0; i < length; i++) {
        const unsigned char c = original[i + 1];
        ASSERT_EQ(field[i], c < 0x80 ? c : gWindows1252[c - 0x80]) << i;
      }
      // The NUL ends the shifted text, and the byte after it must still be 0xEE.
      ASSERT_EQ(field[length], 0);
      ASSERT_EQ(field[length + 1], 0xEE);

      unsigned char windows[258];
      std::memcpy(windows, field, sizeof field);
      ConvertCString(field, 255);
      ASSERT_EQ(field[0], length);
      for (int i = 0; i < length; i++) {
        const unsigned char c = windows[i];
        ASSERT_EQ(field[i + 1], c < 0x80 ? c : gMacOSRoman[c - 0x80]) << i;
      }
      // Converting back may only rewrite the length byte and the text; every byte after the text
      // must equal what the first conversion left.
      for (int i = length + 1; i < 258; i++) ASSERT_EQ(field[i], windows[i]) << i;
    }
  }
  // Restores the widest width so later tests run with the default vector path.
  LimitTextVectorsForTesting(512);
}

// ---- Saving and reading back --------------------------------------------------------

TEST_F(DocumentTest, AFullClassComesBackExactlyAndSavesToTheSameBytes) {
  RandomFullClass();
  auto expected = Snapshot::Take();
  expected->ThroughTables();
  // The teacher ID or password field is asked for afresh at every use and never saved.
  expected->exportData.teacherID = Str15{};
  SetClockForTesting(MacDate(2026, 10, 16, 9, 30));
  ASSERT_TRUE(SaveAs(Path("Full.mtb")));
  // The save stamps the clock time into the class record and stores the open term, so the expected
  // snapshot gets the same two values.
  expected->cls.savedTime = MacDate(2026, 10, 16, 9, 30);
  expected->cls.currentTerm = static_cast<uint8_t>(gCurrentTerm);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(gChanged, 0);
  // After the save the open class already shows what reading it back gives.
  ExpectSameClass(*expected, *Snapshot::Take());

  const Bytes first = FileBytes(Path("Full.mtb"));
  // 250 slots and six terms: the offsets of Layout(249, 5) end at 1464790.
  EXPECT_EQ(first.size(), 1464790u);
  EXPECT_EQ(first.size(), static_cast<size_t>(DocumentLength(249, 5)));

  // Starting from a new class proves that every compared value comes from the file and not from
  // tables left in memory.
  NewClass();
  ASSERT_TRUE(Open(Path("Full.mtb")));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(gChanged, 0);
  ExpectSameClass(*expected, *Snapshot::Take());

  SetClockForTesting(MacDate(2026, 10, 17, 8, 0));
  ASSERT_TRUE(SaveAs(Path("Again.mtb")));
  const Bytes second = FileBytes(Path("Again.mtb"));
  ASSERT_EQ(second.size(), first.size());
  std::vector<size_t> differ;
  for (size_t i = 0; i < first.size(); i++)
    if (first[i] != second[i]) differ.push_back(i);
  // Offsets 186 to 189 are class-record bytes 184 to 187 after the version word, the saved time.
  // Nothing else may differ.
  for (size_t i : differ) EXPECT_TRUE(i >= 2 + 184 && i < 2 + 188) << i;  // time saved
  // The clock moved on by a day, so the saved time must differ, which shows the resave really
  // wrote a new file.
  EXPECT_FALSE(differ.empty());
}

// Every text byte value, NULs inside texts and length bytes beyond a field's room, with
// numbers from a fixed generator: the file and the texts the open class shows after the
// save and after reading it back must stay exactly as this layout has always given them.
class GoldenDocumentTest : public DocumentTest {
 protected:
  // Each run restarts from the same seed, so the generated class, and therefore both hashes, are
  // fixed.
  uint32_t seed = 2026;
  // A linear congruential step using the C library rand constants. The low 8 bits are dropped
  // before the modulo because they repeat with short periods.
  uint32_t Next(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  }
  template <int N>
  void Text(Str<N>& s) {
    // Kind 0 makes an empty text, kinds 0 to 5 have their NULs replaced, kind 6 keeps any NULs
    // that were drawn, and kind 7 also sets the length byte to 255, past the field's room.
    const uint32_t kind = Next(8);
    const int length = kind == 0 ? 0 : static_cast<int>(Next(N + 1));
    // Every byte of the field is filled, including bytes past the length, so the file also shows
    // whatever the writer does with those unused bytes.
    for (int i = 1; i <= N; i++) s[i] = static_cast<unsigned char>(Next(256));
    // Mostly texts without NULs, some with one inside, some whose length byte overflows.
    if (kind < 6)
      for (int i = 1; i <= N; i++)
        if (s[i] == 0) s[i] = 'x';
    s[0] = static_cast<unsigned char>(kind == 7 ? 255 : length);
  }
  template <typename T>
  void Numbers(T& value) {
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; i++) bytes[i] = static_cast<unsigned char>(Next(256));
  }
  void Fill() {
    SetClockForTesting(MacDate(2026, 3, 1, 10, 0));
    gClass.lastTerm = 5;
    NewTermDates(5, gTermDates);
    Text(gClass.school);
    Text(gClass.subject);
    Text(gClass.teacher);
    Text(gExportData.classCode);
    Text(gExportData.section);
    Text(gExportData.account);
    Text(gExportData.teacherID);
    for (auto& l : gLetterGrades) Text(l);
    for (auto& term : gCategories)
      for (auto& c : term) Text(c.name);
    for (auto& c : gCodes) Text(c.name);
    for (int s = 0; s < kMaxStudents; s++) {
      Text(gStudents[s].id);
      Text(gStudents[s].name);
      // An empty name would leave the slot counted as empty, so it is given a one-letter name.
      if (gStudents[s].name.empty()) gStudents[s].name.setC("N");
      Numbers(gStudents[s].termPercent);
      Numbers(gStudents[s].absences);
      Numbers(gScores[s]);
      for (auto& c : gComments[s]) Text(c);
      Text(gEmailAddresses[s].recipients);
      Text(gEmailAddresses[s].blindCopies);
    }
    for (int t = 0; t < kMaxTerms; t++) {
      for (auto& a : gAssignments[t]) Text(a.name);
      Text(gHeader[t]);
      Text(gFooter[t]);
      Text(gTermNames[t]);
    }
    for (auto& f : gFootnoteText) Text(f);
    for (auto& sp : gSpecialScores) Text(sp.name);
    Text(gEmailData.server);
    Text(gEmailData.user);
    Text(gEmailData.password);
    Text(gEmailData.address);
  }
  // FNV-1a over the bytes. Passing the previous value as h chains the hash across many fields.
  static uint64_t Hash(const unsigned char* p, size_t n, uint64_t h = 14695981039346656037ull) {
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
  }
  void SaveAndReadBack();
  // Each text as the open class holds it: its length byte and that many bytes.
  static uint64_t TextsHash() {
    static uint64_t h;
    h = 14695981039346656037ull;
    DocumentExtent all;
    // Covers every slot and term, not just the ones the file stores, so the hash includes texts
    // outside the saved extent.
    all.students = kMaxStudents;
    all.terms = kMaxTerms;
    ForEachTextField(all, true,
                     [](unsigned char* field, int) { h = Hash(field, field[0] + 1u, h); });
    return h;
  }
};

TEST_F(GoldenDocumentTest, TheLargestClassSavesAndReadsAsItAlwaysHas) {
  // Each vector width gets the same seed and a fresh class, so all three must produce the
  // identical file and identical texts.
  for (int bits : {512, 256, 0}) {
    SCOPED_TRACE("vector bits " + std::to_string(LimitTextVectorsForTesting(bits)));
    seed = 2026;
    gClass.flags = 0;
    NewClassAt(MacDate(2026, 10, 15));  // the class each test starts from
    SaveAndReadBack();
  }
  LimitTextVectorsForTesting(512);
}

void GoldenDocumentTest::SaveAndReadBack() {
  Fill();
  ASSERT_TRUE(SaveAs(Path("Golden.mtb")));
  const Bytes saved = FileBytes(Path("Golden.mtb"));
  // With 250 named slots and six terms, the file has the full length.
  ASSERT_EQ(saved.size(), static_cast<size_t>(DocumentLength(249, 5)));
  // Recorded from the writer as it was, less the upload password field, which is never
  // written.
  const uint64_t fileHash = Hash(saved.data(), saved.size());
  // Any change to the byte layout or to the text conversion changes this hash.
  EXPECT_EQ(fileHash, 0xe5d1d17f65370dfeull) << std::hex << fileHash;
  // The open class's texts after the save are pinned too, because saving changes them in place
  // through the character tables.
  EXPECT_EQ(TextsHash(), 0xb91e9908723088a9ull) << std::hex << TextsHash();

  NewClass();
  ASSERT_TRUE(Open(Path("Golden.mtb")));
  EXPECT_EQ(TextsHash(), 0xb91e9908723088a9ull) << std::hex << TextsHash();
  ASSERT_TRUE(SaveAs(Path("Again.mtb")));
  const Bytes again = FileBytes(Path("Again.mtb"));
  ASSERT_EQ(again.size(), saved.size());
  // Fill set the clock and nothing has moved it since, so even the saved time matches and the two
  // files must be identical.
  for (size_t i = 0; i < saved.size(); i++) ASSERT_EQ(again[i], saved[i]) << "offset " << i;
}

TEST_F(DocumentTest, LengthFollowsTheLayout) {
  ASSERT_TRUE(SaveAs(Path("Empty.mtb")));
  EXPECT_EQ(FileBytes(Path("Empty.mtb")).size(), 45178u);  // four terms, no students

  // Students in slots 0..9 with slot 4 empty: all ten slots are stored.
  for (int s = 0; s < 10; s++)
    if (s != 4) gStudents[s].name.setC(("S" + std::to_string(s)).c_str());
  gClass.lastTerm = 1;
  ASSERT_TRUE(SaveAs(Path("Gap.mtb")));
  // The empty slot 4 does not shorten the file: slots are stored up to the last one that has a
  // student.
  EXPECT_EQ(FileBytes(Path("Gap.mtb")).size(), static_cast<size_t>(DocumentLength(9, 1)));
  NewClass();
  ASSERT_TRUE(Open(Path("Gap.mtb")));
  EXPECT_EQ(gStudents[9].name.str(), "S9");
  EXPECT_TRUE(gStudents[4].name.empty());
  EXPECT_EQ(NumStudents(), 4);
}

TEST_F(DocumentTest, WritesLittleEndianVersion21WithTextsAsWindows1252) {
  SmallClass();
  gStudents[0].name.setC("\x81" "ngstr\x9Am");  // Ångström
  ASSERT_TRUE(SaveAs(Path("Small.mtb")));
  const Bytes b = FileBytes(Path("Small.mtb"));
  const Layout at(2, 3);
  ASSERT_EQ(b.size(), static_cast<size_t>(at.end()));
  // Version 21 is written low byte first, so the word reads 21, 0.
  EXPECT_EQ(b[0], 21);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(std::memcmp(&b[at.student(0) + 16], "\xC5ngstr\xF6m\0\0\0", 12), 0);
  EXPECT_EQ(std::memcmp(&b[at.student(1) + 16], "Baker, Bo\xE9\0", 11), 0);
  // Only the low byte of the last-student word is checked: slot 2 is the last one stored.
  EXPECT_EQ(b[at.lastStudent()], 2);
  EXPECT_EQ(b[at.score(0, gCurrentTerm, 0)], 85);
  EXPECT_EQ(b[at.score(1, gCurrentTerm, 1)], 0xFE);  // -2, little-endian
  EXPECT_EQ(b[at.score(1, gCurrentTerm, 1) + 1], 0xFF);
  // The current term is stored as a single byte at class-record offset 197.
  EXPECT_EQ(b[2 + 197], gCurrentTerm);
  // The word at the start of the page set-up block is the scale, 100 here, and the word two bytes
  // on is checked to be 1.
  EXPECT_EQ(b[at.pageSetup()], 100);  // the start-up page set-up travels with the class
  EXPECT_EQ(b[at.pageSetup() + 2], 1);
}

TEST_F(DocumentTest, SavingNeverShowsConvertedTextsAndLeavesTheTablesAsReread) {
  SmallClass();
  gStudents[0].name.setC("Rie\xB6" "mann");  // ∂ has no Windows-1252 counterpart
  std::vector<std::string> namesDuringAlert;
  // Records student 1's name while the alert is up, to show the window never draws texts while
  // they are in their converted form.
  SetAlertSink([&](const AlertRequest& a) {
    alerts.push_back(a);
    namesDuringAlert.push_back(gStudents[1].name.str());
    return int16_t{1};
  });
  FileFaults faults;
  // The write fails at byte 100, so the first save stops partway, after the texts have been
  // converted for writing.
  faults.failWriteAt = 100;
  SetFileFaultsForTesting(&faults);
  EXPECT_FALSE(SaveAs(Path("Class.mtb")));
  ASSERT_EQ(namesDuringAlert.size(), 1u);
  EXPECT_EQ(namesDuringAlert[0], "Baker, Bo\x8E");
  // After the failed save, the byte with no Windows-1252 counterpart is still in place and the
  // class still counts as changed.
  EXPECT_EQ(gStudents[0].name.str(), "Rie\xB6mann");
  EXPECT_EQ(gChanged, 1);

  SetFileFaultsForTesting(nullptr);
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  // After a successful save the name holds its round-tripped form: the character comes back as
  // 'a', the substitute listed in the lost-character table.
  EXPECT_EQ(gStudents[0].name.str(), "Rieamann");
  EXPECT_EQ(gStudents[1].name.str(), "Baker, Bo\x8E");
}

// ---- Failed saves --------------------------------------------------------------------

struct SaveFault {
  const char* what;
  FileFaults faults;
  const char* text;
};

// Builds a FileFaults from a setter lambda so each case can be written as a single initializer in
// the table.
FileFaults Fault(std::function<void(FileFaults&)> set) {
  FileFaults f;
  set(f);
  return f;
}

TEST_F(DocumentTest, AFailedSaveKeepsTheLastGoodFile) {
  SmallClass();
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  const Bytes good = FileBytes(Path("Class.mtb"));
  gStudents[0].name.setC("Changed, Name");
  SetChanged(1);

  // Writes that fail at the first bytes, just inside 16384 and exactly at 16384 (which the case
  // names call the first buffer's end), and later on. A short write without its own errno reports
  // a full disk.
  const SaveFault cases[] = {
      {"write fails at byte 0", Fault([](FileFaults& f) { f.failWriteAt = 0; }), kDiskFullText},
      {"write fails at byte 1", Fault([](FileFaults& f) { f.failWriteAt = 1; }), kDiskFullText},
      {"write fails in the first buffer",
       Fault([](FileFaults& f) { f.failWriteAt = 16383; }), kDiskFullText},
      {"write fails at the first buffer's end",
       Fault([](FileFaults& f) { f.failWriteAt = 16384; }), kDiskFullText},
      {"write fails in the last buffer",
       Fault([](FileFaults& f) { f.failWriteAt = 50000; }), kDiskFullText},
      {"write fails with an I/O error", Fault([](FileFaults& f) {
         // The same failure point with EIO reports a damaged disk instead of a full one.
         f.failWriteAt = 20000;
         f.writeErrno = EIO;
       }),
       kDiskDamagedText},
      {"flush fails", Fault([](FileFaults& f) { f.flushErrno = EIO; }), kDiskDamagedText},
      {"verify reads nothing", Fault([](FileFaults& f) { f.endReadAt = 0; }), kSaveFailedText},
      {"verify reads one byte", Fault([](FileFaults& f) { f.endReadAt = 1; }), kSaveFailedText},
      {"document is read-only", Fault([](FileFaults& f) { f.openWriteErrno = EACCES; }),
       kLockedText},
      {"volume is read-only", Fault([](FileFaults& f) { f.openWriteErrno = EROFS; }),
       kFolderLockedText},
      {"folder is locked", Fault([](FileFaults& f) { f.createErrno = EACCES; }),
       kFolderLockedText},
      {"rename fails", Fault([](FileFaults& f) { f.renameErrno = ENOSPC; }), kDiskFullText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    SetFileFaultsForTesting(&c.faults);
    EXPECT_FALSE(SaveAs(Path("Class.mtb")));
    SetFileFaultsForTesting(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error");
    EXPECT_EQ(alerts[0].text, c.text);
    // Whatever the failure, the last good file is byte for byte unchanged, no stray file remains,
    // and the open class keeps both its changes and its changed flag.
    EXPECT_EQ(FileBytes(Path("Class.mtb")), good);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"Class.mtb"});
    EXPECT_EQ(gChanged, 1);
    EXPECT_EQ(gStudents[0].name.str(), "Changed, Name");
  }
  // A clean save after all the failures still writes the latest changes, which a fresh open then
  // shows.
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  NewClass();
  ASSERT_TRUE(Open(Path("Class.mtb")));
  EXPECT_EQ(gStudents[0].name.str(), "Changed, Name");
}

TEST_F(DocumentTest, AReadOnlyDocumentIsNotOverwritten) {
  // Root ignores the mode set below, so the save would succeed and the test would mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  SmallClass();
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  const Bytes good = FileBytes(Path("Class.mtb"));
  // With the file mode read-only, opening the document for writing fails for real, not through an
  // injected failure.
  chmod(Path("Class.mtb").c_str(), 0444);
  gStudents[0].name.setC("Other");
  EXPECT_FALSE(SaveAs(Path("Class.mtb")));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, kLockedText);
  EXPECT_EQ(FileBytes(Path("Class.mtb")), good);
}

// ---- Reading: versions, damage and the password ---------------------------------------

TEST_F(DocumentTest, VersionWordsThatCannotBeRead) {
  // b0 and b1 are the first two bytes. Version words are recognised in either byte order, so
  // 0x0100 and 0x0001 both mean version 1.
  const struct {
    unsigned char b0, b1;
    const char* text;
  } cases[] = {
      {0x00, 0x00, kCorruptedText},  // version 0
      {0x01, 0x00, kNewerText},      // version 1, as the old versions' table says
      {0x00, 0x01, kNewerText},      // version 1, big-endian
      {0x02, 0x00, kOlderText},      {0x03, 0x00, kOlderText}, {0x00, 0x04, kOlderText},
      {0x16, 0x00, kNewerText},      // 22
      {0x00, 0x16, kNewerText},      {0xFF, 0x00, kNewerText}, {0x00, 0xFF, kNewerText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.b0) << " " << int(c.b1));
    alerts.clear();
    // 45178 zero bytes is the length of an empty class, so only the version word makes these files
    // unreadable.
    Bytes doc(45178, 0);
    doc[0] = c.b0;
    doc[1] = c.b1;
    EXPECT_FALSE(OpenBytes(doc));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, c.text);
  }
}

TEST_F(DocumentTest, ADocumentCutAtAnyBlockBoundaryIsDamaged) {
  SmallClass();
  // Two terms keep the file smaller, so Layout(2, 1) gives the boundaries for three slots and two
  // terms.
  gClass.lastTerm = 1;
  gCurrentTerm = 1;
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  const Bytes whole = FileBytes(Path("Class.mtb"));
  const Layout at(2, 1);
  ASSERT_EQ(whole.size(), static_cast<size_t>(at.end()));
  for (long cut : at.Boundaries()) {
    // Cuts the file exactly at each block end and one byte before it. The full length is skipped
    // because that file is complete.
    for (long length : {cut, cut - 1}) {
      if (length >= at.end()) continue;
      SCOPED_TRACE(length);
      alerts.clear();
      EXPECT_FALSE(OpenBytes(Bytes(whole.begin(), whole.begin() + length)));
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].text, kDamagedText);
      // What was read of it is gone with the failure's new class or a partial one, and
      // the file stays in the recent list.
      EXPECT_EQ(gRecentFiles[0].spec.path, Path("probe.mtb"));
    }
  }
  alerts.clear();
  EXPECT_TRUE(OpenBytes(whole));
  EXPECT_TRUE(alerts.empty());
  // A read failure of the disk itself is told as such.
  FileFaults faults;
  // Reading stops at byte 30000 with EIO, and the alert must name the disk rather than the
  // document.
  faults.endReadAt = 30000;
  faults.readErrno = EIO;
  SetFileFaultsForTesting(&faults);
  EXPECT_FALSE(Open(Path("probe.mtb")));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, kDiskDamagedText);
}

// Counts text fields whose length byte runs past their capacity.
int gOverlongTexts = 0;
// Counts a text field whose length byte exceeds its capacity, which would mean a field left in its
// file form.
void CountOverlong(unsigned char* field, int capacity) {
  if (field[0] > capacity) gOverlongTexts++;
}

// A failed read shows its alert with the window drawn behind it, and the caller may go on
// with the tables: neither may meet half-decoded texts nor unchecked fields of the file.
TEST_F(DocumentTest, AFailedReadLeavesNoUndecodedFieldsBehind) {
  SmallClass();
  gClass.lastTerm = 1;
  gCurrentTerm = 1;
  gPageSetup.scale = 90;
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  Bytes whole = FileBytes(Path("Class.mtb"));
  const Layout at(2, 1);
  // A scale of 0 is one the reader would replace. Because the read fails, the scale of 90 set
  // before the read must remain.
  Put16(whole, at.pageSetup(), 0);  // a scale the reader would have mended
  // The check runs both while the alert is up and after the read, since the window may draw at
  // either moment.
  auto check = [](const char* when) {
    SCOPED_TRACE(when);
    gOverlongTexts = 0;
    ForEachTextField(DocumentExtent{kDocumentVersion, true, kMaxStudents, kMaxTerms}, true,
                     CountOverlong);
    EXPECT_EQ(gOverlongTexts, 0);
    for (const auto& term : gAssignments)
      for (const auto& a : term) EXPECT_LT(a.category, kMaxCategories);
    EXPECT_EQ(gPageSetup.scale, 90);  // kept from before the read
  };
  SetAlertSink([&](const AlertRequest& a) {
    alerts.push_back(a);
    check("while the alert is up");
    return int16_t{1};
  });
  // Cuts the file after the first term's assignments, after the first score row, and just before
  // the attendance-grade block. That last cut comes after the page set-up block holding the scale
  // of 0.
  for (long length : {at.assignments() + 7800L, at.scores() + 300L, at.attendGrade()}) {
    SCOPED_TRACE(length);
    alerts.clear();
    EXPECT_FALSE(OpenBytes(Bytes(whole.begin(), whole.begin() + length)));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, kDamagedText);
    check("after the read");
  }
}

struct Patch {
  const char* what;
  std::function<void(Bytes&, const Layout&)> apply;
  // A null check marks a patch that must fail with the corrupted-document alert rather than be
  // mended.
  std::function<void()> check;  // null: the read fails with the damaged-document alert
};

TEST_F(DocumentTest, FieldsFromTheFileAreCheckedBeforeUse) {
  SmallClass();
  gCurrentTerm = 2;
  // Seat [1][1] is untouched by the seat patch, so reading it back shows the patch changed only
  // the seats it wrote.
  gSeatingChart.seats[1][1] = 2;
  ASSERT_TRUE(SaveAs(Path("Class.mtb")));
  const Bytes good = FileBytes(Path("Class.mtb"));
  const Layout at(2, 3);
  TermDatesRecord defaults[kMaxTerms];
  // Rejected term dates are replaced by these defaults for all four terms together, not just for
  // the term that was bad.
  NewTermDates(3, defaults);

  // 250 and -1 fall outside the slot range the reader accepts, and a last term of 6 or -1 is
  // outside 0 to 5. All four refuse the whole file.
  const Patch patches[] = {
      {"N of 250", [](Bytes& b, const Layout& l) { Put16(b, l.lastStudent(), 250); }, nullptr},
      {"N of -1", [](Bytes& b, const Layout& l) { Put16(b, l.lastStudent(), 0xFFFF); }, nullptr},
      {"last term 6", [](Bytes& b, const Layout& l) { Put16(b, l.klass(), 6); }, nullptr},
      {"last term -1", [](Bytes& b, const Layout& l) { Put16(b, l.klass(), 0xFFFF); }, nullptr},
      {"assignment category 200",
       [](Bytes& b, const Layout& l) { Put16(b, l.assignment(2, 0) + 48, 200); },
       [] { EXPECT_EQ(gAssignments[2][0].category, 1); }},
      {"assignment category 11 is kept",
       [](Bytes& b, const Layout& l) { Put16(b, l.assignment(2, 0) + 48, 11); },
       [] { EXPECT_EQ(gAssignments[2][0].category, 11); }},
      {"attendance marks",
       [](Bytes& b, const Layout& l) {
         // Attendance for slot 0: day 5 gets 9, which is read as kNoMark, and day 6 gets 7, which
         // is kept.
         b[l.attendance() + 5] = 9;
         b[l.attendance() + 6] = 7;
       },
       [] {
         EXPECT_EQ(gAttendance[0][5], kNoMark);
         EXPECT_EQ(gAttendance[0][6], 7);
       }},
      {"footnote marks",
       [](Bytes& b, const Layout& l) {
         b[l.footnote(1, 2, 3)] = 8;
         b[l.footnote(1, 2, 4)] = 7;
       },
       [] {
         EXPECT_EQ(gFootnotes[1][2][3], kNoMark);
         EXPECT_EQ(gFootnotes[1][2][4], 7);
       }},
      {"seats",
       [](Bytes& b, const Layout& l) {
         Put16(b, l.seat(0, 0), 250);
         Put16(b, l.seat(0, 1), 0xFFFE);
         Put16(b, l.seat(19, 19), 249);
       },
       [] {
         EXPECT_EQ(gSeatingChart.seats[0][0], kNone);
         EXPECT_EQ(gSeatingChart.seats[0][1], 0xFFFE);
         EXPECT_EQ(gSeatingChart.seats[19][19], 249);
         EXPECT_EQ(gSeatingChart.seats[1][1], 2);
       }},
      {"cutoff beyond any percent",
       [](Bytes& b, const Layout& l) {
         // Cutoff words 1 and 2. Cutoffs of 0x9000 and 0xFFFF both come back as kNone.
         Put16(b, l.cutoffs() + 2, 0x9000);
         Put16(b, l.cutoffs() + 4, 0xFFFF);
       },
       [] {
         EXPECT_EQ(gCutoffs[1], kNone);  // as stored it would be reached by every percent
         EXPECT_EQ(gCutoffs[2], kNone);
       }},
      {"chart of 0 rows", [](Bytes& b, const Layout& l) { Put16(b, l.seating(), 0); },
       [] {
         EXPECT_EQ(gSeatingChart.rows, 6);
         EXPECT_EQ(gSeatingChart.columns, 6);
       }},
      {"chart of 21 columns", [](Bytes& b, const Layout& l) { Put16(b, l.seating() + 2, 21); },
       [] { EXPECT_EQ(gSeatingChart.columns, 6); }},
      {"term ending a year later",
       [](Bytes& b, const Layout& l) {
         uint32_t start;
         std::memcpy(&start, &b[l.termDates()], 4);
         // Term dates take 8 bytes per term, start then end, so +28 is term 3's end. Putting it
         // 400 days after term 0's start resets every term to its default.
         Put32(b, l.termDates() + 28, start + 400 * 86400u);
       },
       [&defaults] {
         for (int t = 0; t < 4; t++) {
           EXPECT_EQ(gTermDates[t].start, defaults[t].start);
           EXPECT_EQ(gTermDates[t].end, defaults[t].end);
         }
       }},
      {"term starting before the year",
       [](Bytes& b, const Layout& l) { Put32(b, l.termDates() + 8, 12345); },
       [&defaults] { EXPECT_EQ(gTermDates[1].start, defaults[1].start); }},
      // Both dates on the year's table, but the term would hold no day at all.
      {"term starting after its end",
       [](Bytes& b, const Layout& l) {
         uint32_t end;
         std::memcpy(&end, &b[l.termDates() + 20], 4);
         // +16 and +20 are term 2's start and end. A start one day after the end resets all terms,
         // while a start equal to the end is kept as a term of one day.
         Put32(b, l.termDates() + 16, end + 86400);
       },
       [&defaults] {
         for (int t = 0; t < 4; t++) {
           EXPECT_EQ(gTermDates[t].start, defaults[t].start);
           EXPECT_EQ(gTermDates[t].end, defaults[t].end);
         }
       }},
      {"term of one day is kept",
       [](Bytes& b, const Layout& l) {
         uint32_t end;
         std::memcpy(&end, &b[l.termDates() + 20], 4);
         Put32(b, l.termDates() + 16, end);
       },
       [&defaults] {
         EXPECT_EQ(gTermDates[2].start, gTermDates[2].end);
         EXPECT_EQ(gTermDates[2].end, defaults[2].end);
         EXPECT_EQ(gTermDates[1].start, defaults[1].start);
       }},
      {"drop counts",
       [](Bytes& b, const Layout& l) {
         // Drop counts go up to 150, the number of assignments in a term. 151 is reset to 0.
         Put16(b, l.category(1, 2) + 22, 151);
         Put16(b, l.category(1, 3) + 22, 150);
       },
       [] {
         EXPECT_EQ(gCategories[1][2].drop, 0);
         EXPECT_EQ(gCategories[1][3].drop, 150);
       }},
      {"exam weight 1001", [](Bytes& b, const Layout& l) { Put16(b, l.klass() + 2, 1001); },
       [] { EXPECT_EQ(gClass.examWeight, 0); }},
      {"exam weight -5", [](Bytes& b, const Layout& l) { Put16(b, l.klass() + 2, 0xFFFB); },
       [] { EXPECT_EQ(gClass.examWeight, 0); }},
      {"exam weight 1000 is kept",
       [](Bytes& b, const Layout& l) { Put16(b, l.klass() + 2, 1000); },
       [] { EXPECT_EQ(gClass.examWeight, 1000); }},
      {"page scale 0", [](Bytes& b, const Layout& l) { Put16(b, l.pageSetup(), 0); },
       [] { EXPECT_EQ(gPageSetup.scale, 100); }},
      {"page scale 151", [](Bytes& b, const Layout& l) { Put16(b, l.pageSetup(), 151); },
       [] { EXPECT_EQ(gPageSetup.scale, 100); }},
      {"current term past the last", [](Bytes& b, const Layout& l) { b[l.klass() + 197] = 4; },
       [] { EXPECT_EQ(gClass.currentTerm, 0); }},
      {"score codes are kept",
       [](Bytes& b, const Layout& l) {
         // Negative codes and the largest positive word pass through unchanged, because scores are
         // not range-checked.
         Put16(b, l.score(0, 1, 0), static_cast<uint16_t>(-99));
         Put16(b, l.score(0, 1, 1), 32767);
         Put16(b, l.score(0, 1, 2), static_cast<uint16_t>(-40));
       },
       [] {
         EXPECT_EQ(gScores[0][1][0], -99);
         EXPECT_EQ(gScores[0][1][1], 32767);
         EXPECT_EQ(gScores[0][1][2], -40);
       }},
      {"texts without their NUL",
       [](Bytes& b, const Layout& l) {
         // The name at student +16 has 32 bytes, the comment 256 and the school at class +6 64.
         // With no NUL, each keeps one byte fewer than its field, and the fields beside them are
         // unharmed.
         std::memset(&b[l.student(0) + 16], 'x', 32);
         std::memset(&b[l.comments()], 'y', 256);
         std::memset(&b[l.klass() + 6], 'z', 64);
       },
       [] {
         EXPECT_EQ(gStudents[0].name.str(), std::string(31, 'x'));
         EXPECT_EQ(gStudents[0].id.str(), "1001");
         EXPECT_EQ(gComments[0][0].str(), std::string(255, 'y'));
         EXPECT_EQ(gClass.school.str(), std::string(63, 'z'));
         EXPECT_EQ(gClass.subject.str(), "subject");
       }},
  };
  for (const auto& p : patches) {
    SCOPED_TRACE(p.what);
    alerts.clear();
    // Every patch starts from a fresh copy of the good file, so no patch sees another one's
    // changes.
    Bytes doc = good;
    p.apply(doc, at);
    const bool read = OpenBytes(doc);
    if (p.check) {
      ASSERT_TRUE(read);
      EXPECT_TRUE(alerts.empty());
      p.check();
    } else {
      EXPECT_FALSE(read);
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].text, kCorruptedText);
    }
  }
}

TEST_F(DocumentTest, ALockedClassAsksForItsPassword) {
  SmallClass();
  Str255 digest;
  EncodePassword(PStr("Secret-Password-123"), digest);  // only 15 characters count
  EXPECT_FALSE(digest.empty());
  // The digest is a text of at most 17 bytes that is never empty.
  EXPECT_LE(digest.length(), 17);
  gClass.passwordDigest.set(digest);
  ASSERT_TRUE(SaveAs(Path("Locked.mtb")));

  // No way to ask: the class stays shut, silently.
  EXPECT_FALSE(Open(Path("Locked.mtb")));
  EXPECT_TRUE(alerts.empty());

  std::vector<std::string> answers;
  int asked = 0;
  // Hands out the queued answers one at a time. Returning false once they run out acts as the
  // teacher cancelling.
  SetPasswordPrompt([&](Str255& typed) {
    if (asked >= static_cast<int>(answers.size())) return false;
    typed = PStr(answers[asked++]);
    return true;
  });
  answers = {"wrong"};  // then the teacher cancels
  EXPECT_FALSE(Open(Path("Locked.mtb")));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Incorrect password");
  EXPECT_EQ(NumStudents(), 0);  // a refused class leaves a new one
  EXPECT_EQ(gClass.school.str(), "school");

  alerts.clear();
  asked = 0;
  // The first answer differs only in case and is refused. The second matches on its first 15
  // characters and is accepted.
  answers = {"secret-password", "Secret-PasswordXYZ"};
  ASSERT_TRUE(Open(Path("Locked.mtb")));
  EXPECT_EQ(asked, 2);
  // The single alert comes from the refused first answer.
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_EQ(NumStudents(), 3);
  EXPECT_EQ(gClass.passwordDigest.str(), digest.str());
}

TEST_F(DocumentTest, TheHandWrittenTinyClassOpensAndSavesToTheSameBytes) {
  std::ifstream in(MT_TESTS_DIR "/fixtures/documents/tiny-v21.hex");
  ASSERT_TRUE(in) << "fixture missing";
  // Words: hex bytes ("4869"), repeated with "*N"; "(" ... ")*N" repeats a group.
  Bytes doc;
  size_t groupStart = 0;
  std::string line;
  while (std::getline(in, line)) {
    // Anything after '#' on a line is a comment and is dropped.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) {
      const size_t star = word.find('*');
      // A trailing "*N" repeats the word N times. Without it the word is used once.
      const int times = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
      const std::string hex = word.substr(0, star);
      // "(" only records where the group starts in the bytes built so far.
      if (hex == "(") {
        groupStart = doc.size();
        continue;
      }
      Bytes piece;
      // ")" removes the group's bytes and puts them back N times, so "(...)*3" leaves three
      // copies.
      if (hex == ")") {
        piece.assign(doc.begin() + static_cast<long>(groupStart), doc.end());
        doc.resize(groupStart);
      } else {
        ASSERT_EQ(hex.size() % 2, 0u) << word;
        for (size_t i = 0; i < hex.size(); i += 2)
          piece.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      for (int k = 0; k < times; k++) doc.insert(doc.end(), piece.begin(), piece.end());
    }
  }
  // One slot and one term: the hand-written bytes must add up to exactly Layout(0, 0).end().
  ASSERT_EQ(doc.size(), static_cast<size_t>(DocumentLength(0, 0)));
  WriteBytes(Path("Tiny.mtb"), doc);
  // Opening this file checks the reader against bytes that were not produced by the writer itself.
  ASSERT_TRUE(Open(Path("Tiny.mtb")));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(gClass.lastTerm, 0);
  EXPECT_EQ(gClass.examWeight, 200);
  EXPECT_EQ(gClass.school.str(), "Hillcrest");
  EXPECT_EQ(gClass.subject.str(), "Fran\x8D" "ais");
  EXPECT_EQ(gClass.teacher.str(), "M. Roy");
  EXPECT_EQ(gClass.createdTime, MacDate(2025, 8, 30));
  EXPECT_EQ(gExportData.classCode.str(), "FR-7");
  EXPECT_EQ(gLetterGrades[12].str(), "A+");
  EXPECT_EQ(gCategories[0][0].name.str(), "Tests");
  EXPECT_EQ(gCategories[0][0].weight, 60);
  EXPECT_EQ(gCategories[0][1].weight, 40);
  EXPECT_EQ(gCodes[2].name.str(), "T");
  EXPECT_EQ(gTermDates[0].start, MacDate(2025, 9, 2));
  EXPECT_EQ(gTermDates[0].end, MacDate(2026, 6, 12));
  EXPECT_EQ(NumStudents(), 1);
  EXPECT_EQ(gStudents[0].name.str(), "L\x8E" "a Blanc");
  EXPECT_EQ(gStudents[0].id.str(), "42");
  EXPECT_EQ(gStudents[0].termPercent[0], 850);
  EXPECT_EQ(gAssignments[0][0].name.str(), "Dict\x8E" "e 1");
  EXPECT_EQ(gAssignments[0][0].category, 0);
  EXPECT_EQ(gAssignments[0][0].points, 20);
  EXPECT_EQ(gScores[0][0][0], 170);
  EXPECT_EQ(gScores[0][0][1], kBlank);
  EXPECT_EQ(gAttendance[0][0], 0);
  EXPECT_EQ(gAttendance[0][1], kNoMark);
  EXPECT_EQ(gComments[0][0].str(), "Bon travail");
  EXPECT_EQ(gTermNames[0].str(), "Ann\x8E" "e");
  EXPECT_EQ(gFootnoteText[0].str(), "Late");
  EXPECT_EQ(gFootnotes[0][0][0], 0);
  EXPECT_EQ(gSpecialScores[0].name.str(), "Exc");
  EXPECT_EQ(gAssignDates[0][0], MacDate(2025, 9, 12));
  EXPECT_EQ(gSeatingChart.rows, 2);
  EXPECT_EQ(gSeatingChart.seats[0][0], 0);
  EXPECT_EQ(gHolidays[8], 1);
  EXPECT_EQ(gPageSetup.scale, 100);
  EXPECT_EQ(gAttendGrade.allowed, 5);
  EXPECT_EQ(gEmailData.port, 587);
  EXPECT_EQ(gEmailData.server.str(), "smtp.example.org");
  EXPECT_EQ(gEmailAddresses[0].recipients.str(), "famille@example.org");

  // A new clock time makes the saved-time bytes differ, and the loop below skips them.
  SetClockForTesting(MacDate(2026, 1, 5, 8, 0));
  ASSERT_TRUE(SaveAs(Path("Tiny.mtb")));
  const Bytes again = FileBytes(Path("Tiny.mtb"));
  ASSERT_EQ(again.size(), doc.size());
  for (size_t i = 0; i < doc.size(); i++) {
    // Offsets 186 to 189 hold the saved time, class-record bytes 184 to 187 after the version
    // word.
    if (i >= 186 && i < 190) continue;  // time saved
    ASSERT_EQ(again[i], doc[i]) << "offset " << i;
  }
}

}  // namespace
