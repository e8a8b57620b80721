// The run's readings as CSV text: a header row and one row per stored cycle, with each
// channel's read voltage, code and spread. Spreadsheets take the UTF-8 of the Cyrillic headers
// from the byte-order mark that starts both CSV files.
#pragma once

#include <string>

#include "records/run_result.h"

extern const char* const CSV_BYTE_ORDER_MARK;

// The header: "Цикл", then for each channel "Uсчит.N", "Uсчит.цифр.N", "Uразбр.N".
std::string sRun_Csv_Header();
// The row of stored row i (cycle Series.First + i), ending with a line feed.
std::string sRun_Csv_Row(const RunResult& result, int i);
// A CSV text field: quoted when it holds a separator, a quote or a line break; one that begins
// with "=", "+", "-", "@", a tab or a carriage return is quoted with a "'" before it, so that a
// spreadsheet shows it as the text it is and never runs it as a formula. Numbers are written
// as they are, never through this.
std::string sCsv_Field(const std::string& text);
