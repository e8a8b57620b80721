// kivmar-line-view: the line's archive as read-only web pages. Archive questions run on worker
// threads, each with its own connection; report pages are drawn on this, the program's first
// thread, where Qt's printing lives; the server's connection threads only wait for both.
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "app/archive_station.h"
#include "line_view/archive_workers.h"
#include "line_view/line_view.h"
#include "line_view/line_view_options.h"
#include "line_view/live_feed.h"
#include "platform/archive/archive_listener.h"
#include "platform/archive/sql_connection.h"
#include "platform/forms_qt/qt_view.h"
#include "platform/http/http_server.h"
#include "platform/records_view/qt_record_views.h"
#include "records/record_views.h"
#include "records/sinks/record_sinks.h"

namespace {

constexpr int kWorkers = 4;
constexpr size_t kQueueLimit = 64;
// A page waits this long for the archive; a statement on the server is cut a little later.
constexpr auto kArchiveWait = std::chrono::milliseconds(5000);
constexpr auto kServerStatementBound = std::chrono::milliseconds(6000);
constexpr auto kReportWait = std::chrono::seconds(20);
// The live pages: an SQLite archive, or a server whose notices are not heard, is asked twice a
// second; a server that notifies is asked at each notice and besides every few seconds, so a
// stalled one is still shown as stalled.
constexpr auto kLivePeriod = std::chrono::milliseconds(500);
constexpr auto kLiveCheck = std::chrono::milliseconds(3000);

// Jobs for the first thread, which alone draws reports.
class FirstThreadJobs {
 public:
  // Runs job there and waits for it; false when it did not end in time.
  bool Run(std::function<void()> job, std::chrono::milliseconds wait) {
    auto done = std::make_shared<Done>();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      jobs_.push_back([job = std::move(job), done] {
        job();
        std::lock_guard l(done->mutex);
        done->flag = true;
        done->signal.notify_all();
      });
    }
    wake_.notify_one();
    std::unique_lock lock(done->mutex);
    return done->signal.wait_for(lock, wait, [&] { return done->flag; });
  }
  void Serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable signal;
    bool flag = false;
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
};

std::string TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  HoldStopSignals();
  const LineViewOptions options = ParseLineViewOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Error.empty()) {
    std::cerr << "kivmar-line-view: " << options.Error << "\n" << sLine_View_Usage();
    return 2;
  }
  if (options.Help) {
    std::cout << sLine_View_Usage();
    return 0;
  }
  if (options.Version) {
    std::cout << "kivmar-line-view 1.3.0.0\n";
    return 0;
  }
  vArchive_Set_Option(options.ArchiveUrl);
  const std::string url = sArchive_Url();
  SetArchiveServerWait(kServerStatementBound);
  {
    // A mistyped path or URL ends here rather than as pages that list nothing.
    std::string error;
    if (!OpenExistingArchive(url, "", error)) {
      std::cerr << "kivmar-line-view: " << error << "\n";
      return 1;
    }
  }
  // Reports are drawn by Qt on its offscreen platform, on this thread.
  bQt_Printing_Start(argc, argv);
  // The stations' report drawing, removed again before Qt's printing ends with the program.
  struct RecordViewsInstalled {
    RecordViewsInstalled() { InstallRecordViews(CreateQtRecordViews()); }
    ~RecordViewsInstalled() { InstallRecordViews(nullptr); }
  } record_views;
  FirstThreadJobs first_thread;
  ArchiveWorkers workers([url](std::string& error) { return OpenExistingArchive(url, "", error); }, kWorkers,
                         kQueueLimit);
  LiveFeed live(workers, ArchiveListenerFor(url), kLivePeriod, kLiveCheck, kArchiveWait);
  LineViewClock clock{TodayLocal, [] { return static_cast<int64_t>(std::time(nullptr)); }};
  ReportDrawer drawer = [&first_thread](const RunResult& result, std::string& pdf, std::string& error) {
    auto answer = std::make_shared<std::pair<bool, std::pair<std::string, std::string>>>();
    const RunResult copy = result;
    if (!first_thread.Run(
            [answer, copy] {
              answer->first = bReport_Pdf_Draw_Result(copy, answer->second.first, answer->second.second);
            },
            kReportWait)) {
      error = "отчет не построен вовремя";
      return false;
    }
    pdf = answer->second.first;
    error = answer->second.second;
    return answer->first;
  };
  LineView view(workers, live, clock, drawer, kArchiveWait);
  HttpServerOptions http;
  http.Address = options.Address;
  http.Port = options.Port;
  std::string error;
  std::unique_ptr<HttpServer> server = StartHttpServer(
      http, [&view](const HttpRequest& request) { return view.Answer(request); }, error);
  if (!server) {
    std::cerr << "kivmar-line-view: " << error << "\n";
    first_thread.Stop();
    return 1;
  }
  std::cerr << "kivmar-line-view: http://"
            << (options.Address.find(':') != std::string::npos ? "[" + options.Address + "]"
                                                               : options.Address)
            << ":" << server->Port() << "/ ("
            << (bLoopback_Address(options.Address) ? "only this computer" : "the network") << "), archive "
            << url << "\n";
  std::thread stopper([&first_thread] {
    WaitForStopSignal();
    first_thread.Stop();
  });
  first_thread.Serve();
  stopper.join();
  server.reset();
  return 0;
}
