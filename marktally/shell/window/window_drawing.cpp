/*
 * Scrolls a rectangle inside the content area and clips drawing to the strip it uncovered.
 */
#include "marktally/shell/window/window_drawing.h"

#include "marktally/model/accessors.h"

void ScrollAndClip(const Rect& rect, int dh, int dv) {
  const Rect content = ContentRect();
  ClipRect(&content);
  RgnHandle exposed = NewRgn();
  ScrollRect(&rect, S16(dh), S16(dv), exposed);
  SetClip(exposed);
  DisposeRgn(exposed);
}
