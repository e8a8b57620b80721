// The run's readings as CSV text: a header row and one row per stored cycle, 0 to ReadIndex,
// with each channel's read voltage, code and spread.
#pragma once

#include <string>

// How many cycle rows the run has: ReadIndex + 1.
int iRun_Csv_Row_Count();
// The header: "Цикл", then for each channel "UсчитN", "Uсчит.цифр.N", "UразбрN".
std::string sRun_Csv_Header();
// The row of one stored cycle, ending with a line feed.
std::string sRun_Csv_Row(int cycle);
