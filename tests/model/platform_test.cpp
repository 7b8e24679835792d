// The model's desktop seams: calendar, region date format, Mac Roman comparison and
// the random generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "marktally/common/platform.h"

namespace {

// Each row gives seconds counted from midnight at the start of 1904 and the date they name.
// dayOfWeek counts from Sunday as 1, so Friday is 6. The last row is the largest uint32_t, the end
// of the range. Every row must also convert back to exactly the same seconds.
TEST(Calendar, KnownDates) {
  struct {
    uint32_t seconds;
    int y, m, d, hh, mi, ss, weekday;
  } const cases[] = {
      {0, 1904, 1, 1, 0, 0, 0, 6},                     // a Friday
      {86400u * 59, 1904, 2, 29, 0, 0, 0, 2},          // leap day, a Monday
      {2082844800u, 1970, 1, 1, 0, 0, 0, 5},           // Thursday
      {3870158400u, 2026, 8, 21, 12, 0, 0, 6},
      {4294967295u, 2040, 2, 6, 6, 28, 15, 2},
  };
  for (const auto& c : cases) {
    DateTimeRec d;
    SecondsToDate(c.seconds, d);
    EXPECT_EQ(d.year, c.y);
    EXPECT_EQ(d.month, c.m);
    EXPECT_EQ(d.day, c.d);
    EXPECT_EQ(d.hour, c.hh);
    EXPECT_EQ(d.minute, c.mi);
    EXPECT_EQ(d.second, c.ss);
    EXPECT_EQ(d.dayOfWeek, c.weekday) << c.seconds;
    uint32_t back = 0;
    DateToSeconds(d, back);
    EXPECT_EQ(back, c.seconds);
  }
}

// DateToSeconds rolls out-of-range months and days into the neighbouring unit rather than refusing
// them. April 31 becomes May 1, month 13 becomes January of the next year, month 0 becomes
// December of the year before, and day 0 becomes the last day of the previous month. The lambda
// reads the result back and packs it as yyyymmdd, so May 1, 2026 is 20260501.
TEST(Calendar, DateToSecondsCarriesOverflowingFields) {
  auto secs = [](int y, int m, int d) {
    DateTimeRec r{static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d),
                  12, 0, 0, 0};
    uint32_t s = 0;
    DateToSeconds(r, s);
    DateTimeRec back;
    SecondsToDate(s, back);
    return back.year * 10000 + back.month * 100 + back.day;
  };
  EXPECT_EQ(secs(2026, 4, 31), 20260501);
  EXPECT_EQ(secs(2027, 2, 29), 20270301);
  EXPECT_EQ(secs(2028, 2, 29), 20280229);
  EXPECT_EQ(secs(2026, 13, 1), 20270101);
  EXPECT_EQ(secs(2026, 0, 10), 20251210);
  EXPECT_EQ(secs(2026, 3, 0), 20260228);
}

// UnixToMacLocal applies the zone offset in force at that instant, here two hours, and
// MacLocalToUnix must undo it exactly. TZ is saved and restored around tzset so later tests run in
// the zone they started with.
TEST(Calendar, LocalTimeRoundTripsAcrossDaylightSaving) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 2026-03-29 01:30 UTC is 03:30 summer time in Berlin.
  const int64_t unixTime = 1774747800;
  const uint32_t mac = UnixToMacLocal(unixTime);
  DateTimeRec d;
  SecondsToDate(mac, d);
  EXPECT_EQ(d.hour, 3);
  EXPECT_EQ(d.minute, 30);
  EXPECT_EQ(MacLocalToUnix(mac), unixTime);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// An override set for testing wins over the locale until nullptr clears it. After that the format
// is read from the locale, where shortOrder 0 matches the month-first C pattern.
TEST(Region, DateFormatComesFromTheOverrideOrTheLocale) {
  RegionDateFormat dmy;
  dmy.shortOrder = 1;
  dmy.longOrder = 1;
  dmy.separator = '.';
  SetRegionDateFormatForTesting(&dmy);
  EXPECT_EQ(GetRegionDateFormat().shortOrder, 1);
  EXPECT_EQ(GetRegionDateFormat().separator, '.');
  SetRegionDateFormatForTesting(nullptr);

  // The C locale writes dates as %m/%d/%y.
  const char* lcAll = std::getenv("LC_ALL");
  std::string saved = lcAll ? lcAll : "";
  setenv("LC_ALL", "C", 1);
  RegionDateFormat c = GetRegionDateFormat();
  EXPECT_TRUE(c.present);
  EXPECT_EQ(c.shortOrder, 0);
  EXPECT_EQ(c.separator, '/');
  if (lcAll) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

Str255 Mac(const char* s) { return PStr(s); }

// RelString returns -1, 0 or 1, and each row is also checked with its strings swapped, where the
// sign must flip. With case sensitivity on, lowercase sorts after uppercase. An umlaut folds to
// the bare vowel, not to the vowel plus e. Digits compare one character at a time, so "10" comes
// before "9".
TEST(MacRoman, ComparisonFoldsCaseAndAccentsAsAsked) {
  // \x8E is e acute, \x83 E acute, \x9A o umlaut, \x85 O umlaut.
  struct {
    const char* a;
    const char* b;
    bool caseSens, diacSens;
    int rel;
    bool equal;
  } const cases[] = {
      {"exc", "EXC", false, false, 0, true},
      {"exc", "EXC", false, true, 0, true},
      {"exc", "EXC", true, true, 1, false},
      {"\x8E" "cole", "ecole", false, false, 0, true},
      {"\x8E" "cole", "ecole", false, true, 1, false},
      {"\x83" "cole", "\x8E" "cole", false, true, 0, true},
      {"M\x9A" "ller", "Mueller", false, false, -1, false},
      {"M\x9A" "ller", "MOLLER", false, false, 0, true},
      {"Adams", "adamson", false, false, -1, false},
      {"10", "9", false, false, -1, false},
      {"", "a", false, false, -1, false},
      {"b", "A", false, false, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelString(Mac(c.a), Mac(c.b), c.caseSens, c.diacSens), c.rel)
        << c.a << " vs " << c.b;
    EXPECT_EQ(EqualString(Mac(c.a), Mac(c.b), c.caseSens, c.diacSens), c.equal)
        << c.a << " vs " << c.b;
    EXPECT_EQ(RelString(Mac(c.b), Mac(c.a), c.caseSens, c.diacSens), -c.rel);
  }
}

// gRandSeed holds the whole state of Random, so writing it replays the sequence.
TEST(RandomNumbers, SeededSequenceRepeats) {
  gRandSeed = 42;
  int16_t first[5];
  for (auto& v : first) v = Random();
  gRandSeed = 42;
  for (int16_t v : first) EXPECT_EQ(Random(), v);
  // The minimal standard generator: seed 1 gives 16807 next.
  gRandSeed = 1;
  Random();
  EXPECT_EQ(gRandSeed, 16807);
}

}  // namespace
