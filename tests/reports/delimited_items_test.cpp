// The text import's item readers: tab-delimited and comma-separated rows, quotes, line
// breaks inside cells, quotes never closed, the rows of items the import applies, and the
// rows the reader names for characters a class cannot keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marktally/reports/delimited_items.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// Rows of items as the readers split the text; the rows with a quote never closed go to
// *unclosed when asked for.
Table Tokenize(uint16_t format, const std::string& text, std::vector<int>* unclosed = nullptr) {
  ItemReader r(DecodeFileText(text), format);
  Table rows;
  NextChar(r);
  while (!r.eof) {
    std::vector<std::string> row;
    do {
      Str255 item{};
      NextItem(r, item);
      row.push_back(item.str());
    } while (!r.eof && r.ch != '\r' && r.ch != '\n');
    rows.push_back(row);
    NextLine(r);
  }
  if (unclosed) *unclosed = r.unclosedQuoteRows;
  return rows;
}

TEST(DelimitedItems, TabItemsSplitAtTabsAndLineEnds) {
  struct Case {
    const char* text;
    Table rows;
  };
  const Case cases[] = {
      {"a\tb\rc\td\r", {{"a", "b"}, {"c", "d"}}},
      {"a\tb\nc", {{"a", "b"}, {"c"}}},
      {"a\r\nb\r\n", {{"a"}, {"b"}}},
      {"\t\tx\r", {{"", "", "x"}}},
      {" a \t b\r", {{" a ", " b"}}},
      // Every line end is a row, as a spreadsheet numbers them; CR LF is one line end.
      {"a\r\r\rb", {{"a"}, {""}, {""}, {"b"}}},
      {"a\r\n\r\nb\n\nc", {{"a"}, {""}, {"b"}, {""}, {"c"}}},
      {"\"q,1\"\tr\r", {{"\"q,1\"", "r"}}},  // no quoting in tab text
      {"\xE9t\xE9\r", {{"\xE9t\xE9"}}},       // Mac Roman bytes are text
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(1, c.text), c.rows) << c.text;
  EXPECT_EQ(Tokenize(1, std::string(300, 'x'))[0][0], std::string(255, 'x'));
}

TEST(DelimitedItems, CommaItemsHonourQuotesAndQuotedLineBreaks) {
  struct Case {
    const char* text;
    Table rows;
  };
  const Case cases[] = {
      {"a,b,c\r", {{"a", "b", "c"}}},
      {"\"Adams, Ann\",\"say \"\"hi\"\"\"\r", {{"Adams, Ann", "say \"hi\""}}},
      {"  a,  b\r", {{"a", "b"}}},
      {"\"x\r\ny\",z\r\n", {{"x\r\ny", "z"}}},
      {",,x\r", {{"", "", "x"}}},
      {"\"ab\" ,c\n", {{"ab", "c"}}},
      {"a,b\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"\"\"\r", {{""}}},
      {"a\tb,c\r", {{"a\tb", "c"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(2, c.text), c.rows) << c.text;
  EXPECT_EQ(Tokenize(2, "\"" + std::string(300, 'y') + "\"")[0][0], std::string(255, 'y'));
}

TEST(DelimitedItems, AStrayQuoteEndsAtItsRowAndIsNamed) {
  struct Case {
    const char* text;
    Table rows;
    std::vector<int> unclosed;
  };
  const Case cases[] = {
      // A line break inside a cell: the closing quote follows.
      {"1,\"two\nlines\",x\n2,y\n", {{"1", "two\nlines", "x"}, {"2", "y"}}, {}},
      // Never closed: the rows after it stay rows.
      {"1,\"open\n2,b\n3,c\n", {{"1", "open"}, {"2", "b"}, {"3", "c"}}, {1}},
      // The next quote opens an item: this one was never closed.
      {"1,\"open\n2,\"b\"\n", {{"1", "open"}, {"2", "b"}}, {1}},
      {"1,\"open\n2,b\"c\n", {{"1", "open"}, {"2", "b\"c"}}, {1}},
      {"\"a\"\"b\n\"\"c\",d\n", {{"a\"b\n\"c", "d"}}, {}},
      {"1,x\n2,\"end", {{"1", "x"}, {"2", "end"}}, {2}},
  };
  for (const Case& c : cases) {
    std::vector<int> unclosed;
    EXPECT_EQ(Tokenize(2, c.text, &unclosed), c.rows) << c.text;
    EXPECT_EQ(unclosed, c.unclosed) << c.text;
  }
}

TEST(DelimitedItems, ARowReadsItsItemsAndEmptyOnesPastItsEnd) {
  ItemReader r(DecodeFileText("a, b ,\n\n , ,\nlast"), 2);
  NextChar(r);
  ItemRow row;
  row.Read(r);
  EXPECT_FALSE(row.Blank());
  EXPECT_EQ(row.Left(), 3u);  // the comma before the line end opens an empty item
  EXPECT_EQ(row.Peek().str(), "a");
  EXPECT_EQ(row.Next().str(), "a");
  EXPECT_EQ(row.Next().str(), "b ");
  EXPECT_EQ(row.Next().str(), "");
  EXPECT_EQ(row.Next().str(), "");  // past the end
  EXPECT_EQ(row.Left(), 0u);
  NextLine(r);
  row.Read(r);
  EXPECT_TRUE(row.Blank());
  NextLine(r);
  row.Read(r);
  EXPECT_TRUE(row.Blank());
  EXPECT_EQ(row.Left(), 3u);
  NextLine(r);
  row.Read(r);
  EXPECT_EQ(row.Next().str(), "last");
  EXPECT_TRUE(r.eof);
  EXPECT_EQ(r.row, 4);

  // A line of a million commas keeps only the items a row can hold.
  ItemReader wide(DecodeFileText(std::string(1000000, ',') + "\nnext"), 2);
  NextChar(wide);
  row.Read(wide);
  EXPECT_EQ(row.Left(), ItemRow::kMaxItems);
  NextLine(wide);
  row.Read(wide);
  EXPECT_EQ(row.Next().str(), "next");
}

TEST(DelimitedItems, RowsWithReplacedCharactersAreNamed) {
  const std::string file = "ok\nZ\xC3\xBC\xE4\xB8\xAD\n\xF0\x9F\x98\x80,\xE4\xB8\xAD\nend\n";
  ItemReader r(DecodeFileText(file), 2);
  EXPECT_EQ(r.data, "ok\nZ\x9F?\n?,?\nend\n");
  NextChar(r);
  ItemRow row;
  while (!r.eof) {
    row.Read(r);
    NextLine(r);
  }
  EXPECT_EQ(r.unconvertedRows, (std::vector<int>{2, 3}));
}

}  // namespace
