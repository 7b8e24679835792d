/*
 * Reads class documents saved in older layouts into the program's global tables and brings them up
 * to the current form. Each reader pulls fixed-size blocks from a DocumentSource in the order its
 * layout stored them and copies the old records into today's structures; Convert50 hands versions
 * below 9 down to Convert46, Convert44 and Convert41. Every path then calls ConvertFormat with a
 * DocumentExtent giving how much was read, which fixes text fields and byte order and repairs
 * out-of-range values through RepairFields. Version-specific steps such as Convert47, Convert48
 * and ConvertTermNames53 follow, and NotifyConverted tells the user unless gQuietConversions is
 * set.
 */
#include "converters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "accessors.h"
#include "dates.h"
#include "grading.h"
#include "marktally/common/platform.h"
#include "tables.h"
#include "textutil.h"

// When true, NotifyConverted returns at once, so a conversion ends without an alert.
bool gQuietConversions = false;

namespace {

// Sizes of the old layouts.
constexpr int kOldStudents = 48;
// Assignment columns per term in the layouts before version 9; newer readers use kAssignments59.
constexpr int kOldAssignments = 54;
constexpr int kOldDays = 350;
// Each record is 22 bytes of name (length byte plus 21), then category at offset 22 and points at
// 24.
constexpr int kOldAssignmentSize = 26;  // name of capacity 21, category, points
constexpr int kAssignments59 = 100;
// Half of the 86400-second day that TermDatesValid and ConvertAssignDates55 count in.
constexpr uint32_t kNoon = 43200;

// Assembles a 16-bit value from two bytes in either order: bytes 0x12 0x34 give 0x3412
// little-endian and 0x1234 big-endian.
uint16_t Get16(const unsigned char* p, bool littleEndian) {
  return littleEndian ? static_cast<uint16_t>(p[0] | p[1] << 8)
                      : static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The Swap overloads pass each width to ConvertShort or ConvertLong, so SwapAll can pick the right
// one from an array's element type.
void Swap(uint16_t& v) { ConvertShort(v); }
void Swap(int16_t& v) { ConvertShort(v); }
void Swap(uint32_t& v) { ConvertLong(v); }
template <typename T, size_t N>
void SwapAll(T (&values)[N]) {
  for (auto& v : values) Swap(v);
}

// A length-prefixed text from a big-endian document: within its field, and ended by a
// NUL as the saved form would end it.
void ClampLength(unsigned char* field, int capacity) {
  // The length byte may claim more than the field holds: with field[0] = 30 and capacity 21 the
  // length becomes 21, and a NUL at field[5] then cuts it to 4.
  int length = std::min<int>(field[0], capacity);
  for (int i = 1; i <= length; i++) {
    if (field[i] == 0) {
      length = i - 1;
      break;
    }
  }
  field[0] = static_cast<unsigned char>(length);
}
void FromFileText(unsigned char* field, int capacity) { ConvertCString(field, capacity); }

// Old assignment records: the 22-byte name (as stored) into today's 48-byte field.
void CopyOldAssignment(const unsigned char* old, AssignmentRecord& a) {
  // Zeroed first so the bytes of the larger field past the 22 copied ones hold no leftover text.
  std::memset(a.name.bytes, 0, sizeof a.name.bytes);
  std::memcpy(a.name.bytes, old, 22);
  // Category and points are copied in the file's byte order; SwapNumbers turns them for big-endian
  // documents.
  std::memcpy(&a.category, old + 22, 2);
  std::memcpy(&a.points, old + 24, 2);
}

void CopyOldAssignments(const unsigned char* block, int terms, int perTerm) {
  // The block is term-major: assignment a of term t starts at (t * perTerm + a) * 26 bytes.
  for (int t = 0; t < terms; t++)
    for (int a = 0; a < perTerm; a++)
      CopyOldAssignment(block + (t * perTerm + a) * kOldAssignmentSize, gAssignments[t][a]);
}

void CopyOldScores(const unsigned char* block) {
  // The block holds kOldAssignments 2-byte scores for each student and term, student-major; only
  // the first 54 columns of each gScores row are written, the rest keep what they held.
  for (int s = 0; s < kOldStudents; s++)
    for (int t = 0; t < kMaxTerms; t++)
      std::memcpy(gScores[s][t], block + ((s * kMaxTerms + t) * kOldAssignments) * 2,
                  kOldAssignments * 2);
}

void CopyOldAttendance(const unsigned char* block) {
  for (int s = 0; s < kOldStudents; s++)
    std::memcpy(gAttendance[s], block + s * kOldDays, kOldDays);
}

// Reads count bytes into a scratch buffer.
bool ReadOld(DocumentSource& in, std::vector<unsigned char>& block, size_t count) {
  // assign resizes and zero-fills, so a short read leaves zeros rather than bytes of the last
  // block.
  block.assign(count, 0);
  return ReadBlock(in, block.data(), count);
}

// Writes the value in host order at a byte offset of the record, which lets the ConvertStudent
// functions place fields by their offsets in today's layout.
void Put16(StudentRecord& r, int offset, uint16_t value) {
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + offset, &value, 2);
}

// Copies n 16-bit words of an old record, decoding the byte order.
void CopyWords(const unsigned char* old, int from, StudentRecord& r, int to, int n, bool le) {
  // The old words are decoded as they are copied, which is why SwapNumbers swaps student records
  // only for version 12 and later.
  for (int i = 0; i < n; i++) Put16(r, to + 2 * i, Get16(old + from + 2 * i, le));
}

void CopyText(const unsigned char* old, int from, StudentRecord& r, int to, int size) {
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + to, old + from, static_cast<size_t>(size));
}

// The reserved per-term field of today's record, in 0xFF bytes (bytes of each term's 24).
void FillReserved(StudentRecord& r, int bytesPerTerm) {
  // Only the first bytesPerTerm bytes of each 24-byte slot are set: with 22, the last two bytes of
  // every slot keep their earlier contents.
  auto* base = reinterpret_cast<unsigned char*>(r.reserved1);
  for (int t = 0; t < kMaxTerms; t++) std::memset(base + 24 * t, 0xFF, bytesPerTerm);
}

// Groups of dropped-score columns: 6 groups of size bytes from the old offset (stride 22)
// to today's +60 (stride 24).
void CopyDropGroups(const unsigned char* old, int from, StudentRecord& r, int size) {
  // Group k is read from from + 22 * k and written to 60 + 24 * k, always as big-endian words.
  for (int k = 0; k < kMaxTerms; k++)
    CopyWords(old, from + 22 * k, r, 60 + 24 * k, size / 2, false);
}

// True when gClass.lastTerm is a valid index; otherwise reports kDamagedErr through DocumentError
// and returns what that returns.
bool DamagedUnlessLastTermValid() { return LastTermValid() || DocumentError(kDamagedErr); }

void ShiftTermDatesToNoon() {
  // All entries of gTermDates are shifted, not only those up to the last term.
  for (auto& d : gTermDates) {
    d.start += kNoon;
    d.end += kNoon;
  }
}

// The big-endian layouts of versions 5 to 8: every number swapped, the last term checked,
// then the fields those versions stored differently brought forward.
bool ConvertOldLayout(int16_t version) {
  // Versions 5 to 8 always stored 48 students, every term, 54 assignments and 10 categories, so
  // the extent is fixed rather than read.
  DocumentExtent extent;
  extent.version = version;
  extent.littleEndian = false;
  extent.students = kOldStudents;
  extent.terms = kMaxTerms;
  extent.assignments = kOldAssignments;
  extent.categories = 10;
  ConvertFormat(extent);
  // Checked only after ConvertFormat, because lastTerm is in the host's byte order only once
  // SwapNumbers has run.
  if (!DamagedUnlessLastTermValid()) return false;
  // Convert48 follows ConvertFormat, which kept the old attendance codes uncapped for versions up
  // to 10 so that Convert48 can still translate them.
  Convert47();
  Convert48();
  return true;
}

// The shared tail of the readers of versions 5 to 7.
bool Finish44(int16_t version) {
  if (!ConvertOldLayout(version)) return false;
  if (version == 5) {
    // Version 5 documents get names shown and IDs hidden, and a fixed set of report option bits
    // within the low byte, keeping bits 0x0800 and up.
    gClass.flags = static_cast<uint8_t>((gClass.flags & ~kShowIDs) | kShowNames);
    gReportOptions = static_cast<uint16_t>((gReportOptions & 0xFC43) | 0x00AC);
  }
  // The term dates are rebuilt here, at noon already: no shift to noon after it.
  ConvertAttendance44();
  // Runs after ConvertAttendance44 so the term names and assignment dates use the rebuilt term
  // dates.
  ConvertTermNames53();
  ConvertAssignDates55();
  ConvertSeatingChart55();
  RepairFields(false);
  NotifyConverted();
  return true;
}

// Versions 5 to 7 differ only in their student records.
bool Read44(DocumentSource& in, int16_t version, int studentSize) {
  std::vector<unsigned char> block;
  if (!ReadOld(in, block, 10)) return false;
  ConvertClass46(block.data());
  // Set after ConvertClass46, which rebuilds gReportOptions from the old flag word and would
  // otherwise clear these bits.
  if (version == 6) gReportOptions |= 0x0003;
  if (!ReadBlock(in, gCutoffs, sizeof gCutoffs)) return false;
  if (!ReadOld(in, block, static_cast<size_t>(kOldStudents * studentSize))) return false;
  for (int s = 0; s < kOldStudents; s++) {
    // A 312-byte record is the version 5 layout; version 6 and 7 records are 324 bytes.
    if (studentSize == 312)
      ConvertStudent41(block.data() + s * studentSize, gStudents[s]);
    else
      ConvertStudent44(block.data() + s * studentSize, gStudents[s]);
  }
  if (!ReadOld(in, block, kOldStudents * kMaxTerms * kOldAssignments * 2)) return false;
  CopyOldScores(block.data());
  // The block holds 11 category records, but ConvertCategories46 uses only the first 10.
  if (!ReadOld(in, block, 11 * sizeof(CategoryRecord))) return false;
  ConvertCategories46(block.data());
  if (!ReadOld(in, block, kMaxTerms * kOldAssignments * kOldAssignmentSize)) return false;
  CopyOldAssignments(block.data(), kMaxTerms, kOldAssignments);
  return Finish44(version);
}

}  // namespace

// ---- Readers ---------------------------------------------------------------------------

bool Convert59(DocumentSource& in, int16_t version, bool le) {
  // The header is read raw; AcceptClassHeader decides whether to go on and sets lastTerm, which
  // bounds every per-term read below.
  if (!ReadBlock(in, &gClass, sizeof gClass)) return false;
  int lastTerm = 0;
  if (!AcceptClassHeader(le, lastTerm)) return false;
  if (!ReadBlock(in, &gReportOptions, sizeof gReportOptions) ||
      !ReadBlock(in, gGrading, sizeof gGrading) || !ReadBlock(in, gCutoffs, sizeof gCutoffs) ||
      !ReadBlock(in, gLetterGrades, sizeof gLetterGrades) ||
      !ReadBlock(in, gCategories, sizeof gCategories) || !ReadBlock(in, gCodes, sizeof gCodes) ||
      !ReadBlock(in, gSchoolWeek, sizeof gSchoolWeek) ||
      !ReadBlock(in, gTermDates, sizeof gTermDates))
    return false;
  int n = 0;
  // n is the index of the last student stored, so n + 1 records and rows follow.
  if (!ReadLastStudent(in, le, n)) return false;
  if (!ReadBlock(in, gStudents, sizeof(StudentRecord) * (n + 1))) return false;
  std::vector<unsigned char> block;
  for (int t = 0; t <= lastTerm; t++) {
    // Each term stored here has 100 assignment records of the old 26-byte form.
    if (!ReadOld(in, block, kAssignments59 * kOldAssignmentSize)) return false;
    for (int a = 0; a < kAssignments59; a++)
      CopyOldAssignment(block.data() + a * kOldAssignmentSize, gAssignments[t][a]);
  }
  for (int s = 0; s <= n; s++)
    for (int t = 0; t <= lastTerm; t++)
      if (!ReadBlock(in, gScores[s][t], kAssignments59 * 2)) return false;
  if (!ReadBlock(in, gAttendance, sizeof gAttendance[0] * (n + 1))) return false;
  // Each later version appended its blocks after those of the one before, so the version checks
  // must stay in this order.
  if (version >= 13) {
    for (int t = 0; t <= lastTerm; t++)
      if (!ReadBlock(in, &gHeader[t], sizeof gHeader[t]) ||
          !ReadBlock(in, &gFooter[t], sizeof gFooter[t]))
        return false;
    for (int s = 0; s <= n; s++)
      if (!ReadBlock(in, gComments[s], sizeof(Str255) * (lastTerm + 1))) return false;
  }
  if (version >= 14) {
    if (!ReadBlock(in, gTermNames, sizeof gTermNames) ||
        !ReadBlock(in, gFootnoteText, sizeof gFootnoteText))
      return false;
    for (int s = 0; s <= n; s++)
      for (int t = 0; t <= lastTerm; t++)
        if (!ReadBlock(in, gFootnotes[s][t], kAssignments59)) return false;
  }
  if (version >= 15 && !ReadBlock(in, gSpecialScores, sizeof gSpecialScores)) return false;
  if (version >= 16) {
    for (int t = 0; t <= lastTerm; t++)
      if (!ReadBlock(in, gAssignDates[t], kAssignments59 * 4)) return false;
    if (!ReadBlock(in, &gSeatingChart, sizeof gSeatingChart)) return false;
  }
  if (version >= 17) {
    if (!ReadBlock(in, gHolidays, sizeof gHolidays) ||
        !ReadBlock(in, &gPageSetup, sizeof gPageSetup))
      return false;
  }
  // categories is left at DocumentExtent's default here.
  DocumentExtent extent;
  extent.version = version;
  extent.littleEndian = le;
  extent.students = n + 1;
  extent.terms = lastTerm + 1;
  extent.assignments = kAssignments59;
  ConvertFormat(extent);
  // Documents before these versions stored no term names, assignment dates or seating chart, so
  // they are built now from the converted data.
  if (version <= 13) ConvertTermNames53();
  if (version <= 15) {
    ConvertAssignDates55();
    ConvertSeatingChart55();
  }
  // Clears three report option bits in version 17 documents.
  if (version == 17) gReportOptions &= static_cast<uint16_t>(~(0x0010 | 0x0100 | 0x0200));
  NotifyConverted();
  return true;
}

bool Convert50(DocumentSource& in, int16_t version, bool le) {
  // Version 8 goes to Convert46 and versions 5 to 7 to Convert44; versions below 5 end in an error
  // through Convert41.
  if (version < 9) {
    if (version == 8) return Convert46(in, version);
    return Convert44(in, version);
  }
  std::vector<unsigned char> block;
  if (!ReadOld(in, block, 8)) return false;
  // The three words are copied in the file's byte order; ConvertFormat swaps them for big-endian
  // documents.
  std::memcpy(&gClass.lastTerm, &block[0], 2);
  std::memcpy(&gClass.examWeight, &block[2], 2);
  std::memcpy(&gClass.examScope, &block[4], 2);
  // The old flag byte already had today's layout; its 0x80 holds the weekend school days
  // that Convert48 reads, never the bit of the class open before.
  constexpr uint8_t kFromOld = kShowNames | kShowIDs | kKeptFlag;
  gClass.flags = static_cast<uint8_t>((gClass.flags & ~kFromOld) | (block[6] & kFromOld));
  if (!ReadOld(in, block, 2)) return false;
  // Only the first of the two bytes is kept, with bit 0x10 cleared; bits 0x0400 and up keep their
  // current values.
  gReportOptions = static_cast<uint16_t>((block[0] & 0xEF) | (gReportOptions & 0xFC00));
  if (!ReadBlock(in, gGrading, sizeof gGrading)) return false;
  if (version >= 11 && !ReadBlock(in, gLetterGrades, sizeof gLetterGrades)) return false;
  if (!ReadBlock(in, gCutoffs, sizeof gCutoffs)) return false;
  // Student records of this layout are 372 bytes; ConvertStudent50 decodes their words in the
  // document's byte order.
  if (!ReadOld(in, block, kOldStudents * 372)) return false;
  for (int s = 0; s < kOldStudents; s++)
    ConvertStudent50(block.data() + s * 372, gStudents[s], le);
  if (!ReadOld(in, block, kOldStudents * kMaxTerms * kOldAssignments * 2)) return false;
  CopyOldScores(block.data());
  if (!ReadBlock(in, gCategories, sizeof gCategories)) return false;
  if (!ReadOld(in, block, kMaxTerms * kOldAssignments * kOldAssignmentSize)) return false;
  CopyOldAssignments(block.data(), kMaxTerms, kOldAssignments);
  if (version >= 11 && !ReadBlock(in, gSchoolWeek, sizeof gSchoolWeek)) return false;
  if (!ReadBlock(in, gTermDates, sizeof gTermDates)) return false;
  if (version >= 11 && !ReadBlock(in, gCodes, sizeof gCodes)) return false;
  if (!ReadOld(in, block, kOldStudents * kOldDays)) return false;
  CopyOldAttendance(block.data());

  if (le) {
    // This layout does not store these fields and they are set below; cleared so ConvertFormat's
    // text conversion works on empty fields rather than on whatever they held.
    gClass.school.clear();
    gClass.subject.clear();
    gClass.teacher.clear();
  }
  DocumentExtent extent;
  extent.version = version;
  extent.littleEndian = le;
  extent.students = kOldStudents;
  extent.terms = kMaxTerms;
  extent.assignments = kOldAssignments;
  ConvertFormat(extent);
  if (!DamagedUnlessLastTermValid()) return false;
  // Compared only now that the header is in the host's byte order.
  if (gClass.examScope == 2 && gClass.lastTerm == 1) gClass.examScope = 1;

  // The school and teacher become fixed placeholder names and the subject is taken from the file
  // name without its extension.
  gClass.school.setC("school");
  gClass.teacher.setC("teacher");
  Str255 name, subject;
  GetFileName(gFileSpec, name);
  StripExtension(name, subject);
  CopyString(subject, gClass.subject);
  // Only version 9 still needs Convert47; versions 9 and 10 both need Convert48.
  if (version == 9) Convert47();
  if (version <= 10) Convert48();
  // The term dates were read from the file, not rebuilt, so unlike Finish44 they are moved to noon
  // here.
  ShiftTermDatesToNoon();
  ConvertTermNames53();
  ConvertAssignDates55();
  ConvertSeatingChart55();
  RepairFields(false);
  NotifyConverted();
  return true;
}

bool Convert46(DocumentSource& in, int16_t version) {
  std::vector<unsigned char> block;
  // The 10-byte header is five 16-bit words decoded by ConvertClass46.
  if (!ReadOld(in, block, 10)) return false;
  ConvertClass46(block.data());
  if (!ReadBlock(in, gCutoffs, sizeof gCutoffs)) return false;
  // Version 8 student records are 348 bytes.
  if (!ReadOld(in, block, kOldStudents * 348)) return false;
  for (int s = 0; s < kOldStudents; s++) ConvertStudent46(block.data() + s * 348, gStudents[s]);
  if (!ReadOld(in, block, kOldStudents * kMaxTerms * kOldAssignments * 2)) return false;
  CopyOldScores(block.data());
  if (!ReadOld(in, block, 11 * sizeof(CategoryRecord))) return false;
  ConvertCategories46(block.data());
  if (!ReadOld(in, block, kMaxTerms * kOldAssignments * kOldAssignmentSize)) return false;
  CopyOldAssignments(block.data(), kMaxTerms, kOldAssignments);
  if (!ReadBlock(in, gTermDates, sizeof gTermDates)) return false;
  if (!ReadOld(in, block, kOldStudents * kOldDays)) return false;
  CopyOldAttendance(block.data());

  if (!ConvertOldLayout(version)) return false;
  ShiftTermDatesToNoon();
  ConvertTermNames53();
  ConvertAssignDates55();
  ConvertSeatingChart55();
  RepairFields(false);
  // Called only on this path, after RepairFields has capped the attendance marks.
  UpdateAttendance();
  NotifyConverted();
  return true;
}

bool Convert44(DocumentSource& in, int16_t version) {
  if (version < 6) return Convert41(in, version);
  return Read44(in, version, 324);
}

bool Convert41(DocumentSource& in, int16_t version) {
  // Version 1 is reported as newer and versions 2 to 4 as older; neither is read.
  if (version < 5) return DocumentError(version == 1 ? kNewerVersionErr : kOlderVersionErr);
  return Read44(in, version, 312);
}

// ---- Format conversion -----------------------------------------------------------------

void ForEachTextField(const DocumentExtent& e, bool withDigest,
                      void (*f)(unsigned char* field, int capacity)) {
  const int v = e.version;
  // Each count is bounded to its table, so a negative extent visits nothing and a larger one stops
  // at the table's end.
  const int students = std::clamp(e.students, 0, kMaxStudents);
  const int terms = std::clamp(e.terms, 0, kMaxTerms);
  const int assignments = std::clamp(e.assignments, 0, kMaxAssignments);
  const int categories = std::clamp(e.categories, 0, kMaxCategories);
  if (v >= 12) {
    f(gClass.school.bytes, Str63::kCapacity);
    f(gClass.subject.bytes, Str63::kCapacity);
    f(gClass.teacher.bytes, Str31::kCapacity);
  }
  // Only when withDigest is set; ConvertFormat always passes false.
  if (withDigest) f(gClass.passwordDigest.bytes, Str17::kCapacity);
  if (v >= 18) {
    f(gExportData.classCode.bytes, Str31::kCapacity);
    f(gExportData.section.bytes, Str15::kCapacity);
    f(gExportData.account.bytes, Str63::kCapacity);
    f(gExportData.teacherID.bytes, Str15::kCapacity);
  }
  if (v >= 11)
    for (auto& l : gLetterGrades) f(l.bytes, Str4::kCapacity);
  // Categories are visited for every term, but only the first categories of each.
  for (int t = 0; t < kMaxTerms; t++)
    for (int c = 0; c < categories; c++) f(gCategories[t][c].name.bytes, Str21::kCapacity);
  // Before version 18 assignment names had room for 21 bytes.
  const int nameCapacity = v >= 18 ? Str47::kCapacity : 21;
  for (int t = 0; t < terms; t++)
    for (int a = 0; a < assignments; a++) f(gAssignments[t][a].name.bytes, nameCapacity);
  for (int s = 0; s < students; s++) {
    f(gStudents[s].id.bytes, Str15::kCapacity);
    f(gStudents[s].name.bytes, Str31::kCapacity);
  }
  if (v >= 11)
    for (auto& c : gCodes) f(c.name.bytes, Str5::kCapacity);
  if (v >= 13) {
    for (int t = 0; t < terms; t++) {
      f(gHeader[t].bytes, 255);
      f(gFooter[t].bytes, 255);
    }
    for (int s = 0; s < students; s++)
      for (int t = 0; t < terms; t++) f(gComments[s][t].bytes, 255);
  }
  if (v >= 14) {
    for (auto& name : gTermNames) f(name.bytes, Str21::kCapacity);
    for (auto& text : gFootnoteText) f(text.bytes, Str21::kCapacity);
  }
  if (v >= 15)
    for (auto& sp : gSpecialScores) f(sp.name.bytes, Str5::kCapacity);
  if (v >= 20) {
    f(gEmailData.server.bytes, 255);
    f(gEmailData.user.bytes, 255);
    f(gEmailData.password.bytes, 255);
    f(gEmailData.address.bytes, 255);
    for (int s = 0; s < students; s++) {
      f(gEmailAddresses[s].recipients.bytes, 255);
      f(gEmailAddresses[s].blindCopies.bytes, 255);
    }
  }
}

namespace {

void SwapNumbers(const DocumentExtent& e) {
  const int v = e.version;
  // The same bounds as ForEachTextField, so both work on the same part of each table.
  const int students = std::clamp(e.students, 0, kMaxStudents);
  const int terms = std::clamp(e.terms, 0, kMaxTerms);
  const int assignments = std::clamp(e.assignments, 0, kMaxAssignments);
  const int categories = std::clamp(e.categories, 0, kMaxCategories);
  Swap(gClass.lastTerm);
  Swap(gClass.examWeight);
  Swap(gClass.examScope);
  if (v >= 12) {
    Swap(gClass.savedTime);
    Swap(gClass.createdTime);
    Swap(gClass.reserved);
  }
  SwapAll(gGrading);
  SwapAll(gCutoffs);
  for (int t = 0; t < kMaxTerms; t++) {
    for (int c = 0; c < categories; c++) {
      Swap(gCategories[t][c].drop);
      Swap(gCategories[t][c].weight);
    }
  }
  for (int t = 0; t < terms; t++) {
    for (int a = 0; a < assignments; a++) {
      Swap(gAssignments[t][a].category);
      Swap(gAssignments[t][a].points);
    }
  }
  // Older student records were decoded as they were copied.
  if (v >= 12) {
    for (int s = 0; s < students; s++) {
      StudentRecord& r = gStudents[s];
      SwapAll(r.termPercent);
      for (auto& row : r.dropped) SwapAll(row);
      for (auto& row : r.reserved1) SwapAll(row);
      for (auto& row : r.reserved2) SwapAll(row);
      SwapAll(r.lockedPercent);
      SwapAll(r.absences);
      SwapAll(r.tardies);
      // Cached, and never decoded by the old readers: computed again instead.
      std::fill(std::begin(r.semesterPercent), std::end(r.semesterPercent), kNone);
      std::fill(std::begin(r.unroundedPercent), std::end(r.unroundedPercent), kNone);
    }
  }
  for (int s = 0; s < students; s++)
    for (int t = 0; t < terms; t++)
      for (int a = 0; a < assignments; a++) Swap(gScores[s][t][a]);
  if (v >= 11) {
    for (auto& c : gCodes) {
      Swap(c.reserved);
      Swap(c.kind);
      Swap(c.value);
    }
  }
  // Versions 5 to 7 keep their term dates unswapped; Finish44 rebuilds those dates through
  // ConvertAttendance44 anyway.
  if (v >= 8) {
    for (auto& d : gTermDates) {
      Swap(d.start);
      Swap(d.end);
    }
  }
  if (v >= 15) {
    for (auto& sp : gSpecialScores) {
      Swap(sp.reserved);
      Swap(sp.kind);
    }
  }
  if (v >= 16) {
    for (int t = 0; t < terms; t++)
      for (int a = 0; a < assignments; a++) Swap(gAssignDates[t][a]);
    Swap(gSeatingChart.rows);
    Swap(gSeatingChart.columns);
    for (auto& row : gSeatingChart.seats) SwapAll(row);
  }
  if (v >= 17) {
    Swap(gPageSetup.scale);
    Swap(gPageSetup.orientation);
    SwapAll(gPageSetup.values);
  }
  if (v >= 19) {
    Swap(gAttendGrade.allowed);
    Swap(gAttendGrade.penaltyPerAbsence);
  }
  if (v >= 20) Swap(gEmailData.port);
}

// Marks from limit up are "none"; without a branch and in blocks of a fixed size, so
// that the compiler turns each block into whole vectors over the large tables.
void CapMarks(uint8_t* marks, size_t count, int limit) {
  // Any mark at or above limit becomes kNoMark, whatever it was.
  const auto cap = [limit](uint8_t m) { return m >= limit ? kNoMark : m; };
  constexpr size_t kBlock = 64;
  size_t i = 0;
  // With count 150 the loop handles two blocks of 64 (128 bytes) and the last loop the 22 left
  // over.
  for (; i + kBlock <= count; i += kBlock)
    for (size_t k = 0; k < kBlock; k++) marks[i + k] = cap(marks[i + k]);
  for (; i < count; i++) marks[i] = cap(marks[i]);
}

bool TermDatesValid(int lastTerm) {
  // Every date of the year must fall on a day of the attendance table, and every term
  // must hold at least its first day.
  const uint32_t first = gTermDates[0].start;
  // Dates count seconds; a date is on the table when it is not before the first term's start and
  // its whole days since then are fewer than kMaxDays. Checking date >= first keeps the unsigned
  // subtraction from wrapping.
  auto onTable = [first](uint32_t date) {
    return date >= first && (date - first) / 86400 < static_cast<uint32_t>(kMaxDays);
  };
  // The first term's start is always day 0, so only the other dates and the order of start and end
  // can fail.
  for (int t = 0; t <= lastTerm; t++) {
    const TermDatesRecord& term = gTermDates[t];
    if (!onTable(term.start) || !onTable(term.end) || term.start > term.end) return false;
  }
  return true;
}

}  // namespace

void ConvertFormat(const DocumentExtent& extent) {
  // A little-endian document's numbers are left unswapped and only its text goes through
  // FromFileText; a big-endian one has its text lengths clamped and its numbers swapped.
  if (extent.littleEndian) {
    ForEachTextField(extent, false, FromFileText);
  } else {
    ForEachTextField(extent, false, ClampLength);
    SwapNumbers(extent);
  }
  // Before version 11 attendance bytes held codes that Convert48 translates.
  RepairFields(extent.version <= 10);
}

bool LastTermValid() { return gClass.lastTerm >= 0 && gClass.lastTerm < kMaxTerms; }

void RepairFields(bool keepOldMarks) {
  // Every field is brought into range, so a damaged or converted document cannot index past the
  // tables.
  const int lastTerm = LastTermIndex();
  // An exam weight outside 0 to 1000 is reset to 0.
  if (gClass.examWeight < 0 || gClass.examWeight > 1000) gClass.examWeight = 0;
  if (gClass.currentTerm > lastTerm) gClass.currentTerm = 0;
  // Cutoffs compare as signed percents: one above 3276.7 % would be reached by any grade.
  for (auto& c : gCutoffs)
    if (c > 32767) c = kNone;
  for (auto& term : gCategories)
    for (auto& c : term)
      if (c.drop > kMaxAssignments) c.drop = 0;
  for (auto& term : gAssignments)
    for (auto& a : term)
      if (a.category >= kMaxCategories) a.category = 1;
  if (gSeatingChart.rows < 1 || gSeatingChart.rows > kMaxSeatRows || gSeatingChart.columns < 1 ||
      gSeatingChart.columns > kMaxSeatColumns) {
    // A seating chart out of bounds in either dimension becomes 6 by 6.
    gSeatingChart.rows = 6;
    gSeatingChart.columns = 6;
  }
  for (auto& row : gSeatingChart.seats)
    for (auto& seat : row)
      if (seat >= kMaxStudents && seat < 0xFFFD) seat = kNone;
  CapMarks(&gFootnotes[0][0][0], sizeof gFootnotes, kMaxFootnotes);
  // Skipped while old attendance codes still wait for Convert48, since capping would turn them
  // into kNoMark first.
  if (!keepOldMarks) CapMarks(&gAttendance[0][0], sizeof gAttendance, kMaxCodes);
  // Invalid term dates are replaced as a whole through NewTermDates for the current number of
  // terms.
  if (!TermDatesValid(lastTerm)) NewTermDates(static_cast<int16_t>(lastTerm), gTermDates);
  if (gPageSetup.scale < 1 || gPageSetup.scale > 150) gPageSetup.scale = 100;
}

// ---- Repairs ---------------------------------------------------------------------------

void Convert47() {
  // Old weights and cutoffs were whole percents; they become tenths, so a cutoff of 90 becomes
  // 900.
  gClass.examWeight = static_cast<int16_t>(gClass.examWeight * 10);
  gClass.flags |= kLetterGrades;
  for (auto& c : gCutoffs)
    if (c > 0 && c != kNone)  // an unused cutoff stays so; one too large for tenths is dropped
      c = c > 3276 ? kNone : static_cast<uint16_t>(c * 10);
  const uint16_t current = gCurrentTerm;
  // FlushAll is run once with gCurrentTerm set to each term in turn, and the user's term is
  // restored afterwards.
  for (int t = 0; t < kMaxTerms; t++) {
    gCurrentTerm = static_cast<uint16_t>(t);
    FlushAll();
  }
  gCurrentTerm = current;
}

void Convert48() {
  // The first five days of the week become school days; days 5 and 6 follow the old kKeptFlag bit.
  for (int d = 0; d < 5; d++) gSchoolWeek[d] = 1;
  const uint8_t weekend = (gClass.flags & kKeptFlag) ? 1 : 0;
  gSchoolWeek[5] = gSchoolWeek[6] = weekend;
  for (auto& student : gAttendance) {
    for (auto& mark : student) {
      // The three old codes map to 2, 1 and 0; any other byte is left for RepairFields to cap.
      if (mark == 0xFB) mark = 2;
      else if (mark == 0xFE) mark = 1;
      else if (mark == 0xFC) mark = 0;
    }
  }
}

void ConvertAttendance44() {
  // The old attendance cannot be kept: term dates are rebuilt from lastTerm, every mark becomes
  // kNoMark and all absence and tardy counts become 0.
  NewTermDates(gClass.lastTerm, gTermDates);
  gClass.flags &= static_cast<uint8_t>(~kKeptFlag);
  gReportOptions &= static_cast<uint16_t>(~0x0040);
  for (auto& student : gAttendance) std::fill(std::begin(student), std::end(student), kNoMark);
  for (auto& s : gStudents) {
    std::fill(std::begin(s.absences), std::end(s.absences), 0);
    std::fill(std::begin(s.tardies), std::end(s.tardies), 0);
  }
}

void ConvertTermNames53() {
  gClass.currentTerm = static_cast<uint8_t>(CurrentTerm());
  const int lastTerm = LastTermIndex();
  // Each term gets the default name from the row for the document's number of terms.
  for (int t = 0; t < kMaxTerms; t++) gTermNames[t].setC(gDefaultTermNames[lastTerm][t]);
}

void ConvertAssignDates55() {
  // SetupSchoolWeek is called before gColumnToDay is read.
  SetupSchoolWeek();
  for (int t = 0; t < kMaxTerms; t++) {
    for (int c = 0; c < kMaxAssignments; c++) {
      if (gAssignments[t][c].name.empty()) continue;
      // The date is the term's start plus that many 86400-second days, widened to 64 bits for the
      // product: day 3 gives start + 259200. Columns with an empty name keep their date.
      const int64_t day = gColumnToDay[c];
      gAssignDates[t][c] = static_cast<uint32_t>(gTermDates[t].start + day * 86400);
    }
  }
}

void ConvertSeatingChart55() {
  const int students = NumStudents();
  if (students <= 0) return;
  // n is the smallest size from 3 up whose square exceeds the class: 20 students give 5 by 5, and
  // 4 students give 3 by 3. With no students the chart is left as it was.
  int n = 2;
  while (n * n <= students) n++;
  gSeatingChart.rows = static_cast<uint16_t>(n);
  gSeatingChart.columns = static_cast<uint16_t>(n);
}

// ---- Old records -----------------------------------------------------------------------

void ConvertClass46(const unsigned char* h) {
  uint16_t w[5];
  // The five words are taken low byte first: last term, one grading value for every term, exam
  // weight, exam scope and a flag word.
  for (int i = 0; i < 5; i++) w[i] = static_cast<uint16_t>(h[2 * i] | h[2 * i + 1] << 8);
  gClass.lastTerm = static_cast<int16_t>(w[0]);
  std::fill(gGrading, gGrading + kMaxTerms, w[1]);
  gClass.examWeight = static_cast<int16_t>(w[2]);
  gClass.examScope = w[3];
  const uint16_t f = w[4];
  uint8_t flags = gClass.flags & static_cast<uint8_t>(~(kShowNames | kShowIDs | kKeptFlag));
  if (f & (1 << 2)) flags |= kShowNames;
  if (f & (1 << 1)) flags |= kShowIDs;
  if (f & (1 << 12)) flags |= kKeptFlag;
  gClass.flags = flags;
  // Report option bit: the old word's bit that feeds it.
  static const int kFrom[8] = {15, 0, 3, 4, -1, 6, 13, 7};
  uint16_t options = gReportOptions & 0xFC00;
  for (int bit = 0; bit < 8; bit++)
    if (kFrom[bit] >= 0 && (f & (1 << kFrom[bit]))) options |= static_cast<uint16_t>(1 << bit);
  gReportOptions = options;
}

void ConvertCategories46(const unsigned char* block) {
  // The same ten category records are copied into every term.
  for (int t = 0; t < kMaxTerms; t++)
    for (int c = 0; c < 10; c++)
      std::memcpy(&gCategories[t][c], block + c * sizeof(CategoryRecord), sizeof(CategoryRecord));
}

void ConvertStudent41(const unsigned char* old, StudentRecord& r) {
  // The 312-byte record has no ID field; its name starts at offset 4 and its term words at 36.
  CopyText(old, 4, r, 16, 32);
  CopyWords(old, 36, r, 48, kMaxTerms, false);
  CopyDropGroups(old, 48, r, 24);
  FillReserved(r, 24);
}

void ConvertStudent44(const unsigned char* old, StudentRecord& r) {
  CopyText(old, 0, r, 0, 16);
  CopyText(old, 16, r, 16, 32);
  CopyWords(old, 48, r, 48, kMaxTerms, false);
  CopyDropGroups(old, 60, r, 24);
  FillReserved(r, 24);
}

void ConvertStudent46(const unsigned char* old, StudentRecord& r) {
  CopyText(old, 0, r, 0, 16);
  CopyText(old, 16, r, 16, 32);
  CopyWords(old, 48, r, 48, kMaxTerms, false);
  // Version 8 stores its dropped-score groups in 22 bytes, so the reserved fill also covers only
  // 22 bytes of each slot.
  CopyDropGroups(old, 60, r, 22);
  // Two further rows of one word per term move from offsets 324 and 336 to today's 492 and 504.
  CopyWords(old, 324, r, 492, kMaxTerms, false);
  CopyWords(old, 336, r, 504, kMaxTerms, false);
  FillReserved(r, 22);
}

void ConvertStudent50(const unsigned char* old, StudentRecord& r, bool le) {
  CopyText(old, 0, r, 0, 16);
  CopyText(old, 16, r, 16, 32);
  CopyWords(old, 48, r, 48, kMaxTerms, le);
  // One word per term is copied at the same offset in both layouts, in the document's byte order.
  for (int k = 0; k < kMaxTerms; k++) CopyWords(old, 84 + 24 * k, r, 84 + 24 * k, 1, le);
  CopyWords(old, 348, r, 492, kMaxTerms, le);
  CopyWords(old, 360, r, 504, kMaxTerms, le);
  FillReserved(r, 24);
}

void NotifyConverted() {
  if (gQuietConversions) return;
  ShowModelAlert(kNoteAlert, kAlertOK, PStr("Class has been converted"),
                 PStr("This class was saved with an earlier version of Marktally. It has "
                      "been converted to work with this version."));
}
