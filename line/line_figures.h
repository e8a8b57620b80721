// The line's figures over a span of days, as the line's view shows them: yield per day, per
// station and per operator, each station's latest entry, the failing channels and tolerances, and
// each channel's statistics (distribution of its error and of its largest spread against the
// tolerances, capability, daily mean with control limits). All read from the archive's kept
// aggregates; nothing here reads an entry's document.
//
// Which entries count:
//  - yield and failures: as the journal counts them (ArchiveFigures): never a reprint, only the
//    two verdicts of a real board, "ГОДЕН" and "НЕ ГОДЕН" (a simulated run is "ИМИТАЦИЯ");
//  - channel statistics: every test of a real board with one of those verdicts, first tests and
//    retests alike (each is a measurement the fixture made; a board tested again is measured
//    again), never a reprint (the same measurement printed again), never a simulated run, never
//    a run in offset-zero mode (its expected voltages are zero and its own tolerance judges it);
//    of each such test, the channels measured and judged ("Стоп (допуска)" ticked) while both
//    spread tolerances are above zero.
//
// The figures of one channel of one test:
//   error  e = Uсчит.ср. − Uрасч. (volts);             its tolerance T_e = "Допуск Uразбр. ср."
//   spread s = Uразбр. макс. (volts, never below 0);   its tolerance T_s = "Допуск Uразбр. макс"
// The average read voltage can lie no farther from the expected one than the average spread, so
// |e| ≤ T_e holds for every test that passes the average-spread tolerance: ±T_e is the error's
// tolerance. The histograms and capabilities are in units of each test's own tolerance
// (u = e / T_e, v = s / T_s), so tests judged against different tolerances add up, and the
// tolerance is drawn at ±1 (error) and at 1 (spread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/archive.h"

// Local days "YYYY-MM-DD", inclusive, of the entries' own Time; an empty Station means every
// station.
struct LineSpan {
  std::string Since, Until, Station;
};

// A day's, a station's or an operator's figures, as the archive groups them.
using LineGroupFigures = ArchiveGroupFigures;

struct LineFigures {
  ArchiveFigures Total;                     // over the whole span
  std::vector<LineGroupFigures> Days;       // every day of the span, oldest first (empty days too)
  std::vector<LineGroupFigures> Stations;   // stations with an entry in the span, by name
  std::vector<LineGroupFigures> Operators;  // operators with an entry in the span, by name
  // Each station's newest entry in the whole archive (whatever the span, counted or not), newest
  // first; Document is left empty.
  std::vector<ArchiveEntry> Latest;
};

// A histogram in units of the tolerance: bin i covers [First + i·Width, First + (i+1)·Width);
// Below counts what lies under First, Above what lies at or over the last bin's end.
struct LineHistogram {
  double First = 0, Width = 0;
  std::vector<int64_t> Counts;
  int64_t Below = 0, Above = 0;
  std::vector<double> Tolerance;  // where the tolerance lies, in the same units: {-1, 1} or {1}
};

// One day of a channel's control chart: the day's mean error (volts) against the span's centre
// line and this day's limits.
struct LineChartDay {
  std::string Day;
  int64_t Count = 0;
  double Mean = 0;
  bool LimitsKnown = false;  // false while the span gives no within-day spread (σ)
  double Lower = 0, Upper = 0;
};

// One channel over the span. Formulas (n tests, x̄ mean, s sample standard deviation with n − 1):
//   ErrorMean, ErrorSigma: x̄ and s of e in volts; SpreadMean, SpreadSigma likewise of s;
//   Cpk = min(1 − ū, ū + 1) / (3·s_u), ū and s_u of u = e / T_e (USL = +1, LSL = −1);
//   SpreadCpu = (1 − v̄) / (3·s_v), v = s / T_s (one-sided: a spread has only an upper limit);
//   control chart: an X̄ chart of the daily mean error with subgroups of unequal size: centre
//   x̄ of the span, σ the pooled within-day standard deviation
//   √(Σ_d (n_d − 1)·s_d² / Σ_d (n_d − 1)), day d's limits x̄ ± 3·σ / √n_d.
// A capability needs n ≥ 2 and s > 0 (CpkKnown false otherwise).
struct LineChannelFigures {
  int Channel = 0;
  int64_t Count = 0;
  double ErrorMean = 0, ErrorSigma = 0;    // volts
  double SpreadMean = 0, SpreadSigma = 0;  // volts
  LineHistogram ErrorHistogram, SpreadHistogram;
  bool CpkKnown = false;
  double Cpk = 0;
  bool SpreadCpuKnown = false;
  double SpreadCpu = 0;
  double Centre = 0;                // the control chart's centre line, volts (= ErrorMean)
  std::vector<LineChartDay> Chart;  // days of the span with a test of this channel, oldest first
};

// The Cpk colour bands the page uses: ≥ 1.33 capable, 1.0 to 1.33 marginal, below 1.0 not.
enum class LineCpkBand { Capable, Marginal, Incapable };

// The figures of the Линия page; false with the archive's reason in error.
bool LineFiguresOf(Archive& archive, const LineSpan& span, LineFigures& figures, std::string& error);

// The 32 channels (0..31, every one present, Count 0 when nothing counted); false with the
// archive's reason in error.
bool LineChannelsOf(Archive& archive, const LineSpan& span, std::vector<LineChannelFigures>& channels,
                    std::string& error);

LineCpkBand LineCpkBandOf(double cpk);
