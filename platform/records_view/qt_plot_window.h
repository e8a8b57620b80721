// A plot of the toolkit in a window of its own (Qt Charts): the series, its reference lines,
// the band with the values outside it marked red; zoom with the wheel or a dragged rectangle,
// pan by dragging with the right button, and a button that shows the whole plot again.
#pragma once

#include <QWidget>
#include <vector>

#include "records/plot.h"

class QChart;
class QChartView;
class QScatterSeries;

class TQtPlotWindow : public QWidget {
 public:
  explicit TQtPlotWindow(const TPlot& plot, QWidget* parent = nullptr);
  QChart* Chart() const { return chart_; }
  QChartView* View() const { return view_; }
  // Shows the whole run again.
  void ResetZoom();

  // The red marks show, for each of this many slices of the shown cycles, the value farthest
  // above and the one farthest below the band: thousands of markers would take seconds to paint
  // and cover each other anyway. Zooming in shows every value outside the band.
  static constexpr int kMarkSlices = 1000;

 private:
  void MarksFor(double x_min, double x_max);

  std::vector<float> values_;
  bool has_band_ = false;
  double band_low_ = 0, band_high_ = 0;
  QScatterSeries* marks_ = nullptr;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  double x_min_ = 0, x_max_ = 1, y_min_ = 0, y_max_ = 1;
};
