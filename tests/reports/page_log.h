// One report page of the page context in force drawn into an offscreen port of the page's
// size, with the log of its text draws. Header only.
#pragma once

#include <string>
#include <vector>

#include "marktally/reports/pagination.h"
#include "marktally/toolbox/quickdraw.h"
#include "marktally/toolbox/testing.h"

inline std::vector<TextDrawRecord> DrawnPageLog(int page, int16_t width, int16_t height) {
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, height, width};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(world);
  StartTextDrawLog(world);
  DrawReport(static_cast<int16_t>(page));
  std::vector<TextDrawRecord> log = TakeTextDrawLog(world);
  SetPort(saved);
  DisposeGWorld(world);
  return log;
}

// The first draw of exactly this text, or null.
inline const TextDrawRecord* FindDrawn(const std::vector<TextDrawRecord>& log,
                                       const std::string& text) {
  for (const TextDrawRecord& r : log)
    if (r.text == text) return &r;
  return nullptr;
}
