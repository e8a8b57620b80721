/*
 * Answers the view's HTTP requests. Answer picks a handler by path; the handler checks the query,
 * sends a job to the archive workers, waits a bounded time and builds a page, a download or a
 * refusal. Jobs write into shared holders that they co-own, since they may outlast the wait. Line
 * and channel figures go through caches tied to the live feed's entry count, while the CSV and
 * event answers return at once with a Stream function that is called for chunk after chunk.
 */
#include "line_view/line_view.h"

#include <memory>
#include <stdexcept>

#include "app/journal_source.h"
#include "line_view/line_data.h"
#include "line_view/page_frame.h"
#include "line_view/pages.h"
#include "line_view/static_files.h"
#include "line_view/view_query.h"
#include "records/run_json.h"

// Everything not listed is blocked, inline scripts and styles included, so the pages must take
// both from static files of this server. connect-src lets the live script reach /events.
const char kContentSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

namespace {

constexpr int kCsvPage = 1000;
// An event stream ends after this long, and the page's EventSource opens a new one: no
// connection is held for ever.
constexpr auto kStreamLifetime = std::chrono::minutes(5);
// The longest wait for a change before a beat is sent. It also bounds how late a quiet stream
// notices that its lifetime is over.
constexpr auto kStreamBeat = std::chrono::seconds(1);

void SafetyHeaders(HttpResponse& response) {
  response.Headers.push_back({"Content-Security-Policy", kContentSecurityPolicy});
  response.Headers.push_back({"X-Content-Type-Options", "nosniff"});
  response.Headers.push_back({"Referrer-Policy", "no-referrer"});
  response.Headers.push_back({"X-Frame-Options", "DENY"});
}

// The read's value and reason, owned by the job, so a late answer after a stall touches nothing freed.
template <typename T>
struct Holder {
  T value{};
  std::string error;
};

// The size is compared first, because the subtraction would wrap around for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The caches are shared pointers so that a job finishing after its request was refused can still
// store its answer.
LineView::LineView(ArchiveWorkers& workers, LiveFeed& live, LineViewClock clock, ReportDrawer drawer,
                   std::chrono::milliseconds archive_wait, std::chrono::milliseconds cache_age)
    : workers_(workers),
      live_(live),
      clock_(std::move(clock)),
      drawer_(std::move(drawer)),
      archive_wait_(archive_wait),
      line_cache_(std::make_shared<AnswerCache<LineData>>(cache_age)),
      channels_cache_(std::make_shared<AnswerCache<ChannelsData>>(cache_age)) {}

// Chooses the handler by exact path, except for archive entries, whose number is part of the path.
// Static files are looked up first and would win over a page of the same path.
HttpResponse LineView::Answer(const HttpRequest& request) {
  HttpResponse response;
  // HEAD takes the same route as GET from here on; the handlers do not look at the method.
  if (request.Method != "GET" && request.Method != "HEAD") {
    response =
        Refused(405, "Метод не разрешен", "Страницы линии только показывают архив: запросы GET и HEAD.");
    response.Headers.push_back({"Allow", "GET, HEAD"});
    return response;
  }
  const std::string& path = request.Path;
  if (const StaticFile* file = Find_Static_File(path)) {
    response.ContentType = file->ContentType;
    response.Body = file->Body;
    response.Headers.push_back({"Cache-Control", "max-age=3600"});
  } else if (path == "/") {
    response = Line(request);
  } else if (path == "/channels") {
    response = Channels(request);
  } else if (path == "/journal") {
    response = Journal(request);
  } else if (path == "/journal.csv") {
    response = JournalCsv(request);
  } else if (path == "/board") {
    response = Board(request);
  } else if (path == "/events") {
    response = Events(request);
  } else if (path.rfind("/entry/", 0) == 0 && (EndsWith(path, ".pdf") || EndsWith(path, ".json"))) {
    const bool pdf = EndsWith(path, ".pdf");
    // Takes what stands between "/entry/", 7 characters, and the ending: "/entry/42.pdf" has 13,
    // and 13 - 7 - 4 = 2 leaves "42". Prefix and ending cannot overlap, so the length does not go
    // below zero; "/entry/.pdf" gives an empty number, left for Entry to judge.
    const std::string number = path.substr(7, path.size() - 7 - (pdf ? 4 : 5));
    std::string error;
    response = bNo_Query(request.Query, error) ? Entry(number, pdf) : Refused(400, "Запись архива", error);
  } else {
    response = Refused(404, "Нет такой страницы", "Страницы " + path + " нет.");
  }
  // Added after the handlers, because each of them replaces the whole response and would drop
  // headers set earlier.
  SafetyHeaders(response);
  // Pages and refusals must be asked for anew each time, or an old 503 could be shown after the
  // archive is back. Static files keep the hour given above, and the event stream has set its own
  // header.
  if (response.Status != 200 || response.ContentType.rfind("text/html", 0) == 0)
    response.Headers.push_back({"Cache-Control", "no-store"});
  return response;
}

// The live number is cast to LivePage unchecked, so it must be one of its values; pages other than
// the line and the journal pass 0.
HttpResponse LineView::Page(const std::string& title, const std::string& path, int live,
                            const std::string& main) {
  HttpResponse response;
  response.Body = sPage_Html(title, path, static_cast<LivePage>(live), main);
  return response;
}

// A refusal is a full page with the reason as its main part. The status is set last, since Page
// leaves the default of 200.
HttpResponse LineView::Refused(int status, const std::string& title, const std::string& reason) {
  HttpResponse response = Page(title, "", 0, sNotice_Html(reason));
  response.Status = status;
  return response;
}

// True means only that the job ran within the wait. Whether the archive could answer is in the
// job's own holder, and the caller must look there next. After false the job may still be running,
// so it must not refer to the caller's locals.
bool LineView::Ask(const ArchiveJob& job, const std::string& title, HttpResponse& refused) {
  std::string error;
  if (workers_.Run(job, archive_wait_, error)) return true;
  refused = Refused(503, title, "Архив не отвечает: " + error + ". Страница обновится, когда архив ответит.");
  refused.Headers.push_back({"Retry-After", "5"});
  return false;
}

// Gives the cached answer for the key and entry count, or reads a new one. The key must hold
// everything that changes the answer, or one request would get another's figures. On failure the
// result is null, and refused holds the page to send if this call's own read failed.
template <class T, class Read>
std::shared_ptr<const T> LineView::CachedRead(const std::shared_ptr<AnswerCache<T>>& cache,
                                              const std::string& key, const std::string& title, Read read,
                                              HttpResponse& refused) {
  // Taken before the read: an entry filed while the read runs leaves the answer under the old
  // count, so the next request reads again instead of keeping figures that may lack it.
  const uint64_t generation = live_.Now().Entries;  // an archive that stalls changes no figure
  return cache->Get(key, generation, archive_wait_, [&](T& value) {
    auto holder = std::make_shared<Holder<T>>();
    if (!Ask(
            [holder, read, cache, key, generation](Archive& a) {
              // The job stores the answer itself, so a read that outlasts the wait is not wasted
              // and can serve a later request. It stores a copy, because the waiting side moves
              // the holder's value out.
              if (read(a, holder->value, holder->error))
                cache->Put(key, generation, std::make_shared<T>(holder->value));
            },
            title, refused))
      return false;
    // The job ran but the archive gave a reason. Its read returned false, so nothing was cached.
    if (!holder->error.empty()) {
      refused = Refused(503, title, "Архив не ответил: " + holder->error);
      return false;
    }
    value = std::move(holder->value);
    return true;
  });
}

HttpResponse LineView::Line(const HttpRequest& request) {
  const char* title = "Линия";
  SpanQuery span;
  std::string error;
  // Asked once, so that the query check, the key and the read agree on the date even across
  // midnight.
  const std::string today = clock_.Today();
  if (!bSpan_Query(request.Query, today, span, error)) return Refused(400, title, error);
  const int64_t now = clock_.NowSeconds();
  HttpResponse refused;
  // Kept while no entry is filed: "how long ago" then ages by at most the cache's few seconds.
  const std::string key = span.Since + "/" + span.Until + "/" + today;
  const std::shared_ptr<const LineData> data = CachedRead(
      line_cache_, key, title,
      [span, today, now](Archive& a, LineData& read, std::string& why) {
        return bLine_Data_Read(a, span, today, now, read, why);
      },
      refused);
  // A null answer with refused still at status 200 means that this request's own read filled in no
  // refusal, so a general one is sent.
  if (!data) return refused.Status != 200 ? refused : Refused(503, title, std::string("Архив не отвечает."));
  return Page(title, "/", static_cast<int>(LivePage::Line), sLine_Main_Html(*data));
}

// Goes the same way as Line, but the key is the span alone: these figures do not depend on today
// or the clock.
HttpResponse LineView::Channels(const HttpRequest& request) {
  const char* title = "Каналы";
  SpanQuery span;
  std::string error;
  if (!bSpan_Query(request.Query, clock_.Today(), span, error)) return Refused(400, title, error);
  HttpResponse refused;
  const std::string key = span.Since + "/" + span.Until;
  const std::shared_ptr<const ChannelsData> data = CachedRead(
      channels_cache_, key, title,
      [span](Archive& a, ChannelsData& read, std::string& why) {
        return bChannels_Data_Read(a, span, read, why);
      },
      refused);
  if (!data) return refused.Status != 200 ? refused : Refused(503, title, std::string("Архив не отвечает."));
  return Page(title, "/channels", 0, sChannels_Main_Html(*data));
}

// Not cached: each request reads its page from the archive. The reader's bool is dropped inside
// the job because the holder's error tells the same.
HttpResponse LineView::Journal(const HttpRequest& request) {
  const char* title = "Журнал";
  JournalQuery query;
  std::string error;
  if (!bJournal_Query(request.Query, query, error)) return Refused(400, title, error);
  auto holder = std::make_shared<Holder<JournalData>>();
  HttpResponse refused;
  if (!Ask([holder, query](Archive& a) { bJournal_Data_Read(a, query, holder->value, holder->error); }, title,
           refused))
    return refused;
  if (!holder->error.empty()) return Refused(503, title, "Архив не ответил: " + holder->error);
  return Page(title, "/journal", static_cast<int>(LivePage::Journal), sJournal_Main_Html(holder->value));
}

HttpResponse LineView::JournalCsv(const HttpRequest& request) {
  JournalQuery query;
  std::string error;
  if (!bJournal_Query(request.Query, query, error)) return Refused(400, "Журнал", error);
  // A key would start the file in the middle of the list, so it is refused rather than ignored.
  if (query.Key.Id != 0)
    return Refused(400, "Журнал", "Выгрузка берет все записи фильтра, без места в журнале.");
  HttpResponse response;
  response.ContentType = "text/csv; charset=utf-8";
  response.Headers.push_back({"Content-Disposition", "attachment; filename=\"journal.csv\""});
  // One page of rows at a time, each asked within the bound: a stalled archive cuts the
  // download short (the connection is broken, so a cut file never passes for a whole one).
  struct Place {
    ArchiveFilter filter;
    ArchiveKey key;
    bool header = true, done = false;
  };
  // The place outlives this call and moves on between chunks. Behind a shared pointer, copies of
  // the Stream function share one place and cannot repeat rows.
  auto place = std::make_shared<Place>(Place{query.Filter, {}, true, false});
  ArchiveWorkers& workers = workers_;
  const auto wait = archive_wait_;
  // True hands over a chunk, false ends the file and an exception breaks it off. The header row
  // goes first without asking the archive. Then 2500 entries come as 1000, 1000 and 500, and the
  // call after that returns false.
  response.Stream = [place, &workers, wait](std::string& chunk) {
    if (place->header) {
      place->header = false;
      chunk = sJournal_Csv_Header();
      return true;
    }
    if (place->done) return false;
    auto holder = std::make_shared<Holder<std::vector<ArchiveEntry>>>();
    const ArchiveFilter filter = place->filter;
    const ArchiveKey key = place->key;
    std::string error;
    // The header row has already been handed over, so a refusal page is no longer possible and an
    // exception is the only way to report failure.
    if (!workers.Run(
            [holder, filter, key](Archive& a) {
              holder->value = a.PageAt(filter, key, ArchiveSide::Older, kCsvPage, holder->error);
            },
            wait, error) ||
        !holder->error.empty())
      throw std::runtime_error("архив не ответил");
    for (const ArchiveEntry& e : holder->value) chunk += sJournal_Csv_Row(e);
    // A short page is the last, which saves a further query. When the count is an exact multiple
    // of 1000, one more read comes back empty, and the return below ends the file at once.
    if (static_cast<int>(holder->value.size()) < kCsvPage) place->done = true;
    if (!holder->value.empty()) place->key = {holder->value.back().Time, holder->value.back().Id};
    return !chunk.empty() || !place->done;
  };
  return response;
}

// A serial without entries is not refused: the read succeeds with an empty list and the page is
// built from that.
HttpResponse LineView::Board(const HttpRequest& request) {
  const char* title = "Плата";
  std::string serial, error;
  if (!bBoard_Query(request.Query, serial, error)) return Refused(400, title, error);
  auto holder = std::make_shared<Holder<BoardData>>();
  HttpResponse refused;
  if (!Ask([holder, serial](Archive& a) { bBoard_Data_Read(a, serial, holder->value, holder->error); }, title,
           refused))
    return refused;
  if (!holder->error.empty()) return Refused(503, title, "Архив не ответил: " + holder->error);
  return Page(title, "/board", 0, sBoard_Main_Html(holder->value));
}

// Finds one entry and sends either its stored document or a PDF drawn from that document on each
// request.
HttpResponse LineView::Entry(const std::string& number, bool pdf) {
  const char* title = "Запись архива";
  int64_t id = 0;
  if (!bEntry_Id_Valid(number, id)) return Refused(404, title, "Номер записи указан неверно.");
  struct Found {
    ArchiveEntry entry;
    // Starts as Failed, so a lookup that never got its result cannot pass for a found entry.
    ArchiveLookup lookup = ArchiveLookup::Failed;
  };
  auto holder = std::make_shared<Holder<Found>>();
  HttpResponse refused;
  if (!Ask(
          [holder, id](Archive& a) { holder->value.lookup = a.Find(id, holder->value.entry, holder->error); },
          title, refused))
    return refused;
  const Found& found = holder->value;
  // An absent entry is a firm answer, 404; a failed lookup says nothing about the entry and gives
  // 503.
  if (found.lookup == ArchiveLookup::Absent)
    return Refused(404, title, "Записи №" + std::to_string(id) + " в архиве нет.");
  if (found.lookup != ArchiveLookup::Found) return Refused(503, title, "Архив не ответил: " + holder->error);
  HttpResponse response;
  const std::string file = "entry-" + std::to_string(id);
  // The document is sent as stored, without parsing, so an entry whose PDF fails with 500 can
  // still be read as JSON.
  if (!pdf) {
    response.ContentType = "application/json; charset=utf-8";
    response.Body = found.entry.Document;
    response.Headers.push_back({"Content-Disposition", "inline; filename=\"" + file + ".json\""});
    return response;
  }
  RunResult result;
  std::string error;
  if (!bRun_Result_From_Json(found.entry.Document, result, error))
    return Refused(500, title, "Результат записи №" + std::to_string(id) + " не прочитан: " + error);
  std::string bytes;
  // Drawing happens here and not in the archive job, so a slow report does not hold up an archive
  // worker.
  if (!drawer_(result, bytes, error)) return Refused(500, title, "Отчет не построен: " + error);
  response.ContentType = "application/pdf";
  response.Body = std::move(bytes);
  response.Headers.push_back({"Content-Disposition", "inline; filename=\"" + file + ".pdf\""});
  return response;
}

// Opens a stream of server-sent events that tells a live page about new entries and about an
// archive that has stopped answering.
HttpResponse LineView::Events(const HttpRequest& request) {
  std::string error;
  if (!bNo_Query(request.Query, error)) return Refused(400, "События", error);
  // fetch_add returns the count before this stream: with a limit of 8 and 8 open it returns 8, and
  // the place is given back. Adding before testing keeps two simultaneous requests from both
  // taking the last place.
  if (streams_.fetch_add(1) >= kLiveStreamsLimit) {
    streams_.fetch_sub(1);
    HttpResponse busy = Refused(503, "События", "Открыто слишком много живых страниц; обновление позже.");
    busy.Headers.push_back({"Retry-After", "10"});
    return busy;
  }
  HttpResponse response;
  response.ContentType = "text/event-stream; charset=utf-8";
  response.Headers.push_back({"Cache-Control", "no-store"});
  // The stream's count falls when the server lets the stream go, however it ends.
  struct Stream {
    // Does not add to the count, because the test above already did; only the destructor changes
    // it. The counter is held by reference and must outlive the stream.
    explicit Stream(std::atomic<int>& c) : count(c) {}
    ~Stream() { count.fetch_sub(1); }
    std::atomic<int>& count;
    uint64_t seen = 0;
    bool started = false;
    // Fixed when the stream is made, on the steady clock, so setting the system time neither cuts
    // nor prolongs it.
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + kStreamLifetime;
  };
  auto stream = std::make_shared<Stream>(streams_);
  LiveFeed& live = live_;
  response.Stream = [stream, &live](std::string& chunk) {
    if (!stream->started) {
      stream->started = true;
      const LiveState now = live.Now();
      // Remembered together with the hello, so later calls report only what changed after it. The
      // retry line asks the browser to reconnect one second after the stream ends.
      stream->seen = now.Generation;
      chunk = "retry: 1000\nevent: hello\ndata: " + std::to_string(now.NewestId) + "\n\n";
      // A stall that began earlier belongs to the generation just marked as seen, so it would go
      // unreported if not sent here.
      if (now.Stalled) chunk += "event: stalled\ndata: архив не отвечает\n\n";
      return true;
    }
    if (std::chrono::steady_clock::now() >= stream->end) return false;
    // Returns on a change or after one beat, so the call holds its thread for about a second at
    // most.
    const LiveState state = live.WaitChange(stream->seen, kStreamBeat);
    if (state.Stopping) return false;
    if (state.Generation == stream->seen) {
      chunk = ": \n\n";  // a beat keeps proxies from closing a quiet stream
      return true;
    }
    // Changes that came close together are merged into one event with the latest state. A change
    // that is not a stall goes out as an entry event, so the same newest id may be sent twice.
    stream->seen = state.Generation;
    chunk = state.Stalled ? "event: stalled\ndata: архив не отвечает\n\n"
                          : "event: entry\ndata: " + std::to_string(state.NewestId) + "\n\n";
    return true;
  };
  return response;
}
