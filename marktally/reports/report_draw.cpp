/*
 * Holds the shared drawing helpers of the report pages. Sizes scale with the current page
 * context's zoom in fifths, so zoom 5 is actual size. Text is drawn left, right or centred, and
 * empty or all-blank text is skipped without moving the pen. It also lays out the ID and name
 * columns, builds the subject line and date, draws percent-and-grade pairs, and works out which
 * terms a report shows.
 */
#include "marktally/reports/report_draw.h"

#include <algorithm>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/accessors.h"
#include "marktally/reports/print_pages.h"
#include "marktally/reports/report_host.h"
#include "marktally/toolbox/quickdraw.h"

namespace reports {
namespace {
bool IsBlank(ConstStringPtr s) {
  for (int i = 1; i <= s[0]; i++)
    if (s[i] != ' ') return false;
  return true;
}
}  // namespace

int Z() { return CurrentPage().zoom; }
// 12 points at zoom 5; at zoom 6, 72 / 5 truncates to 14.
int Line() { return 12 * Z() / 5; }
int Margin() { return 24 * Z() / 5; }
// Never less than one line, so a bad page size cannot give an empty or negative page.
int PageH() { return std::max<int>(PageHeightAt(Z()), Line()); }
int PageW() { return std::max<int>(PageWidthAt(Z()), Line()); }

Str255 Text(const char* s) {
  Str255 t{};
  t.setC(s);
  return t;
}

Str255 Number(long n) { return Text(std::to_string(n).c_str()); }

int W(const char* s) { return StringWidth(Text(s)); }
int W(ConstStringPtr s) { return StringWidth(s); }

// Nothing is drawn and the pen stays put for an empty or all-blank string.
void DrawAt(int h, int v, ConstStringPtr text) {
  if (text[0] == 0 || IsBlank(text)) return;
  MoveTo(S16(h), S16(v));
  DrawString(text);
}
void DrawAt(int h, int v, const char* text) { DrawAt(h, v, Text(text)); }
// Places the text so that it ends at right, using its width in the current font.
void DrawRight(int right, int v, ConstStringPtr text) { DrawAt(right - W(text), v, text); }
void DrawCentred(int x, int v, ConstStringPtr text) { DrawAt(x - W(text) / 2, v, text); }

void Rule(int h0, int h1, int v) {
  MoveTo(S16(h0), S16(v));
  LineTo(S16(h1), S16(v));
}

// The font and sizes are taken from the current page context, so an active PageOverride changes
// them too.
void UseReportFont() {
  const PageContext page = CurrentPage();
  TextFont(page.reportFont);
  TextSize(page.reportSize);
  TextFace(normal);
}
void UseHeaderFont() {
  const PageContext page = CurrentPage();
  TextFont(page.reportFont);
  TextSize(page.headerSize);
  TextFace(normal);
}

bool ShowsIDs() { return gClass.flags & kShowIDs; }
bool ShowsNames() { return gClass.flags & kShowNames; }

// The x at which columns start after the ID and name columns, matching what DrawName returns. At
// zoom 5 with both shown it is 24 + 80 + 150 = 254.
int AfterTitleColumns() {
  int x = Margin();
  if (ShowsIDs()) x += 16 * Z();
  if (ShowsNames()) x += 30 * Z();
  return x;
}

// Each shown column is cut to its width: 16·zoom for the ID and 30·zoom for the name. It returns
// the x just past the last shown column.
int DrawName(int16_t s, int y) {
  int x = Margin();
  Str255 cut{};
  if (ShowsIDs()) {
    TrimString(gStudents[s].id, cut, static_cast<uint16_t>(16 * Z()));
    DrawAt(x, y, cut);
    x += 16 * Z();
  }
  if (ShowsNames()) {
    TrimString(gStudents[s].name, cut, static_cast<uint16_t>(30 * Z()));
    DrawAt(x, y, cut);
    x += 30 * Z();
  }
  return x;
}


// Adds the current term's name in parentheses only when the class has more than one term (lastTerm
// above 0).
Str255 SubjectLine() {
  Str255 line{};
  line.set(gClass.subject);
  if (gClass.lastTerm > 0) {
    AppendC(line, "  (");
    Append(line, gTermNames[Term()]);
    AppendC(line, ")");
  }
  return line;
}

Str255 Today() {
  Str255 date{};
  DateToString(GetDateTime(), date);
  return date;
}

// Reads the two bits of mask 0x12 in the class flags. Neither bit gives 8, both give -18, and
// exactly one gives 0.
int PercentOffset() {
  const int f = gClass.flags & 0x12;
  return f == 0 ? 8 : f == 0x12 ? -18 : 0;
}

// The percent ends at x plus the offset, and the grade starts 8 points to the right of that point.
void DrawGradePair(int16_t percent, int x, int y, bool useOffset) {
  const int off = useOffset ? PercentOffset() : 0;
  Str255 text{};
  PercentToString(percent, text);
  DrawRight(x + off, y, text);
  PercentToGrade(percent, text);
  DrawAt(x + off + 8, y, text);
}

// Builds the list of terms a report shows. With last 5, current 4, all terms and semester set:
// halves is true, the second semester applies since 4 > 2, half is 3, and terms 3 to 5 are shown.
// With last 3 and no semester, all terms shows 0 to 3. A last of 4, or of 6 or more, always shows
// only the current term.
ShownTerms TermsShown(int last, int current, bool allTerms, bool semester, bool year) {
  ShownTerms shown;
  const bool halves = last == 3 || last == 5;
  shown.semester = semester && halves;
  shown.secondSemester = (last == 3 && current > 1) || (last == 5 && current > 2);
  shown.year = year && last > 0;
  const int half = last == 5 ? 3 : 2;
  shown.semesterFrom = shown.secondSemester ? half : 0;
  shown.semesterTo = shown.semesterFrom + half - 1;
  int from = current, to = current;
  if (allTerms && last >= 0 && last <= 5 && last != 4) {
    if (last <= 2 || (last == 3 && !shown.semester))
      from = 0, to = last;
    else
      from = shown.semesterFrom, to = shown.semesterTo;
  }
  for (int t = from; t <= to && t < kMaxTerms; t++) shown.terms.push_back(t);
  return shown;
}

}  // namespace reports
