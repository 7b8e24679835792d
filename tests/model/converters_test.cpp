// Documents of every readable version and byte order, written here from the layout
// tables of each version (not by the program's writer, so that a misreading shared by
// the writer and the reader shows), then opened, converted and saved again.
#include "marktally/model/converters.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "marktally/model/password.h"
#include "marktally/model/recent.h"
#include "marktally/model/textutil.h"
#include "model_fixture.h"
#include "tests/common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The note's title and text are compared whole with the single alert that opening a version below
// 20 must raise, so a change of wording in the reader has to be made here as well.
const char kConvertedTitle[] = "Class has been converted";
const char kConvertedText[] =
    "This class was saved with an earlier version of Marktally. It has been converted to "
    "work with this version.";

// The class every fixture holds, in today's units; the writer turns it into each
// version's form.
struct Sample {
  // Index of the last term, so terms 0 to 3 carry data; the per-term blocks of versions 12 and up
  // hold lastTerm + 1 terms, which makes the document's length follow it.
  int lastTerm = 3;
  // 250 stands for 25.0 percent; version 9 and older store whole percents, so Write50 at version 9
  // and Write41 write 25, and the reader must bring it back to 250.
  int examWeight = 250;  // tenths of a percent
  int examScope = 1;
  std::string school = "Lincoln High", subject = "Biology", teacher = "Ms. Park";
  // Left empty here; the password test and the fuzz seeds put an EncodePassword digest in it, and
  // then the reader asks for a password once.
  std::string digest;
  uint32_t saved = 0, created = 0;
  // Versions 12 and up write this byte whole; Write50 writes it as the first byte of the old flags
  // word, and ExpectConverted compares it whole only for versions 12 and up.
  uint8_t flags = 0x28;  // name column, whole percents
  uint8_t currentTerm = 1;
  std::string classCode = "BIO-1", section = "02", account = "acct", teacherID = "T77";
  // Versions 12 and up write it low byte first in either byte order; Write50 keeps only its low
  // byte, so the version tests expect only the bits their masks keep.
  uint16_t options = 0x13AF;
  uint16_t grading[6] = {1, 0, 1, 0, 0, 0};
  // Tenths of a percent, twelve slots with the last unused; in whole-percent versions 940 is
  // written as 94 and 0xFFFF is written unchanged.
  uint16_t cutoffs[12] = {600, 630, 670, 700, 730, 770, 800, 830, 870, 900, 940, 0xFFFF};
  // Thirteen grades, the last one empty; only versions 11 and up write them, each with capacity 4,
  // and older versions bring back their own default first letter.
  std::string letters[13] = {"E", "D-", "D", "D+", "C-", "C", "C+", "B-", "B", "B+", "A-",
                             "A", ""};
  // One record per term and category slot; the constructor names slots 0, 1, 9, 10 and 11 of every
  // term, and the tests read slot 0 and slots 10 and 11.
  struct Category {
    std::string name;
    uint16_t drop, weight;
  } categories[6][12];
  // Written as a name of capacity 5, a zero word, then kind and value, by versions 11 and up.
  struct Code {
    std::string name;
    uint16_t kind, value;
  } codes[8] = {{"Ab", 1, 10}, {"Ex", 1, 0}, {"T", 2, 10}, {"Lt", 2, 5},
                {"", 1, 10},   {"", 1, 10},  {"", 1, 10}, {"", 1, 10}};
  // Index 5 is Saturday, as the version tests read it: set to 1 so that versions that keep the
  // week show 1 there and older ones show their own value.
  uint8_t week[7] = {1, 1, 1, 1, 1, 1, 0};
  // Only terms 0 to 3 get dates; the zero dates of terms 4 and 5 are written as zero even when old
  // versions shift the others.
  uint32_t start[6] = {}, end[6] = {};
  struct Student {
    std::string id, name;
    uint16_t termPercent[6], dropped[6][12], locked[6], semester[6], absences[6], tardies[6];
    int16_t scores[6][150];
    // 360 days per student; the old layouts write only the first kOldDays of them.
    uint8_t attendance[360];
    uint8_t footnotes[6][150];
    std::string comments[6], recipients, blindCopies;
  };
  std::vector<Student> students;
  struct Assignment {
    std::string name;
    uint16_t category, points;
    uint32_t due;
  } assignments[6][3];
  std::string headers[6], footers[6], termNames[6], footnoteText[8];
  struct Special {
    std::string name;
    uint16_t kind;
  } specials[8] = {{"Exc", 1}, {"Abs", 3}, {"Inc", 3}, {"Lat", 2},
                   {"", 2},    {"", 2},    {"", 2},    {"", 2}};
  // A 5 by 4 chart; the whole 20 by 20 seat table is written in every version from 16, seated or
  // not.
  uint16_t rows = 5, columns = 4;
  uint16_t seats[20][20];
  // Only day 40 is marked; ExpectConverted finds it in versions 17 and up.
  uint8_t holidays[360] = {};
  uint16_t scale = 90, orientation = 2;
  uint32_t pageValues[4] = {1000, 1000, 1000, 1000};
  // Versions 19 and up write the flags low byte first in either order, then the allowed count and
  // the penalty.
  uint16_t attendFlags = 0x0301, allowed = 3;
  int16_t penalty = 15;
  int16_t port = 587;
  // Mail settings, written only by versions 20 and up; earlier versions are expected to show port
  // 25 and an empty server.
  std::string server = "smtp.school.org", user = "park", password = "pw", address = "p@s.org";

  // Builds the whole class once, so that every test starts from the same values and changes only
  // the fields it is about.
  Sample() {
    saved = MacDate(2026, 6, 20);
    created = MacDate(2025, 8, 25);
    // Every date below counts from this day, and the converted assignment dates of versions before
    // 16 are expected to follow the school days after it.
    const uint32_t first = MacDate(2025, 9, 2);  // a Tuesday, as new classes begin
    for (int t = 0; t < 4; t++) {
      // Each term starts 70 days after the one before and lasts 63 days, so term 1 runs from first
      // + 70 days to first + 133 days.
      start[t] = first + static_cast<uint32_t>(t) * 70 * 86400;
      end[t] = start[t] + 63 * 86400;
    }
    for (int t = 0; t < 6; t++) {
      categories[t][0] = {"Quiz", 1, 40};
      categories[t][1] = {"Lab", 0, 60};
      categories[t][9] = {"Ungraded", 0, 0xFFFF};
      categories[t][10] = {"Final Exams", 0, 0};
      categories[t][11] = {"Extra Credit", 0, 10};
      // Column a of term t is named "Quiz (a+1)-t", in category a % 2, worth 10(a+1) points and
      // due 70t + 7a days after first; column 1 of term 2 is "Quiz 2-2", category 1, 20 points, as
      // ExpectConverted reads it.
      for (int a = 0; a < 3; a++)
        assignments[t][a] = {"Quiz " + std::to_string(a + 1) + "-" + std::to_string(t),
                             static_cast<uint16_t>(a % 2), static_cast<uint16_t>(10 * (a + 1)),
                             first + static_cast<uint32_t>(t * 70 + a * 7) * 86400};
      headers[t] = "Header " + std::to_string(t);
      footers[t] = "Footer " + std::to_string(t);
      termNames[t] = "Period " + std::to_string(t + 1);
    }
    footnoteText[0] = "Late";
    footnoteText[1] = "Redo";
    // Every seat starts as 0xFFFF, then student 2 sits at row 0, column 0 and student 0 at row 1,
    // column 3.
    for (auto& row : seats)
      for (auto& s : row) s = 0xFFFF;
    holidays[40] = 1;
    AddStudent("1001", "Adams, Ann");
    // The sample's one character past ASCII, which Out::text accepts and writes as 0xE9 in
    // little-endian documents.
    AddStudent("1002", "Baker, Bo\x8E");  // é
    AddStudent("1003", "Chen, Cy");
    seats[0][0] = 2;
    seats[1][3] = 0;
  }

  // Each value is derived from the student's index k, so that students and terms differ: for Baker
  // (k = 1) termPercent[0] is 810, absences[3] is 13 and tardies[3] is 8.
  void AddStudent(const std::string& id, const std::string& name) {
    Student s{};
    const int k = static_cast<int>(students.size());
    s.id = id;
    s.name = name;
    for (int t = 0; t < 6; t++) {
      s.termPercent[t] = static_cast<uint16_t>(800 + 10 * k + t);
      // Only term 2 carries a locked percent; the tests read 777 back for versions 12 and up.
      s.locked[t] = t == 2 ? 777 : 0xFFFF;
      s.semester[t] = static_cast<uint16_t>(850 + t);
      s.absences[t] = static_cast<uint16_t>(10 * k + t);
      s.tardies[t] = static_cast<uint16_t>(5 * k + t);
      // Slot 0 of each term holds k and every other slot 0xFFFD; versions above 9 are expected to
      // keep the 1 of Baker's term 0.
      for (int i = 0; i < 12; i++) s.dropped[t][i] = i == 0 ? static_cast<uint16_t>(k) : 0xFFFD;
      for (int a = 0; a < 150; a++) {
        // All columns start blank and unmarked; only columns 0 to 2 get scores and column 1 a
        // footnote.
        s.scores[t][a] = kBlank;
        s.footnotes[t][a] = kNoMark;
      }
      s.scores[t][0] = static_cast<int16_t>(70 + k);
      // Baker alone is excused in column 1; the others score 150 + t there.
      s.scores[t][1] = k == 1 ? kExcused : static_cast<int16_t>(150 + t);
      // Student 2 gets -38 here, which ExpectConverted reads back in every version.
      s.scores[t][2] = static_cast<int16_t>(-40 + k);  // letter grades
      s.footnotes[t][1] = 1;
      s.comments[t] = "Comment " + std::to_string(k) + "/" + std::to_string(t);
    }
    // Days 0 to 3 carry codes 0 to 3 and the rest no mark; versions before 11 write the first
    // three as OldMark gives them.
    for (auto& d : s.attendance) d = kNoMark;
    s.attendance[0] = 0;
    s.attendance[1] = 1;
    s.attendance[2] = 2;
    s.attendance[3] = 3;
    s.recipients = "parent" + std::to_string(k) + "@home.org";
    s.blindCopies = "";
    students.push_back(s);
  }
};

// Bytes as a document of one byte order holds them.
class Out {
 public:
  // Each method appends to b; the flag chosen here decides the order of every word and the form of
  // every text.
  explicit Out(bool littleEndian) : le_(littleEndian) {}
  void u8(int v) { b.push_back(static_cast<unsigned char>(v)); }
  // 0x1234 becomes 34 12 in a little-endian document and 12 34 in a big-endian one.
  void u16(int v) {
    const auto x = static_cast<uint16_t>(v);
    if (le_) {
      u8(x & 0xFF);
      u8(x >> 8);
    } else {
      u8(x >> 8);
      u8(x & 0xFF);
    }
  }
  // The words whose first byte is the low one in either byte order.
  void u16FirstLow(int v) {
    // Low byte first whatever le_ says.
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  // Built from two words so that a little-endian document gets all four bytes low first and a
  // big-endian one all four high first.
  void u32(uint32_t v) {
    if (le_) {
      u16(static_cast<int>(v & 0xFFFF));
      u16(static_cast<int>(v >> 16));
    } else {
      u16(static_cast<int>(v >> 16));
      u16(static_cast<int>(v & 0xFFFF));
    }
  }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void fill(size_t n, unsigned char v) { b.insert(b.end(), n, v); }
  // A text field of capacity n: NUL-terminated Windows-1252, or length-prefixed Mac Roman.
  void text(const std::string& s, int capacity) {
    const size_t start = b.size();
    // Only the big-endian form carries a length byte in front; the little-endian text ends at its
    // first NUL.
    if (!le_) u8(static_cast<int>(s.size()));
    for (unsigned char c : s) {
      EXPECT_TRUE(c < 0x80 || c == 0x8E) << "the sample's texts hold ASCII and \x8E only";
      // Little-endian texts are Windows-1252, where the sample's é is 0xE9.
      u8(le_ && c == 0x8E ? 0xE9 : c);
    }
    zeros(start + static_cast<size_t>(capacity) + 1 - b.size());
  }
  bool le() const { return le_; }
  Bytes b;

 private:
  bool le_;
};

// A record of an old layout, filled at the offsets its table gives.
struct OldRecord {
  // The record starts filled with 0x11, so bytes that no field writes keep that value in the
  // document.
  OldRecord(size_t size, bool le) : out(le) { out.fill(size, 0x11); }
  // The field is built in the same byte order in a scratch Out and copied over the record at its
  // table offset.
  void text(size_t at, const std::string& s, int capacity) {
    Out t(out.le());
    t.text(s, capacity);
    std::copy(t.b.begin(), t.b.end(), out.b.begin() + static_cast<long>(at));
  }
  void u16(size_t at, int v) {
    Out t(out.le());
    t.u16(v);
    out.b[at] = t.b[0];
    out.b[at + 1] = t.b[1];
  }
  // Reads back the word at an offset in the record's byte order.
  uint16_t word(size_t at) const {
    return out.le() ? static_cast<uint16_t>(out.b[at] | out.b[at + 1] << 8)
                    : static_cast<uint16_t>(out.b[at] << 8 | out.b[at + 1]);
  }
  Out out;
};

// Old layouts hold these counts of students, assignment columns and days whatever the class size;
// the slots past the sample's are written blank.
constexpr int kOldStudents = 48, kOldAssignments = 54, kOldDays = 350;

// Attendance codes as versions before 11 stored them.
uint8_t OldMark(uint8_t mark) {
  // Codes 0, 1 and 2 map to the values stored by versions before 11, and any other code passes
  // unchanged; the version tests expect the reader to turn them back into 0 to 3.
  switch (mark) {
    case 0: return 0xFC;
    case 1: return 0xFE;
    case 2: return 0xFB;
    default: return mark;
  }
}

// Builds a document of one version and byte order from a Sample: versions 12 and up use the
// current layout, 9 to 11 the layout of Write50, and 5 to 8 the layout of Write41.
class Writer {
 public:
  Writer(const Sample& s, int version, bool le) : s_(s), v_(version), o_(le) {}

  Bytes Write() {
    if (v_ >= 12)
      WriteCurrent();
    else if (v_ >= 9)
      Write50();
    else
      Write41();
    return o_.b;
  }

 private:
  // The stored student count is the count minus one, and the old record loops treat index s as a
  // student only while s <= N().
  int N() const { return static_cast<int>(s_.students.size()) - 1; }
  int T() const { return s_.lastTerm; }
  // Versions 12 to 17 held 100 assignments with names of capacity 21.
  int Slots() const { return v_ >= 18 ? 150 : 100; }
  int NameCapacity() const { return v_ >= 18 ? 47 : 21; }

  // The class record in today's layout; versions 12 and up write it right after the version word.
  void ClassRecord() {
    o_.u16(s_.lastTerm);
    o_.u16(s_.examWeight);
    o_.u16(s_.examScope);
    o_.text(s_.school, 63);
    o_.text(s_.subject, 63);
    o_.text(s_.teacher, 31);
    o_.text(s_.digest, 17);
    o_.u32(s_.saved);
    o_.u32(s_.created);
    o_.u32(1904);
    o_.u8(s_.flags);
    o_.u8(s_.currentTerm);
    o_.zeros(2);
  }
  // Term by term, each category as a name of capacity 21, then its drop count and weight: 26 bytes
  // each.
  void Categories(int count) {
    for (int t = 0; t < 6; t++) {
      for (int c = 0; c < count; c++) {
        o_.text(s_.categories[t][c].name, 21);
        o_.u16(s_.categories[t][c].drop);
        o_.u16(s_.categories[t][c].weight);
      }
    }
  }
  void Codes() {
    for (const auto& c : s_.codes) {
      o_.text(c.name, 5);
      o_.u16(0);
      o_.u16(c.kind);
      o_.u16(c.value);
    }
  }
  void Letters() {
    for (const auto& l : s_.letters) o_.text(l, 4);
  }
  // With whole percents each cutoff is divided by 10, 940 becoming 94, while the unused 0xFFFF
  // stays as it is.
  void Cutoffs(bool wholePercents) {
    for (uint16_t c : s_.cutoffs) o_.u16(wholePercents && c != 0xFFFF ? c / 10 : c);
  }
  // Subtracts shift from every date that is not zero; old versions pass 43200, twelve hours, and
  // the version tests expect the reader to bring back the sample's own dates.
  void Dates(uint32_t shift) {
    for (int t = 0; t < 6; t++) {
      o_.u32(s_.start[t] - (s_.start[t] ? shift : 0));
      o_.u32(s_.end[t] - (s_.end[t] ? shift : 0));
    }
  }
  // Only the first three columns come from the sample; the others are empty, in category 1 and
  // worth 100 points, the values ExpectConverted reads in column 149 whatever the version.
  void Assignments(int terms, int slots, int capacity) {
    for (int t = 0; t < terms; t++) {
      for (int a = 0; a < slots; a++) {
        if (a < 3) {
          o_.text(s_.assignments[t][a].name, capacity);
          o_.u16(s_.assignments[t][a].category);
          o_.u16(s_.assignments[t][a].points);
        } else {
          o_.text("", capacity);
          o_.u16(1);
          o_.u16(100);
        }
      }
    }
  }

  // Versions from 13 on append their blocks at the end, gated by version, except that 18 also puts
  // the export texts after the class record and widens assignments to 150 slots with names of
  // capacity 47.
  void WriteCurrent() {
    o_.u16(v_);
    ClassRecord();
    if (v_ >= 18) {
      o_.text(s_.classCode, 31);
      o_.text(s_.section, 15);
      o_.text(s_.account, 63);
      o_.text(s_.teacherID, 15);
      o_.zeros(256);
    }
    o_.u16FirstLow(s_.options);
    for (uint16_t g : s_.grading) o_.u16(g);
    Cutoffs(false);
    Letters();
    Categories(12);
    Codes();
    for (uint8_t d : s_.week) o_.u8(d);
    Dates(0);
    // Followed by one record per student; the reader takes the student count from this word.
    o_.u16(N());
    for (const auto& st : s_.students) {
      o_.text(st.id, 15);
      o_.text(st.name, 31);
      for (uint16_t p : st.termPercent) o_.u16(p);
      for (const auto& row : st.dropped)
        for (uint16_t d : row) o_.u16(d);
      // 72 + 54 reserved words, all 0xFFFF.
      for (int i = 0; i < 72 + 54; i++) o_.u16(0xFFFF);  // reserved
      for (uint16_t p : st.semester) o_.u16(p);
      // Written twice, the second time as the unrounded percents; ExpectConverted expects
      // little-endian files to keep them and big-endian ones to show kNone.
      for (uint16_t p : st.semester) o_.u16(p);  // unrounded
      for (uint16_t p : st.locked) o_.u16(p);
      for (uint16_t a : st.absences) o_.u16(a);
      for (uint16_t a : st.tardies) o_.u16(a);
    }
    Assignments(T() + 1, Slots(), NameCapacity());
    // Student by student, then term, then slot, for lastTerm + 1 terms only.
    for (const auto& st : s_.students)
      for (int t = 0; t <= T(); t++)
        for (int a = 0; a < Slots(); a++) o_.u16(st.scores[t][a]);
    for (const auto& st : s_.students)
      for (uint8_t d : st.attendance) o_.u8(d);
    if (v_ >= 13) {
      for (int t = 0; t <= T(); t++) {
        o_.text(s_.headers[t], 255);
        o_.text(s_.footers[t], 255);
      }
      for (const auto& st : s_.students)
        for (int t = 0; t <= T(); t++) o_.text(st.comments[t], 255);
    }
    if (v_ >= 14) {
      for (const auto& n : s_.termNames) o_.text(n, 21);
      for (const auto& n : s_.footnoteText) o_.text(n, 21);
      for (const auto& st : s_.students)
        for (int t = 0; t <= T(); t++)
          for (int a = 0; a < Slots(); a++) o_.u8(st.footnotes[t][a]);
    }
    if (v_ >= 15) {
      for (const auto& sp : s_.specials) {
        o_.text(sp.name, 5);
        o_.u16(0);
        o_.u16(sp.kind);
      }
    }
    if (v_ >= 16) {
      for (int t = 0; t <= T(); t++)
        for (int a = 0; a < Slots(); a++) o_.u32(a < 3 ? s_.assignments[t][a].due : s_.created);
      o_.u16(s_.rows);
      o_.u16(s_.columns);
      for (const auto& row : s_.seats)
        for (uint16_t seat : row) o_.u16(seat);
    }
    if (v_ >= 17) {
      for (uint8_t h : s_.holidays) o_.u8(h);
      o_.u16(s_.scale);
      o_.u16(s_.orientation);
      for (uint32_t v : s_.pageValues) o_.u32(v);
    }
    if (v_ >= 19) {
      o_.u16FirstLow(s_.attendFlags);
      o_.u16(s_.allowed);
      o_.u16(s_.penalty);
    }
    if (v_ >= 20) {
      o_.u16(s_.port);
      o_.text(s_.server, 255);
      o_.text(s_.user, 255);
      o_.text(s_.password, 255);
      o_.text(s_.address, 255);
      for (const auto& st : s_.students) {
        o_.text(st.recipients, 255);
        o_.text(st.blindCopies, 255);
      }
    }
  }

  // Always 48 students by 6 terms by 54 columns, whatever the class's last term.
  void OldScores() {
    for (int s = 0; s < kOldStudents; s++)
      for (int t = 0; t < 6; t++)
        for (int a = 0; a < kOldAssignments; a++)
          o_.u16(s <= N() ? s_.students[s].scores[t][a] : kBlank);
  }
  // Version 11 stores today's codes; 10 and older get them through OldMark.
  void OldAttendance() {
    for (int s = 0; s < kOldStudents; s++)
      for (int d = 0; d < kOldDays; d++) {
        const uint8_t m = s <= N() ? s_.students[s].attendance[d] : kNoMark;
        o_.u8(v_ <= 10 ? OldMark(m) : m);
      }
  }
  // Real students are filled on the 0x11 background; the unused records are all zeros.
  void OldStudents(int size) {
    for (int s = 0; s < kOldStudents; s++) {
      OldRecord r(static_cast<size_t>(size), o_.le());
      if (s <= N()) FillOldStudent(r, s_.students[s], size);
      else std::fill(r.out.b.begin(), r.out.b.end(), 0);
      o_.b.insert(o_.b.end(), r.out.b.begin(), r.out.b.end());
    }
  }
  // Record sizes: 312 for version 5 (no ID, name at 4), 324 for 6 and 7, 348 for 8 and 372 for 9
  // to 11, the last three with the ID at 0 and the name at 16.
  void FillOldStudent(OldRecord& r, const Sample::Student& st, int size) {
    const int idAt = size == 312 ? -1 : 0;
    const int nameAt = size == 312 ? 4 : 16;
    const int percentsAt = size == 312 ? 36 : 48;
    if (idAt >= 0) r.text(0, st.id, 15);
    r.text(static_cast<size_t>(nameAt), st.name, 31);
    for (int t = 0; t < 6; t++) r.u16(static_cast<size_t>(percentsAt + 2 * t), st.termPercent[t]);
    if (size == 372) {
      // Word k lies at 84 + 24k, the offset of dropped[k+1][0] in today's student record (16 + 32
      // + 12 bytes, then 24 per term), so the 9 to 11 test reads 500 in term 1 and 504 in term 5.
      for (int k = 0; k < 6; k++) r.u16(84 + 24 * static_cast<size_t>(k), 500 + k);
      for (int t = 0; t < 6; t++) {
        // Absences and tardies sit at 348 and 360 in the 372-byte record, which the 9 to 11 test
        // reads back.
        r.u16(348 + 2 * static_cast<size_t>(t), st.absences[t]);
        r.u16(360 + 2 * static_cast<size_t>(t), st.tardies[t]);
      }
    } else {
      // The dropped-score groups: a word sequence that shows which bytes were taken.
      const int from = size == 312 ? 48 : 60;
      for (int at = from; at < from + 22 * 5 + 24; at += 2)
        r.u16(static_cast<size_t>(at), 3000 + at);
      // Only the 348-byte record of version 8 holds attendance totals, at 324 and 336.
      if (size == 348) {
        for (int t = 0; t < 6; t++) {
          r.u16(324 + 2 * static_cast<size_t>(t), st.absences[t]);
          r.u16(336 + 2 * static_cast<size_t>(t), st.tardies[t]);
        }
      }
    }
  }

  // Versions 9 to 11: header words, letters from 11 on, cutoffs in whole percents at 9, 48 records
  // of 372 bytes, scores, categories, 54 assignment columns, the week and codes from 11 on, dates
  // shifted by half a day, then attendance.
  void Write50() {
    o_.u16(v_);
    o_.u16(s_.lastTerm);
    o_.u16(v_ == 9 ? s_.examWeight / 10 : s_.examWeight);
    o_.u16(s_.examScope);
    o_.u8(s_.flags);  // the flags word's first byte
    // 0xA5 and 0x5A fill the second bytes; the version tests expect flags and options built from
    // the first bytes alone.
    o_.u8(0xA5);
    o_.u8(s_.options & 0xFF);  // old report options: their first byte counts
    o_.u8(0x5A);
    for (uint16_t g : s_.grading) o_.u16(g);
    if (v_ >= 11) Letters();
    Cutoffs(v_ == 9);
    OldStudents(372);
    OldScores();
    Categories(12);
    Assignments(6, kOldAssignments, 21);
    if (v_ >= 11)
      for (uint8_t d : s_.week) o_.u8(d);
    Dates(43200);
    if (v_ >= 11) Codes();
    OldAttendance();
  }

  // Versions 5 to 8: the header words, a flag word, whole-percent cutoffs, records sized by
  // version, scores, 11 categories of term 0, assignments, and from 8 on the dates and attendance.
  void Write41() {
    o_.u16(v_);
    // Five words, first byte low: taken as stored, then put in the host's order.
    Out be(false);
    be.u16(s_.lastTerm);
    be.u16(s_.grading[0]);
    be.u16(s_.examWeight / 10);
    be.u16(s_.examScope);
    o_.b.insert(o_.b.end(), be.b.begin(), be.b.end());
    o_.u16FirstLow(Old46Flags());
    Cutoffs(true);
    // Version 5 takes 312-byte records, 6 and 7 take 324, and 8 takes 348.
    OldStudents(v_ == 5 ? 312 : v_ <= 7 ? 324 : 348);
    OldScores();
    // Only term 0's categories are written; the version 8 test expects the reader to give each of
    // the six terms the same slot 3.
    for (int c = 0; c < 11; c++) {
      o_.text(c < 10 ? s_.categories[0][c].name : "Eleventh", 21);
      o_.u16(c < 10 ? s_.categories[0][c].drop : 7);
      o_.u16(c < 10 ? s_.categories[0][c].weight : 7);
    }
    Assignments(6, kOldAssignments, 21);
    // Only version 8 writes term dates and attendance; the 5 to 7 test expects the reader to
    // rebuild the dates and clear attendance.
    if (v_ == 8) {
      Dates(43200);
      OldAttendance();
    }
  }

 public:
  // Name column (bit 2), weekend days (bit 12), report options 0, 2, 5 (bits 15, 3, 6).
  static int Old46Flags() { return 1 << 2 | 1 << 12 | 1 << 15 | 1 << 3 | 1 << 6; }

 private:
  const Sample& s_;
  int v_;
  Out o_;
};

struct Case {
  int version;
  bool le;
};

// Case{12, false} is named "v12_be".
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return "v" + std::to_string(info.param.version) + (info.param.le ? "_le" : "_be");
}

class ConvertersTest : public ModelTest {
 protected:
  // XDG_CONFIG_HOME points into the test's own folder, so that settings the program writes while
  // opening and saving stay there.
  void SetUp() override {
    ModelTest::SetUp();
    setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
    SetFlushToDisk(false);
  }
  // Resets what the tests change, gQuietConversions included, before the fixture's own teardown.
  void TearDown() override {
    SetFlushToDisk(true);
    gQuietConversions = false;
    ModelTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir.Path(name); }
  // Copies the class's current term to gCurrentTerm even when reading fails.
  bool Open(const std::string& path) {
    gFileSpec.path = path;
    FileRef ref;
    if (!OpenFile(ref)) return false;
    const bool ok = ReadDocument(ref);
    gCurrentTerm = gClass.currentTerm;
    return ok;
  }
  // Every sample is saved under the same name; the version tests expect versions 9 to 11 to take
  // the subject "Old Class" from it.
  bool OpenSample(const Sample& s, int version, bool le) {
    const Bytes bytes = Writer(s, version, le).Write();
    std::ofstream(Path("Old Class.mtb"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return Open(Path("Old Class.mtb"));
  }
  Bytes FileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // One folder per test, removed with its documents when the fixture goes.
  const TempFolder dir{"mt-converters"};
};

class EveryVersion : public ConvertersTest, public testing::WithParamInterface<Case> {};

// What each version brings back of the sample, after its conversions.
void ExpectConverted(const Sample& s, int v, bool le, bool resaved) {
  const bool old = v < 12;
  const Sample::Student& bo = s.students[1];
  const int students = static_cast<int>(s.students.size());

  EXPECT_EQ(gClass.lastTerm, s.lastTerm);
  EXPECT_EQ(gClass.examWeight, s.examWeight);
  EXPECT_EQ(gClass.examScope, s.examScope);
  EXPECT_EQ(NumStudents(), students);
  EXPECT_EQ(gStudents[1].name.str(), "Baker, Bo\x8E");
  // The 312-byte record of version 5 has no ID field.
  EXPECT_EQ(gStudents[1].id.str(), v == 5 ? "" : "1002");
  // Cached term percents, unless the conversion regrades the class (version 9 and older).
  if (v >= 10) {
    for (int t = 0; t < 6; t++) EXPECT_EQ(gStudents[1].termPercent[t], bo.termPercent[t]) << t;
  }
  EXPECT_EQ(gCutoffs[10], 940);
  EXPECT_EQ(gCutoffs[11], 0xFFFF);  // unused, and stays so when cutoffs are scaled
  EXPECT_EQ(gCategories[2][0].name.str(), "Quiz");
  EXPECT_EQ(gCategories[2][0].drop, 1);
  EXPECT_EQ(gCategories[2][0].weight, 40);
  // Slots an old version does not hold keep the new-class values, unconverted.
  EXPECT_EQ(gCategories[3][10].name.str(), "Final Exams");
  EXPECT_EQ(gCategories[3][11].name.str(), "Extra Credit");
  EXPECT_EQ(gCategories[3][11].weight, 10);
  EXPECT_EQ(gAssignments[1][149].category, 1);
  EXPECT_EQ(gAssignments[1][149].points, 100);
  // The slot just past the last student is expected to hold a free drop slot and a blank score,
  // not bytes of the old file.
  EXPECT_EQ(gStudents[students].dropped[0][0], kFreeDropSlot);
  EXPECT_EQ(gScores[students][0][0], kBlank);
  EXPECT_EQ(gAssignments[2][1].name.str(), "Quiz 2-2");
  EXPECT_EQ(gAssignments[2][1].category, 1);
  EXPECT_EQ(gAssignments[2][1].points, 20);
  EXPECT_EQ(gScores[0][3][0], 70);
  EXPECT_EQ(gScores[1][3][1], kExcused);
  EXPECT_EQ(gScores[2][0][2], -38);

  // Term names, due dates and the chart that versions before 16 lack are made up.
  const bool defaultNames = v <= 13;
  EXPECT_EQ(gTermNames[1].str(), defaultNames ? "2nd Quarter" : "Period 2");
  const bool madeDates = v <= 15;
  // Column c of every term falls on the c-th school day of term 0 (Tuesday first).
  EXPECT_EQ(gAssignDates[2][1], madeDates ? gTermDates[2].start + 86400 : s.assignments[2][1].due);
  // Versions before 16 get a made-up chart with 2 rows and no one seated.
  EXPECT_EQ(gSeatingChart.rows, madeDates ? 2 : s.rows);
  EXPECT_EQ(gSeatingChart.seats[0][0], madeDates ? kNone : 2);

  // Term dates: versions 5 to 7 did not keep them; the others come at noon.
  if (v <= 7) {
    TermDatesRecord fresh[kMaxTerms];
    NewTermDates(static_cast<int16_t>(s.lastTerm), fresh);
    EXPECT_EQ(gTermDates[1].start, fresh[1].start);
  } else {
    EXPECT_EQ(gTermDates[1].start, s.start[1]);
    EXPECT_EQ(gTermDates[3].end, s.end[3]);
  }

  // Versions before 12 carry no school or teacher text, so the defaults show.
  if (old) {
    EXPECT_EQ(gClass.school.str(), "school");
    if (v >= 9) {
      EXPECT_EQ(gClass.subject.str(), "Old Class");
    }
    EXPECT_TRUE(gClass.flags & kLetterGrades || v >= 10);
    // Versions 9 to 11 kept the totals; version 8 counts them again from its attendance.
    if (v >= 9) {
      EXPECT_EQ(gStudents[1].absences[3], bo.absences[3]);
    }
  } else {
    EXPECT_EQ(gClass.school.str(), s.school);
    EXPECT_EQ(gClass.subject.str(), s.subject);
    EXPECT_EQ(gClass.createdTime, s.created);
    if (!resaved) {
      EXPECT_EQ(gClass.savedTime, s.saved);
    }
    EXPECT_EQ(gClass.flags, s.flags);
    EXPECT_EQ(gStudents[1].lockedPercent[2], 777);
    EXPECT_EQ(gStudents[1].absences[3], bo.absences[3]);
    EXPECT_EQ(gStudents[1].dropped[0][0], 1);
    // Cached percents of big-endian files are computed again rather than read unswapped.
    EXPECT_EQ(gStudents[1].semesterPercent[1], le ? bo.semester[1] : kNone);
    EXPECT_EQ(gComments[1][2].str(), v >= 13 ? "Comment 1/2" : "");
    EXPECT_EQ(gHeader[3].str(), v >= 13 ? "Header 3" : "");
    EXPECT_EQ(gFootnoteText[1].str(), v >= 14 ? "Redo" : "");
    EXPECT_EQ(gFootnoteText[0].str(), "Late");
    EXPECT_EQ(gFootnotes[2][1][1], v >= 14 ? 1 : kNoMark);
    EXPECT_EQ(gSpecialScores[3].name.str(), v >= 15 ? "Lat" : "");
    EXPECT_EQ(gHolidays[40], v >= 17 ? 1 : 0);
    EXPECT_EQ(gPageSetup.scale, v >= 17 ? 90 : 100);
    EXPECT_EQ(gPageSetup.orientation, v >= 17 ? 2 : 1);
    EXPECT_EQ(gExportData.classCode.str(), v >= 18 ? "BIO-1" : "class ID");
    EXPECT_EQ(gAttendGrade.flags, v >= 19 ? s.attendFlags : 0);
    EXPECT_EQ(gAttendGrade.penaltyPerAbsence, v >= 19 ? s.penalty : 0);
    EXPECT_EQ(gEmailData.port, v >= 20 ? 587 : 25);
    EXPECT_EQ(gEmailData.server.str(), v >= 20 ? "smtp.school.org" : "");
    EXPECT_EQ(gEmailAddresses[2].recipients.str(), v >= 20 ? "parent2@home.org" : "");
    // Version 17 documents lose bits 0x0310: the sample's 0x13AF comes back as 0x10AF.
    const uint16_t cleared = v == 17 ? 0x0310 : 0;
    EXPECT_EQ(gReportOptions, s.options & ~cleared);
    EXPECT_EQ(gCodes[3].name.str(), "Lt");
    EXPECT_EQ(gCodes[3].value, 5);
    EXPECT_EQ(gLetterGrades[0].str(), "E");
    EXPECT_EQ(gAttendance[2][1], 1);
    EXPECT_EQ(gSchoolWeek[5], 1);
  }
}

// Opens each case, checks the single note for versions below 20 and that the class is not marked
// changed, then saves as version 21 and reopens the result.
TEST_P(EveryVersion, OpensConvertsAnnouncesAndSavesAsVersion21) {
  const Case c = GetParam();
  Sample s;
  ASSERT_TRUE(OpenSample(s, c.version, c.le));
  if (c.version >= 20) {
    EXPECT_TRUE(alerts.empty());
  } else {
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, kNoteAlert);
    EXPECT_EQ(alerts[0].title, kConvertedTitle);
    EXPECT_EQ(alerts[0].text, kConvertedText);
  }
  EXPECT_EQ(gChanged, 0);
  ExpectConverted(s, c.version, c.le, false);

  // Written back in today's form, and read back without a notice.
  gFileSpec.path = Path("Saved.mtb");
  ASSERT_TRUE(SaveDocument());
  const Bytes saved = FileBytes(Path("Saved.mtb"));
  ASSERT_GE(saved.size(), 2u);
  // The version word of a saved document comes back as 21 then 0, low byte first.
  EXPECT_EQ(saved[0], 21);
  EXPECT_EQ(saved[1], 0);
  // The saved size must match DocumentLength for this class's count and last term.
  EXPECT_EQ(saved.size(), static_cast<size_t>(DocumentLength(NumStudents() - 1, gClass.lastTerm)));
  alerts.clear();
  // Clears the class in memory, so that what follows comes from the saved file alone.
  NewClass();
  ASSERT_TRUE(Open(Path("Saved.mtb")));
  EXPECT_TRUE(alerts.empty());
  ExpectConverted(s, c.version, c.le, true);
}

// Versions 9 to 21 in both byte orders, 5 to 8 big-endian only.
INSTANTIATE_TEST_SUITE_P(
    Documents, EveryVersion,
    testing::Values(Case{21, true}, Case{21, false}, Case{20, true}, Case{20, false},
                    Case{19, true}, Case{19, false}, Case{18, true}, Case{18, false},
                    Case{17, true}, Case{17, false}, Case{16, true}, Case{16, false},
                    Case{15, true}, Case{15, false}, Case{14, true}, Case{14, false},
                    Case{13, true}, Case{13, false}, Case{12, true}, Case{12, false},
                    Case{11, true}, Case{11, false}, Case{10, true}, Case{10, false},
                    Case{9, true}, Case{9, false}, Case{8, false}, Case{7, false},
                    Case{6, false}, Case{5, false}),
    CaseName);

// ---- What each old layout brings -------------------------------------------------------

TEST_F(ConvertersTest, Versions9To11TakeTheirOldHeaderAndStudentRecords) {
  for (int v : {9, 10, 11}) {
    for (bool le : {true, false}) {
      SCOPED_TRACE(testing::Message() << v << (le ? " le" : " be"));
      Sample s;
      // Bits 0x60 of the old flags' first byte are expected to arrive as kShowNames and kShowIDs.
      s.flags = 0x60;  // name and ID columns in the old flags' first byte
      ASSERT_TRUE(OpenSample(s, v, le));
      EXPECT_EQ(gClass.flags & (kShowNames | kShowIDs), 0x60);
      EXPECT_EQ(gReportOptions, (s.options & 0x00EF) | 0x1000);
      EXPECT_EQ(gClass.teacher.str(), "teacher");
      // The one dropped-score word per term lands where it lay in the old record;
      // version 9 regrades every term, which fills the slots afresh.
      if (v > 9) {
        EXPECT_EQ(gStudents[2].dropped[1][0], 500);
        EXPECT_EQ(gStudents[2].dropped[5][0], 504);
        EXPECT_EQ(gStudents[2].dropped[1][1], kFreeDropSlot);
      }
      EXPECT_EQ(gStudents[2].reserved1[0][0], 0xFFFF);
      EXPECT_EQ(gStudents[2].tardies[4], s.students[2].tardies[4]);
      // Old attendance codes become today's; version 11 already had them.
      EXPECT_EQ(gAttendance[1][0], 0);
      EXPECT_EQ(gAttendance[1][1], 1);
      EXPECT_EQ(gAttendance[1][2], 2);
      EXPECT_EQ(gAttendance[1][3], 3);
      EXPECT_EQ(gSchoolWeek[5], v == 11 ? 1 : 0);  // Saturday
      EXPECT_EQ(gLetterGrades[0].str(), v == 11 ? "E" : "F");
      EXPECT_EQ(gCodes[3].name.str(), v == 11 ? "Lt" : "");
      EXPECT_EQ(gCodes[0].value, 10);
    }
  }
}

TEST_F(ConvertersTest, Versions9And10TakeTheirWeekendFromTheDocumentAlone) {
  for (int v : {9, 10}) {
    for (bool le : {true, false}) {
      for (bool weekend : {false, true}) {
        SCOPED_TRACE(testing::Message() << v << (le ? " le" : " be") << weekend);
        // The class open before says the opposite.
        gClass.flags = weekend ? 0 : kKeptFlag;
        Sample s;
        // Bit 0x80 of the first flags byte is the only difference, and it alone decides whether
        // Saturday and Sunday are school days.
        s.flags = weekend ? 0xE0 : 0x60;
        ASSERT_TRUE(OpenSample(s, v, le));
        EXPECT_EQ(gSchoolWeek[5], weekend ? 1 : 0);
        EXPECT_EQ(gSchoolWeek[6], weekend ? 1 : 0);
        EXPECT_EQ(gSchoolWeek[4], 1);
      }
    }
  }
}

TEST_F(ConvertersTest, Version9ScalesWholePercents) {
  Sample s;
  s.examWeight = 250;  // stored as 25
  s.cutoffs[3] = 900;  // stored as 90
  ASSERT_TRUE(OpenSample(s, 9, false));
  EXPECT_EQ(gClass.examWeight, 250);
  EXPECT_EQ(gCutoffs[3], 900);
  EXPECT_EQ(gCutoffs[11], 0xFFFF);
}

TEST_F(ConvertersTest, TheSemesterExamScopeIsMendedInEitherByteOrder) {
  for (bool le : {true, false}) {
    Sample s;
    s.lastTerm = 1;
    // A scope of 2 with only two terms is expected to come back as 1 in either byte order.
    s.examScope = 2;
    ASSERT_TRUE(OpenSample(s, 10, le));
    EXPECT_EQ(gClass.lastTerm, 1);
    EXPECT_EQ(gClass.examScope, 1) << (le ? "le" : "be");
  }
}

TEST_F(ConvertersTest, Version8TakesItsFlagWordAndOldCategories) {
  Sample s;
  s.categories[0][3] = {"Projects", 2, 25};
  ASSERT_TRUE(OpenSample(s, 8, false));
  EXPECT_EQ(gClass.flags & (kShowNames | kShowIDs | kKeptFlag), kShowNames | kKeptFlag);
  EXPECT_EQ(gReportOptions, 0x0025 | 0x1000);
  // Write41 writes only grading[0] (1), and every grading entry is expected to be 1.
  for (int g : gGrading) EXPECT_EQ(g, 1);
  for (int t = 0; t < 6; t++) {
    EXPECT_EQ(gCategories[t][3].name.str(), "Projects");
    EXPECT_EQ(gCategories[t][3].drop, 2);
    EXPECT_EQ(gCategories[t][3].weight, 25);
  }
  // Weekend days were kept in the flag word.
  EXPECT_EQ(gSchoolWeek[5], 1);
  EXPECT_EQ(gSchoolWeek[6], 1);
  // Totals follow the translated attendance.
  EXPECT_GT(gStudents[0].absences[0], 0);
}

TEST_F(ConvertersTest, Versions5To7RebuildTheYearAndClearAttendance) {
  for (int v : {5, 6, 7}) {
    SCOPED_TRACE(v);
    Sample s;
    ASSERT_TRUE(OpenSample(s, v, false));
    TermDatesRecord fresh[kMaxTerms];
    NewTermDates(static_cast<int16_t>(s.lastTerm), fresh);
    for (int t = 0; t <= s.lastTerm; t++) {
      EXPECT_EQ(gTermDates[t].start, fresh[t].start);  // at noon, not shifted again
      EXPECT_EQ(gTermDates[t].end, fresh[t].end);
    }
    EXPECT_EQ(gAttendance[0][0], kNoMark);
    EXPECT_EQ(gStudents[0].absences[0], 0);
    EXPECT_EQ(gClass.flags & kKeptFlag, 0);
    EXPECT_EQ(gReportOptions & 0x0040, 0);
    if (v == 5) {
      EXPECT_EQ(gClass.flags & (kShowNames | kShowIDs), kShowNames);
      // Version 5 gets its own mapping of the report options on top of those of the flag word.
      EXPECT_EQ(gReportOptions, (((0x0025 | 0x1000) & 0xFC43) | 0x00AC) & ~0x0040);
    } else {
      EXPECT_EQ(gReportOptions, 0x0025 | 0x1000 | (v == 6 ? 0x0003 : 0));
    }
  }
}

// The three sample students plus 27 without IDs make thirty, and a version 10 class of that size
// is expected to get a 6 by 6 chart.
TEST_F(ConvertersTest, AVersion10ClassOfThirtyGetsASixBySixChart) {
  Sample s;
  while (s.students.size() < 30) s.AddStudent("", "Student " + std::to_string(s.students.size()));
  ASSERT_TRUE(OpenSample(s, 10, true));
  EXPECT_EQ(NumStudents(), 30);
  EXPECT_EQ(gSeatingChart.rows, 6);
  EXPECT_EQ(gSeatingChart.columns, 6);
}

TEST_F(ConvertersTest, BigEndianLengthBytesAreKeptWithinTheirFields) {
  Sample s;
  Bytes doc = Writer(s, 21, false).Write();
  // Offset of the first student in a big-endian version 21 document: 2 + 200 for the version and
  // class record, 384 for the export texts, then 2 + 12 + 24 + 65 + 1872 + 96 + 7 + 48 + 2 bytes.
  const long student0 = 2714;
  doc[student0] = 200;  // ID of capacity 15
  std::fill(doc.begin() + student0 + 5, doc.begin() + student0 + 16, 'x');
  // Offset 8 is the school's length byte: the version word and three class words come before it.
  doc[2 + 6] = 255;  // school of capacity 63
  std::fill(doc.begin() + 2 + 7, doc.begin() + 2 + 70, 'y');
  std::ofstream(Path("Long.mtb"), std::ios::binary)
      .write(reinterpret_cast<const char*>(doc.data()), static_cast<long>(doc.size()));
  ASSERT_TRUE(Open(Path("Long.mtb")));
  EXPECT_EQ(gStudents[0].id.length(), 15);
  EXPECT_EQ(gStudents[0].id.str(), "1001" + std::string(11, 'x'));
  EXPECT_EQ(gClass.school.str(), std::string(63, 'y'));
  // The text after the school is read whole, so an overlong length moved no later field.
  EXPECT_EQ(gClass.subject.str(), "Biology");
}

TEST_F(ConvertersTest, BigEndianTextsEndAtANulAsTheSavedFormWould) {
  Sample s;
  // An embedded NUL is written as text in a big-endian field, where the length byte would go past
  // it.
  s.students[1].name = std::string("Baker\0Bo", 8);
  s.students[2].name = std::string("\0Chen", 5);
  ASSERT_TRUE(OpenSample(s, 12, false));
  EXPECT_EQ(gStudents[1].name.str(), "Baker");
  EXPECT_TRUE(gStudents[2].name.empty());
  // With the third student's name cut to nothing, the test expects two students.
  EXPECT_EQ(NumStudents(), 2);
}

TEST_F(ConvertersTest, DamagedOldDocumentsAreRefused) {
  Sample s;
  // The test expects a last term of 9 to make versions 5, 8 and 10 refuse the document as
  // corrupted.
  s.lastTerm = 9;
  for (int v : {5, 8, 10}) {
    alerts.clear();
    EXPECT_FALSE(OpenSample(s, v, false)) << v;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.substr(0, 38), "This document appears to be corrupted.");
  }
  Sample ok;
  for (int v : {5, 9, 12}) {
    Bytes doc = Writer(ok, v, false).Write();
    // One byte short is enough for the reader to refuse the document as damaged.
    doc.resize(doc.size() - 1);
    std::ofstream(Path("Cut.mtb"), std::ios::binary)
        .write(reinterpret_cast<const char*>(doc.data()), static_cast<long>(doc.size()));
    alerts.clear();
    EXPECT_FALSE(Open(Path("Cut.mtb"))) << v;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.substr(0, 36), "This document appears to be damaged.");
  }
}

// Writes the seed documents of the reader's fuzz target. Run with
// --gtest_also_run_disabled_tests and MT_SEED_DIR naming fuzz/corpus/fuzz_document.
TEST_F(ConvertersTest, DISABLED_WriteFuzzSeeds) {
  const char* folder = getenv("MT_SEED_DIR");
  if (!folder) GTEST_SKIP() << "MT_SEED_DIR is not set";
  Sample s;
  // With last term 1 the per-term blocks of versions 12 and up hold two terms instead of four.
  s.lastTerm = 1;
  // Every version in every byte order the reader takes, so that each converter is reached.
  std::vector<Case> seeds;
  for (int v = 9; v <= 21; v++) seeds.insert(seeds.end(), {Case{v, true}, Case{v, false}});
  for (int v = 5; v <= 8; v++) seeds.push_back(Case{v, false});
  for (const Case& c : seeds) {
    const Bytes doc = Writer(s, c.version, c.le).Write();
    const std::string name = "v" + std::to_string(c.version) + (c.le ? "-le" : "-be");
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(doc.data()), static_cast<long>(doc.size()));
  }
  Str255 digest;
  // A locked seed needs the digest of the word that the fuzz target tries.
  EncodePassword(PStr("guess"), digest);  // the fuzz target's one guess
  s.digest = digest.str();
  const Bytes locked = Writer(s, 21, true).Write();
  std::ofstream(std::string(folder) + "/v21-locked", std::ios::binary)
      .write(reinterpret_cast<const char*>(locked.data()), static_cast<long>(locked.size()));
}

// The window may be drawn behind the password dialog: while it is up, the class header
// must not hold its texts or numbers still in the file's form.
TEST_F(ConvertersTest, ThePasswordIsAskedWithAHeaderFitToShow) {
  Sample s;
  Str255 digest;
  EncodePassword(PStr("Owl"), digest);
  s.digest = digest.str();
  const Case cases[] = {{21, true}, {21, false}, {15, true}, {15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << (c.le ? " le" : " be"));
    int asked = 0;
    // Each prompt checks that the header in memory is in range while the dialog is up, then
    // answers the right word.
    SetPasswordPrompt([&](Str255& typed) {
      asked++;
      EXPECT_GE(gClass.lastTerm, 0);
      EXPECT_LT(gClass.lastTerm, kMaxTerms);
      EXPECT_LE(gClass.school.length(), Str63::kCapacity);
      EXPECT_LE(gClass.subject.length(), Str63::kCapacity);
      EXPECT_LE(gClass.teacher.length(), Str31::kCapacity);
      typed = PStr("Owl");
      return true;
    });
    ASSERT_TRUE(OpenSample(s, c.version, c.le));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gClass.lastTerm, 3);
    EXPECT_EQ(gClass.school.str(), "Lincoln High");
    EXPECT_EQ(gClass.teacher.str(), "Ms. Park");
    EXPECT_EQ(gClass.passwordDigest.str(), digest.str());
  }
  // Cleared, so that later tests open locked documents with no prompt set.
  SetPasswordPrompt(nullptr);
}

TEST_F(ConvertersTest, TheMultipleClassReportReadsWithoutNotices) {
  // With quiet conversions a version 15 document opens with no alert at all; TearDown clears the
  // flag.
  gQuietConversions = true;
  Sample s;
  ASSERT_TRUE(OpenSample(s, 15, true));
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
