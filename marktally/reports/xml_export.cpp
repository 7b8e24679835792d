/*
 * Writes the open class's current term as XML for three services: Basmati, SchoolSpeak and
 * SchoolCenter. Each ExportClass function hands a body to RunExport, which opens the target
 * through WriteFileWhole and keeps the export progress window up. The body writes the class
 * header, then the assignments (for SchoolSpeak, the categories first), then each student with an
 * ID, then the closing tags. Element writers go through Out, which stops appending after the first
 * failed write, so each writer checks one ok at its end. The per-student lists use the same
 * ExportedAssignment test in slot order as the assignment elements, so their positions match.
 */
#include "marktally/reports/xml_export.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "marktally/common/platform.h"
#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/operations.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/report_host.h"
#include "marktally/reports/text_export.h"

// Nonzero makes the SchoolSpeak header name the report UPDATELASTREPORT instead of a dated
// "Progress Report" name.
uint8_t gUpdateLastReport = 0;

namespace {

// Holds a typed teacher ID too long for gExportData.teacherID; SetTypedTeacherID clears it before
// storing each new ID.
Str255 gLongTeacherID{};

// Zeroes every byte, the length byte included, so no part of an old text stays in the array.
template <int N>
void Wipe(Str<N>& text) {
  std::fill(std::begin(text.bytes), std::end(text.bytes), 0);
}

}  // namespace

void SetTypedTeacherID(ConstStringPtr id) {
  Wipe(gLongTeacherID);
  Wipe(gExportData.teacherID);
  if (id[0] <= decltype(gExportData.teacherID)::kCapacity)
    gExportData.teacherID.set(id);
  else
    gLongTeacherID.set(id);
}

// Uses the stored short ID; when that is empty it uses the long one, which may be empty too.
void TeacherIDToSend(Str255& id) {
  if (gExportData.teacherID.empty())
    id.set(gLongTeacherID);
  else
    id.set(gExportData.teacherID);
}

// Only the path is the service's; the host is a placeholder that never resolves, as the
// Lorvex default is.
const char kSchoolCtrDTD[] = "https://schoolcenter.invalid/xml/schoolcenter.dtd";

namespace {

constexpr uint32_t kDaySeconds = 86400;
constexpr int kUserCategories = 10;  // the exam and extra-credit slots are never exported

// The open file as the element writers see it: every call after a failed append does
// nothing, so a writer runs its texts in a row and answers ok at its end.
class Out {
 public:
  // Keeps references, so an Out must not outlive the file, ref and buffer it was built with.
  Out(const FileSpec& file, FileRef& ref, WriteBuffer& buffer)
      : file_(file), ref_(ref), buffer_(buffer) {}
  Out& Text(const char* text) {
    // Once ok_ is false every later call is skipped, so a chain keeps the first failure.
    if (ok_) ok_ = AppendCToBuffer(file_, ref_, buffer_, text);
    return *this;
  }
  Out& Xml(ConstStringPtr text) {
    if (ok_) ok_ = AppendXMLToBuffer(file_, ref_, buffer_, text);
    return *this;
  }
  // Decimal text, written unescaped.
  Out& Number(long value) { return Text(std::to_string(value).c_str()); }
  // A simple element: opening tag, blank, escaped value, blank, closing tag.
  Out& Element(const char* tag, ConstStringPtr value) {
    return Text("<").Text(tag).Text("> ").Xml(value).Text(" </").Text(tag).Text(">\r");
  }
  bool ok() const { return ok_; }

 private:
  const FileSpec& file_;
  FileRef& ref_;
  WriteBuffer& buffer_;
  bool ok_ = true;
};

// A list of entries separated by "," (the SchoolSpeak lists), as one text of any length.
class List {
 public:
  // A comma goes before every entry but the first, empty ones included, so positions stay aligned:
  // Add "9", AddEmpty, Add "7" gives "9,,7".
  void Add(ConstStringPtr entry) {
    if (count_++ > 0) text_ += ',';
    text_.append(reinterpret_cast<const char*>(entry + 1), entry[0]);
  }
  void AddEmpty() { Add(PStr("")); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int count_ = 0;
};

// The current term, the first index of every per-term table read here.
int T() { return Term(); }

// Exported only when it has at least one score and a name; every writer applies this same test in
// slot order.
bool ExportedAssignment(int a) {
  return gNumScores[T()][a] > 0 && !gAssignments[T()][a].name.empty();
}

// Only the first kUserCategories slots count, and of those only named ones that have a weight.
bool ExportedCategory(int c) {
  const CategoryRecord& r = gCategories[T()][c];
  return c < kUserCategories && !r.name.empty() && r.weight != kNone;
}

// Students run from slot 0 to the first empty name; those without an ID are left out.
template <typename F>
bool ForEachStudent(F&& write) {
  // Each student with an ID steps the progress window by name before its element is written; the
  // first failed write ends the walk.
  for (int16_t s = 0; s < kMaxStudents && !gStudents[s].name.empty(); s++) {
    if (gStudents[s].id.empty()) continue;
    StepExportProgress(gStudents[s].name);
    if (!write(s)) return false;
  }
  return true;
}

// PercentToString without its percent sign ("--" when missing, empty when hidden).
void PercentText(int32_t percent, Str255& text) {
  // Shortens the text by one byte, dropping its last character; an empty text stays empty.
  PercentToString(S16(percent), text);
  if (text.length() > 0) text[0] = static_cast<unsigned char>(text.length() - 1);
}

void TermPercentText(int16_t s, Str255& percent, Str255& grade) {
  const int16_t p = TermPercent(static_cast<int16_t>(T()), s);
  PercentText(p, percent);
  PercentToGrade(p, grade);
}

// The percent of one score, or -1 where it has none (a code or no points possible).
int32_t AssignmentPercent(int16_t s, int a) {
  // A negative score or an assignment worth no points gives -1. This keeps zero out of the
  // divisor, and callers write empty entries for it.
  const int16_t score = gScores[s][T()][a];
  const uint32_t points = gAssignments[T()][a].points;
  if (score < 0 || points == 0) return -1;
  return static_cast<int32_t>(Percent(static_cast<uint32_t>(score), points * 10));
}

uint32_t DayDate(int day) {
  // Days count from the start of the first term: day 3 is that start plus 259200 seconds.
  return gTermDates[0].start + static_cast<uint32_t>(day) * kDaySeconds;
}

// The marked days of the current term: the mark of a day outside the codes is none.
template <typename F>
bool ForEachMarkedDay(int16_t s, F&& write) {
  // The loop is empty unless CurrentTermDays sets a last day at or after the first.
  int first = 0, last = -1;
  CurrentTermDays(first, last);
  for (int d = first; d <= last; d++) {
    const uint8_t mark = gAttendance[s][d];
    if (mark >= kMaxCodes) continue;
    // A writer's false stops the walk and is passed back.
    if (!write(d, gCodes[mark])) return false;
  }
  return true;
}

bool HasMarkedDay(int16_t s) {
  bool any = false;
  // The callback answers false at the first marked day to end the walk early, so the walk's result
  // is ignored and any holds the answer.
  ForEachMarkedDay(s, [&any](int, const CodeRecord&) {
    any = true;
    return false;
  });
  return any;
}

// Opens the target through a save beside it, runs the body with the progress window up
// and puts the file in place when the body and the last write succeed.
template <typename F>
bool RunExport(const FileSpec& file, F&& body) {
  return WriteFileWhole(file, [&body](const FileSpec& f, FileRef& ref, WriteBuffer& buffer) {
    // The window opens only after the file is open, and it is closed whether or not the body
    // succeeded.
    BeginExportProgress(gClass.subject, false);
    const bool written = body(f, ref, buffer);
    EndExportProgress(false);
    return written;
  });
}

// A later rule wins: every absence code is "Absence", even one worth nothing. A code of
// neither kind worth something has no type of its own.
const char* SchoolSpeakDayType(const CodeRecord& code) {
  // For example, kind 2 worth nothing gives "Tardy", kind 0 worth nothing "Excused", and kind 0
  // worth something "".
  const char* type = "";
  if (code.value == 0) type = "Excused";
  if (code.kind == 2) type = "Tardy";
  if (code.kind == 1) type = "Absence";
  return type;
}

// Empty for a code of neither kind.
const char* SchoolCtrDayType(const CodeRecord& code) {
  // Kind 1 with any value but those two also gives "".
  const char* type = "";
  if (code.kind == 1 && code.value == 5) type = "Partial";
  if (code.kind == 1 && code.value == 10) type = "Absent";
  if (code.kind == 2) type = "Tardy";
  return type;
}

}  // namespace

// ---- Escaping and dates --------------------------------------------------------------

bool AppendXMLToBuffer(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                       ConstStringPtr text) {
  return AppendEscapedToBuffer(file, ref, buffer, text, Markup::kXml);
}

// Zero-padded year, month and day as YYYY-MM-DD.
void SecondsToBasmati(uint32_t seconds, Str255& text) {
  DateTimeRec d{};
  SecondsToDate(seconds, d);
  char buffer[32] = {};
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  text.setC(buffer);
}

// Zero-padded month, day and year with no separators, as MMDDYYYY.
void SecondsToSchoolCtr(uint32_t seconds, Str255& text) {
  DateTimeRec d{};
  SecondsToDate(seconds, d);
  char buffer[32] = {};
  std::snprintf(buffer, sizeof buffer, "%02d%02d%04d", d.month, d.day, d.year);
  text.setC(buffer);
}

// ---- Basmati -------------------------------------------------------------------------

bool ExportBasmatiHeader(const FileSpec& file, FileRef& ref, WriteBuffer& buffer) {
  Out o(file, ref, buffer);
  // The empty value of the MISC2, MISC3 and PER elements.
  const Str255 none{};
  o.Text("<BasmatiL>\r<CLASS>\r");
  o.Element("CC", gExportData.classCode).Element("SN", gExportData.section);
  o.Element("CNAME", gClass.subject).Element("MISC1", gExportData.account);
  o.Element("MISC2", none).Element("MISC3", none).Element("PER", none);
  Str255 teacherID{};
  // The ID is copied into a local, written, and then wiped, so the copy does not stay in memory.
  TeacherIDToSend(teacherID);
  o.Element("TID", teacherID).Element("TNAME", gClass.teacher);
  Wipe(teacherID);
  o.Element("TERM", gTermNames[T()]);
  // Header and footer texts share one element, joined by a blank.
  o.Text("<CLTEXT> ").Xml(gHeader[T()]).Text(" ").Xml(gFooter[T()]).Text(" </CLTEXT>\r");
  return o.Text("</CLASS>\r").ok();
}

bool ExportBasmatiAssignment(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                             int16_t index) {
  const AssignmentRecord& a = gAssignments[T()][index];
  Str255 date{};
  SecondsToBasmati(gAssignDates[T()][index], date);
  Out o(file, ref, buffer);
  o.Text("<ASSIGN>\r").Element("ASSIGN_DATE", date).Element("DESCR", a.name);
  o.Text("<POINTS> ").Number(a.points).Text(" </POINTS>\r");
  // EALR is always written empty.
  return o.Element("EALR", Str255{}).Text("</ASSIGN>\r").ok();
}

bool ExportBasmatiStudent(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                          int16_t index) {
  const int16_t s = index;
  Out o(file, ref, buffer);
  o.Text("<STUDENT>\r").Element("ID", gStudents[s].id);
  // Scores follow the filter and order of the ASSIGN elements, comma separated, for example
  // "9,10,7".
  o.Text("<SCORES> ");
  bool first = true;
  for (int a = 0; a < kMaxAssignments && o.ok(); a++) {
    if (!ExportedAssignment(a)) continue;
    if (!first) o.Text(",");
    first = false;
    Str255 score{};
    ScoreToString(gScores[s][T()][a], score);
    o.Xml(score);
  }
  o.Text(" </SCORES>\r");
  Str255 percent{}, grade{};
  TermPercentText(s, percent, grade);
  o.Element("PERCENT", percent).Element("GRADE", grade);
  // COMMENTS is a fixed list of four empty entries.
  o.Text("<COMMENTS> ,,, </COMMENTS>\r").Element("COMTEXT", gComments[s][T()]);
  // One ATTEND per marked day, with date and code name. A failed write ends the walk, and o keeps
  // that failure for the final ok.
  ForEachMarkedDay(s, [&o](int d, const CodeRecord& code) {
    Str255 date{};
    SecondsToBasmati(DayDate(d), date);
    return o.Text("<ATTEND> ").Xml(date).Text(", ").Xml(code.name).Text(" </ATTEND>\r").ok();
  });
  return o.Text("</STUDENT>\r").ok();
}

bool ExportClassBasmati(const FileSpec& file) {
  return RunExport(file, [](const FileSpec& f, FileRef& ref, WriteBuffer& buffer) {
    if (!ExportBasmatiHeader(f, ref, buffer)) return false;
    // Assignments come before the students, so each score's position matches its ASSIGN element.
    for (int16_t a = 0; a < kMaxAssignments; a++)
      if (ExportedAssignment(a) && !ExportBasmatiAssignment(f, ref, buffer, a)) return false;
    if (!ForEachStudent([&](int16_t s) { return ExportBasmatiStudent(f, ref, buffer, s); }))
      return false;
    return AppendCToBuffer(f, ref, buffer, "</BasmatiL>\r");
  });
}

// ---- SchoolSpeak ---------------------------------------------------------------------

bool ExportSchoolSpeakHeader(const FileSpec& file, FileRef& ref, WriteBuffer& buffer) {
  Str255 report{};
  if (gUpdateLastReport) {
    report.setC("UPDATELASTREPORT");
  } else {
    Str255 date{};
    SecondsToString(GetDateTime(), date);
    report.setC("Progress Report ");
    Append(report, date);
  }
  Out o(file, ref, buffer);
  o.Text("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\r");
  o.Text("<SchoolSpeakGrades>\r\r<APP>\r<APPNAME> Marktally </APPNAME>\r");
  o.Text("<APPVER> 6.7 </APPVER>\r");
  // D/M when gLDateFormat is 1, M/D otherwise.
  o.Element("DATEFRMT", PStr(gLDateFormat == 1 ? "D/M" : "M/D"));
  o.Text("</APP>\r\r<GradeReports>\r\r");
  o.Text("<REPORTNAME> ").Xml(report).Text(" </REPORTNAME>\r\r");
  o.Text("<CLASS>\r").Element("SCHOOL", gClass.school).Element("CID", gExportData.classCode);
  o.Element("CNAME", gClass.subject).Element("TERM", gTermNames[T()]);
  o.Element("TNAME", gClass.teacher);
  o.Text("<MSG> ").Xml(gHeader[T()]).Text(" ").Xml(gFooter[T()]).Text(" </MSG>\r");
  return o.Text("</CLASS>\r\r").ok();
}

bool ExportSchoolSpeakCategory(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                               int16_t index) {
  int32_t earned = 0, possible = 0;
  // Only the possible points are written; they come from CategoryTotals for slot 0, and the earned
  // total is not used.
  CategoryTotals(0, static_cast<uint16_t>(index), earned, possible);
  Str255 points{};
  ValueToString(possible, points);
  Out o(file, ref, buffer);
  o.Text("<CAT>\r").Element("CTNAME", gCategories[T()][index].name);
  return o.Element("CTPOINTS", points).Text("</CAT>\r").ok();
}

bool ExportSchoolSpeakAssignment(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                                 int16_t index) {
  const AssignmentRecord& a = gAssignments[T()][index];
  // A category index at or beyond kMaxCategories gives an empty CATEGORY attribute.
  const Str255 category = a.category < kMaxCategories
                              ? PStr(gCategories[T()][a.category].name.str())
                              : Str255{};
  Str255 date{};
  SecondsToShortString(gAssignDates[T()][index], date);
  Out o(file, ref, buffer);
  o.Text("<ASSIGN>\r<ANAME CATEGORY=\"").Xml(category).Text("\"> ").Xml(a.name);
  o.Text(" </ANAME>\r").Element("ADATE", date);
  o.Element("ASCORE", PStr(std::to_string(a.points)));
  return o.Text("</ASSIGN>\r").ok();
}

bool ExportSchoolSpeakStudent(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                              int16_t index) {
  const int16_t s = index;
  const int t = T();
  List scores, percents, grades, comments;
  // Each exported assignment adds one entry to each of the four lists, empty where there is
  // nothing, so the lists stay parallel.
  for (int a = 0; a < kMaxAssignments; a++) {
    if (!ExportedAssignment(a)) continue;
    Str255 text{};
    ScoreToString(gScores[s][t][a], text);
    scores.Add(text);
    const int32_t p = AssignmentPercent(s, a);
    if (p >= 0) {
      PercentText(p, text);
      percents.Add(text);
      PercentToGrade(S16(p), text);
      grades.Add(text);
    } else {
      percents.AddEmpty();
      grades.AddEmpty();
    }
    const uint8_t mark = gFootnotes[s][t][a];
    // A mark below kMaxFootnotes adds that footnote's text in double quotes, so a comma inside it
    // can be told from a separator; any other mark adds an empty entry.
    if (mark < kMaxFootnotes) {
      text.setC("\"");
      Append(text, gFootnoteText[mark]);
      AppendC(text, "\"");
      comments.Add(text);
    } else {
      comments.AddEmpty();
    }
  }
  List points, maxima, catPercents, catGrades;
  for (int c = 0; c < kUserCategories; c++) {
    if (!ExportedCategory(c)) continue;
    int32_t earned = 0, possible = 0;
    CategoryTotals(s, static_cast<uint16_t>(c), earned, possible);
    Str255 text{};
    ValueToString(earned, text);
    points.Add(text);
    ValueToString(possible, text);
    maxima.Add(text);
    // A percent needs a nonzero possible total and an earned total that is not negative; otherwise
    // both the percent and grade entries are empty.
    if (possible != 0 && earned >= 0) {
      const int32_t p = static_cast<int32_t>(
          Percent(static_cast<uint32_t>(earned), static_cast<uint32_t>(possible)));
      PercentText(p, text);
      catPercents.Add(text);
      PercentToGrade(S16(p), text);
      catGrades.Add(text);
    } else {
      catPercents.AddEmpty();
      catGrades.AddEmpty();
    }
  }

  Out o(file, ref, buffer);
  // A list is as long as 150 entries: it goes out through the escaping in pieces, cut at
  // entry boundaries so that no byte is split from its neighbours' context.
  auto list = [&o](const char* tag, const List& l) {
    o.Text("<").Text(tag).Text("> ");
    const std::string& text = l.text();
    // Each Xml call gets at most 255 bytes, the most a Str255 holds: a 600-byte list goes out as
    // 255, 255 and 90 bytes.
    for (size_t at = 0; at < text.size() && o.ok(); at += 255) o.Xml(PStr(text.substr(at, 255)));
    o.Text(" </").Text(tag).Text(">\r");
  };
  Str255 name{};
  LastNameFirst(gStudents[s].name, name);
  o.Text("<STUDENT>\r").Element("ID", gStudents[s].id).Element("NAME", name);
  list("SCORES", scores);
  list("PERCENTS", percents);
  list("GRADES", grades);
  list("ACOMMENTS", comments);
  Str255 percent{}, grade{};
  TermPercentText(s, percent, grade);
  o.Element("OVERALLPERCENT", percent).Element("OVERALLGRADE", grade);
  list("CATPOINTS", points);
  list("CATMAX", maxima);
  list("CATPERCENTS", catPercents);
  list("CATGRADE", catGrades);
  // XDATA appears only when the student has at least one marked day, so no empty element is
  // written.
  if (HasMarkedDay(s)) {
    o.Text("<XDATA>\r");
    ForEachMarkedDay(s, [&o](int d, const CodeRecord& code) {
      Str255 date{};
      SecondsToShortString(DayDate(d), date);
      // TYPE is written unescaped; its value is one of the fixed words from SchoolSpeakDayType.
      o.Text("<XD TYPE=\"").Text(SchoolSpeakDayType(code)).Text("\"> ").Xml(date);
      o.Text(" </XD>\r");
      return o.ok();
    });
    o.Text("</XDATA>\r");
  }
  o.Element("COMTEXT", gComments[s][t]);
  return o.Text("</STUDENT>\r").ok();
}

bool ExportClassSchoolSpeak(FileSpec& file) {
  // The file is named by the clock's seconds in the folder of the class document, and the path is
  // written back into file, so the caller learns where it went.
  file.path = FolderOf(gFileSpec.path) + "/" + std::to_string(GetDateTime()) + ".xml";
  if (!CreateFile(file, 0x20202020, 0x20202020)) return false;  // reported
  const bool ok = RunExport(file, [](const FileSpec& f, FileRef& ref, WriteBuffer& buffer) {
    if (!ExportSchoolSpeakHeader(f, ref, buffer)) return false;
    if (!AppendCToBuffer(f, ref, buffer, "<CATEGORIES>\r")) return false;
    for (int16_t c = 0; c < kUserCategories; c++)
      if (ExportedCategory(c) && !ExportSchoolSpeakCategory(f, ref, buffer, c)) return false;
    if (!AppendCToBuffer(f, ref, buffer, "</CATEGORIES>\r\r<ASSIGNMENTS>\r")) return false;
    for (int16_t a = 0; a < kMaxAssignments; a++)
      if (ExportedAssignment(a) && !ExportSchoolSpeakAssignment(f, ref, buffer, a))
        return false;
    if (!AppendCToBuffer(f, ref, buffer, "</ASSIGNMENTS>\r\r<STUDENTS>\r")) return false;
    if (!ForEachStudent([&](int16_t s) { return ExportSchoolSpeakStudent(f, ref, buffer, s); }))
      return false;
    return AppendCToBuffer(f, ref, buffer,
                           "</STUDENTS>\r\r</GradeReports>\r</SchoolSpeakGrades>\r");
  });
  // The empty file made to hold the name is no use to anyone once the export failed.
  if (!ok) FSDelete(file);
  return ok;
}

// ---- SchoolCenter --------------------------------------------------------------------

bool ExportSchoolCtrHeader(const FileSpec& file, FileRef& ref, WriteBuffer& buffer) {
  Out o(file, ref, buffer);
  o.Text("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r");
  o.Text("<!DOCTYPE SchoolCenter SYSTEM \"").Text(kSchoolCtrDTD).Text("\">\r");
  o.Text("<SchoolCenter version=\"1\">\r\r");
  o.Text("<ClassInfo RefID=\"").Xml(gExportData.classCode).Text("\">\r");
  o.Text("<ClassName>").Xml(gClass.subject).Text("</ClassName>\r");
  // Terms are numbered from 1 here: term slot 0 is written as <Term>1</Term>.
  return o.Text("<Term>").Number(T() + 1).Text("</Term>\r\r").ok();
}

bool ExportSchoolCtrAssignment(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                               int16_t index) {
  const AssignmentRecord& a = gAssignments[T()][index];
  Str255 date{};
  SecondsToSchoolCtr(gAssignDates[T()][index], date);
  Out o(file, ref, buffer);
  // The slot index serves as the RefID, and each student's Scores carry the same number, so slots
  // left out leave gaps such as 0, 2, 5.
  o.Text("<Assignment RefID=\"").Number(index).Text("\">\r");
  o.Text("<Description>").Xml(a.name).Text("</Description>\r");
  o.Text("<TotalPoints>").Number(a.points).Text("</TotalPoints>\r");
  o.Text("<Date>").Xml(date).Text("</Date>\r");
  return o.Text("</Assignment>\r\r").ok();
}

bool ExportSchoolCtrStudent(const FileSpec& file, FileRef& ref, WriteBuffer& buffer,
                            int16_t index) {
  const int16_t s = index;
  Str255 percent{}, grade{};
  TermPercentText(s, percent, grade);
  Out o(file, ref, buffer);
  o.Text("<StudentInfo RefID=\"").Xml(gStudents[s].id).Text("\">\r");
  o.Text("<OverallGrade>").Xml(grade).Text("</OverallGrade>\r");
  o.Text("<TotalPercent>").Xml(percent).Text("</TotalPercent>\r\r");
  for (int a = 0; a < kMaxAssignments && o.ok(); a++) {
    if (!ExportedAssignment(a)) continue;
    Str255 score{}, scoreGrade{};
    ScoreToString(gScores[s][T()][a], score);
    const int32_t p = AssignmentPercent(s, a);
    // A score without a percent gets a single blank as its grade.
    if (p >= 0)
      PercentToGrade(S16(p), scoreGrade);
    else
      scoreGrade.setC(" ");
    o.Text("<Scores AssignmentID=\"").Number(a).Text("\">\r");
    o.Text("<Score>").Xml(score).Text("</Score>\r");
    o.Text("<Grade>").Xml(scoreGrade).Text("</Grade>\r");
    o.Text("</Scores>\r\r");
  }
  ForEachMarkedDay(s, [&o](int d, const CodeRecord& code) {
    Str255 date{};
    SecondsToSchoolCtr(DayDate(d), date);
    // Every marked day is written as an Absent element, tardy ones included; Type names the kind,
    // and Status is Excused only for a code worth nothing.
    o.Text("<Absent Date=\"").Xml(date).Text("\" Type=\"").Text(SchoolCtrDayType(code));
    o.Text("\" Status=\"").Text(code.value == 0 ? "Excused" : "Unexcused").Text("\"/>\r");
    return o.ok();
  });
  return o.Text("\r</StudentInfo>\r\r").ok();
}

bool ExportClassSchoolCtr(const FileSpec& file) {
  return RunExport(file, [](const FileSpec& f, FileRef& ref, WriteBuffer& buffer) {
    if (!ExportSchoolCtrHeader(f, ref, buffer)) return false;
    for (int16_t a = 0; a < kMaxAssignments; a++)
      if (ExportedAssignment(a) && !ExportSchoolCtrAssignment(f, ref, buffer, a)) return false;
    if (!ForEachStudent([&](int16_t s) { return ExportSchoolCtrStudent(f, ref, buffer, s); }))
      return false;
    // Closes ClassInfo and the root element.
    return AppendCToBuffer(f, ref, buffer, "</ClassInfo>\r</SchoolCenter>\r\r");
  });
}
