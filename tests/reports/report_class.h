// The class of the report tests: 4 terms, the sample students and assignments of the
// current term, attendance, comments, footnotes and every report section switched on,
// over a class that NewClass has just set up.
#pragma once

#include <cstdint>

#include "marktally/model/dates.h"
#include "marktally/model/tables.h"
#include "tests/model/sample_class.h"

inline void FillReportClass(int students, int assignments) {
  gClass.lastTerm = 3;
  NewTermDates(3, gTermDates);
  for (int t = 0; t < kMaxTerms; t++) gTermNames[t].setC(gDefaultTermNames[3][t]);
  gClass.currentTerm = 0;
  gCurrentTerm = 0;
  sample::FillClass(students, assignments);
  gClass.flags = static_cast<uint8_t>(gClass.flags | kShowIDs | kShowNames | 0x10);
  gReportOptions =
      0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0400 | 0x1000 | 0x2000;
  gHeader[0].setC("Progress report for the first quarter.");
  gFooter[0].setC("Please sign and return.");
  for (int s = 0; s < students; s++) {
    gStudents[s].absences[0] = static_cast<uint16_t>((s % 7) * 10);
    gStudents[s].tardies[0] = static_cast<uint16_t>((s % 5) * 10);
    if (s % 3 == 0) gComments[s][0].setC("Works well with others; asks good questions.");
  }
  gFootnoteText[0].setC("Late");
}
