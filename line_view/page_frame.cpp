/*
 * Builds the HTML shell around a page's main part, and the small pieces the pages put inside it.
 * Plain text such as titles, notices, verdicts and serials is escaped here with sHtml, while
 * main_html is inserted as it is and must arrive escaped. The functions keep no state; sAgo takes
 * the present time from its caller.
 */
#include "line_view/page_frame.h"

#include "line_view/html_text.h"
#include "platform/archive/entry_codec.h"
#include "records/verdict.h"

namespace {

struct MenuItem {
  const char* Path;
  const char* Caption;
};
constexpr MenuItem kMenu[] = {{"/", "Линия"}, {"/channels", "Каналы"}, {"/journal", "Журнал"}};

}  // namespace

std::string sPage_Html(const std::string& title, const std::string& active_path, LivePage live,
                       const std::string& main_html) {
  // Goes into the body's data-live attribute; a page that is not live gets an empty one.
  const char* live_name = live == LivePage::Line ? "line" : live == LivePage::Journal ? "journal" : "";
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      sHtml(title) +
      " — линия Кивмар</title>"
      "<link rel=\"icon\" href=\"/static/kivmar-adc.svg\" type=\"image/svg+xml\">"
      "<link rel=\"stylesheet\" href=\"/static/line-view.css\">"
      "<script src=\"/static/line-view.js\" defer></script></head>"
      "<body data-live=\"" +
      std::string(live_name) + "\"><header><span class=\"brand\">Кивмар · линия</span><nav>";
  for (const MenuItem& item : kMenu) {
    // Only an exact match marks an item, so a path outside the menu, such as a board's, highlights
    // none.
    const bool active = active_path == item.Path;
    s += std::string("<a href=\"") + item.Path + "\"" +
         (active ? " class=\"active\" aria-current=\"page\"" : "") + ">" + item.Caption + "</a>";
  }
  s += "</nav><span id=\"live-state\" class=\"live-state\"></span></header><main id=\"main\">";
  s += "<h1>" + sHtml(title) + "</h1>" + main_html + "</main></body></html>\n";
  return s;
}

std::string sNotice_Html(const std::string& text) {
  return "<p class=\"notice\" role=\"alert\">" + sHtml(text) + "</p>";
}

std::string sVerdict_Html(const std::string& verdict) {
  // A verdict that is neither passed nor failed still shows its own text, under the neutral class.
  const char* kind = verdict == VERDICT_PASSED ? "good" : verdict == VERDICT_FAILED ? "bad" : "other";
  return std::string("<span class=\"verdict ") + kind + "\">" + sHtml(verdict) + "</span>";
}

std::string sBoard_Link_Html(const std::string& serial) {
  // The whole address is escaped for the attribute after the query is built; the visible serial is
  // escaped separately.
  return "<a href=\"" + sHtml("/board" + sQuery_String({{"serial", serial}})) + "\">" + sHtml(serial) +
         "</a>";
}

std::string sPercent(double percent) {
  return sNumber(percent, 1) + " %";
}

std::string sTime_Html(const std::string& entry_time) {
  // Nineteen characters reach the seconds: "2026-12-16T11:53:49.120" is cut to
  // "2026-12-16T11:53:49". Shorter text stays whole, and the size test below keeps index 10 in
  // bounds.
  std::string shown = entry_time.substr(0, 19);
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  return "<time datetime=\"" + sHtml(entry_time) + "\">" + sHtml(shown) + "</time>";
}

std::string sAgo(const std::string& entry_time, int64_t now_seconds) {
  int64_t at = 0;
  // A time that cannot be read gives empty text rather than a wrong age.
  if (!ArchiveTimeSeconds(entry_time, at)) return "";
  const int64_t ago = now_seconds - at;
  // An entry stamped by a clock ahead of this one gives a negative age.
  if (ago < 0) return "только что";
  if (ago < 60) return std::to_string(ago) + " с назад";
  if (ago < 3600) return std::to_string(ago / 60) + " мин назад";
  // 7500 seconds give 7500 / 3600 = 2 hours, and the remaining 300 / 60 = 5 minutes.
  if (ago < 86400) return std::to_string(ago / 3600) + " ч " + std::to_string(ago % 3600 / 60) + " мин назад";
  return std::to_string(ago / 86400) + " дн назад";
}
