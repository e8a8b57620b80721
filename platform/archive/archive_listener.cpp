/*
 * Keeps one libpq connection that listens on a PostgreSQL channel and turns what arrives there
 * into the answers of a wait. The connection is driven in non-blocking steps, and each sleep is a
 * poll that also watches a pipe, so a stop from another thread cuts it short. A failed or lost
 * connection is dropped at once, and a null connection_ makes the next wait connect again. That
 * pointer belongs to the waiting thread; stopping touches just the atomic flag and the pipe.
 */
#include "platform/archive/archive_listener.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/archive/sql_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

ArchiveListener::ArchiveListener(ArchiveServerAddress address) : address_(std::move(address)) {
  // Non-blocking, so Stop cannot hang on a full pipe. Without a pipe the listener still works:
  // Ready then polls the socket alone and sees stopped_ when poll returns, after 60 s at most.
  if (pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
}

ArchiveListener::~ArchiveListener() {
  Drop();
  for (int fd : stop_pipe_)
    if (fd >= 0) close(fd);
}

void ArchiveListener::Stop() {
  // The flag goes first: when the byte wakes a thread inside Connect, Wait looks at stopped_ to
  // tell Stopped from Lost.
  stopped_ = true;
  if (stop_pipe_[1] >= 0) {
    const char byte = 1;
    // The byte is never read back, so the pipe stays readable and later polls return at once too.
    // A write that fails on a full pipe changes nothing, as that pipe is readable already.
    [[maybe_unused]] const ssize_t written = write(stop_pipe_[1], &byte, 1);
  }
}

void ArchiveListener::Drop() {
  if (connection_ != nullptr) PQfinish(connection_);
  connection_ = nullptr;
}

int ArchiveListener::Ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    if (stopped_) return -1;
    // Counted anew each turn, so a signal or a capped poll does not stretch the wait: a deadline
    // 150 s away is slept as 60, 60 and 30 s.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd fds[2] = {{fd, events, 0}, {stop_pipe_[0], POLLIN, 0}};
    const int n = poll(fds, stop_pipe_[0] >= 0 ? 2 : 1, static_cast<int>(left > 60000 ? 60000 : left));
    if (n < 0 && errno != EINTR) return 1;  // let libpq find out what is wrong with the socket
    if (stopped_ || (fds[1].revents & POLLIN)) return -1;
    if (n > 0 && fds[0].revents != 0) return 1;
  }
}

// Made step by step (libpq's non-blocking connect) so that a stop is never held up by a server
// that does not answer; the address and its options are those of every archive connection.
bool ArchiveListener::Connect(std::string& error) {
  const std::string where = ArchiveServerWhere(address_);
  std::vector<std::pair<std::string, std::string>> keywords{{"host", address_.Host},
                                                            {"port", address_.Port},
                                                            {"user", address_.User},
                                                            {"dbname", address_.Database}};
  int connect_seconds = 5;
  for (auto& [key, value] : ArchiveServerOptions(address_)) {
    // libpq leaves connect_timeout to the caller in a non-blocking connect, so it is applied here
    // as the deadline: 1 becomes 2 s, 30 stays 30 s, and without the option it is 5 s.
    if (key == "connect_timeout") connect_seconds = std::max(2, std::atoi(value.c_str()));
    keywords.emplace_back(key, value);
  }
  // A listener only reads; over TCP a peer that vanished without a word is found within a
  // minute, not the system's two hours.
  keywords.insert(keywords.end(),
                  {{"keepalives_idle", "20"}, {"keepalives_interval", "5"}, {"keepalives_count", "4"}});
  std::vector<const char*> keys, values;
  for (const auto& [key, value] : keywords) {
    // A part the address leaves out is not passed, so libpq takes it from the service or its own
    // defaults. The arrays hold pointers into keywords, which must not change from here on.
    if (value.empty()) continue;
    keys.push_back(key.c_str());
    values.push_back(value.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The reason is already a copy when Drop runs; libpq's own message lives in the connection and
  // goes with it.
  const auto failed = [&](const std::string& why) {
    error = "Сервер архива " + where + " недоступен: " + why;
    Drop();
    return false;
  };
  connection_ = PQconnectStartParams(keys.data(), values.data(), 0);
  if (connection_ == nullptr) return failed("нет памяти");
  const Clock::time_point connect_deadline = Clock::now() + std::chrono::seconds(connect_seconds);
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (PQstatus(connection_) != CONNECTION_BAD && step != PGRES_POLLING_OK) {
    // The socket is asked for each time, as libpq may change it between steps, for instance when
    // it tries the next address of a host.
    const int ready =
        Ready(PQsocket(connection_), step == PGRES_POLLING_READING ? POLLIN : POLLOUT, connect_deadline);
    if (ready < 0) return failed("прервано");
    if (ready == 0) return failed("нет ответа за " + std::to_string(connect_seconds) + " с");
    step = PQconnectPoll(connection_);
    if (step == PGRES_POLLING_FAILED) break;
  }
  if (PQstatus(connection_) != CONNECTION_OK) return failed(Trimmed(PQerrorMessage(connection_)));
  // The server's own words (a session ended by an administrator) reach the caller as the reason
  // a wait gives, not the program's standard error.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
  const std::string listen = std::string("LISTEN ") + kArchiveFiledChannel;
  if (PQsendQuery(connection_, listen.c_str()) == 0) return failed(Trimmed(PQerrorMessage(connection_)));
  const Clock::time_point answer_deadline = Clock::now() + ArchiveServerWait();
  while (PQisBusy(connection_)) {
    const int ready = Ready(PQsocket(connection_), POLLIN, answer_deadline);
    if (ready < 0) return failed("прервано");
    if (ready == 0) return failed("LISTEN без ответа");
    if (PQconsumeInput(connection_) == 0) return failed(Trimmed(PQerrorMessage(connection_)));
  }
  bool listening = false;
  std::string why;
  while (PGresult* result = PQgetResult(connection_)) {
    if (PQresultStatus(result) == PGRES_COMMAND_OK)
      listening = true;
    else
      why = Trimmed(PQresultErrorMessage(result));
    PQclear(result);
  }
  return listening && why.empty() ? true : failed(why);
}

ArchiveNotice ArchiveListener::Lost(std::string& error) {
  error = "связь с сервером архива " + ArchiveServerWhere(address_) +
          " потеряна: " + Trimmed(PQerrorMessage(connection_));
  Drop();
  return ArchiveNotice::Lost;
}

ArchiveNotice ArchiveListener::Wait(std::chrono::milliseconds timeout, std::string& error) {
  if (stopped_) return ArchiveNotice::Stopped;
  if (connection_ == nullptr) {
    if (!Connect(error)) return stopped_ ? ArchiveNotice::Stopped : ArchiveNotice::Lost;
    return ArchiveNotice::Filed;
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    bool filed = false;
    // Notices already read in come before any sleep: one that arrived together with earlier input
    // would not make the socket readable again. Several become one Filed, and they are reported
    // even when the connection has since gone bad.
    while (PGnotify* notice = PQnotifies(connection_)) {
      filed = true;
      PQfreemem(notice);
    }
    if (filed) return ArchiveNotice::Filed;
    if (PQstatus(connection_) == CONNECTION_BAD || PQsocket(connection_) < 0) {
      return Lost(error);
    }
    const int ready = Ready(PQsocket(connection_), POLLIN, deadline);
    if (ready < 0) return ArchiveNotice::Stopped;
    if (ready == 0) return ArchiveNotice::Quiet;
    // A server that ends the session (restarted, or the connection terminated) says so, then
    // closes: either makes the connection bad here.
    if (PQconsumeInput(connection_) == 0) {
      return Lost(error);
    }
  }
}

std::unique_ptr<ArchiveListener> ArchiveListenerFor(const std::string& url) {
  if (!IsServerArchiveUrl(url)) return nullptr;
  ArchiveServerAddress address;
  std::string error;
  if (!ParseServerArchiveUrl(url, address, error)) return nullptr;
  return std::make_unique<ArchiveListener>(std::move(address));
}
