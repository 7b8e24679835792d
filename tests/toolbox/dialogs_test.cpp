// Dialogs: layouts made into items, the modal loop with filters and scripts, the
// standard handling of clicks and keys, panels, clocks, user items and dialog windows.
#include <string>
#include <vector>

#include "marktally/common/platform.h"
#include "toolbox_fixture.h"

namespace {

// Template and item-list IDs the fixture registers. ATabControl test registers kSampleID + 2 for
// its own template, and the ID 999 is left unregistered so GetNewDialog returns null for it.
constexpr int16_t kSampleID = 300;
constexpr int16_t kPanelID = 301;
// Menu ID that pop-up item 7 names; SetUp gives it two entries, so ChooseStep(7, 2) picks the
// second and leaves the control's value at 2.
constexpr int16_t kFormatMenu = 250;

// Takes left, top, width, height, while Rect is ordered top, left, bottom, right: At(100, 100,
// 420, 260) gives {100, 100, 360, 520}.
Rect At(int left, int top, int width, int height) {
  return Rect{static_cast<int16_t>(top), static_cast<int16_t>(left),
              static_cast<int16_t>(top + height), static_cast<int16_t>(left + width)};
}

// Each test starts from a fresh, hidden dialog made from template kSampleID, with item 1 as the
// default item and item 2 as the cancel item.
class DialogTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    // The pop-up item refers to this menu only by ID, so it must be inserted before the template
    // becomes a dialog.
    MenuRef menu = NewMenu(kFormatMenu, PStr(""));
    AppendMenuItemText(menu, PStr("Tab-delimited"));
    AppendMenuItemText(menu, PStr("Comma-separated"));
    InsertMenu(menu, -1);
    DialogTemplate t;
    t.bounds = At(100, 100, 420, 260);
    t.title = "Sample";
    // Items take the numbers 1 to 10 in this order; only the user item (10) has no control behind
    // it.
    t.items = {ButtonItem(1, At(320, 220, 80, 20), "OK"),
               ButtonItem(2, At(220, 220, 80, 20), "Cancel"),
               EditTextItem(3, At(120, 20, 280, 22), "Quiz"),
               PasswordItem(4, At(120, 50, 280, 22)),
               CheckBoxItem(5, At(20, 80, 200, 18), "Remember"),
               RadioButtonItem(6, At(20, 100, 200, 18), "Alphabetically"),
               PopUpItem(7, At(20, 124, 300, 20), "Format:", 70, kFormatMenu),
               ClockItem(8, At(20, 152, 150, 22)),
               StaticTextItem(9, At(20, 22, 96, 18), "Name:"),
               UserItem(10, At(240, 80, 40, 40), true)};
    RegisterDialogTemplate(kSampleID, t);
    // Both panel items carry number 0; AppendDialogItemList renumbers them after the dialog's last
    // item, as 11 and 12 in the panel test.
    RegisterItemList(kPanelID, {EditTextItem(0, At(20, 190, 100, 22), "panel"),
                                CheckBoxItem(0, At(140, 190, 120, 18), "Extra")});
    // GetNewDialog leaves the window hidden, and Run shows it before each loop.
    dialog = GetNewDialog(kSampleID, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // These two calls let Return and Enter answer item 1, and Escape and Command-period answer
    // item 2.
    SetDialogDefaultItem(dialog, 1);
    SetDialogCancelItem(dialog, 2);
  }
  // Returns null if the item has no control. It uses EXPECT rather than ASSERT because gtest's
  // ASSERT macros can only return from void functions.
  ControlRef Item(DialogItemIndex item) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, GetDialogItemAsControl(dialog, item, &c));
    return c;
  }
  // Reads at most 600 bytes under the given tag. The reported size is clamped to the buffer, so an
  // oversized size cannot read past it. kControlEditTextPasswordTag returns a password item's
  // clear text.
  std::string Text(DialogItemIndex item, ResType tag = kControlEditTextTextTag) {
    char buffer[600];
    int32_t size = 0;
    GetControlData(Item(item), 0, tag, sizeof buffer, buffer, &size);
    return std::string(buffer, static_cast<size_t>(std::min<int32_t>(size, sizeof buffer)));
  }
  // Shows the dialog and runs its loop once with the filter.
  DialogItemIndex Run(ModalFilterUPP filter = nullptr) {
    // ModalDialog returns after one reported item. Tests that type into a text therefore call Run
    // repeatedly until the item they wait for comes back.
    ShowWindow(GetDialogWindow(dialog));
    DialogItemIndex item = -1;
    ModalDialog(filter, &item);
    return item;
  }
  DialogRef dialog = nullptr;
};

TEST_F(DialogTest, ALayoutBecomesNumberedItemsOfEachKind) {
  // The template's ten items, and nothing else, make up the list.
  EXPECT_EQ(CountDITL(dialog), 10);
  const DialogItemType kinds[] = {kButtonDialogItem,      kButtonDialogItem,
                                  kEditTextDialogItem,    kPasswordTextDialogItem,
                                  kCheckBoxDialogItem,    kRadioButtonDialogItem,
                                  kPopupButtonDialogItem, kClockDialogItem,
                                  kStaticTextDialogItem,  kUserDialogItem};
  for (DialogItemIndex i = 1; i <= 10; ++i) {
    DialogItemType kind;
    Handle handle;
    Rect box;
    GetDialogItem(dialog, i, &kind, &handle, &box);
    EXPECT_EQ(kind, kinds[i - 1]) << "item " << i;
    // Every item but the user item hands back its control as the item handle; the user item's
    // handle stays null until a procedure is set.
    EXPECT_EQ(handle, static_cast<Handle>(i == 10 ? nullptr : Item(i)));
  }
  EXPECT_FALSE(IsDialogItemEnabled(dialog, 9));  // static text reports nothing
  EXPECT_EQ(Text(3), "Quiz");
  // A check box's maximum is 2, so SetControlValue(…, 2) in a later test is in range.
  EXPECT_EQ(GetControlMaximum(Item(5)), 2);           // room for the mixed state
  EXPECT_NE(FrontWindow(), GetDialogWindow(dialog));  // made hidden
  EXPECT_EQ(GetDialogFromWindow(GetDialogWindow(dialog)), dialog);
  EXPECT_EQ(GetNewDialog(999, nullptr, nullptr), nullptr);
}

TEST_F(DialogTest, ReturnAndEnterPressTheDefaultItemEscapeAndCommandPeriodTheCancelItem) {
  struct Case {
    unsigned char key;
    uint16_t modifiers;
    DialogItemIndex item;
  };
  // The dialog is shown before any key is injected; keys injected while it is hidden are held
  // back, as the next test shows.
  ShowWindow(GetDialogWindow(dialog));
  for (const Case& c : {Case{kReturnCharCode, 0, 1}, Case{kEnterCharCode, 0, 1},
                        Case{kEscapeCharCode, 0, 2}, Case{'.', cmdKey, 2}}) {
    InjectKey(c.key, c.modifiers);
    EXPECT_EQ(Run(), c.item) << "key " << int(c.key);
  }
  // A dimmed default button does not answer.
  DeactivateControl(Item(1));
  // Return against the dimmed default does nothing, so only the Cancel click can end the loop. A
  // result of 2 therefore shows that Return did not answer item 1.
  ScriptDialog(dialog, {KeyStep(kReturnCharCode), ClickStep(2)});
  EXPECT_EQ(Run(), 2);
}

TEST_F(DialogTest, KeysTypedBeforeTheDialogShowsNeverAnswerItAndComeBackAfter) {
  // Typed ahead for the grid: a score and Return, then the dialog comes up.
  InjectKey('7', 0);
  InjectKey(kReturnCharCode, 0);
  // Unlike the two keys above, this one is delivered only after the dialog is in sight, so it is
  // the only key the loop sees.
  InjectKeyOnceShown(kEscapeCharCode, 0);
  EXPECT_EQ(Run(), 2) << "only the key typed with the dialog in sight answers";
  EventRecord e;
  // While the dialog is up, the held-back '7' and Return are not visible in the queue either.
  EXPECT_FALSE(EventAvail(keyDownMask | autoKeyMask, &e));
  // A click queued behind the held keys stays behind them once the dialog goes.
  PostEvent(mouseDown, 0);
  HideWindow(GetDialogWindow(dialog));
  std::vector<unsigned> back;
  // Each key is recorded by its character code and each click as 0x100, which no masked character
  // code can equal.
  while (GetNextEvent(keyDownMask | mDownMask, &e))
    back.push_back(e.what == keyDown ? static_cast<unsigned>(e.message & charCodeMask) : 0x100u);
  EXPECT_EQ(back, (std::vector<unsigned>{'7', kReturnCharCode, 0x100u}))
      << "the keys typed ahead come back, in order, for what was in front before";
  // A dialog already in sight keeps what is typed into it.
  ShowWindow(GetDialogWindow(dialog));
  InjectKey(kReturnCharCode, 0);
  // Once the dialog is showing, Return reaches the loop and answers the default item.
  EXPECT_EQ(Run(), 1);
}

TEST_F(DialogTest, AScriptTypesAndClicksThroughTheFilter) {
  std::vector<std::string> seen;
  // The filter must be a captureless lambda to convert to a function pointer, so it reaches the
  // local vector through this static pointer.
  static std::vector<std::string>* log;
  log = &seen;
  ModalFilterUPP filter = [](DialogRef, EventRecord* e, DialogItemIndex*) {
    if (e->what == keyDown) log->push_back(std::string(1, static_cast<char>(e->message & 0xFF)));
    if (e->what == mouseDown) log->push_back("click");
    // Returning false leaves every event to the standard handling, so the script's keys and clicks
    // still act on the items.
    return false;
  };
  // TypeStep(3, …) is seen by the filter as a click into item 3, then Command-A, then one key per
  // character. That is 1 + 1 + 6 events before the closing click.
  ScriptDialog(dialog, {TypeStep(3, "Test 2"), ClickStep(1)});
  DialogItemIndex item;
  // Each keystroke into the edit text reports item 3, so the loop runs until the OK click reports
  // item 1.
  do {
    item = Run(filter);
  } while (item == 3);  // keys into the text report the item
  EXPECT_EQ(item, 1);
  EXPECT_EQ(Text(3), "Test 2");
  EXPECT_EQ(seen.front(), "click");
  EXPECT_EQ(seen.back(), "click");
  EXPECT_EQ(seen.size(), 1u + 1 + 6 + 1);  // click, Command-A, six keys, click
  EXPECT_EQ(PendingDialogSteps(dialog), 0u);
}

TEST_F(DialogTest, ClicksReportCheckBoxesWithoutChangingThem) {
  // The value is put in the mixed state (2) first, so a click that toggled the box would be
  // detected.
  SetControlValue(Item(5), 2);
  ScriptDialog(dialog, {ClickStep(5)});
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(GetControlValue(Item(5)), 2);
  ScriptDialog(dialog, {ClickStep(6)});
  EXPECT_EQ(Run(), 6);
  // A radio button is likewise reported but left unset; setting values is left to the caller.
  EXPECT_EQ(GetControlValue(Item(6)), 0);
  // Dimmed items and static text report nothing.
  DeactivateControl(Item(5));
  // The click on dimmed item 5 and the click on static text 9 end nothing. The user item's click
  // is the first one reported, so Run returns 10.
  ScriptDialog(dialog, {ClickStep(5), ClickStep(9), ClickStep(10)});
  EXPECT_EQ(Run(), 10);
}

TEST_F(DialogTest, APopUpReportsTheChosenItem) {
  ScriptDialog(dialog, {ChooseStep(7, 2)});
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(GetControlValue(Item(7)), 2);
  PopUpRequest request;
  // The recorded request shows which menu the pop-up opened and popUpItem 1.
  ASSERT_TRUE(LastPopUpRequest(&request));
  EXPECT_EQ(request.menuID, kFormatMenu);
  EXPECT_EQ(request.popUpItem, 1);
  // Dismissing the menu reports nothing.
  ScriptDialog(dialog, {ChooseStep(7, 0), ClickStep(2)});
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(GetControlValue(Item(7)), 2);
}

TEST_F(DialogTest, TabMovesTheFocusBetweenTextsAndClocks) {
  SetKeyboardFocus(GetDialogWindow(dialog), Item(3), kControlEditTextPart);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), 3);
  TEHandle te = nullptr;
  GetControlData(Item(3), 0, kControlEditTextTEHandleTag, sizeof te, &te, nullptr);
  ASSERT_NE(te, nullptr);
  // "Quiz" is four bytes, so the whole text is selected on focus.
  EXPECT_EQ(te->selEnd - te->selStart, 4);  // focus selects all
  // Tab visits only the focusable items in order: the edit text 3, the password 4 and the clock 8,
  // then wraps back to 3. Buttons, boxes and the pop-up are passed over.
  const std::vector<DialogItemIndex> forward{4, 8, 3};
  for (DialogItemIndex expected : forward) {
    // The Cancel click in each script ends the run, after the Tab has moved the focus.
    ScriptDialog(dialog, {KeyStep(kTabCharCode), ClickStep(2)});
    Run();
    EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), expected);
  }
  // Shift-Tab from item 3 wraps backwards to the clock, item 8.
  ScriptDialog(dialog, {KeyStep(kTabCharCode, shiftKey), ClickStep(2)});
  Run();
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), 8);
  // A dimmed text is passed over.
  DeactivateControl(Item(4));
  // Starting from 8, the first Tab reaches 3 and the second skips dimmed item 4, landing on 8
  // again.
  ScriptDialog(dialog, {KeyStep(kTabCharCode), KeyStep(kTabCharCode), ClickStep(2)});
  Run();
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), 8);
}

TEST_F(DialogTest, CommandKeysCutCopyAndPasteInTheFocusedText) {
  SetKeyboardFocus(GetDialogWindow(dialog), Item(3), kControlEditTextPart);
  // Focusing selected all of "Quiz". Command-X empties the text and puts "Quiz" on the desktop
  // clipboard, and the two pastes give "QuizQuiz".
  ScriptDialog(dialog,
               {KeyStep('x', cmdKey), KeyStep('v', cmdKey), KeyStep('v', cmdKey), ClickStep(2)});
  Run();
  EXPECT_EQ(Text(3), "QuizQuiz");
  std::string clip;
  ASSERT_TRUE(GetScrapText(&clip));
  EXPECT_EQ(clip, "Quiz");
  // With "Exam" now on the clipboard, replacing the first "Quiz" (bytes 0 to 4) shows that pasting
  // reads the desktop clipboard.
  PutScrapText("Exam");
  SelectDialogItemText(dialog, 3, 0, 4);
  ScriptDialog(dialog, {KeyStep('v', cmdKey), ClickStep(2)});
  Run();
  EXPECT_EQ(Text(3), "ExamQuiz");
}

TEST_F(DialogTest, APasswordItemKeepsItsClearText) {
  ScriptDialog(dialog, {TypeStep(4, "Owl-7"), ClickStep(1)});
  // Each typed key reports item 4, so Run repeats until the OK click comes through.
  while (Run() != 1) {
  }
  EXPECT_EQ(Text(4, kControlEditTextPasswordTag), "Owl-7");
  // The plain text tag gives one mask byte per clear character, five for "Owl-7".
  EXPECT_EQ(Text(4), std::string(5, '\xA5'));
}

// A refused copy puts nothing on the clipboard: not the password, and not the older
// private scrap either.
TEST_F(DialogTest, CommandKeysInAPasswordItemLeaveTheClipboardAndTheText) {
  // The private scrap and the desktop clipboard are given different texts, so a write to either
  // one can be seen.
  TESetScrapText("Quiz");
  PutScrapText("Exam");
  const int beeps = BeepCount();
  // Command-A selects the password; the refused Command-C and Command-X beep once each. CheckStep
  // runs between script steps, so it sees both scraps before the Cancel click.
  ScriptDialog(dialog, {TypeStep(4, "Owl-7"), KeyStep('a', cmdKey), KeyStep('c', cmdKey),
                        KeyStep('x', cmdKey), CheckStep([](DialogRef) {
                          std::string clip;
                          ASSERT_TRUE(GetScrapText(&clip));
                          EXPECT_EQ(clip, "Exam");
                          EXPECT_EQ(TEGetScrapText(), "Quiz");
                        }),
                        ClickStep(2)});
  while (Run() != 2) {
  }
  EXPECT_EQ(BeepCount(), beeps + 2);
  EXPECT_EQ(Text(4, kControlEditTextPasswordTag), "Owl-7");
  // Replacing bytes 0 to 3 ("Owl") with the clipboard's "Exam" shows that pasting into a password
  // is allowed.
  SelectDialogItemText(dialog, 4, 0, 3);
  ScriptDialog(dialog, {KeyStep('v', cmdKey), ClickStep(2)});
  Run();
  EXPECT_EQ(Text(4, kControlEditTextPasswordTag), "Exam-7");
}

TEST_F(DialogTest, ModalLoopsNest) {
  // The outer dialog's filter opens an alert-like second dialog on a key and goes on.
  static DialogRef inner;
  inner = GetNewDialog(kSampleID, nullptr, nullptr);
  SetDialogDefaultItem(inner, 1);
  SetDialogCancelItem(inner, 2);
  static DialogItemIndex innerAnswer;
  innerAnswer = 0;
  ModalFilterUPP filter = [](DialogRef, EventRecord* e, DialogItemIndex*) {
    // The filter tests only the character, so Command-n from the script triggers it even though
    // the modifier is set.
    if (e->what != keyDown || (e->message & 0xFF) != 'n') return false;
    ShowWindow(GetDialogWindow(inner));
    SelectWindow(GetDialogWindow(inner));
    // Typing into the inner dialog's text reports item 3. The inner loop runs on until OK or
    // Cancel answers.
    do {
      ModalDialog(nullptr, &innerAnswer);
    } while (innerAnswer != 1 && innerAnswer != 2);
    HideWindow(GetDialogWindow(inner));
    return true;  // consumed, no item: the outer loop goes on
  };
  // Scripts belong to their dialog: this one is played only by the inner loop, and it ends with
  // Escape, giving 2.
  ScriptDialog(inner, {TypeStep(3, "inner"), KeyStep(kEscapeCharCode)});
  ScriptDialog(dialog, {KeyStep('n', cmdKey), ClickStep(1)});
  // The filter consumes Command-n and runs the inner loop; the outer script's OK click then ends
  // the outer loop with 1.
  EXPECT_EQ(Run(filter), 1);
  EXPECT_EQ(innerAnswer, 2);
  EXPECT_EQ(PendingDialogSteps(inner), 0u);
  // Hiding the inner dialog brings the outer one back to the front.
  EXPECT_EQ(FrontWindow(), GetDialogWindow(dialog));
  DisposeDialog(inner);
}

TEST_F(DialogTest, TheDocumentWindowStillGetsItsUpdatesBehindTheDialog) {
  WindowRef doc = NewDocumentWindow(At(0, 40, 300, 200));
  // Statics again, so that the captureless filter can see the document and count its redraws.
  static WindowRef document;
  static int redraws;
  document = doc;
  redraws = 0;
  ModalFilterUPP filter = [](DialogRef, EventRecord* e, DialogItemIndex*) {
    // An update event carries its window pointer in message, so only the document's updates are
    // counted here.
    if (e->what == updateEvt && e->message == reinterpret_cast<uintptr_t>(document)) {
      // BeginUpdate and EndUpdate clear the pending update region, which is why no update event
      // remains at the end.
      BeginUpdate(document);
      ++redraws;
      EndUpdate(document);
    }
    return false;
  };
  // CheckStep accepts a capturing lambda. Invalidating a 50 by 50 area during the loop forces a
  // second update of the document.
  ScriptDialog(dialog, {CheckStep([doc](DialogRef) {
                          const Rect r{0, 0, 50, 50};
                          InvalWindowRect(doc, &r);
                        }),
                        ClickStep(2)});
  EXPECT_EQ(Run(filter), 2);
  EXPECT_GE(redraws, 2);  // the first showing and the uncovered part
  EventRecord e;
  EXPECT_FALSE(EventAvail(updateMask, &e));
  // A click in the document window while the dialog is up only beeps.
  const int beeps = BeepCount();
  // Point is {v, h}: (60, 10) lies inside the document window, whose top is 40 and left is 0.
  ScriptMouseClick(Point{60, 10}, 0);
  ScriptDialog(dialog, {ClickStep(2)});
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(DialogTest, ShowingAndHidingADialogMovesTheActivation) {
  WindowRef doc = NewDocumentWindow(At(0, 40, 300, 200));
  EventRecord e;
  // Drains the activate events from creating the document, so only those caused by showing the
  // dialog are read below.
  while (GetNextEvent(activMask, &e)) {
  }
  WindowRef w = GetDialogWindow(dialog);
  ShowWindow(w);
  EXPECT_EQ(FrontWindow(), w);
  // The deactivation of the document comes first, then the dialog's activation.
  ASSERT_TRUE(GetNextEvent(activMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(doc));
  EXPECT_FALSE(e.modifiers & activeFlag);
  ASSERT_TRUE(GetNextEvent(activMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(w));
  EXPECT_TRUE(e.modifiers & activeFlag);
  HideWindow(w);
  EXPECT_EQ(FrontWindow(), doc);
  ASSERT_TRUE(GetNextEvent(activMask, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(doc));
  EXPECT_TRUE(e.modifiers & activeFlag);
}

TEST_F(DialogTest, FindWindowSeesTheDialogAndItsTitleBar) {
  WindowRef w = GetDialogWindow(dialog);
  ShowWindow(w);
  WindowRef found = nullptr;
  // Point is {v, h}, and the content starts at (100, 100), so (110, 110) is just inside it.
  EXPECT_EQ(FindWindow(Point{110, 110}, &found), inContent);
  EXPECT_EQ(found, w);
  // Vertical 90 lies above the content top, in the title bar.
  EXPECT_EQ(FindWindow(Point{90, 110}, &found), inDrag);
  EXPECT_EQ(found, w);
  // Horizontal 90 lies left of the window, so it hits the desk.
  EXPECT_EQ(FindWindow(Point{110, 90}, &found), inDesk);
  // Dragging by the title bar moves the window.
  ScriptMousePath({Point{90, 150}, Point{140, 170}, Point{190, 230}}, 0);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  DialogRef hit = nullptr;
  DialogItemIndex item = 0;
  // A drag reports no item.
  EXPECT_FALSE(DialogSelect(&e, &hit, &item));
  Rect bounds;
  GetWindowBounds(w, kWindowContentRgn, &bounds);
  EXPECT_TRUE(SameRect(bounds, At(180, 200, 420, 260)));
}

TEST_F(DialogTest, PanelsAreAppendedAfterTheLastItemAndRemovedFromTheEnd) {
  SetKeyboardFocus(GetDialogWindow(dialog), Item(3), kControlEditTextPart);
  // Ten items are present, so the panel's two become items 11 and 12.
  AppendDialogItemList(dialog, kPanelID, overlayDITL);
  EXPECT_EQ(CountDITL(dialog), 12);
  DialogItemType kind;
  Handle handle;
  Rect box;
  GetDialogItem(dialog, 11, &kind, &handle, &box);
  EXPECT_EQ(kind, kEditTextDialogItem);
  EXPECT_TRUE(SameRect(box, At(20, 190, 100, 22)));
  EXPECT_EQ(Text(11), "panel");
  SetKeyboardFocus(GetDialogWindow(dialog), Item(11), kControlEditTextPart);
  ScriptDialog(dialog, {ClickStep(12)});
  EXPECT_EQ(Run(), 12);
  // Item 11 held the focus. Removing it clears the focus to 0 instead of leaving it on a missing
  // item.
  ShortenDITL(dialog, 2);
  EXPECT_EQ(CountDITL(dialog), 10);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), 0);  // the focus went with its item
  // Appending again numbers the panel once more from the new last item, so the count is back to
  // 12.
  AppendDialogItemList(dialog, kPanelID, overlayDITL);
  EXPECT_EQ(CountDITL(dialog), 12);
}

TEST_F(DialogTest, ATabControlTakesClicksOnItsTabsAndLeavesItsPaneToThePanel) {
  DialogTemplate t;
  t.bounds = At(100, 100, 420, 260);
  t.items = {ButtonItem(1, At(320, 220, 80, 20), "OK"),
             ButtonItem(2, At(220, 220, 80, 20), "Cancel"),
             TabsItem(3, At(10, 10, 400, 200), {"One", "Two"})};
  RegisterDialogTemplate(kSampleID + 2, t);
  DialogRef tabbed = GetNewDialog(kSampleID + 2, nullptr, nullptr);
  ASSERT_NE(tabbed, nullptr);
  // The tabbed dialog has three items, so the panel's edit text becomes item 4 and its check box
  // item 5.
  AppendDialogItemList(tabbed, kPanelID, overlayDITL);  // an edit text and a check box
  ShowWindow(GetDialogWindow(tabbed));
  ScriptDialog(tabbed, {ClickStep(5)});
  DialogItemIndex item = 0;
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 5) << "the check box inside the pane";
  ControlRef tabs = nullptr;
  GetDialogItemAsControl(tabbed, 3, &tabs);
  int second = 0;
  // Scans along vertical 21, across the tab strip, for the first column where FindControl reports
  // part 2. The click point is set two pixels further in.
  for (int h = 10; h < 410 && !second; h++) {
    ControlRef hit = nullptr;
    if (FindControl(Point{21, static_cast<int16_t>(h)}, GetDialogWindow(tabbed), &hit) == 2)
      second = h + 2;
  }
  ASSERT_GT(second, 0);
  // The point is the window point (21, second) less the item's top-left (10, 10).
  ScriptDialog(tabbed, {ClickAtStep(3, Point{11, static_cast<int16_t>(second - 10)})});
  ModalDialog(nullptr, &item);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(GetControlValue(tabs), 2);
  DisposeDialog(tabbed);
}

TEST_F(DialogTest, AClockEditsItsDateByParts) {
  RegionDateFormat region;
  region.shortOrder = 0;  // month/day/year
  // Fixes the date order for the test; setting nullptr at the end undoes it.
  SetRegionDateFormatForTesting(&region);
  DateTimeRec date{};
  date.year = 2026;
  date.month = 1;
  date.day = 31;
  ControlRef clock = Item(8);
  // Starts at January 31, 2026, so a month step has a day to clamp.
  ASSERT_EQ(noErr, SetControlData(clock, 0, kControlClockLongDateTag, sizeof date, &date));
  SetKeyboardFocus(GetDialogWindow(dialog), clock, 1);  // the month
  // The month becomes 2 and day 31 is clamped to 28, since 2026 is not a leap year.
  HandleControlKey(clock, kUpArrowCharCode, 0);         // February has no 31st
  DateTimeRec now{};
  GetControlData(clock, 0, kControlClockLongDateTag, sizeof now, &now, nullptr);
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 28);
  HandleControlKey(clock, kRightArrowCharCode, 0);  // the day
  // Typing '1' then '4' into the day part gives 14.
  HandleControlKey(clock, '1', 0);
  HandleControlKey(clock, '4', 0);
  HandleControlKey(clock, kRightArrowCharCode, 0);  // the year
  // Four typed digits replace the year, giving 2027.
  for (char c : std::string("2027")) HandleControlKey(clock, static_cast<unsigned char>(c), 0);
  GetControlData(clock, 0, kControlClockLongDateTag, sizeof now, &now, nullptr);
  EXPECT_EQ(now.day, 14);
  EXPECT_EQ(now.year, 2027);
  HandleControlKey(clock, kDownArrowCharCode, 0);
  GetControlData(clock, 0, kControlClockLongDateTag, sizeof now, &now, nullptr);
  EXPECT_EQ(now.year, 2026);
  // Only a clock takes this tag; a check box refuses it.
  EXPECT_EQ(errDataNotSupported,
            SetControlData(Item(5), 0, kControlClockLongDateTag, sizeof date, &date));
  SetRegionDateFormatForTesting(nullptr);
}

TEST_F(DialogTest, AUserItemDrawsWithItsProcedure) {
  // A static count, since NewUserItemUPP is given a captureless lambda.
  static int drawn;
  drawn = 0;
  UserItemUPP proc = NewUserItemUPP([](DialogRef d, DialogItemIndex item) {
    ++drawn;
    Rect box;
    DialogItemType kind;
    Handle handle;
    GetDialogItem(d, item, &kind, &handle, &box);
    PaintRect(&box);
  });
  DialogItemType kind;
  Handle handle;
  Rect box;
  GetDialogItem(dialog, 10, &kind, &handle, &box);
  // Installing the procedure draws the item once at once, so the count is 1 before DrawDialog is
  // called.
  SetDialogItem(dialog, 10, kind, proc, &box);
  EXPECT_EQ(drawn, 1);
  GetDialogItem(dialog, 10, &kind, &handle, &box);
  EXPECT_EQ(handle, static_cast<Handle>(proc));
  DrawDialog(dialog);
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(CountBlack(GetDialogPort(dialog), box),
            (box.right - box.left) * (box.bottom - box.top));
}

TEST_F(DialogTest, AStuckHeadlessLoopAsksItsHandler) {
  // With nothing scripted or injected, the loop hands the dialog to this handler and reports the
  // item it returns.
  SetModalStuckHandler([this](DialogRef d) {
    EXPECT_EQ(d, dialog);
    return DialogItemIndex{2};
  });
  EXPECT_EQ(Run(), 2);
}

}  // namespace
