// Each channel's figures of one entry, kept by the archive as sums per day, station and channel
// (never one row per entry), so that a span's statistics are read from a few thousand rows
// however many entries the line has filed. The caller says which channels of which entries count
// and which bins their figures fall in; the archive only adds them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One channel of one entry: its error and largest spread in volts, the same in units of the
// tolerances they are judged by, and the bins of those units. The archive keeps the figures of
// an entry that refers to no earlier one (a reprint adds nothing).
struct ArchiveChannelFigure {
  int Channel = 0;
  double Error = 0, ErrorUnits = 0;
  double Spread = 0, SpreadUnits = 0;
  int ErrorBin = 0, SpreadBin = 0;
};

// The kept sums of one day and channel over the stations asked for.
struct ArchiveChannelDay {
  std::string Day;  // "YYYY-MM-DD"
  int Channel = 0;
  int64_t Count = 0;
  double ErrorSum = 0, ErrorSquares = 0, ErrorUnitsSum = 0, ErrorUnitsSquares = 0;
  double SpreadSum = 0, SpreadSquares = 0, SpreadUnitsSum = 0, SpreadUnitsSquares = 0;
};

// The kept bin counts of one channel over a span: quantity 0 the error, 1 the spread.
struct ArchiveChannelBin {
  int Channel = 0, Quantity = 0, Bin = 0;
  int64_t Count = 0;
};
constexpr int kArchiveErrorQuantity = 0;
constexpr int kArchiveSpreadQuantity = 1;

// What the kept sums answer for a span: per day and channel, and the bins over the whole span.
struct ArchiveChannelSums {
  std::vector<ArchiveChannelDay> Days;  // by day, then channel; only days and channels with a count
  std::vector<ArchiveChannelBin> Bins;  // by channel, quantity, bin; only bins with a count
};
