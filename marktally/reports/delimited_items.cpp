#include "marktally/reports/delimited_items.h"

#include <utility>

#include "marktally/model/textutil.h"

namespace {

bool Ends(unsigned char c) { return c == '\r' || c == '\n'; }

}  // namespace

ItemReader::ItemReader(DecodedText text, uint16_t itemFormat)
    : format(itemFormat), data(std::move(text.text)), unconverted(std::move(text.unconverted)) {}

void NoteRow(std::vector<int>& rows, int row) {
  if (rows.empty() || rows.back() != row) rows.push_back(row);
}

void NextChar(ItemReader& r) {
  if (r.position >= r.data.size()) {
    r.eof = true;
    r.ch = '\r';
    return;
  }
  if (r.nextUnconverted < r.unconverted.size() &&
      r.unconverted[r.nextUnconverted] == r.position) {
    r.nextUnconverted++;
    NoteRow(r.unconvertedRows, r.row);
  }
  r.ch = static_cast<unsigned char>(r.data[r.position++]);
}

void NextItem(ItemReader& r, Str255& item) {
  if (r.format == 2)
    NextCSVItem(r, item);
  else
    NextTabItem(r, item);
}

namespace {

void AddChar(ItemReader& r, Str255& item, unsigned char c) {
  if (item.length() < 255) {
    item[++item[0]] = c;
    return;
  }
  if (!r.itemCut) r.cutItems++;
  r.itemCut = true;
  NoteRow(r.longItemRows, r.row);
}

// Adds the current character and the ones after it to the item up to the first that
// stops it, as NextChar would give them one by one; runs without a replaced character
// are copied at once.
template <typename Stops>
void TakeRun(ItemReader& r, Str255& item, Stops stops) {
  auto add = [&r, &item](unsigned char c) { AddChar(r, item, c); };
  while (!r.eof && !stops(r.ch)) {
    add(r.ch);
    const size_t limit = r.nextUnconverted < r.unconverted.size()
                             ? r.unconverted[r.nextUnconverted]
                             : r.data.size();
    size_t p = r.position;
    while (p < limit && !stops(static_cast<unsigned char>(r.data[p])))
      add(static_cast<unsigned char>(r.data[p++]));
    r.position = p;
    NextChar(r);
  }
}

}  // namespace

void NextTabItem(ItemReader& r, Str255& item) {
  item.clear();
  r.itemCut = false;
  TakeRun(r, item, [](unsigned char c) { return c < 32; });
  r.delimited = r.ch == '\t' && !r.eof;
  if (r.delimited) NextChar(r);
}

namespace {

// At a line end inside a quoted item: whether a closing quote follows, the item being a
// spreadsheet cell with a line break. Inside a quoted item a quote is either doubled or
// closes it (blanks, then a comma, a line end or the file's end after it); any other
// quote, such as the one that opens the next quoted item, shows that this one was never
// closed. The search stops at the next quote, and a closing quote once found serves the
// item's further line breaks, so any file is read in one pass.
bool ClosingQuoteFollows(ItemReader& r) {
  if (r.position <= r.closingQuote) return true;
  const std::string& data = r.data;
  for (size_t i = r.position; i < data.size(); i++) {
    if (data[i] != '"') continue;
    if (i + 1 < data.size() && data[i + 1] == '"') {
      i++;
      continue;
    }
    size_t k = i + 1;
    while (k < data.size() && data[k] == ' ') k++;
    const bool closes =
        k == data.size() || data[k] == ',' || Ends(static_cast<unsigned char>(data[k]));
    if (closes) r.closingQuote = i;
    return closes;
  }
  return false;
}

}  // namespace

void NextCSVItem(ItemReader& r, Str255& item) {
  item.clear();
  r.itemCut = false;
  r.delimited = false;
  auto add = [&r, &item](unsigned char c) { AddChar(r, item, c); };
  while (r.ch == ' ' && !r.eof) NextChar(r);
  if (r.eof || Ends(r.ch)) return;
  if (r.ch == '"') {
    // Quoted: a doubled quote is one quote; a line break belongs to the item only when
    // the closing quote comes after it.
    NextChar(r);
    while (true) {
      if (r.eof || (Ends(r.ch) && !ClosingQuoteFollows(r))) {
        NoteRow(r.unclosedQuoteRows, r.row);
        return;
      }
      if (r.ch == '"') {
        NextChar(r);
        if (r.ch != '"' || r.eof) break;
      }
      add(r.ch);
      NextChar(r);
    }
    while (r.ch == ' ' && !r.eof) NextChar(r);
    r.delimited = r.ch == ',' && !r.eof;
    if (r.delimited) NextChar(r);
    return;
  }
  TakeRun(r, item, [](unsigned char c) { return c == ',' || Ends(c); });
  r.delimited = r.ch == ',' && !r.eof;
  if (r.delimited) NextChar(r);
}

void NextLine(ItemReader& r) {
  while (!r.eof && !Ends(r.ch)) NextChar(r);
  r.row++;
  if (r.eof) return;
  const unsigned char end = r.ch;
  NextChar(r);
  if (end == '\r' && r.ch == '\n' && !r.eof) NextChar(r);
}

void ItemRow::Read(ItemReader& r) {
  count_ = next_ = 0;
  Str255 dropped{};
  do {
    if (count_ == kMaxItems) {
      NextItem(r, dropped);
      continue;
    }
    if (count_ == items_.size()) {
      items_.emplace_back();
      cut_.push_back(false);
    }
    NextItem(r, items_[count_]);
    cut_[count_++] = r.itemCut;
  } while (!r.eof && !Ends(r.ch));
  // A delimiter just before the line end opens one more, empty, item.
  if (r.delimited && count_ < kMaxItems) {
    if (count_ == items_.size()) {
      items_.emplace_back();
      cut_.push_back(false);
    }
    cut_[count_] = false;
    items_[count_++].clear();
  }
}

bool ItemRow::Blank() const {
  for (size_t i = 0; i < count_; i++) {
    Str255 stripped{};
    StripBlanks(items_[i], stripped);
    if (!stripped.empty()) return false;
  }
  return true;
}
