// Журнал: the entries with the journal window's filters, a page of them by key, the CSV link.
#include "line_view/html_text.h"
#include "line_view/page_frame.h"
#include "line_view/pages.h"
#include "records/record_text.h"
#include "records/verdict.h"

namespace {

// The label and name go into the markup as they are, so they must be literals from the code; only
// the value, which comes from the query, is escaped.
std::string TextInput(const char* label, const char* name, const std::string& value) {
  return std::string("<label>") + label + " <input type=\"text\" name=\"" + name + "\" maxlength=\"" +
         std::to_string(kQueryTextLimit) + "\" value=\"" + sHtml(value) + "\"></label>";
}

// A page is found from the entry at the edge of the shown one, not by a page number, so entries
// filed meanwhile do not shift it. The filter's pairs go along, or the next page would come from a
// different list.
std::string PageLink(const char* caption, const char* rel, const ArchiveFilter& filter,
                     const ArchiveEntry& at, const char* side) {
  QueryPairs pairs = Journal_Filter_Pairs(filter);
  pairs.push_back({"time", at.Time});
  pairs.push_back({"id", std::to_string(at.Id)});
  pairs.push_back({"side", side});
  return std::string("<a rel=\"") + rel + "\" href=\"" + sHtml("/journal" + sQuery_String(pairs)) + "\">" +
         caption + "</a>";
}

}  // namespace

// The form is closed before live-part opens, so replacing that part leaves the filter fields
// alone.
std::string sJournal_Main_Html(const JournalData& d) {
  const ArchiveFilter& f = d.Query.Filter;
  std::string s = "<form class=\"filters\" method=\"get\" action=\"/journal\">";
  s += TextInput("Заводской номер", "serial", f.SerialPart) + TextInput("Оператор", "operator", f.Operator) +
       TextInput("Станция", "station", f.Station);
  s += "<label>Итог <select name=\"verdict\"><option value=\"\">все</option>";
  // These options have no value attribute, so the browser submits their text, and that same text
  // is compared with the filter to keep the choice selected.
  for (const char* verdict : VERDICT_TEXTS)
    s +=
        "<option" + std::string(f.Verdict == verdict ? " selected" : "") + ">" + sHtml(verdict) + "</option>";
  s += "</select></label>";
  s += "<label>С <input type=\"date\" name=\"since\" value=\"" + sHtml(f.Since) + "\"></label>";
  s += "<label>по <input type=\"date\" name=\"until\" value=\"" + sHtml(f.Until) + "\"></label>";
  s += "<button type=\"submit\">Найти</button><a class=\"button\" href=\"/journal\">Сбросить</a>";
  // Carries the filter that is applied now and no place in the journal, because JournalCsv refuses
  // a query with a key.
  s += "<a class=\"button\" id=\"csv\" href=\"" +
       sHtml("/journal.csv" + sQuery_String(Journal_Filter_Pairs(f))) +
       "\">Выгрузить CSV</a></form><div id=\"live-part\">";

  s += "<div class=\"scroll\"><table id=\"entries\"><thead><tr><th class=\"num\">Запись</th><th>Дата и "
       "время</th><th>Заводской номер</th>"
       "<th>Оператор</th><th>Станция</th><th>Плата</th><th>Итог</th><th>Причины</th><th>Повтор записи</th>"
       "</tr></thead><tbody>";
  for (const ArchiveEntry& e : d.Entries) {
    // RefersTo of zero means that the entry repeats no other, and its cell stays empty.
    s += "<tr data-id=\"" + std::to_string(e.Id) + "\"><td class=\"num\">" + std::to_string(e.Id) +
         "</td><td>" + sTime_Html(e.Time) + "</td><td>" + sBoard_Link_Html(e.Serial) + "</td><td>" +
         sHtml(e.Operator) + "</td><td>" + sHtml(e.Station) + "</td><td>" + sHtml(e.Board) + "</td><td>" +
         sVerdict_Html(e.Verdict) + "</td><td>" + sHtml(sJoined(e.Reasons, " ")) + "</td><td class=\"num\">" +
         (e.RefersTo ? std::to_string(e.RefersTo) : std::string()) + "</td></tr>";
  }
  // The colspan must follow the number of head cells above, nine now.
  if (d.Entries.empty()) s += "<tr><td colspan=\"9\">Записей нет.</td></tr>";
  s += "</tbody></table></div><nav class=\"pager\">";
  // Entries run newest first, so the front one leads to newer pages and the back one to older. The
  // emptiness test guards front() and back(), which are undefined on an empty vector: a page
  // reached by a key can have HasNewer set and still hold no entries.
  if (!d.Entries.empty() && d.HasNewer) {
    s += PageLink("← Новее", "prev", f, d.Entries.front(), "newer");
  }
  // Has no key, so it leads to the start of the filtered list even from an empty page.
  s += "<a href=\"" + sHtml("/journal" + sQuery_String(Journal_Filter_Pairs(f))) + "\">Самые новые</a>";
  if (!d.Entries.empty() && d.HasOlder) s += PageLink("Старее →", "next", f, d.Entries.back(), "older");
  s += "</nav></div>";
  return s;
}
