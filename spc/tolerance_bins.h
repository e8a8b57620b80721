// The bins of a figure in units of its tolerance (the figure divided by the tolerance it is
// judged by): width 0.1 from −2 to 2, so that the tolerance at ±1 lies on a bin's edge, with one
// bin for everything under −2 and one for everything from 2 up.
#pragma once

constexpr double kToleranceBinWidth = 0.1;
constexpr int kToleranceBinsPerUnit = 10;
constexpr int kToleranceBinFirst = -20;  // the bin [−2.0, −1.9)
constexpr int kToleranceBinLast = 19;    // the bin [1.9, 2.0)
constexpr int kToleranceBinBelow = kToleranceBinFirst - 1;
constexpr int kToleranceBinAbove = kToleranceBinLast + 1;

// floor(units · 10), limited to kToleranceBinBelow..kToleranceBinAbove; a figure that is no
// number falls above.
int ToleranceBin(double units);

// The lower edge of a bin inside the range, in units of the tolerance.
double ToleranceBinEdge(int bin);
