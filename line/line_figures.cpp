/*
 * Turns the archive's grouped counts and sums into yields per day, station and operator, and into
 * statistics for each channel. LineFiguresOf and LineChannelsOf do not depend on each other but
 * pick entries through the same SpanFilter. Each resets its output before asking the archive and
 * returns at the first failure, so after false the output may be half filled and only error has
 * meaning.
 */
#include "line/line_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "records/archive_record.h"
#include "spc/capability.h"
#include "spc/control_limits.h"
#include "spc/moments.h"
#include "spc/tolerance_bins.h"

namespace {

constexpr int kChannels = 32;

// The length check demands padded fields, so "2024-2-3" is refused, and %c must find nothing after
// the day for the result to stay 3. "2024-02-30" scans as three numbers and is stopped by ok().
// day is written only on success.
bool DayOf(const std::string& text, std::chrono::sys_days& day) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return false;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  if (!date.ok()) return false;
  day = std::chrono::sys_days{date};
  return true;
}

std::string DayText(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

ArchiveFilter SpanFilter(const LineSpan& span) {
  ArchiveFilter filter;
  filter.Since = span.Since;
  filter.Until = span.Until;
  filter.Station = span.Station;
  return filter;
}

// Counts has one slot for each bin from first to kToleranceBinLast inclusive, hence the + 1, and a
// bin lands at its number less first. Bins outside that range go to Below or Above, so no count is
// dropped.
LineHistogram HistogramOf(const std::vector<ArchiveChannelBin>& bins, int channel, int quantity) {
  LineHistogram h;
  const bool error = quantity == kArchiveErrorQuantity;
  const int first = error ? kToleranceBinFirst : 0;  // a spread is never below zero
  h.First = ToleranceBinEdge(first);
  h.Width = kToleranceBinWidth;
  h.Counts.assign(static_cast<size_t>(kToleranceBinLast - first + 1), 0);
  h.Tolerance = error ? std::vector<double>{-1.0, 1.0} : std::vector<double>{1.0};
  for (const ArchiveChannelBin& b : bins) {
    if (b.Channel != channel || b.Quantity != quantity) continue;
    if (b.Bin < first)
      h.Below += b.Count;
    else if (b.Bin > kToleranceBinLast)
      h.Above += b.Count;
    else
      h.Counts[static_cast<size_t>(b.Bin - first)] += b.Count;
  }
  return h;
}

}  // namespace

// Tested from the top down, so a lower edge belongs to its band: 1.33 is Capable, 1.32 and 1.0 are
// Marginal, 0.99 is Incapable. A NaN fails both tests and ends as Incapable.
LineCpkBand LineCpkBandOf(double cpk) {
  if (cpk >= 1.33) return LineCpkBand::Capable;
  if (cpk >= 1.0) return LineCpkBand::Marginal;
  return LineCpkBand::Incapable;
}

bool LineFiguresOf(Archive& archive, const LineSpan& span, LineFigures& figures, std::string& error) {
  figures = LineFigures{};
  std::chrono::sys_days since{}, until{};
  if (!DayOf(span.Since, since) || !DayOf(span.Until, until) || until < since) {
    error = "Неверный период: " + span.Since + " — " + span.Until;
    return false;
  }
  const ArchiveFilter filter = SpanFilter(span);
  const ArchiveCounted counted = Archive_Counted();
  figures.Total = archive.Figures(filter, counted, error);
  if (!error.empty()) return false;
  ArchiveGroups groups;
  if (!archive.GroupFigures(filter, counted, groups, error)) return false;
  // A merge of two ascending lists: padded day names sort as dates do, so kept only moves forward,
  // which relies on groups.Days coming in day order. With groups for the 1st and 3rd of a month,
  // the 2nd gets empty figures.
  auto kept = groups.Days.begin();
  for (std::chrono::sys_days day = since; day <= until; day += std::chrono::days{1}) {
    const std::string name = DayText(day);
    while (kept != groups.Days.end() && kept->Name < name) ++kept;
    const bool any = kept != groups.Days.end() && kept->Name == name;
    // Only Figures is moved out; Name stays intact for the comparison that steps past this group
    // on the next day.
    figures.Days.push_back({name, any ? std::move(kept->Figures) : ArchiveFigures{}});
  }
  figures.Stations = std::move(groups.Stations);
  figures.Operators = std::move(groups.Operators);
  figures.Latest = archive.Latest(span.Station, error);
  if (!error.empty()) return false;
  return true;
}

bool LineChannelsOf(Archive& archive, const LineSpan& span, std::vector<LineChannelFigures>& channels,
                    std::string& error) {
  channels.assign(kChannels, LineChannelFigures{});
  ArchiveChannelSums sums;
  if (!archive.ChannelSums(SpanFilter(span), sums, error)) return false;
  for (int channel = 0; channel < kChannels; ++channel) {
    LineChannelFigures& c = channels[static_cast<size_t>(channel)];
    c.Channel = channel;
    Moments error_volts, error_units, spread_volts, spread_units;
    std::vector<Moments> days;
    for (const ArchiveChannelDay& d : sums.Days) {
      if (d.Channel != channel || d.Count == 0) continue;
      const Moments day{d.Count, d.ErrorSum, d.ErrorSquares};
      error_volts += day;
      error_units += Moments{d.Count, d.ErrorUnitsSum, d.ErrorUnitsSquares};
      spread_volts += Moments{d.Count, d.SpreadSum, d.SpreadSquares};
      spread_units += Moments{d.Count, d.SpreadUnitsSum, d.SpreadUnitsSquares};
      // Pushed in step with Chart, so that chart.Points[i] below belongs to Chart[i]; a day
      // skipped above is missing from both.
      days.push_back(day);
      c.Chart.push_back({d.Day, d.Count, day.Mean(), false, 0, 0});
    }
    c.Count = error_volts.Count;
    c.ErrorMean = error_volts.Mean();
    c.ErrorSigma = error_volts.Sigma();
    c.SpreadMean = spread_volts.Mean();
    c.SpreadSigma = spread_volts.Sigma();
    c.ErrorHistogram = HistogramOf(sums.Bins, channel, kArchiveErrorQuantity);
    c.SpreadHistogram = HistogramOf(sums.Bins, channel, kArchiveSpreadQuantity);
    c.CpkKnown = CapabilityIndex(error_units, -1.0, 1.0, c.Cpk);
    c.SpreadCpuKnown = UpperCapabilityIndex(spread_units, 1.0, c.SpreadCpu);
    const ControlChart chart = XBarChart(days);
    c.Centre = chart.Centre;
    for (size_t i = 0; i < c.Chart.size(); ++i) {
      c.Chart[i].LimitsKnown = chart.Points[i].LimitsKnown;
      c.Chart[i].Lower = chart.Points[i].Lower;
      c.Chart[i].Upper = chart.Points[i].Upper;
    }
  }
  return true;
}
