/*
 * Formats and parses calendar dates held as unsigned 32-bit seconds, and derives attendance
 * tallies from the document's term dates, holidays and school week. SetupDateFormat fills the
 * shared order and separator globals from the region settings; every formatter and StringToSeconds
 * read them, so it should run before them. Day indexes count whole days from the first term's
 * start. MarkSchoolDays and TermDayRange turn those indexes into per-term ranges of school days,
 * which UpdateAttendance sums into student records and ComputeAttendanceTotals counts per code.
 */
#include "dates.h"

#include "accessors.h"
#include "marktally/common/platform.h"
#include "tables.h"
#include "textutil.h"

// Short date order used by SecondsToString, SecondsToShortString and StringToSeconds: 0
// month/day/year, 1 day/month/year, 2 year/month/day. It stays 0 unless SetupDateFormat finds a
// region.
uint16_t gSDateFormat = 0;
// Long date order for DateToString: 0 gives "Month D, Y", 1 gives "D Month Y", 2 gives "Y Month
// D".
uint16_t gLDateFormat = 0;
// Length-prefixed one-byte string placed between short date fields. It is '/' until
// SetupDateFormat installs the region's separator.
Str1 gSeparator = {{1, '/'}};

// Indexed by month minus one in DateToString.
const char* const gMonths[12] = {"January", "February", "March",     "April",
                                 "May",     "June",     "July",      "August",
                                 "September", "October", "November", "December"};
const char* const gShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const gDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};

namespace {

// Seconds in one day. Day indexes and MonthOfDay step by this fixed amount.
constexpr uint32_t kDay = 86400;

// Writes plain decimal with no padding, so 5 stays "5" and not "05".
void AppendNumber(Str255& text, long value) {
  AppendC(text, std::to_string(value).c_str());
}

void AppendSeparator(Str255& text) { Append(text, gSeparator); }

// Monday 0 .. Sunday 6 from the calendar's Sunday 1 .. Saturday 7.
int MondayFirst(int16_t dayOfWeek) { return (dayOfWeek + 5) % 7; }

// Gives the Monday-first weekday of a time. A Sunday (calendar 1) gives (1 + 5) % 7 = 6, and a
// Monday (2) gives 0.
int WeekdayOfSeconds(uint32_t seconds) {
  DateTimeRec d;
  SecondsToDate(seconds, d);
  return MondayFirst(d.dayOfWeek);
}


// Day indexes of a term, cut to the attendance table. Term dates come from the
// document, so a term may lie partly or wholly outside the 360 days (first > last).
void TermDayRange(int term, int& first, int& last) {
  // Truncated as the attendance columns are, so that grid and tallies agree.
  auto dayIndex = [](uint32_t seconds) {
    // Day 0 is the first term's start. A term starting 3 days and 10 hours after it gets index 3.
    return (static_cast<int64_t>(seconds) - gTermDates[0].start) / kDay;
  };
  int64_t d0 = dayIndex(gTermDates[term].start);
  int64_t d1 = dayIndex(gTermDates[term].end);
  // Only the near ends are clamped. A term wholly outside the table keeps first > last, so the
  // callers' day loops run zero times, and any loop that does run stays within 0..kMaxDays-1.
  if (d0 < 0) d0 = 0;
  if (d1 > kMaxDays - 1) d1 = kMaxDays - 1;
  first = static_cast<int>(d0);
  last = static_cast<int>(d1);
}

// Which day indexes are school days: not a holiday and on a school weekday, the
// weekday taken from the calendar date of the day.
void MarkSchoolDays(bool schoolDay[kMaxDays]) {
  // Days are consecutive, so day d falls on weekday (weekday0 + d) % 7. With a Wednesday start
  // (2), day 5 is (2 + 5) % 7 = 0, a Monday.
  const int weekday0 = WeekdayOfSeconds(gTermDates[0].start);
  for (int d = 0; d < kMaxDays; d++) {
    // A holiday entry of 1 excludes the day. gSchoolWeek is indexed Monday-first, matching
    // MondayFirst.
    schoolDay[d] = gHolidays[d] != 1 && gSchoolWeek[(weekday0 + d) % 7] == 1;
  }
}

// Returns the calendar month (1..12) of a day index, counted from the first term's start.
int MonthOfDay(int day) {
  DateTimeRec d;
  SecondsToDate(gTermDates[0].start + static_cast<uint32_t>(day) * kDay, d);
  return d.month;
}

}  // namespace

// If the region has no format, the previous globals are left as they are. Any region order other
// than 0 or 1 collapses to 2, the year-first order.
void SetupDateFormat() {
  const RegionDateFormat region = GetRegionDateFormat();
  if (!region.present) return;
  gSDateFormat = static_cast<uint16_t>(region.shortOrder == 0 || region.shortOrder == 1
                                           ? region.shortOrder
                                           : 2);
  gLDateFormat = static_cast<uint16_t>(region.longOrder == 0 || region.longOrder == 1
                                           ? region.longOrder
                                           : 2);
  // The separator is rebuilt as a one-byte length-prefixed string.
  gSeparator[0] = 1;
  gSeparator[1] = region.separator;
}

void DateToString(uint32_t seconds, Str255& text) {
  DateTimeRec d;
  SecondsToDate(seconds, d);
  // Months are 1-based, so subtracting one selects the gMonths entry.
  const char* month = gMonths[(d.month - 1) % 12];
  text.clear();
  switch (gLDateFormat) {
    case 1:
      AppendNumber(text, d.day);
      AppendC(text, " ");
      AppendC(text, month);
      AppendC(text, " ");
      AppendNumber(text, d.year);
      break;
    case 2:
      AppendNumber(text, d.year);
      AppendC(text, " ");
      AppendC(text, month);
      AppendC(text, " ");
      AppendNumber(text, d.day);
      break;
    default:
      AppendC(text, month);
      AppendC(text, " ");
      AppendNumber(text, d.day);
      AppendC(text, ", ");
      AppendNumber(text, d.year);
      break;
  }
}

// Writes three unpadded numbers joined by gSeparator. Format 1 swaps the first two fields, format
// 2 puts the year first, and every other value gives month/day/year.
void SecondsToString(uint32_t seconds, Str255& text) {
  DateTimeRec d;
  SecondsToDate(seconds, d);
  int first = d.month, second = d.day, third = d.year;
  if (gSDateFormat == 1) {
    first = d.day;
    second = d.month;
  } else if (gSDateFormat == 2) {
    first = d.year;
    second = d.month;
    third = d.day;
  }
  text.clear();
  AppendNumber(text, first);
  AppendSeparator(text);
  AppendNumber(text, second);
  AppendSeparator(text);
  AppendNumber(text, third);
}

// Writes the year-less form. Only format 1 puts the day first; formats 0 and 2 both give month
// then day.
void SecondsToShortString(uint32_t seconds, Str255& text) {
  DateTimeRec d;
  SecondsToDate(seconds, d);
  const bool dayFirst = gSDateFormat == 1;
  text.clear();
  AppendNumber(text, dayFirst ? d.day : d.month);
  AppendSeparator(text);
  AppendNumber(text, dayFirst ? d.month : d.day);
}

// Accepts up to three digit runs split by the region separator, '-', '.' or '/'. Any rejection
// leaves seconds at 0.
void StringToSeconds(ConstStringPtr text, uint32_t& seconds) {
  seconds = 0;
  const int length = text[0];
  int pos = 1;
  int32_t numbers[3] = {0, 0, 0};
  int count = 0;
  auto isSeparator = [](unsigned char c) {
    return c == gSeparator[1] || c == '-' || c == '.' || c == '/';
  };
  while (count < 3) {
    int32_t value = 0;
    // An empty run reads as 0, so a leading separator gives a first field of 0.
    while (pos <= length && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      if (value > 32767) return;  // a run this long is no day, month or year
      pos++;
    }
    numbers[count++] = value;
    // Reaching the end stops the loop, and count is the number of fields read.
    if (pos > length) break;
    // A separator after the third field, or any character that is neither a digit nor a separator,
    // rejects the whole text.
    if (count == 3 || !isSeparator(text[pos])) return;
    pos++;
  }
  // A lone number is rejected. Two numbers leave year at 0, which the step below fills in.
  if (count == 1) return;

  int32_t month, day, year;
  if (gSDateFormat == 1) {
    day = numbers[0];
    month = numbers[1];
    year = numbers[2];
  } else if (gSDateFormat == 2 && count == 3) {
    year = numbers[0];
    month = numbers[1];
    day = numbers[2];
  } else {
    month = numbers[0];
    day = numbers[1];
    year = numbers[2];
  }

  // A missing year, or a typed 0, takes the current year.
  if (year == 0) {
    DateTimeRec now;
    SecondsToDate(GetDateTime(), now);
    year = now.year;
    // An autumn date typed in spring belongs to the school year that began last autumn.
    if (month >= 7 && month <= 12 && now.month <= 5) year--;
  }
  // Years 100..1939 are refused. Below that, 0..39 become 2000..2039 and 40..99 become 1900..1999,
  // so 7 becomes 2007 and 85 becomes 1985.
  if (year >= 100 && year <= 1939) return;
  if (year < 40) year += 2000;
  else if (year < 100) year += 1900;
  // Only the upper bounds are checked here. A day of 0, or day 31 in a shorter month, passes this
  // line and is caught by the round trip below.
  if (day > 31 || month > 12) return;

  DateTimeRec date{};
  date.year = static_cast<int16_t>(year);
  date.month = static_cast<int16_t>(month);
  date.day = static_cast<int16_t>(day);
  date.hour = 12;
  uint32_t result = 0;
  DateToSeconds(date, result);
  DateTimeRec back;
  // Converting back and comparing rejects any date that the conversion did not keep exactly as
  // typed.
  SecondsToDate(result, back);
  // The noon hour also catches a date the clock's 32 bits cannot reach.
  if (back.year != year || back.month != month || back.day != day || back.hour != 12) return;
  seconds = result;
}

// Maps both columns to day indexes and compares week numbers shifted by gFirstDay. With gFirstDay
// 0, days 6 and 7 fall in weeks 0 and 1, so this returns true. When only one day a week is a
// school day, the month boundary is used instead.
bool LastDayOfWeek(int16_t column) {
  if (DaysPerWeek() == 1) return LastDayOfMonth(column);
  if (column < 0 || column + 1 >= 512) return false;
  const int d1 = gColumnToDay[column];
  const int d2 = gColumnToDay[column + 1];
  return (d1 + gFirstDay) / 7 != (d2 + gFirstDay) / 7;
}

bool LastDayOfMonth(int16_t column) {
  if (column < 0 || column + 1 >= 512) return false;
  const int d1 = gColumnToDay[column];
  const int d2 = gColumnToDay[column + 1];
  // A negative entry is treated as a column without a day, so it never ends a month.
  if (d1 < 0 || d2 < 0) return false;
  return MonthOfDay(d1) != MonthOfDay(d2);
}

// Counts the weekdays whose gSchoolWeek entry is 1.
int16_t DaysPerWeek() {
  int16_t days = 0;
  for (int w = 0; w < 7; w++) {
    if (gSchoolWeek[w] == 1) days++;
  }
  return days;
}

// Counts the school days on weekdays before the current term's start weekday. With a
// Monday..Friday week and a Wednesday start (w = 2), it gives 2. A Monday start, or a start after
// the last school weekday, gives 0.
int16_t FirstWeekOffset() {
  const int term = CurrentTermIndex();
  const int w = WeekdayOfSeconds(gTermDates[term].start);
  int last = -1;
  for (int i = 0; i < 7; i++) {
    if (gSchoolWeek[i] == 1) last = i;
  }
  if (w > last || w == 0) return 0;
  int16_t offset = 0;
  for (int i = 0; i < w; i++) {
    if (gSchoolWeek[i] == 1) offset++;
  }
  return offset;
}

// Like FirstWeekOffset, but it also counts the start weekday itself, so a Wednesday start with a
// Monday..Friday week gives 3.
int16_t LastWeekOffset() {
  const int term = CurrentTermIndex();
  const int w = WeekdayOfSeconds(gTermDates[term].start);
  int16_t offset = 0;
  for (int i = 0; i <= w; i++) {
    if (gSchoolWeek[i] == 1) offset++;
  }
  return offset;
}

// For each term up to LastTermIndex, it sums code values over each student's school days in that
// term: kind 1 codes go into absences and kind 2 codes into tardies. Marks beyond kMaxCodes and
// codes with no name are ignored, and later terms keep their stored values.
void UpdateAttendance() {
  bool schoolDay[kMaxDays];
  MarkSchoolDays(schoolDay);
  const int lastTerm = LastTermIndex();
  for (int t = 0; t <= lastTerm; t++) {
    int first, last;
    TermDayRange(t, first, last);
    for (int s = 0; s < kMaxStudents; s++) {
      uint32_t absences = 0, tardies = 0;
      for (int d = first; d <= last; d++) {
        if (!schoolDay[d]) continue;
        const uint8_t mark = gAttendance[s][d];
        if (mark >= kMaxCodes || gCodes[mark].name.empty()) continue;
        if (gCodes[mark].kind == 1) absences += gCodes[mark].value;
        else if (gCodes[mark].kind == 2) tardies += gCodes[mark].value;
      }
      // Saturated rather than wrapped: a huge code value must not turn into a small total.
      gStudents[s].absences[t] = static_cast<uint16_t>(absences > 0xFFFF ? 0xFFFF : absences);
      gStudents[s].tardies[t] = static_cast<uint16_t>(tardies > 0xFFFF ? 0xFFFF : tardies);
    }
  }
}

// Counts how many school days in each term carry each mark. Unlike UpdateAttendance, it also
// counts codes that have no name. All counts for the terms in use are cleared first, so a rerun
// does not add to old totals.
void ComputeAttendanceTotals() {
  const int lastTerm = LastTermIndex();
  for (int s = 0; s < kMaxStudents; s++) {
    for (int t = 0; t <= lastTerm; t++) {
      for (int c = 0; c < kMaxCodes; c++) gAttendanceTotals[s][t][c] = 0;
    }
  }
  bool schoolDay[kMaxDays];
  MarkSchoolDays(schoolDay);
  for (int t = 0; t <= lastTerm; t++) {
    int first, last;
    TermDayRange(t, first, last);
    for (int s = 0; s < kMaxStudents; s++) {
      for (int d = first; d <= last; d++) {
        if (!schoolDay[d]) continue;
        const uint8_t mark = gAttendance[s][d];
        // Marks outside the code table are dropped rather than written past it.
        if (mark < kMaxCodes) gAttendanceTotals[s][t][mark]++;
      }
    }
  }
}
