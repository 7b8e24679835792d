/*
 * Runs the application's event loop on the classic event model and dispatches each event by kind
 * to the mouse, key, update, activate, suspend/resume or Apple event handlers. Mouse wheel events
 * come separately through a Carbon application handler, which sends the axis and delta to the
 * grid, report or seating chart scroller for the current view. The Apple event handlers start a
 * new class, quit, open the first listed document, or open, print and close each listed class in
 * turn. The handlers share the global main window, file spec and done flag, and they close any
 * open document before opening another.
 */
#include "marktally/shell/commands/eventloop.h"

#include "marktally/common/platform.h"
#include "marktally/model/tables.h"
#include "marktally/model/textutil.h"
#include "marktally/model/undo.h"
#include "marktally/shell/commands/print_commands.h"
#include "marktally/shell/window/celledit.h"
#include "marktally/shell/commands/document_commands.h"
#include "marktally/shell/commands/export_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/input.h"
#include "marktally/shell/commands/menus.h"
#include "marktally/shell/dialogs/nav_dialogs.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/window/selection.h"
#include "marktally/shell/window/seating_input.h"
#include "marktally/shell/window/window.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/textedit.h"

namespace {
// The installed wheel handler, kept so a later install can remove it first; null when none is
// installed.
EventHandlerRef gWheelHandler = nullptr;
// The system's time slice of each turn: the desktop needs none.
void DoSystemTask() {}
}  // namespace

void InstallMouseWheelHandler() {
  // Removing the earlier handler first means a second call never leaves two handlers taking the
  // same wheel event.
  if (gWheelHandler) RemoveEventHandler(gWheelHandler);
  gWheelHandler = nullptr;
  const EventTypeSpec wheel{kEventClassMouse, kEventMouseWheelMoved};
  InstallApplicationEventHandler(NewEventHandlerUPP(HandleMouseWheel), 1, &wheel, nullptr,
                                 &gWheelHandler);
}

void EventLoop() {
  // Cleared on entry so the loop can run again after an earlier quit set the flag.
  gDone = 0;
  InstallMouseWheelHandler();
  while (!gDone) EventLoopTurn(GetCaretTime());
}

// One pass of the loop. It returns false when WaitNextEvent gives back no event within the sleep
// ticks, and true after an event was dispatched.
bool EventLoopTurn(uint32_t sleep) {
  AdjustCursor();
  DoSystemTask();
  // Gives the cell being edited its idle time; EventLoop sleeps only for the caret time, so the
  // caret keeps blinking.
  if (gEditHandle) TEIdle(gEditHandle);
  EventRecord event;
  if (!WaitNextEvent(everyEvent, &event, sleep, nullptr)) return false;
  HandleEvent(event);
  return true;
}

void HandleEvent(const EventRecord& event) {
  switch (event.what) {
    case mouseDown:
      HandleMouseDown(event);
      break;
    case keyDown:
    case autoKey:
      HandleKeyDown(event);
      break;
    case updateEvt:
      // Only the main window is redrawn here; update events for any other window are dropped.
      if (reinterpret_cast<WindowRef>(event.message) == gWindow && gWindow) UpdateWindow();
      break;
    case activateEvt:
      HandleActivate(event);
      break;
    case osEvt:
      // The top byte of the message holds the OS event kind. Only suspend/resume is handled, and
      // other OS events are ignored.
      if (((event.message & osEvtMessageMask) >> 24) == suspendResumeMessage)
        HandleSuspendResume(event);
      break;
    case kHighLevelEvent:
      AEProcessAppleEvent(&event);
      break;
    default:
      break;
  }
}

void HandleActivate(const EventRecord& event) {
  // Activate events for any window other than the main one, such as a dialog, change nothing here.
  if (!gWindow || reinterpret_cast<WindowRef>(event.message) != gWindow) return;
  if (event.modifiers & activeFlag)
    ActivateMainWindow();
  else
    DeactivateMainWindow();
}

void HandleSuspendResume(const EventRecord& event) {
  // Resuming activates the main window and suspending deactivates it, just as the activate flag
  // does in HandleActivate.
  if (event.message & resumeFlag)
    ActivateMainWindow();
  else
    DeactivateMainWindow();
}

// Reads the axis and the signed delta, then hands the delta unchanged to the view's scroller. For
// example, a Y-axis delta of -3 in the grid becomes HandleGridVWheel(-3).
OSStatus HandleMouseWheel(EventHandlerCallRef, EventRef event, void*) {
  uint16_t axis = 0;
  int32_t delta = 0;
  GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof axis,
                    nullptr, &axis);
  GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta,
                    nullptr, &delta);
  // The seating chart and the report pages scroll their own way, with their views.
  if (gWindow && IsGridView()) {
    if (axis == kEventMouseWheelAxisX)
      HandleGridHWheel(delta);
    else if (axis == kEventMouseWheelAxisY)
      HandleGridVWheel(delta);
  } else if (gWindow && IsReportView()) {
    if (axis == kEventMouseWheelAxisX)
      HandleReportHWheel(delta);
    else if (axis == kEventMouseWheelAxisY)
      HandleReportVWheel(delta);
  } else if (gWindow && gCurrView == kSeatingChartView) {
    if (axis == kEventMouseWheelAxisX)
      HandleSeatingHWheel(delta);
    else if (axis == kEventMouseWheelAxisY)
      HandleSeatingVWheel(delta);
  }
  // noErr marks the event as handled even when no view took it, so it is not passed on to other
  // handlers.
  return noErr;
}

// ---- Apple events -------------------------------------------------------------------

void SetupAEHandlers() {
  AEInstallEventHandler(kCoreEventClass, kAEOpenApplication, NewAEEventHandlerUPP(DoOpenApp), 0,
                        false);
  AEInstallEventHandler(kCoreEventClass, kAEReopenApplication,
                        NewAEEventHandlerUPP(DoReopenApp), 0, false);
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, NewAEEventHandlerUPP(DoQuitApp), 0,
                        false);
  AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, NewAEEventHandlerUPP(DoOpenDoc), 0,
                        false);
  AEInstallEventHandler(kCoreEventClass, kAEPrintDocuments, NewAEEventHandlerUPP(DoPrintDoc), 0,
                        false);
}

// An open-application event without documents starts a new untitled class.
OSErr DoOpenApp(const AppleEvent*, AppleEvent*, long) {
  DoNewCmd();
  AdjustMenus();
  return noErr;
}

// A reopen event makes a new class only when no window is open; otherwise the open class is left
// as it is.
OSErr DoReopenApp(const AppleEvent*, AppleEvent*, long) {
  if (!gWindow) {
    DoNewCmd();
    AdjustMenus();
  }
  return noErr;
}

OSErr DoQuitApp(const AppleEvent*, AppleEvent*, long) {
  DoQuitCmd();
  return noErr;
}

// Only the first listed item is opened. The open class is closed first, and if it is still open
// afterward, the close was cancelled and nothing is opened.
OSErr DoOpenDoc(const AppleEvent* event, AppleEvent*, long) {
  AEDescList list;
  if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) != noErr) return noErr;
  long count = 0;
  std::string path;
  if (AECountItems(&list, &count) != noErr || count < 1 ||
      AEGetNthPath(&list, 1, &path) != noErr) {
    AEDisposeDesc(&list);
    return noErr;
  }
  if (gWindow) {
    DoCloseCmd();
    if (gWindow) {
      AEDisposeDesc(&list);
      return noErr;
    }
  }
  if (count >= 2) {
    InitCursor();
    ShowModelAlert(kNoteAlert, kAlertOK, PStr("Attempt to open more than one document"),
                   PStr("You may only open one document at a time. The first document will be "
                        "opened."));
  }
  gFileSpec.path = path;
  // A file with the mtr extension is imported as a roster into a new untitled class instead of
  // being opened as a class file.
  if (HasExtension(path, "mtr")) {
    gFileSpec.path.clear();
    OpenRosterFile(FileSpec{path});
  } else {
    OpenClassFile();
  }
  // Scrolls the grid for the newly opened class before the menus are refreshed.
  ScrollGrid(true);
  AdjustMenus();
  AEDisposeDesc(&list);
  return noErr;
}

// Closes any open class, then for each listed file opens it, draws it, prints it and closes it.
// Items whose path cannot be read or whose file fails to open are skipped.
OSErr DoPrintDoc(const AppleEvent* event, AppleEvent*, long) {
  AEDescList list;
  if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) != noErr) return noErr;
  long count = 0;
  if (AECountItems(&list, &count) != noErr || count < 1) {
    AEDisposeDesc(&list);
    return noErr;
  }
  if (gWindow) {
    DoCloseCmd();
    if (gWindow) {
      AEDisposeDesc(&list);
      return noErr;
    }
  }
  for (long i = 1; i <= count; i++) {
    std::string path;
    if (AEGetNthPath(&list, i, &path) != noErr) continue;
    gFileSpec.path = path;
    if (!OpenClassFile()) continue;
    AdjustMenus();
    ForceUpdate();
    UpdateWindow();
    // gPrinting is set only around PrintGradebook.
    gPrinting = 1;
    PrintGradebook();
    gPrinting = 0;
    CloseDocument();
  }
  // Cleared at the end so no path is left over from the last printed file.
  gFileSpec.path.clear();
  AdjustMenus();
  AEDisposeDesc(&list);
  return noErr;
}
