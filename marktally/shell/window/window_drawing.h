// Drawing into the document window outside its update: the port and clip guard, and the
// scroll that leaves the clip on what it uncovered.
#pragma once

#include "marktally/shell/window/window.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/windows.h"

// Draws into the document window (when one is open) for its lifetime, then gives the
// previous port and clip back.
class WindowDrawing {
 public:
  WindowDrawing() {
    GetPort(&saved_);
    if (gWindow) SetPortWindowPort(gWindow);
    clip_ = NewRgn();
    GetClip(clip_);
  }
  ~WindowDrawing() {
    SetClip(clip_);
    DisposeRgn(clip_);
    SetPort(saved_);
  }
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;

 private:
  GrafPtr saved_ = nullptr;
  RgnHandle clip_ = nullptr;
};

// Scrolls rect of the window's port by (dh, dv) and leaves the clip on the part of it the
// scroll uncovered, within the content area.
void ScrollAndClip(const Rect& rect, int dh, int dv);
