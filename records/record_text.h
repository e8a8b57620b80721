// Texts the records put together: lists joined, moments in local time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string sJoined(const std::vector<std::string>& items, const char* separator);

// A moment (seconds since 1970) in local time, by a strftime pattern.
std::string sLocal_Time_Format(std::int64_t seconds, const char* pattern);
