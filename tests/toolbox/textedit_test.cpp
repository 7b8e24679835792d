// TextEdit: keys, selection by clicks, the private scrap and the clipboard, the caret,
// one-line scrolling, wrapping and password masks.
#include <string>
#include <utility>

#include "marktally/common/platform.h"
#include "toolbox_fixture.h"

namespace {

// Each test draws into a 300 by 120 world. TearDown disposes any record a test leaves in te.
class TextEditTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    world = NewWorld(300, 120);
    TextFont(systemFont);
    TextSize(12);
  }
  void TearDown() override {
    if (te) TEDispose(te);
    ToolboxTest::TearDown();
  }
  // The same box serves as destination and view. A crOnly of -1 is what the one-line cases rely
  // on. The record is activated, so the caret shows at once.
  TEHandle Make(const Rect& box, const std::string& text, bool oneLine = true) {
    te = TENew(&box, &box);
    if (oneLine) te->crOnly = -1;
    TECalText(te);
    TESetText(text.data(), static_cast<int32_t>(text.size()), te);
    TEActivate(te);
    return te;
  }
  GWorldPtr world = nullptr;
  TEHandle te = nullptr;
};

// caret is the expected selStart and selEnd, both equal after the keys.
struct KeyCase {
  const char* name;
  const char* text;
  int16_t selStart, selEnd;
  std::string keys;
  const char* expected;
  int16_t caret;
};

TEST_F(TextEditTest, KeysEditTheTextAroundTheSelection) {
  const std::string left(1, kLeftArrowCharCode), right(1, kRightArrowCharCode);
  const std::string back(1, kBackspaceCharCode), del(1, kDeleteCharCode);
  const std::string home(1, kHomeCharCode), end(1, kEndCharCode);
  // For example, "arrows stop at the ends": two lefts at 0 stay at 0, "1" gives "1ab" with caret
  // 1, End moves to 3, Right stays at 3, and "2" gives "1ab2" with caret 4.
  const KeyCase cases[] = {
      {"typing replaces the selection", "Homework", 0, 4, "Class", "Classwork", 5},
      {"typing inserts at the caret", "85", 2, 2, ".5", "85.5", 4},
      {"backspace takes the byte before the caret", "Quiz 1", 6, 6, back, "Quiz ", 5},
      {"backspace takes the selection only", "Quiz 12", 5, 7, back, "Quiz ", 5},
      {"backspace at the start does nothing", "Quiz", 0, 0, back, "Quiz", 0},
      {"delete takes the byte after the caret", "Quiz", 0, 0, del, "uiz", 0},
      {"delete at the end does nothing", "Quiz", 4, 4, del, "Quiz", 4},
      {"left collapses a selection to its start", "Exam", 1, 3, left + "X", "EXxam", 2},
      {"right collapses a selection to its end", "Exam", 1, 3, right + "X", "ExaXm", 4},
      {"arrows stop at the ends", "ab", 0, 0, left + left + "1" + end + right + "2", "1ab2", 4},
      {"home and end", "mid", 1, 1, home + "<" + end + ">", "<mid>", 5},
      {"return is not text in one line", "A", 1, 1, std::string(1, kReturnCharCode), "A", 1},
      {"control characters are ignored", "A", 1, 1, std::string(1, '\x02'), "A", 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Make(Rect{10, 10, 30, 200}, c.text);
    TESetSelect(c.selStart, c.selEnd, te);
    for (char k : c.keys) TEKey(static_cast<unsigned char>(k), te);
    EXPECT_EQ(TEGetText(te), c.expected);
    EXPECT_EQ(te->selStart, c.caret);
    EXPECT_EQ(te->selEnd, c.caret);
    // Nulled after disposal, so TearDown does not dispose the record a second time.
    TEDispose(te);
    te = nullptr;
  }
}

TEST_F(TextEditTest, ClickPlacesTheCaretAndShiftClickStretchesTheSelection) {
  Make(Rect{10, 10, 30, 290}, "Final exam");
  const Point afterFinal = TEGetPoint(5, te);
  // A one-point path makes the button up at once, so TEClick places a caret instead of tracking a
  // drag.
  ScriptMouseClick(Point{0, 0}, 0);  // a one-point mouse: the button is up at once
  EventRecord e;
  GetNextEvent(mDownMask, &e);
  TEClick(Point{20, afterFinal.h}, false, te);
  EXPECT_EQ(te->selStart, 5);
  EXPECT_EQ(te->selEnd, 5);
  const Point end = TEGetPoint(10, te);
  // Thirty pixels past the end of the text still maps to offset 10, extending the selection from
  // 5.
  TEClick(Point{20, static_cast<int16_t>(end.h + 30)}, true, te);
  EXPECT_EQ(te->selStart, 5);
  EXPECT_EQ(te->selEnd, 10);
  // A shift-click before the selection keeps its far end.
  TEClick(Point{20, 11}, true, te);
  EXPECT_EQ(te->selStart, 0);
  EXPECT_EQ(te->selEnd, 10);
  // A drag selects from where the button went down to where it is.
  const Point from = TEGetPoint(1, te), to = TEGetPoint(4, te);
  // The button goes down over offset 1 and the path ends over offset 4, so tracking selects 1 to
  // 4.
  ScriptMousePath({Point{0, from.h}, Point{0, to.h}}, 0);
  GetNextEvent(mDownMask, &e);
  TEClick(Point{20, from.h}, false, te);
  EXPECT_EQ(te->selStart, 1);
  EXPECT_EQ(te->selEnd, 4);
}

TEST_F(TextEditTest, ASecondClickInPlaceSelectsTheWord) {
  Make(Rect{10, 10, 30, 290}, "Unit test review");
  // Offset 7 lies inside "test", which runs from byte 5 to byte 9.
  const Point inTest = TEGetPoint(7, te);
  TEClick(Point{20, inTest.h}, false, te);
  TEClick(Point{20, inTest.h}, false, te);
  EXPECT_EQ(te->selStart, 5);
  EXPECT_EQ(te->selEnd, 9);
  // Too late for a double click: a caret again.
  SetTickCountForTesting(TickCount() + GetDblTime() + 1);
  TEClick(Point{20, inTest.h}, false, te);
  SetTickCountForTesting(TickCount() + GetDblTime() + 1);
  TEClick(Point{20, inTest.h}, false, te);
  EXPECT_EQ(te->selStart, te->selEnd);
}

TEST_F(TextEditTest, CutCopyAndPasteGoThroughTheScrapAndTheClipboard) {
  Make(Rect{10, 10, 30, 290}, "Lab report");
  TESetSelect(0, 4, te);
  TECut(te);
  EXPECT_EQ(TEGetText(te), "report");
  EXPECT_EQ(TEGetScrapText(), "Lab ");
  EXPECT_EQ(TEGetScrapLength(), 4);
  std::string clip;
  EXPECT_FALSE(GetScrapText(&clip));  // the desktop hears of it only through TEToScrap
  EXPECT_EQ(noErr, TEToScrap());
  ASSERT_TRUE(GetScrapText(&clip));
  EXPECT_EQ(clip, "Lab ");

  TESetSelect(6, 6, te);
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), "reportLab ");
  TESetSelect(0, 6, te);
  TECopy(te);
  EXPECT_EQ(TEGetText(te), "reportLab ");
  EXPECT_EQ(TEGetScrapText(), "report");

  PutScrapText("Caf\x8E");  // Mac Roman e-acute through the clipboard and back
  // Copies the clipboard into the private scrap.
  EXPECT_EQ(noErr, TEFromScrap());
  EXPECT_EQ(TEGetScrapText(), "Caf\x8E");
  // Bytes 0 to 10 cover the whole of "reportLab ".
  TESetSelect(0, 10, te);
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), "Caf\x8E");
  TESetSelect(0, 1, te);
  TEDelete(te);
  EXPECT_EQ(TEGetText(te), "af\x8E");

  // With the clipboard empty, TEFromScrap reports noTypeErr and leaves the scrap at length 0.
  ClearCurrentScrap();
  EXPECT_EQ(noTypeErr, TEFromScrap());
  EXPECT_EQ(TEGetScrapLength(), 0);
}

TEST_F(TextEditTest, TheCaretBlinksOnIdleOnlyWhenItsTimeHasCome) {
  Make(Rect{10, 10, 30, 290}, "");
  const Point caret = TEGetPoint(0, te);
  // Samples a pixel two above the point TEGetPoint gives, inside the caret's line.
  auto caretBlack = [&] { return GetPortPixel(world, caret.h, caret.v - 2) == kBlackPixel; };
  EXPECT_TRUE(caretBlack());
  TEIdle(te);
  EXPECT_TRUE(caretBlack());  // not yet
  // Advancing the clock by one caret time lets the next TEIdle flip the caret.
  SetTickCountForTesting(TickCount() + GetCaretTime());
  TEIdle(te);
  EXPECT_FALSE(caretBlack());
  SetTickCountForTesting(TickCount() + GetCaretTime());
  TEIdle(te);
  EXPECT_TRUE(caretBlack());
  // Deactivation hides the caret, and TEIdle does not bring it back while the record is inactive.
  TEDeactivate(te);
  EXPECT_FALSE(caretBlack());
  SetTickCountForTesting(TickCount() + GetCaretTime());
  TEIdle(te);
  EXPECT_FALSE(caretBlack());
}

TEST_F(TextEditTest, OneLineScrollsToKeepTheCaretInView) {
  // The view is only 60 pixels wide, so typing soon pushes the caret past it.
  Make(Rect{10, 10, 30, 70}, "");
  for (char c : std::string("A long assignment name")) TEKey(static_cast<unsigned char>(c), te);
  EXPECT_GT(te->scrollH, 0);
  const Point caret = TEGetPoint(te->selEnd, te);
  EXPECT_LT(caret.h, 70);
  EXPECT_GE(caret.h, 10);
  TEKey(kHomeCharCode, te);
  EXPECT_EQ(te->scrollH, 0);
  // Nothing is drawn outside the view.
  EXPECT_EQ(CountBlack(world, Rect{0, 71, 120, 300}), 0);
}

TEST_F(TextEditTest, LinesWrapAtBlanksAndBreakLongWords) {
  // Returns the start of each line followed by the text length.
  const auto wrap = [](const std::string& s, int width) {
    return WrapLines(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()),
                     width);
  };
  const int w = TextWidth(reinterpret_cast<const unsigned char*>("Late work"), 9);
  EXPECT_EQ(wrap("Late work Late work", w), (std::vector<int>{0, 10, 19}));
  EXPECT_EQ(wrap("Late work  lost", w), (std::vector<int>{0, 11, 15}));  // blanks hang
  EXPECT_EQ(wrap("Late\rwork", 500), (std::vector<int>{0, 5, 9}));
  // A final CR opens an empty last line, which starts and ends at 4.
  EXPECT_EQ(wrap("End\r", 500), (std::vector<int>{0, 4, 4}));
  EXPECT_EQ(wrap("", 500), (std::vector<int>{0, 0}));
  // A single word wider than the line is broken into pieces; the last entry is its length, 20.
  const std::vector<int> broken = wrap("Supercalifragilistic", w / 3);
  EXPECT_GT(broken.size(), 3u);
  EXPECT_EQ(broken.back(), 20);

  Make(Rect{10, 10, 80, static_cast<int16_t>(10 + w + 4)}, "Late work Late work", false);
  EXPECT_EQ(te->lineStarts, (std::vector<int>{0, 10, 19}));
  TESetSelect(19, 19, te);
  TEKey(kUpArrowCharCode, te);  // to the same place on the line above
  EXPECT_EQ(te->selEnd, 9);
  TEKey(kDownArrowCharCode, te);
  EXPECT_EQ(te->selEnd, 19);
}

TEST_F(TextEditTest, TextBoxDrawsWrappedInsideItsBoxOnly) {
  const Rect box{20, 20, 60, 120};
  const std::string comment = "Works hard in class and always hands in homework on time.";
  TETextBox(comment.data(), static_cast<int32_t>(comment.size()), &box, teFlushLeft);
  // The first lines of the wrapped comment put ink in the upper half of the box.
  EXPECT_GT(CountBlack(world, Rect{20, 20, 40, 120}), 0);
  EXPECT_EQ(CountBlack(world, Rect{0, 0, 20, 300}), 0);
  EXPECT_EQ(CountBlack(world, Rect{60, 0, 120, 300}), 0);
  EXPECT_EQ(CountBlack(world, Rect{0, 120, 120, 300}), 0);
}

TEST_F(TextEditTest, APasswordShowsBulletsAndKeepsTheClearText) {
  Make(Rect{10, 10, 30, 200}, "");
  te->mask = 0xA5;
  TECalText(te);
  // From here on, each text draw into the world is logged with the bytes it drew.
  StartTextDrawLog(world);
  for (char c : std::string("Owl7")) TEKey(static_cast<unsigned char>(c), te);
  EXPECT_EQ(TEGetText(te), "Owl7");
  std::string drawn;
  for (const TextDrawRecord& r : TakeTextDrawLog(world)) drawn += r.text;
  // Every drawn byte is the mask byte, so no clear character reaches the screen.
  EXPECT_EQ(drawn.find_first_not_of('\xA5'), std::string::npos);
  EXPECT_FALSE(drawn.empty());
}

TEST_F(TextEditTest, APasswordKeepsItsTextFromTheScrapButTakesAPaste) {
  Make(Rect{10, 10, 30, 200}, "Owl7");
  te->mask = 0xA5;
  TECalText(te);
  TESetScrapText("Lab");
  // Copy and cut are refused for a whole, a partial and an empty selection alike. Each refusal
  // returns false and beeps once, leaving the text, the selection and the scrap as they were.
  for (auto hand : {TECopy, TECut}) {
    for (const auto& [start, end] : {std::pair{0, 4}, std::pair{1, 3}, std::pair{2, 2}}) {
      SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
      TESetSelect(start, end, te);
      const int beeps = BeepCount();
      EXPECT_FALSE(hand(te));
      EXPECT_EQ(BeepCount(), beeps + 1);
      EXPECT_EQ(TEGetText(te), "Owl7");
      EXPECT_EQ(te->selStart, start);
      EXPECT_EQ(te->selEnd, end);
      EXPECT_EQ(TEGetScrapText(), "Lab");
    }
  }
  TESetSelect(1, 3, te);
  // Pasting is allowed: replacing "wl" (1 to 3) with "Lab" gives "OLab7".
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), "OLab7");

  // Unmasked, cutting bytes 1 to 4 hands "Lab" to the scrap and leaves "O7".
  te->mask = 0;  // the same record unmasked hands its selection out
  TESetSelect(1, 4, te);
  EXPECT_TRUE(TECut(te));
  EXPECT_EQ(TEGetScrapText(), "Lab");
  EXPECT_EQ(TEGetText(te), "O7");
}

}  // namespace
