// Import of delimited text and class rosters into the open class: the rows of items the
// file is split into (delimited_items.h) are applied in the order the options choose:
// students matched by ID and name or added, comments, new assignment columns with their
// header rows, scores, e-mail addresses and attendance codes by date.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "marktally/common/text_decode.h"
#include "marktally/model/fileutil.h"
#include "marktally/model/types.h"

// ---- ImportOptions, kept between imports of one run -----------------------------------
extern uint8_t gImportIDs;
extern uint8_t gImportNames;
extern uint8_t gImportComments;
extern uint8_t gImportDates;
extern uint8_t gImportAssignments;
extern uint8_t gImportCategories;
extern uint8_t gImportPoints;
extern uint8_t gImportScores;
extern uint8_t gImportCodes;
extern uint8_t gImportEmails;
extern uint16_t gImportFormat;   // 1 tab-delimited, 2 comma-separated
extern uint8_t gImportingRoster;  // a first-name column follows the name column

// ---- What the last import met, cleared at its start -----------------------------------
extern uint8_t gAddedCategories;
extern uint8_t gTooManyCategories;
extern uint8_t gAddedCodes;
extern uint8_t gTooManyCodes;
extern uint8_t gInvalidPoints;
extern uint8_t gInvalidScores;
extern uint8_t gInvalidRecipient;
extern uint8_t gMissingRecipient;

// The rest of the closing report: what was imported and which rows (as a spreadsheet
// numbers them, from 1) were refused or held characters a class cannot keep.
struct ImportReport {
  bool opened = false;       // the file was read
  int students = 0;          // students added
  int matched = 0;           // rows that went to students already in the class
  int columns = 0;           // new assignment columns named or given values
  int scores = 0;            // scores stored that are not blank
  TextEncoding encoding = TextEncoding::kUtf8;
  std::vector<int> unconvertedRows;  // characters replaced with '?'
  int unconverted = 0;               // how many were
  std::vector<int> unclosedQuoteRows;  // a quoted item ran to the row's end
  std::vector<int> namelessRows;     // rows that give no student name (and would need one)
  std::vector<int> notFirstNameRows;  // roster rows whose item after the name held a digit
  std::vector<int> cutRows;  // rows with an item longer than the class keeps
  int cutItems = 0;          // how many such items, each counted once
  int classFullRow = 0;      // the row at which a full class stopped the import
  int listEndRow = 0;        // the first row past the class list (rows without ID or name)
};
extern ImportReport gImportReport;

// Back to the values the program starts with (tests).
void ResetImportOptions();

// Reads the file into the open class and marks it changed. Reports a file that can't be
// read; the other findings wait in the import state for ShowImportErrors.
void ImportClass(const FileSpec& spec);
// The import's alerts, in their order, then its closing report.
void ShowImportErrors();

// The slot of the student with this ID and name, -1 for none, -3 when both are empty.
// IDs and names compare without regard to case or accents, names in last-name-first form.
int16_t LookupStudent(ConstStringPtr id, ConstStringPtr name);

// The same answers as LookupStudent from an index of the class, so that a file of a full
// class is matched in time linear in its rows. Slots that change are told to it.
class StudentIndex {
 public:
  StudentIndex();
  int16_t Find(ConstStringPtr id, ConstStringPtr name) const;
  void Update(int16_t slot);  // the slot's ID or name changed

 private:
  static std::string Key(ConstStringPtr text);
  static std::string NameKey(ConstStringPtr name);
  using Slots = std::vector<int16_t>;  // ascending
  std::unordered_map<std::string, Slots> byId_, byName_;
  std::vector<std::string> idKeys_, nameKeys_;  // what each slot is filed under
};
// For a name that matched nothing: the first free slot takes it (or slot 0 when there is
// none, reported); the index goes into category or code.
void AddCategory(ConstStringPtr name, int16_t& category);
void AddCode(ConstStringPtr name, int16_t& code);
bool ValidImportedAddresses(ConstStringPtr addresses);
