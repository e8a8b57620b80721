// A plot of the toolkit in a window of its own (Qt Charts): the series, its reference lines,
// the band with the values outside it marked red; zoom with the wheel or a dragged rectangle,
// pan by dragging with the right button, and a button that shows the whole plot again.
#pragma once

#include <QWidget>

#include "platform/forms/plot.h"

class QChart;
class QChartView;

class TQtPlotWindow : public QWidget {
 public:
  explicit TQtPlotWindow(const TPlot& plot, QWidget* parent = nullptr);
  QChart* Chart() const { return chart_; }
  QChartView* View() const { return view_; }
  // Shows the whole run again.
  void ResetZoom();

 private:
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  double x_min_ = 0, x_max_ = 1, y_min_ = 0, y_max_ = 1;
};
