// Плата: one serial's whole history, each entry's verdict and reasons, its report as PDF drawn
// again from the archived result, and the result's JSON.
#include "line_view/html_text.h"
#include "line_view/page_frame.h"
#include "line_view/pages.h"

// Builds the page body as one string: the search form filled with the current serial, the count,
// then the table, one row per entry in the order given. Text fields pass through sHtml, in the
// value attribute too, because a quote or angle bracket in them would break the markup; numbers
// are inserted bare.
std::string sBoard_Main_Html(const BoardData& d) {
  std::string s =
      "<form class=\"filters\" method=\"get\" action=\"/board\"><label>Заводской номер <input "
      "type=\"text\" name=\"serial\" required maxlength=\"" +
      std::to_string(kQueryTextLimit) + "\" value=\"" + sHtml(d.Serial) +
      "\"></label><button type=\"submit\">Показать</button></form>";
  // The count is of the entries handed in, so when Cut is set it tells how many are shown, not how
  // many the archive holds.
  s += "<p>Заводской номер: <strong id=\"serial\">" + sHtml(d.Serial) +
       "</strong>, записей: <span id=\"count\">" + std::to_string(d.Entries.size()) + "</span>" +
       (d.Cut ? " (показаны последние)" : "") + ".</p>";
  s += "<div class=\"scroll\"><table id=\"history\"><thead><tr><th class=\"num\">Запись</th><th>Дата и "
       "время</th><th>Оператор</th>"
       "<th>Станция</th><th>Плата</th><th>Итог</th><th>По "
       "цифрам</th><th>Причины</th><th>Отчет</th></tr></thead><tbody>";
  for (const ArchiveEntry& e : d.Entries) {
    std::string reasons;
    for (const std::string& r : e.Reasons) reasons += "<li>" + sHtml(r) + "</li>";
    const std::string id = std::to_string(e.Id);
    // A nonzero RefersTo marks the row as a repeat of that entry.
    s += "<tr data-id=\"" + id + "\"><td class=\"num\">" + id + "</td><td>" + sTime_Html(e.Time) +
         "</td><td>" + sHtml(e.Operator) + "</td><td>" + sHtml(e.Station) + "</td><td>" + sHtml(e.Board) +
         "</td><td>" + sVerdict_Html(e.Verdict) +
         (e.RefersTo ? " <small>повтор записи " + std::to_string(e.RefersTo) + "</small>" : "") +
         "</td><td>" + sHtml(e.Judgement) + "</td><td>" +
         (reasons.empty() ? "" : "<ul>" + reasons + "</ul>") + "</td><td><a class=\"pdf\" href=\"/entry/" +
         id + ".pdf\">PDF</a> <a class=\"json\" href=\"/entry/" + id + ".json\">JSON</a></td></tr>";
  }
  // colspan must match the nine header columns, as must the cells of each row above.
  if (d.Entries.empty()) s += "<tr><td colspan=\"9\">Записей этой платы нет.</td></tr>";
  return s + "</tbody></table></div>";
}
