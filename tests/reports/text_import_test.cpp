// The text import: the student lookup, scores read as typed, a roster's first names, the
// alerts in their order and their counts, the limits of a class, UTF-8 files as
// spreadsheets write them, and a class exported and imported again into a new class.
#include <algorithm>

#include "marktally/model/accessors.h"
#include "marktally/model/dates.h"
#include "marktally/model/grading.h"
#include "marktally/model/operations.h"
#include "marktally/model/scoretext.h"
#include "marktally/model/textutil.h"
#include "tests/reports/exchange_fixture.h"

namespace {

// Adds one helper to the shared exchange fixture, so a test can compare the whole run of alerts,
// as titles in the order they were raised, in a single expectation.
class TextImportTest : public ExchangeTest {
 protected:
  // Copies each recorded alert's title in the order the alerts were raised. With no alerts the
  // list is empty, so a test can compare against an exact sequence such as {"Items shortened",
  // "Import finished"}.
  std::vector<std::string> AlertTitles() const {
    std::vector<std::string> titles;
    for (const AlertRequest& a : alerts) titles.push_back(a.title);
    return titles;
  }
};

// Three students, one of them without an ID, are looked up through LookupStudent and through a
// StudentIndex built over the same slots, and every case must give the same slot from both. An
// empty ID with an empty name gives -3. A lookup that finds nobody, or whose ID and name point to
// different students, gives -1. A name matches in either order ("Ann Adams" finds "Adams, Ann"),
// and case and the accented first letter of the third student are ignored.
TEST_F(TextImportTest, LookupStudentMatchesByIdAndNameWithoutCaseOrAccents) {
  AddStudent("Adams, Ann", "A1");
  AddStudent("Bob Brown", "B2");
  AddStudent("\x83mile Zola", "");
  struct Case {
    const char* id;
    const char* name;
    int16_t slot;
  };
  // "B2" belongs to slot 1 while "Adams, Ann" is slot 0, so that pair gives -1 rather than either
  // slot; "b2" with "BOB BROWN" agree and give 1.
  const Case cases[] = {
      {"", "", -3},           {"a1", "", 0},          {"", "Ann Adams", 0},
      {"", "brown, bob", 1},  {"B2", "Adams, Ann", -1}, {"", "Emile Zola", 2},
      {"Z9", "", -1},         {"", "Nobody", -1},     {"b2", "BOB BROWN", 1},
  };
  // Built only after the three AddStudent calls, so it covers all three slots.
  const StudentIndex index;
  for (const Case& c : cases) {
    EXPECT_EQ(LookupStudent(PStr(c.id), PStr(c.name)), c.slot) << c.id << "/" << c.name;
    EXPECT_EQ(index.Find(PStr(c.id), PStr(c.name)), c.slot) << c.id << "/" << c.name;
  }
}

// A StudentIndex is kept current only by Update calls for the slots that change. The two students
// carry the same name in its two orders, so the test also fixes which slot a name alone finds.
TEST_F(TextImportTest, TheIndexFollowsTheSlotsItIsToldOf) {
  AddStudent("Adams, Ann", "A1");
  AddStudent("Ann Adams", "A2");  // the same name in the other order
  StudentIndex index;
  // Both slots hold this name in some order; the name alone gives slot 0, the one spelled in this
  // order.
  EXPECT_EQ(index.Find(PStr(""), PStr("ADAMS, ANN")), 0);
  // The ID decides: "a2" gives slot 1 even though the name is spelled as slot 0's.
  EXPECT_EQ(index.Find(PStr("a2"), PStr("Adams, Ann")), 1);
  gStudents[0].name.setC("Baker, Bea");
  // The rename reaches the index through Update(0). Afterwards the old name finds only slot 1,
  // whose "Ann Adams" is the same name in the other order.
  index.Update(0);
  EXPECT_EQ(index.Find(PStr(""), PStr("Adams, Ann")), 1);
  EXPECT_EQ(index.Find(PStr("A1"), PStr("Baker, Bea")), 0);
  // A second student with ID "A1", told to the index, shows how a duplicate ID is resolved.
  const int16_t s = AddStudent("Cole, Cy", "A1");
  index.Update(s);
  // Given the ID alone, the lowest slot carrying it is returned: here 0 rather than s.
  EXPECT_EQ(index.Find(PStr("A1"), PStr("")), 0);  // the first slot of an ID
  // The name "Cy Cole", given in the other order, chooses between the two slots that share "a1".
  EXPECT_EQ(index.Find(PStr("a1"), PStr("Cy Cole")), s);
  // After the updates, the index and the linear lookup must still agree.
  EXPECT_EQ(index.Find(PStr(""), PStr("Cole, Cy")), LookupStudent(PStr(""), PStr("Cole, Cy")));
}

// A tab roster of ID, last name and first name. The row with ID 1 matches the student already
// there and is counted in matched. The other two rows make new students, so the class grows from 1
// to 3 and gChanged is set.
TEST_F(TextImportTest, RostersAddStudentsAndMatchTheOnesThereAlready) {
  AddStudent("Adams, Ann", "1");
  gImportIDs = gImportNames = 1;
  // ID, last name, first name; the first name joins the name after a comma.
  Import("2\tBrown\tBob\r1\tAdams\tAnn\r3\tCole\t\r", "roster.txt");
  EXPECT_EQ(NumStudents(), 3);
  EXPECT_EQ(gStudents[1].name.str(), "Brown, Bob");
  // An empty first name adds nothing, not even the joining ", ".
  EXPECT_EQ(gStudents[2].name.str(), "Cole");
  EXPECT_EQ(gStudents[2].id.str(), "3");
  EXPECT_EQ(gImportReport.students, 2);
  EXPECT_EQ(gImportReport.matched, 1);
  EXPECT_EQ(gChanged, 1);
}

// Row 1 has no name, but its ID finds Adams, so its comment lands there. Row 2's ID finds nobody
// and, having no name, makes no student. Row 3 makes Brown. Only row 2 (rows count from 1) goes
// into namelessRows, and its alert comes before the closing one.
TEST_F(TextImportTest, RowsWithoutANameNeverMakeAStudent) {
  AddStudent("Adams, Ann", "1");
  gImportIDs = gImportNames = gImportComments = 1;
  Import("1\t\tmatched by ID\r9\t\tnobody\r2\tBrown, Bob\tnew\r");
  EXPECT_EQ(NumStudents(), 2);
  EXPECT_EQ(gComments[0][gCurrentTerm].str(), "matched by ID");
  EXPECT_EQ(gStudents[1].name.str(), "Brown, Bob");
  EXPECT_EQ(gImportReport.namelessRows, std::vector<int>{2});
  ShowImportErrors();
  EXPECT_EQ(AlertTitles(), (std::vector<std::string>{"Students without names",
                                                       "Import finished"}));
}

// With neither IDs nor names imported, rows go to the listed students in slot order: row 1 to slot
// 0, row 2 to slot 1. Row 3 has no student left, so slot 2 stays empty, no student is made and the
// alert names row 3.
TEST_F(TextImportTest, RowsWithoutIdOrNameFillTheListedStudentsAndStopAtTheEnd) {
  AddStudent("Ann");
  AddStudent("Bob");
  gImportNames = 0;
  gImportComments = 1;
  Import("first\rsecond\rthird\r");
  EXPECT_EQ(gComments[0][gCurrentTerm].str(), "first");
  EXPECT_EQ(gComments[1][gCurrentTerm].str(), "second");
  EXPECT_TRUE(gComments[2][gCurrentTerm].empty());
  EXPECT_EQ(NumStudents(), 2);
  ShowImportErrors();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "More rows than students");
  EXPECT_NE(alerts[0].text.find("row 3"), std::string::npos);
}

// 260 name rows run past the limit of 250 students. Rows 1 to 250 make "Student 1000" to "Student
// 1249", and row 251 is where the import stops.
TEST_F(TextImportTest, AFullClassStopsAt250) {
  std::string file;
  for (int i = 0; i < 260; i++) file += "Student " + std::to_string(1000 + i) + "\r";
  Import(file);
  EXPECT_EQ(NumStudents(), 250);
  EXPECT_EQ(gStudents[249].name.str(), "Student 1249");
  // The class-full alert is the only alert: it carries the count of new students itself, and no
  // "Import finished" follows it.
  ShowImportErrors();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Class is full");
  EXPECT_NE(alerts[0].text.find("row 251"), std::string::npos);
  EXPECT_NE(alerts[0].text.find("250 new students"), std::string::npos);
}

// Comma text with a category row, a points row and then student rows, each with two address items
// before its scores. It is built so that each kind of caution is raised once, and the cautions
// must come in one fixed order with the closing note last.
TEST_F(TextImportTest, EveryAlertComesInItsOrder) {
  // Names eight categories, so "New A" takes slot 8 and "New B" finds no slot left.
  for (int c = 0; c < 8; c++)
    gCategories[gCurrentTerm][c].name.setC(("Cat " + std::to_string(c)).c_str());
  gImportNames = gImportCategories = gImportPoints = gImportScores = gImportEmails = 1;
  gImportFormat = 2;
  // The addresses come before the scores, as the export writes them.
  auto row = [](const std::string& name, const std::string& scores, const std::string& mail) {
    return name + "," + mail + "," + scores + "\r";
  };
  // Bob gives blind copies only, which raises the missing recipient caution. Cy's recipient has no
  // "@", which raises the invalid address caution.
  Import(",New A,New B\r,ten,20\r" + row("Ann", "9,zz", "\"a@b.cd\",") +
         row("Bob", "", ",\"x@y.org\"") + row("Cy", "", "\"not an address\","));
  const int t = gCurrentTerm;
  EXPECT_EQ(gCategories[t][8].name.str(), "New A");
  EXPECT_EQ(gAssignments[t][0].category, 8);
  EXPECT_EQ(gAssignments[t][1].category, 0);  // no room: the first category
  // "ten" is not a number, so the points become 0 and "Invalid points possible" is raised.
  EXPECT_EQ(gAssignments[t][0].points, 0);    // "ten"
  EXPECT_EQ(gAssignments[t][1].points, 20);
  // Scores are kept in tenths, so the typed "9" is stored as 90.
  EXPECT_EQ(gScores[0][t][0], 90);
  // "zz" is read as blank and raises "Invalid scores". Only Ann's 9 is counted, so the score count
  // is 1.
  EXPECT_EQ(gScores[0][t][1], kBlank);  // "zz"
  EXPECT_EQ(gEmailAddresses[1].blindCopies.str(), "x@y.org");
  EXPECT_EQ(gImportReport.columns, 2);
  EXPECT_EQ(gImportReport.scores, 1);
  ShowImportErrors();
  EXPECT_EQ(AlertTitles(),
            (std::vector<std::string>{"Invalid email address", "Missing recipient field",
                                      "Too many imported categories", "Invalid points possible",
                                      "Invalid scores", "Import finished"}));
  ASSERT_EQ(alerts.size(), 6u);
  // The category given in place of the missing one is named by the term's first category, here
  // "Cat 0".
  EXPECT_EQ(alerts[2].text,
            "There were too many new categories to import. Any categories that could not be "
            "imported were replaced with the 'Cat 0' category.");
  // The cautions use kCautionAlert and the closing summary uses kNoteAlert.
  EXPECT_EQ(alerts[2].kind, kCautionAlert);
  EXPECT_EQ(alerts[5].kind, kNoteAlert);
  EXPECT_EQ(alerts[5].text,
            "Imported: 3 new students, 0 students updated, 2 assignment columns and 1 score. "
            "An import cannot be undone.");

  alerts.clear();
  // In a fresh class the new category lands in slot 2 with weight 1, and it is reported by a note
  // of its own before the closing one.
  NewClassAt(MacDate(2026, 10, 15));
  gImportEmails = gImportScores = gImportPoints = 0;
  gImportFormat = 1;
  // With only names and categories on, the first row "\tBrand new" is read as the category row and
  // Ann as a student row.
  Import("\tBrand new\rAnn\r");
  ShowImportErrors();
  EXPECT_EQ(AlertTitles(),
            (std::vector<std::string>{"New categories were imported", "Import finished"}));
  EXPECT_EQ(gCategories[gCurrentTerm][2].name.str(), "Brand new");
  EXPECT_EQ(gCategories[gCurrentTerm][2].weight, 1);
}

// Comma text as a spreadsheet writes it: UTF-8, every item quoted, CR LF row ends. Letters become
// the class's Mac Roman bytes, a doubled quote reads as one quote, and a CR LF inside a quoted
// item stays in the comment. A letter with no Mac Roman form becomes "?" and its row is listed,
// while the euro sign converts.
TEST_F(TextImportTest, SpreadsheetCsvInUtf8WithCrlfImports) {
  gImportIDs = gImportNames = gImportComments = 1;
  gImportFormat = 2;
  const std::string file =
      "\"1001\",\"M\xC3\xBCller, J\xC3\xBCrgen\",\"Tr\xC3\xA8s bien, \"\"super\"\"\"\r\n"
      "\"1002\",\"\xC3\x98" "deg\xC3\xA5rd, \xC3\x85se\",\"Line one\r\nline two\"\r\n"
      "\"1003\",\"\xC5\x81ukasz Nowak\",\"\xE2\x82\xAC 5\"\r\n";
  Import(file, "libre.csv");
  ASSERT_EQ(NumStudents(), 3);
  EXPECT_EQ(gStudents[0].name.str(), "M\x9F" "ller, J\x9F" "rgen");
  EXPECT_EQ(gComments[0][gCurrentTerm].str(), "Tr\x8F" "s bien, \"super\"");
  EXPECT_EQ(gStudents[1].name.str(), "\xAF" "deg\x8C" "rd, \x81se");
  EXPECT_EQ(gComments[1][gCurrentTerm].str(), "Line one\r\nline two");
  // Row 3's first letter becomes "?", so unconvertedRows is {3} and the "Characters replaced"
  // alert names that row.
  EXPECT_EQ(gStudents[2].name.str(), "?ukasz Nowak");  // no such letter in a class
  EXPECT_EQ(gComments[2][gCurrentTerm].str(), "\xDB 5");  // the euro sign is there
  EXPECT_EQ(gImportReport.encoding, TextEncoding::kUtf8);
  EXPECT_EQ(gImportReport.unconvertedRows, std::vector<int>{3});
  ShowImportErrors();
  // The replaced-characters caution comes first, then the closing note.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].title, "Characters replaced");
  EXPECT_NE(alerts[0].text.find("(row 3)"), std::string::npos);

  // A byte-order mark alone says UTF-8, and is not part of the first name.
  NewClassAt(MacDate(2026, 10, 15));
  // With the default options the row's only item is read as a student name.
  ResetImportOptions();
  // The three byte-order-mark bytes mark the file as UTF-8 and are dropped, so the first student
  // is "Plain" with nothing in front of it.
  Import("\xEF\xBB\xBFPlain\r");
  EXPECT_EQ(gStudents[0].name.str(), "Plain");
  // Mac Roman text stays as it is.
  NewClassAt(MacDate(2026, 10, 15));
  // This file is read as Mac Roman, as the report's encoding shows, and its bytes are kept
  // unchanged.
  Import("M\x9Fller\r");
  EXPECT_EQ(gStudents[0].name.str(), "M\x9Fller");
  EXPECT_EQ(gImportReport.encoding, TextEncoding::kMacRoman);
}

// Each item is read as typing it into a cell of a 10-point column would read it, after the blanks
// around it are dropped. Example: " -2 " means two points missed, so 8 of 10, stored as 80; "9/10"
// and " 90% " both mean 9 points, stored as 90. Blanks alone give a blank score with no invalid
// mark; " A-x " gives a blank score and an invalid mark.
TEST_F(TextImportTest, AScoreReadsAsTypingItWithoutItsBlanksDoes) {
  struct Case {
    const char* item;
    int16_t score;  // in a column of 10 points, with the class's own special scores
    bool invalid;
  };
  const Case cases[] = {
      {"A- ", 91, false},  // a letter as the export pads it: the middle of the A- band
      {"A  ", 95, false},
      {" B+", 88, false},
      {" 90% ", 90, false},
      {" -2 ", 80, false},  // points missed
      {"9/10 ", 90, false},
      {" 7.5 ", 75, false},
      // The older fixed marks read as the special scores of those names, as typed.
      {"exc", kFirstSpecial, false},
      {" Abs ", kFirstSpecial + 1, false},
      {"inc ", kFirstSpecial + 2, false},
      {"   ", kBlank, false},
      {" A-x ", kBlank, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Each case runs in a new class, so the special scores are the class's own and gInvalidScores
    // starts again.
    NewClassAt(MacDate(2026, 10, 15));
    gImportNames = gImportPoints = gImportScores = 1;
    // The first row "\t10" is read as the points row, since points are imported but assignment
    // names are not. The second row gives Ann the item.
    Import(std::string("\t10\rAnn\t") + c.item + "\r");
    EXPECT_EQ(gScores[0][gCurrentTerm][0], c.score);
    EXPECT_EQ(gInvalidScores != 0, c.invalid);
  }
}

// Letter marks, numbered from kFirstLetter, are exported with the padding the asserts show. When
// that export is imported into the same class, each mark must come back as a score in its band, in
// a new column 1 of 10 points. kExcused is exported as "exc" and comes back as the class's first
// special score.
TEST_F(TextImportTest, LetterMarksOfAnOlderClassComeBackFromItsExport) {
  AddAssignment("Quiz", 1, 10);
  const int16_t letters[] = {kFirstLetter + 10, kFirstLetter + 11, kFirstLetter + 12, kExcused};
  for (int s = 0; s < 4; s++) {
    AddStudent(("Student " + std::to_string(s)).c_str());
    SetScore(static_cast<int16_t>(s), 0, letters[s]);
  }
  gExportNames = gExportPoints = gExportScores = 1;
  const std::string file = Export("marks.txt");
  // A letter is padded to three bytes: "A-" gets one blank, "A" gets two.
  ASSERT_NE(file.find("\tA- \r\n"), std::string::npos) << file;
  ASSERT_NE(file.find("\tA  \r\n"), std::string::npos) << file;
  gImportNames = gImportPoints = gImportScores = 1;
  ImportClass(FileSpec{Path("marks.txt")});
  const int t = gCurrentTerm;
  EXPECT_EQ(gAssignments[t][1].points, 10);
  EXPECT_EQ(gScores[0][t][1], 91);  // A-
  EXPECT_EQ(gScores[1][t][1], 95);  // A
  // A+ reads as 100, the whole column.
  EXPECT_EQ(gScores[2][t][1], 100);  // A+: 100 % and above
  EXPECT_EQ(gScores[3][t][1], kFirstSpecial);  // "exc", the class's Exc
  ShowImportErrors();
  ASSERT_FALSE(alerts.empty());
  // Printing the first title shows which alert appeared when more than the closing one is raised.
  EXPECT_EQ(alerts.size(), 1u) << alerts[0].title;
  EXPECT_EQ(alerts.back().title, "Import finished");
}

// One roster row per case, each in a cleared class. The item after a name is joined to it as a
// first name, unless it holds a digit or is "--"; then it raises "Items not imported". A joined
// name longer than 31 bytes is cut and reported. With addresses on, an item with "@" is read as an
// address, and empty items where the addresses stand are read as empty addresses.
TEST_F(TextImportTest, ARosterJoinsEveryFirstNameAndDropsNoItemInSilence) {
  struct Case {
    const char* what;
    uint16_t format;
    uint8_t emails;
    const char* row;
    const char* name;
    const char* recipients;
    const char* blindCopies;
    const char* caution;  // the alert before the closing one, if any
  };
  // How the cut works: "Washington-Carverson" is 20 bytes, ", " brings it to 22, and nine letters
  // of "Alexandria" reach 31.
  const Case cases[] = {
      {"a first name that is a letter grade", 1, 0, "601\tLee\tA", "Lee, A", "", "", nullptr},
      {"a name that holds a comma", 2, 0, "\"Q1\",\"Smith, \"\"Al\"\"\",x", "Smith, \"Al\", x",
       "", "", nullptr},
      {"both at once", 2, 0, "7,\"Ng, Al\",B+", "Ng, Al, B+", "", "", nullptr},
      {"an ordinary first name", 1, 0, "8\tCole\tJoe", "Cole, Joe", "", "", nullptr},
      {"cut to the name's size, and said", 1, 0, "9\tWashington-Carverson\tAlexandria",
       "Washington-Carverson, Alexandri", "", "", "Items shortened"},
      {"a percent is never a first name", 1, 0, "603\tPark\t95.0%", "Park", "", "",
       "Items not imported"},
      {"nor is the export's mark for no percent", 2, 0, "605,\"Park, Su\",-- ,F", "Park, Su",
       "", "", "Items not imported"},
      {"nor is any item with a digit", 2, 0, "604,\"Park, Su\",Grade 5", "Park, Su", "", "",
       "Items not imported"},
      {"an address is read as one", 2, 1, "1,\"Ng, Al\",al@x.org,mom@x.org", "Ng, Al",
       "al@x.org", "mom@x.org", nullptr},
      {"a first name before the addresses", 2, 1, "1,\"Ng, Al\",Jr,al@x.org,mom@x.org",
       "Ng, Al, Jr", "al@x.org", "mom@x.org", nullptr},
      {"empty addresses before the grade columns", 2, 1, "1,\"Ng, Al\",,,95.0%,A,0", "Ng, Al",
       "", "", nullptr},
      {"an empty first name before the addresses", 2, 1, "1,Cole,,joe@x.org,", "Cole",
       "joe@x.org", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's reset between cases, so every row starts from an empty class with no alerts.
    StartImportCase();
    gImportIDs = gImportNames = 1;
    gImportEmails = c.emails;
    gImportFormat = c.format;
    Import(std::string(c.row) + "\r\n");
    ASSERT_EQ(NumStudents(), 1);
    EXPECT_EQ(gStudents[0].name.str(), c.name);
    EXPECT_EQ(gEmailAddresses[0].recipients.str(), c.recipients);
    EXPECT_EQ(gEmailAddresses[0].blindCopies.str(), c.blindCopies);
    ShowImportErrors();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Import finished");
    // A case that names a caution expects exactly that caution, then the closing alert.
    if (c.caution) {
      ASSERT_EQ(alerts.size(), 2u);
      EXPECT_EQ(alerts[0].title, c.caution);
    } else {
      EXPECT_EQ(alerts.size(), 1u) << alerts[0].title;
    }
  }
}

// A roster's name and the first name joined to it are one name of the class: one item when
// cut, and a cut never leaves the joining comma or blank at its end.
TEST_F(TextImportTest, AJoinedNameCutToItsSizeIsOneItemAndEndsInAName) {
  // The singular text, because every cutting case has only row 1.
  const std::string one = "An item is longer than a class keeps, so only its beginning was "
                          "imported (row 1). Check that row.";
  struct Case {
    const char* what;
    std::string name, firstName, kept;
    bool named;  // in "Items shortened"
  };
  // 28, 29 and 30 bytes sit just under the 31 a name holds, so ", Bo" fits in part, in its comma
  // and blank only, or in its comma only. 40 is over the limit.
  const std::string n28(28, 'n'), n29(29, 'n'), n30(30, 'n'), n40(40, 'n');
  // Worked through: 28 n + ", B" is 31 bytes. 29 n + ", " is also 31 but would end in a blank, so
  // the ", " is dropped too. 30 n + "," would end in the comma, so only the 30 n remain. Each of
  // these still reports one shortened item.
  const Case cases[] = {
      {"both fit", "Lee", "Al", "Lee, Al", false},
      {"the first name is cut", n28, "Bo", n28 + ", B", true},
      {"only the blank fits", n29, "Bo", n29, true},
      {"only the comma fits", n30, "Bo", n30, true},
      {"the name is cut", n40, "Bo", std::string(31, 'n'), true},
      {"both are cut", n40, std::string(40, 'f'), std::string(31, 'n'), true},
      {"a first name alone, cut", "", std::string(40, 'f'), std::string(31, 'f'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartImportCase();
    gImportIDs = gImportNames = 1;
    // A tab row: ID, last name, first name.
    Import("1\t" + c.name + "\t" + c.firstName + "\r");
    ASSERT_EQ(NumStudents(), 1);
    EXPECT_EQ(gStudents[0].name.str(), c.kept);
    ShowImportErrors();
    ASSERT_FALSE(alerts.empty());
    if (!c.named) {
      EXPECT_EQ(AlertTitles(), std::vector<std::string>{"Import finished"});
      continue;
    }
    EXPECT_EQ(AlertTitles(), (std::vector<std::string>{"Items shortened", "Import finished"}));
    EXPECT_EQ(alerts[0].text, one);
  }
}

// The import must name every item it cuts: an ID over 15 bytes, a name over 31, an assignment name
// over 47, and a comment over what a comment keeps. Blanks trimmed from around a name do not count
// as cut text. The text opens with "An item" for one cut item and "Some items" for more, and names
// rows singly or as a list.
TEST_F(TextImportTest, AnItemLongerThanTheClassKeepsIsNamedNeverCutInSilence) {
  const std::string longName(40, 'n');
  const std::string longComment(300, 'c');
  struct Case {
    const char* what;
    std::string header;  // before the student rows
    std::string rows;
    std::string text;  // the alert's text, or none for no alert
  };
  const std::string one = "An item is longer than a class keeps, so only its beginning was "
                          "imported (";
  const std::string some = "Some items are longer than a class keeps, so only the beginning "
                           "of each was imported (";
  // In "an ID and a name in one row" two items are cut, hence "Some items", but only row 1 is
  // named.
  const Case cases[] = {
      {"every item fits", "", "1\tAdams, Ann\tfine\r", ""},
      {"blanks around a full name are not text", "",
       "1\t   " + std::string(31, 'a') + "   \tfine\r", ""},
      {"an ID past 15 bytes", "", "1234567890123456\tAdams, Ann\t\r",
       one + "row 1). Check that row."},
      {"a name past 31 bytes", "", "1\tAdams, Ann\t\r2\t" + longName + "\t\r",
       one + "row 2). Check that row."},
      {"names in two rows", "", "1\t" + longName + "\t\r2\tB" + longName + "\t\r",
       some + "rows 1, 2). Check those rows."},
      {"an ID and a name in one row", "", "1234567890123456\t" + longName + "\t\r",
       some + "row 1). Check that row."},
      {"a comment past what a comment keeps", "", "1\tAdams, Ann\t" + longComment + "\r",
       one + "row 1). Check that row."},
      {"a name past what an item holds is one item", "",
       "1\t" + std::string(300, 'n') + "\t\r", one + "row 1). Check that row."},
      {"an assignment name past 47 bytes", "\t\t\t" + std::string(50, 'q') + "\r",
       "1\tAdams, Ann\t\t\r", one + "row 1). Check that row."},
      {"and one past what an item holds", "\t\t\t" + std::string(300, 'q') + "\r",
       "1\tAdams, Ann\t\t\r", one + "row 1). Check that row."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartImportCase();
    gImportIDs = gImportNames = gImportComments = 1;
    // Assignments are imported only in the cases with a header row, so in the other cases the
    // first row is read as a student row.
    gImportAssignments = !c.header.empty();
    Import(c.header + c.rows);
    ShowImportErrors();
    const std::vector<std::string> titles = AlertTitles();
    // The alert is found by its title's position, so its text can be read from alerts at the same
    // index.
    const auto shortened = std::find(titles.begin(), titles.end(), "Items shortened");
    if (c.text.empty()) {
      EXPECT_EQ(shortened, titles.end());
      continue;
    }
    ASSERT_NE(shortened, titles.end());
    EXPECT_EQ(alerts[shortened - titles.begin()].text, c.text);
  }
}

// A quoted comment of 400 bytes, in tab and in comma text. In both formats the comment keeps 254
// bytes and row 2 is listed among the cut rows.
TEST_F(TextImportTest, AnItemPastWhatAnItemHoldsIsNamedInEveryFormat) {
  const std::string huge(400, 'x');
  for (const uint16_t format : {1, 2}) {
    SCOPED_TRACE(format);
    StartImportCase();
    gImportIDs = gImportNames = gImportComments = 1;
    gImportFormat = format;
    const char* d = format == 1 ? "\t" : ",";
    Import(std::string("1") + d + "Adams" + d + "ok\r2" + d + "Brown" + d + "\"" + huge +
           "\"\r");
    ASSERT_EQ(NumStudents(), 2);
    EXPECT_EQ(gComments[1][CurrentTermIndex()].length(), 254);
    EXPECT_EQ(gImportReport.cutRows, std::vector<int>{2});
  }
}

// The closing note's words follow each count: "student" or "students", "column" or "columns",
// "score" or "scores". The report is filled by hand, so counts such as 37500 scores can be checked
// without an import.
TEST_F(TextImportTest, TheClosingAlertCountsInWordsThatAgreeWithTheNumbers) {
  struct Case {
    int students, matched, columns, scores;
    const char* counts;
  };
  const Case cases[] = {
      {1, 1, 1, 1, "1 new student, 1 student updated, 1 assignment column and 1 score"},
      {0, 2, 0, 2, "0 new students, 2 students updated, 0 assignment columns and 2 scores"},
      {250, 0, 150, 37500,
       "250 new students, 0 students updated, 150 assignment columns and 37500 scores"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    gImportReport = ImportReport{};
    gImportReport.opened = true;
    gImportReport.students = c.students;
    gImportReport.matched = c.matched;
    gImportReport.columns = c.columns;
    gImportReport.scores = c.scores;
    alerts.clear();
    // Only the closing note is raised, since no field that names rows is set.
    ShowImportErrors();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Imported: " + std::string(c.counts) +
                                  ". An import cannot be undone.");
    // With classFullRow set, the second call adds one alert: the class-full one, with the same
    // counts after "Imported before it:" and no closing note. alerts was not cleared, so that
    // alert is alerts[1].
    gImportReport.classFullRow = 251;
    ShowImportErrors();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].text, "A class holds at most 250 students, so the import stopped at "
                              "row 251. Imported before it: " + std::string(c.counts) + ".");
  }
  // And from an import itself.
  gImportReport = ImportReport{};
  alerts.clear();
  gImportNames = gImportAssignments = gImportScores = 1;
  // Row 1 names the assignment Quiz. Ann is a new student, and her "9" is the one score.
  Import("\tQuiz\rAnn\t9\r");
  ShowImportErrors();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Imported: 1 new student, 0 students updated, 1 assignment column "
                            "and 1 score. An import cannot be undone.");
}

// The alerts that name rows speak of one row (and one item or character) or of several,
// as they name them, and each asks for the rows to be checked.
TEST_F(TextImportTest, EveryRowAlertAgreesWithWhatItNames) {
  // 40 bytes, past the 31 a name holds, for the shortened case.
  const std::string longName(40, 'n');
  const char* const kThat = "Check that row.";
  const char* const kThose = "Check those rows.";
  struct Case {
    uint16_t format;
    uint8_t comments;  // else IDs and names alone: the roster form
    std::string file;
    const char* title;
    std::string text;
  };
  // Each text has a form for one item and a form for several. The bracket reads "row N" for one
  // row and "rows 1, 2" for several, and the closing sentence follows the number of rows, not of
  // items.
  const std::string replacedOne =
      "A character of the file cannot be kept in a class and was imported as \"?\" (";
  const std::string replacedSome =
      "Some characters of the file cannot be kept in a class and were imported as \"?\" (";
  const std::string unclosedOne =
      "An item that starts with a double quote has no closing quote, so it was read to the "
      "end of its row (";
  const std::string unclosedSome =
      "Items that start with a double quote have no closing quote, so each was read to the "
      "end of its row (";
  const std::string namelessOne =
      "A row that gives no student name was not imported, since every student needs a name (";
  const std::string namelessSome =
      "Rows that give no student name were not imported, since every student needs a name (";
  const std::string notFirstOne =
      "The item after the name holds a digit or is the \"--\" that marks a missing percent, "
      "so it was not taken for a first name and was not imported (";
  const std::string notFirstSome =
      "In each of these rows the item after the name holds a digit or is the \"--\" that "
      "marks a missing percent, so it was not taken for a first name and was not imported (";
  const std::string cutOne =
      "An item is longer than a class keeps, so only its beginning was imported (";
  // Example: two unconvertible letters in row 2 give "Some characters" but "(row 2). Check that
  // row.". In the first unclosed-quote case row 2 is still read as its own row. In the last "Items
  // not imported" case, row 3's "Al" joins its name and is not listed.
  const Case cases[] = {
      {1, 0, "1\tAnn\r2\t\xC5\x81ukasz\r", "Characters replaced",
       replacedOne + "row 2). " + kThat},
      {1, 0, "1\tAnn\r2\t\xC5\x81uk\xC5\x81sz\r", "Characters replaced",
       replacedSome + "row 2). " + kThat},
      {1, 0, "1\t\xC5\x81" "ee\r2\t\xC5\x81ukasz\r", "Characters replaced",
       replacedSome + "rows 1, 2). " + kThose},
      {2, 1, "1,Ann,\"open\n2,Bob,fine\n", "Quotes not closed", unclosedOne + "row 1). " + kThat},
      {2, 1, "1,Ann,\"open\n2,Bob,\"open too\n", "Quotes not closed",
       unclosedSome + "rows 1, 2). " + kThose},
      {1, 1, "1\tAnn\r9\t\tnobody\r", "Students without names", namelessOne + "row 2). " + kThat},
      {1, 1, "8\t\tx\r9\t\ty\r", "Students without names",
       namelessSome + "rows 1, 2). " + kThose},
      {1, 0, "603\tPark\t95.0%\r", "Items not imported", notFirstOne + "row 1). " + kThat},
      {2, 0, "603,Park,95.0%\n604,Lee,-- \n605,Ng,Al\n", "Items not imported",
       notFirstSome + "rows 1, 2). " + kThose},
      {1, 0, "1\t" + longName + "\r", "Items shortened", cutOne + "row 1). " + kThat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StartImportCase();
    gImportIDs = gImportNames = 1;
    gImportComments = c.comments;
    gImportFormat = c.format;
    Import(c.file);
    ShowImportErrors();
    // Every case must give exactly one caution plus the closing note; printing the first title
    // shows any alert that was not expected.
    ASSERT_EQ(alerts.size(), 2u) << alerts[0].title;
    EXPECT_EQ(alerts[0].title, c.title);
    EXPECT_EQ(alerts[0].text, c.text);
    EXPECT_EQ(alerts[1].title, "Import finished");
  }
}

// Attendance codes read from date and code pairs. New codes are cut to the size typing takes, a
// cut code that matches an existing code adds nothing, and dates outside the term are left
// unmarked.
TEST_F(TextImportTest, CodesAreCutToTheirSizeAndLandOnlyInsideTheTerm) {
  const int16_t s = AddStudent("Ann");
  // Clears every code so that only "Abs" is known and new codes take the free slots from 1 on.
  for (CodeRecord& code : gCodes) code.name.clear();
  gCodes[0].name.setC("Abs");
  gImportNames = gImportCodes = 1;
  int first = 0, last = 0;
  CurrentTermDays(first, last);
  // Example: day 2 is gTermDates[0].start + 172800 seconds, written as the date text
  // SecondsToString gives.
  auto date = [](int day) {
    Str255 text{};
    SecondsToString(gTermDates[0].start + static_cast<uint32_t>(day) * 86400u, text);
    return text.str();
  };
  // Five date and code pairs: "Tardy1" on the term's first day, "tardy2" on the next, "abs" on the
  // third, then "abs" on the day after the term and on a 1990 date outside it.
  Import("Ann\t" + date(first) + "\tTardy1\t" + date(first + 1) + "\ttardy2\t" +
         date(first + 2) + "\tabs\t" + date(last + 1) + "\tabs\t1/1/1990\tabs\r");
  // A new code is cut to the 4 bytes typing a code takes, so "Tardy1" becomes "Tard".
  EXPECT_EQ(gCodes[1].name.str(), "Tard");  // what typing a code can name
  // "tardy2", cut to "tard", matches "Tard" without regard to case, so no second code is made.
  EXPECT_TRUE(gCodes[2].name.empty());  // the second one, cut, is the same code
  EXPECT_EQ(gAttendance[s][first], 1);
  EXPECT_EQ(gAttendance[s][first + 1], 1);
  // "abs" finds code 0, "Abs".
  EXPECT_EQ(gAttendance[s][first + 2], 0);
  // The day after the term is checked only when that index is inside the attendance array, and it
  // must stay unmarked.
  if (last + 1 < kMaxDays) {
    EXPECT_EQ(gAttendance[s][last + 1], kNoMark);
  }
  EXPECT_TRUE(gAddedCodes);
  // Cut as every other item is, and named with them.
  EXPECT_EQ(gImportReport.cutRows, std::vector<int>{1});
  EXPECT_EQ(gImportReport.cutItems, 2);
  ShowImportErrors();
  EXPECT_EQ(AlertTitles(), (std::vector<std::string>{"Items shortened", "Import finished"}));
}

// A code item is matched at the 5 bytes a code name holds, so a class's own 5-byte code
// comes back as itself; else at the 4 that typing a code takes, and only then made new with
// those 4, which can be typed. A code that loses text is named with the cut items.
TEST_F(TextImportTest, ACodeIsMatchedAtItsSizeAndMadeNewAtTheSizeTypingTakes) {
  // Each case gives one code item per day from the term's first day, lists the code name each day
  // must end with, and gives how many codes are added and how many items lose text.
  struct Case {
    const char* kept;  // a code the class holds beside the new class's own, if any
    std::vector<std::string> items;  // one a day
    std::vector<std::string> codes;  // the names of the codes the days are given
    int added;
    int cut;
  };
  // Worked through, first case: no code has 5 bytes, so "Excused" is tried as "Excus", then as
  // "Excu", finds nothing and makes "Excu"; "excu" and "EXCUSE" then match it, and two items lose
  // text. In the third case " Lat  e " is trimmed to "Lat  e", cut to "Lat " and loses its
  // trailing blank.
  const Case cases[] = {
      {nullptr, {"Excused", "excu", "EXCUSE"}, {"Excu", "Excu", "Excu"}, 1, 2},
      {nullptr, {"ab", "Absent"}, {"Ab", "Abse"}, 1, 1},
      {nullptr, {" Lat  e "}, {"Lat"}, 1, 1},
      {"Excus", {"Excus", "EXCUSED", "excu"}, {"Excus", "Excus", "excu"}, 1, 1},
      {"Excu", {"Excused", "Excus", "Excu"}, {"Excu", "Excu", "Excu"}, 0, 2},
      {"Abcde", {"Abcd"}, {"Abcd"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items.front());
    NewClassAt(MacDate(2026, 10, 15));
    // Slot 7 holds the case's own code. With "Excus" there, "EXCUSED" matches it at 5 bytes, and
    // "excu" matches nothing at either size, so it is made new. With "Abcde" there, "Abcd" differs
    // at 5 bytes and is made new at 4, losing nothing.
    if (c.kept) gCodes[7].name.setC(c.kept);
    int named = 0;
    // Counts the named codes before the import, so the added count can be checked as growth.
    for (const CodeRecord& code : gCodes) named += !code.name.empty();
    const int16_t s = AddStudent("Ann");
    int first = 0, last = 0;
    CurrentTermDays(first, last);
    std::string row = "Ann";
    for (size_t d = 0; d < c.items.size(); d++) {
      Str255 date{};
      // The date of day d after the term's first day, 86400 seconds per day.
      SecondsToString(gTermDates[0].start + static_cast<uint32_t>(first + d) * 86400u, date);
      row += "\t" + date.str() + "\t" + c.items[d];
    }
    // Options and alerts start again for each case, so only names and codes are imported.
    ResetImportOptions();
    alerts.clear();
    gImportNames = gImportCodes = 1;
    Import(row + "\r");
    for (size_t d = 0; d < c.codes.size(); d++) {
      // A day given a code holds an index below kMaxCodes; checking this first keeps the next line
      // inside gCodes.
      ASSERT_LT(gAttendance[s][first + d], kMaxCodes) << d;
      EXPECT_EQ(gCodes[gAttendance[s][first + d]].name.str(), c.codes[d]) << d;
    }
    int after = 0;
    for (const CodeRecord& code : gCodes) after += !code.name.empty();
    EXPECT_EQ(after, named + c.added);
    EXPECT_EQ(gImportReport.cutItems, c.cut);
    // Every code except the kept one in slot 7 must be at most 4 bytes, the size typing takes.
    for (const CodeRecord& code : gCodes) {
      if (&code != &gCodes[7]) {
        EXPECT_LE(code.name.length(), 4) << code.name.str();
      }
    }
  }
}

// A class with quoted commas, Mac Roman bytes, tenths, blanks, special scores and attendance codes
// is exported as a grades file and a codes file in format 3. Imported into a new class, those
// files must give the same IDs, names, comments, assignments, categories, points, dates, scores
// and codes.
TEST_F(TextImportTest, ExportedThenImportedIntoANewClassGivesTheSameClass) {
  // Special score 0 is renamed in both classes (again after NewClassAt), so a score exported under
  // that name reads back as the same special score.
  gSpecialScores[0].name.setC("Late");
  gCategories[gCurrentTerm][3].name.setC("Labs, \"wet\"");
  const char* names[] = {"Quiz \"1\", part 2", "\xAE" "ther", "Lab"};
  const uint16_t cats[] = {1, 3, 3};
  const uint16_t points[] = {10, 100, 50};
  for (int a = 0; a < 3; a++) {
    AddAssignment(names[a], cats[a], points[a]);
    gAssignDates[gCurrentTerm][a] = MacDate(2026, 9, 3 + 7 * a);
  }
  const char* students[][2] = {{"Smith, \"Jo\"", "1,2"}, {"\xAE" "r\xBF, \x81se", "\xD8" "7"},
                               {"Plain Pat", "P"}};
  // Scores as typing makes them: tenths, blanks and special scores.
  const int16_t scores[3][3] = {{95, kBlank, kFirstSpecial + 1},
                                {0, kBlank, kFirstSpecial},
                                {kFirstSpecial + 2, 1000, 5}};
  for (int s = 0; s < 3; s++) {
    AddStudent(students[s][0], students[s][1]);
    for (int a = 0; a < 3; a++)
      SetScore(static_cast<int16_t>(s), static_cast<int16_t>(a), scores[s][a]);
    // Each comment holds a comma, quotes and a CR, which the comma text must quote.
    gComments[s][gCurrentTerm].setC(("Comment, \"" + std::to_string(s) + "\"\rline").c_str());
  }
  gCodes[0].name.setC("Ab");
  gCodes[1].name.setC("Td");
  int first = 0, last = 0;
  CurrentTermDays(first, last);
  // Codes on the term's third day for student 0, and on the sixth and the last day for student 2.
  gAttendance[0][first + 2] = 0;
  gAttendance[2][first + 5] = 1;
  gAttendance[2][last] = 0;

  // A snapshot of the current term that does not depend on slot numbers where the import may
  // choose others.
  struct Saved {
    std::vector<std::string> ids, names, comments, assignments, categories;
    std::vector<uint16_t> points;
    std::vector<uint32_t> dates;
    std::vector<int16_t> scores;
    std::vector<std::string> codes;
  };
  // Categories are kept by name and codes as the day number followed by the code name, so a
  // category or code read back into another slot still compares equal.
  auto take = []() {
    Saved s;
    const int t = gCurrentTerm;
    for (int i = 0; i < NumStudents(); i++) {
      s.ids.push_back(gStudents[i].id.str());
      s.names.push_back(gStudents[i].name.str());
      s.comments.push_back(gComments[i][t].str());
      for (int a = 0; a < 3; a++) s.scores.push_back(gScores[i][t][a]);
      // Only days whose entry is below kMaxCodes hold a code; every other day is skipped.
      for (int d = 0; d < kMaxDays; d++)
        if (gAttendance[i][d] < kMaxCodes)
          s.codes.push_back(std::to_string(d) + gCodes[gAttendance[i][d]].name.str());
    }
    for (int a = 0; a < 3; a++) {
      s.assignments.push_back(gAssignments[t][a].name.str());
      s.categories.push_back(gCategories[t][gAssignments[t][a].category].name.str());
      s.points.push_back(gAssignments[t][a].points);
      s.dates.push_back(gAssignDates[t][a]);
    }
    return s;
  };
  const Saved before = take();

  SetExportFormat(3);
  gExportIDs = gExportNames = gExportComments = 1;
  gExportDates = gExportAssignments = gExportCategories = gExportPoints = gExportScores = 1;
  Export("grades.csv");
  // Options are reset between the two exports, so the codes file carries only IDs, names and
  // codes.
  ResetExportOptions();
  SetExportFormat(3);
  gExportIDs = gExportNames = gExportCodes = 1;
  Export("codes.csv");

  NewClassAt(MacDate(2026, 10, 15));
  gSpecialScores[0].name.setC("Late");
  gImportFormat = 2;
  gImportIDs = gImportNames = gImportComments = 1;
  gImportDates = gImportAssignments = gImportCategories = gImportPoints = gImportScores = 1;
  // The grades file makes the three students in the new class; the codes file is then read with
  // IDs and names so its rows find them.
  ImportClass(FileSpec{Path("grades.csv")});
  ResetImportOptions();
  gImportFormat = 2;
  gImportIDs = gImportNames = gImportCodes = 1;
  ImportClass(FileSpec{Path("codes.csv")});

  const Saved after = take();
  EXPECT_EQ(after.ids, before.ids);
  EXPECT_EQ(after.names, before.names);
  EXPECT_EQ(after.comments, before.comments);
  EXPECT_EQ(after.assignments, before.assignments);
  EXPECT_EQ(after.categories, before.categories);
  EXPECT_EQ(after.points, before.points);
  EXPECT_EQ(after.dates, before.dates);
  EXPECT_EQ(after.scores, before.scores);
  EXPECT_EQ(after.codes, before.codes);
  // Each of the three rows of the codes file finds a student the grades file made.
  EXPECT_EQ(gImportReport.matched, 3);
}

}  // namespace

namespace {

// The shared exchange fixture with nothing added.
class TextEncodingTest : public ExchangeTest {};

TEST_F(TextEncodingTest, EmptyRowsAreSkippedAndUnreadableRowsNamed) {
  gImportIDs = gImportNames = gImportComments = 1;
  gImportFormat = 2;
  // Row 2 holds only empty items and row 3 only blanks, and both are skipped without an alert. Row
  // 4 has a comment and no name. Row 5 opens a quote it never closes, so its comment reads to the
  // end of the row. Row 6 still imports.
  Import("1,Ann,first\n,,\n ,  ,\n,,orphan\n2,Bob,\"open\n3,Cy,third\n");
  ASSERT_EQ(NumStudents(), 3);
  EXPECT_EQ(gStudents[2].name.str(), "Cy");
  EXPECT_EQ(gComments[1][gCurrentTerm].str(), "open");
  EXPECT_EQ(gComments[2][gCurrentTerm].str(), "third");
  ShowImportErrors();
  // The unclosed-quote caution comes before the nameless-row caution, and skipped rows keep their
  // numbers, so the two alerts name rows 5 and 4.
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0].title, "Quotes not closed");
  EXPECT_NE(alerts[0].text.find("(row 5)"), std::string::npos);
  EXPECT_EQ(alerts[1].title, "Students without names");
  EXPECT_NE(alerts[1].text.find("(row 4)"), std::string::npos);
  EXPECT_EQ(alerts[2].title, "Import finished");
}

TEST_F(TextEncodingTest, ANonTextFileIsRefusedAndTheClassKept) {
  AddStudent("Ann", "1");
  gImportIDs = gImportNames = 1;
  // The length keeps the NUL byte, which a constructor from a C string would stop at; the twelve
  // bytes end with the NUL.
  Import(std::string("1\tAnn\r2\tBob\0\r", 12));
  EXPECT_EQ(NumStudents(), 1);
  // The refused file leaves the class untouched: still one student, and gChanged stays 0.
  EXPECT_EQ(gChanged, 0);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].kind, kStopAlert);
  EXPECT_NE(alerts[0].text.find("not text"), std::string::npos);
  // The stop alert is all there is to say; ShowImportErrors adds no closing note.
  ShowImportErrors();  // nothing more to say
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(TextEncodingTest, AMatchWithoutAccentsKeepsTheClassSpelling) {
  const int16_t s = AddStudent("N\x9C\x96" "ez, Jos\x8E", "7");
  gImportIDs = gImportNames = gImportComments = 1;
  gImportFormat = 2;
  // Row 1 matches by ID 7 with the unaccented name. Row 2 has no ID and gives the name in the
  // other order in capitals, yet still matches.
  Import("7,\"Nunez, Jose\",first\n,JOSE NUNEZ,second\n");
  EXPECT_EQ(NumStudents(), 1);
  EXPECT_EQ(gImportReport.matched, 2);
  // A match never rewrites the class's accented spelling; only the comment changes, to the later
  // row's "second".
  EXPECT_EQ(gStudents[s].name.str(), "N\x9C\x96" "ez, Jos\x8E");
  EXPECT_EQ(gStudents[s].id.str(), "7");
  EXPECT_EQ(gComments[s][gCurrentTerm].str(), "second");
}

// Every shape a roster row with addresses takes: with an ID or not, the name in one item or
// two, none, one or two addresses, empty cells. An address holds "@"; a first name is
// never read as one, and an empty item is an address only where the addresses stand.
TEST_F(TextEncodingTest, EveryRosterRowShapeKeepsItsFirstNameAndItsAddresses) {
  struct Case {
    uint8_t ids;
    uint16_t format;
    const char* row;
    const char* name;
    const char* recipients;
    const char* blindCopies;
    const char* caution;  // the alert before the closing one, if any
  };
  // Tab and comma roster rows with addresses on, as the comments in the list group them. An item
  // after the name that holds "@", or that stands where the addresses stand, is read as an
  // address. An item of blanks counts as empty. Blind copies given with no recipient raise
  // "Missing recipient field".
  const Case cases[] = {
      {1, 1, "804\tMoss\tBo\tbo@example.org", "Moss, Bo", "bo@example.org", "", nullptr},
      {1, 2, "807,Nash,Cy,", "Nash, Cy", "", "", nullptr},
      {1, 2, "807,Nash,Cy", "Nash, Cy", "", "", nullptr},
      {0, 1, "Moss\tBo\tbo@example.org", "Moss, Bo", "bo@example.org", "", nullptr},
      {0, 2, "Moss,Bo,,mom@x.org", "Moss, Bo", "", "mom@x.org", "Missing recipient field"},
      {1, 1, "804\tMoss\tBo\t\t", "Moss, Bo", "", "", nullptr},
      {1, 2, "1,Cole,Joe,joe@x.org,mom@x.org", "Cole, Joe", "joe@x.org", "mom@x.org", nullptr},
      {1, 1, "1\tCole\t  \tjoe@x.org\tmom@x.org", "Cole", "joe@x.org", "mom@x.org", nullptr},
      {1, 2, "1,Cole,Joe,joe at x.org", "Cole, Joe", "joe at x.org", "",
       "Invalid email address"},
      // The export's form: the whole name in one item, then the two addresses.
      {1, 2, "1,\"Cole, Joe\"", "Cole, Joe", "", "", nullptr},
      {1, 2, "1,\"Cole, Joe\",,", "Cole, Joe", "", "", nullptr},
      {1, 2, "1,\"Cole, Joe\",joe@x.org,mom@x.org", "Cole, Joe", "joe@x.org", "mom@x.org",
       nullptr},
      {0, 1, "Cole, Joe\tjoe@x.org", "Cole, Joe", "joe@x.org", "", nullptr},
      {1, 2, "1,\"Cole, Joe\",,mom@x.org", "Cole, Joe", "", "mom@x.org",
       "Missing recipient field"},
      {1, 2, "1,\"Cole, Joe\",,mom@x.org,95.0%,A", "Cole, Joe", "", "mom@x.org",
       "Missing recipient field"},
      // A name and an empty first-name column, or an address in its place.
      {1, 2, "1,Cole,,joe@x.org,", "Cole", "joe@x.org", "", nullptr},
      {1, 2, "1,Cole,joe@x.org", "Cole", "joe@x.org", "", nullptr},
      {1, 2, "701,Lee,A,al@x.org", "Lee, A", "al@x.org", "", nullptr},
      // A cell of blanks is no address.
      {1, 1, "31\tAmes\tAl\t \t", "Ames, Al", "", "", nullptr},
      {1, 2, "31,Ames,Al,\"  \",", "Ames, Al", "", "", nullptr},
      {1, 1, "31\tAmes\tAl\t\t  ", "Ames, Al", "", "", nullptr},
      {1, 1, "31\tAmes\tAl\t \tmom@x.org", "Ames, Al", "", "mom@x.org",
       "Missing recipient field"},
      {1, 2, "31,Ames,Al, al@x.org , mom@x.org ", "Ames, Al", "al@x.org", "mom@x.org", nullptr},
  };
  // Each row is imported alone into a cleared class, with a CR LF added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    StartImportCase();
    gImportIDs = c.ids;
    gImportNames = gImportEmails = 1;
    gImportFormat = c.format;
    Import(std::string(c.row) + "\r\n");
    ASSERT_EQ(NumStudents(), 1);
    EXPECT_EQ(gStudents[0].name.str(), c.name);
    EXPECT_EQ(gEmailAddresses[0].recipients.str(), c.recipients);
    EXPECT_EQ(gEmailAddresses[0].blindCopies.str(), c.blindCopies);
    ShowImportErrors();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Import finished");
    if (c.caution) {
      ASSERT_EQ(alerts.size(), 2u);
      EXPECT_EQ(alerts[0].title, c.caution);
    } else {
      EXPECT_EQ(alerts.size(), 1u) << alerts[0].title;
    }
  }
}

}  // namespace

namespace {

// The shared exchange fixture with nothing added, for reading the class's own address exports
// back.
class AddressReadBackTest : public ExchangeTest {};

// The class's own export of IDs and/or names with the addresses, read back into the class
// with the same options, changes nothing, whatever the address fields hold; only a field of
// blanks comes back empty, as the import keeps no blanks around an address.
TEST_F(AddressReadBackTest, TheClassOwnExportReadBackChangesNothing) {
  struct Fields {
    const char* recipients;
    const char* blindCopies;
  };
  // Fields chosen so that each one could be mistaken for something else: text without "@", digits,
  // a "--", a percent and a letter grade, two addresses in one field, fields of blanks, and empty
  // fields.
  const Fields fields[] = {
      {"li.example.org", "mom@example.org"}, {"7", ""}, {"x", "y"}, {"", "mom@x.org"},
      {"", ""}, {"al@x.org", "mom@x.org"}, {"7", "8"}, {"Jr", "--"}, {"95.0%", "A"},
      {"al@x.org bo@x.org", "li.example.org"}, {" ", ""}, {"  ", " "}, {"", "x"},
  };
  struct Layout {
    const char* what;
    bool ids, names, grades;
  };
  // Every mix of IDs, names and the grade columns, each in the three export formats.
  const Layout layouts[] = {
      {"IDs and names", true, true, false},  {"names", false, true, false},
      {"IDs", true, false, false},           {"IDs, names and grades", true, true, true},
      {"names and grades", false, true, true}, {"IDs and grades", true, false, true},
  };
  // Distinct names "Wua, Li", "Wub, Li" and so on, so every row can be told apart by name alone.
  const auto nameOf = [](int n) {
    return "Wu" + std::string(1, static_cast<char>('a' + n)) + ", Li";
  };
  for (const uint16_t format : {1, 2, 3}) {
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(std::string(layout.what) + ", format " + std::to_string(format));
      NewClassAt(MacDate(2026, 10, 15));
      AddAssignment("Quiz", 1, 10);
      int n = 0;
      for (const Fields& f : fields) {
        const int16_t s = AddStudent(nameOf(n).c_str(), std::to_string(20 + n).c_str());
        gEmailAddresses[s].recipients.setC(f.recipients);
        gEmailAddresses[s].blindCopies.setC(f.blindCopies);
        // Scores 0, 10, ..., 100 and then 0 and 10 again (n % 11), so grade columns carry varied
        // percents.
        SetScore(s, 0, static_cast<int16_t>(10 * (n % 11)));
        n++;
      }
      FlushAll();
      ResetExportOptions();
      SetExportFormat(format);
      gExportIDs = layout.ids;
      gExportNames = layout.names;
      gExportEmails = 1;
      gExportExamPcts = gExportExamGrades = gExportTermPcts = gExportTermGrades = layout.grades;
      gExportSemePcts = gExportSemeGrades = gExportYearPcts = gExportYearGrades = layout.grades;
      gExportTardies = gExportAbsences = layout.grades;
      const std::string file = Export("addresses.txt");

      ResetImportOptions();
      alerts.clear();
      // Both comma formats are read with import format 2.
      gImportFormat = format == 1 ? 1 : 2;
      gImportIDs = layout.ids;
      gImportNames = layout.names;
      gImportEmails = 1;
      ImportClass(FileSpec{Path("addresses.txt")});
      SCOPED_TRACE(file);
      ASSERT_EQ(NumStudents(), n);
      for (int s = 0; s < n; s++) {
        SCOPED_TRACE(fields[s].recipients);
        std::string recipients = fields[s].recipients, blindCopies = fields[s].blindCopies;
        // A field of blanks comes back empty, so the expected value is emptied the same way.
        for (std::string* kept : {&recipients, &blindCopies})
          if (kept->find_first_not_of(' ') == std::string::npos) kept->clear();
        EXPECT_EQ(gStudents[s].id.str(), std::to_string(20 + s));
        EXPECT_EQ(gStudents[s].name.str(), nameOf(s));
        EXPECT_EQ(gEmailAddresses[s].recipients.str(), recipients);
        EXPECT_EQ(gEmailAddresses[s].blindCopies.str(), blindCopies);
      }
      // Every row must match an existing student and add none, with no item taken for a first name
      // and none cut.
      EXPECT_EQ(gImportReport.students, 0);
      EXPECT_EQ(gImportReport.matched, n);
      EXPECT_TRUE(gImportReport.notFirstNameRows.empty());
      EXPECT_TRUE(gImportReport.cutRows.empty());
    }
  }
}

// Only a student of the class whose recipient field is that very text makes an item
// without "@" the recipient field: any other row is read as a roster's.
TEST_F(AddressReadBackTest, OnlyTheStudentsOwnFieldIsTakenForItsAddress) {
  struct Case {
    const char* row;
    const char* name;        // of the student the row gives
    const char* recipients;  // and that student's fields
    const char* blindCopies;
    int added;
  };
  // The class holds Wu, Li with ID 22 and recipient "li.example.org". An item without "@" counts
  // as an address only where it equals that field exactly, with blanks trimmed and case kept.
  // Otherwise the item is joined as a first name, and the joined name no longer agrees with ID 22,
  // so a new student is made.
  const Case cases[] = {
      {"22\tWu, Li\tli.example.org\tmom@example.org", "Wu, Li", "li.example.org",
       "mom@example.org", 0},
      {"22\tWu\tLi\tli.example.org\tmom@example.org", "Wu, Li", "li.example.org",
       "mom@example.org", 0},  // the class's field, but the name is joined first
      {"22\tWu, Li\tJr\tmom@example.org", "Wu, Li, Jr", "mom@example.org", "", 1},
      {"23\tWu, Li\tli.example.org\tmom@example.org", "Wu, Li, li.example.org",
       "mom@example.org", "", 1},  // another ID: another student
      {"22\tWu, Li\t  li.example.org \t", "Wu, Li", "li.example.org", "", 0},
      {"22\tWu, Li\tLI.EXAMPLE.ORG\t", "Wu, Li, LI.EXAMPLE.ORG", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    NewClassAt(MacDate(2026, 10, 15));
    const int16_t wu = AddStudent("Wu, Li", "22");
    gEmailAddresses[wu].recipients.setC("li.example.org");
    ResetImportOptions();
    gImportIDs = gImportNames = gImportEmails = 1;
    Import(std::string(c.row) + "\r\n");
    // One student, plus the one a non-matching row makes; that student is the last slot.
    ASSERT_EQ(NumStudents(), 1 + c.added);
    const int s = NumStudents() - 1;
    EXPECT_EQ(gStudents[s].name.str(), c.name);
    EXPECT_EQ(gEmailAddresses[s].recipients.str(), c.recipients);
    EXPECT_EQ(gEmailAddresses[s].blindCopies.str(), c.blindCopies);
    // Wu's own recipient field changes only when the row matches Wu, and then it takes the row's
    // value.
    EXPECT_EQ(gEmailAddresses[wu].recipients.str(), c.added ? "li.example.org" : c.recipients);
  }
}

}  // namespace
