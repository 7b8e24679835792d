// The menu model and its mirror in the frame's menu bar. Qt's menus are rebuilt from
// the model whenever an item changed; the model alone decides what can be chosen.
#include "marktally/toolbox/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "marktally/toolbox/events.h"
#include "marktally/toolbox/internal.h"

namespace {

// Item numbers are 1-based. A null menu, item 0 or a number past the end gives null. The pointer
// is into the menu's vector, so it goes stale after any insert or delete.
MenuItemRecord* ItemOf(MenuRef menu, int16_t item) {
  if (!menu || item < 1 || item > static_cast<int>(menu->items.size())) return nullptr;
  return &menu->items[static_cast<size_t>(item - 1)];
}

// Only flags the model. Qt sees the change at the next SyncMenus, which then rebuilds every menu.
void Changed(MenuRef menu) { menu->dirty = true; }

bool InBar(int16_t id) {
  const auto& bar = TB().bar;
  return std::find(bar.begin(), bar.end(), id) != bar.end();
}

// A menu the teacher can reach: one of the bar, or a submenu of an enabled item of a
// reachable menu.
bool Reachable(int16_t id, int depth = 0) {
  // A menu in the bar is reachable with no further search.
  if (InBar(id)) return true;
  // The depth cap ends the search when menus are submenus of each other. A submenu nested deeper
  // than eight levels below the bar counts as unreachable.
  if (depth > 8) return false;
  for (const auto& entry : TB().menus) {
    const MenuRecord* m = entry.second;
    if (!m->enabled) continue;
    for (const MenuItemRecord& item : m->items) {
      if (item.submenu == id && item.enabled && Reachable(m->id, depth + 1)) return true;
    }
  }
  return false;
}

// The menu and the item must both be enabled. Separators ("-") and items that open a submenu can
// never be chosen. Reachability is not checked here.
bool Choosable(MenuRef menu, int16_t item) {
  const MenuItemRecord* i = ItemOf(menu, item);
  return i && menu->enabled && i->enabled && i->text != "-" && i->submenu == 0;
}

void OnTriggered(int16_t id, int16_t item) {
  Toolbox& tb = TB();
  // Packs the menu id into the high 16 bits and the item into the low 16. For example, menu 130,
  // item 3 gives 0x00820003, and MenuSelect unpacks it with >> 16 and & 0xFFFF.
  const int32_t choice = (static_cast<int32_t>(id) << 16) | item;
  // While PopUpMenuSelect runs Qt's menu, the choice goes back to it directly instead of being
  // queued as a menu-bar click.
  if (tb.inPopUp) {
    tb.popUpResult = choice;
    return;
  }
  // Qt toggles checkable actions by itself; the next sync puts the model's state back.
  if (MenuRecord* m = GetMenuHandle(id)) Changed(m);
  // The choice travels as a menu-bar part click at point (0,0).
  QueuePartClick(inMenuBar, choice, 0, 0);
}

// Ampersands are doubled so Qt shows them rather than taking them as mnemonics. The shortcut is
// only text after a tab, so Qt binds no key; keys reach items through MenuEvent and MenuKey. For
// example, cmd 's' with the Shift modifier gives "Save\tCtrl+Shift+S". An F1 virtual key wins over
// any cmd character.
QString Label(const MenuItemRecord& item) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(item.text.data());
  QString label = MacToQString(bytes, static_cast<int>(item.text.size()));
  label.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (item.virtualKey == kF1KeyCode) {
    label += QStringLiteral("\tF1");
  } else if (item.cmd) {
    label += (item.modifiers & kMenuShiftModifier) ? QStringLiteral("\tCtrl+Shift+")
                                                   : QStringLiteral("\tCtrl+");
    label += QChar(std::toupper(static_cast<unsigned char>(item.cmd)));
  }
  return label;
}

// A menu taller than the screen scrolls. Qt would lay it out in columns, as many as its
// items need: a pop-up of hundreds of students ran past the screen's right edge, its last
// names out of the mouse's reach.
class ScrollingMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Returning 1 for SH_Menu_Scrollable turns on scrolling; every other hint goes to the base
    // style.
    if (hint == SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// One for every menu, kept, as the menus are, to the end of the process.
QStyle* MenuStyle() {
  // Made on the first call and never deleted, so every QMenu can point at it for the whole
  // process.
  static QStyle* const style = new ScrollingMenuStyle;
  return style;
}

QMenu* QtMenu(MenuRecord* m) {
  Toolbox& tb = TB();
  // The QMenu is made lazily and only once the frame exists. Before that this returns null, and
  // Rebuild and SyncMenus then do nothing for the menu.
  if (!m->qmenu && tb.frame) {
    m->qmenu = new QMenu(FrameWindow());
    m->qmenu->setStyle(MenuStyle());
    const int16_t id = m->id;
    // The lambda captures the id rather than the record, so it looks the menu up again each time.
    // The enabling procedure runs only for bar menus, and not during a pop-up; SyncMenus then
    // applies whatever it changed before the menu appears.
    QObject::connect(m->qmenu, &QMenu::aboutToShow, [id] {
      Toolbox& t = TB();
      if (InBar(id) && t.enablingProc && !t.inPopUp) t.enablingProc();
      SyncMenus();
    });
    // A menu closed by Escape, a second click or a choice leaves the keyboard with the
    // menu bar; the command keys belong to the document window.
    QObject::connect(m->qmenu, &QMenu::aboutToHide,
                     [] { QTimer::singleShot(0, [] { RestoreFrameFocus(); }); });
  }
  return m->qmenu;
}

void Rebuild(MenuRecord* m) {
  QMenu* q = QtMenu(m);
  if (!q) return;
  // Every action is thrown away and remade from the model, so Qt's state never outlives a rebuild.
  q->clear();
  // A submenu's title and state are its parent item's, set when the parent is built.
  if (InBar(m->id)) {
    const auto* title = reinterpret_cast<const unsigned char*>(m->title.data());
    // The leading '&' makes the title's first letter its keyboard mnemonic.
    q->setTitle(QLatin1Char('&') + MacToQString(title, static_cast<int>(m->title.size()))
                                       .replace(QLatin1Char('&'), QStringLiteral("&&")));
    q->menuAction()->setEnabled(m->enabled);
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItemRecord& item = m->items[i];
    if (item.text == "-") {
      q->addSeparator();
      continue;
    }
    // The index counts separators too, so item numbers match the model's. For example, an item
    // after one separator at position 2 is item 3.
    const int16_t index = static_cast<int16_t>(i + 1);
    MenuRecord* sub = item.submenu ? GetMenuHandle(item.submenu) : nullptr;
    QAction* a;
    // QtMenu(sub) may create the submenu's QMenu here. An id with no registered menu falls back to
    // a plain action.
    if (sub && QtMenu(sub)) {
      a = q->addMenu(sub->qmenu);
      a->setText(Label(item));
    } else {
      a = q->addAction(Label(item));
      const int16_t id = m->id;
      // Only plain actions are wired to OnTriggered. A submenu's parent action reports nothing.
      QObject::connect(a, &QAction::triggered, [id, index] { OnTriggered(id, index); });
    }
    // ActionOf finds actions by this number.
    a->setData(index);
    // A submenu's parent is enabled only when its own menu, the item and the submenu are all
    // enabled.
    a->setEnabled(m->enabled && item.enabled && (!sub || sub->enabled));
    // Only checked items are checkable, so unchecked items show no check box.
    a->setCheckable(item.checked);
    a->setChecked(item.checked);
  }
  m->dirty = false;
}

QAction* ActionOf(MenuRecord* m, int16_t item) {
  if (!m || !m->qmenu) return nullptr;
  for (QAction* a : m->qmenu->actions()) {
    // Before the first build there are no actions, and this returns null.
    if (!a->isSeparator() && a->data().toInt() == item) return a;
  }
  return nullptr;
}

// A key as a menu item answers it: a character with or without Shift, or a function key.
struct MenuKeyPress {
  // Already upper-cased by the callers.
  unsigned char ch;
  bool shift;
  // When this is nonzero, the key is a function key and ch and shift are ignored.
  uint16_t virtualKey;
};

bool Matches(const MenuItemRecord& item, const MenuKeyPress& key) {
  // A function key matches only an item with the same virtual key, whatever its cmd character.
  if (key.virtualKey) return item.virtualKey == key.virtualKey;
  // An item with a virtual key never answers a character, and kMenuNoCommandModifier takes the
  // item out of key matching.
  if (!item.cmd || item.virtualKey || (item.modifiers & kMenuNoCommandModifier)) return false;
  // For example, an item with cmd 'n' and the Shift modifier matches 'N' with Shift down, but not
  // plain Command-N.
  return std::toupper(item.cmd) == key.ch &&
         ((item.modifiers & kMenuShiftModifier) != 0) == key.shift;
}

int32_t FindKey(MenuRecord* m, const MenuKeyPress& key, int depth) {
  // A disabled menu is skipped along with everything below it. The depth cap guards against
  // submenu cycles.
  if (!m || !m->enabled || depth > 8) return 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItemRecord& item = m->items[i];
    const auto index = static_cast<int16_t>(i + 1);
    if (Matches(item, key) && Choosable(m, index))
      return (static_cast<int32_t>(m->id) << 16) | index;
    // The search is depth-first in item order, so a submenu's match wins over a later item of the
    // parent. Only enabled items lead into their submenus.
    if (item.submenu && item.enabled) {
      if (int32_t found = FindKey(GetMenuHandle(item.submenu), key, depth + 1)) return found;
    }
  }
  return 0;
}

int32_t FindInBar(const MenuKeyPress& key) {
  Toolbox& tb = TB();
  // Runs the enabling procedure first, so the enabled flags are current when a key is matched.
  if (tb.enablingProc) tb.enablingProc();
  // Bar menus are searched left to right; the first match is the answer, and 0 means no item.
  for (int16_t id : tb.bar) {
    if (int32_t found = FindKey(GetMenuHandle(id), key, 0)) return found;
  }
  return 0;
}

}  // namespace

void SyncMenus() {
  Toolbox& tb = TB();
  // Without the frame there is no Qt menu bar. Dirty flags stay set until one exists.
  if (!tb.frame) return;
  bool dirty = tb.barDirty;
  // The loop stops checking flags once dirty is true.
  for (const auto& entry : tb.menus) dirty = dirty || entry.second->dirty;
  // Parents set their submenus' items, so one change rebuilds them all (a few dozen).
  if (dirty) {
    for (auto& entry : tb.menus) Rebuild(entry.second);
  }
  if (tb.barDirty) {
    // The bar is emptied and refilled in bar order only when the bar itself changed.
    FrameWindow()->menuBar()->clear();
    for (int16_t id : tb.bar) {
      if (MenuRecord* m = GetMenuHandle(id)) {
        if (QMenu* q = QtMenu(m)) FrameWindow()->menuBar()->addMenu(q);
      }
    }
    tb.barDirty = false;
  }
}

void ResetMenus() {
  Toolbox& tb = TB();
  // The bar is emptied before its QMenus are deleted below.
  if (tb.frame) FrameWindow()->menuBar()->clear();
  for (auto& entry : tb.menus) {
    delete entry.second->qmenu;
    delete entry.second;
  }
  tb.menus.clear();
  tb.bar.clear();
  tb.barDirty = true;
  tb.enablingProc = nullptr;
  tb.inPopUp = false;
  // Pop-up scripts and the last pop-up request are cleared as well, so one test's state never
  // reaches the next.
  tb.popUpScript.clear();
  tb.hasPopUpRequest = false;
}

MenuRef NewMenu(int16_t menuID, ConstStringPtr title) {
  Toolbox& tb = TB();
  // A second menu with the same id replaces the first, which is disposed of entirely.
  if (MenuRecord* old = GetMenuHandle(menuID)) DisposeMenu(old);
  auto* m = new MenuRecord;
  m->id = menuID;
  // The title is a Pascal string: a length byte, then that many bytes.
  m->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
  tb.menus[menuID] = m;
  return m;
}

// The menu leaves the bar and the map, and SyncMenus runs, before its QMenu is deleted.
void DisposeMenu(MenuRef menu) {
  if (!menu) return;
  Toolbox& tb = TB();
  DeleteMenu(menu->id);
  tb.menus.erase(menu->id);
  SyncMenus();
  delete menu->qmenu;
  delete menu;
}

void InsertMenu(MenuRef menu, int16_t beforeID) {
  Toolbox& tb = TB();
  // An id of -1 is refused, as is a menu already in the bar. A beforeID not in the bar, 0
  // included, appends the menu at the end.
  if (!menu || beforeID == -1 || InBar(menu->id)) return;
  auto at = std::find(tb.bar.begin(), tb.bar.end(), beforeID);
  tb.bar.insert(at, menu->id);
  tb.barDirty = true;
}

// Removes the menu from the bar only; its record and items stay registered.
void DeleteMenu(int16_t menuID) {
  Toolbox& tb = TB();
  auto at = std::find(tb.bar.begin(), tb.bar.end(), menuID);
  if (at == tb.bar.end()) return;
  tb.bar.erase(at);
  tb.barDirty = true;
}

MenuRef GetMenuHandle(int16_t menuID) {
  auto it = TB().menus.find(menuID);
  return it == TB().menus.end() ? nullptr : it->second;
}

// A null menu is not handled here.
int16_t GetMenuID(MenuRef menu) { return menu->id; }

void DrawMenuBar() {
  ShowFrame();
  SyncMenus();
}

// Does nothing; Qt highlights its own menu titles.
void HiliteMenu(int16_t) {}

void AppendMenuItemText(MenuRef menu, ConstStringPtr text) {
  // Passing the count as afterItem puts the new item last.
  InsertMenuItemText(menu, text, static_cast<int16_t>(menu->items.size()));
}

void InsertMenuItemText(MenuRef menu, ConstStringPtr text, int16_t afterItem) {
  MenuItemRecord item;
  item.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  // afterItem is clamped, so 0 or a negative value inserts first and a large value appends. For
  // example, with three items and afterItem 1, the new item becomes item 2.
  const auto at =
      static_cast<size_t>(std::clamp<int>(afterItem, 0, static_cast<int>(menu->items.size())));
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  Changed(menu);
}

void DeleteMenuItem(MenuRef menu, int16_t item) {
  if (!ItemOf(menu, item)) return;
  // Every later item's number drops by one.
  menu->items.erase(menu->items.begin() + (item - 1));
  Changed(menu);
}

int16_t CountMenuItems(MenuRef menu) { return static_cast<int16_t>(menu->items.size()); }

void SetMenuItemText(MenuRef menu, int16_t item, ConstStringPtr text) {
  if (MenuItemRecord* i = ItemOf(menu, item)) {
    i->text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Changed(menu);
  }
}

void GetMenuItemText(MenuRef menu, int16_t item, Str255& text) {
  const MenuItemRecord* i = ItemOf(menu, item);
  // Cleared first, so a missing item yields an empty string.
  text.clear();
  if (i) text.setBytes(i->text.data(), i->text.size());
}

void EnableMenuItem(MenuRef menu, int16_t item) {
  // Item 0 means the whole menu.
  if (item == 0) {
    menu->enabled = true;
  } else if (MenuItemRecord* i = ItemOf(menu, item)) {
    i->enabled = true;
  }
  // Marks the menu changed even when the item does not exist.
  Changed(menu);
}

void DisableMenuItem(MenuRef menu, int16_t item) {
  if (item == 0) {
    menu->enabled = false;
  } else if (MenuItemRecord* i = ItemOf(menu, item)) {
    i->enabled = false;
  }
  Changed(menu);
}

bool IsMenuItemEnabled(MenuRef menu, int16_t item) {
  if (item == 0) return menu->enabled;
  const MenuItemRecord* i = ItemOf(menu, item);
  return i && i->enabled;
}

void CheckMenuItem(MenuRef menu, int16_t item, bool checked) {
  if (MenuItemRecord* i = ItemOf(menu, item)) {
    i->checked = checked;
    Changed(menu);
  }
}

void GetItemMark(MenuRef menu, int16_t item, int16_t* mark) {
  const MenuItemRecord* i = ItemOf(menu, item);
  *mark = i && i->checked ? checkMark : noMark;
}

void SetItemCmd(MenuRef menu, int16_t item, unsigned char cmdChar) {
  if (MenuItemRecord* i = ItemOf(menu, item)) {
    i->cmd = cmdChar;
    Changed(menu);
  }
}

void GetItemCmd(MenuRef menu, int16_t item, int16_t* cmdChar) {
  const MenuItemRecord* i = ItemOf(menu, item);
  *cmdChar = i ? i->cmd : 0;
}

OSStatus SetMenuItemModifiers(MenuRef menu, int16_t item, uint8_t modifiers) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i) return paramErr;
  i->modifiers = modifiers;
  Changed(menu);
  return noErr;
}

OSStatus SetMenuItemCommandKey(MenuRef menu, int16_t item, bool virtualKey, uint16_t key) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i) return paramErr;
  if (virtualKey) {
    // The old cmd character is kept, but Matches ignores it while a virtual key is set.
    i->virtualKey = key;
  } else {
    i->virtualKey = 0;
    i->cmd = static_cast<unsigned char>(key);
  }
  Changed(menu);
  return noErr;
}

OSErr SetMenuItemHierarchicalID(MenuRef menu, int16_t item, int16_t hierID) {
  MenuItemRecord* i = ItemOf(menu, item);
  if (!i) return paramErr;
  i->submenu = hierID;
  Changed(menu);
  return noErr;
}

void SetMenuEnablingProc(MenuEnablingProc proc) { TB().enablingProc = proc; }

int32_t MenuSelect(Point startPoint) {
  Toolbox& tb = TB();
  int32_t choice = 0;
  // A queued choice counts only for the point it was queued with, and is consumed once it is
  // taken.
  if (tb.pendingPart == inMenuBar && EqualPt(startPoint, tb.pendingWhere)) {
    choice = tb.pendingMenuChoice;
    tb.pendingMenuChoice = 0;
    tb.pendingPart = 0;
  }
  // The choice is checked again after the enabling procedure runs, so an item disabled or taken
  // out of reach by then yields 0.
  if (tb.enablingProc) tb.enablingProc();
  if (choice) {
    const auto id = static_cast<int16_t>(choice >> 16);
    if (!Reachable(id) || !Choosable(GetMenuHandle(id), static_cast<int16_t>(choice & 0xFFFF)))
      choice = 0;
  }
  return choice;
}

int32_t MenuKey(unsigned char ch) {
  // Command is implied and Shift is taken as up.
  return FindInBar(MenuKeyPress{static_cast<unsigned char>(std::toupper(ch)), false, 0});
}

int32_t MenuEvent(const EventRecord* event) {
  if (event->what != keyDown && event->what != autoKey) return 0;
  const auto ch = static_cast<unsigned char>(event->message & charCodeMask);
  // Function keys match without Command. The key code is read from bits 8 and up of message.
  if (ch == kFunctionKeyCharCode) {
    const auto code = static_cast<uint16_t>((event->message & keyCodeMask) >> 8);
    return code ? FindInBar(MenuKeyPress{0, false, code}) : 0;
  }
  if (!(event->modifiers & cmdKey)) return 0;
  return FindInBar(MenuKeyPress{static_cast<unsigned char>(std::toupper(ch)),
                                (event->modifiers & shiftKey) != 0, 0});
}

int32_t PopUpMenuSelect(MenuRef menu, int16_t top, int16_t left, int16_t popUpItem) {
  Toolbox& tb = TB();
  // Every request is recorded, scripted or not, for LastPopUpRequest.
  tb.hasPopUpRequest = true;
  tb.popUpRequest = PopUpRequest{menu->id, top, left, popUpItem};
  if (!tb.popUpScript.empty()) {
    const int16_t item = tb.popUpScript.front();
    tb.popUpScript.pop_front();
    // A scripted item is consumed in order and must be choosable, or the result is 0.
    return Choosable(menu, item) ? (static_cast<int32_t>(menu->id) << 16) | item : 0;
  }
  if (!tb.interactive) return 0;
  SyncMenus();
  QMenu* q = QtMenu(menu);
  if (!q) return 0;
  if (menu->dirty) Rebuild(menu);
  // While this flag is set, OnTriggered stores the choice here instead of queuing it, and
  // aboutToShow skips the enabling procedure.
  tb.inPopUp = true;
  tb.popUpResult = 0;
  // Our global coordinates are the frame's idea of the screen; Qt's are the desktop's.
  q->exec(QtGlobal(Point{top, left}), ActionOf(menu, popUpItem));
  tb.inPopUp = false;
  // Qt may have toggled a checkable action, so the next sync restores the model's marks.
  Changed(menu);
  const int32_t choice = tb.popUpResult;
  return choice && Choosable(menu, static_cast<int16_t>(choice & 0xFFFF)) ? choice : 0;
}

// ---- Test seams -------------------------------------------------------------------

void ScriptPopUpChoice(int16_t item) { TB().popUpScript.push_back(item); }

bool LastPopUpRequest(PopUpRequest* request) {
  if (!TB().hasPopUpRequest) return false;
  *request = TB().popUpRequest;
  return true;
}

void OpenFrameMenu(int16_t menuID) {
  SyncMenus();
  MenuRecord* m = GetMenuHandle(menuID);
  // Emits aboutToShow without showing the menu, so the enabling procedure and a sync run as if it
  // had opened.
  if (m && m->qmenu) emit m->qmenu->aboutToShow();
}

bool TriggerFrameMenuItem(int16_t menuID, int16_t item) {
  SyncMenus();
  QAction* a = ActionOf(GetMenuHandle(menuID), item);
  // Disabled or missing actions are refused. Triggering a plain action goes through OnTriggered
  // like a real click.
  if (!a || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

bool FrameMenuItem(int16_t menuID, int16_t item, std::string* text, bool* enabled, bool* checked) {
  SyncMenus();
  const QAction* a = ActionOf(GetMenuHandle(menuID), item);
  if (!a) return false;
  // This is Qt's text, so it carries doubled ampersands and the tab-separated shortcut.
  if (text) *text = a->text().toStdString();
  if (enabled) *enabled = a->isEnabled();
  if (checked) *checked = a->isChecked();
  return true;
}

std::vector<std::string> FrameMenuTitles() {
  SyncMenus();
  std::vector<std::string> titles;
  if (!TB().frame) return titles;
  // Bar titles come back with their leading '&'.
  for (const QAction* a : FrameWindow()->menuBar()->actions())
    titles.push_back(a->text().toStdString());
  return titles;
}
