// The multiple-class report's merge: saved classes read back and merged per student,
// the limits and their alerts, unreadable classes, and the sort against a bubble sort.
#include "marktally/model/multiple.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "marktally/model/document.h"
#include "marktally/model/fileutil.h"
#include "marktally/model/operations.h"
#include "marktally/model/password.h"
#include "marktally/model/recent.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "model_fixture.h"
#include "tests/common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// One student of a class that Save writes: scores fill the term-0 columns in order, entries equal
// to kBlank are skipped, and a null comment leaves the first comment slot as NewClassAt left it.
struct Pupil {
  const char* name;
  const char* id;
  std::vector<int16_t> scores;  // term 0, one per assignment; kBlank leaves it empty
  const char* comment;
};

// One assignment column. Save dates it with MacDate's default hour, so every column falls at noon
// on its October 2026 day.
struct Column {
  const char* name;
  uint16_t category;
  uint16_t points;
  int day;  // of October 2026
};

// Everything Save writes for one class. reportOptions goes to gReportOptions and flags to
// gClass.flags. A non-null password is stored only as its encoded digest.
struct ClassSpec {
  const char* subject;
  const char* teacher;
  const char* school;
  int16_t lastTerm;
  std::vector<Column> columns;
  std::vector<Pupil> pupils;
  uint16_t reportOptions = 0;
  uint8_t flags = 0;
  const char* password = nullptr;
};

// Reads a length-prefixed string: byte 0 holds the length and the text follows it, so an empty
// string gives an empty std::string.
std::string Text(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// One line per field that the report shows or sorts by, in record order.
std::string Dump() {
  std::ostringstream out;
  out << "students " << gNumStudents << " subjects " << gNumSubjects << " lastTerm " << gNumTerms
      << " term " << gCurrentTerm << " school [" << Text(gSchoolName) << "] percents "
      << int(gShowPercents) << " letters " << int(gShowLetterGrades) << " signature "
      << int(gShowSignature) << "\n";
  // Students appear in the order the report left them. Each subject prints all kMultipleGrades
  // percent/grade pairs and the absences and tardies for terms 0 through gNumTerms.
  for (int i = 0; i < gNumStudents; i++) {
    const MultipleStudentRecord& r = gMultipleStudents[i];
    out << "student [" << Text(r.id) << "] [" << Text(r.name) << "] subjects " << r.subjectCount
        << "\n";
    for (int k = 0; k < r.subjectCount; k++) {
      const MultipleSubjectRecord& sub = r.subjects[k];
      out << "  subject [" << Text(sub.subject) << "] [" << Text(sub.teacher) << "] shown "
          << int(sub.commentsShown) << "\n   ";
      // The cast prints each percent as a signed 16-bit number, whatever the width of the field.
      for (int g = 0; g < kMultipleGrades; g++)
        out << " " << int16_t(sub.percents[g]) << "/" << Text(sub.grades[g]);
      out << "\n    abs";
      for (int t = 0; t <= gNumTerms; t++) out << " " << sub.absences[t] << "/" << sub.tardies[t];
      out << "\n    comment [" << Text(sub.comments[0]) << "]\n";
    }
    for (int t = 0; t <= gNumTerms; t++) {
      // A term with neither seen work nor seen missing entries prints nothing, which keeps the
      // golden text short.
      if (r.seenWork[t] == 0 && r.seenMissing[t] == 0) continue;
      out << "  term " << t << " work " << r.keptWork[t] << "/" << r.seenWork[t] << " missing "
          << r.keptMissing[t] << "/" << r.seenMissing[t] << "\n";
      // Only whether an entry has a date is printed, not the date itself.
      auto entry = [&](const char* kind, const MultipleAssignmentEntry& e) {
        out << "    " << kind << " [" << Text(e.subject) << "] [" << Text(e.name) << "] ["
            << Text(e.category) << "] [" << Text(e.score) << "] [" << Text(e.footnote) << "] "
            << e.points << (e.date ? " dated" : " undated") << "\n";
      };
      // Only kept entries have contents; the seen counts printed above can be larger when a list
      // filled up.
      for (int k = 0; k < r.keptWork[t]; k++) entry("work", r.work[t][k]);
      for (int k = 0; k < r.keptMissing[t]; k++) entry("missing", r.missing[t][k]);
    }
  }
  return out.str();
}

}  // namespace

class MultipleTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Points the config home at the temporary folder, so anything read or written there during the
    // test stays inside it.
    setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
    SetFlushToDisk(false);
    ClearRecentFiles();
    // The report is cleared last, so each test starts with no classes and no merged students.
    NewMultipleClassReport();
  }
  void TearDown() override {
    // Restores the flush setting and clears the report and the class. gFileSpec is reset so that
    // the next test does not start with the path of the last saved class.
    SetFlushToDisk(true);
    NewMultipleClassReport();
    NewClass();
    gFileSpec = FileSpec{};
    ModelTest::TearDown();
  }

  // Writes the class as a document and answers its file.
  FileSpec Save(const std::string& file, const ClassSpec& c) {
    // Each saved class starts from a fresh class whose clock reads 15 October 2026.
    NewClassAt(MacDate(2026, 10, 15));
    gClass.lastTerm = c.lastTerm;
    gClass.subject.setC(c.subject);
    gClass.teacher.setC(c.teacher);
    gClass.school.setC(c.school);
    gClass.flags = c.flags;
    gReportOptions = c.reportOptions;
    for (size_t k = 0; k < c.columns.size(); k++) {
      const int16_t a =
          AddAssignment(c.columns[k].name, c.columns[k].category, c.columns[k].points);
      gAssignDates[0][a] = MacDate(2026, 10, c.columns[k].day);
    }
    for (const Pupil& p : c.pupils) {
      const int16_t s = AddStudent(p.name, p.id);
      // Score k goes to column k. This matches the column indexes only because every column is
      // added before any student gets a score.
      for (size_t k = 0; k < p.scores.size(); k++)
        if (p.scores[k] != kBlank) SetScore(s, static_cast<int16_t>(k), p.scores[k]);
      if (p.comment) gComments[s][0].setC(p.comment);
    }
    // Only the digest of the password is stored. The locked class in the first test is made this
    // way, and nobody enters its password.
    if (c.password) {
      Str255 digest;
      EncodePassword(PStr(c.password), digest);
      gClass.passwordDigest.set(digest);
    }
    MakeClassCurrent();
    gFileSpec.path = dir.Path(file);
    // The file name is attached so a failed save names its class. gFileSpec is returned even when
    // the save fails.
    EXPECT_TRUE(SaveDocument()) << file;
    return gFileSpec;
  }

  // Makes a class of count students named prefix plus 1000, 1001, and so on. The numbers keep
  // every name the same length and in creation order. Every student has ID "1", and there is one
  // 10-point quiz dated 5 October.
  FileSpec Crowd(const std::string& file, const char* subject, const std::string& prefix, int count,
                 int16_t lastTerm = 3) {
    ClassSpec c{subject, "T", "S", lastTerm, {{"Quiz", 1, 10, 5}}, {}};
    // Pupil keeps only c_str pointers. The names therefore stay in this vector until Save returns,
    // and the vector is filled completely before any pointer is taken, so no reallocation can move
    // them.
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) names.push_back(prefix + std::to_string(1000 + i));
    for (const std::string& n : names) c.pupils.push_back({n.c_str(), "1", {}, nullptr});
    return Save(file, c);
  }

  int Alerts(const char* title) const {
    int n = 0;
    // Counts recorded alerts whose title is exactly this text.
    for (const AlertRequest& a : alerts) n += a.title == title;
    return n;
  }

  int Find(const char* name) const {
    // Linear search for the first merged record with this exact name text; -1 when none has it.
    for (int i = 0; i < gNumStudents; i++)
      if (Text(gMultipleStudents[i].name) == name) return i;
    return -1;
  }

  const TempFolder dir{"mt-multiple"};
};

// Three readable classes (name variants, a long subject, one student twice in a class),
// a damaged file, a locked class nobody opens, a missing file and two classes of another school
// year between them.
TEST_F(MultipleTest, FixtureClassesMergeIntoTheGoldenRecords) {
  const int16_t B = kBlank;
  std::vector<FileSpec> files;
  files.push_back(
      Save("math.mtb", {"Mathematics",
                        "Ms Ames",
                        "North High",
                        3,
                        {{"Quiz 1", 1, 10, 5}, {"Test 1", 0, 100, 9}, {"Bonus", 11, 5, 12}},
                        {{"John Doe", "101", {90, B, B}, "Works hard"},
                         {"Mary Smith", "102", {80, kExcused, 50}, nullptr},
                         {"Zoe Adams", "103", {kIncomplete, 700, B}, nullptr}},
                        0x1000 | 0x2000,
                        kLetterGrades}));
  files.push_back(Save("english.mtb", {"English Literature and Composition 10",
                                       "Mr Bell",
                                       "North High School",
                                       3,
                                       {{"Essay", 0, 50, 7}},
                                       {{"Doe, John", "201", {B}, "Late essays"},
                                        {"mary smith", "202", {450}, nullptr},
                                        {"Ann Lee", "203", {400}, nullptr},
                                        {"Ann Lee", "204", {B}, nullptr}}}));
  {
    // Forty identical bytes that are not a document.
    std::ofstream(dir.Path("damaged.mtb"), std::ios::binary) << std::string(40, '\x07');
    files.push_back(FileSpec{dir.Path("damaged.mtb")});
  }
  {
    ClassSpec locked{"Science", "Dr Dee", "North", 3, {}, {{"Pat Roe", "401", {}, nullptr}}};
    locked.password = "Secret";  // and nobody types it
    files.push_back(Save("locked.mtb", locked));
  }
  // A path that nothing ever writes.
  files.push_back(FileSpec{dir.Path("gone.mtb")});
  // The two crowd classes have lastTerm 5 where the others have 3, and both hold the same two
  // students.
  files.push_back(Crowd("six-a.mtb", "Six A", "Six Term ", 2, 5));
  files.push_back(Crowd("six-b.mtb", "Six B", "Six Term ", 2, 5));
  files.push_back(Save("art.mtb", {"Art",
                                   "Mx Cole",
                                   "North High Academy",
                                   3,
                                   {{"Sketch", 1, 20, 3}},
                                   {{"JOHN DOE", "301", {150}, nullptr},
                                    {"Zo\x91"
                                     " Adams",
                                     "303",
                                     {B},
                                     nullptr}},
                                   0x1000}));

  // Saving reset the class tables, so the report is started afresh here. Clearing alerts drops
  // anything the saves raised.
  NewMultipleClassReport();
  alerts.clear();
  // The classes are added in the order built above, with the unreadable ones placed between the
  // readable ones.
  for (const FileSpec& f : files) AddClass(f);
  GenerateMultipleReport();

  // Each unreadable class said so, the year mismatch once, and the rest still merged.
  EXPECT_EQ(Alerts("Classes have different school years"), 1);
  EXPECT_EQ(gNumSubjects, 3);
  // After the report, the class tables hold the last class in the list, the Art class.
  EXPECT_EQ(gFileSpec.path, files.back().path) << "the tables hold the last class read";
  EXPECT_EQ(gChanged, 0) << "nothing the report read is up for saving";
  // Two students of one class with one name fill two subject slots of one merged student.
  const int ann = Find("Ann Lee");
  ASSERT_GE(ann, 0);
  EXPECT_EQ(gMultipleStudents[ann].subjectCount, 2);
  // Name variants: "Doe, John", "JOHN DOE" and an accented "Zoe Adams" join their first
  // spellings.
  EXPECT_EQ(gNumStudents, 4);
  EXPECT_EQ(gMultipleStudents[Find("JOHN DOE")].subjectCount, 3);
  // The 37-character English subject name is kept to its first 31 characters.
  EXPECT_EQ(gMultipleStudents[Find("JOHN DOE")].subjects[1].subject.length(), 31);
  std::vector<std::string> titles;
  for (const AlertRequest& a : alerts) titles.push_back(a.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Error", "Error", "Classes have different school years"}));
  EXPECT_EQ(Find("Pat Roe"), -1) << "the locked class stays shut";

  const std::string golden = MT_TESTS_DIR "/fixtures/multiple/merge-golden.txt";
  const std::string dump = Dump();
  // With MT_UPDATE_GOLDEN set, the dump is written to the golden file before it is read back, so
  // the comparison then passes and the file holds the new output.
  if (std::getenv("MT_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << dump;
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  // Reads the whole golden file in binary mode, so its bytes are compared exactly.
  const std::string want((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(dump, want);
}

TEST_F(MultipleTest, AStudentRefusedByTheStudentLimitLeavesTheRestOfTheClassMerged) {
  // Alpha and Beta each bring 250 different names, so the report holds 500 students before Gamma
  // is read.
  const FileSpec a = Crowd("a.mtb", "Alpha", "Pupil A", 250);
  const FileSpec b = Crowd("b.mtb", "Beta", "Pupil B", 250);
  ClassSpec c{"Gamma", "T", "S", 3, {{"Quiz", 1, 10, 5}}, {}};
  // Two of Gamma's names are new and are refused, under one alert between them. The other two
  // match names from Alpha and Beta and still join those records.
  c.pupils = {{"New One", "1", {}, nullptr},
              {"New Two", "2", {}, nullptr},
              {"Pupil A1005", "3", {}, nullptr},
              {"Pupil B1249", "4", {}, nullptr}};
  const FileSpec g = Save("c.mtb", c);
  NewMultipleClassReport();
  alerts.clear();
  AddClass(a);
  AddClass(b);
  AddClass(g);
  GenerateMultipleReport();
  EXPECT_EQ(gNumStudents, 500);
  EXPECT_EQ(Alerts("Too many students in report"), 1);
  EXPECT_EQ(Find("New One"), -1);
  EXPECT_EQ(gMultipleStudents[Find("Pupil A1005")].subjectCount, 2);
  EXPECT_EQ(gMultipleStudents[Find("Pupil B1249")].subjectCount, 2);
  // The merged record shows Gamma's ID "4" rather than the "1" that every crowd student has.
  EXPECT_EQ(Text(gMultipleStudents[Find("Pupil B1249")].id), "4");
}

TEST_F(MultipleTest, AStudentRefusedByTheSubjectLimitLeavesTheRestOfTheClassMerged) {
  NewMultipleClassReport();
  std::vector<FileSpec> files;
  // Seventeen classes with distinct subject names. John Doe is in all of them; Pat Roe is only in
  // the last two.
  for (int k = 0; k < 17; k++) {
    const std::string subject = "Subject " + std::to_string(100 + k);
    ClassSpec c{subject.c_str(), "T", "S", 3, {{"Quiz", 1, 10, 5}}, {}};
    c.pupils = {{"John Doe", "1", {}, nullptr}};
    if (k >= 15) c.pupils.push_back({"Pat Roe", "2", {}, nullptr});
    files.push_back(Save("s" + std::to_string(k) + ".mtb", c));
  }
  NewMultipleClassReport();
  alerts.clear();
  for (const FileSpec& f : files) AddClass(f);
  GenerateMultipleReport();
  EXPECT_EQ(Alerts("Too many subjects in report"), 1);
  // John Doe is capped at 15 subjects. Pat Roe's two subjects arrive after the alert and are still
  // merged.
  EXPECT_EQ(gMultipleStudents[Find("John Doe")].subjectCount, 15);
  EXPECT_EQ(gMultipleStudents[Find("Pat Roe")].subjectCount, 2);
  // All classes share a school and lastTerm 3, so the subject alert is the only alert raised.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "The multiple class report may include no more than 15 subjects.");
}

TEST_F(MultipleTest, TheHundredAndFirstClassIsDroppedWithOneAlert) {
  // None of these files exists. AddClass raises no read error, so it only records the path. The
  // first 100 are kept in order, and the three extra paths share a single alert.
  for (int i = 0; i < 103; i++) AddClass(FileSpec{dir.Path("c" + std::to_string(i) + ".mtb")});
  EXPECT_EQ(gNumFiles, 100);
  EXPECT_EQ(gFileSpecs[99].path, dir.Path("c99.mtb"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Too many classes in report");
  EXPECT_EQ(alerts[0].text, "The multiple class report may include no more than 100 classes.");
}

// A full list keeps the entries with the most points; the seen count keeps them all.
TEST_F(MultipleTest, FullWorkListsKeepTheEntriesWithTheMostPoints) {
  const int16_t s = AddStudent("Kim Park", "9");
  const int16_t other = AddStudent("Lee Chan", "8");
  // 52 columns. Once the kept list holds its 50 entries of 20 to 69 points, the 5-point entry is
  // the smallest and is left out. The 100-point entry then pushes out the 20-point one.
  for (int k = 0; k < 52; k++) {
    const std::string name = "Work " + std::to_string(k);
    // Points 20..69 for the first 50; then one with 5 points, then one with 100.
    const uint16_t points = k < 50 ? static_cast<uint16_t>(20 + k) : (k == 50 ? 5 : 100);
    const int16_t a = AddAssignment(name.c_str(), 1, points);
    // Dates spread over days 1 to 28 of October.
    gAssignDates[0][a] = MacDate(2026, 10, 1 + k % 28);
    // Lee Chan scores every column, so each column has at least one score when CountScores runs.
    SetScore(other, a, 10);
    if (k % 2 == 0) SetScore(s, a, 10);  // every other one missing
  }
  CountScores();
  // No class was read into the report, so the term count the merge walks is set by hand.
  gNumTerms = 3;
  // The report is empty, so this first merged student becomes record 0.
  ASSERT_EQ(MergeStudent(s), 0);
  const MultipleStudentRecord& r = gMultipleStudents[0];
  // All 52 columns count as work for Kim, scored or not; only 50 fit the kept list.
  EXPECT_EQ(r.seenWork[0], 52);
  EXPECT_EQ(r.keptWork[0], 50);
  bool has100 = false, has5 = false, has20 = false;
  for (int k = 0; k < 50; k++) {
    has100 |= r.work[0][k].points == 100;
    has5 |= r.work[0][k].points == 5;
    has20 |= r.work[0][k].points == 20;
  }
  EXPECT_TRUE(has100);
  EXPECT_FALSE(has5);
  EXPECT_FALSE(has20) << "the smallest kept entry gives way";
  // 26 missing: the odd ones 1..49 (points 21..69), and the 51st (100 points).
  EXPECT_EQ(r.seenMissing[0], 26);
  EXPECT_EQ(r.keptMissing[0], 26);
}

TEST_F(MultipleTest, ExcusedAndExtraCreditScoresAreNeverMissingWork) {
  const int16_t s = AddStudent("Kim Park", "9");
  // Kim's only scores are the excused code and the incomplete code. Lee Chan, added after the
  // columns, scores the bonus and the category-9 column, while Kim leaves them blank.
  const int16_t excused = AddAssignment("Excused", 1, 10);
  const int16_t bonus = AddAssignment("Bonus", kExtraCreditCategory, 10);
  const int16_t ungraded = AddAssignment("Ungraded", 9, 10);
  const int16_t incomplete = AddAssignment("Incomplete", 0, 10);
  const int16_t other = AddStudent("Lee Chan", "8");
  SetScore(s, excused, kExcused);
  SetScore(s, incomplete, kIncomplete);
  SetScore(other, bonus, 10);
  SetScore(other, ungraded, 10);
  CountScores();
  ASSERT_EQ(MergeStudent(s), 0);
  const MultipleStudentRecord& r = gMultipleStudents[0];
  // All four columns are work for Kim. Only the Incomplete code counts as missing: the excused
  // score, the blank extra-credit column and the blank category-9 column do not.
  EXPECT_EQ(r.keptWork[0], 4);
  ASSERT_EQ(r.keptMissing[0], 1);
  EXPECT_EQ(Text(r.missing[0][0].name), "Incomplete");
}

// A second report after a large one starts from cleared records.
TEST_F(MultipleTest, ANewReportClearsEveryRecordOfTheLastOne) {
  const int16_t s = AddStudent("Kim Park", "9");
  SetScore(s, AddAssignment("Quiz", 1, 10), 5);
  CountScores();
  // Renaming the student before each merge makes 300 separate records, so clearing is checked well
  // past the first few.
  for (int i = 0; i < 300; i++) {
    gStudents[s].name.setC(("Kim Park" + std::to_string(i)).c_str());
    MergeStudent(s);
  }
  // gShowYear is set beforehand so the reset to 0 can be seen.
  gShowYear = 1;
  NewMultipleClassReport();
  EXPECT_EQ(gNumStudents, 0);
  EXPECT_EQ(gShowYear, 0);
  EXPECT_EQ(gShowAllTerms, 1);
  for (int i = 0; i < 300; i++) {
    const MultipleStudentRecord& r = gMultipleStudents[i];
    ASSERT_TRUE(r.name.empty() && r.subjectCount == 0 && r.keptWork[0] == 0 && r.seenWork[0] == 0 &&
                r.subjects[0].percents[0] == kNone && r.subjects[0].subject.empty())
        << i;
  }
}

// ---- The sort against the bubble sort it replaces ------------------------------------

namespace {

// Compares as RelString with the case and diacritical flags both off. Elsewhere in these tests
// that ignores case, as with "b2" and "B2".
int RefCompareNames(ConstStringPtr a, ConstStringPtr b) { return RelString(a, b, false, false); }

// Students order by the LastNameFirst form of their names. Equal keys are never out of order, so
// the reference keeps ties in place.
bool RefStudentsOutOfOrder(const MultipleStudentRecord& a, const MultipleStudentRecord& b) {
  Str255 ka, kb;
  LastNameFirst(a.name, ka);
  LastNameFirst(b.name, kb);
  return RefCompareNames(ka, kb) > 0;
}

// Orders by subject first. Missing entries then go by points, most first; work entries go by date,
// earliest first. Name and then category break the remaining ties. The score is never compared, so
// full ties keep their order.
bool RefWorkOutOfOrder(const MultipleAssignmentEntry& a, const MultipleAssignmentEntry& b,
                       bool missing) {
  if (int r = RefCompareNames(a.subject, b.subject)) return r > 0;
  if (missing) {
    if (a.points != b.points) return a.points < b.points;
  } else if (a.date != b.date) {
    return a.date > b.date;
  }
  if (int r = RefCompareNames(a.name, b.name)) return r > 0;
  return RefCompareNames(a.category, b.category) > 0;
}

// Passes over neighbours until one swaps nothing; swaps indexes of the records.
template <class OutOfOrder>
std::vector<int> BubbleOrder(int n, OutOfOrder outOfOrder) {
  // order[i] is the original index now at position i.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) order[i] = i;
  // Lists of zero or one entry need no pass.
  bool swapped = n > 1;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < n; i++) {
      // Only strictly out-of-order neighbours swap, so the sort is stable. Stability is what the
      // comparison against SortMultipleClasses checks.
      if (outOfOrder(order[i], order[i + 1])) {
        std::swap(order[i], order[i + 1]);
        swapped = true;
      }
    }
  }
  return order;
}

// fill sets each entry's score to its original index. Including the score makes the key show
// whether tied entries kept their order.
std::string EntryKey(const MultipleAssignmentEntry& e) {
  return Text(e.subject) + "|" + std::to_string(e.date) + "|" + Text(e.name) + "|" +
         Text(e.category) + "|" + std::to_string(e.points) + "|" + Text(e.score);
}

}  // namespace

TEST_F(MultipleTest, TheSortEqualsABubbleSortOnRandomRecords) {
  // Pairs that differ only in case, in word order or in an accented first letter, so the name
  // comparison meets many ties.
  static const char* const kNames[] = {"John Doe",
                                       "Doe, John",
                                       "ann lee",
                                       "Ann Lee",
                                       "Zo\x91"
                                       " Adams",
                                       "Zoe Adams",
                                       "Al",
                                       "Bo Li",
                                       "\x83mile Zola",
                                       "emile zola",
                                       "Cy Young",
                                       "Young, Cy",
                                       "Ed"};
  // The empty word is included so that empty subjects, names and categories are sorted too.
  static const char* const kWords[] = {"Art",
                                       "art",
                                       "Math",
                                       "\x83"
                                       "co",
                                       "eco",
                                       "Band",
                                       "Zed",
                                       ""};
  // A fixed seed makes every run build the same records.
  std::mt19937 rng(20261211);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 6; round++) {
    NewMultipleClassReport();
    // Between 0 and 5, so each record has 1 to 6 terms of lists.
    gNumTerms = static_cast<int16_t>(pick(6));
    // Round 0 checks a report with a single student.
    const int n = round == 0 ? 1 : 20 + pick(60);
    gNumStudents = static_cast<int16_t>(n);
    for (int i = 0; i < n; i++) {
      MultipleStudentRecord& r = gMultipleStudents[i];
      r.name.setC(kNames[pick(13)]);
      r.id.setC(std::to_string(i).c_str());  // tells equal names apart
      r.subjectCount = static_cast<uint16_t>(pick(16));
      for (int k = 0; k < r.subjectCount; k++) {
        r.subjects[k].subject.setC(kWords[pick(8)]);
        // The teacher holds the subject's original index, so the subject order can be followed
        // after the sort.
        r.subjects[k].teacher.setC(std::to_string(k).c_str());
      }
      for (int t = 0; t <= gNumTerms; t++) {
        r.keptWork[t] = static_cast<uint16_t>(pick(51));
        r.keptMissing[t] = static_cast<uint16_t>(pick(41));
        auto fill = [&](MultipleAssignmentEntry& e, int k) {
          e.subject.setC(kWords[pick(8)]);
          e.name.setC(kWords[pick(8)]);
          // pick(3) draws categories from only the first three words, giving more ties.
          e.category.setC(kWords[pick(3)]);
          // Dates and points 1 to 4 make ties common, so the name and category tie-breaks are
          // exercised.
          e.date = static_cast<uint32_t>(1 + pick(4));
          e.points = static_cast<uint16_t>(1 + pick(4));
          e.score.setC(std::to_string(k).c_str());
        };
        for (int k = 0; k < r.keptWork[t]; k++) fill(r.work[t][k], k);
        for (int k = 0; k < r.keptMissing[t]; k++) fill(r.missing[t][k], k);
      }
    }
    // The expected result, from copies of the records.
    std::vector<MultipleStudentRecord> before(gMultipleStudents, gMultipleStudents + n);
    const std::vector<int> students =
        BubbleOrder(n, [&](int a, int b) { return RefStudentsOutOfOrder(before[a], before[b]); });

    // Sorts the students and, inside each student, the subjects and each term's work and missing
    // lists.
    SortMultipleClasses();

    for (int i = 0; i < n; i++) {
      const MultipleStudentRecord& want = before[students[i]];
      const MultipleStudentRecord& got = gMultipleStudents[i];
      // IDs are unique, so they show which record landed in each slot.
      ASSERT_EQ(Text(got.id), Text(want.id)) << "round " << round << " student " << i;
      const std::vector<int> subjects = BubbleOrder(want.subjectCount, [&](int a, int b) {
        return RefCompareNames(want.subjects[a].subject, want.subjects[b].subject) > 0;
      });
      for (int k = 0; k < want.subjectCount; k++)
        ASSERT_EQ(Text(got.subjects[k].teacher), Text(want.subjects[subjects[k]].teacher));
      for (int t = 0; t <= gNumTerms; t++) {
        const std::vector<int> work = BubbleOrder(want.keptWork[t], [&](int a, int b) {
          return RefWorkOutOfOrder(want.work[t][a], want.work[t][b], false);
        });
        for (int k = 0; k < want.keptWork[t]; k++)
          ASSERT_EQ(EntryKey(got.work[t][k]), EntryKey(want.work[t][work[k]]));
        const std::vector<int> missing = BubbleOrder(want.keptMissing[t], [&](int a, int b) {
          return RefWorkOutOfOrder(want.missing[t][a], want.missing[t][b], true);
        });
        for (int k = 0; k < want.keptMissing[t]; k++)
          ASSERT_EQ(EntryKey(got.missing[t][k]), EntryKey(want.missing[t][missing[k]]));
      }
    }
  }
}
