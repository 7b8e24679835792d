/*
 * Rearranges the gradebook's parallel global tables. It inserts, deletes, exchanges and sorts
 * student rows and the current term's assignment columns, and it also splits names, counts scores
 * and rescales them. A student row spans seven tables, from the record through the email address,
 * and rows move only through MoveStudentRows or the SaveStudentRow/LoadStudentRow pair, so the
 * tables stay aligned. Whenever rows move, the seating chart's indices are rewritten to follow
 * them. The Sort functions build a permutation of indices first and apply it once, while the Swap
 * functions test a single pair and exchange it.
 */
#include "operations.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "accessors.h"
#include "grading.h"
#include "marktally/common/platform.h"
#include "tables.h"
#include "textutil.h"

namespace {


// Seat values at or above kMaxStudents are left untouched by the renumbering in InsertStudent and
// DeleteStudent.
bool IsStudentIndex(uint16_t seat) { return seat < kMaxStudents; }

// ---- Student rows ------------------------------------------------------------------
void MoveStudentRows(int from, int to, int count) {
  // A count of zero or less moves nothing. This happens when s is the last slot, because
  // kMaxStudents - 1 - s is then 0.
  if (count <= 0) return;
  // memmove is used instead of memcpy because insert and delete shift overlapping ranges of one
  // table by a single row. Each table is moved by its own row size, so every table must be indexed
  // first by student.
  std::memmove(&gStudents[to], &gStudents[from], count * sizeof gStudents[0]);
  std::memmove(gScores[to], gScores[from], count * sizeof gScores[0]);
  std::memmove(gFootnotes[to], gFootnotes[from], count * sizeof gFootnotes[0]);
  std::memmove(gAttendance[to], gAttendance[from], count * sizeof gAttendance[0]);
  std::memmove(gAttendanceTotals[to], gAttendanceTotals[from],
               count * sizeof gAttendanceTotals[0]);
  std::memmove(gComments[to], gComments[from], count * sizeof gComments[0]);
  std::memmove(&gEmailAddresses[to], &gEmailAddresses[from], count * sizeof gEmailAddresses[0]);
}


// Passes each seating-chart entry by reference, so callers can renumber seats in place after rows
// move.
template <typename F>
void ForEachSeat(F f) {
  for (auto& row : gSeatingChart.seats)
    for (auto& seat : row) f(seat);
}

// Puts old row order[k] into slot k for k < n, following each cycle of the permutation
// with one spare row, and renumbers the seats to match.
void ApplyStudentOrder(const std::vector<int16_t>& order) {
  // Example with order {2,0,1}. Row 0 is saved, then row 2 moves into slot 0 and j becomes 2. Next
  // order[2]=1, so row 1 moves into slot 2 and j becomes 1. Then order[1]=0 equals k, so the saved
  // row goes to slot 1.
  const int n = static_cast<int>(order.size());
  std::vector<bool> placed(n, false);
  StudentRow spare;
  for (int k = 0; k < n; k++) {
    // Fixed points need no move. The placed flags keep a cycle from being followed again from one
    // of its later slots.
    if (placed[k] || order[k] == k) continue;
    SaveStudentRow(k, spare);
    int j = k;
    for (;;) {
      placed[j] = true;
      const int source = order[j];
      if (source == k) {
        LoadStudentRow(spare, j);
        break;
      }
      MoveStudentRows(source, j, 1);
      j = source;
    }
  }
  // newIndex inverts the permutation. For order {2,0,1} it is {1,2,0}, so a seat that held old row
  // 0 now holds 1.
  std::vector<uint16_t> newIndex(n);
  for (int k = 0; k < n; k++) newIndex[order[k]] = static_cast<uint16_t>(k);
  ForEachSeat([&](uint16_t& seat) {
    // Rows at or beyond n were not moved, so seats pointing at them stay valid as they are.
    if (seat < n) seat = newIndex[seat];
  });
}

// The sorts reach the arrangement that exchanging out-of-order neighbours until none is
// left would reach (a stable order), without moving whole rows on every exchange.
template <typename Before>
void SortStudents(Before before) {
  // The comparison receives row indices, so keys can come from the tables or from a vector built
  // beforehand. Rows are rewritten, and the document marked changed, only when the sorted order
  // differs from the identity.
  std::vector<int16_t> order(NumStudents());
  std::iota(order.begin(), order.end(), int16_t{0});
  std::stable_sort(order.begin(), order.end(), before);
  for (size_t k = 0; k < order.size(); k++) {
    if (order[k] != static_cast<int16_t>(k)) {
      ApplyStudentOrder(order);
      SetChanged(1);
      return;
    }
  }
}

// ---- Assignment columns ------------------------------------------------------------
void ClearColumn(int t, int a) {
  // Resets the column to a new, empty assignment: category 1, 100 points, no counted scores and
  // the current date-time. It blanks the score and footnote of every student slot, not just the
  // slots in use.
  gAssignments[t][a].name.clear();
  gAssignments[t][a].category = 1;
  gAssignments[t][a].points = 100;
  gNumScores[t][a] = 0;
  gAssignDates[t][a] = GetDateTime();
  for (int s = 0; s < kMaxStudents; s++) {
    gScores[s][t][a] = kBlank;
    gFootnotes[s][t][a] = kNoMark;
  }
}

// Moves count columns of term t from one index to another.
void MoveColumns(int t, int from, int to, int count) {
  // Shifts whole columns of term t inside each per-column table and inside every student's score
  // and footnote rows. The element sizes written here must match the declared types of these
  // tables.
  if (count <= 0) return;
  std::memmove(&gAssignments[t][to], &gAssignments[t][from], count * sizeof(AssignmentRecord));
  std::memmove(&gAssignDates[t][to], &gAssignDates[t][from], count * sizeof(uint32_t));
  std::memmove(&gNumScores[t][to], &gNumScores[t][from], count * sizeof(uint16_t));
  for (int s = 0; s < kMaxStudents; s++) {
    std::memmove(&gScores[s][t][to], &gScores[s][t][from], count * sizeof(int16_t));
    std::memmove(&gFootnotes[s][t][to], &gFootnotes[s][t][from], count * sizeof(uint8_t));
  }
}

template <typename T>
void Permute(T* items, const std::vector<int16_t>& order) {
  // The elements are copied aside first so that items[k] can take copy[order[k]] without reading a
  // slot already overwritten. order may hold at most kMaxAssignments indices, each below
  // order.size().
  T copy[kMaxAssignments];
  std::copy(items, items + order.size(), copy);
  for (size_t k = 0; k < order.size(); k++) items[k] = copy[order[k]];
}

void ApplyColumnOrder(int t, const std::vector<int16_t>& order) {
  // The same permutation is applied to every per-column table of term t and to all student slots,
  // so scores stay with their assignment.
  Permute(gAssignments[t], order);
  Permute(gAssignDates[t], order);
  Permute(gNumScores[t], order);
  for (int s = 0; s < kMaxStudents; s++) {
    Permute(gScores[s][t], order);
    Permute(gFootnotes[s][t], order);
  }
}

// Returns one past the last named column, so unnamed gaps before it are included and trailing
// unnamed columns are not. With names only in columns 0 and 3 it returns 4.
int ColumnsInUse(int t) {
  for (int a = kMaxAssignments - 1; a >= 0; a--)
    if (!gAssignments[t][a].name.empty()) return a + 1;
  return 0;
}

template <typename Before>
void SortColumns(Before before) {
  const int t = CurrentTermIndex();
  std::vector<int16_t> order(ColumnsInUse(t));
  std::iota(order.begin(), order.end(), int16_t{0});
  std::stable_sort(order.begin(), order.end(), before);
  for (size_t k = 0; k < order.size(); k++) {
    if (order[k] != static_cast<int16_t>(k)) {
      ApplyColumnOrder(t, order);
      SetChanged(1);
      break;
    }
  }
  // Score counts are recomputed even when no column moved.
  CountScores();
}

// ---- Keys --------------------------------------------------------------------------
// Text keys: an empty text goes after every other, the rest in the platform's order
// without regard to case or diacritical marks.
bool TextBefore(ConstStringPtr a, ConstStringPtr b) {
  // Two empty texts are neither before the other, so stable_sort keeps their relative order.
  if (a[0] == 0) return false;
  if (b[0] == 0) return true;
  return RelString(a, b, false, false) < 0;
}

// Compares the last-name-first forms, so "Ann Lee" sorts as "Lee, Ann".
bool NameBefore(int i, int j) {
  Str255 a, b;
  LastNameFirst(gStudents[i].name, a);
  LastNameFirst(gStudents[j].name, b);
  return TextBefore(a, b);
}

// Unnamed columns go after named ones and keep their order among themselves. Named columns compare
// by their stored date-time, earlier first.
bool DateBefore(int t, int i, int j) {
  if (gAssignments[t][i].name.empty()) return false;
  if (gAssignments[t][j].name.empty()) return true;
  return gAssignDates[t][i] < gAssignDates[t][j];
}

// Categories compare as signed 16-bit values, smaller first.
bool CategoryBefore(int t, int i, int j) {
  return static_cast<int16_t>(gAssignments[t][i].category) <
         static_cast<int16_t>(gAssignments[t][j].category);
}


// Shared tail of the Swap functions. It exchanges the pair only when the caller's test found it
// out of order. swapped is only ever set here, never cleared, so it reports whether any exchange
// happened since the caller last cleared it.
void ExchangeIfBefore(bool outOfOrder, int16_t i, int16_t j, bool& swapped, bool students) {
  if (!outOfOrder) return;
  if (students) ExchangeStudents(i, j);
  else ExchangeAssignments(i, j);
  swapped = true;
  SetChanged(1);
}

}  // namespace

// Opens a row at s by shifting rows s through kMaxStudents-2 down one slot, so the last row's
// contents are dropped.
void InsertStudent(int16_t s) {
  if (!ValidStudent(s)) return;
  MoveStudentRows(s, s + 1, kMaxStudents - 1 - s);
  // Seats pointing at s or any later row move down one along with their rows.
  ForEachSeat([s](uint16_t& seat) {
    if (!IsStudentIndex(seat) || seat < s) return;
    // The last row falls off the table; its seat must not point past it.
    seat = seat == kMaxStudents - 1 ? kNone : static_cast<uint16_t>(seat + 1);
  });
  // After NewStudent resets row s, its attendance totals for every term and code are zeroed here
  // as well.
  NewStudent(s);
  std::fill_n(&gAttendanceTotals[s][0][0], kMaxTerms * kMaxCodes, 0);
}

// Shifting the later rows up leaves the last slot holding a copy of the previous last row, and it
// is reset below.
void DeleteStudent(int16_t s) {
  if (!ValidStudent(s)) return;
  MoveStudentRows(s + 1, s, kMaxStudents - 1 - s);
  // The deleted student's seat becomes kNone, and seats of later students follow their rows up by
  // one.
  ForEachSeat([s](uint16_t& seat) {
    if (!IsStudentIndex(seat)) return;
    if (seat == s) seat = kNone;
    else if (seat > s) seat--;
  });
  NewStudent(kMaxStudents - 1);
  std::fill_n(&gAttendanceTotals[kMaxStudents - 1][0][0], kMaxTerms * kMaxCodes, 0);
}

// Opens a blank column in the current term. The last column's data falls off the end.
void InsertAssignment(int16_t column) {
  if (!ValidColumn(column)) return;
  const int t = CurrentTermIndex();
  MoveColumns(t, column, column + 1, kMaxAssignments - 1 - column);
  ClearColumn(t, column);
}

// Later columns shift left over the deleted one, and the freed last column is blanked.
void DeleteAssignment(int16_t column) {
  if (!ValidColumn(column)) return;
  const int t = CurrentTermIndex();
  MoveColumns(t, column + 1, column, kMaxAssignments - 1 - column);
  ClearColumn(t, kMaxAssignments - 1);
}

void SortByID() {
  SortStudents([](int16_t i, int16_t j) { return TextBefore(gStudents[i].id, gStudents[j].id); });
}

// Last-name-first keys are built once per sort rather than inside each comparison.
void SortByName() {
  std::vector<Str255> keys(NumStudents());
  for (size_t s = 0; s < keys.size(); s++) LastNameFirst(gStudents[s].name, keys[s]);
  SortStudents([&keys](int16_t i, int16_t j) { return TextBefore(keys[i], keys[j]); });
}

// Percents are computed once per student for the current term. Higher percents go first, and ties
// keep their order.
void SortByGrade() {
  const int16_t t = static_cast<int16_t>(CurrentTermIndex());
  std::vector<int16_t> keys(NumStudents());
  for (size_t s = 0; s < keys.size(); s++) keys[s] = TermPercent(t, static_cast<int16_t>(s));
  SortStudents([&keys](int16_t i, int16_t j) { return keys[i] > keys[j]; });
}

void SortByDate() {
  const int t = CurrentTermIndex();
  SortColumns([t](int16_t i, int16_t j) { return DateBefore(t, i, j); });
}

void SortByAssign() {
  const int t = CurrentTermIndex();
  SortColumns([t](int16_t i, int16_t j) {
    return TextBefore(gAssignments[t][i].name, gAssignments[t][j].name);
  });
}

void SortByCategory() {
  const int t = CurrentTermIndex();
  SortColumns([t](int16_t i, int16_t j) { return CategoryBefore(t, i, j); });
}

// Handles one pair within a caller's pass: students i and j are exchanged when j's ID belongs
// before i's. An invalid index does nothing.
void SwapIDs(int16_t i, int16_t j, bool& swapped) {
  if (!ValidStudent(i) || !ValidStudent(j)) return;
  ExchangeIfBefore(TextBefore(gStudents[j].id, gStudents[i].id), i, j, swapped, true);
}

void SwapStuNames(int16_t i, int16_t j, bool& swapped) {
  if (!ValidStudent(i) || !ValidStudent(j)) return;
  ExchangeIfBefore(NameBefore(j, i), i, j, swapped, true);
}

// Descending, like SortByGrade: the pair is exchanged when j has the higher current-term percent.
void SwapGrades(int16_t i, int16_t j, bool& swapped) {
  if (!ValidStudent(i) || !ValidStudent(j)) return;
  const int16_t t = static_cast<int16_t>(CurrentTermIndex());
  ExchangeIfBefore(TermPercent(t, j) > TermPercent(t, i), i, j, swapped, true);
}

// The column Swap functions act on the current term and use the same keys as the column sorts.
void SwapDates(int16_t i, int16_t j, bool& swapped) {
  if (!ValidColumn(i) || !ValidColumn(j)) return;
  ExchangeIfBefore(DateBefore(CurrentTermIndex(), j, i), i, j, swapped, false);
}

void SwapAssNames(int16_t i, int16_t j, bool& swapped) {
  if (!ValidColumn(i) || !ValidColumn(j)) return;
  const int t = CurrentTermIndex();
  ExchangeIfBefore(TextBefore(gAssignments[t][j].name, gAssignments[t][i].name), i, j, swapped,
                   false);
}

void SwapCategories(int16_t i, int16_t j, bool& swapped) {
  if (!ValidColumn(i) || !ValidColumn(j)) return;
  ExchangeIfBefore(CategoryBefore(CurrentTermIndex(), j, i), i, j, swapped, false);
}

// Swaps two full rows through a spare copy: i into the spare, j over i, then the spare into j.
// Equal indices return early.
void ExchangeStudents(int16_t i, int16_t j) {
  if (!ValidStudent(i) || !ValidStudent(j) || i == j) return;
  StudentRow spare;
  SaveStudentRow(i, spare);
  MoveStudentRows(j, i, 1);
  LoadStudentRow(spare, j);
  // Every seat holding either index is switched to the other, so seats follow their students.
  ForEachSeat([i, j](uint16_t& seat) {
    if (seat == static_cast<uint16_t>(i)) seat = static_cast<uint16_t>(j);
    else if (seat == static_cast<uint16_t>(j)) seat = static_cast<uint16_t>(i);
  });
}

// Swaps two columns of the current term in every per-column table and in every student slot's
// score and footnote.
void ExchangeAssignments(int16_t i, int16_t j) {
  if (!ValidColumn(i) || !ValidColumn(j) || i == j) return;
  const int t = CurrentTermIndex();
  std::swap(gAssignments[t][i], gAssignments[t][j]);
  std::swap(gAssignDates[t][i], gAssignDates[t][j]);
  std::swap(gNumScores[t][i], gNumScores[t][j]);
  for (int s = 0; s < kMaxStudents; s++) {
    std::swap(gScores[s][t][i], gScores[s][t][j]);
    std::swap(gFootnotes[s][t][i], gFootnotes[s][t][j]);
  }
}

// Splits at the last blank: the text after it comes first, then a comma and a blank, then the text
// before it. "Mary Ann Smith" becomes "Smith, Mary Ann".
void LastNameFirst(ConstStringPtr name, Str255& out) {
  const int n = name[0];
  const unsigned char* text = name + 1;
  int blank = -1;
  bool comma = false;
  for (int i = 0; i < n; i++) {
    if (text[i] == ' ') blank = i;
    if (text[i] == ',') comma = true;
  }
  // A name that is empty, already contains a comma, or has no blank is copied unchanged.
  if (n == 0 || comma || blank < 0) {
    out.set(name);
    return;
  }
  // The rearranged text is n+1 bytes, at most 256, and the result keeps only its first 31 bytes.
  unsigned char buffer[300];
  int length = 0;
  for (int i = blank + 1; i < n; i++) buffer[length++] = text[i];
  buffer[length++] = ',';
  buffer[length++] = ' ';
  for (int i = 0; i < blank; i++) buffer[length++] = text[i];
  out.setBytes(buffer, std::min(length, 31));
}

// Keeps everything before the first comma of the last-name-first form, or the whole form when
// there is none. "Ann Lee" gives "Lee".
void GetLastName(ConstStringPtr name, Str255& out) {
  Str255 whole;
  LastNameFirst(name, whole);
  int length = 0;
  while (length < whole.length() && whole.text()[length] != ',') length++;
  out.setBytes(whole.text(), length);
}

// Keeps the text after the first comma with leading blanks skipped. When there is no comma, or
// nothing follows it, the whole form is returned, so a one-word name gives itself.
void GetFirstName(ConstStringPtr name, Str255& out) {
  Str255 whole;
  LastNameFirst(name, whole);
  const unsigned char* comma =
      static_cast<const unsigned char*>(std::memchr(whole.text(), ',', whole.length()));
  if (comma) {
    const unsigned char* end = whole.text() + whole.length();
    const unsigned char* first = comma + 1;
    while (first < end && *first == ' ') first++;
    if (first < end) {
      out.setBytes(first, end - first);
      return;
    }
  }
  out = whole;
}

// Counts non-blank scores per column over the first NumStudents rows of each term. A count is
// stored only for named columns, so unnamed columns keep their old count.
void CountScores() {
  const int n = NumStudents();
  const uint16_t current = gCurrentTerm;
  for (int t = 0; t <= LastTermIndex(); t++) {
    uint16_t counts[kMaxAssignments] = {};
    for (int s = 0; s < n; s++) {
      for (int a = 0; a < kMaxAssignments; a++) {
        if (gScores[s][t][a] != kBlank) counts[a]++;
      }
    }
    for (int a = 0; a < kMaxAssignments; a++) {
      if (!gAssignments[t][a].name.empty()) gNumScores[t][a] = counts[a];
    }
    // Each term is made current while FlushAll runs, and the caller's term is restored after the
    // loop.
    gCurrentTerm = static_cast<uint16_t>(t);
    FlushAll();
  }
  gCurrentTerm = current;
}

// Rejects a bad term or column, and an oldPoints of zero, which would divide by zero below.
void ScaleScores(int16_t term, int16_t column, uint16_t oldPoints, uint16_t newPoints) {
  if (term < 0 || term >= kMaxTerms || !ValidColumn(column) || oldPoints == 0) return;
  for (int s = 0; s < kMaxStudents; s++) {
    int16_t& score = gScores[s][term][column];
    // Zero and negative scores are left unchanged. Positive ones are rounded half up. Example: 7
    // rescaled from 10 to 25 points gives 7*2*25/10 = 35, then (35+1)/2 = 18.
    if (score <= 0) continue;
    const uint64_t scaled =
        (static_cast<uint64_t>(score) * 2 * newPoints / oldPoints + 1) / 2;
    // A score beyond the 16-bit range would read back as a negative code.
    score = static_cast<int16_t>(std::min<uint64_t>(scaled, 32767));
  }
}

// Copies row s of the same seven tables that MoveStudentRows moves, and LoadStudentRow is its
// exact inverse. A table added to one of the three must be added to all of them, or rows will come
// apart.
void SaveStudentRow(int16_t s, StudentRow& row) {
  row.record = gStudents[s];
  std::memcpy(row.scores, gScores[s], sizeof row.scores);
  std::memcpy(row.footnotes, gFootnotes[s], sizeof row.footnotes);
  std::memcpy(row.attendance, gAttendance[s], sizeof row.attendance);
  std::memcpy(row.totals, gAttendanceTotals[s], sizeof row.totals);
  std::memcpy(row.comments, gComments[s], sizeof row.comments);
  row.email = gEmailAddresses[s];
}

void LoadStudentRow(const StudentRow& row, int16_t s) {
  gStudents[s] = row.record;
  std::memcpy(gScores[s], row.scores, sizeof row.scores);
  std::memcpy(gFootnotes[s], row.footnotes, sizeof row.footnotes);
  std::memcpy(gAttendance[s], row.attendance, sizeof row.attendance);
  std::memcpy(gAttendanceTotals[s], row.totals, sizeof row.totals);
  std::memcpy(gComments[s], row.comments, sizeof row.comments);
  gEmailAddresses[s] = row.email;
}
