// The frame every page shares: the head (the view's own style sheet and script, nothing from
// elsewhere), the menu of pages, the page's main part, and the live marker the script reads.
#pragma once

#include <string>

#include "platform/archive/archive.h"

enum class LivePage { None, Line, Journal };

// main_html is the page's own HTML, already escaped where it holds archive text.
std::string sPage_Html(const std::string& title, const std::string& active_path, LivePage live,
                       const std::string& main_html);
// A notice inside a page's main part: a refused query, an archive that did not answer.
std::string sNotice_Html(const std::string& text);

// Shared pieces of the pages.
std::string sVerdict_Html(const std::string& verdict);
std::string sBoard_Link_Html(const std::string& serial);
std::string sPercent(double percent);
// An entry's time as the line reads it, "2026-12-16 11:53:49", the whole text kept for machines.
std::string sTime_Html(const std::string& entry_time);
// "5 мин назад" from an entry's time and the clock, in seconds since 1970.
std::string sAgo(const std::string& entry_time, int64_t now_seconds);
