// The pages' main parts, built from what line_data.h read: every archive text escaped here.
#pragma once

#include <string>

#include "line_view/line_data.h"

std::string sLine_Main_Html(const LineData& data);
std::string sJournal_Main_Html(const JournalData& data);
std::string sBoard_Main_Html(const BoardData& data);
std::string sChannels_Main_Html(const ChannelsData& data);
// The span's form, for the pages over a span.
std::string sSpan_Form_Html(const std::string& action, const SpanQuery& span);
