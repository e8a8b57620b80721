// Text placed into the view's pages and links: every text from the archive or the address bar
// passes through one of these before it reaches HTML.
#pragma once

#include <string>
#include <utility>
#include <vector>

// & < > " ' as entities: safe in an element's text and in a quoted attribute.
std::string sHtml(const std::string& text);
// A query value percent-encoded (every byte but letters, digits and -._~).
std::string sUrl_Value(const std::string& text);
// "?a=1&b=2" from the pairs whose value is not empty ("" when none), encoded, for an href (pass
// the result through sHtml when it goes into an attribute).
std::string sQuery_String(const std::vector<std::pair<std::string, std::string>>& pairs);
// A number with the given decimals and a decimal comma, as the station's windows show numbers.
std::string sNumber(double value, int decimals);
