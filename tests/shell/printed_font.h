// The printed font read from its own file with Qt, as an outside reader, so that a test
// of the printed layout does not measure with the program's own measures.
#pragma once

#include <QRawFont>

// The advance of a blank in the font the report pages print in (the report font at 10
// points), read from the font file itself rather than from the program's measures.
inline double PrintedBlank() {
  const QRawFont font(
      QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"), 10,
      QFont::PreferNoHinting);
  const QList<QPointF> advances =
      font.advancesForGlyphIndexes(font.glyphIndexesForString(QStringLiteral(" ")));
  return advances.size() == 1 ? advances[0].x() : 0;
}
