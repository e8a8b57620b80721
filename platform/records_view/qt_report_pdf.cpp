#include "platform/records_view/qt_report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

#include "platform/forms_qt/qt_look.h"
#include "platform/records_view/pdf_description.h"

namespace {

constexpr int kDpi = 300;
const QColor kInk(0, 0, 0);
const QColor kAlarm(255, 0, 0);
const QColor kPassed(0, 128, 0);

// Millimetres to the writer's pixels.
double Mm(double mm) {
  return mm * kDpi / 25.4;
}

QFont Font(double points, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

std::string sMore_Findings(size_t count) {
  return "… и ещё замечаний: " + std::to_string(count);
}

class TPagePainter {
 public:
  // A text that does not fit its room is shortened with "…", never cut at the page edge.
  QString Fitted(const std::string& text, double width) const {
    return QFontMetricsF(p_.font(), p_.device()).elidedText(ToQString(text), Qt::ElideRight, width);
  }

  // A text's lines in this room, broken between words (inside a word only where one word is
  // wider than the room), at most `most` of them: the last one shortened with "…" when more remains.
  QStringList Wrapped(const std::string& text, double width, int most) const {
    const QString whole = ToQString(text);
    QTextLayout layout(whole, p_.font(), p_.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      if (lines.size() + 1 == most) {
        lines << QFontMetricsF(p_.font(), p_.device())
                     .elidedText(whole.mid(line.textStart()), Qt::ElideRight, width);
        break;
      }
      lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
  }

  TPagePainter(QPainter& p, const TReportPage& page) : p_(p), page_(page) {}

  void Draw(double width, double height) {
    const double left = Mm(10), right = width - Mm(10), top = Mm(8), bottom = height - Mm(8);
    // Title and verdict.
    p_.setPen(kInk);
    p_.setFont(Font(13, true));
    p_.drawText(QRectF(left, top, right - left - Mm(70), Mm(8)), Qt::AlignLeft | Qt::AlignVCenter,
                Fitted(page_.Title, right - left - Mm(70)));
    // The verdict in its box, smaller when a longer one (a judgement beside it) would not fit:
    // "ИМИТАЦИЯ (по показаниям: НЕ ГОДЕН)" takes 8.5 points; never cut at the box's edge.
    double verdict_points = 20;
    p_.setFont(Font(verdict_points, true));
    while (verdict_points > 6 &&
           QFontMetricsF(p_.font(), p_.device()).horizontalAdvance(ToQString(page_.Verdict)) > Mm(70)) {
      verdict_points -= 0.5;
      p_.setFont(Font(verdict_points, true));
    }
    p_.setPen(page_.VerdictAlarm ? kAlarm : kPassed);
    p_.drawText(QRectF(right - Mm(70), top - Mm(1), Mm(70), Mm(10)), Qt::AlignRight | Qt::AlignVCenter,
                Fitted(page_.Verdict, Mm(70)));
    double y = top + Mm(10);
    // The reasons, as many as leave room for the rest; the rest counted.
    p_.setFont(Font(7.5));
    p_.setPen(kAlarm);
    const size_t shown_reasons = std::min<size_t>(page_.Reasons.size(), 8);
    for (size_t i = 0; i < shown_reasons; ++i) {
      std::string reason = page_.Reasons[i];
      if (i + 1 == shown_reasons && page_.Reasons.size() > shown_reasons)
        reason = " … и ещё причин: " + std::to_string(page_.Reasons.size() - shown_reasons + 1);
      const QString text = Fitted(reason, right - left);
      p_.drawText(QRectF(left, y, right - left, Mm(3.6)), Qt::AlignLeft | Qt::AlignVCenter, text);
      y += Mm(3.6);
    }
    y += Mm(2);
    const double table_right = left + Mm(178);
    DrawTable(left, y, table_right, bottom);
    DrawSide(table_right + Mm(6), y, right, bottom);
  }

 private:
  void DrawTable(double left, double top, double right, double bottom) {
    const int columns = static_cast<int>(page_.TableHeadings.size());
    if (columns == 0) return;
    const int rows = static_cast<int>(page_.TableRows.size()) + 1;
    const double row_height = std::min(Mm(4.6), (bottom - top) / rows);
    const double first = Mm(14);
    const double other = (right - left - first) / std::max(1, columns - 1);
    auto column_left = [&](int c) { return c == 0 ? left : left + first + other * (c - 1); };
    auto column_width = [&](int c) { return c == 0 ? first : other; };
    p_.setFont(Font(6.5, true));
    p_.setPen(kInk);
    for (int c = 0; c < columns; ++c)
      p_.drawText(QRectF(column_left(c) + Mm(1), top, column_width(c) - Mm(2), row_height), Qt::AlignCenter,
                  ToQString(page_.TableHeadings[static_cast<size_t>(c)]));
    p_.setFont(Font(7));
    for (int r = 1; r < rows; ++r) {
      const auto& row = page_.TableRows[static_cast<size_t>(r - 1)];
      const double y = top + r * row_height;
      if (r % 2 == 0) p_.fillRect(QRectF(left, y, right - left, row_height), QColor(238, 238, 238));
      for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c) {
        const TReportCell& cell = row[static_cast<size_t>(c)];
        p_.setPen(cell.Alarm ? kAlarm : kInk);
        p_.drawText(QRectF(column_left(c) + Mm(1), y, column_width(c) - Mm(2), row_height),
                    (c == 0 ? Qt::AlignCenter : Qt::AlignRight) | Qt::AlignVCenter,
                    Fitted(cell.Text, column_width(c) - Mm(2)));
      }
    }
    p_.setPen(QPen(kInk, Mm(0.2)));
    p_.drawRect(QRectF(left, top, right - left, rows * row_height));
    p_.drawLine(QPointF(left, top + row_height), QPointF(right, top + row_height));
  }

  void DrawSide(double left, double top, double right, double bottom) {
    double y = top;
    const double line = Mm(3.5);
    p_.setFont(Font(7));
    for (const TReportFact& fact : page_.Facts) {
      p_.setPen(kInk);
      p_.drawText(QRectF(left, y, Mm(44), line), Qt::AlignLeft | Qt::AlignVCenter,
                  Fitted(fact.Label + ":", Mm(44)));
      // A long value wraps between its words onto up to three lines, and only beyond them is shortened.
      const double width = right - left - Mm(45);
      const QStringList lines = Wrapped(fact.Value, width, 3);
      const double spacing = QFontMetricsF(p_.font(), p_.device()).lineSpacing();
      for (qsizetype k = 0; k < lines.size(); ++k)
        p_.drawText(QRectF(left + Mm(45), y + spacing * k, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                    lines[k]);
      y += line + spacing * std::max<qsizetype>(0, lines.size() - 1);
    }
    y += Mm(2);
    const double chart_height = Mm(42);
    const double chart_top = bottom - chart_height;
    p_.setFont(Font(7, true));
    p_.setPen(kInk);
    p_.drawText(QRectF(left, y, right - left, line), Qt::AlignLeft | Qt::AlignVCenter,
                Fitted(page_.FindingsHeading, right - left));
    y += line;
    p_.setFont(Font(6));
    // Every finding that fits; where the room ends first, the last line says how many more there
    // are (a self-test of a bad fixture finds dozens).
    const QFontMetricsF metrics(p_.font(), p_.device());
    const auto height_of = [&](const std::string& text) {
      return metrics
          .boundingRect(QRectF(0, 0, right - left, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                        ToQString(text))
          .height();
    };
    const double room_bottom = chart_top - Mm(6);
    const size_t count = page_.Findings.size();
    for (size_t i = 0; i < count; ++i) {
      const std::string& finding = page_.Findings[i];
      const double needed = height_of(finding);
      const double after = i + 1 < count ? height_of(sMore_Findings(count - i - 1)) + Mm(0.5) : 0.0;
      if (y + needed + after > room_bottom) {
        p_.setPen(kInk);
        p_.drawText(QRectF(left, y, right - left, std::max(line, room_bottom - y)),
                    Qt::AlignLeft | Qt::AlignTop, Fitted(sMore_Findings(count - i), right - left));
        break;
      }
      QRectF used;
      p_.setPen(finding.rfind("Ошибка", 0) == 0 ? kAlarm : kInk);
      p_.drawText(QRectF(left, y, right - left, needed), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                  ToQString(finding), &used);
      y += used.height() + Mm(0.5);
    }
    DrawChart(left, chart_top, right, bottom);
  }

  void DrawChart(double left, double top, double right, double bottom) {
    p_.setFont(Font(7, true));
    p_.setPen(kInk);
    p_.drawText(QRectF(left, top - Mm(5), right - left, Mm(4)), Qt::AlignLeft | Qt::AlignVCenter,
                ToQString(page_.ChartTitle));
    const auto& bars = page_.Bars;
    if (bars.empty()) return;
    const double label_room = Mm(4);
    const double plot_bottom = bottom - label_room;
    double top_value = 0.0;
    for (const TReportBar& bar : bars) top_value = std::max({top_value, bar.Value, bar.Limit});
    top_value = top_value > 0.0 ? top_value * 1.1 : 1.0;
    auto y_of = [&](double v) {
      return plot_bottom - std::clamp(v, 0.0, top_value) / top_value * (plot_bottom - top);
    };
    const double pitch = (right - left) / static_cast<double>(bars.size());
    p_.setFont(Font(5));
    for (size_t i = 0; i < bars.size(); ++i) {
      const TReportBar& bar = bars[i];
      const double x = left + pitch * static_cast<double>(i);
      p_.fillRect(QRectF(x + pitch * 0.15, y_of(bar.Value), pitch * 0.7, plot_bottom - y_of(bar.Value)),
                  bar.Alarm ? kAlarm : QColor(80, 110, 170));
      p_.setPen(kInk);
      p_.drawText(QRectF(x, plot_bottom, pitch, label_room), Qt::AlignCenter, ToQString(bar.Label));
    }
    // The tolerance as one dashed line across all channels.
    QPen limit(kAlarm, Mm(0.3));
    limit.setStyle(Qt::DashLine);
    p_.setPen(limit);
    const double limit_y = y_of(bars.front().Limit);
    p_.drawLine(QPointF(left, limit_y), QPointF(right, limit_y));
    p_.setPen(QPen(kInk, Mm(0.2)));
    p_.drawLine(QPointF(left, plot_bottom), QPointF(right, plot_bottom));
  }

  QPainter& p_;
  const TReportPage& page_;
};

}  // namespace

bool bReport_Pdf_Draw(const TReportPage& page, std::string& pdf, std::string& error) {
  // A PDF needs fonts, not a screen: an application object on the offscreen platform will do.
  if (QGuiApplication::instance() == nullptr) {
    error = "нет приложения Qt для печати отчета";
    return false;
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // PDF/A-1b, as archives keep documents: fonts embedded, no transparency, metadata in XMP.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(kDpi);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(ToQString(page.Title));
    writer.setCreator(QStringLiteral("Kivmar_ADC"));
    QPainter painter;
    if (!painter.begin(&writer)) {
      error = "не удалось начать страницу PDF";
      return false;
    }
    TPagePainter(painter, page).Draw(writer.width(), writer.height());
    if (!painter.end()) {
      error = "не удалось закончить страницу PDF";
      return false;
    }
  }
  const QByteArray& bytes = buffer.data();
  if (bytes.isEmpty()) {
    error = "страница PDF пуста";
    return false;
  }
  std::string written(bytes.constData(), static_cast<size_t>(bytes.size()));
  // The description adds to a page that is already whole: a file Qt laid out otherwise is left as
  // Qt wrote it (its title alone), never lost for want of an author.
  std::string not_described;
  bPdf_Describe(written, {ToQString(page.Author), ToQString(page.Subject), ToQString(page.Keywords)},
                not_described);
  pdf = std::move(written);
  return true;
}
