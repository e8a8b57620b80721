// Names of the record files: the run's data and the report, stamped with the moment.
#pragma once

#include <ctime>
#include <string>

// "run-YYYYMMDD-HHMMSS.csv" in the folder.
std::string sRun_File_Path(const std::string& folder, const std::tm& at);
// "report-YYYYMMDD-HHMMSS.pdf" in the folder.
std::string sReport_File_Path(const std::string& folder, const std::tm& at);
// "ДД.ММ.ГГГГ ЧЧ:ММ:СС", as the report prints it.
std::string sRecord_Date_Time(const std::tm& at);
