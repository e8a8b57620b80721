/*
 * Joins text lists and formats local times for the record writers.
 */
#include "records/record_text.h"

#include <ctime>

std::string sJoined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
  return text;
}

std::string sLocal_Time_Format(std::int64_t seconds, const char* pattern) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime returns shared storage, so its result is copied; if it fails, the zeroed tm is
  // formatted.
  if (const std::tm* tm = std::localtime(&at)) local = *tm;
  char text[64];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  return std::string(text, std::strftime(text, sizeof text, pattern, &local));
}
