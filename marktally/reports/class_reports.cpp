// The four class-wide reports: class grades, class summary by category, attendance
// totals by code and the attendance summary of absences and tardies.
#include <algorithm>
#include <vector>

#include "marktally/model/grading.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/pagination.h"
#include "marktally/reports/report_draw.h"
#include "marktally/reports/reports.h"

using namespace reports;

// Counts of students per letter grade for the breakdown. Each index i from 1 to 12 goes with
// gCutoffs[i - 1] and gLetterGrades[i], and index 0 takes a percent below every cutoff.
// DrawClassBreakdown zeroes it, Breakdown fills it and DrawBreakdownGrid reads it, in that order.
uint16_t gBreakdown[13] = {};

// Titles are placed left to right, and each starts no further left than one blank plus one unit
// past the right end of the one before. A long trimmed name therefore pushes later titles along
// rather than overlapping them. Example: the previous title ends at 100, a blank measures 4 and
// the title asks for 95, so it is drawn at 105 and the right end moves to 105 plus the title's
// width.
void TitleRow::At(int left, ConstStringPtr text) {
  // Widths are whole units a letter, so on paper a title may end up to half a unit past
  // its measure and a blank be half a unit wider than its own: the one unit more keeps a
  // whole blank of the row's font between two titles.
  const int x = right_ == kNone ? left : std::max(left, right_ + W(" ") + 1);
  DrawAt(x, y_, text);
  right_ = x + W(text);
}
void TitleRow::At(int left, const char* text) { At(left, Text(text)); }
// Centring only picks the wanted start; the no-overlap rule of At may still move the title right.
void TitleRow::Centred(int centre, ConstStringPtr text) { At(centre - W(text) / 2, text); }

namespace {
// A term number from the class settings, kept inside the term tables.
int16_t ClampedTerm(int v) { return static_cast<int16_t>(std::clamp(v, 0, kMaxTerms - 1)); }
}  // namespace

namespace {

// The columns that the grades report and the attendance summary show.
struct ShownColumns {
  std::vector<int> terms;
  bool semester = false;
  int currentSemester = 0;  // 0 first, 1 second
  bool year = false;
  bool pointsLayout = false;
};

// The grades report and the attendance summary both take their columns from here, so they agree on
// terms, semester and year for the same options. The points layout needs exactly one term column,
// no semester or year column, and that term's gGrading equal to 0; only then do Points and
// Possible columns appear.
ShownColumns Columns() {
  ShownColumns shown;
  const uint16_t o = gReportOptions;
  const ShownTerms terms =
      TermsShown(gClass.lastTerm, Term(), o & 0x0800, o & 0x0002, o & 0x0001);
  shown.terms = terms.terms;
  shown.semester = terms.semester;
  shown.currentSemester = terms.secondSemester ? 1 : 0;
  shown.year = terms.year;
  shown.pointsLayout =
      shown.terms.size() == 1 && !shown.semester && !shown.year && gGrading[shown.terms[0]] == 0;
  return shown;
}

// An exam column of scope 2 sits with the semester column and one of scope 3 with the year column;
// an exam weight of 0 hides both.
bool HasExam(int scope) { return gClass.examWeight > 0 && gClass.examScope == scope; }


// With scope 2, the exam shown is that of the term ending the half of the terms that holds the
// current one. A last term of 3 gives term 1 for current terms 0 and 1, and term 3 for terms 2 and
// 3; a last term of 5 gives 2 or 5. Any other case uses the last term.
int ExamTerm() {
  const int last = gClass.lastTerm, c = Term();
  if (gClass.examScope == 2) {
    if (last == 3) return c >= 2 ? 3 : 1;
    if (last == 5) return c >= 3 ? 5 : 2;
  }
  return last;
}

// Semester terms of the attendance sums.
void SemesterTerms(int& from, int& to) {
  // The arguments are fixed rather than taken from gReportOptions. Only semesterFrom and
  // semesterTo are kept, as an inclusive range of terms that DrawClassAttendance sums.
  const ShownTerms terms = TermsShown(gClass.lastTerm, Term(), false, true, false);
  from = terms.semesterFrom;
  to = terms.semesterTo;
}

// Draws the ID and Student titles that ShowsIDs and ShowsNames ask for, and returns where the
// value columns may start: 16 Z() units past the margin for IDs, then 30 more for names.
int TitleColumns(int y) {
  int x = Margin();
  if (ShowsIDs()) {
    DrawAt(x, y, "ID");
    x += 16 * Z();
  }
  if (ShowsNames()) {
    DrawAt(x, y, "Student");
    x += 30 * Z();
  }
  return x;
}

// A mean of the values that are not negative, or blank.
struct Mean {
  int64_t sum = 0;
  int64_t count = 0;
  // Negative values are left out of both sum and count, so a student without a value does not pull
  // the mean down.
  void Add(int v) {
    if (v < 0) return;
    sum += v;
    count++;
  }
  // Divide rounds half up: 905, 870 and 812 sum to 2587, and 2587 / 3 = 862.33 gives 862. The
  // result is capped at 32767 to fit int16_t; with nothing counted it is kBlank.
  int16_t Value() const {
    if (count == 0) return kBlank;
    return static_cast<int16_t>(std::min<int64_t>(
        Divide(static_cast<uint32_t>(sum), static_cast<uint32_t>(count)), 32767));
  }
};

// With no value counted, the cell stays empty instead of showing kBlank.
void DrawMean(const Mean& m, int x, int y) {
  if (m.count > 0) DrawGradePair(m.Value(), x, y);
}

// The value is in tenths, and its text ends at right, so a column of numbers lines up on the last
// digit.
void DrawValue(int32_t tenths, int right, int y) {
  Str255 text{};
  ValueToString(tenths, text);
  DrawRight(right, y, text);
}

// Writes the averages row one line below y. It walks the columns in the same order and with the
// same 12-unit steps as DrawClassGrades, so each mean sits under its column. Points and Possible
// are class totals divided by the number of students, rounded half up.
void DrawAverageGrades(const ShownColumns& shown, int y) {
  const int n = NumStudents(), z = Z();
  DrawAt(Margin(), y + Line(), "Average");
  y += Line();
  int x = AfterTitleColumns();
  if (shown.pointsLayout) {
    int64_t points = 0, possible = 0;
    for (int s = 0; s < n; s++) {
      int32_t p = 0, q = 0;
      TotalScores(static_cast<int16_t>(s), p, q);
      points += p;
      possible += q;
    }
    if (n > 0) {
      DrawValue(static_cast<int32_t>(Divide(static_cast<uint32_t>(points), n)), x + W("Poin"), y);
      DrawValue(static_cast<int32_t>(Divide(static_cast<uint32_t>(possible), n)),
                x + 10 * z + W("Possi"), y);
    }
    x += 20 * z;
  }
  // The same 6-unit gap that DrawClassGrades leaves before the first term column.
  x += 6 * z;
  for (int t : shown.terms) {
    Mean m;
    for (int s = 0; s < n; s++)
      m.Add(TermPercent(static_cast<int16_t>(t), static_cast<int16_t>(s)));
    DrawMean(m, x, y);
    x += 12 * z;
  }
  if (shown.semester) {
    // The exam column comes before the semester column, as it does in the titles.
    if (HasExam(2)) {
      Mean m;
      for (int s = 0; s < n; s++) m.Add(ExamPercent(ClampedTerm(ExamTerm()), static_cast<int16_t>(s)));
      DrawMean(m, x, y);
      x += 12 * z;
    }
    Mean m;
    for (int s = 0; s < n; s++)
      m.Add(SemesterPercent(static_cast<int16_t>(shown.currentSemester), static_cast<int16_t>(s)));
    DrawMean(m, x, y);
    x += 12 * z;
  }
  if (shown.year) {
    if (HasExam(3)) {
      Mean m;
      for (int s = 0; s < n; s++) m.Add(ExamPercent(ClampedTerm(ExamTerm()), static_cast<int16_t>(s)));
      DrawMean(m, x, y);
      x += 12 * z;
    }
    Mean m;
    for (int s = 0; s < n; s++) m.Add(FinalPercent(static_cast<int16_t>(s)));
    DrawMean(m, x, y);
  }
}

// Draws one page of the grades table for students numbered first to last, counting from 1. It
// draws the title row eight lines below the margin, a rule, a row per student and a second rule,
// then the averages on the page that reaches the last student. The column sections here, in the
// rows and in DrawAverageGrades must keep the same order and widths.
void DrawClassGrades(int first, int last) {
  const ShownColumns shown = Columns();
  const int z = Z(), l = Line(), m = Margin();
  int y = m + 8 * l;
  int x = TitleColumns(y);
  // Student rows start their values here; the title pass below moves x on.
  const int titleEnd = x;
  TitleRow titles(y);
  if (shown.pointsLayout) {
    titles.At(x, "Points");
    titles.At(x + 10 * z, "Possible");
    x += 20 * z;
  }
  x += 6 * z;
  Str255 cut{};
  for (int t : shown.terms) {
    // Term names are trimmed to a 12-unit column, so a long name ends in an ellipsis.
    TrimString(gTermNames[t], cut, static_cast<uint16_t>(12 * z));
    titles.Centred(x - 8, cut);
    x += 12 * z;
  }
  if (shown.semester) {
    if (HasExam(2)) {
      titles.Centred(x - 8, Text("Final Exam"));
      x += 12 * z;
    }
    titles.At(x - W("1st Sem"), shown.currentSemester ? "2nd Semester" : "1st Semester");
    x += 12 * z;
  }
  if (shown.year) {
    if (HasExam(3)) {
      titles.Centred(x - 8, Text("Final Exam"));
      x += 12 * z;
    }
    titles.At(x - W("Yea "), "Year");
    x += 12 * z;
  }
  // x is now one 12-unit step past the last column's start, so the rule ends 28 past that start.
  const int right = x + 28 - 12 * z;
  Rule(m, right, y + 3);
  const int n = NumStudents();
  for (int s = 0; s < n; s++) {
    // Only the students of this page are drawn. Example: with 40 rows a page, page 1 gives first
    // 41 and last 80, so students at indexes 0 to 39 are skipped.
    if (s + 1 < first || s + 1 > last) continue;
    y += l;
    DrawName(static_cast<int16_t>(s), y);
    int cx = titleEnd;
    if (shown.pointsLayout) {
      int32_t points = 0, possible = 0;
      TotalScores(static_cast<int16_t>(s), points, possible);
      DrawValue(points, cx + W("Poin"), y);
      DrawValue(possible, cx + 10 * z + W("Possi"), y);
      cx += 20 * z;
    }
    cx += 6 * z;
    for (int t : shown.terms) {
      DrawGradePair(TermPercent(static_cast<int16_t>(t), static_cast<int16_t>(s)), cx, y);
      cx += 12 * z;
    }
    if (shown.semester) {
      if (HasExam(2)) {
        DrawGradePair(ExamPercent(ClampedTerm(ExamTerm()), static_cast<int16_t>(s)), cx, y, false);
        cx += 12 * z;
      }
      DrawGradePair(
          SemesterPercent(static_cast<int16_t>(shown.currentSemester), static_cast<int16_t>(s)),
          cx, y);
      cx += 12 * z;
    }
    if (shown.year) {
      if (HasExam(3)) {
        DrawGradePair(ExamPercent(ClampedTerm(ExamTerm()), static_cast<int16_t>(s)), cx, y, false);
        cx += 12 * z;
      }
      DrawGradePair(FinalPercent(static_cast<int16_t>(s)), cx, y);
    }
  }
  // An empty class still gets a row, saying so.
  if (n == 0) {
    y += l;
    DrawAt(m, y, "No students");
  }
  Rule(m, right, y + 3);
  // Averages appear only on the page holding the last student. With 50 students and 40 rows a
  // page, rows 1 to 40 get none and rows 41 to 80 get them.
  if (n > 0 && n <= last) DrawAverageGrades(shown, y + 3);
}

// The categories of the current term that count, numbered from 1; the exam follows
// when it weighs in the term.
std::vector<int> SummaryCategories() {
  // Categories 0 to 9 count only when they are named and their weight is not kNone. kExamCategory
  // is added after them when the exam weighs and either has scope 1, or has scope 2 in a class
  // whose last term is 1. A category's place in the list plus 1 is the number that firstCat and
  // lastCat select.
  std::vector<int> cats;
  const int t = Term();
  for (int c = 0; c < 10; c++)
    if (!gCategories[t][c].name.empty() && gCategories[t][c].weight != kNone) cats.push_back(c);
  if (gClass.examWeight > 0 &&
      (gClass.examScope == 1 || (gClass.examScope == 2 && gClass.lastTerm == 1)))
    cats.push_back(kExamCategory);
  return cats;
}

// Draws one summary page for students first to last: the current term's percent, then categories
// numbered firstCat to lastCat. inRange keeps the chosen categories, so the title row, each
// student row and the averages all use the same columns.
void DrawSummary(int first, int last, int firstCat, int lastCat) {
  const int z = Z(), l = Line(), m = Margin(), c = Term();
  int y = m + 8 * l;
  int x = TitleColumns(y) + 6 * z;
  const int valuesStart = x;
  Str255 cut{};
  TrimString(gTermNames[c], cut, static_cast<uint16_t>(12 * z));
  DrawCentred(x - 8, y, cut);
  x += 12 * z;
  const std::vector<int> cats = SummaryCategories();
  std::vector<int> inRange;
  for (size_t i = 0; i < cats.size(); i++) {
    const int number = static_cast<int>(i) + 1;
    if (number < firstCat || number > lastCat) continue;
    inRange.push_back(cats[i]);
    if (cats[i] == kExamCategory) {
      DrawCentred(x - 8, y, Text("Final Exam"));
    } else {
      TrimString(gCategories[c][cats[i]].name, cut, static_cast<uint16_t>(12 * z));
      DrawCentred(x - 8, y, cut);
    }
    x += 12 * z;
  }
  const int right = x + 28 - 12 * z;
  Rule(m, right, y + 3);
  const int n = NumStudents();
  for (int s = 0; s < n; s++) {
    if (s + 1 < first || s + 1 > last) continue;
    y += l;
    const auto st = static_cast<int16_t>(s);
    DrawName(st, y);
    int cx = valuesStart;
    // The term column comes first, and cx moves on one 12-unit step before each category.
    DrawGradePair(TermPercent(static_cast<int16_t>(c), st), cx, y);
    for (int cat : inRange) {
      cx += 12 * z;
      // The exam column shows the current term's exam percent; every other column shows CatPct.
      DrawGradePair(cat == kExamCategory ? ExamPercent(static_cast<int16_t>(c), st)
                                         : CatPct(st, static_cast<int16_t>(cat)),
                    cx, y);
    }
  }
  if (n == 0) {
    y += l;
    DrawAt(m, y, "No students");
  }
  Rule(m, right, y + 3);
  // As in the grades report, averages appear only on the page that reaches the last student.
  if (n > 0 && n <= last) {
    y += 3 + l;
    DrawAt(m, y, "Averages");
    int cx = valuesStart;
    Mean term;
    for (int s = 0; s < n; s++)
      term.Add(TermPercent(static_cast<int16_t>(c), static_cast<int16_t>(s)));
    DrawMean(term, cx, y);
    for (int cat : inRange) {
      cx += 12 * z;
      Mean mean;
      for (int s = 0; s < n; s++) {
        const auto st = static_cast<int16_t>(s);
        mean.Add(cat == kExamCategory ? ExamPercent(static_cast<int16_t>(c), st)
                                      : CatPct(st, static_cast<int16_t>(cat)));
      }
      DrawMean(mean, cx, y);
    }
  }
}

// The absence count ends just past where the Ab title starts, and the tardy count ends 6 units
// further on, under the T title.
void DrawAbsTardy(int32_t absences, int32_t tardies, int x, int y) {
  DrawValue(absences, x + W("Ab"), y);
  DrawValue(tardies, x + 6 * Z() + W("T"), y);
}

// Draws two title rows: first the term, semester and year names, then Ab and T under each. Columns
// step 12 units from AfterTitleColumns: one per term, one for the semester and one for the year.
void DrawClassAttendance(int first, int last) {
  const ShownColumns shown = Columns();
  const int z = Z(), l = Line(), m = Margin();
  int y = m + 8 * l;
  const int start = AfterTitleColumns();
  int x = start;
  Str255 cut{};
  TitleRow titles(y);
  for (int t : shown.terms) {
    TrimString(gTermNames[t], cut, static_cast<uint16_t>(12 * z));
    titles.At(x - W(cut) / 2 + W(" ") + 3 * z, cut);
    x += 12 * z;
  }
  if (shown.semester) {
    titles.At(x - W("1s "), shown.currentSemester ? "2nd Semester" : "1st Semester");
    x += 12 * z;
  }
  if (shown.year) titles.At(x + W("A  "), "Year");
  y += l;
  x = TitleColumns(y);
  const int columns =
      static_cast<int>(shown.terms.size()) + (shown.semester ? 1 : 0) + (shown.year ? 1 : 0);
  for (int k = 0; k < columns; k++) {
    DrawAt(x, y, "Ab");
    DrawAt(x + 6 * z, y, "T");
    x += 12 * z;
  }
  // The rule ends the width of "Absences " past the last column's start.
  const int right = x + W("Absences ") - 12 * z;
  Rule(m, right, y + 3);
  const int n = NumStudents();
  for (int s = 0; s < n; s++) {
    if (s + 1 < first || s + 1 > last) continue;
    y += l;
    const StudentRecord& st = gStudents[s];
    DrawName(static_cast<int16_t>(s), y);
    int cx = start;
    for (int t : shown.terms) {
      DrawAbsTardy(st.absences[t], st.tardies[t], cx, y);
      cx += 12 * z;
    }
    if (shown.semester) {
      int from = 0, to = 0;
      // The semester column adds the term counts from from to to, inclusive.
      SemesterTerms(from, to);
      int32_t a = 0, t = 0;
      for (int k = from; k <= to; k++) a += st.absences[k], t += st.tardies[k];
      DrawAbsTardy(a, t, cx, y);
      cx += 12 * z;
    }
    if (shown.year) {
      int32_t a = 0, t = 0;
      // The year sums terms 0 to lastTerm; the kMaxTerms bound keeps a larger last term from
      // reading past the counts.
      for (int k = 0; k <= gClass.lastTerm && k < kMaxTerms; k++)
        a += st.absences[k], t += st.tardies[k];
      DrawAbsTardy(a, t, cx, y);
    }
  }
  if (n == 0) {
    y += l;
    DrawAt(m, y, "No students");
  }
  Rule(m, right, y + 3);
}

// One column per attendance code that has a name, each column the width of " WWWW ", with the
// code's name ending at the column's right edge. edges records those right edges, so each
// student's current-term totals from gAttendanceTotals end under the same names.
void DrawAttendanceTotals(int first, int last) {
  const int l = Line(), m = Margin(), t = Term();
  int y = m + 8 * l;
  const int start = TitleColumns(y);
  const int step = W(" WWWW ");
  std::vector<int> edges;
  int x = start;
  for (int c = 0; c < kMaxCodes; c++) {
    if (gCodes[c].name.empty()) continue;
    x += step;
    DrawRight(x, y, gCodes[c].name);
    edges.push_back(x);
  }
  // With no named codes x is still start, and the max keeps the rule from ending left of the
  // margin.
  const int right = std::max(m, x + step - W("WWWW"));
  Rule(m, right, y + 3);
  const int n = NumStudents();
  for (int s = 0; s < n; s++) {
    if (s + 1 < first || s + 1 > last) continue;
    y += l;
    DrawName(static_cast<int16_t>(s), y);
    size_t k = 0;
    for (int c = 0; c < kMaxCodes; c++) {
      if (gCodes[c].name.empty()) continue;
      // k moves through edges in the same order and with the same skip as the title loop, so the
      // k-th value goes under the k-th named code.
      DrawRight(edges[k++], y, Number(gAttendanceTotals[s][t][c]));
    }
  }
  if (n == 0) {
    y += l;
    DrawAt(m, y, "No students");
  }
  Rule(m, right, y + 3);
}

// Where the class breakdown starts on the last page, below what that page holds.
int BreakdownTop(int first) {
  const int n = NumStudents();
  // Counts the lines used above the breakdown. A page with students uses the eight title lines
  // plus rows first to n, which is n - first + 9; an empty class uses 6; a page past every student
  // uses 5. Three more lines are left free. Example: 30 students and first 1 give k = 38, so the
  // top is 41 lines below the margin.
  const int k = n == 0 ? 6 : (first <= n ? n - first + 9 : 5);
  return (k + 3) * Line() + Margin();
}

}  // namespace

// Only the school uses the header font. The report font is set again right after it, so the later
// header lines and the tables drawn after them use the report font.
void DrawClassHeader() {
  const int l = Line(), m = Margin();
  UseHeaderFont();
  DrawAt(m, m + l, gClass.school);
  UseReportFont();
  DrawAt(m, m + 4 * l, Today());
  DrawAt(m, m + 5 * l, SubjectLine());
  DrawAt(m, m + 6 * l, gClass.teacher);
}

// Sums points and possible over categories 0 to 9 that have a weight in the current term. Extra
// credit adds to points only, so it raises the total without raising what is possible. The sums
// are kept in 64 bits and clamped to int32_t.
void TotalScores(int16_t s, int32_t& points, int32_t& possible) {
  int64_t earned = 0, out = 0;
  for (int c = 0; c < 10; c++) {
    if (gCategories[Term()][c].weight == kNone) continue;
    int32_t e = 0, p = 0;
    CategoryTotals(s, static_cast<uint16_t>(c), e, p);
    earned += e;
    out += p;
  }
  int32_t e = 0, p = 0;
  CategoryTotals(s, kExtraCreditCategory, e, p);
  earned += e;
  points = static_cast<int32_t>(std::clamp<int64_t>(earned, INT32_MIN, INT32_MAX));
  possible = static_cast<int32_t>(std::clamp<int64_t>(out, INT32_MIN, INT32_MAX));
}

int16_t CatPct(int16_t s, int16_t c) {
  int32_t points = 0, possible = 0;
  CategoryTotals(s, static_cast<uint16_t>(c), points, possible);
  if (possible <= 0) return kBlank;
  // Ten thousand times a year of points needs more than 32 bits.
  const int64_t p = static_cast<int64_t>(points) * 10000 / possible;
  // The result is in tenths of a percent, and p is hundredths cut toward zero: 35 of 40 gives
  // 8750. With class flag 0x08 it rounds to a whole percent and scales back, (8750 + 50) / 100 *
  // 10 = 880; without the flag, (8750 + 5) / 10 = 875.
  const int64_t tenths = (gClass.flags & 0x08) ? ((p + 50) / 100) * 10 : (p + 5) / 10;
  return static_cast<int16_t>(std::clamp<int64_t>(tenths, -32768, 32767));
}

// Counts one percent in gBreakdown. A value of -7 is counted as 1000, and any other negative is
// not counted. With class flag 0x08, a value whose last digit is 5 or more is raised to the next
// multiple of 10, so 875 becomes 880. Cutoffs are tried from index 12 down; the first one set and
// not above the value takes the count, and if none does, index 0 takes it.
void Breakdown(int16_t percent) {
  if (percent == -7) percent = 1000;
  if (percent < 0) return;
  int value = percent;
  if ((gClass.flags & 0x08) && value % 10 >= 5) value += 10 - value % 10;
  for (int i = 12; i >= 1; i--) {
    const uint16_t cutoff = gCutoffs[i - 1];
    if (cutoff != kNone && cutoff <= value) {
      gBreakdown[i]++;
      return;
    }
  }
  gBreakdown[0]++;
}

// Lays the counts out in columns of three rows, from the highest grade down, skipping grades
// without a cutoff; grade 0 is always shown. The j-th shown grade goes to column j / 3 + 1 and row
// j % 3 + 1, so j = 4 gives column 2, row 2. Each count ends at its column's right edge, and the
// grade's letter follows after two blanks.
void DrawBreakdownGrid(int y) {
  const int z = Z(), l = Line(), m = Margin();
  int j = 0;
  for (int i = 12; i >= 0; i--) {
    if (i >= 1 && gCutoffs[i - 1] == kNone) continue;
    const int column = j / 3 + 1, row = j % 3 + 1;
    const int right = m + column * W("99") + (column - 1) * W(" Pass   ");
    const int v = y + l + 12 * z / 10 + row * l;
    DrawRight(right, v, Number(gBreakdown[i]));
    Str255 name = Text("  ");
    Append(name, gLetterGrades[i]);
    DrawAt(right, v, name);
    j++;
  }
}

// Draws only with class flag 0x10. The counts are zeroed first because gBreakdown outlives each
// drawing, so a page drawn again would otherwise count twice.
void DrawClassBreakdown(int y) {
  if (!(gClass.flags & 0x10)) return;
  std::fill(std::begin(gBreakdown), std::end(gBreakdown), 0);
  const int n = NumStudents(), c = Term();
  for (int s = 0; s < n; s++)
    Breakdown(TermPercent(static_cast<int16_t>(c), static_cast<int16_t>(s)));
  Str255 title = Text("Breakdown by grade for ");
  Append(title, gTermNames[c]);
  AppendC(title, ":");
  DrawAt(Margin(), y + Line(), title);
  DrawBreakdownGrid(y);
}

// page counts from 0, and first is the page's first student, counting from 1. The table is skipped
// only on a page past every student, and an empty class still draws it to show No students. With
// report option 0x0008, the breakdown goes on the last page.
void DrawGradesReport(int16_t page) {
  const int k = ClassRowsPerPage(), n = NumStudents();
  const int first = k * page + 1;
  DrawClassHeader();
  if (!(n > 0 && n < first)) DrawClassGrades(first, first + k - 1);
  if ((gReportOptions & 0x0008) && page + 1 == PagesPerClass())
    DrawClassBreakdown(BreakdownTop(first));
}

// Pages run across the category blocks first, then down the student blocks. Example: 2 blocks
// across with 5 categories each and 6 pages; page 3 gives block 1 and row block 1, so categories 6
// to 10 for the second page of students. The breakdown goes only on the very last page.
void DrawSummaryReport(int16_t page) {
  const int pages = PagesPerSummary();
  const int across = std::max<int>(1, gCatsAcross), per = std::max<int>(1, gCatsPerPage);
  const int k = ClassRowsPerPage(), n = NumStudents();
  const int block = page % across;
  const int rowBlock = (page / across) % std::max(1, pages / across);
  const int first = k * rowBlock + 1;
  const int firstCat = block * per + 1;
  const int lastCat = std::min<int>(block * per + per, NumCategories());
  DrawClassHeader();
  if (first <= n || n == 0) DrawSummary(first, first + k - 1, firstCat, lastCat);
  if ((gReportOptions & 0x0008) && page == pages - 1) DrawClassBreakdown(BreakdownTop(first));
}

// A page past the last student gets only the header, unless the class is empty.
void DrawTotalsReport(int16_t page) {
  const int k = ClassRowsPerPage(), n = NumStudents(), first = k * page + 1;
  DrawClassHeader();
  if (!(n > 0 && first > n)) DrawAttendanceTotals(first, first + k - 1);
}

// As with the totals, a page past the last student gets only the header, unless the class is
// empty.
void DrawAttendReport(int16_t page) {
  const int k = ClassRowsPerPage(), n = NumStudents(), first = k * page + 1;
  DrawClassHeader();
  if (!(n > 0 && first > n)) DrawClassAttendance(first, first + k - 1);
}
