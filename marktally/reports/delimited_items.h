// A class's text file split into rows of items, tab-delimited (format 1) or comma-separated
// with double-quoted items (format 2), one character at a time as the import asks for
// them. The reader notes the rows that held a replaced character, a quote never closed or
// an item longer than an item holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "marktally/common/str.h"
#include "marktally/common/text_decode.h"

// The decoded text with a read position and the current character.
struct ItemReader {
  ItemReader() = default;
  ItemReader(DecodedText text, uint16_t format);

  uint16_t format = 1;       // 1 tab-delimited, 2 comma-separated
  std::string data;          // Mac Roman
  size_t position = 0;
  unsigned char ch = '\r';
  bool eof = false;          // the text is used up; ch stays CR
  int row = 1;               // as a spreadsheet numbers them, from 1
  std::vector<size_t> unconverted;  // positions in data of '?' put in for a character
  size_t nextUnconverted = 0;
  size_t closingQuote = 0;  // the closing quote last found past a line end in an item
  bool delimited = false;   // the last item ended at a delimiter: another item follows
  bool itemCut = false;     // the last item lost the bytes past what an item holds
  int cutItems = 0;         // items that did
  std::vector<int> unconvertedRows;    // rows that held a replaced character
  std::vector<int> unclosedQuoteRows;  // rows where a quoted item ran to the row's end
  std::vector<int> longItemRows;       // rows with an item past 255 bytes, its rest dropped
};

// Adds the row to a list of noted rows once.
void NoteRow(std::vector<int>& rows, int row);

// Makes the next character of the text the current one; past the end, CR.
void NextChar(ItemReader& reader);
// One item in the reader's format. A quoted comma-separated item runs across a line end
// only when its closing quote follows; else it ends there and its row is noted.
void NextItem(ItemReader& reader, Str255& item);
void NextTabItem(ItemReader& reader, Str255& item);
void NextCSVItem(ItemReader& reader, Str255& item);
// To the start of the next row: past the line end, a CR LF pair counting as one.
void NextLine(ItemReader& reader);

// One row of the file split into items. Items past the row's end read as empty ones, as
// a spreadsheet's short rows mean.
class ItemRow {
 public:
  // Beyond this many items a row holds nothing any layout reads: they are read and
  // dropped, so a line of a million commas costs no memory.
  static constexpr size_t kMaxItems = 1024;

  // The items up to the current row's end (the reader stays at the line end).
  void Read(ItemReader& reader);
  const Str255& Next() { return next_ < count_ ? items_[next_++] : (next_++, Empty()); }
  // The item Next would give (or the one that many after it), without taking it.
  const Str255& Peek(size_t ahead = 0) const {
    return next_ + ahead < count_ ? items_[next_ + ahead] : Empty();
  }
  size_t Left() const { return next_ < count_ ? count_ - next_ : 0; }
  // Whether the item Next gave last lost bytes in the reader (and was counted there).
  bool LastWasCut() const { return next_ > 0 && next_ <= count_ && cut_[next_ - 1]; }
  bool Blank() const;  // every item empty or blanks

 private:
  static const Str255& Empty() {
    static const Str255 kEmpty{};
    return kEmpty;
  }
  std::vector<Str255> items_;
  std::vector<bool> cut_;  // beside items_
  size_t count_ = 0;
  size_t next_ = 0;
};
