#include "scoretext.h"

#include <cstdint>
#include <cstdio>

#include "accessors.h"
#include "marktally/common/platform.h"
#include "tables.h"
#include "textutil.h"

namespace {

// Returned for text that does not parse or does not fit; in the unsigned output fields it reads
// back as 0xFFFD.
constexpr int32_t kNotValid = -3;
constexpr int32_t kLargestScore = 32767;  // above it a stored score reads back as a code

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Points possible of a column of the current term, or -1 for a column that is not there.
int32_t ColumnPoints(int16_t column) {
  if (!ValidColumn(column)) return -1;
  return gAssignments[CurrentTermIndex()][column].points;
}

// Stores a computed score, refusing what the 16-bit field cannot hold as a score.
void StoreScore(int64_t value, uint16_t& score) {
  // Negative results and anything over 32767 become kNotValid, since the same field read as signed
  // would turn them into codes.
  if (value < 0 || value > kLargestScore)
    score = static_cast<uint16_t>(kNotValid);
  else
    score = static_cast<uint16_t>(value);
}

void SetText(Str255& text, const char* s) { text.setC(s); }

// Looks a name up among n fixed-size names with the comparison the parsers use.
template <typename Get>
int16_t FindName(ConstStringPtr name, int n, Get get) {
  for (int i = 0; i < n; i++)
    if (EqualString(name, get(i), false, true)) return static_cast<int16_t>(i);
  // A miss returns kNotValid (-3), which callers treat like any other negative index.
  return kNotValid;
}

}  // namespace

// Parses digits with an optional '.' or ',' decimal mark into tenths. It rounds on the second
// decimal digit and checks that any further places are digits too. Example "12.35": the whole part
// gives 120, the 3 makes 123, and the 5 rounds up to 124. "7," gives 70, and empty text gives 0.
// Any other character, a sign or a blank included, yields kNotValid.
int32_t StringToValue(ConstStringPtr text) {
  constexpr int64_t kLargestValue = INT32_MAX;  // the value is 32-bit tenths
  const int n = text[0];
  int i = 1;
  int64_t whole = 0;
  while (i <= n && IsDigit(text[i])) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > kLargestValue / 10) return kNotValid;  // refused long before overflow
    i++;
  }
  int64_t value = whole * 10;
  if (i <= n) {
    if (text[i] != '.' && text[i] != ',') return kNotValid;
    i++;
    if (i <= n) {
      if (!IsDigit(text[i])) return kNotValid;
      value += text[i] - '0';
      i++;
      if (i <= n) {
        if (!IsDigit(text[i])) return kNotValid;
        const bool roundUp = text[i] >= '5';
        for (i++; i <= n; i++)
          if (!IsDigit(text[i])) return kNotValid;
        if (roundUp) value++;
      }
    }
  }
  // The last tenth or the rounding can still push a whole part of 214748364 past INT32_MAX, and
  // this check catches that.
  return value > kLargestValue ? kNotValid : static_cast<int32_t>(value);
}

// Blank text stores kNone, and a special-score name stores its index offset by kFirstSpecial.
// Otherwise the number must be within limit points, counted in tenths. Example with limit 100:
// "99.5" stores 995, while "101" gives 1010, which is above 1000, so it stores kNotValid.
void StringToScore(ConstStringPtr text, int16_t limit, uint16_t& score) {
  Str255 stripped;
  StripBlanks(text, stripped);
  if (stripped.empty()) {
    score = kNone;
    return;
  }
  int16_t special;
  WhichScore(text, special);
  if (special >= 0) {
    score = static_cast<uint16_t>(special + kFirstSpecial);
    return;
  }
  // The limit and the 16-bit score both bound what is stored.
  const int32_t value = StringToValue(stripped);
  if (value == kNotValid || value > static_cast<int32_t>(limit) * 10 || value > kLargestScore)
    score = static_cast<uint16_t>(kNotValid);
  else
    score = static_cast<uint16_t>(value);
}

// Reads "p%" as p percent of the column's points, and "-p%" as p percent missed. The '-' is
// replaced by '0' so that StringToValue accepts it, and the percent is then taken from 100.0,
// never going below 0. Example with 50 points: "80%" gives 800 and 50*800/100 = 400, or 40.0.
// "-15%" gives 1000-150 = 850 and stores 425. The division truncates.
void PercentToScore(ConstStringPtr text, int16_t column, uint16_t& score) {
  // The output starts as refused, so each early return leaves kNotValid.
  score = static_cast<uint16_t>(kNotValid);
  const int32_t points = ColumnPoints(column);
  const int n = text[0];
  if (points < 0 || n == 0 || text[n] != '%') return;
  Str255 number;
  // Copies the characters between the length byte and the trailing '%'.
  number.setBytes(text + 1, n - 1);
  const bool missed = !number.empty() && number[1] == '-';
  if (missed) number[1] = '0';
  int32_t percent = StringToValue(number);
  if (percent == kNotValid) return;
  if (missed) percent = percent > 1000 ? 0 : 1000 - percent;
  StoreScore(static_cast<int64_t>(points) * percent / 100, score);
}

// Reads "-x" as x points taken off the column's points, floored at 0. Example with 20 points:
// "-3.5" becomes "03.5", which is 35 tenths, and stores 200-35 = 165, or 16.5.
void NegativeToScore(ConstStringPtr text, int16_t column, uint16_t& score) {
  score = static_cast<uint16_t>(kNotValid);
  const int32_t points = ColumnPoints(column);
  if (points < 0 || text[0] == 0 || text[1] != '-') return;
  Str255 number;
  number.set(text);
  number[1] = '0';
  const int32_t value = StringToValue(number);
  if (value == kNotValid) return;
  const int64_t left = static_cast<int64_t>(points) * 10 - value;
  StoreScore(left < 0 ? 0 : left, score);
}

// Gives a letter the middle of its band in tenths of a percent. The band runs from its own lower
// cutoff (0 for the first letter) to the cutoff of the next letter in use; the top letter gets at
// least 1000. With the default tables "B" (index 8) lies between 830 and 870 and gets 850, "F"
// gets 300 and "A+" gets 1000. Letters out of range or out of use give -1.
int32_t LetterGradePercent(int16_t letter) {
  // A letter whose cutoff is unused can never be given, so it is out of use like a
  // nameless one; averaging with the 0xFFFF mark would value a grade at thousands of
  // percent.
  const auto inUse = [](int i) {
    return !gLetterGrades[i].empty() && (i == 0 || gCutoffs[i - 1] != kNone);
  };
  if (letter < 0 || letter >= kMaxLetterGrades || !inUse(letter)) return -1;
  const int32_t lower = letter == 0 ? 0 : gCutoffs[letter - 1];
  for (int k = letter + 1; k < kMaxLetterGrades; k++)
    if (inUse(k)) return (gCutoffs[k - 1] + lower) / 2;
  return lower > 1000 ? lower : 1000;
}

// Example with 50 points and the default tables: "B" gives 50*850/100 = 425, or 42.5. A letter
// that matches but is out of use gets -1 from LetterGradePercent, and StoreScore refuses the
// negative product.
void GradeToScore(ConstStringPtr text, int16_t column, uint16_t& score) {
  score = static_cast<uint16_t>(kNotValid);
  const int32_t points = ColumnPoints(column);
  if (points < 0 || text[0] == 0) return;
  const int16_t letter = FindName(text, kMaxLetterGrades,
                                  [](int i) -> ConstStringPtr { return gLetterGrades[i]; });
  if (letter < 0) return;
  StoreScore(static_cast<int64_t>(points) * LetterGradePercent(letter) / 100, score);
}

// Reads "earned/outOf" in whole numbers and scales it to the column's points. The earned part may
// be empty and then counts as 0.
void RatioToScore(ConstStringPtr text, int16_t column, uint16_t& score) {
  score = static_cast<uint16_t>(kNotValid);
  const int32_t points = ColumnPoints(column);
  if (points < 0) return;
  // Either term may take 32 bits; the product below stays well inside 64.
  constexpr int64_t kBound = UINT32_MAX;
  const int n = text[0];
  int i = 1;
  int64_t earned = 0;
  for (; i <= n && IsDigit(text[i]); i++) {
    earned = earned * 10 + (text[i] - '0');
    if (earned > kBound) return;
  }
  if (i > n || text[i] != '/') return;
  i++;
  if (i > n) return;
  int64_t outOf = 0;
  for (; i <= n; i++) {
    if (!IsDigit(text[i])) return;
    outOf = outOf * 10 + (text[i] - '0');
    if (outOf > kBound) return;
  }
  if (outOf == 0) return;
  // (2x/y+1)/2 rounds the tenths half up. Example with 20 points: "7/8" gives 2*7*10*20/8 = 350,
  // then 351/2 = 175, or 17.5.
  StoreScore((2 * earned * 10 * points / outOf + 1) / 2, score);
}

// Accepts only whole points with no decimal mark, and blank text gives 0. The limit is checked
// after each digit, which stops the sum long before it can overflow.
void StringToPoints(ConstStringPtr text, uint16_t limit, uint16_t& points) {
  Str255 stripped;
  StripBlanks(text, stripped);
  points = static_cast<uint16_t>(kNotValid);
  int32_t value = 0;
  for (int i = 1; i <= stripped.length(); i++) {
    if (!IsDigit(stripped[i])) return;
    value = value * 10 + (stripped[i] - '0');
    if (value > limit) return;
  }
  points = static_cast<uint16_t>(value);
}

// Works like StringToScore without special names: blank text gives kNone, and the tenths must be
// within limit percent and within 32767.
void StringToPercent(ConstStringPtr text, int16_t limit, uint16_t& percent) {
  Str255 stripped;
  StripBlanks(text, stripped);
  if (stripped.empty()) {
    percent = kNone;
    return;
  }
  const int32_t value = StringToValue(stripped);
  if (value == kNotValid || value > static_cast<int32_t>(limit) * 10 || value > kLargestScore)
    percent = static_cast<uint16_t>(kNotValid);
  else
    percent = static_cast<uint16_t>(value);
}

// An empty name gives -1, a miss gives kNotValid (-3), and a match gives the slot index.
void WhichScore(ConstStringPtr name, int16_t& index) {
  if (name[0] == 0) {
    index = -1;
    return;
  }
  index = FindName(name, kMaxSpecialScores,
                   [](int i) -> ConstStringPtr { return gSpecialScores[i].name; });
}

// An empty name goes through the search among the current term's categories too, unlike in
// WhichScore and WhichCode.
void WhichCategory(ConstStringPtr name, int16_t& index) {
  index = FindName(name, kMaxCategories, [](int i) -> ConstStringPtr {
    return gCategories[CurrentTermIndex()][i].name;
  });
}

void WhichCode(ConstStringPtr name, int16_t& index) {
  if (name[0] == 0) {
    index = -1;
    return;
  }
  index = FindName(name, kMaxCodes, [](int i) -> ConstStringPtr { return gCodes[i].name; });
}

// Non-negative scores are tenths and go to ValueToString. Negative ones are checked against the
// fixed codes first, then the special-score range, then the letter range, each read from its
// table.
void ScoreToString(int16_t score, Str255& text) {
  if (score >= 0) {
    ValueToString(score, text);
    return;
  }
  switch (score) {
    case kBlank: SetText(text, " "); return;
    case kExcused: SetText(text, "exc"); return;
    case kAbsent: SetText(text, "abs"); return;
    case kIncomplete: SetText(text, "inc"); return;
    // No parser makes full credit; only an older or foreign document holds it.
    case kFullCredit: SetText(text, "full"); return;
    default: break;
  }
  if (score >= kFirstSpecial && score <= kLastSpecial) {
    const Str5& name = gSpecialScores[score - kFirstSpecial].name;
    if (name.empty())
      SetText(text, "??");
    else
      text.set(name);
    return;
  }
  // With padding, "B" is shown followed by two blanks and "B-" by one, while "B+" stays as it is.
  if (score >= kFirstLetter && score <= kLastLetter) {
    const Str4& name = gLetterGrades[score - kFirstLetter];
    if (name.empty()) {
      SetText(text, "??");
      return;
    }
    text.set(name);
    // Pads the letter so that grades line up in the grid's narrow columns.
    if (name.length() == 1)
      AppendC(text, "  ");
    else if (name[2] == '-')
      AppendC(text, " ");
    return;
  }
  // -3 and codes no version ever stored: shown, never silently as a number.
  SetText(text, "??");
}

// Shows a decimal only when needed: 120 gives "12" and -125 gives "-12.5". The 64-bit copy lets
// INT32_MIN be negated.
void ValueToString(int32_t value, Str255& text) {
  const int64_t v = value;
  const int64_t magnitude = v < 0 ? -v : v;
  char buffer[32];
  if (magnitude % 10 == 0)
    std::snprintf(buffer, sizeof buffer, "%s%lld", v < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 10));
  else
    std::snprintf(buffer, sizeof buffer, "%s%lld.%lld", v < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 10), static_cast<long long>(magnitude % 10));
  text.setC(buffer);
}

// Always shows one decimal place, so 120 gives "12.0".
void DecimalToString(int32_t value, Str255& text) {
  const int64_t v = value;
  const int64_t magnitude = v < 0 ? -v : v;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%lld", v < 0 ? "-" : "",
                static_cast<long long>(magnitude / 10), static_cast<long long>(magnitude % 10));
  text.setC(buffer);
}

// Hidden percents show a blank and negative ones show "-- ". Otherwise tenths are shown as
// "87.5%", or, with whole percents, rounded half up, so 875 gives "88%" and 874 gives "87%".
void PercentToString(int16_t percent, Str255& text) {
  if (gClass.flags & kHidePercents) {
    SetText(text, " ");
    return;
  }
  if (percent < 0) {
    SetText(text, "-- ");
    return;
  }
  int whole = percent / 10;
  const int tenths = percent % 10;
  char buffer[16];
  if (gClass.flags & kWholePercents) {
    if (tenths >= 5) whole++;
    std::snprintf(buffer, sizeof buffer, "%d%%", whole);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d.%d%%", whole, tenths);
  }
  text.setC(buffer);
}
