/*
 * Merges many class documents into one report of students across classes. AddClass collects the
 * file specs; GenerateMultipleReport then reads each file in turn into the shared class tables
 * through MergeClass. MergeStudent copies each student's grades, attendance, comments and
 * assignment lists into a merged record, which it finds or creates by the student's
 * last-name-first key. SortMultipleClasses then orders the students, each student's subjects and
 * the kept assignment entries. NewMultipleClassReport must run first, because it clears all of
 * this global state and resets the show options that merging turns on.
 */
#include "marktally/model/multiple.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/converters.h"
#include "marktally/model/document.h"
#include "marktally/model/grading.h"
#include "marktally/model/operations.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"

// Only the first gNumStudents records are in use; gMergedKeys holds each one's key at the same
// index.
MultipleStudentRecord gMultipleStudents[kMaxMultipleStudents];
int16_t gNumStudents = 0;
FileSpec gFileSpecs[kMaxMultipleFiles];
int16_t gNumFiles = 0;
int16_t gNumSubjects = 0;
int16_t gNumTerms = 0;
Str63 gSchoolName;
// Each limit flag lets its alert appear once per report; NewMultipleClassReport clears the flags.
bool gTooManyFiles = false;
bool gTooManyStudents = false;
bool gTooManySubjects = false;
bool gIncompatibleYear = false;
bool gExportMultiple = false;
// The index in gFileSpecs of the class being merged, recorded in each subject it adds; it is -1
// outside GenerateMultipleReport.
int16_t gMergingFile = -1;
uint8_t gShowAllTerms = 1;
uint8_t gShowSemester = 1;
uint8_t gShowYear = 0;
uint8_t gShowAttend = 0;
uint8_t gShowAssigns = 0;
uint8_t gShowMissing = 0;
uint8_t gShowComments = 0;
uint8_t gShowSignature = 0;
uint8_t gShowPercents = 0;
uint8_t gShowLetterGrades = 0;

namespace {

// Bits of each merged class's gReportOptions that turn on the signature and per-subject comments.
constexpr uint16_t kSignatureOption = 0x2000;
constexpr uint16_t kCommentsOption = 0x1000;

// Each merged student's name in last-name-first form, kept beside the records so that
// matching a class's student does not rework every merged name.
Str31 gMergedKeys[kMaxMultipleStudents];

// The first refusal under a flag shows the alert and later ones stay silent. The message joins a
// fixed opening with count and what.
void LimitAlert(bool& shown, const char* title, const char* count, const char* what) {
  if (shown) return;
  shown = true;
  Str255 text = PStr("The multiple class report may include no more than ");
  Append(text, PStr(count));
  Append(text, PStr(what));
  ShowModelAlert(kStopAlert, kAlertOK, PStr(title), text);
}

// Rebuilds the key from the record's current name; it must follow any change to that name.
void SetKey(int16_t merged) {
  Str255 key;
  LastNameFirst(gMultipleStudents[merged].name, key);
  gMergedKeys[merged].set(key);
}

// A linear search over the keys in use. Students whose keys match go into one record, whichever
// class they come from.
int16_t FindMergedStudent(ConstStringPtr key) {
  for (int16_t i = 0; i < gNumStudents; i++)
    if (EqualString(key, gMergedKeys[i], false, false)) return i;
  return -1;
}

// Zeroing the kept and seen counts is what empties the work lists; of each entry, only the date
// and points are reset. A subject with classFile and classSlot at -1 belongs to no class.
void ClearRecord(MultipleStudentRecord& r) {
  r.id.clear();
  r.name.clear();
  r.subjectCount = 0;
  for (MultipleSubjectRecord& sub : r.subjects) {
    sub.subject.clear();
    sub.teacher.clear();
    sub.commentsShown = 1;
    sub.classFile = sub.classSlot = -1;
    for (Str4& g : sub.grades) g.clear();
    std::fill(std::begin(sub.percents), std::end(sub.percents), kNone);
    for (Str255& c : sub.comments) c.clear();
    std::fill(std::begin(sub.absences), std::end(sub.absences), 0);
    std::fill(std::begin(sub.tardies), std::end(sub.tardies), 0);
  }
  for (int t = 0; t < kMaxTerms; t++) {
    r.keptWork[t] = r.seenWork[t] = r.keptMissing[t] = r.seenMissing[t] = 0;
    for (MultipleAssignmentEntry& e : r.work[t]) {
      e.date = 0;
      e.points = 0;
    }
    for (MultipleAssignmentEntry& e : r.missing[t]) e.points = 0;
  }
}

// Keeps the number and the letter grade PercentToGrade makes from it side by side in the same
// slot.
void StoreGrade(MultipleSubjectRecord& sub, int slot, int16_t percent) {
  sub.percents[slot] = static_cast<uint16_t>(percent);
  Str255 grade;
  PercentToGrade(percent, grade);
  sub.grades[slot].set(grade);
}

// Copies one assignment cell of student s from the current class tables. A category or footnote
// index out of range leaves that text empty.
void MakeEntry(int16_t s, int16_t t, int16_t a, MultipleAssignmentEntry& e) {
  const AssignmentRecord& column = gAssignments[t][a];
  e.date = gAssignDates[t][a];
  Str255 score;
  ScoreToString(gScores[s][t][a], score);
  e.score.set(score);
  e.subject.set(gClass.subject);
  e.name.set(column.name);
  if (column.category < kMaxCategories)
    e.category.set(gCategories[t][column.category].name);
  else
    e.category.clear();
  const uint8_t mark = gFootnotes[s][t][a];
  if (mark < kMaxFootnotes)
    e.footnote.set(gFootnoteText[mark]);
  else
    e.footnote.clear();
  e.points = column.points;
}

// Entries are filled in order, so the first kept..size-1 are free; a full list gives its
// place to the first entry with the fewest points when the new one has no fewer. The
// kept count, not a zero date, marks the free entries: an assignment without a due date
// is a real entry.
void Offer(MultipleAssignmentEntry* list, int size, uint16_t& kept, uint16_t& seen,
           const MultipleAssignmentEntry& entry) {
  // For example, with size 3, kept 3 and points 10, 5, 5, place becomes entry 1, the first entry
  // with 5. A new entry worth 5 or more replaces it; one worth 4 is only counted in seen.
  int place = kept < size ? kept : -1;
  if (place < 0) {
    place = 0;
    for (int i = 1; i < size; i++)
      if (list[i].points < list[place].points) place = i;
  }
  // seen counts every offer, kept or not, and stops at 65535.
  if (seen < 0xFFFF) seen++;
  // place is below kept only when the list is full; a free entry always takes the new one.
  if (place < kept && list[place].points > entry.points) return;
  list[place] = entry;
  kept = static_cast<uint16_t>(std::min<int>(size, kept + 1));
}

int CompareNames(ConstStringPtr a, ConstStringPtr b) { return RelString(a, b, false, false); }

// Puts items in the order of `order` (item i takes the old item order[i]) moving each
// one once, through a single spare record.
template <class T>
void Permute(T* items, const std::vector<int>& order, T& spare) {
  std::vector<char> done(order.size(), 0);
  // For example, with order {2,0,1}: spare takes item 0, item 0 takes old item 2, item 2 takes old
  // item 1, and item 1 takes spare, which is old item 0.
  for (size_t i = 0; i < order.size(); i++) {
    if (done[i] || order[i] == static_cast<int>(i)) continue;
    spare = items[i];
    size_t j = i;
    while (order[j] != static_cast<int>(i)) {
      items[j] = items[order[j]];
      done[j] = 1;
      j = static_cast<size_t>(order[j]);
    }
    items[j] = spare;
    done[j] = 1;
  }
}

// The order a bubble sort that swaps only out-of-order neighbours would give: a stable
// sort of the indexes under the same comparison.
template <class Compare>
std::vector<int> SortedOrder(int count, Compare compare) {
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(a, b) < 0; });
  return order;
}

// Lets the callers skip all moves when no item changes position.
bool InOrder(const std::vector<int>& order) {
  for (size_t i = 0; i < order.size(); i++)
    if (order[i] != static_cast<int>(i)) return false;
  return true;
}

// Sorts only the first count items; entries past count stay where they are.
template <class T, class Compare>
void SortList(T* items, int count, T& spare, Compare compare) {
  if (count < 2) return;
  const std::vector<int> order =
      SortedOrder(count, [&](int a, int b) { return compare(items[a], items[b]); });
  if (!InOrder(order)) Permute(items, order, spare);
}

}  // namespace

// Both keys are rebuilt from the names on every call.
int CompareMultipleStudents(const MultipleStudentRecord& a, const MultipleStudentRecord& b) {
  Str255 ka, kb;
  LastNameFirst(a.name, ka);
  LastNameFirst(b.name, kb);
  return CompareNames(ka, kb);
}

// Compares subject, then date (earlier first), then name, then category.
int CompareGradedWork(const MultipleAssignmentEntry& a, const MultipleAssignmentEntry& b) {
  if (int r = CompareNames(a.subject, b.subject)) return r;
  if (a.date != b.date) return a.date < b.date ? -1 : 1;
  if (int r = CompareNames(a.name, b.name)) return r;
  return CompareNames(a.category, b.category);
}

// Compares as graded work does, but with most points first in place of the date.
int CompareMissingWork(const MultipleAssignmentEntry& a, const MultipleAssignmentEntry& b) {
  if (int r = CompareNames(a.subject, b.subject)) return r;
  if (a.points != b.points) return a.points > b.points ? -1 : 1;
  if (int r = CompareNames(a.name, b.name)) return r;
  return CompareNames(a.category, b.category);
}

// Clears every record slot, not only the ones in use, and also resets the page setup and the
// current term to 0.
void NewMultipleClassReport() {
  SetDefaultPageSetup();
  gNumFiles = 0;
  gNumSubjects = 0;
  gNumStudents = 0;
  gNumTerms = 0;
  gSchoolName.clear();
  gExportMultiple = false;
  gIncompatibleYear = false;
  gTooManyFiles = false;
  gTooManySubjects = false;
  gTooManyStudents = false;
  gShowAllTerms = 1;
  gShowSemester = 1;
  gShowYear = gShowAttend = gShowAssigns = gShowMissing = gShowComments = 0;
  gShowSignature = gShowPercents = gShowLetterGrades = 0;
  gCurrentTerm = 0;
  for (int i = 0; i < kMaxMultipleStudents; i++) {
    ClearRecord(gMultipleStudents[i]);
    gMergedKeys[i].clear();
  }
  for (FileSpec& f : gFileSpecs) f = FileSpec{};
}

// Files past kMaxMultipleFiles are dropped, with one alert per report.
void AddClass(const FileSpec& file) {
  if (gNumFiles < kMaxMultipleFiles) {
    gFileSpecs[gNumFiles++] = file;
    return;
  }
  LimitAlert(gTooManyFiles, "Too many classes in report", "100", " classes.");
}

// Merges in the order the classes were added, then sorts the result.
void GenerateMultipleReport() {
  for (int16_t i = 0; i < gNumFiles; i++) {
    gMergingFile = i;
    MergeClass(gFileSpecs[i]);
  }
  gMergingFile = -1;
  SortMultipleClasses();
}

bool ReadReportClass(const FileSpec& file) {
  // OpenFile opens gFileSpec, so the report's file becomes the current document's spec.
  gFileSpec = file;
  // Converting many old classes in a row would otherwise stop at a note for each one.
  const bool quiet = gQuietConversions;
  gQuietConversions = true;
  FileRef ref = kNoFile;
  // A failed open skips ReadDocument; gQuietConversions is restored either way.
  const bool read = OpenFile(ref) && ReadDocument(ref);
  gQuietConversions = quiet;
  // The tables now hold a class that this window will never save.
  SetChanged(0);
  if (read) MakeClassCurrent();
  return read;
}

bool MergeClass(const FileSpec& file) {
  if (!ReadReportClass(file)) return false;
  const int16_t lastTerm = static_cast<int16_t>(LastTermIndex());
  // The first merged class sets gNumTerms, and every later class must have the same last term
  // index. For example, a class ending at index 3 after one ending at 5 is left out, with one
  // alert per report.
  if (gNumSubjects > 0 && lastTerm != gNumTerms) {
    if (!gIncompatibleYear) {
      gIncompatibleYear = true;
      ShowModelAlert(kStopAlert, kAlertOK, PStr("Classes have different school years"),
                     PStr("Not all classes in this multiple class report have the same "
                          "number of terms in their school year. Classes with a different "
                          "school year will not be included in this report."));
    }
    return false;
  }
  gNumSubjects++;
  gNumTerms = lastTerm;
  // Follows the last class merged; MergeStudent may raise it further.
  gCurrentTerm = gClass.currentTerm;
  // These options only ever turn on: one class asking for them sets them for the whole report.
  if (!(gClass.flags & kHidePercents)) gShowPercents = 1;
  if (gClass.flags & kLetterGrades) gShowLetterGrades = 1;
  if (gReportOptions & kSignatureOption) gShowSignature = 1;
  // The school name of the last class merged wins.
  gSchoolName.set(gClass.school);
  CountScores();
  // A student a limit refuses leaves the rest of the class to be merged.
  for (int16_t s = 0; s < kMaxStudents && !gStudents[s].name.empty(); s++) MergeStudent(s);
  return true;
}

// Answers the merged index, or -1 when s is out of range or a limit refuses the student.
int16_t MergeStudent(int16_t s) {
  if (s < 0 || s >= kMaxStudents) return -1;
  const StudentRecord& student = gStudents[s];
  Str255 key;
  LastNameFirst(student.name, key);
  int16_t merged = FindMergedStudent(key);
  if (merged < 0) {
    if (gNumStudents >= kMaxMultipleStudents) {
      LimitAlert(gTooManyStudents, "Too many students in report", "500", " students.");
      return -1;
    }
    merged = gNumStudents++;
  }
  MultipleStudentRecord& record = gMultipleStudents[merged];
  if (record.subjectCount >= kMaxMultipleSubjects) {
    LimitAlert(gTooManySubjects, "Too many subjects in report", "15", " subjects.");
    return -1;
  }
  MultipleSubjectRecord& sub = record.subjects[record.subjectCount++];
  sub.commentsShown = (gReportOptions & kCommentsOption) ? 1 : 0;
  sub.subject.set(gClass.subject);
  sub.teacher.set(gClass.teacher);
  sub.classFile = gMergingFile;
  sub.classSlot = s;
  // A class that gives the student no ID leaves the one an earlier class gave: the ID
  // names the student's web page.
  if (!student.id.empty()) record.id.set(student.id);
  // The name comes from the latest class, and the key is rebuilt from it.
  record.name.set(student.name);
  SetKey(merged);

  const int16_t lastTerm = static_cast<int16_t>(LastTermIndex());
  for (int16_t t = 0; t <= lastTerm; t++) {
    const int16_t p = TermPercent(t, s);
    // gCurrentTerm rises to the latest term in which any student has a positive percent.
    if (p > 0 && t > static_cast<int16_t>(gCurrentTerm)) gCurrentTerm = static_cast<uint16_t>(t);
    StoreGrade(sub, t, p);
    sub.absences[t] = student.absences[t];
    sub.tardies[t] = student.tardies[t];
    // An empty comment is stored as the text "No comments", so every term shows something.
    if (gComments[s][t].empty())
      sub.comments[t].setC("No comments");
    else
      sub.comments[t].set(gComments[s][t]);
  }
  // Semester grades are stored only for years whose last term index is 3 or 5, that is, four or
  // six terms.
  if (lastTerm == 3 || lastTerm == 5) {
    StoreGrade(sub, kSemesterGrade, SemesterPercent(0, s));
    StoreGrade(sub, kSemesterGrade + 1, SemesterPercent(1, s));
  }
  StoreGrade(sub, kYearGrade, FinalPercent(s));

  for (int16_t t = 0; t <= lastTerm; t++) {
    for (int16_t a = 0; a < kMaxAssignments; a++) {
      // Only columns with at least one score and a name are listed as graded work.
      if (gNumScores[t][a] == 0) continue;
      const AssignmentRecord& column = gAssignments[t][a];
      if (column.name.empty()) continue;
      InsertStudentAssignment(s, merged, t, a);
      // Columns with zero points, extra credit, an out-of-range category or a category without
      // weight are never listed as missing.
      if (column.points == 0 || column.category == kExtraCreditCategory) continue;
      if (column.category >= kMaxCategories || gCategories[t][column.category].weight == kNone)
        continue;
      const int16_t score = ConvertSpecialScoreInTerm(gScores[s][t][a], t, a);
      // A score that ConvertSpecialScoreInTerm turns into blank or incomplete counts as missing
      // work.
      if (score == kBlank || score == kIncomplete) InsertMissingAssignment(s, merged, t, a);
    }
  }
  return merged;
}

void InsertStudentAssignment(int16_t s, int16_t merged, int16_t term, int16_t column) {
  // Only merged and term are checked; s and column are used as given.
  if (merged < 0 || merged >= kMaxMultipleStudents || term < 0 || term >= kMaxTerms) return;
  MultipleStudentRecord& r = gMultipleStudents[merged];
  MultipleAssignmentEntry entry;
  MakeEntry(s, term, column, entry);
  Offer(r.work[term], kMaxGradedWork, r.keptWork[term], r.seenWork[term], entry);
}

void InsertMissingAssignment(int16_t s, int16_t merged, int16_t term, int16_t column) {
  if (merged < 0 || merged >= kMaxMultipleStudents || term < 0 || term >= kMaxTerms) return;
  MultipleStudentRecord& r = gMultipleStudents[merged];
  MultipleAssignmentEntry entry;
  MakeEntry(s, term, column, entry);
  Offer(r.missing[term], kMaxMissingWork, r.keptMissing[term], r.seenMissing[term], entry);
}

void SortMultipleClasses() {
  // Whole records are about 100 KB: the sort orders indexes and moves each record once.
  static std::unique_ptr<MultipleStudentRecord> spare(new MultipleStudentRecord);
  // Clamped, so a count outside the table's bounds cannot index past it.
  const int n = std::clamp<int>(gNumStudents, 0, kMaxMultipleStudents);
  // The keys come from the names, whoever filled the records.
  for (int16_t i = 0; i < n; i++) SetKey(i);
  if (n >= 2) {
    const std::vector<int> order = SortedOrder(
        n, [](int a, int b) { return CompareNames(gMergedKeys[a], gMergedKeys[b]); });
    if (!InOrder(order)) {
      Permute(gMultipleStudents, order, *spare);
      // The keys move with their records, so the key at index i still belongs to student i.
      Str31 spareKey;
      Permute(gMergedKeys, order, spareKey);
    }
  }
  MultipleSubjectRecord spareSubject;
  MultipleAssignmentEntry spareEntry;
  // gNumTerms is a last term index; clamped into the tables, it covers terms 0 through lastTerm.
  const int lastTerm = std::clamp<int>(gNumTerms, 0, kMaxTerms - 1);
  for (int i = 0; i < n; i++) {
    MultipleStudentRecord& r = gMultipleStudents[i];
    // Each count is capped at its list's size before sorting.
    SortList(r.subjects, std::min<int>(r.subjectCount, kMaxMultipleSubjects), spareSubject,
             [](const MultipleSubjectRecord& a, const MultipleSubjectRecord& b) {
               return CompareNames(a.subject, b.subject);
             });
    for (int t = 0; t <= lastTerm; t++) {
      SortList(r.work[t], std::min<int>(r.keptWork[t], kMaxGradedWork), spareEntry,
               CompareGradedWork);
      SortList(r.missing[t], std::min<int>(r.keptMissing[t], kMaxMissingWork), spareEntry,
               CompareMissingWork);
    }
  }
}

int16_t NumMultipleStudents() { return gNumStudents; }
