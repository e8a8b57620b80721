#include "platform/forms_qt/qt_look.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

int FontPixelSize(int points) {
  // points * 96 / 72, rounded to the nearest pixel.
  return (points * 4 + 1) / 3;
}

namespace {

// The first of the wanted faces that is installed (families may be listed with their foundry:
// "Nimbus Sans [urw]"), or an empty name.
QString InstalledFamily(const QStringList& wanted) {
  const QStringList installed = QFontDatabase::families();
  for (const QString& name : wanted)
    for (const QString& family : installed)
      if (family.compare(name, Qt::CaseInsensitive) == 0 ||
          family.startsWith(name + " [", Qt::CaseInsensitive))
        return name;
  return QString();
}

}  // namespace

QString SansFamily() {
  static const QString family = [] {
    // Faces whose widths and line height come closest to the original at the same pixel size
    // (13-pixel lines at 8 pt), so texts fit the places they were laid out for.
    const QString found =
        InstalledFamily({"DejaVu Sans Condensed", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"});
    return found.isEmpty() ? QString("Sans Serif") : found;
  }();
  return family;
}

QString WindowSansFamily() {
  static const QString family = [] {
    const QString found = InstalledFamily({"Liberation Sans", "Arimo"});
    return found.isEmpty() ? SansFamily() : found;
  }();
  return family;
}

QFont ToQFont(const TFont& font) {
  QFont f;
  if (font.Name == "MS Sans Serif" && font.Size <= WINDOW_FONT_POINTS && WindowSansFamily() != SansFamily()) {
    // The original's 8-point cut is narrower than any free face of its height: an Arial-metric
    // face drawn semi-condensed (87 % of its width) gives the window's captions the room they were laid out
    // in.
    f.setFamily(WindowSansFamily());
    f.setStretch(WINDOW_FONT_STRETCH);
  } else {
    f.setFamily(font.Name == "MS Sans Serif" ? SansFamily() : ToQString(font.Name));
  }
  f.setPixelSize(std::max(1, FontPixelSize(font.Size)));
  f.setBold(font.Bold);
  f.setUnderline(font.Underline);
  return f;
}

int AutoEditHeight(int points) {
  return (FontPixelSize(points) * 6 + 2) / 5 + 8;
}

QString LabelText(const std::string& caption, bool showAccelChar) {
  const QString text = ToQString(caption);
  if (!showAccelChar) return text;
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        shown += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

int CaretToWidget(const QString& text, int characters) {
  int units = 0;
  for (int n = 0; n < characters && units < text.size(); ++n)
    units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return units;
}

int CaretFromWidget(const QString& text, int units) {
  units = std::clamp(units, 0, static_cast<int>(text.size()));
  int characters = 0;
  for (int i = 0; i < units; ++i)
    if (!text[i].isLowSurrogate()) ++characters;
  return characters;
}
