/*
 * Draws a run of values against their cycle numbers and lets the operator zoom, pan and return to
 * the whole run. The constructor works out the full ranges, builds the axes and adds the series
 * from back to front: band, values, reference lines, marks. The view changes only the axis ranges;
 * the x axis's change signal then drives the rest, vWhole_Ticks choosing new ticks and MarksFor
 * choosing new red marks. ResetZoom goes the same way, by setting the stored ranges again.
 */
#include "platform/records_view/qt_plot_window.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/forms_qt/qt_look.h"

namespace {

// Wheel zooms about the middle, a dragged rectangle zooms into it, the right button pans.
class TPlotView : public QChartView {
 public:
  explicit TPlotView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // The two factors are reciprocal (1.25 * 0.8 = 1), so a step in and a step out restore the
    // scale.
    chart()->zoom(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The right button is kept from QChartView in press and release alike: with a rubber band set,
    // its own release handler would zoom out after each pan.
    if (event->button() == Qt::RightButton) {
      panning_ = true;
      last_ = event->position();
      event->accept();
      return;
    }
    QChartView::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (panning_) {
      const QPointF delta = event->position() - last_;
      // The scroll moves the shown area, not the plot, and its y grows upwards while the mouse's
      // grows downwards. Dragging 10 pixels right thus scrolls by -10, and the curve follows the
      // pointer.
      chart()->scroll(-delta.x(), delta.y());
      last_ = event->position();
      event->accept();
      return;
    }
    QChartView::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton && panning_) {
      panning_ = false;
      event->accept();
      return;
    }
    QChartView::mouseReleaseEvent(event);
  }

 private:
  bool panning_ = false;
  QPointF last_;
};

// Two points over the whole run make the level line. The series has no owner until the caller adds
// it to the chart.
QLineSeries* pLevel(const QString& name, double value, double x_max, const QColor& color) {
  auto* series = new QLineSeries();
  series->setName(name);
  series->append(0.0, value);
  series->append(x_max, value);
  QPen pen(color);
  pen.setWidth(2);
  pen.setStyle(Qt::DashLine);
  series->setPen(pen);
  return series;
}

// Cycles are whole numbers, so the x axis has its ticks at whole cycles only, a round step
// apart (1, 2, 5, 10, 20, ...) and about five across what is shown: a short run, or a deep
// zoom, never labels one cycle several times ("0 0 0 0 1").
void vWhole_Ticks(QValueAxis* axis, double lo, double hi) {
  // At least 1, so the logarithm is never negative and the step never falls below one cycle. 1200
  // cycles shown want 240: the power of ten is 100, 100 and 200 are too small, and the step
  // becomes 500.
  const double wanted = std::max(1.0, (hi - lo) / 5.0);
  double step = std::pow(10.0, std::floor(std::log10(wanted)));
  for (double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (step * multiple >= wanted) {
      step *= multiple;
      break;
    }
  }
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0.0);
  axis->setTickInterval(step);
}

}  // namespace

TQtPlotWindow::TQtPlotWindow(const TPlot& plot, QWidget* parent) : QWidget(parent, Qt::Window) {
  // The window deletes itself when closed, so whoever keeps a pointer to it needs a guarded one,
  // such as QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQString(plot.Title));
  chart_ = new QChart();
  chart_->legend()->setAlignment(Qt::AlignBottom);
  const int n = static_cast<int>(plot.Values.size());
  // A run of one value or none still gets an x axis from 0 to 1, not one of zero width.
  x_max_ = std::max(1, n - 1);

  // Copied because MarksFor reads the values again at each zoom, after the constructor's plot may
  // be gone.
  values_ = plot.Values;
  has_band_ = plot.HasBand;
  band_low_ = plot.BandLow;
  band_high_ = plot.BandHigh;
  QList<QPointF> points;
  points.reserve(n);
  y_min_ = plot.HasBand ? plot.BandLow : 0.0;
  y_max_ = plot.HasBand ? plot.BandHigh : 0.0;
  // Without a band the range starts from the first value; starting from 0 would squeeze a run
  // between 4.9 and 5.1 into the top of the plot.
  if (!plot.HasBand && n > 0) y_min_ = y_max_ = plot.Values[0];
  for (int x = 0; x < n; ++x) {
    const double y = plot.Values[static_cast<size_t>(x)];
    points.append(QPointF(x, y));
    y_min_ = std::min(y_min_, y);
    y_max_ = std::max(y_max_, y);
  }
  for (const TPlotLine& line : plot.Lines) {
    y_min_ = std::min(y_min_, line.Value);
    y_max_ = std::max(y_max_, line.Value);
  }
  // A flat plot (a run of one cycle, say) gets room of its own size around it, not a
  // micro-volt scale.
  const double spread = y_max_ - y_min_;
  // A flat run at 5.0 gets 0.25 on each side, 4.75 to 5.25; one at 0 gets 0.001.
  const double flat_room = std::max(std::max(std::fabs(y_min_), std::fabs(y_max_)) * 0.05, 1e-3);
  const double margin = spread > 0.0 ? std::max(spread * 0.05, 1e-6) : flat_room;
  y_min_ -= margin;
  y_max_ += margin;

  auto* axis_x = new QValueAxis();
  axis_x->setTitleText(ToQString(plot.XTitle));
  axis_x->setLabelFormat("%d");
  QObject::connect(axis_x, &QValueAxis::rangeChanged, axis_x,
                   [axis_x](qreal lo, qreal hi) { vWhole_Ticks(axis_x, lo, hi); });
  vWhole_Ticks(axis_x, x_min_, x_max_);
  auto* axis_y = new QValueAxis();
  axis_y->setTitleText(ToQString(plot.YTitle));
  chart_->addAxis(axis_x, Qt::AlignBottom);
  chart_->addAxis(axis_y, Qt::AlignLeft);
  // A series must be in the chart before it can be attached to an axis, and both axes are added
  // above for the same reason. The chart owns what is added.
  auto attach = [&](QAbstractSeries* series) {
    chart_->addSeries(series);
    series->attachAxis(axis_x);
    series->attachAxis(axis_y);
  };

  if (plot.HasBand) {
    auto* upper = new QLineSeries();
    auto* lower = new QLineSeries();
    upper->append(0.0, plot.BandHigh);
    upper->append(x_max_, plot.BandHigh);
    lower->append(0.0, plot.BandLow);
    lower->append(x_max_, plot.BandLow);
    auto* band = new QAreaSeries(upper, lower);
    band->setName(ToQString(plot.BandName));
    band->setColor(QColor(0, 160, 0, 40));
    band->setBorderColor(QColor(0, 160, 0, 120));
    attach(band);
  }
  auto* values = new QLineSeries();
  values->setName(ToQString(plot.SeriesName));
  values->setPen(QPen(QColor(0, 0, 0), 1));
  values->replace(points);
  attach(values);
  for (const TPlotLine& line : plot.Lines)
    attach(pLevel(ToQString(line.Name), line.Value, x_max_, ToQColor(line.Color)));
  if (plot.HasBand) {
    auto* marks = new QScatterSeries();
    marks->setName(QString::fromUtf8("Вне допуска"));
    marks->setColor(QColor(255, 0, 0));
    marks->setBorderColor(QColor(255, 0, 0));
    marks->setMarkerSize(5.0);
    attach(marks);
    marks_ = marks;
    QObject::connect(axis_x, &QValueAxis::rangeChanged, this,
                     [this](qreal lo, qreal hi) { MarksFor(lo, hi); });
  }
  ResetZoom();
  // Called directly too, since no change signal comes if the axis already had this range.
  MarksFor(x_min_, x_max_);

  view_ = new TPlotView(chart_, this);
  auto* reset = new QPushButton(QString::fromUtf8("Весь график"), this);
  QObject::connect(reset, &QPushButton::clicked, this, [this] { ResetZoom(); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(reset);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addLayout(buttons);
  resize(900, 560);
}

void TQtPlotWindow::ResetZoom() {
  chart_->zoomReset();
  const auto axes_x = chart_->axes(Qt::Horizontal);
  const auto axes_y = chart_->axes(Qt::Vertical);
  // Set explicitly because zoomReset does nothing after a pan without any zoom.
  if (!axes_x.isEmpty()) axes_x.first()->setRange(x_min_, x_max_);
  if (!axes_y.isEmpty()) axes_y.first()->setRange(y_min_, y_max_);
}

void TQtPlotWindow::MarksFor(double x_min, double x_max) {
  // An empty run must stop here: the clamps below would get an upper bound of -1, under their
  // lower one.
  if (!marks_ || !has_band_ || values_.empty()) return;
  const int n = static_cast<int>(values_.size());
  const int first = std::clamp(static_cast<int>(std::floor(x_min)), 0, n - 1);
  const int last = std::clamp(static_cast<int>(std::ceil(x_max)), 0, n - 1);
  // Rounded up, so there are never more than kMarkSlices slices: 1000 cycles give slices of 1,
  // 1001 give slices of 2, 10000 give slices of 10.
  const int slice = std::max(1, (last - first + 1 + kMarkSlices - 1) / kMarkSlices);
  QList<QPointF> marks;
  for (int start = first; start <= last; start += slice) {
    int above = -1, below = -1;
    for (int x = start; x <= last && x < start + slice; ++x) {
      const double y = values_[static_cast<size_t>(x)];
      // Index -1 means nothing found yet; of equal values the earlier stays.
      if (y > band_high_ && (above < 0 || y > values_[static_cast<size_t>(above)])) above = x;
      if (y < band_low_ && (below < 0 || y < values_[static_cast<size_t>(below)])) below = x;
    }
    if (above >= 0) marks.append(QPointF(above, values_[static_cast<size_t>(above)]));
    if (below >= 0) marks.append(QPointF(below, values_[static_cast<size_t>(below)]));
  }
  // Replaces all marks at once; an empty list clears those of the previous range.
  marks_->replace(marks);
}
