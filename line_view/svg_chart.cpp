/*
 * Draws one chart as a self-contained SVG string. It first settles the value range, then the two
 * mappings from category and value to drawing units, and everything after that is placed through
 * them. Elements are appended in painting order: grid and axes, then bars or points, then stepped
 * lines, rules and marks on top. Non-finite numbers count as gaps and are left out of both the
 * range and the drawing.
 */
#include "line_view/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "line_view/html_text.h"

namespace {

// Margins around the plot, in viewBox units; they hold the title above, tick labels and axis name
// on the left, and category labels and axis name below.
constexpr double kLeft = 64, kRight = 16, kTop = 28, kBottom = 44;
constexpr double kWidestBar = 48;

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks.
double TickStep(double span) {
  // Written as a negation so that NaN is caught too, before the logarithm.
  if (!(span > 0)) return 1;
  const double raw = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  // Reached when raw is above 5 * power: a span of 37 gives raw 7.4 and power 1, so the step is
  // 10.
  return 10 * power;
}

int Decimals(double step) {
  // Enough digits to tell ticks apart: 0.05 gives ceil(1.30) = 2. The 1e-9 keeps a rounding error
  // in the logarithm of 0.1 from adding a second digit; six is the cap.
  return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

}  // namespace

std::string sSvg_Chart(const SvgChart& chart) {
  const double w = chart.Width, h = chart.Height;
  const double plot_w = w - kLeft - kRight, plot_h = h - kTop - kBottom;
  double lo = chart.YMin, hi = chart.YMax;
  // A fixed range is used as given, with no padding, so YMin and YMax must differ: y_of divides by
  // their difference.
  if (!chart.FixedRange) {
    // Bars grow from zero, so their range starts there; otherwise the infinities let the first
    // finite value set both ends.
    lo = chart.Bars ? 0 : INFINITY;
    hi = chart.Bars ? 0 : -INFINITY;
    for (double v : chart.Values)
      if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    for (const SvgRule& r : chart.Rules)
      if (std::isfinite(r.Value)) lo = std::min(lo, r.Value), hi = std::max(hi, r.Value);
    for (const SvgLine& l : chart.Lines)
      for (double v : l.Values)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    // Still infinite means there was no finite value, rule or line; the chart is then drawn empty
    // over 0 to 1.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
    // Keeps tiny variations from filling the height: with MinSpan 1, values from 4.9 to 5.1 are
    // shown over 4.5 to 5.5 before padding.
    if (hi - lo < chart.MinSpan) {
      const double middle = (hi + lo) / 2;
      lo = middle - chart.MinSpan / 2;
      hi = middle + chart.MinSpan / 2;
    }
    // Equal values with no MinSpan would leave a zero span and a division by zero in y_of.
    if (hi - lo <= 0) hi = lo + 1;
    const double pad = (hi - lo) * 0.08;
    // Bars without negative values keep zero exactly on the bottom axis: 0 to 100 becomes 0 to
    // 108.
    if (!chart.Bars || lo < 0) lo -= pad;
    hi += pad;
  }
  // Counts are whole, so their ticks never come closer than 1: a span of 2 would otherwise give
  // 0.5.
  const double step = chart.Counts ? std::max(1.0, TickStep(hi - lo)) : TickStep(hi - lo);
  // At least one slot, so the division below holds without categories.
  const size_t n = std::max<size_t>(chart.Categories.size(), 1);
  const double slot = plot_w / static_cast<double>(n);
  // A whole number lands in the middle of its slot; i - 0.5 and i + 0.5 are the slot's edges,
  // which the stepped lines use.
  auto x_of = [&](double category) { return kLeft + slot * (category + 0.5); };
  // SVG's y grows downwards, hence the 1 - ...: hi maps to kTop and lo to kTop + plot_h.
  auto y_of = [&](double v) { return kTop + plot_h * (1 - (v - lo) / (hi - lo)); };

  std::string s = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(w) + " " +
                  Num(h) + "\" role=\"img\" aria-label=\"" + sHtml(chart.Title) + "\">";
  s += "<title>" + sHtml(chart.Title) + "</title>";
  s += "<text class=\"chart-title\" x=\"" + Num(w / 2) + "\" y=\"16\" text-anchor=\"middle\">" +
       sHtml(chart.Title) + "</text>";
  // Value axis: ticks, grid lines and the axis's name.
  for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-6; t += step) {
    // t starts at the first multiple of step not below lo: lo 3.2 with step 2 starts at 4. The
    // small allowance in the loop's bound keeps a last tick that repeated adding has pushed just
    // past hi.
    const double y = y_of(t);
    s += "<line class=\"grid\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + plot_w) + "\" y1=\"" + Num(y) +
         "\" y2=\"" + Num(y) + "\"/>";
    // A tiny remainder left by adding steps is written as exactly 0.
    s += "<text class=\"tick\" x=\"" + Num(kLeft - 4) + "\" y=\"" + Num(y + 4) + "\" text-anchor=\"end\">" +
         sNumber(std::fabs(t) < step * 1e-6 ? 0 : t, Decimals(step)) + "</text>";
  }
  s += "<text class=\"axis-name\" transform=\"translate(14 " + Num(kTop + plot_h / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">" + sHtml(chart.YLabel) + "</text>";
  s += "<text class=\"axis-name\" x=\"" + Num(kLeft + plot_w / 2) + "\" y=\"" + Num(h - 6) +
       "\" text-anchor=\"middle\">" + sHtml(chart.XLabel) + "</text>";
  s += "<line class=\"axis\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft) + "\" y1=\"" + Num(kTop) +
       "\" y2=\"" + Num(kTop + plot_h) + "\"/>";
  s += "<line class=\"axis\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + plot_w) + "\" y1=\"" +
       Num(kTop + plot_h) + "\" y2=\"" + Num(kTop + plot_h) + "\"/>";
  // Category labels: as many as fit.
  const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(n * 38.0 / plot_w)));
  // Each label is allowed 38 units: 60 categories over 720 units give ceil(3.17) = 4, so every
  // fourth is labelled.
  for (size_t i = 0; i < chart.Categories.size(); i += every)
    s += "<text class=\"tick\" x=\"" + Num(x_of(static_cast<double>(i))) + "\" y=\"" +
         Num(kTop + plot_h + 14) + "\" text-anchor=\"middle\">" + sHtml(chart.Categories[i]) + "</text>";
  // The values.
  const double base = y_of(std::clamp(0.0, lo, hi));
  std::string points;
  for (size_t i = 0; i < chart.Values.size() && i < n; ++i) {
    const double v = chart.Values[i];
    // A gap draws no point, but the polyline still joins the points on either side of it.
    if (!std::isfinite(v)) continue;
    const double x = x_of(static_cast<double>(i)), y = y_of(v);
    const std::string tip = "<title>" + sHtml(i < chart.Categories.size() ? chart.Categories[i] : "") + ": " +
                            sNumber(v, 3) + "</title>";
    if (chart.Bars) {
      // Three quarters of the slot, within limits: a slot of 40 gives 30, a slot of 100 gives 48.
      const double bw = std::clamp(slot * 0.75, 1.0, kWidestBar);
      // A rect needs its upper edge and a height that is not negative, so a value below zero hangs
      // down from base.
      s += "<rect class=\"bar\" x=\"" + Num(x - bw / 2) + "\" y=\"" + Num(std::min(y, base)) + "\" width=\"" +
           Num(bw) + "\" height=\"" + Num(std::fabs(base - y)) + "\">" + tip + "</rect>";
    } else {
      points += Num(x) + "," + Num(y) + " ";
      s += "<circle class=\"point\" cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"3\">" + tip + "</circle>";
    }
  }
  // For bars points stays empty, so no polyline is added.
  if (!points.empty()) s += "<polyline class=\"line\" points=\"" + points + "\"/>";
  for (const SvgLine& l : chart.Lines) {
    std::string path;
    double last_x = 0, last_y = 0;
    bool any = false;
    for (size_t i = 0; i < l.Values.size() && i < n; ++i) {
      if (!std::isfinite(l.Values[i])) continue;
      // A step per category, so a day's own limit spans that day.
      const double x0 = x_of(static_cast<double>(i) - 0.5), x1 = x_of(static_cast<double>(i) + 0.5);
      const double y = y_of(std::clamp(l.Values[i], lo, hi));
      // One category's right edge is the next one's left edge, so a changed limit shows as a
      // vertical step: "M x0 y L x1 y" and then " L x1 y2 L x2 y2".
      path += std::string(any ? " L" : "M") + Num(x0) + " " + Num(y) + " L" + Num(x1) + " " + Num(y);
      last_x = x1, last_y = y, any = true;
    }
    // Without a finite value there is no path, and no place for a label either.
    if (!any) continue;
    s += "<path class=\"rule " + sHtml(l.Class) + "\" d=\"" + path + "\" fill=\"none\"/>";
    s += "<text class=\"rule-label " + sHtml(l.Class) + "\" x=\"" + Num(last_x - 2) + "\" y=\"" +
         Num(last_y - 3) + "\" text-anchor=\"end\">" + sHtml(l.Label) + "</text>";
  }
  for (const SvgRule& r : chart.Rules) {
    // Matters for a fixed range only, since the computed one takes in every finite rule. An
    // outlying rule is dropped, whereas a stepped line is held at the edge.
    if (!std::isfinite(r.Value) || r.Value < lo || r.Value > hi) continue;
    const double y = y_of(r.Value);
    s += "<line class=\"rule " + sHtml(r.Class) + "\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + plot_w) +
         "\" y1=\"" + Num(y) + "\" y2=\"" + Num(y) + "\"/>";
    s += "<text class=\"rule-label " + sHtml(r.Class) + "\" x=\"" + Num(kLeft + plot_w - 2) + "\" y=\"" +
         Num(y - 3) + "\" text-anchor=\"end\">" + sHtml(r.Label) + "</text>";
  }
  for (const SvgRule& m : chart.Marks) {
    if (!std::isfinite(m.Value)) continue;
    // A mark's Value is a position among the categories, not a reading: 2.5 is the border between
    // the categories with indexes 2 and 3. Positions beyond the plot are held at its edge.
    const double x = std::clamp(x_of(m.Value), kLeft, kLeft + plot_w);
    s += "<line class=\"rule " + sHtml(m.Class) + "\" x1=\"" + Num(x) + "\" x2=\"" + Num(x) + "\" y1=\"" +
         Num(kTop) + "\" y2=\"" + Num(kTop + plot_h) + "\"/>";
    s += "<text class=\"rule-label " + sHtml(m.Class) + "\" x=\"" + Num(x + 3) + "\" y=\"" + Num(kTop + 10) +
         "\">" + sHtml(m.Label) + "</text>";
  }
  s += "</svg>";
  return s;
}
