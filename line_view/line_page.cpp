// Линия: the line's counts and yields today, this week and over a span, per station and
// operator, the yield per day, the Pareto of failures and each station's latest entry.
#include <cmath>

#include "line_view/html_text.h"
#include "line_view/page_frame.h"
#include "line_view/pages.h"
#include "line_view/svg_chart.h"
#include "records/verdict.h"

namespace {

// Gives the four cells that stand under kFiguresHead, in the same order. With no boards the yield
// has nothing to divide by and shows a dash, not 0 %.
std::string FiguresCells(const ArchiveFigures& f) {
  return "<td class=\"num\">" + std::to_string(f.Boards) + "</td><td class=\"num\">" +
         std::to_string(f.Good) + "</td><td class=\"num\">" + std::to_string(f.NotGood) +
         "</td><td class=\"num\">" + (f.Boards ? sPercent(f.FirstPassYieldPercent) : "—") + "</td>";
}

// Shared by the summary and the named tables. A column added here needs its cell in FiguresCells
// and a wider colspan in NamedTable.
const char kFiguresHead[] =
    "<th class=\"num\">Плат</th><th class=\"num\">Годных</th><th class=\"num\">Негодных</th>"
    "<th class=\"num\">Выход с первого раза</th>";

// One row per station or operator, its name linking to the journal for the same span. The id,
// caption and heads are put in unescaped and must be literals; row names come from the archive and
// are escaped.
std::string NamedTable(const char* id, const char* caption, const char* name_head,
                       const std::vector<LineGroupFigures>& rows, const SpanQuery& span,
                       const char* filter_name) {
  std::string s = std::string("<table id=\"") + id + "\"><caption>" + caption + "</caption><thead><tr><th>" +
                  name_head + "</th>" + kFiguresHead + "</tr></thead><tbody>";
  for (const LineGroupFigures& row : rows) {
    // filter_name is the query name that the journal expects: a row "A1" under "station" gives
    // "/journal?station=A1" followed by since and until.
    const std::string link =
        "/journal" + sQuery_String({{filter_name, row.Name}, {"since", span.Since}, {"until", span.Until}});
    s += "<tr><td><a href=\"" + sHtml(link) + "\">" + sHtml(row.Name.empty() ? "(не указан)" : row.Name) +
         "</a></td>" + FiguresCells(row.Figures) + "</tr>";
  }
  if (rows.empty()) s += "<tr><td colspan=\"5\">Нет записей за период.</td></tr>";
  return s + "</tbody></table>";
}

// Adds a running share to each count: rows of 5, 3 and 2 read 50, 80 and 100 %. The rows are not
// sorted here, so the largest must come first for the table to read as a Pareto.
std::string ParetoTable(const char* id, const char* caption, const char* head,
                        const std::vector<std::pair<std::string, int>>& rows) {
  // The total is needed before the first row is written, hence a pass of its own. It is divided by
  // only inside the row loop, so an empty list divides nothing.
  int total = 0;
  for (const auto& r : rows) total += r.second;
  std::string s = std::string("<table id=\"") + id + "\"><caption>" + caption + "</caption><thead><tr><th>" +
                  head +
                  "</th><th class=\"num\">Отказов</th><th class=\"num\">Накоплено</th></tr></thead><tbody>";
  int running = 0;
  for (const auto& [name, count] : rows) {
    running += count;
    // The product with 100.0 comes first and makes the division a floating one; running / total in
    // integers would be 0 until the last row.
    s += "<tr><td>" + sHtml(name) + "</td><td class=\"num\">" + std::to_string(count) +
         "</td><td class=\"num\">" + sPercent(100.0 * running / total) + "</td></tr>";
  }
  if (rows.empty()) s += "<tr><td colspan=\"3\">Отказов за период нет.</td></tr>";
  return s + "</tbody></table>";
}

// Draws the counts alone, in the order given; the running share is left to ParetoTable.
std::string ParetoChart(const char* title, const char* x_label,
                        const std::vector<std::pair<std::string, int>>& rows) {
  SvgChart chart;
  chart.Title = title;
  chart.XLabel = x_label;
  chart.YLabel = "Отказов, шт.";
  chart.Counts = true;
  for (const auto& [name, count] : rows) {
    chart.Categories.push_back(name);
    chart.Values.push_back(count);
  }
  return sSvg_Chart(chart);
}

}  // namespace

// Used by the channels page too, with its own action. The form is sent by GET, so the chosen span
// stands in the address and can be bookmarked, and the fields show the span in use.
std::string sSpan_Form_Html(const std::string& action, const SpanQuery& span) {
  return "<form class=\"filters\" method=\"get\" action=\"" + sHtml(action) +
         "\"><label>С <input type=\"date\" name=\"since\" value=\"" + sHtml(span.Since) +
         "\"></label><label>по <input type=\"date\" name=\"until\" value=\"" + sHtml(span.Until) +
         "\"></label><button type=\"submit\">Показать</button></form>";
}

// Everything below the span form lies inside live-part, so replacing that part does not disturb a
// date being typed. The blocks are built from LineData alone, without a call to the archive.
std::string sLine_Main_Html(const LineData& d) {
  std::string s = sSpan_Form_Html("/", d.Span);
  // What a new entry changes, replaced whole by the live page's script.
  s += "<div id=\"live-part\"><section class=\"cards\">";
  s += "<table id=\"summary\"><caption>Платы: годные и выход с первого раза</caption><thead><tr><th></th>" +
       std::string(kFiguresHead) + "</tr></thead><tbody>";
  s += "<tr id=\"today\"><th>Сегодня, " + sHtml(d.Today) + "</th>" + FiguresCells(d.TodayFigures) + "</tr>";
  s += "<tr id=\"week\"><th>Неделя с " + sHtml(d.WeekSince) + "</th>" + FiguresCells(d.WeekFigures) + "</tr>";
  // The span's row takes the Total of the same LineFigures that feed the charts and tables below,
  // while today and the week were read on their own.
  s += "<tr id=\"span\"><th>Период " + sHtml(d.Span.Since) + " — " + sHtml(d.Span.Until) + "</th>" +
       FiguresCells(d.SpanFigures.Total) + "</tr></tbody></table>";
  s += "</section>";

  // Yield and boards per day.
  SvgChart yield;
  yield.Title = "Выход с первого раза по дням";
  yield.XLabel = "День";
  yield.YLabel = "Выход, %";
  yield.Bars = false;
  // A fixed axis of 0 to 100 keeps yields of different spans comparable by eye; an axis fitted to
  // the values would make a fall from 99 to 97 look like a collapse.
  yield.FixedRange = true;
  yield.YMin = 0;
  yield.YMax = 100;
  SvgChart boards;
  boards.Title = "Проверено плат по дням";
  boards.XLabel = "День";
  boards.YLabel = "Плат, шт.";
  boards.Counts = true;
  for (const LineGroupFigures& day : d.SpanFigures.Days) {
    // The day is cut by position, "2024-03-07" to "07.03", and the label serves both charts, so
    // their days line up.
    const std::string label = day.Name.substr(8, 2) + "." + day.Name.substr(5, 2);
    yield.Categories.push_back(label);
    // A day without boards has no yield. NAN says so, where 0 would read as a day on which every
    // board failed; the boards chart still shows its 0.
    yield.Values.push_back(day.Figures.Boards ? day.Figures.FirstPassYieldPercent : NAN);
    boards.Categories.push_back(label);
    boards.Values.push_back(day.Figures.Boards);
  }
  s += "<section class=\"charts\"><figure>" + sSvg_Chart(yield) + "</figure><figure>" + sSvg_Chart(boards) +
       "</figure></section>";

  s += "<section class=\"tables\">" +
       NamedTable("stations", "По станциям за период", "Станция", d.SpanFigures.Stations, d.Span, "station") +
       NamedTable("operators", "По операторам за период", "Оператор", d.SpanFigures.Operators, d.Span,
                  "operator") +
       "</section>";

  // The chart gets a short label such as "К5" to fit under a bar, and the table below spells out
  // "Канал 5".
  std::vector<std::pair<std::string, int>> channels;
  for (const auto& [channel, count] : d.SpanFigures.Total.ChannelFailures)
    channels.emplace_back("К" + std::to_string(channel), count);
  s += "<section class=\"charts\"><figure>" + ParetoChart("Парето отказавших каналов", "Канал", channels) +
       "</figure><figure>" +
       ParetoChart("Парето нарушенных допусков", "Допуск", d.SpanFigures.Total.ToleranceFailures) +
       "</figure></section>";
  // The same counts in the same order as the chart's, so bar and row of a channel agree.
  std::vector<std::pair<std::string, int>> channel_rows;
  for (const auto& [channel, count] : d.SpanFigures.Total.ChannelFailures)
    channel_rows.emplace_back("Канал " + std::to_string(channel), count);
  s += "<section class=\"tables\">" +
       ParetoTable("channel-failures", "Отказавшие каналы", "Канал", channel_rows) +
       ParetoTable("tolerance-failures", "Нарушенные допуски", "Допуск",
                   d.SpanFigures.Total.ToleranceFailures) +
       "</section>";

  s += "<div class=\"scroll\"><table id=\"latest\"><caption>Последняя запись каждой "
       "станции</caption><thead><tr><th>Станция</th>"
       "<th>Дата и время</th><th>Давно ли</th><th>Заводской "
       "номер</th><th>Оператор</th><th>Итог</th></tr></thead><tbody>";
  // The age is counted from NowSeconds, stored when the data was read, and not from the moment the
  // page is built.
  for (const ArchiveEntry& e : d.SpanFigures.Latest)
    s += "<tr><td>" + sHtml(e.Station) + "</td><td>" + sTime_Html(e.Time) + "</td><td>" +
         sHtml(sAgo(e.Time, d.NowSeconds)) + "</td><td>" + sBoard_Link_Html(e.Serial) + "</td><td>" +
         sHtml(e.Operator) + "</td><td>" + sVerdict_Html(e.Verdict) + "</td></tr>";
  if (d.SpanFigures.Latest.empty()) s += "<tr><td colspan=\"6\">Нет записей за период.</td></tr>";
  s += "</tbody></table></div>";
  // The verdict words come from the constants, so the explanation keeps the wording of the
  // records.
  const std::string good = std::string("«") + VERDICT_PASSED + "»",
                    not_good = std::string("«") + VERDICT_FAILED + "»";
  // The last closing div ends live-part, so the explanation is replaced together with the figures.
  s += "<p class=\"explain\">Считаются только записи с итогом " + good + " или " + not_good +
       ", без повторов отчета; записи имитации только показываются. Плата годна, если ее последняя запись за "
       "период — " +
       good + "; выход с первого раза — доля плат, первая запись которых за период — " + good +
       ". Парето считает каждый отказавший канал и нарушенный допуск каждой записи " + not_good +
       ".</p></div>";
  return s;
}
