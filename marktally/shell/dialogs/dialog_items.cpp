/*
 * Wraps the dialog and control calls in small item-level routines that every dialog uses, and runs
 * the modal loop that all dialogs share. Text moves in and out as length-prefixed strings through
 * the edit-text control data, and dates are pinned to noon before conversion. RunModal publishes
 * the running dialog and its item limits in gRunningLengths. LengthFilter reads them on every key
 * to refuse input past a field's length before the program's EventFilter sees the event. A nested
 * RunModal replaces that state and puts the outer loop's back when it returns.
 */
#include "marktally/shell/dialogs/dialog_items.h"

#include <cstdlib>

#include "marktally/common/platform.h"
#include "marktally/shell/dialogs/dialogs.h"
#include "marktally/toolbox/alerts.h"
#include "marktally/toolbox/desktop.h"

namespace {

// control starts null, so a call that yields no control returns null; ItemValue and SetItemValue
// test for that, while the other wrappers pass it straight on.
ControlRef Item(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = nullptr;
  GetDialogItemAsControl(dialog, item, &control);
  return control;
}

void GetText(DialogRef dialog, DialogItemIndex item, ResType tag, Str255& text) {
  int32_t size = 0;
  GetControlData(Item(dialog, item), kControlEditTextPart, tag, 255, text.text(), &size);
  // size is the text's whole length, which can exceed the 255 bytes copied, so the length byte is
  // capped to match: a 300-byte field reads as its first 255 bytes.
  text[0] = static_cast<unsigned char>(size < 255 ? size : 255);
}

void SetText(DialogRef dialog, DialogItemIndex item, ResType tag, ConstStringPtr text) {
  SetControlData(Item(dialog, item), kControlEditTextPart, tag, text[0], text + 1);
}

// SetEditFocus and SetPWFocus both come here with the edit-text part, SetDateFocus with the clock
// part.
void Focus(DialogRef dialog, DialogItemIndex item, ControlPartCode part) {
  WindowRef window = GetDialogWindow(dialog);
  ClearKeyboardFocus(window);
  SetKeyboardFocus(window, Item(dialog, item), part);
}

}  // namespace

void SetWindowPort(WindowRef window) { SetPortWindowPort(window); }
void SetDialogPort(DialogRef dialog) { SetPort(GetDialogPort(dialog)); }
void ShowDialog(DialogRef dialog) { ShowWindow(GetDialogWindow(dialog)); }
void HideDialog(DialogRef dialog) { HideWindow(GetDialogWindow(dialog)); }
void SelectDialog(DialogRef dialog) { SelectWindow(GetDialogWindow(dialog)); }

void CenterDialog(DialogRef dialog) {
  Rect screen, window;
  GetMainScreenBounds(&screen);
  GetPortBounds(GetDialogPort(dialog), &window);
  int16_t menuBar = 0;
  GetThemeMenuBarHeight(&menuBar);
  const int screenWidth = screen.right - screen.left, screenHeight = screen.bottom - screen.top;
  const int width = window.right - window.left, height = window.bottom - window.top;
  const int left = (screenWidth - width) / 2;
  // Example: a 1024 by 768 screen, a 20-pixel menu bar and a 400 by 300 dialog give left (1024 −
  // 400) / 2 = 312 and top 20 + (768 − 20 − 300) / 3 + 16 = 20 + 149 + 16 = 185.
  const int top = menuBar + (screenHeight - menuBar - height) / 3 + 16;
  MoveWindow(GetDialogWindow(dialog), static_cast<int16_t>(left), static_cast<int16_t>(top),
             false);
}

void ControlOn(DialogRef dialog, DialogItemIndex item) { ActivateControl(Item(dialog, item)); }
void ControlOff(DialogRef dialog, DialogItemIndex item) { DeactivateControl(Item(dialog, item)); }

bool GetCheckBox(DialogRef dialog, DialogItemIndex item) {
  return GetControlValue(Item(dialog, item)) == 1;
}
void SetCheckBox(DialogRef dialog, DialogItemIndex item, int16_t value) {
  SetControlValue(Item(dialog, item), value);
}
bool GetRadioButton(DialogRef dialog, DialogItemIndex item) {
  return GetControlValue(Item(dialog, item)) == 1;
}
void SetRadioButton(DialogRef dialog, DialogItemIndex item, int16_t value) {
  SetControlValue(Item(dialog, item), value);
}

void SetStaticText(DialogRef dialog, DialogItemIndex item, ConstStringPtr text) {
  SetControlData(Item(dialog, item), kControlEntireControl, kControlStaticTextTextTag, text[0],
                 text + 1);
}

void GetEditText(DialogRef dialog, DialogItemIndex item, Str255& text) {
  GetText(dialog, item, kControlEditTextTextTag, text);
}
void SetEditText(DialogRef dialog, DialogItemIndex item, ConstStringPtr text) {
  SetText(dialog, item, kControlEditTextTextTag, text);
}
void GetPWText(DialogRef dialog, DialogItemIndex item, Str255& text) {
  GetText(dialog, item, kControlEditTextPasswordTag, text);
}
void SetPWText(DialogRef dialog, DialogItemIndex item, ConstStringPtr text) {
  SetText(dialog, item, kControlEditTextPasswordTag, text);
}

void GetTEHandle(DialogRef dialog, DialogItemIndex item, TEHandle& te) {
  // Cleared first so that when no handle is written back the caller sees null; LengthFilter checks
  // it before reading the text.
  te = nullptr;
  GetControlData(Item(dialog, item), kControlEditTextPart, kControlEditTextTEHandleTag, sizeof te,
                 &te, nullptr);
}

void SetEditFocus(DialogRef dialog, DialogItemIndex item) {
  Focus(dialog, item, kControlEditTextPart);
}
void SetPWFocus(DialogRef dialog, DialogItemIndex item) {
  Focus(dialog, item, kControlEditTextPart);
}
void SetDateFocus(DialogRef dialog, DialogItemIndex item) {
  Focus(dialog, item, kControlClockPart);
}

void GetItemDate(DialogRef dialog, DialogItemIndex item, uint32_t& seconds) {
  DateTimeRec date{};
  GetControlData(Item(dialog, item), kControlClockPart, kControlClockLongDateTag, sizeof date,
                 &date, nullptr);
  // The time fields are overwritten before conversion, so any two readings of the same day yield
  // the same seconds.
  date.hour = 12;
  date.minute = 0;
  date.second = 0;
  DateToSeconds(date, seconds);
}

void SetItemDate(DialogRef dialog, DialogItemIndex item, uint32_t seconds) {
  DateTimeRec date{};
  SecondsToDate(seconds, date);
  // The same noon as GetItemDate, so setting a date and reading it back returns that day's noon.
  date.hour = 12;
  date.minute = 0;
  date.second = 0;
  SetControlData(Item(dialog, item), kControlClockPart, kControlClockLongDateTag, sizeof date,
                 &date);
}

void SetItemTitle(DialogRef dialog, DialogItemIndex item, ConstStringPtr title) {
  SetControlTitle(Item(dialog, item), title);
}

void SetUserProc(DialogRef dialog, DialogItemIndex item, UserItemUPP proc) {
  DialogItemType kind;
  Handle handle;
  Rect box;
  GetDialogItem(dialog, item, &kind, &handle, &box);
  // The procedure goes in the handle slot, where the Dialog Manager keeps a user item's drawing
  // routine; the old handle is dropped.
  SetDialogItem(dialog, item, kind, proc, &box);
}

void OpenModal(DialogRef dialog) {
  // Moved and brought forward before ShowDialog, so the window appears at its final place.
  CenterDialog(dialog);
  SelectDialog(dialog);
  ShowDialog(dialog);
}

namespace {

// The items the length filter checks: those of the innermost running loop.
struct RunningLengths {
  // Only events of this dialog are checked; any other dialog gets no limits.
  DialogRef dialog = nullptr;
  // Points into the ModalLoop of the running RunModal call, so it is valid only while that call
  // lasts; RunModal restores the previous value on exit.
  const std::vector<ItemLength>* lengths = nullptr;
};
RunningLengths gRunningLengths;

// The length of the item, or 0 when the running loop gives it none.
int LengthOf(DialogRef dialog, DialogItemIndex item) {
  if (dialog != gRunningLengths.dialog || !gRunningLengths.lengths) return 0;
  for (const ItemLength& l : *gRunningLengths.lengths)
    if (l.item == item) return l.length;
  return 0;
}

}  // namespace

// Only keys and autorepeats on a focused item with a limit are weighed; everything else goes
// straight to EventFilter.
bool LengthFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  if (event->what == keyDown || event->what == autoKey) {
    const DialogItemIndex focus = GetDialogKeyboardFocusItem(dialog);
    const int length = LengthOf(dialog, focus);
    TEHandle te = nullptr;
    if (length > 0) GetTEHandle(dialog, focus, te);
    if (te) {
      const auto key = static_cast<unsigned char>(event->message & charCodeMask);
      const bool command = (event->modifiers & cmdKey) != 0;
      // The selection is replaced by what comes in, so only the unselected bytes stay; abs covers
      // either order of the selection ends.
      const int kept = TEGetLength(te) - std::abs(te->selEnd - te->selStart);
      int added = 0;
      // Command-V is weighed by the scrap's length after TEFromScrap loads it. A printable key
      // adds one byte. Delete, Backspace, the arrows and other Command keys add nothing and always
      // pass.
      if (command && (key == 'v' || key == 'V')) {
        TEFromScrap();
        added = TEGetScrapLength();
      } else if (!command && key >= 0x20 && key != 0x7F) {
        added = 1;
      }
      // Example: limit 21, with 21 bytes and 3 of them selected, gives kept 18; a typed letter
      // makes 19 and passes, while a 5-byte paste makes 23 and is refused.
      if (added > 0 && kept + added > length) {
        SysBeep(1);
        *itemHit = 0;
        return true;
      }
    }
  }
  return EventFilter(dialog, event, itemHit);
}

bool RunModal(DialogRef dialog, const ModalLoop& loop) {
  // A loop run from inside another checks its own items, and gives the outer one back.
  struct Scope {
    RunningLengths saved = gRunningLengths;
    ~Scope() { gRunningLengths = saved; }
  } scope;
  // Set only after scope has saved the old value, which its destructor restores on every way out.
  gRunningLengths = RunningLengths{dialog, &loop.lengths};
  // The loop's own filter wins; otherwise gEventFilter when no item has a limit, else
  // LengthFilter, which ends in EventFilter.
  const ModalFilterUPP filter =
      loop.filter ? loop.filter : loop.lengths.empty() ? gEventFilter : LengthFilter;
  OpenModal(dialog);
  for (;;) {
    DialogItemIndex item = 0;
    ModalDialog(filter, &item);
    // OK leaves only once valid agrees; a refused OK keeps the dialog open and is not passed to
    // onItem.
    if (item == 1 && (!loop.valid || loop.valid())) break;
    // Without hasCancel, item 2 is an ordinary item and reaches onItem.
    if (item == 2 && loop.hasCancel) {
      HideDialog(dialog);
      return false;
    }
    if (item != 1 && loop.onItem) loop.onItem(item);
  }
  HideDialog(dialog);
  return true;
}

ControlRef ItemControl(DialogRef dialog, DialogItemIndex item) { return Item(dialog, item); }

int16_t ItemValue(DialogRef dialog, DialogItemIndex item, int16_t none) {
  ControlRef control = Item(dialog, item);
  return control ? GetControlValue(control) : none;
}

void SetItemValue(DialogRef dialog, DialogItemIndex item, int16_t value) {
  if (ControlRef control = Item(dialog, item)) SetControlValue(control, value);
}

void FlipCheckBox(DialogRef dialog, DialogItemIndex item) {
  // A mixed box (value 2) reads as off, so a flip turns it on.
  SetCheckBox(dialog, item, GetCheckBox(dialog, item) ? 0 : 1);
}

bool RefuseItem(DialogRef dialog, const std::string& title, const std::string& text,
                DialogItemIndex focus) {
  Alert(kStopAlert, title, text);
  if (focus == 0) return false;
  DialogItemType kind = 0;
  Handle handle = nullptr;
  Rect box{};
  GetDialogItem(dialog, focus, &kind, &handle, &box);
  // The item's kind picks the focus part: a clock item gets its clock part, anything else the
  // edit-text part.
  if (kind == kClockDialogItem)
    SetDateFocus(dialog, focus);
  else
    SetEditFocus(dialog, focus);
  return false;
}
