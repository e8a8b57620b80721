// How the toolkit's colours, fonts and texts look in Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "platform/forms/graphics.h"

// A colour of the toolkit, system colours resolved to the classic scheme.
QColor ToQColor(TColor color);

QString ToQString(const std::string& utf8);
std::string ToUtf8(const QString& text);

// Font sizes are given in points at 96 dpi: the same pixel height on every screen.
int FontPixelSize(int points);
// The installed font that stands in for "MS Sans Serif" above 8 points (the grid's cells).
QString SansFamily();
// The window's own font, "MS Sans Serif" of 8 points and less, is drawn in this face narrowed to
// WINDOW_FONT_STRETCH percent of its width; without such a face, in SansFamily() as it is.
constexpr int WINDOW_FONT_POINTS = 8;
constexpr int WINDOW_FONT_STRETCH = QFont::SemiCondensed;  // 87
QString WindowSansFamily();
QFont ToQFont(const TFont& font);
// The height of an auto-sized edit: the line height the font had on the original screen
// (1.2 times its pixel size) and 8 pixels of 3-D border, so 21 for 8 pt and 24 for 10 pt.
int AutoEditHeight(int points);

// What a label shows: with accelerator characters on, "&&" is one '&' and a single '&' vanishes.
QString LabelText(const std::string& caption, bool showAccelChar);

// Caret positions: the toolkit counts characters, a QLineEdit counts UTF-16 units.
int CaretToWidget(const QString& text, int characters);
int CaretFromWidget(const QString& text, int units);
