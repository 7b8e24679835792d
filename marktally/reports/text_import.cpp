#include "marktally/reports/text_import.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "marktally/common/platform.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/operations.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/accessors.h"
#include "marktally/reports/delimited_items.h"
#include "marktally/reports/email.h"
#include "marktally/reports/text_export.h"

uint8_t gImportIDs = 0;
uint8_t gImportNames = 1;
uint8_t gImportComments = 0;
uint8_t gImportDates = 0;
uint8_t gImportAssignments = 0;
uint8_t gImportCategories = 0;
uint8_t gImportPoints = 0;
uint8_t gImportScores = 0;
uint8_t gImportCodes = 0;
uint8_t gImportEmails = 0;
uint16_t gImportFormat = 1;
uint8_t gImportingRoster = 0;

uint8_t gAddedCategories = 0;
uint8_t gTooManyCategories = 0;
uint8_t gAddedCodes = 0;
uint8_t gTooManyCodes = 0;
uint8_t gInvalidPoints = 0;
uint8_t gInvalidScores = 0;
uint8_t gInvalidRecipient = 0;
uint8_t gMissingRecipient = 0;

ImportReport gImportReport;

namespace {

constexpr uint32_t kDaySeconds = 86400;
// A text file of a class is small; a larger one is read whole no further.
constexpr size_t kMaxImportFile = 16u << 20;

void ClearImportState() {
  for (uint8_t* flag : {&gAddedCategories, &gTooManyCategories, &gAddedCodes, &gTooManyCodes,
                        &gInvalidPoints, &gInvalidScores, &gInvalidRecipient, &gMissingRecipient})
    *flag = 0;
  gImportReport = ImportReport{};
}

// The item cut to a field's capacity; true when that cut something off, which the import
// names in its closing alerts.
bool Cut(ConstStringPtr item, int capacity, Str255& out) {
  out.set(item);
  if (out.length() <= capacity) return false;
  out[0] = static_cast<unsigned char>(capacity);
  return true;
}

// Blanks stripped at both ends, then cut to the capacity: padding is never what is kept
// in place of the text.
bool CutStripped(ConstStringPtr item, int capacity, Str255& out) {
  Str255 stripped{}, cut{};
  StripBlanks(item, stripped);
  const bool wasCut = Cut(stripped, capacity, cut);
  StripBlanks(cut, out);
  return wasCut;
}

// An item cut to a field's capacity. One the reader already cut to what an item holds was
// counted there.
void NoteCut(int row, bool counted) {
  if (!counted) gImportReport.cutItems++;
  NoteRow(gImportReport.cutRows, row);
}

// The texts the export writes for the scores of older documents, which typing cannot
// make where the class has no special score of that name; without them such a score
// would come back blank.
int16_t FixedScore(ConstStringPtr text) {
  for (const int16_t score : {kExcused, kAbsent, kIncomplete, kFullCredit}) {
    Str255 written{};
    ScoreToString(score, written);
    if (EqualString(text, written, false, true)) return score;
  }
  return kInvalid;
}

constexpr int16_t kMostPoints = 1000;

// Digits with at most one decimal point: what nearly every score of a file is.
bool IsPlainNumber(ConstStringPtr text) {
  int points = 0;
  for (int i = 1; i <= text[0]; i++) {
    if (text[i] == '.') {
      if (++points > 1) return false;
    } else if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return text[0] > 0;
}

// Whether a plain number may be taken as its value at once: no special score is named
// like one, so typing it could mean nothing else.
bool NumbersAreScores() {
  for (const SpecialScoreRecord& special : gSpecialScores)
    if (IsPlainNumber(special.name)) return false;
  return true;
}

// Parsed as the same text typed is parsed, without the blanks around it that a file may
// hold (the export pads a letter grade, "A- "); -3 when no reading accepts it.
int16_t ParseScore(ConstStringPtr text, int16_t column, bool numbersAreScores) {
  // Most items have no blanks around them, and a full class has tens of thousands.
  if (text[0] > 0 && (text[1] < 33 || text[text[0]] < 33)) {
    Str255 stripped;
    StripBlanks(text, stripped);
    return ParseScore(stripped, column, numbersAreScores);
  }
  if (numbersAreScores && IsPlainNumber(text)) {
    const int32_t tenths = StringToValue(text);
    if (tenths >= 0 && tenths <= kMostPoints * 10) return static_cast<int16_t>(tenths);
  }
  uint16_t value = static_cast<uint16_t>(kInvalid);
  StringToScore(text, kMostPoints, value);
  if (value == static_cast<uint16_t>(kInvalid)) PercentToScore(text, column, value);
  if (value == static_cast<uint16_t>(kInvalid)) NegativeToScore(text, column, value);
  if (value == static_cast<uint16_t>(kInvalid)) GradeToScore(text, column, value);
  if (value == static_cast<uint16_t>(kInvalid)) RatioToScore(text, column, value);
  if (value == static_cast<uint16_t>(kInvalid)) return FixedScore(text);
  return static_cast<int16_t>(value);
}

// A student slot for a new student: the one after the last placed. At the end of the list
// the slot is simply made new; inside it the students below move down.
void PlaceStudent(int16_t slot) {
  if (slot >= NumStudents()) {
    NewStudent(slot);
    for (auto& term : gAttendanceTotals[slot])
      for (uint16_t& total : term) total = 0;
  } else {
    InsertStudent(slot);
  }
}

bool ReadFile(const FileSpec& spec, std::string& bytes) {
  FileRef ref = kNoFile;
  Str255 name{};
  GetFileName(spec, name);
  OSErr err = FSOpen(spec, kReadPermission, ref);
  int64_t size = 0;
  if (err == noErr) err = GetEOF(ref, size);
  if (err == noErr && static_cast<uint64_t>(size) > kMaxImportFile) {
    FSClose(ref);
    ShowModelAlert(kStopAlert, kAlertOK, PStr("Unable to import"),
                   PStr("This file is too large to be a class: a text file to import may "
                        "hold at most 16 MB."));
    return false;
  }
  if (err == noErr) {
    bytes.assign(static_cast<size_t>(size), '\0');
    int32_t count = static_cast<int32_t>(size);
    err = count > 0 ? FSRead(ref, count, bytes.data()) : noErr;
    if (err == eofErr) err = noErr;  // the file shrank while read: take what came
    bytes.resize(static_cast<size_t>(count > 0 ? count : 0));
    FSClose(ref);
  }
  if (err != noErr) {
    HandleError(name, err);
    return false;
  }
  return true;
}

struct Columns {
  int first = 0;    // the first new column
  int used = -1;    // the last new column that received anything
  void Use(int c) {
    if (c > used) used = c;
  }
};

// A header row: the student columns are skipped, then one item per new column up to the
// first empty one.
template <typename Store>
void HeaderRow(ItemReader& r, Columns& columns, Store store) {
  Str255 item{};
  for (int k = 0; k < gImportIDs + gImportNames + gImportComments; k++) NextItem(r, item);
  for (int c = columns.first; c < kMaxAssignments; c++) {
    NextItem(r, item);
    if (item.empty()) break;
    store(c, item);
    columns.Use(c);
  }
  NextLine(r);
}

void ReadHeaderRows(ItemReader& r, Columns& columns) {
  const int t = Term();
  if (gImportDates && !r.eof) {
    HeaderRow(r, columns, [t](int c, const Str255& item) {
      uint32_t seconds = 0;
      StringToSeconds(item, seconds);
      if (seconds != 0) gAssignDates[t][c] = seconds;
    });
  }
  if (gImportAssignments && !r.eof) {
    HeaderRow(r, columns, [t, &r](int c, const Str255& item) {
      Str255 name{};
      if (CutStripped(item, Str47::kCapacity, name)) NoteCut(r.row, r.itemCut);
      gAssignments[t][c].name.set(name);
    });
  }
  if (gImportCategories && !r.eof) {
    HeaderRow(r, columns, [t, &r](int c, const Str255& item) {
      Str255 name{};
      if (Cut(item, Str21::kCapacity, name)) NoteCut(r.row, r.itemCut);
      int16_t category = -1;
      WhichCategory(name, category);
      if (category < 0 || category >= kMaxCategories) AddCategory(name, category);
      gAssignments[t][c].category = static_cast<uint16_t>(category);
    });
  }
  if (gImportPoints && !r.eof) {
    HeaderRow(r, columns, [t](int c, const Str255& item) {
      uint16_t points = 0;
      StringToPoints(item, 1000, points);
      if (points > 1000) {
        gInvalidPoints = 1;
        points = 0;
      }
      gAssignments[t][c].points = points;
    });
  }
}

void ReadScores(ItemRow& row, Columns& columns, int lastColumn, int16_t slot) {
  const int t = Term();
  const bool numbersAreScores = NumbersAreScores();
  for (int c = columns.first; c <= lastColumn; c++) {
    int16_t score = ParseScore(row.Next(), static_cast<int16_t>(c), numbersAreScores);
    if (score == kInvalid) {
      gInvalidScores = 1;
      score = kBlank;
    }
    gScores[slot][t][c] = score;
    if (score != kBlank) {
      gImportReport.scores++;
      columns.Use(c);
    }
  }
}

// Stored without the blanks around them, as the addresses dialog stores a field: a cell of
// blanks is no address, and a blind copy beside it has no recipient.
void ReadAddresses(ItemRow& row, int16_t slot) {
  Str255 recipients{}, blindCopies{};
  StripBlanks(row.Next(), recipients);
  StripBlanks(row.Next(), blindCopies);
  gEmailAddresses[slot].recipients.set(recipients);
  gEmailAddresses[slot].blindCopies.set(blindCopies);
  if (!ValidImportedAddresses(recipients) || !ValidImportedAddresses(blindCopies))
    gInvalidRecipient = 1;
  if (recipients.empty() && !blindCopies.empty()) gMissingRecipient = 1;
}

// What the date and code texts of an import read as. A class's file repeats the same few
// hundred dates and handful of codes in every row, so each text is read once.
class CodeReadings {
 public:
  uint32_t Date(const Str255& text) {
    const auto [it, added] = dates_.try_emplace(text.str(), 0);
    if (added) StringToSeconds(text, it->second);
    return it->second;
  }
  struct CodeReading {
    int16_t code = -1;
    bool cut = false;  // the code's name is shorter than the item
  };
  // The code a stripped item names. A code name holds 5 bytes, so a class's own export
  // gives back its 5-byte codes; a code is typed with at most 4, so that is all a new one
  // is given (and an item that fits no code of the class is first tried at that size).
  CodeReading Code(const Str255& item) {
    const auto [it, added] = codes_.try_emplace(item.str());
    if (!added) return it->second;
    Str255 name{};
    int16_t code = -1;
    CutStripped(item, Str5::kCapacity, name);
    WhichCode(name, code);
    if (code < 0 || code >= kMaxCodes) {
      CutStripped(item, Str4::kCapacity, name);
      WhichCode(name, code);
      if (code < 0 || code >= kMaxCodes) AddCode(name, code);
    }
    return it->second = CodeReading{code, name.length() < item.length()};
  }

 private:
  std::unordered_map<std::string, uint32_t> dates_;
  std::unordered_map<std::string, CodeReading> codes_;
};

void ReadCodes(ItemRow& row, CodeReadings& readings, int number, int16_t slot) {
  int first = 0, last = -1;
  CurrentTermDays(first, last);
  // Columns the import does not read (grades, tardies) may stand between the scores and
  // the codes: the pairs start at the first item that reads as a date.
  while (!row.Peek().empty() && readings.Date(row.Peek()) == 0) row.Next();
  for (;;) {
    const Str255& dateItem = row.Next();
    if (dateItem.empty()) break;
    const Str255& codeItem = row.Next();
    if (codeItem.empty()) break;
    Str255 name{};
    StripBlanks(codeItem, name);
    if (name.empty()) continue;
    const CodeReadings::CodeReading reading = readings.Code(name);
    if (reading.cut) NoteCut(number, row.LastWasCut());
    const int16_t code = reading.code;
    const uint32_t seconds = readings.Date(dateItem);
    if (seconds == 0 || seconds < gTermDates[0].start) continue;
    const int64_t day = (static_cast<int64_t>(seconds) - gTermDates[0].start) / kDaySeconds;
    if (day < first || day > last) continue;
    gAttendance[slot][day] = static_cast<uint8_t>(code);
  }
}

bool Holds(ConstStringPtr text, unsigned char c) {
  for (int i = 1; i <= text[0]; i++)
    if (text[i] == c) return true;
  return false;
}

bool IsBlank(ConstStringPtr text) {
  Str255 stripped{};
  StripBlanks(text, stripped);
  return stripped.empty();
}

}  // namespace

void ResetImportOptions() {
  for (uint8_t* flag : {&gImportIDs, &gImportComments, &gImportDates, &gImportAssignments,
                        &gImportCategories, &gImportPoints, &gImportScores, &gImportCodes,
                        &gImportEmails, &gImportingRoster})
    *flag = 0;
  gImportNames = 1;
  gImportFormat = 1;
}

// ---- Students, categories, codes, addresses ------------------------------------------

int16_t LookupStudent(ConstStringPtr id, ConstStringPtr name) {
  if (id[0] == 0 && name[0] == 0) return -3;
  Str255 wanted{};
  if (name[0] != 0) LastNameFirst(name, wanted);
  for (int16_t s = 0; s < kMaxStudents; s++) {
    const StudentRecord& r = gStudents[s];
    if (name[0] != 0 && r.name.empty()) continue;  // an unnamed slot never matches a name
    if (id[0] != 0 && !EqualString(id, r.id, false, false)) continue;
    if (name[0] == 0) return s;
    Str255 slotName{};
    LastNameFirst(r.name, slotName);
    if (EqualString(wanted, slotName, false, false)) return s;
  }
  return -1;
}

namespace {

// Each byte's class under comparison without regard to case or accents: the smallest
// byte that compares equal to it.
const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; c++) {
      t[c] = static_cast<unsigned char>(c);
      const unsigned char one[2] = {1, static_cast<unsigned char>(c)};
      for (int d = 0; d < c; d++) {
        const unsigned char other[2] = {1, static_cast<unsigned char>(d)};
        if (EqualString(one, other, false, false)) {
          t[c] = t[d];
          break;
        }
      }
    }
    return t;
  }();
  return table;
}

template <typename Map>
void File(Map& map, const std::string& key, int16_t slot) {
  auto& slots = map[key];
  slots.insert(std::lower_bound(slots.begin(), slots.end(), slot), slot);
}

template <typename Map>
void Unfile(Map& map, const std::string& key, int16_t slot) {
  const auto it = map.find(key);
  if (it == map.end()) return;
  auto& slots = it->second;
  slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
  if (slots.empty()) map.erase(it);
}

}  // namespace

StudentIndex::StudentIndex() : idKeys_(kMaxStudents), nameKeys_(kMaxStudents) {
  for (int16_t s = 0; s < kMaxStudents; s++) {
    idKeys_[s] = Key(gStudents[s].id);
    File(byId_, idKeys_[s], s);
    if (gStudents[s].name.empty()) continue;  // an unnamed slot never matches a name
    nameKeys_[s] = NameKey(gStudents[s].name);
    File(byName_, nameKeys_[s], s);
  }
}

std::string StudentIndex::Key(ConstStringPtr text) {
  const auto& fold = FoldTable();
  std::string key(text[0], '\0');
  for (int i = 0; i < text[0]; i++) key[i] = static_cast<char>(fold[text[i + 1]]);
  return key;
}

std::string StudentIndex::NameKey(ConstStringPtr name) {
  Str255 ordered{};
  LastNameFirst(name, ordered);
  return Key(ordered);
}

int16_t StudentIndex::Find(ConstStringPtr id, ConstStringPtr name) const {
  if (id[0] == 0 && name[0] == 0) return -3;
  if (name[0] == 0) {
    const auto it = byId_.find(Key(id));
    return it == byId_.end() ? -1 : it->second.front();
  }
  const auto it = byName_.find(NameKey(name));
  if (it == byName_.end()) return -1;
  if (id[0] == 0) return it->second.front();
  const std::string idKey = Key(id);
  for (int16_t s : it->second)
    if (idKeys_[s] == idKey) return s;
  return -1;
}

void StudentIndex::Update(int16_t s) {
  Unfile(byId_, idKeys_[s], s);
  if (!nameKeys_[s].empty()) Unfile(byName_, nameKeys_[s], s);
  idKeys_[s] = Key(gStudents[s].id);
  File(byId_, idKeys_[s], s);
  nameKeys_[s].clear();
  if (gStudents[s].name.empty()) return;
  nameKeys_[s] = NameKey(gStudents[s].name);
  File(byName_, nameKeys_[s], s);
}

void AddCategory(ConstStringPtr name, int16_t& category) {
  const int t = Term();
  for (int16_t c = 0; c < kExamCategory; c++) {
    CategoryRecord& rec = gCategories[t][c];
    if (!rec.name.empty()) continue;
    rec.name.set(name);
    rec.drop = 0;
    rec.weight = 1;
    gAddedCategories = 1;
    category = c;
    return;
  }
  category = 0;
  gTooManyCategories = 1;
}

void AddCode(ConstStringPtr name, int16_t& code) {
  for (int16_t c = 0; c < kMaxCodes; c++) {
    CodeRecord& rec = gCodes[c];
    if (!rec.name.empty()) continue;
    rec.name.set(name);
    rec.kind = 1;
    rec.value = 10;
    gAddedCodes = 1;
    code = c;
    return;
  }
  code = 0;
  gTooManyCodes = 1;
}

bool ValidImportedAddresses(ConstStringPtr addresses) { return ValidAddresses(addresses); }

// ---- The import ----------------------------------------------------------------------

namespace {

// The file read and converted to Mac Roman; false, reported, when it cannot be read or is
// no text, and the class is then left as it was.
bool LoadFile(const FileSpec& spec, DecodedText& text) {
  std::string bytes;
  if (!ReadFile(spec, bytes)) return false;
  text = DecodeFileText(bytes);
  gImportReport.encoding = text.encoding;
  if (text.encoding != TextEncoding::kNotText) return true;
  ShowModelAlert(kStopAlert, kAlertOK, PStr("Unable to import"),
                 PStr("This file is not text, so nothing was imported. Save the sheet as "
                      "text (tab-delimited or comma-separated) and import that file."));
  return false;
}

// One import in progress: where its columns and students go, and how a row is read.
class ImportRun {
 public:
  ImportRun(ItemReader& reader, bool roster) : reader_(reader) {
    const int t = Term();
    for (int a = kMaxAssignments - 1; a >= 0; a--) {
      if (!gAssignments[t][a].name.empty()) {
        columns_.first = a + 1;
        break;
      }
    }
    lastPlaced_ = static_cast<int16_t>(NumStudents() - 1);
    listEnd_ = NumStudents();
    students_ = gImportIDs || gImportNames;
    rosterForm_ = roster || (students_ && !gImportDates && !gImportComments &&
                             !gImportAssignments && !gImportCategories && !gImportPoints &&
                             !gImportScores && !gImportCodes);
  }

  // The header rows, then the score columns they leave for the student rows.
  void ReadHeaders() {
    ReadHeaderRows(reader_, columns_);
    // Codes follow the scores in a row, so there the scores end at the last column the
    // header rows named; without codes they run to the last column.
    if (gImportCodes && columns_.used >= columns_.first) lastScoreColumn_ = columns_.used;
  }

  // The student rows; each row that cannot be read is noted and the next one read.
  void ReadStudentRows() {
    while (!reader_.eof) {
      const int number = reader_.row;
      row_.Read(reader_);
      NextLine(reader_);
      // An empty sheet row between students (a spreadsheet writes ",,,,"). Without ID
      // and name a row stands for the next student, so it is not skipped there.
      if (students_ && row_.Blank()) continue;
      const int16_t slot = students_ ? StudentOfRow(number) : NextListedStudent(number);
      if (slot == kStop) break;
      if (slot >= 0) ReadStudentItems(number, slot);
    }
  }

  void Finish() {
    gImportReport.columns =
        columns_.used >= columns_.first ? columns_.used - columns_.first + 1 : 0;
    gImportReport.unconvertedRows = reader_.unconvertedRows;
    gImportReport.unconverted = static_cast<int>(reader_.nextUnconverted);
    gImportReport.unclosedQuoteRows = reader_.unclosedQuoteRows;
    gImportReport.cutItems += reader_.cutItems;
    std::vector<int>& cut = gImportReport.cutRows;
    cut.insert(cut.end(), reader_.longItemRows.begin(), reader_.longItemRows.end());
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    // One recomputation for the whole file: a full class would otherwise recompute every
    // grade once per row.
    FlushAll();
    if (gImportCodes) UpdateAttendance();
  }

 private:
  static constexpr int16_t kSkip = -1;
  static constexpr int16_t kStop = -2;

  // The ID and name items (and a roster's first name) find the student or add one.
  int16_t StudentOfRow(int number) {
    Str255 id{}, name{};
    if (gImportIDs && CutStripped(row_.Next(), Str15::kCapacity, id))
      NoteCut(number, row_.LastWasCut());
    NameCut nameCut;
    if (gImportNames) {
      const bool cut = CutStripped(row_.Next(), Str31::kCapacity, name);
      nameCut.Add(cut, row_.LastWasCut());
    }
    if (rosterForm_) ReadFirstName(number, id, name, nameCut);
    // A name and the first name joined to it are one item of the class.
    if (nameCut.cut) NoteCut(number, nameCut.counted);
    const int16_t slot = index_.Find(id, name);
    if (slot >= 0) {
      // Matched without regard to case or accents: the class keeps its own spelling.
      gImportReport.matched++;
      return slot;
    }
    if (name.empty()) {  // a student without a name would end the class list
      gImportReport.namelessRows.push_back(number);
      return kSkip;
    }
    if (!gStudents[kMaxStudents - 1].name.empty() || lastPlaced_ + 1 >= kMaxStudents) {
      gImportReport.classFullRow = number;
      return kStop;
    }
    return AddStudent(id, name);
  }

  // Whether the name the class keeps lost text to its size, and whether the reader
  // already counted that item.
  struct NameCut {
    bool cut = false;
    bool counted = false;
    void Add(bool wasCut, bool byReader) {
      cut = cut || wasCut;
      counted = counted || (wasCut && byReader);
    }
  };

  // In the roster form the item after the name is a first name, joined to the name, unless
  // the e-mail option reads it or it is the export's percent (a digit, or "--" for none),
  // which is never a name and is named in the closing alerts.
  void ReadFirstName(int number, const Str255& id, Str255& name, NameCut& nameCut) {
    if (gImportEmails && (AddressesComeNext() || IsOwnRecipientField(id, name))) return;
    if (IsPercent(row_.Peek())) {
      gImportReport.notFirstNameRows.push_back(number);
      row_.Next();
      return;
    }
    const bool cut = JoinFirstName(row_.Next(), name);
    nameCut.Add(cut, row_.LastWasCut());
  }

  // The e-mail option reads two items after the first name, and the export writes no
  // first name. An item that holds "@" is an address and any other text a first name.
  // An empty item is the empty first-name column only where the two items after it could
  // be the addresses; else (the last two items, or grades after them) it is the
  // recipient column.
  bool AddressesComeNext() const {
    if (Holds(row_.Peek(), '@')) return true;
    if (!IsBlank(row_.Peek())) return false;
    const auto mayBeAddress = [](ConstStringPtr item) {
      return IsBlank(item) || Holds(item, '@');
    };
    return row_.Left() <= 2 || !mayBeAddress(row_.Peek(1)) || !mayBeAddress(row_.Peek(2));
  }

  // The export writes a student's recipient field as it is kept, with or without "@": where
  // the row's ID and name, as written, are a student whose recipient field is this very
  // text, the row is that export's and the item is that field, not a first name.
  bool IsOwnRecipientField(const Str255& id, const Str255& name) const {
    const int16_t slot = index_.Find(id, name);
    if (slot < 0) return false;
    Str255 item{}, kept{};
    StripBlanks(row_.Peek(), item);
    StripBlanks(gEmailAddresses[slot].recipients, kept);
    return !item.empty() && item.str() == kept.str();
  }

  static bool IsPercent(ConstStringPtr item) {
    for (int i = 1; i <= item[0]; i++)
      if (item[i] >= '0' && item[i] <= '9') return true;
    Str255 stripped{};
    StripBlanks(item, stripped);
    return stripped.str() == "--";
  }

  // True when the name that results had to be cut to fit. A cut never leaves the joining
  // comma or blank at the end of the name.
  static bool JoinFirstName(ConstStringPtr item, Str255& name) {
    Str255 firstName{};
    const bool cut = CutStripped(item, Str31::kCapacity, firstName);
    if (firstName.empty()) return cut;
    if (name.empty()) {
      name = firstName;
      return cut;
    }
    const int kept = name.length();
    AppendC(name, ", ");
    Append(name, firstName);
    if (name.length() <= Str31::kCapacity) return cut;
    int length = Str31::kCapacity;
    while (length > kept && (name[length] == ',' || name[length] == ' ')) length--;
    name[0] = static_cast<unsigned char>(length);
    return true;
  }

  int16_t AddStudent(const Str255& id, const Str255& name) {
    const int16_t slot = ++lastPlaced_;
    const bool moved = slot < NumStudents();
    PlaceStudent(slot);
    gImportReport.students++;
    if (!id.empty()) gStudents[slot].id.set(id);
    gStudents[slot].name.set(name);
    if (moved)
      index_ = StudentIndex();  // the students below moved down a slot
    else
      index_.Update(slot);
    return slot;
  }

  // Rows without ID or name fill the listed students in order.
  int16_t NextListedStudent(int number) {
    if (nextSlot_ < listEnd_) return nextSlot_++;
    gImportReport.listEndRow = number;
    return kStop;
  }

  // The rest of the row, in the order the export writes it.
  void ReadStudentItems(int number, int16_t slot) {
    if (gImportComments) {
      Str255 comment{};
      if (Cut(row_.Next(), 254, comment)) NoteCut(number, row_.LastWasCut());
      gComments[slot][Term()].set(comment);
    }
    if (gImportEmails) ReadAddresses(row_, slot);
    if (gImportScores) ReadScores(row_, columns_, lastScoreColumn_, slot);
    if (gImportCodes) ReadCodes(row_, codeReadings_, number, slot);
  }

  ItemReader& reader_;
  Columns columns_;
  int lastScoreColumn_ = kMaxAssignments - 1;
  StudentIndex index_;
  CodeReadings codeReadings_;
  ItemRow row_;
  int16_t lastPlaced_ = -1;
  int16_t listEnd_ = 0;
  int16_t nextSlot_ = 0;
  bool students_ = false;
  bool rosterForm_ = false;
};

}  // namespace

void ImportClass(const FileSpec& spec) {
  ClearImportState();
  const bool roster = gImportingRoster != 0;
  gImportingRoster = 0;
  DecodedText text;
  if (!LoadFile(spec, text)) return;
  ItemReader reader(std::move(text), gImportFormat);
  gImportReport.opened = true;
  SetChanged(1);

  ImportRun run(reader, roster);
  NextChar(reader);
  run.ReadHeaders();
  run.ReadStudentRows();
  run.Finish();
}

namespace {

// "row 3", or "rows 3, 5 and 2 more": the word agrees with the rows named.
std::string RowList(const std::vector<int>& rows) {
  std::string text = rows.size() == 1 ? "row " : "rows ";
  const size_t shown = rows.size() < 10 ? rows.size() : 10;
  for (size_t i = 0; i < shown; i++) text += (i ? ", " : "") + std::to_string(rows[i]);
  if (rows.size() > shown) text += " and " + std::to_string(rows.size() - shown) + " more";
  return text;
}

// The closing words of an alert that names rows.
const char* CheckThem(const std::vector<int>& rows) {
  return rows.size() == 1 ? "). Check that row." : "). Check those rows.";
}

// A number and the words for it: "1 score", "2 scores".
std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Caution(const char* title, const std::string& text) {
  ShowModelAlert(kCautionAlert, kAlertOK, PStr(title), PStr(text));
}

}  // namespace

void ShowImportErrors() {
  const ImportReport& report = gImportReport;
  if (gInvalidRecipient)
    Caution("Invalid email address",
            "One or more imported email addresses were invalid. Check each student email "
            "address and correct the invalid ones.");
  if (gMissingRecipient)
    Caution("Missing recipient field",
            "One or more students were imported without a recipient email address. Check "
            "that each student has a recipient email address.");
  if (gAddedCategories && !gTooManyCategories)
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("New categories were imported"),
                   PStr("One or more new categories were imported. These were added to your "
                        "assignment categories with a weight of 1."));
  if (gTooManyCategories)
    Caution("Too many imported categories",
            "There were too many new categories to import. Any categories that could not be "
            "imported were replaced with the '" +
                gCategories[Term()][0].name.str() + "' category.");
  if (gInvalidPoints)
    Caution("Invalid points possible",
            "One or more assignments were imported with invalid points possible. These were "
            "given 0 points possible.");
  if (gInvalidScores)
    Caution("Invalid scores",
            "One or more invalid scores were imported. These scores were left blank.");
  if (!report.opened) return;
  // The words agree with what is named: a row holds at most one unclosed quote or item
  // not taken for a first name, but may hold several replaced characters or cut items.
  const auto rowAlert = [](const char* title, const std::vector<int>& rows, bool justOne,
                           const char* one, const char* several) {
    if (!rows.empty())
      Caution(title, std::string(justOne ? one : several) + RowList(rows) + CheckThem(rows));
  };
  rowAlert("Characters replaced", report.unconvertedRows,
           report.unconverted == 1 && report.unconvertedRows.size() == 1,
           "A character of the file cannot be kept in a class and was imported as \"?\" (",
           "Some characters of the file cannot be kept in a class and were imported as "
           "\"?\" (");
  rowAlert("Quotes not closed", report.unclosedQuoteRows, report.unclosedQuoteRows.size() == 1,
           "An item that starts with a double quote has no closing quote, so it was read to "
           "the end of its row (",
           "Items that start with a double quote have no closing quote, so each was read to "
           "the end of its row (");
  rowAlert("Students without names", report.namelessRows, report.namelessRows.size() == 1,
           "A row that gives no student name was not imported, since every student needs a "
           "name (",
           "Rows that give no student name were not imported, since every student needs a "
           "name (");
  rowAlert("Items shortened", report.cutRows,
           report.cutItems == 1 && report.cutRows.size() == 1,
           "An item is longer than a class keeps, so only its beginning was imported (",
           "Some items are longer than a class keeps, so only the beginning of each was "
           "imported (");
  rowAlert("Items not imported", report.notFirstNameRows, report.notFirstNameRows.size() == 1,
           "The item after the name holds a digit or is the \"--\" that marks a missing "
           "percent, so it was not taken for a first name and was not imported (",
           "In each of these rows the item after the name holds a digit or is the \"--\" "
           "that marks a missing percent, so it was not taken for a first name and was not "
           "imported (");
  const std::string counts =
      Count(report.students, "new student", "new students") + ", " +
      Count(report.matched, "student updated", "students updated") + ", " +
      Count(report.columns, "assignment column", "assignment columns") + " and " +
      Count(report.scores, "score", "scores");
  if (report.classFullRow)
    Caution("Class is full",
            "A class holds at most 250 students, so the import stopped at row " +
                std::to_string(report.classFullRow) + ". Imported before it: " + counts + ".");
  else if (report.listEndRow)
    Caution("More rows than students",
            "The file has more rows than the class has students, so the import stopped at "
            "row " + std::to_string(report.listEndRow) + ". Imported before it: " + counts +
                ".");
  else
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("Import finished"),
                   PStr("Imported: " + counts + ". An import cannot be undone."));
}
