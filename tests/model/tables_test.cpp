// The class tables: defaults of a new class, the school year's layout, the school week,
// counts and seats.
#include <gtest/gtest.h>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/grading.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "model_fixture.h"

namespace {

class TablesTest : public ModelTest {};

// NewClassAt takes the creation moment directly, so createdTime and every assignment date below
// equal the MacDate passed in, and the current term is worked out from that same moment.
TEST_F(TablesTest, NewClassHoldsTheDefaults) {
  gClass.flags = 0xFF;  // only 0x80 survives into the next class
  NewClassAt(MacDate(2026, 10, 15, 9));
  EXPECT_EQ(gClass.lastTerm, 3);
  EXPECT_EQ(gClass.examWeight, 0);
  EXPECT_EQ(gClass.examScope, 1);
  EXPECT_EQ(gClass.school.str(), "school");
  EXPECT_EQ(gClass.subject.str(), "subject");
  EXPECT_EQ(gClass.teacher.str(), "teacher");
  EXPECT_TRUE(gClass.passwordDigest.empty());
  EXPECT_EQ(gClass.savedTime, 0u);
  EXPECT_EQ(gClass.createdTime, MacDate(2026, 10, 15, 9));
  EXPECT_EQ(gClass.reserved, 1904u);
  // 0xFF masked down to 0x80, plus the 0x30 the defaults set, gives 0xB0.
  EXPECT_EQ(gClass.flags, 0xB0);
  EXPECT_EQ(gClass.currentTerm, 0);  // mid October is in the first quarter
  EXPECT_EQ(gReportOptions, 0x10EF);
  EXPECT_EQ(gExportData.classCode.str(), "class ID");
  EXPECT_EQ(gExportData.section.str(), "01");

  // Twelve cutoffs separate the thirteen letters, both in ascending order, on the
  // tenths-of-a-percent scale that Percent returns.
  const char* letters[] = {"F", "D-", "D", "D+", "C-", "C", "C+",
                           "B-", "B", "B+", "A-", "A", "A+"};
  const uint16_t cutoffs[] = {600, 630, 670, 700, 730, 770, 800, 830, 870, 900, 930, 970};
  for (int i = 0; i < 13; i++) EXPECT_EQ(gLetterGrades[i].str(), letters[i]);
  for (int i = 0; i < 12; i++) EXPECT_EQ(gCutoffs[i], cutoffs[i]);

  // Only term 0 gets the full default category list, and term 1 stays empty (checked below). Slots
  // 10 and 11, Final Exams and Extra Credit, are filled in every term. Ungraded in slot 9 carries
  // kNone as its weight.
  EXPECT_EQ(gCategories[0][0].name.str(), "Tests");
  EXPECT_EQ(gCategories[0][0].weight, 50);
  EXPECT_EQ(gCategories[0][1].name.str(), "Homework");
  EXPECT_EQ(gCategories[0][9].name.str(), "Ungraded");
  EXPECT_EQ(gCategories[0][9].weight, kNone);
  for (int t = 0; t < kMaxTerms; t++) {
    EXPECT_EQ(gCategories[t][10].name.str(), "Final Exams");
    EXPECT_EQ(gCategories[t][10].weight, 0);
    EXPECT_EQ(gCategories[t][11].name.str(), "Extra Credit");
    EXPECT_EQ(gCategories[t][11].weight, 10);
    EXPECT_EQ(gGrading[t], 0);
    // All kMaxAssignments columns of every term start unnamed, in category 1, worth 100 points.
    for (int a = 0; a < kMaxAssignments; a++) {
      EXPECT_TRUE(gAssignments[t][a].name.empty());
      EXPECT_EQ(gAssignments[t][a].category, 1);
      EXPECT_EQ(gAssignments[t][a].points, 100);
      EXPECT_EQ(gAssignDates[t][a], MacDate(2026, 10, 15, 9));
    }
  }
  EXPECT_TRUE(gCategories[1][0].name.empty());

  // Of the eight special scores and eight codes, only the first three of each are named. The
  // unnamed ones still carry a kind (2 for specials, 1 for codes), and each unnamed code has the
  // value 10.
  const char* specials[] = {"Exc", "Abs", "Inc", "", "", "", "", ""};
  const uint16_t kinds[] = {1, 3, 3, 2, 2, 2, 2, 2};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(gSpecialScores[i].name.str(), specials[i]);
    EXPECT_EQ(gSpecialScores[i].kind, kinds[i]);
  }
  const char* codes[] = {"Ab", "Ex", "T", "", "", "", "", ""};
  const uint16_t codeKinds[] = {1, 1, 2, 1, 1, 1, 1, 1};
  const uint16_t codeValues[] = {10, 0, 10, 10, 10, 10, 10, 10};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(gCodes[i].name.str(), codes[i]);
    EXPECT_EQ(gCodes[i].kind, codeKinds[i]);
    EXPECT_EQ(gCodes[i].value, codeValues[i]);
  }
  const char* quarters[] = {"1st Quarter", "2nd Quarter", "3rd Quarter",
                            "4th Quarter", "5th Term",    "6th Term"};
  for (int t = 0; t < 6; t++) EXPECT_EQ(gTermNames[t].str(), quarters[t]);
  EXPECT_EQ(gFootnoteText[0].str(), "Late");
  EXPECT_TRUE(gFootnoteText[1].empty());
  // Index 0 is Monday and index 6 Sunday, so Monday to Friday are school days.
  const uint8_t week[] = {1, 1, 1, 1, 1, 0, 0};
  for (int i = 0; i < 7; i++) EXPECT_EQ(gSchoolWeek[i], week[i]);
  // The chart is 6 by 6 but the seats array reaches [19][19]. The far corner is checked so that
  // the whole array, not just the visible part, is shown to start at kNone.
  EXPECT_EQ(gSeatingChart.rows, 6);
  EXPECT_EQ(gSeatingChart.columns, 6);
  EXPECT_EQ(gSeatingChart.seats[19][19], kNone);
  EXPECT_EQ(gEmailData.port, 25);
  EXPECT_EQ(gAttendGrade.flags, 0);

  // The first and last of the 250 student slots stand for all of them. Indexes 11, 149 and 359 are
  // the last entries of their tables, so a fill that stops short would show here.
  for (int s : {0, 249}) {
    const StudentRecord& r = gStudents[s];
    EXPECT_TRUE(r.name.empty());
    for (int t = 0; t < 6; t++) {
      EXPECT_EQ(r.termPercent[t], kNone);
      EXPECT_EQ(r.lockedPercent[t], kNone);
      EXPECT_EQ(r.semesterPercent[t], kNone);
      EXPECT_EQ(r.dropped[t][11], kFreeDropSlot);
      EXPECT_EQ(r.reserved1[t][0], kNone);
      EXPECT_EQ(r.absences[t], 0);
      EXPECT_EQ(gScores[s][t][149], kBlank);
      EXPECT_EQ(gFootnotes[s][t][0], kNoMark);
    }
    EXPECT_EQ(gAttendance[s][359], kNoMark);
  }
}

// NewClassSaveOptions keeps the class settings: school, categories, cutoffs, codes, holidays and
// mail server. Students, assignments, scores, comments, extra footnotes and seating go back to
// their defaults. The password digest and save time are cleared as for a new class.
TEST_F(TablesTest, NewClassSaveOptionsKeepsOptionsAndEmptiesTheClass) {
  gClass.school.setC("Hill School");
  gClass.passwordDigest.setC("digest");
  gClass.savedTime = 77;
  gCategories[0][3].name.setC("Labs");
  gCutoffs[0] = 550;
  gCodes[4].name.setC("Fld");
  gHolidays[10] = 1;
  gEmailData.server.setC("mail.example");
  AddStudent("Ada Lovelace", "7");
  int16_t a = AddAssignment("Quiz");
  SetScore(0, a, 90);
  gComments[0][0].setC("good");
  gFootnoteText[3].setC("Redo");
  gSeatingChart.rows = 3;
  gSeatingChart.seats[0][0] = 0;

  // The clock is moved before the call because the kept class takes a fresh createdTime and
  // current term from it.
  SetClockForTesting(MacDate(2027, 2, 1));
  NewClassSaveOptions();

  EXPECT_EQ(gClass.school.str(), "Hill School");
  EXPECT_TRUE(gClass.passwordDigest.empty());
  EXPECT_EQ(gClass.savedTime, 0u);
  EXPECT_EQ(gClass.createdTime, MacDate(2027, 2, 1));
  EXPECT_EQ(gCategories[0][3].name.str(), "Labs");
  EXPECT_EQ(gCutoffs[0], 550);
  EXPECT_EQ(gCodes[4].name.str(), "Fld");
  EXPECT_EQ(gHolidays[10], 1);
  EXPECT_EQ(gEmailData.server.str(), "mail.example");
  EXPECT_EQ(NumStudents(), 0);
  EXPECT_TRUE(gAssignments[0][a].name.empty());
  EXPECT_EQ(gScores[0][0][a], kBlank);
  EXPECT_TRUE(gComments[0][0].empty());
  EXPECT_TRUE(gFootnoteText[3].empty());
  // Footnote 0 comes back as the default "Late" rather than staying empty, so footnotes are reset
  // to their defaults, not merely cleared.
  EXPECT_EQ(gFootnoteText[0].str(), "Late");
  EXPECT_EQ(gSeatingChart.rows, 6);
  EXPECT_EQ(gSeatingChart.seats[0][0], kNone);
  EXPECT_EQ(gClass.currentTerm, 2);  // 1 February falls in the third quarter
}

// Day carries a time of day because term boundaries are not always at noon: with five terms the
// split leaves fractions of days, e.g. 24 October 21:36.
struct Day {
  int y, m, d, hh, mi, ss;
};
struct Ymd {
  int y, m, d;
};
struct TermLayoutCase {
  Ymd today;
  int lastTerm;
  std::vector<std::pair<Day, Day>> terms;
};

// Secs turns an expected Day into the same seconds count NewTermDates stores, so starts and ends
// compare exactly.
uint32_t Secs(const Day& d) { return MacDate(d.y, d.m, d.d, d.hh, d.mi, d.ss); }

TEST_F(TablesTest, NewTermDatesLaysOutTheSchoolYear) {
  // Worked out by hand from the rules: the year starts on the Tuesday after the first
  // Monday of September (of the previous year up to June), terms are 252 days / n+1
  // long with two-week breaks, and a one-term class laid out from February to July
  // takes the second half-year.
  const std::vector<TermLayoutCase> cases = {
    {{2027, 3, 10}, 0, {{{2027, 1, 25, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 3, 10}, 1, {{{2026, 9, 8, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 3, 10}, 2, {{{2026, 9, 8, 12, 0, 0}, {2026, 11, 27, 12, 0, 0}}, {{2026, 11, 30, 12, 0, 0}, {2027, 3, 5, 12, 0, 0}}, {{2027, 3, 8, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 3, 10}, 3, {{{2026, 9, 8, 12, 0, 0}, {2026, 11, 6, 12, 0, 0}}, {{2026, 11, 9, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 4, 9, 12, 0, 0}}, {{2027, 4, 12, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 3, 10}, 4, {{{2026, 9, 8, 12, 0, 0}, {2026, 10, 24, 21, 36, 0}}, {{2026, 10, 27, 21, 36, 0}, {2026, 12, 14, 7, 12, 0}}, {{2026, 12, 17, 7, 12, 0}, {2027, 2, 2, 16, 48, 0}}, {{2027, 2, 5, 16, 48, 0}, {2027, 3, 25, 2, 24, 0}}, {{2027, 3, 28, 2, 24, 0}, {2027, 5, 14, 12, 0, 0}}}},
    {{2027, 3, 10}, 5, {{{2026, 9, 8, 12, 0, 0}, {2026, 10, 16, 12, 0, 0}}, {{2026, 10, 19, 12, 0, 0}, {2026, 11, 27, 12, 0, 0}}, {{2026, 11, 30, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 3, 5, 12, 0, 0}}, {{2027, 3, 8, 12, 0, 0}, {2027, 4, 30, 12, 0, 0}}, {{2027, 5, 3, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 6, 30}, 0, {{{2027, 1, 25, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 6, 30}, 1, {{{2026, 9, 8, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 6, 30}, 2, {{{2026, 9, 8, 12, 0, 0}, {2026, 11, 27, 12, 0, 0}}, {{2026, 11, 30, 12, 0, 0}, {2027, 3, 5, 12, 0, 0}}, {{2027, 3, 8, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 6, 30}, 3, {{{2026, 9, 8, 12, 0, 0}, {2026, 11, 6, 12, 0, 0}}, {{2026, 11, 9, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 4, 9, 12, 0, 0}}, {{2027, 4, 12, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 6, 30}, 4, {{{2026, 9, 8, 12, 0, 0}, {2026, 10, 24, 21, 36, 0}}, {{2026, 10, 27, 21, 36, 0}, {2026, 12, 14, 7, 12, 0}}, {{2026, 12, 17, 7, 12, 0}, {2027, 2, 2, 16, 48, 0}}, {{2027, 2, 5, 16, 48, 0}, {2027, 3, 25, 2, 24, 0}}, {{2027, 3, 28, 2, 24, 0}, {2027, 5, 14, 12, 0, 0}}}},
    {{2027, 6, 30}, 5, {{{2026, 9, 8, 12, 0, 0}, {2026, 10, 16, 12, 0, 0}}, {{2026, 10, 19, 12, 0, 0}, {2026, 11, 27, 12, 0, 0}}, {{2026, 11, 30, 12, 0, 0}, {2027, 1, 22, 12, 0, 0}}, {{2027, 1, 25, 12, 0, 0}, {2027, 3, 5, 12, 0, 0}}, {{2027, 3, 8, 12, 0, 0}, {2027, 4, 30, 12, 0, 0}}, {{2027, 5, 3, 12, 0, 0}, {2027, 6, 11, 12, 0, 0}}}},
    {{2027, 7, 1}, 0, {{{2028, 1, 24, 12, 0, 0}, {2028, 6, 9, 12, 0, 0}}}},
    {{2027, 7, 1}, 1, {{{2027, 9, 7, 12, 0, 0}, {2028, 1, 21, 12, 0, 0}}, {{2028, 1, 24, 12, 0, 0}, {2028, 6, 9, 12, 0, 0}}}},
    {{2027, 7, 1}, 2, {{{2027, 9, 7, 12, 0, 0}, {2027, 11, 26, 12, 0, 0}}, {{2027, 11, 29, 12, 0, 0}, {2028, 3, 3, 12, 0, 0}}, {{2028, 3, 6, 12, 0, 0}, {2028, 6, 9, 12, 0, 0}}}},
    {{2027, 7, 1}, 3, {{{2027, 9, 7, 12, 0, 0}, {2027, 11, 5, 12, 0, 0}}, {{2027, 11, 8, 12, 0, 0}, {2028, 1, 21, 12, 0, 0}}, {{2028, 1, 24, 12, 0, 0}, {2028, 4, 7, 12, 0, 0}}, {{2028, 4, 10, 12, 0, 0}, {2028, 6, 9, 12, 0, 0}}}},
    {{2027, 7, 1}, 4, {{{2027, 9, 7, 12, 0, 0}, {2027, 10, 23, 21, 36, 0}}, {{2027, 10, 26, 21, 36, 0}, {2027, 12, 13, 7, 12, 0}}, {{2027, 12, 16, 7, 12, 0}, {2028, 2, 1, 16, 48, 0}}, {{2028, 2, 4, 16, 48, 0}, {2028, 3, 23, 2, 24, 0}}, {{2028, 3, 26, 2, 24, 0}, {2028, 5, 12, 12, 0, 0}}}},
    {{2027, 7, 1}, 5, {{{2027, 9, 7, 12, 0, 0}, {2027, 10, 15, 12, 0, 0}}, {{2027, 10, 18, 12, 0, 0}, {2027, 11, 26, 12, 0, 0}}, {{2027, 11, 29, 12, 0, 0}, {2028, 1, 21, 12, 0, 0}}, {{2028, 1, 24, 12, 0, 0}, {2028, 3, 3, 12, 0, 0}}, {{2028, 3, 6, 12, 0, 0}, {2028, 4, 28, 12, 0, 0}}, {{2028, 5, 1, 12, 0, 0}, {2028, 6, 9, 12, 0, 0}}}},
  };
  // Each case sets the clock to 9:00 on "today" and lays out lastTerm+1 terms. 10 March and 30
  // June 2027 give identical layouts because both fall in the year begun in September 2026, while
  // 1 July 2027 moves every date on a year. With lastTerm 3, each term ends on a Friday at noon
  // and the next starts the Monday after, e.g. 6 and 9 November 2026.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.today.y << "-" << c.today.m << "-" << c.today.d
                                    << " lastTerm " << c.lastTerm);
    SetClockForTesting(MacDate(c.today.y, c.today.m, c.today.d, 9));
    // Zeroed so that an entry NewTermDates does not write shows up as 0 rather than as leftover
    // stack contents.
    TermDatesRecord dates[kMaxTerms] = {};
    NewTermDates(static_cast<int16_t>(c.lastTerm), dates);
    for (size_t t = 0; t < c.terms.size(); t++) {
      EXPECT_EQ(dates[t].start, Secs(c.terms[t].first)) << "start of term " << t;
      EXPECT_EQ(dates[t].end, Secs(c.terms[t].second)) << "end of term " << t;
    }
  }
}

TEST_F(TablesTest, SchoolWeekMapsDaysToColumns) {
  // Term 0 of the 2026/27 year starts on Tuesday 8 September (gFirstDay 1).
  gCurrentTerm = 0;
  gFirstDay = 1;
  // Days count from the term's first day: with gFirstDay 1, day 0 is a Tuesday and day 6 the
  // following Monday.
  SetupSchoolWeek();
  EXPECT_EQ(gLastDay, 4);  // Friday
  // Tue..Fri are columns 0..3; Sat and Sun map to Monday's column 4.
  const int16_t expectColumn[] = {0, 1, 2, 3, 4, 4, 4, 5};
  // Days 4 and 5 (Saturday and Sunday) share column 4 with day 6, the Monday after, and day 7, the
  // next Tuesday, opens column 5.
  for (int d = 0; d < 8; d++) EXPECT_EQ(gDayToColumn[d], expectColumn[d]) << "day " << d;
  EXPECT_EQ(gColumnToDay[4], 6);

  // A holiday loses its column only with flag 0x04.
  gHolidays[1] = 1;
  // Without kHolidaysNoColumn, the holiday on day 1 keeps its own column, so column 1 still points
  // at day 1.
  SetupSchoolWeek();
  EXPECT_EQ(gColumnToDay[1], 1);
  gClass.flags |= kHolidaysNoColumn;
  SetupSchoolWeek();
  EXPECT_EQ(gDayToColumn[1], 1);
  EXPECT_EQ(gColumnToDay[1], 2);  // Wednesday's holiday maps to Thursday's column

  // Sunday as a school day.
  gSchoolWeek[6] = 1;
  // gLastDay moves from 4 (Friday) to 6 once Sunday counts as a school day.
  SetupSchoolWeek();
  EXPECT_EQ(gLastDay, 6);
}

TEST_F(TablesTest, SchoolWeekNeverLeavesTheAttendanceTable) {
  // Term dates from a damaged document: a term reaching past day 359, and one that
  // starts before term 0.
  gCurrentTerm = 1;
  // Days here count from term 0's start: term 1 begins on day 300 and would run to day 1000, far
  // past the 360-day attendance table. The 512-entry column tables may hold 360 only as the day
  // after the table.
  gTermDates[1].start = gTermDates[0].start + 300 * 86400u;
  gTermDates[1].end = gTermDates[0].start + 1000 * 86400u;
  SetupSchoolWeek();
  for (int c = 0; c < 512; c++) EXPECT_LE(gColumnToDay[c], 360);
  EXPECT_EQ(gColumnToDay[511], 360);  // past the last column: the day after the term
  EXPECT_EQ(gDayToColumn[0], 0);        // before the term: its first column
  EXPECT_EQ(gDayToColumn[299], 0);
  EXPECT_EQ(gDayToColumn[400], gDayToColumn[359] + 1);  // after it: past its last

  // A term starting 10 days before term 0 is clipped, so its first column begins at day 0, the
  // first day the table has.
  gTermDates[1].start = gTermDates[0].start - 10 * 86400u;
  gTermDates[1].end = gTermDates[0].start + 3 * 86400u;
  SetupSchoolWeek();
  EXPECT_EQ(gColumnToDay[0], 0);
}

// Each case fills both tables with 77 first, so any entry SetupSchoolWeek leaves unwritten would
// fail. The cases are a term wholly past the table, one starting exactly at 512, one ending before
// it starts, and one lying before term 0.
TEST_F(TablesTest, SchoolWeekOfATermOutsideTheTableOrBackwardsLeavesNothingStale) {
  gCurrentTerm = 0;
  SetupSchoolWeek();  // the tables of a normal term first
  gCurrentTerm = 1;
  struct {
    int startDay, endDay;
  } const cases[] = {{600, 700}, {512, 513}, {100, 50}, {-40, -20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startDay << ".." << c.endDay);
    // Negative day counts are multiplied as int and converted to uint32, so the addition wraps to
    // a time before term 0's start.
    gTermDates[1].start = gTermDates[0].start + static_cast<uint32_t>(c.startDay * 86400);
    gTermDates[1].end = gTermDates[0].start + static_cast<uint32_t>(c.endDay * 86400);
    std::fill(std::begin(gColumnToDay), std::end(gColumnToDay), int16_t{77});
    std::fill(std::begin(gDayToColumn), std::end(gDayToColumn), int16_t{77});
    SetupSchoolWeek();
    // No columns: every day maps to column 0, every column to no day of the table.
    for (int d = 0; d < 512; d++) ASSERT_EQ(gDayToColumn[d], 0) << d;
    for (int col = 0; col < 512; col++) ASSERT_EQ(ColumnDay(col), -1) << col;
  }
}

TEST_F(TablesTest, AccessorsKeepIndexesInsideTheTables) {
  // Out-of-range values clamp: gCurrentTerm 9 and lastTerm 40 give kMaxTerms-1, and lastTerm -3
  // gives 0, so either result can index a term table directly.
  gCurrentTerm = 9;  // as a damaged document could leave it
  gClass.lastTerm = 40;
  EXPECT_EQ(CurrentTermIndex(), kMaxTerms - 1);
  EXPECT_EQ(LastTermIndex(), kMaxTerms - 1);
  gClass.lastTerm = -3;
  EXPECT_EQ(LastTermIndex(), 0);
  gCurrentTerm = 2;
  EXPECT_EQ(CurrentTermIndex(), 2);
  // The cases bracket each bound: terms 0..5, students 0..249 and columns 0..149, with -1 and the
  // first index past each limit rejected.
  const struct {
    int index;
    bool term, student, column;
  } cases[] = {{-1, false, false, false}, {0, true, true, true},     {5, true, true, true},
               {6, false, true, true},    {149, false, true, true},  {150, false, true, false},
               {249, false, true, false}, {250, false, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ValidTerm(c.index), c.term) << c.index;
    EXPECT_EQ(ValidStudent(c.index), c.student) << c.index;
    EXPECT_EQ(ValidColumn(c.index), c.column) << c.index;
  }
  gCurrentTerm = 0;
  SetupSchoolWeek();
  EXPECT_EQ(ColumnDay(0), gColumnToDay[0]);
  EXPECT_EQ(ColumnDay(-1), -1);
  EXPECT_EQ(ColumnDay(512), -1);
  // ColumnDay also rejects an in-range column whose day lies past the attendance table. It returns
  // -1 there, just as for columns -1 and 512.
  gColumnToDay[3] = 400;  // a day past the attendance table has no cell
  EXPECT_EQ(ColumnDay(3), -1);
}

// Terms 1 to 3 all have empty category lists, so each takes term 0's categories, grading choice
// and header. Term 4, beyond the argument, stays empty.
TEST_F(TablesTest, CopyGradingOptionsFillsAChainOfEmptyTerms) {
  gCategories[0][2].name.setC("Labs");
  gCategories[0][2].drop = 2;
  gGrading[0] = 1;
  gHeader[0].setC("Welcome");
  CopyGradingOptions(3);
  for (int t = 1; t <= 3; t++) {
    EXPECT_EQ(gCategories[t][0].name.str(), "Tests");
    EXPECT_EQ(gCategories[t][2].name.str(), "Labs");
    EXPECT_EQ(gCategories[t][2].drop, 2);
    EXPECT_EQ(gGrading[t], 1);
    EXPECT_EQ(gHeader[t].str(), "Welcome");
  }
  EXPECT_EQ(gChanged, 1);
  EXPECT_TRUE(gCategories[4][0].name.empty());

  // A term that already has a category keeps its own.
  gCategories[4][5].name.setC("Own");
  gGrading[4] = 0;
  SetChanged(0);
  CopyGradingOptions(4);
  EXPECT_TRUE(gCategories[4][0].name.empty());
  EXPECT_EQ(gChanged, 0);
}

TEST_F(TablesTest, CurrentTermFollowsTheClock) {
  struct {
    Day now;
    int16_t term;
  } const cases[] = {
      {{2026, 9, 1, 9, 0, 0}, 0},     // before the year: the first term
      {{2026, 11, 6, 23, 59, 0}, 0},  // the last day of a term still belongs to it
      {{2026, 11, 7, 12, 0, 0}, 1},
      {{2027, 4, 12, 12, 0, 0}, 3},
      {{2027, 8, 1, 12, 0, 0}, 0},  // after the last term
  };
  for (const auto& c : cases) {
    // currentTerm is set to 5 before each call, so a stale value cannot match by chance. In August
    // CurrentTerm returns 0 yet leaves the stored 5 in place.
    gClass.currentTerm = 5;
    SetClockForTesting(Secs(c.now));
    EXPECT_EQ(CurrentTerm(), c.term) << c.now.y << "-" << c.now.m << "-" << c.now.d;
    if (c.now.m == 8) {
      EXPECT_EQ(gClass.currentTerm, 5);  // left alone when none matches
    }
  }
}

// NumStudents counts named slots only up to the first empty one: A, B and C in slots 0..2 plus a
// name in slot 5 give 3. Names in all 250 slots give 250.
TEST_F(TablesTest, CountsFollowTheirRules) {
  EXPECT_EQ(NumStudents(), 0);
  AddStudent("A");
  AddStudent("B");
  AddStudent("C");
  gStudents[5].name.setC("after a gap");
  EXPECT_EQ(NumStudents(), 3);
  for (int s = 0; s < kMaxStudents; s++) gStudents[s].name.setC("x");
  EXPECT_EQ(NumStudents(), 250);
  // Slots 3 onward are cleared again, leaving the three students.
  for (int s = 3; s < kMaxStudents; s++) gStudents[s].name.clear();

  EXPECT_EQ(NumCategories(), 2);  // Tests and Homework; Ungraded is not counted
  // The exam category counts once examWeight is nonzero. With examScope 2 it drops out again until
  // lastTerm is raised to 1, so the counts run 2, 3, 2, 3.
  gClass.examWeight = 200;
  EXPECT_EQ(NumCategories(), 3);
  gClass.examScope = 2;
  EXPECT_EQ(NumCategories(), 2);
  gClass.lastTerm = 1;
  EXPECT_EQ(NumCategories(), 3);

  // The second and third arguments are category and points: category 0 is Tests, 9 Ungraded and 10
  // Final Exams.
  const int16_t quiz = AddAssignment("Quiz", 0, 10);
  const int16_t exam = AddAssignment("Exam", 10, 100);
  const int16_t ungraded = AddAssignment("Survey", 9, 5);
  const int16_t unscored = AddAssignment("Later", 1, 10);
  const int16_t zero = AddAssignment("Bonus-free", 1, 0);
  EXPECT_EQ(NumAssignments(), 5);
  // No column counts while none has a score, and LastActualAssignment gives 0 in that case.
  EXPECT_EQ(NumActualAssignments(), 0);
  EXPECT_EQ(LastActualAssignment(), 0);
  SetScore(0, quiz, 80);
  SetScore(0, exam, 800);
  SetScore(0, ungraded, 50);
  SetScore(1, zero, 0);
  // The exam and the Ungraded survey do not count even when scored, and "Later" has no score at
  // all.
  EXPECT_EQ(NumActualAssignments(), 2);  // the quiz and the 0-point column
  EXPECT_EQ(LastActualAssignment(), zero);
  (void)unscored;
  SetScore(0, AddAssignment("Extra", kExtraCreditCategory, 5), 50);  // 1 and 2 left blank

  // Missing work: blank or missing specials in scored, counted columns with points; never
  // the exam or extra credit.
  SetScore(1, quiz, kBlank);
  SetScore(2, quiz, -19);  // "Abs", kind 3: not counted but missing
  // Student 0 scored the quiz. The exam, extra credit, the Ungraded survey, the unscored "Later"
  // and the zero-point column never count as missing. Students 1 and 2 each miss only the quiz.
  EXPECT_EQ(NumMissing(0), 0);
  EXPECT_EQ(NumMissing(1), 1);
  EXPECT_EQ(NumMissing(2), 1);
  // Special scores are stored as -20 plus their index, so -20 is "Exc" (index 0) and -19 is "Abs"
  // (index 1). Excused work is not missing.
  SetScore(2, quiz, -20);  // "Exc"
  EXPECT_EQ(NumMissing(2), 0);
}

// Seats are scanned a row at a time, so student 3, placed at [2][4] and [4][1], is found at row 2,
// column 4. No match, or zero rows, gives kNone for both outputs.
TEST_F(TablesTest, FindSeatSearchesRowByRow) {
  uint16_t row, column;
  FindSeat(3, row, column);
  EXPECT_EQ(row, kNone);
  EXPECT_EQ(column, kNone);
  gSeatingChart.seats[2][4] = 3;
  gSeatingChart.seats[4][1] = 3;
  FindSeat(3, row, column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 4);
  gSeatingChart.rows = 0;
  FindSeat(3, row, column);
  EXPECT_EQ(row, kNone);
  // A chart size from a damaged file never reads past the table.
  gSeatingChart.rows = 900;
  gSeatingChart.columns = 900;
  FindSeat(77, row, column);
  EXPECT_EQ(row, kNone);
}

TEST_F(TablesTest, MakeClassCurrentBringsComputedTablesUpToDate) {
  AddStudent("Ada");
  const int16_t a = AddAssignment("Quiz", 0, 10);
  gScores[0][0][a] = 90;  // stored without the count, as a document is read
  gClass.currentTerm = 9;  // beyond lastTerm: falls back to today's term
  // MakeClassCurrent recounts gNumScores from the stored scores, recomputes the term percents and
  // picks a term. The result 900 is on Percent's tenths-of-a-percent scale, so the stored 90
  // counts as 9 of the quiz's 10 points.
  MakeClassCurrent();
  EXPECT_EQ(gCurrentTerm, 0);
  EXPECT_EQ(gNumScores[0][a], 1);
  EXPECT_EQ(gStudents[0].termPercent[0], 900);
  EXPECT_EQ(gFirstDay, 1);  // term 0 starts on a Tuesday
}

}  // namespace
