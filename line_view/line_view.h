// The line's view: every request's answer. Only GET and HEAD, only the view's own paths; each
// page's query validated, then asked of the archive through the workers within a bound; every
// answer carries the headers that forbid inline scripts and framing.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "line_view/answer_cache.h"
#include "line_view/archive_workers.h"
#include "line_view/line_data.h"
#include "line_view/live_feed.h"
#include "platform/http/http_server.h"
#include "records/run_result.h"

// Draws a result's report as PDF bytes (the stations' report sink, on the thread that may draw).
using ReportDrawer = std::function<bool(const RunResult& result, std::string& pdf, std::string& error)>;

struct LineViewClock {
  std::function<std::string()> Today;   // the local date, "YYYY-MM-DD"
  std::function<int64_t()> NowSeconds;  // seconds since 1970
};

extern const char kContentSecurityPolicy[];
constexpr int kLiveStreamsLimit = 32;  // open event streams at once; more are told to wait

class LineView {
 public:
  // cache_age: how long a page's reading serves while no entry is filed (0: read every time).
  LineView(ArchiveWorkers& workers, LiveFeed& live, LineViewClock clock, ReportDrawer drawer,
           std::chrono::milliseconds archive_wait,
           std::chrono::milliseconds cache_age = std::chrono::seconds(5));
  HttpResponse Answer(const HttpRequest& request);

 private:
  HttpResponse Page(const std::string& title, const std::string& path, int live, const std::string& main);
  HttpResponse Refused(int status, const std::string& title, const std::string& reason);
  // Runs job on an archive within the bound; false with the answer to give when it did not end.
  bool Ask(const ArchiveJob& job, const std::string& title, HttpResponse& refused);
  // A page's reading through its cache: read(archive, data, error) on an archive within the
  // bound, kept while no entry is filed; null with the answer to give in refused when none came.
  template <class T, class Read>
  std::shared_ptr<const T> CachedRead(const std::shared_ptr<AnswerCache<T>>& cache, const std::string& key,
                                      const std::string& title, Read read, HttpResponse& refused);
  HttpResponse Line(const HttpRequest& request);
  HttpResponse Channels(const HttpRequest& request);
  HttpResponse Journal(const HttpRequest& request);
  HttpResponse JournalCsv(const HttpRequest& request);
  HttpResponse Board(const HttpRequest& request);
  HttpResponse Entry(const std::string& number, bool pdf);
  HttpResponse Events(const HttpRequest& request);

  ArchiveWorkers& workers_;
  LiveFeed& live_;
  LineViewClock clock_;
  ReportDrawer drawer_;
  std::chrono::milliseconds archive_wait_;
  std::atomic<int> streams_{0};
  // Shared with the jobs, which may end after their request has been answered.
  std::shared_ptr<AnswerCache<LineData>> line_cache_;
  std::shared_ptr<AnswerCache<ChannelsData>> channels_cache_;
};
