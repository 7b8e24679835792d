/*
 * Exports a web site for the multiple-class report. For each class file that a merged student
 * belongs to, it reads the class, writes that class's site into its own sub-folder, and records
 * where each student's page went. It then writes the index pages and one progress page per merged
 * student, listing every subject and linking it to the class page. The file-level globals hold the
 * one student being written: NewStudentLinks resets them, AddStudentSubject fills them and
 * CreateStudentPage writes them, so the three must be called in that order for each student.
 */
#include "marktally/reports/multiple_site.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/converters.h"
#include "marktally/model/dates.h"
#include "marktally/model/document.h"
#include "marktally/model/multiple.h"
#include "marktally/model/operations.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/reports/html_report.h"
#include "marktally/reports/web_site.h"
#include "marktally/reports/report_host.h"
#include "marktally/toolbox/desktop.h"

namespace {

// The links set of the merged student being written.
Str15 gStudentID;
Str31 gStudentName;
Str63 gStudentSchool;
// Count of filled entries in gStudentSubjects. AddStudentSubject drops any subject past the 16th,
// so such a student's page lists only the first 16.
int16_t gNumStudentSubjects = 0;
StudentSubjectLink gStudentSubjects[16];

// Sub-folders used by this export: two subjects with one web name get their own folders
// instead of writing over each other's pages.
std::set<std::string> gUsedFolders;

// An empty folder puts the name at the top of the export: ("", "a") gives "a", while ("site", "a")
// gives "site/a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Runs the text through MakeWebName in a Str255 buffer and hands it back as a std::string. This is
// used for the sub-folder names.
std::string WebName(ConstStringPtr text) {
  Str255 name{};
  name.set(text);
  MakeWebName(name);
  return name.str();
}

std::string PageOf(ConstStringPtr name, ConstStringPtr id) {
  Str255 page{};
  StudentPage(name, id, page);
  return page.str();
}

// The student's name in LastNameFirst order, cut to Str31. Both the class slot and the merged
// student are keyed this way, so the cut treats both sides alike when they are compared.
Str31 NameKey(ConstStringPtr name) {
  Str255 key{};
  LastNameFirst(name, key);
  Str31 cut{};
  cut.set(key);
  return cut;
}

// Has the signature ExportClassSite takes for its progress callback. It steps the bar with the
// name of the class's student s.
void Progress(int16_t s) { StepExportProgress(gStudents[s].name); }

// Set only by WriteMultipleSite for the length of its run, and reset by its guard on every return.
bool gShowProgress = false;

}  // namespace

// Names a sub-folder from the subject's web name, using "class" when that name is empty, and adds
// a number until the name is unused in this export. It then creates the folder and writes the
// class site into it. It returns false after reporting a folder error or when the class export
// fails.
bool ExportSubject(const std::string& folder, std::string& subfolder) {
  std::string base = WebName(gClass.subject);
  if (base.empty()) base = "class";
  subfolder = base;
  // For example, with "math" and "math-2" already taken, the loop tries "math-2" and then settles
  // on "math-3".
  for (int n = 2; gUsedFolders.count(subfolder); n++) subfolder = base + "-" + std::to_string(n);
  gUsedFolders.insert(subfolder);
  const FileSpec dir{Join(folder, subfolder)};
  // A folder that already exists is accepted and written into. Any other mkdir failure is reported
  // with its errno and ends this subject.
  if (::mkdir(dir.path.c_str(), 0777) != 0 && errno != EEXIST) {
    ReportSiteFileError(dir, ErrnoToOSErr(errno));
    return false;
  }
  if (gShowProgress) BeginExportProgress(gClass.subject, false);
  const bool ok = ExportClassSite(dir.path, gShowProgress ? Progress : nullptr);
  if (gShowProgress) EndExportProgress(false);
  return ok;
}

// Starts a fresh student by clearing the subject count. Anything added before this call is
// discarded.
void NewStudentLinks(ConstStringPtr school, ConstStringPtr name, ConstStringPtr id) {
  gStudentSchool.set(school);
  gStudentName.set(name);
  gStudentID.set(id);
  gNumStudentSubjects = 0;
}

void AddStudentSubject(ConstStringPtr subject, ConstStringPtr teacher, uint16_t percent,
                       ConstStringPtr grade, const std::string& href) {
  // Subjects past the 16th are dropped silently rather than overrunning the array.
  if (gNumStudentSubjects >= 16) return;
  StudentSubjectLink& link = gStudentSubjects[gNumStudentSubjects++];
  link.subject.set(subject);
  link.teacher.set(teacher);
  link.percent = percent;
  link.grade.set(grade);
  link.href = href;
}

// The header row names the current term. The index is clamped to kMaxTerms - 1, so a term past the
// table shows the last term's name.
bool ExportSubjectHeaders(const FileSpec& file, FileRef& ref, WriteBuffer& buffer) {
  const int t = std::min<int>(gCurrentTerm, kMaxTerms - 1);
  return AppendCToBuffer(file, ref, buffer,
                         "<tr><th width=180 align=left><b>\rSubject\r</b>\r</th>\r\r"
                         "<th colspan=2 align=center><b>\r") &&
         AppendHTMLToBuffer(file, ref, buffer, gTermNames[t]) &&
         AppendCToBuffer(file, ref, buffer, "\r</b>\r</th></tr>\r\r");
}

// Writes one table row per stored subject and stops at the first failed append. The subject is
// wrapped in a link only when href is non-empty.
bool ExportSubjectDetails(const FileSpec& file, FileRef& ref, WriteBuffer& buffer) {
  auto put = [&](const char* text) { return AppendCToBuffer(file, ref, buffer, text); };
  for (int k = 0; k < gNumStudentSubjects; k++) {
    const StudentSubjectLink& link = gStudentSubjects[k];
    Str255 percent{};
    // With kNone the percent stays an empty string, so its cell is written empty.
    if (link.percent != kNone) PercentToString(static_cast<int16_t>(link.percent), percent);
    // The href is a folder made of [a-z0-9-] and a numeric page name: nothing to escape.
    const bool ok =
        put("<tr><td width=180>\r") &&
        (link.href.empty() || (put("<a href=\"") && put(link.href.c_str()) && put("\">"))) &&
        AppendHTMLToBuffer(file, ref, buffer, link.subject) &&
        put(link.href.empty() ? "\r" : "\r</a>\r") && put("</td>\r<td width=60 align=right>\r") &&
        AppendHTMLToBuffer(file, ref, buffer, percent) && put("\r</td>\r<td width=60>\r") &&
        AppendHTMLToBuffer(file, ref, buffer, link.grade) && put("</td></tr>\r");
    if (!ok) return false;
  }
  return true;
}

bool CreateStudentPage(const std::string& folder) {
  // A student without an ID gets no page, and this still counts as success. The page name is built
  // from the name and the ID.
  if (gStudentID.empty()) return true;
  // The same PageOf name that WriteMultipleSite checks in its taken set, so two students whose
  // page names clash are caught before either page is written here.
  const FileSpec file{Join(folder, PageOf(gStudentName, gStudentID))};
  return WriteSitePage(file, [](const FileSpec& f, FileRef& ref, WriteBuffer& buffer) {
    Str255 today{};
    DateToString(GetDateTime(), today);
    auto put = [&](const char* text) { return AppendCToBuffer(f, ref, buffer, text); };
    auto html = [&](ConstStringPtr text) { return AppendHTMLToBuffer(f, ref, buffer, text); };
    bool ok = put(kDocTypeTag) && put("<html>\r<head>\r\r<title>\rProgress Report (") &&
              html(today) && put(")\r</title>\r\r") && put(kRobotsTag) && put(kCharsetTag) &&
              put("\r") && put(kStylesheetTag) &&
              put("\r\r</head>\r\r<body bgcolor=white>\r\r<h2 align=left>\r") &&
              html(gStudentSchool) && put("</h2>\r\r<table cellspacing=0>\r") &&
              put("\r<tr><td height=30></td></tr>\r");
    // The student's own name appears as a line only when gShowStudentName is set. The school
    // heading is always written.
    if (ok && gShowStudentName) {
      ok = put("<tr><td colspan=6><b>\r") && html(gStudentName) &&
           put("\r</b></td></tr>\r\r\r<tr><td height=20></td></tr>\r");
    }
    return ok && put("</table>\r<table cellspacing=0>\r\r") &&
           ExportSubjectHeaders(f, ref, buffer) && ExportSubjectDetails(f, ref, buffer) &&
           put("</table>\r\r</body>\r</html>\r");
  });
}

// Runs in two passes. The first writes each class site and builds the pages map. The second writes
// the index pages and the merged student pages that link into those sites.
bool WriteMultipleSite(const std::string& folder, bool progress) {
  // Kept because the class loop changes gCurrentTerm for each class. It is put back once the loop
  // ends.
  const uint16_t term = gCurrentTerm;
  gShowProgress = progress;
  // Clears gShowProgress on every return path, including the early returns.
  struct ProgressOff {
    ~ProgressOff() { gShowProgress = false; }
  } off;
  // Cleared so sub-folder numbering starts afresh with each export.
  gUsedFolders.clear();
  // Which classes the report holds, and for each of their students with a page, where
  // its class site put it.
  std::set<int> merged;
  // Collects the file index of every class that any merged student has a subject in. Only those
  // classes are exported.
  for (int i = 0; i < gNumStudents; i++)
    for (int k = 0; k < gMultipleStudents[i].subjectCount && k < kMaxMultipleSubjects; k++)
      merged.insert(gMultipleStudents[i].subjects[k].classFile);
  // Maps (class file index, student slot) to (name key, href relative to folder). Only students
  // who received a page are entered.
  std::map<std::pair<int, int>, std::pair<Str31, std::string>> pages;
  bool ok = true;
  for (int16_t i = 0; i < gNumFiles && ok; i++) {
    if (!merged.count(i)) continue;  // skipped when merging: not in the report
    // A class that cannot be read now is left out with its alert; its subjects are
    // listed without links.
    if (!ReadReportClass(gFileSpecs[i])) continue;
    // Clamps the report term to the terms this class has. For example, term 3 with a class whose
    // lastTerm is 1 exports term 1.
    gCurrentTerm = std::min<uint16_t>(term, static_cast<uint16_t>(gClass.lastTerm));
    std::string subfolder;
    ok = ExportSubject(folder, subfolder);
    if (!ok) break;
    // Students whose pages the class export skipped are left out of the map, so nothing links to a
    // page that does not exist.
    std::set<int16_t> skipped(SkippedStudentPages().begin(), SkippedStudentPages().end());
    // The student table is scanned up to the first empty name or kMaxStudents, whichever comes
    // first.
    for (int16_t s = 0; s < kMaxStudents && !gStudents[s].name.empty(); s++) {
      if (gStudents[s].id.empty() || skipped.count(s)) continue;
      pages[{i, s}] = {NameKey(gStudents[s].name),
                       subfolder + "/" + PageOf(gStudents[s].name, gStudents[s].id)};
    }
  }
  gCurrentTerm = term;
  // The index pages are written only once every class site is in place. A failed class export
  // stops here without writing them.
  if (!ok || !CreateIndexPages(folder)) return false;

  // The term the merged pages show, clamped to the term arrays' bounds.
  const int t = std::min<int>(term, kMaxTerms - 1);
  std::set<std::string> taken;
  std::vector<int> doubled;
  for (int i = 0; i < gNumStudents; i++) {
    const MultipleStudentRecord& r = gMultipleStudents[i];
    if (gShowProgress) StepExportProgress(r.name);
    // When two students with IDs would get the same page name, the first keeps the page. Later
    // ones are set aside and named in one alert at the end. Students without an ID are not
    // checked, since they get no page.
    if (!r.id.empty() && !taken.insert(PageOf(r.name, r.id)).second) {
      doubled.push_back(i);
      continue;
    }
    const Str31 key = NameKey(r.name);
    NewStudentLinks(gSchoolName, r.name, r.id);
    for (int k = 0; k < r.subjectCount && k < kMaxMultipleSubjects; k++) {
      const MultipleSubjectRecord& sub = r.subjects[k];
      std::string href;
      // Looked up by the class file and slot that the merged record recorded for this subject.
      const auto at = pages.find({sub.classFile, sub.classSlot});
      // Linked only to the page of this very student (the class may have changed since).
      if (at != pages.end() && EqualString(at->second.first, key, false, false))
        href = at->second.second;
      // Passes this subject's percent and grade for the report term, with an href that stays empty
      // when no page matched.
      AddStudentSubject(sub.subject, sub.teacher, sub.percents[t], sub.grades[t], href);
    }
    // A page that fails to write ends the export at once, before the same-name alert.
    if (!CreateStudentPage(folder)) return false;
  }
  std::vector<ConstStringPtr> names;
  for (const int i : doubled) names.push_back(gMultipleStudents[i].name);
  // Receives the names of the students that were left without a page because their page name was
  // already taken.
  AlertSamePageNames(names);
  return true;
}

