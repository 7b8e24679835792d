// The dialog layer: layouts made into windows of controls, the modal loop and the
// standard handling of events in dialogs, with the scripts tests drive them by.
#include "marktally/toolbox/dialogs.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/internal.h"

// One entry per item, where the item's index is its place in the dialog plus one. `control` is set
// for every item that AddItem makes, and `proc` stays null until SetDialogItem gives a user item
// its routine.
struct DialogItem {
  DialogItemType kind;
  bool enabled;
  ControlRecord* control;
  UserItemUPP proc = nullptr;
};

// The window and the record point at each other through `window` and `window->dialog`. A default
// or cancel item of 0 means the dialog has none.
struct DialogRecord {
  WindowRecord* window = nullptr;
  int16_t id = 0;
  std::vector<DialogItem> items;
  DialogItemIndex defaultItem = 0;
  DialogItemIndex cancelItem = 0;
};

namespace {

// Dialog templates by dialog ID. RegisterDialogTemplate fills this map and GetNewDialog reads it;
// the function-local static builds the map on first use.
std::map<int16_t, DialogTemplate>& Templates() {
  static std::map<int16_t, DialogTemplate> templates;
  return templates;
}

// Item lists by list ID, which only AppendDialogItemList reads.
std::map<int16_t, std::vector<DialogItemTemplate>>& ItemLists() {
  static std::map<int16_t, std::vector<DialogItemTemplate>> lists;
  return lists;
}

// Each record that MakeDialog makes stays here until DisposeRecord removes it, so ResetDialogs can
// free every open dialog.
std::vector<DialogRecord*>& AllDialogs() {
  static std::vector<DialogRecord*> dialogs;
  return dialogs;
}

// Script steps queued per dialog. ModalDialog takes them one at a time through FeedScript, only on
// passes where no event arrived.
std::map<DialogRef, std::deque<DialogScriptStep>>& Scripts() {
  static std::map<DialogRef, std::deque<DialogScriptStep>> scripts;
  return scripts;
}

// An empty handler makes a stuck headless ModalDialog abort; a set one supplies the item it
// returns instead.
ModalStuckHandler& StuckHandler() {
  static ModalStuckHandler handler;
  return handler;
}

// Null events in a row after which a headless modal loop is stuck.
constexpr int kStuckLimit = 400;

// Item numbers are 1-based. With three items, item 3 maps to items[2], while 0, a negative number,
// 4 or a null dialog give null.
DialogItem* ItemOf(DialogRef d, DialogItemIndex item) {
  if (!d || item < 1 || item > static_cast<int>(d->items.size())) return nullptr;
  return &d->items[static_cast<size_t>(item - 1)];
}

// Any kind not listed here, user items included, becomes a user pane.
int16_t ProcFor(DialogItemType kind) {
  switch (kind) {
    case kButtonDialogItem:
      return pushButProc;
    case kCheckBoxDialogItem:
      return checkBoxProc;
    case kRadioButtonDialogItem:
      return radioButProc;
    case kPopupButtonDialogItem:
      return kControlPopupButtonProc;
    case kStaticTextDialogItem:
      return kControlStaticTextProc;
    case kEditTextDialogItem:
      return kControlEditTextProc;
    case kPasswordTextDialogItem:
      return kControlEditTextPasswordProc;
    case kClockDialogItem:
      return kControlClockDateProc;
    case kTabDialogItem:
      return kControlTabSmallProc;
    case kProgressBarDialogItem:
      return kControlProgressBarProc;
    default:
      return kControlUserPaneProc;
  }
}

// Appends the next item with its bounds shifted by dh and dv. The control's range is fixed by its
// kind, whatever the template says.
void AddItem(DialogRef d, const DialogItemTemplate& t, int16_t dh, int16_t dv) {
  const auto index = static_cast<DialogItemIndex>(d->items.size() + 1);
  // A template number of 0 takes the next place. Any other number must equal it: with two items
  // present the next index is 3, so a template that says 4 aborts.
  if (t.item != 0 && t.item != index) {
    std::fprintf(stderr, "marktally: dialog %d lists item %d in place %d\n", d->id, t.item, index);
    std::abort();
  }
  Rect bounds = t.bounds;
  OffsetRect(&bounds, dh, dv);
  Str255 title = PStr(t.text);
  int16_t value = t.value, minimum = t.minimum, maximum = t.maximum;
  switch (t.kind) {
    case kCheckBoxDialogItem:
      minimum = 0;
      maximum = 2;
      break;
    case kRadioButtonDialogItem:
      minimum = 0;
      maximum = 1;
      break;
    case kPopupButtonDialogItem:
      minimum = 1;
      maximum = 32767;
      value = std::max<int16_t>(value, 1);
      break;
    case kTabDialogItem:
      minimum = 1;
      // Three tab titles give a range of 1 to 3; an empty title list still gives a maximum of 1.
      maximum = static_cast<int16_t>(std::max<size_t>(t.tabs.size(), 1));
      value = std::max<int16_t>(value, 1);
      break;
    default:
      break;
  }
  // The control starts hidden. It is marked visible and drawn only after the kind-specific fields
  // below have been set.
  ControlRecord* c =
      NewControl(d->window, &bounds, title, false, value, minimum, maximum, ProcFor(t.kind), 0);
  // itemIndex maps the control back to its item; FocusItem, KeyInDialog and DrawUserPane rely on
  // it.
  c->itemIndex = index;
  if (t.kind == kStaticTextDialogItem) {
    c->title = t.text;
    c->face = t.face;
    c->textSize = t.textSize;
  } else if (t.kind == kEditTextDialogItem || t.kind == kPasswordTextDialogItem) {
    TESetText(t.text.data(), static_cast<int32_t>(t.text.size()), c->te);
  } else if (t.kind == kPopupButtonDialogItem) {
    c->menuID = t.menuID;
    c->titleWidth = t.titleWidth;
  } else if (t.kind == kTabDialogItem) {
    c->tabs = t.tabs;
  }
  c->visible = true;
  d->items.push_back(DialogItem{t.kind, t.enabled, c, nullptr});
  DrawControlNow(c);
}

// The back link is cleared before the window is disposed, so IsDialogWindow stops treating the
// window as a dialog. Any script left for the dialog is dropped along with it.
void DisposeRecord(DialogRef d) {
  auto& all = AllDialogs();
  all.erase(std::remove(all.begin(), all.end(), d), all.end());
  Scripts().erase(d);
  d->window->dialog = nullptr;
  DisposeWindow(d->window);
  delete d;
}

// Gives 0 when no control has the focus.
DialogItemIndex FocusItem(DialogRef d) {
  ControlRecord* f = d->window->focus;
  return f ? f->itemIndex : 0;
}

bool Focusable(const DialogItem& i) {
  const ControlRecord* c = i.control;
  return c->visible && c->active &&
         (i.kind == kEditTextDialogItem || i.kind == kPasswordTextDialogItem ||
          i.kind == kClockDialogItem);
}

// Tab and shift-Tab: the next or previous edit text or clock, round the dialog.
void MoveFocus(DialogRef d, bool back) {
  // Checks at most n places, ending back at the current item.
  const int n = static_cast<int>(d->items.size());
  if (n == 0) return;
  const int from = FocusItem(d);
  for (int step = 1; step <= n; ++step) {
    int i = back ? from - step : from + step;
    // Wraps the index into 1..n. With n = 5, stepping forward from 5 gives 6, which wraps to 1;
    // stepping back from 1 gives 0, which wraps to 5.
    i = ((i - 1) % n + n) % n + 1;
    if (Focusable(d->items[static_cast<size_t>(i - 1)])) {
      SetKeyboardFocus(d->window, d->items[static_cast<size_t>(i - 1)].control, 0);
      return;
    }
  }
}

// A key press looks like a click on the button it stands for.
void FlashButton(ControlRecord* c) {
  // Holds the pressed look for Delay(8) and then restores it.
  HiliteControl(c, kControlButtonPart);
  Delay(8, nullptr);
  HiliteControl(c, 0);
}

// Used for Return, Enter, Escape and Command-period. It fails when the item is missing (such as a
// default of 0), inactive or hidden. Unlike a click, it does not check the item's enabled flag.
bool PressItem(DialogRef d, DialogItemIndex item, DialogItemIndex* itemHit) {
  DialogItem* i = ItemOf(d, item);
  if (!i || !i->control->active || !i->control->visible) return false;
  if (i->kind == kButtonDialogItem) FlashButton(i->control);
  *itemHit = item;
  return true;
}

// Subtracts the window's content top-left and adds the port origin. With bounds at top 100, left
// 50 and origin 0, the global point (120, 60) becomes local (20, 10). GlobalOf is the inverse.
Point LocalIn(WindowRecord* w, Point global) {
  return Point{static_cast<int16_t>(global.v - w->bounds.top + w->port.origin.v),
               static_cast<int16_t>(global.h - w->bounds.left + w->port.origin.h)};
}

Point GlobalOf(WindowRecord* w, Point local) {
  return Point{static_cast<int16_t>(local.v + w->bounds.top - w->port.origin.v),
               static_cast<int16_t>(local.h + w->bounds.left - w->port.origin.h)};
}

// The first visible item under the point, in item order, takes the click, and an inactive item
// swallows it. Buttons, check boxes and radio buttons count only if tracking ends inside them.
bool ClickInDialog(DialogRef d, const EventRecord* e, DialogItemIndex* itemHit) {
  WindowRecord* w = d->window;
  const Point local = LocalIn(w, e->where);
  for (size_t k = 0; k < d->items.size(); ++k) {
    DialogItem& i = d->items[k];
    ControlRecord* c = i.control;
    if (!c->visible || !PtInRect(local, &c->bounds)) continue;
    if (!c->active) return false;
    const auto item = static_cast<DialogItemIndex>(k + 1);
    switch (i.kind) {
      case kButtonDialogItem:
      case kCheckBoxDialogItem:
      case kRadioButtonDialogItem:
        if (!TrackDialogControl(c, local)) return false;
        break;
      case kPopupButtonDialogItem: {
        if (!HitDialogControl(c, local)) return false;
        MenuRef menu = GetMenuHandle(c->menuID);
        if (!menu) return false;
        HiliteControl(c, kControlMenuPart);
        const Point at = GlobalOf(
            w, Point{c->bounds.top, static_cast<int16_t>(c->bounds.left + c->titleWidth)});
        const int32_t choice = PopUpMenuSelect(menu, at.v, at.h, c->value);
        HiliteControl(c, 0);
        if (!choice) return false;
        // Keeps the low 16 bits of the result as the control's new value.
        SetControlValue(c, static_cast<int16_t>(choice & 0xFFFF));
        break;
      }
      case kEditTextDialogItem:
      case kPasswordTextDialogItem:
      case kClockDialogItem:
        // Clicking into a text item that lacks the focus gives it the focus and moves the caret to
        // the start before the click itself is handled.
        if (w->focus != c) {
          SetKeyboardFocus(w, c, 0);
          if (c->te) TESetSelect(0, 0, c->te);
        }
        HandleControlClick(c, local, e->modifiers);
        break;
      case kTabDialogItem: {
        // Only the tabs belong to the control; its pane holds the items of a panel.
        const int16_t tab = HitDialogControl(c, local);
        // A click that misses the tabs goes on to later items, such as a panel's items lying
        // inside the tab control's bounds.
        if (!tab) continue;
        SetControlValue(c, tab);
        break;
      }
      default:
        break;
    }
    // A disabled item still changes state, for example a check box toggles, but it reports no hit.
    if (!i.enabled) return false;
    *itemHit = item;
    return true;
  }
  return false;
}

// Return and Escape reach here only if the filter passed them on. Command keys only edit, and Tab
// only moves the focus; neither reports a hit. Other keys go to the focused control and report its
// item when the control handled the key and the item is enabled.
bool KeyInDialog(DialogRef d, const EventRecord* e, DialogItemIndex* itemHit) {
  const auto ch = static_cast<unsigned char>(e->message & charCodeMask);
  ControlRecord* focus = d->window->focus;
  if (e->modifiers & cmdKey) {
    switch (ch) {
      case 'x':
      case 'X':
        DialogCut(d);
        break;
      case 'c':
      case 'C':
        DialogCopy(d);
        break;
      case 'v':
      case 'V':
        DialogPaste(d);
        break;
      case 'a':
      case 'A':
        // Command-A selects the whole text of the focused field.
        if (focus && focus->te) TESetSelect(0, TEGetLength(focus->te), focus->te);
        break;
      default:
        break;
    }
    return false;
  }
  if (ch == kTabCharCode) {
    MoveFocus(d, (e->modifiers & shiftKey) != 0);
    return false;
  }
  if (!focus || !HandleControlKey(focus, ch, e->modifiers)) return false;
  const DialogItem* i = ItemOf(d, focus->itemIndex);
  if (!i || !i->enabled) return false;
  *itemHit = focus->itemIndex;
  return true;
}

// Turns one script step into synthetic input in global coordinates. A step that names a missing
// item does nothing, but key and check steps need no item.
void RunStep(DialogRef d, const DialogScriptStep& step) {
  WindowRecord* w = d->window;
  DialogItem* i = ItemOf(d, step.item);
  auto click = [&](Point local) { ScriptMouseClick(GlobalOf(w, local), step.modifiers); };
  auto centre = [&]() {
    const Rect& b = i->control->bounds;
    // Bounds with top 10, bottom 30, left 20 and right 100 give the centre (20, 60).
    return Point{static_cast<int16_t>((b.top + b.bottom) / 2),
                 static_cast<int16_t>((b.left + b.right) / 2)};
  };
  switch (step.kind) {
    case DialogScriptStep::kType:
      if (!i) break;
      click(centre());
      // Clicking gives the field the focus, and Command-A selects its text, so the typed bytes
      // replace it instead of adding to it.
      InjectKey('a', cmdKey);
      for (char c : step.text) InjectKey(static_cast<unsigned char>(c), 0);
      break;
    case DialogScriptStep::kClick:
      if (i) click(centre());
      break;
    case DialogScriptStep::kClickAt:
      if (i) {
        const Rect& b = i->control->bounds;
        click(Point{static_cast<int16_t>(b.top + step.at.v),
                    static_cast<int16_t>(b.left + step.at.h)});
      }
      break;
    case DialogScriptStep::kKey:
      InjectKey(step.key, step.modifiers);
      break;
    case DialogScriptStep::kChoose:
      if (!i) break;
      // The menu answer is queued before the click that opens the pop-up. The click lands 8 pixels
      // in from the control's right edge.
      ScriptPopUpChoice(step.menuItem);
      click(Point{static_cast<int16_t>((i->control->bounds.top + i->control->bounds.bottom) / 2),
                  static_cast<int16_t>(i->control->bounds.right - 8)});
      break;
    case DialogScriptStep::kCheck:
      if (step.check) step.check(d);
      break;
  }
}

// Runs the next step of the dialog's script, if any.
bool FeedScript(DialogRef d) {
  // The step is copied out and popped before it runs, so RunStep never uses an element that the
  // pop has destroyed.
  auto it = Scripts().find(d);
  if (it == Scripts().end() || it->second.empty()) return false;
  const DialogScriptStep step = it->second.front();
  it->second.pop_front();
  RunStep(d, step);
  return true;
}

// True only for a window in the toolbox's dialog list that still has a dialog record; null gives
// false.
bool IsDialogWindow(WindowRecord* w) {
  const auto& list = TB().dialogs;
  return w && std::find(list.begin(), list.end(), w) != list.end() && w->dialog;
}

}  // namespace

// ---- Layouts ----------------------------------------------------------------------

namespace {
// Shared builder for templates; a null text becomes the empty string.
DialogItemTemplate Item(DialogItemIndex item, DialogItemType kind, const Rect& bounds,
                        const char* text) {
  DialogItemTemplate t;
  t.item = item;
  t.kind = kind;
  t.bounds = bounds;
  t.text = text ? text : "";
  return t;
}
}  // namespace

DialogItemTemplate ButtonItem(DialogItemIndex item, const Rect& bounds, const char* title) {
  return Item(item, kButtonDialogItem, bounds, title);
}
DialogItemTemplate CheckBoxItem(DialogItemIndex item, const Rect& bounds, const char* title) {
  return Item(item, kCheckBoxDialogItem, bounds, title);
}
DialogItemTemplate RadioButtonItem(DialogItemIndex item, const Rect& bounds, const char* title) {
  return Item(item, kRadioButtonDialogItem, bounds, title);
}
DialogItemTemplate PopUpItem(DialogItemIndex item, const Rect& bounds, const char* title,
                             int16_t titleWidth, int16_t menuID) {
  // Pop-ups start on menu item 1.
  DialogItemTemplate t = Item(item, kPopupButtonDialogItem, bounds, title);
  t.titleWidth = titleWidth;
  t.menuID = menuID;
  t.value = 1;
  return t;
}
DialogItemTemplate EditTextItem(DialogItemIndex item, const Rect& bounds, const char* text) {
  return Item(item, kEditTextDialogItem, bounds, text);
}
DialogItemTemplate PasswordItem(DialogItemIndex item, const Rect& bounds) {
  return Item(item, kPasswordTextDialogItem, bounds, "");
}
DialogItemTemplate StaticTextItem(DialogItemIndex item, const Rect& bounds, const char* text,
                                  Style face, int16_t textSize) {
  // Static text is disabled, so a click on it reports no hit.
  DialogItemTemplate t = Item(item, kStaticTextDialogItem, bounds, text);
  t.enabled = false;
  t.face = face;
  t.textSize = textSize;
  return t;
}
DialogItemTemplate ClockItem(DialogItemIndex item, const Rect& bounds) {
  return Item(item, kClockDialogItem, bounds, "");
}
DialogItemTemplate TabsItem(DialogItemIndex item, const Rect& bounds,
                            const std::vector<std::string>& titles) {
  DialogItemTemplate t = Item(item, kTabDialogItem, bounds, "");
  t.tabs = titles;
  t.value = 1;
  return t;
}
DialogItemTemplate ProgressBarItem(DialogItemIndex item, const Rect& bounds) {
  // Disabled, with a range that ends at 100.
  DialogItemTemplate t = Item(item, kProgressBarDialogItem, bounds, "");
  t.enabled = false;
  t.maximum = 100;
  return t;
}
DialogItemTemplate UserItem(DialogItemIndex item, const Rect& bounds, bool enabled) {
  DialogItemTemplate t = Item(item, kUserDialogItem, bounds, "");
  t.enabled = enabled;
  return t;
}

void RegisterDialogTemplate(int16_t dialogID, DialogTemplate dialog) {
  // Registering an ID again replaces the earlier template.
  Templates()[dialogID] = std::move(dialog);
}

void RegisterItemList(int16_t itemListID, std::vector<DialogItemTemplate> items) {
  ItemLists()[itemListID] = std::move(items);
}

namespace {
// If the window cannot be made, no record is created and the result is null. Items are added in
// template order, and AddItem aborts on a misnumbered one.
DialogRef MakeDialog(const DialogTemplate& t, int16_t id) {
  WindowRef w = nullptr;
  if (CreateNewWindow(t.windowClass, 0, &t.bounds, &w) != noErr) return nullptr;
  auto* d = new DialogRecord;
  d->id = id;
  d->window = w;
  w->dialog = d;
  w->title = t.title;
  {
    PortState state(&w->port);
    Rect all;
    GetPortBounds(&w->port, &all);
    EraseRect(&all);
  }
  for (const DialogItemTemplate& item : t.items) AddItem(d, item, 0, 0);
  AllDialogs().push_back(d);
  return d;
}
}  // namespace

// Dialogs made straight from a template have ID 0.
DialogRef NewDialogFromTemplate(const DialogTemplate& t) { return MakeDialog(t, 0); }

DialogRef GetNewDialog(int16_t dialogID, void*, WindowRef) {
  auto it = Templates().find(dialogID);
  // An unregistered ID gives null; the last two parameters are ignored.
  return it == Templates().end() ? nullptr : MakeDialog(it->second, dialogID);
}

void DisposeDialog(DialogRef dialog) {
  if (dialog) DisposeRecord(dialog);
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog->window; }
CGrafPtr GetDialogPort(DialogRef dialog) { return &dialog->window->port; }
DialogRef GetDialogFromWindow(WindowRef window) { return window ? window->dialog : nullptr; }
int16_t GetDialogID(DialogRef dialog) { return dialog->id; }

// Any index is accepted. Only button items show the ring, and a default that names no item makes
// Return press nothing.
OSErr SetDialogDefaultItem(DialogRef d, DialogItemIndex item) {
  if (DialogItem* old = ItemOf(d, d->defaultItem)) {
    if (old->kind == kButtonDialogItem) SetControlDefaultRing(old->control, false);
  }
  d->defaultItem = item;
  if (DialogItem* now = ItemOf(d, item)) {
    if (now->kind == kButtonDialogItem) SetControlDefaultRing(now->control, true);
  }
  return noErr;
}

OSErr SetDialogCancelItem(DialogRef d, DialogItemIndex item) {
  // The index is not checked against the items; DialogHasCancel only tests whether it is above 0.
  d->cancelItem = item;
  return noErr;
}

bool DialogHasCancel(const WindowRecord* window) {
  return window && window->dialog && window->dialog->cancelItem > 0;
}

DialogItemIndex GetDialogDefaultItem(DialogRef d) { return d->defaultItem; }
DialogItemIndex GetDialogCancelItem(DialogRef d) { return d->cancelItem; }

// ---- Items ------------------------------------------------------------------------

DialogItemIndex CountDITL(DialogRef d) { return static_cast<DialogItemIndex>(d->items.size()); }

// A bad index gives a null control and paramErr.
OSErr GetDialogItemAsControl(DialogRef d, DialogItemIndex item, ControlRef* control) {
  DialogItem* i = ItemOf(d, item);
  *control = i ? i->control : nullptr;
  return i ? noErr : paramErr;
}

// A missing item reads as a user item with a null handle and an empty box. For user items the
// handle is the item's routine; for every other kind it is the control.
void GetDialogItem(DialogRef d, DialogItemIndex item, DialogItemType* kind, Handle* handle,
                   Rect* box) {
  DialogItem* i = ItemOf(d, item);
  if (!i) {
    if (kind) *kind = kUserDialogItem;
    if (handle) *handle = nullptr;
    if (box) *box = Rect{0, 0, 0, 0};
    return;
  }
  if (kind) *kind = i->kind;
  if (handle) {
    *handle = i->kind == kUserDialogItem ? static_cast<Handle>(i->proc)
                                         : static_cast<Handle>(i->control);
  }
  if (box) *box = i->control->bounds;
}

// The kind argument only matters when setting a user item's routine; an item's kind never changes
// here. A new box moves and resizes the control, and otherwise a visible control is redrawn.
void SetDialogItem(DialogRef d, DialogItemIndex item, DialogItemType kind, Handle handle,
                   const Rect* box) {
  DialogItem* i = ItemOf(d, item);
  if (!i) return;
  if (kind == kUserDialogItem && i->kind == kUserDialogItem)
    i->proc = static_cast<UserItemUPP>(handle);
  if (box && !EqualRect(box, &i->control->bounds)) {
    MoveControl(i->control, box->left, box->top);
    SizeControl(i->control, static_cast<int16_t>(box->right - box->left),
                static_cast<int16_t>(box->bottom - box->top));
  } else if (i->control->visible) {
    DrawControlNow(i->control);
  }
}

bool IsDialogItemEnabled(DialogRef d, DialogItemIndex item) {
  const DialogItem* i = ItemOf(d, item);
  return i && i->enabled;
}

void HideDialogItem(DialogRef d, DialogItemIndex item) {
  if (DialogItem* i = ItemOf(d, item)) {
    // The focus is cleared first so that a hidden control cannot keep taking keys.
    if (d->window->focus == i->control) ClearKeyboardFocus(d->window);
    HideControl(i->control);
  }
}

void ShowDialogItem(DialogRef d, DialogItemIndex item) {
  if (DialogItem* i = ItemOf(d, item)) ShowControl(i->control);
}

UserItemUPP NewUserItemUPP(UserItemProcPtr proc) { return new UserItemRoutine{proc}; }

// The dialog is found through the control's window. Outside a dialog, ItemOf gets null and nothing
// is drawn.
void DrawUserPane(ControlRecord* c) {
  DialogRef d = c->window ? c->window->dialog : nullptr;
  DialogItem* i = ItemOf(d, c->itemIndex);
  if (i && i->proc && i->proc->proc) i->proc->proc(d, c->itemIndex);
}

// appendDITLRight shifts the list by the window's width and appendDITLBottom by its height. Other
// methods place the list at its own coordinates and leave the window's size alone.
void AppendDialogItemList(DialogRef d, int16_t itemListID, int16_t method) {
  auto it = ItemLists().find(itemListID);
  if (it == ItemLists().end()) return;
  WindowRecord* w = d->window;
  const int width = w->port.image.width(), height = w->port.image.height();
  int16_t dh = 0, dv = 0;
  int right = 0, bottom = 0;
  for (const DialogItemTemplate& t : it->second) {
    right = std::max<int>(right, t.bounds.right);
    bottom = std::max<int>(bottom, t.bounds.bottom);
  }
  if (method == appendDITLRight) dh = static_cast<int16_t>(width);
  if (method == appendDITLBottom) dv = static_cast<int16_t>(height);
  if (method == appendDITLRight || method == appendDITLBottom) {
    // The window only grows, to cover the new items plus a 10-pixel margin. With width 300 and
    // list right 120, appending to the right gives max(300, 120 + 300 + 10) = 430.
    SizeWindow(w, static_cast<int16_t>(std::max(width, right + dh + 10)),
               static_cast<int16_t>(std::max(height, bottom + dv + 10)), true);
  }
  for (const DialogItemTemplate& t : it->second) {
    DialogItemTemplate numbered = t;
    // Numbers are reset to 0 so that each item takes the next free place.
    numbered.item = 0;
    AddItem(d, numbered, dh, dv);
  }
}

// Removes up to numberItems items from the end and stops when none are left. A default or cancel
// item past the new count is reset to 0.
void ShortenDITL(DialogRef d, DialogItemIndex numberItems) {
  for (int k = 0; k < numberItems && !d->items.empty(); ++k) {
    ControlRecord* c = d->items.back().control;
    d->items.pop_back();
    if (d->window->focus == c) ClearKeyboardFocus(d->window);
    HideControl(c);
    DisposeControl(c);
  }
  if (d->defaultItem > CountDITL(d)) d->defaultItem = 0;
  if (d->cancelItem > CountDITL(d)) d->cancelItem = 0;
}

DialogItemIndex GetDialogKeyboardFocusItem(DialogRef d) { return FocusItem(d); }

void SelectDialogItemText(DialogRef d, DialogItemIndex item, int16_t start, int16_t end) {
  DialogItem* i = ItemOf(d, item);
  if (!i || !i->control->te) return;
  // Only text items are selected, and the item gets the focus first.
  if (d->window->focus != i->control) SetKeyboardFocus(d->window, i->control, 0);
  PortState state(&d->window->port);
  TESetSelect(start, end, i->control->te);
}

namespace {
// Null unless the focused control has text and is active, which makes the edit commands below do
// nothing otherwise.
TEHandle FocusText(DialogRef d) {
  ControlRecord* f = d->window->focus;
  return f && f->te && f->active ? f->te : nullptr;
}
}  // namespace

void DialogCut(DialogRef d) {
  if (TEHandle te = FocusText(d)) {
    PortState state(&d->window->port);
    // The scrap is written only when TECut reports that it cut something; DialogCopy follows the
    // same rule with TECopy.
    if (TECut(te)) TEToScrap();
  }
}

void DialogCopy(DialogRef d) {
  if (TEHandle te = FocusText(d)) {
    if (TECopy(te)) TEToScrap();
  }
}

void DialogPaste(DialogRef d) {
  if (TEHandle te = FocusText(d)) {
    // Loads the scrap into the text engine before pasting.
    TEFromScrap();
    PortState state(&d->window->port);
    TEPaste(te);
  }
}

void DialogDelete(DialogRef d) {
  if (TEHandle te = FocusText(d)) {
    PortState state(&d->window->port);
    TEDelete(te);
  }
}

// Erases the whole port and then draws the visible items in item order, so later items land on
// top.
void DrawDialog(DialogRef d) {
  WindowRecord* w = d->window;
  {
    PortState state(&w->port);
    Rect all;
    GetPortBounds(&w->port, &all);
    EraseRect(&all);
  }
  for (DialogItem& i : d->items) {
    if (i.control->visible) DrawControlNow(i.control);
  }
}

// Redraws only visible items that meet the region, without erasing.
void UpdateDialog(DialogRef d, RgnHandle rgn) {
  for (DialogItem& i : d->items) {
    if (i.control->visible && rgn->rgn.intersects(ToQRect(i.control->bounds)))
      DrawControlNow(i.control);
  }
}

// ---- The modal loop ---------------------------------------------------------------

bool IsDialogEvent(const EventRecord* e) {
  // For update and activate events the message holds the window pointer. A click counts by the
  // window under it, and keys count when the front window is a dialog.
  switch (e->what) {
    case updateEvt:
    case activateEvt:
      return IsDialogWindow(reinterpret_cast<WindowRecord*>(e->message));
    case mouseDown: {
      WindowRef w = nullptr;
      FindWindow(e->where, &w);
      return IsDialogWindow(w);
    }
    case keyDown:
    case autoKey:
      return FrontWindow() && FrontWindow()->dialog;
    default:
      return false;
  }
}

// Returns true only when an item was hit. Update and activate events are handled here but return
// false.
bool DialogSelect(const EventRecord* e, DialogRef* dialog, DialogItemIndex* itemHit) {
  *itemHit = 0;
  switch (e->what) {
    case updateEvt:
    case activateEvt: {
      auto* w = reinterpret_cast<WindowRecord*>(e->message);
      if (!IsDialogWindow(w)) return false;
      *dialog = w->dialog;
      if (e->what == updateEvt) {
        BeginUpdate(w);
        DrawDialog(w->dialog);
        EndUpdate(w);
      } else if (ControlRecord* f = w->focus) {
        // Activation turns the focused field's text engine on or off and redraws it.
        if (f->te) f->te->active = (e->modifiers & activeFlag) != 0;
        if (f->visible) DrawControlNow(f);
      }
      return false;
    }
    case mouseDown: {
      WindowRef w = nullptr;
      const int16_t part = FindWindow(e->where, &w);
      if (!IsDialogWindow(w)) return false;
      *dialog = w->dialog;
      if (part == inDrag) {
        Rect limits;
        // Dragging is limited to the bounds of the gray region.
        GetRegionBounds(GetGrayRgn(), &limits);
        DragWindow(w, e->where, &limits);
        return false;
      }
      return part == inContent && ClickInDialog(w->dialog, e, itemHit);
    }
    case keyDown:
    case autoKey: {
      WindowRef w = FrontWindow();
      if (!w || !w->dialog) return false;
      *dialog = w->dialog;
      return KeyInDialog(w->dialog, e, itemHit);
    }
    default:
      return false;
  }
}

bool StdFilterProc(DialogRef d, EventRecord* e, DialogItemIndex* itemHit) {
  // On a null event in interactive mode, the cursor becomes an I-beam over any visible, active
  // text item and an arrow elsewhere.
  if (e->what == nullEvent && TB().interactive) {
    Point m = MouseGlobal();
    m = LocalIn(d->window, m);
    bool overText = false;
    for (const DialogItem& i : d->items) {
      overText = overText || (i.control->te && i.control->visible && i.control->active &&
                              PtInRect(m, &i.control->bounds));
    }
    SetThemeCursor(overText ? kThemeIBeamCursor : kThemeArrowCursor);
    return false;
  }
  if (e->what != keyDown && e->what != autoKey) return false;
  const auto ch = static_cast<unsigned char>(e->message & charCodeMask);
  // Return and Enter press the default item; Escape and Command-period press the cancel item. The
  // event is consumed only if the press succeeds.
  if (ch == kReturnCharCode || ch == kEnterCharCode) return PressItem(d, d->defaultItem, itemHit);
  if (ch == kEscapeCharCode || (ch == '.' && (e->modifiers & cmdKey)))
    return PressItem(d, d->cancelItem, itemHit);
  return false;
}

OSErr GetStdFilterProc(ModalFilterUPP* proc) {
  *proc = StdFilterProc;
  return noErr;
}

// Runs on the front dialog window and returns the hit item, or returns at once with 0 when no
// dialog is in front. Each pass idles the controls and waits up to the caret time for an event
// before the filter and DialogSelect see it.
void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit) {
  *itemHit = 0;
  WindowRecord* w = FrontDialogWindow();
  if (!w || !w->dialog) return;
  DialogRef d = w->dialog;
  Toolbox& tb = TB();
  int idle = 0;
  for (;;) {
    IdleControls(w);
    EventRecord e;
    // A quit or an open from the desktop waits in the queue until the dialog ends.
    const bool got =
        WaitNextEvent(everyEvent & ~highLevelEventMask, &e, GetCaretTime(), nullptr);
    if (got) {
      idle = 0;
    } else if (FeedScript(d)) {
      idle = 0;
    } else if (!tb.interactive && ++idle > kStuckLimit) {
      if (!StuckHandler()) {
        std::fprintf(stderr, "marktally: dialog %d waits for input that no test script gives\n",
                     d->id);
        std::abort();
      }
      *itemHit = StuckHandler()(d);
      return;
    }
    DialogItemIndex item = 0;
    // A null filter means the standard filter.
    const bool consumed = filter ? filter(d, &e, &item) : StdFilterProc(d, &e, &item);
    if (consumed) {
      if (item > 0) {
        *itemHit = item;
        return;
      }
      // A consumed event with no item, such as a cursor update, just starts another pass.
      continue;
    }
    DialogRef hit = nullptr;
    if (IsDialogEvent(&e)) {
      // Events for another dialog window are handled, but only a hit in this dialog ends the loop.
      if (DialogSelect(&e, &hit, &item) && hit == d) {
        *itemHit = item;
        return;
      }
      continue;
    }
    if (e.what == mouseDown) {
      // A click outside the dialog beeps.
      SysBeep(1);
    } else if (e.what == updateEvt) {
      auto* other = reinterpret_cast<WindowRecord*>(e.message);
      // Another window's update is marked handled without drawing it.
      BeginUpdate(other);
      EndUpdate(other);
    }
  }
}

// ---- Seams ------------------------------------------------------------------------

void ResetDialogs() {
  while (!AllDialogs().empty()) DisposeRecord(AllDialogs().back());
  // Also clears any scripts still queued, the stuck handler and the alert responder.
  Scripts().clear();
  StuckHandler() = nullptr;
  SetAlertResponder(nullptr);
}

// The text is in Mac Roman; RunStep types it byte by byte after selecting all, so it replaces the
// field's text.
DialogScriptStep TypeStep(DialogItemIndex item, const std::string& macRoman) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kType;
  s.item = item;
  s.text = macRoman;
  return s;
}

DialogScriptStep ClickStep(DialogItemIndex item, uint16_t modifiers) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kClick;
  s.item = item;
  s.modifiers = modifiers;
  return s;
}

// The offset is measured from the item's top-left corner.
DialogScriptStep ClickAtStep(DialogItemIndex item, Point offset) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kClickAt;
  s.item = item;
  s.at = offset;
  return s;
}

// The key goes through the filter and the focused control like a real key press.
DialogScriptStep KeyStep(unsigned char key, uint16_t modifiers) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kKey;
  s.key = key;
  s.modifiers = modifiers;
  return s;
}

// menuItem is the menu item chosen once the pop-up opens.
DialogScriptStep ChooseStep(DialogItemIndex item, int16_t menuItem) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kChoose;
  s.item = item;
  s.menuItem = menuItem;
  return s;
}

// The check runs with the dialog when its turn in the queue comes, between input steps.
DialogScriptStep CheckStep(std::function<void(DialogRef)> check) {
  DialogScriptStep s;
  s.kind = DialogScriptStep::kCheck;
  s.check = std::move(check);
  return s;
}

void ScriptDialog(DialogRef dialog, std::vector<DialogScriptStep> steps) {
  // Appends after any steps already queued, and creates the queue if none exists.
  auto& queue = Scripts()[dialog];
  for (DialogScriptStep& s : steps) queue.push_back(std::move(s));
}

size_t PendingDialogSteps(DialogRef dialog) {
  auto it = Scripts().find(dialog);
  // A dialog with no queue has 0 pending steps.
  return it == Scripts().end() ? 0 : it->second.size();
}

// The handler's result becomes ModalDialog's item hit.
void SetModalStuckHandler(ModalStuckHandler handler) { StuckHandler() = std::move(handler); }
