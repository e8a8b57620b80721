// Каналы: each channel's error and largest spread over the span against their tolerances, the
// capability of each, and the control chart of the daily mean error.
#include <cmath>
#include <cstdio>

#include "line_view/html_text.h"
#include "line_view/page_frame.h"
#include "line_view/pages.h"
#include "line_view/svg_chart.h"
#include "records/verdict.h"

namespace {

// LineCpkBandOf picks the band, and the band picks the cell's CSS class. An unknown index gets no
// class and stays uncoloured; a band other than Capable or Marginal counts as poor.
const char* BandClass(bool known, double index) {
  if (!known) return "";
  switch (LineCpkBandOf(index)) {
    case LineCpkBand::Capable:
      return "cpk-good";
    case LineCpkBand::Marginal:
      return "cpk-fair";
    default:
      return "cpk-poor";
  }
}

// One flag rules both colour and text, so an unknown index is a plain cell with a dash and its
// number is not read. The band is judged on the full index while the text keeps two decimals, so
// two values in different bands can print alike.
std::string IndexCell(bool known, double index) {
  return std::string("<td class=\"num ") + BandClass(known, index) + "\">" +
         (known ? sNumber(index, 2) : "—") + "</td>";
}

// Takes volts and prints millivolts: 0.00125 V with 3 decimals reads "1,250". A count of zero
// gives a dash, because a mean of no checks must not look like a measured zero.
std::string Millivolts(int64_t count, double volts, int decimals) {
  return count ? sNumber(volts * 1000.0, decimals) : "—";
}

std::string HistogramSvg(const std::string& title, const std::string& x_label, const LineHistogram& h) {
  SvgChart chart;
  chart.Title = title;
  chart.XLabel = x_label;
  chart.YLabel = "Проверок, шт.";
  chart.Counts = true;
  chart.Width = 380;
  chart.Height = 200;
  for (size_t i = 0; i < h.Counts.size(); ++i) {
    // A bar is labelled with the middle of its bin: with First = -2 and Width = 0.5, bin 0 covers
    // -2 to -1.5 and reads "-1,75".
    chart.Categories.push_back(sNumber(h.First + h.Width * (static_cast<double>(i) + 0.5), 2));
    chart.Values.push_back(static_cast<double>(h.Counts[i]));
  }
  // A mark stands in bar positions, where a whole number is a bar's middle, hence the half taken
  // off. With First = -2 and Width = 0.5, a tolerance of 1 gives 3 / 0.5 - 0.5 = 5.5, the edge
  // between bars 5 and 6.
  for (double t : h.Tolerance)
    chart.Marks.push_back({(t - h.First) / h.Width - 0.5, "допуск " + sNumber(t, 0), "tolerance"});
  return sSvg_Chart(chart);
}

std::string ControlSvg(const LineChannelFigures& c) {
  SvgChart chart;
  chart.Title = "Канал " + std::to_string(c.Channel) + ": средняя ошибка по дням";
  chart.XLabel = "День";
  chart.YLabel = "Ошибка, мВ";
  chart.Bars = false;
  chart.MinSpan = 0.1;  // mV: a tenth of a millivolt at least, about one code of the finest range
  chart.Width = 380;
  chart.Height = 200;
  // Both limit lines take one value per day in the same loop as Categories, so index i means the
  // same day in each of them.
  SvgLine upper{{}, "+3σ", "limit"}, lower{{}, "−3σ", "limit"};
  for (const LineChartDay& d : c.Chart) {
    // Day is cut by position: "2024-03-07" becomes "07.03". A text shorter than 8 characters would
    // make substr throw.
    chart.Categories.push_back(d.Day.substr(8, 2) + "." + d.Day.substr(5, 2));
    chart.Values.push_back(d.Mean * 1000.0);
    // A day without limits still takes its place as NAN; skipping it would shift the later limits
    // onto the wrong days.
    upper.Values.push_back(d.LimitsKnown ? d.Upper * 1000.0 : NAN);
    lower.Values.push_back(d.LimitsKnown ? d.Lower * 1000.0 : NAN);
  }
  chart.Lines = {upper, lower};
  // The centre is one value for the whole span, so it is a rule across the chart, while the limits
  // differ from day to day.
  chart.Rules.push_back({c.Centre * 1000.0, "среднее", "mean"});
  return sSvg_Chart(chart);
}

}  // namespace

// Puts together the span form, the explanation, the capability table and a grid of charts. Table
// and grid walk the same Channels list, so they keep the same order.
std::string sChannels_Main_Html(const ChannelsData& d) {
  std::string s = sSpan_Form_Html("/channels", d.Span);
  s += std::string("<p class=\"explain\">Считаются все проверки реальных плат с итогом «") + VERDICT_PASSED +
       "» или «" + VERDICT_FAILED +
       "», первые и "
       "повторные, — без повторов отчета, без имитации и без режима расчета смещений 0; у каждой проверки — "
       "каналы, "
       "измеренные и отмеченные в «Стоп (допуска)». Ошибка e = Uсчит.ср. − Uрасч.; ее допуск ±Tₑ — «Допуск "
       "Uразбр. ср.» проверки. Разброс s = Uразбр. макс.; его допуск Tₛ — «Допуск Uразбр. макс». Гистограммы "
       "— в "
       "долях допуска своей проверки (e / Tₑ и s / Tₛ), допуск — при ±1 и 1. Cpk = min(1 − ū, ū + 1) / "
       "(3·sᵤ) по "
       "u = e / Tₑ; Cpu разброса = (1 − v̄) / (3·sᵥ) по v = s / Tₛ (s — выборочное отклонение, n − 1). Цвет: "
       "≥ 1,33 — способен, 1,0–1,33 — на грани, &lt; 1,0 — не способен. Контрольная карта — X̄ по дням: центр "
       "— "
       "среднее ошибки за период, σ — объединенное внутридневное отклонение, пределы дня ± 3·σ / √n дня.</p>";
  s += "<div class=\"scroll\"><table id=\"capability\"><caption>Способность каналов за период " +
       sHtml(d.Span.Since) + " — " + sHtml(d.Span.Until) +
       "</caption><thead><tr><th>Канал</th><th class=\"num\">Проверок</th><th class=\"num\">Ошибка ср., "
       "мВ</th>"
       "<th class=\"num\">σ ошибки, мВ</th><th class=\"num\">Cpk</th><th class=\"num\">Разброс макс. ср., "
       "мВ</th>"
       "<th class=\"num\">σ разброса, мВ</th><th class=\"num\">Cpu разброса</th></tr></thead><tbody>";
  for (const LineChannelFigures& c : d.Channels) {
    s += "<tr data-channel=\"" + std::to_string(c.Channel) + "\"><td>Канал " + std::to_string(c.Channel) +
         "</td><td class=\"num\">" + std::to_string(c.Count) + "</td><td class=\"num\">" +
         Millivolts(c.Count, c.ErrorMean, 3) + "</td><td class=\"num\">" +
         Millivolts(c.Count, c.ErrorSigma, 3) + "</td>" + IndexCell(c.CpkKnown, c.Cpk) +
         "<td class=\"num\">" + Millivolts(c.Count, c.SpreadMean, 3) + "</td><td class=\"num\">" +
         Millivolts(c.Count, c.SpreadSigma, 3) + "</td>" + IndexCell(c.SpreadCpuKnown, c.SpreadCpu) + "</tr>";
  }
  s += "</tbody></table></div>";
  s += "<div class=\"channel-grid\">";
  for (const LineChannelFigures& c : d.Channels) {
    // A channel with no checks has no charts, but its row stays in the table above, with dashes
    // for the means and sigmas.
    if (c.Count == 0) continue;
    const std::string name = "Канал " + std::to_string(c.Channel);
    // Checks that fell outside the bins appear in no bar, so the caption gives their number. It
    // stays empty, and is left out, when there are none.
    std::string outside;
    if (c.ErrorHistogram.Below || c.ErrorHistogram.Above)
      outside = " Ошибка вне графика: ниже " + std::to_string(c.ErrorHistogram.Below) + ", выше " +
                std::to_string(c.ErrorHistogram.Above) + ".";
    if (c.SpreadHistogram.Above)
      outside += " Разброс выше графика: " + std::to_string(c.SpreadHistogram.Above) + ".";
    s += "<figure id=\"channel-" + std::to_string(c.Channel) + "\">" +
         HistogramSvg(name + ": ошибка", "Ошибка / допуск Uразбр. ср., доли", c.ErrorHistogram) +
         HistogramSvg(name + ": наибольший разброс", "Разброс / допуск Uразбр. макс., доли",
                      c.SpreadHistogram) +
         ControlSvg(c) + (outside.empty() ? "" : "<figcaption>" + sHtml(outside) + "</figcaption>") +
         "</figure>";
  }
  s += "</div>";
  return s;
}
