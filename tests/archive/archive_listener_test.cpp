// The server archive's notice of each entry filed, on the test's PostgreSQL server: a listener
// hears an entry another connection files, says so when its connection is lost and listens
// again at a later wait, and a stop ends a wait at once, even one on a server that never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "archive_backends.h"
#include "platform/archive/archive_listener.h"
#include "tests/support/pg_test_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ArchiveListenerTest : public ServerArchiveTest {
 protected:
  void SetUp() override {
    ServerArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    listener_ = ArchiveListenerFor(url_);
    ASSERT_TRUE(listener_);
  }
  void TearDown() override {
    std::string error;
    PgTestServer::Shared().Start(error);  // a case that stopped it and failed midway
  }

  std::unique_ptr<ArchiveListener> listener_;
};

TEST_F(ArchiveListenerTest, HearsAnEntryAnotherConnectionFiles) {
  // The line's view is given a role whose every transaction is read-only; it listens all the same.
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only sessions" : "the writers' sessions");
    std::string error;
    if (read_only) {
      ArchiveServerAddress address;
      ASSERT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
      auto raw = ArchiveConnection::OpenServer(address, error);
      ASSERT_TRUE(raw) << error;
      ASSERT_TRUE(raw->Exec(
          "ALTER DATABASE \"" + address.Database + "\" SET default_transaction_read_only = on", {}, error))
          << error;
      auto session = ArchiveConnection::OpenServer(address, error);  // a new session, as the listener's
      ASSERT_TRUE(session) << error;
      std::vector<ArchiveRow> rows;
      ASSERT_TRUE(session->Query("SELECT current_setting('transaction_read_only')", {}, rows, error))
          << error;
      ASSERT_EQ(rows.at(0).at(0), "on");
    }
    auto listener = ArchiveListenerFor(url_);
    ASSERT_EQ(listener->Wait(10s, error), ArchiveNotice::Filed) << error;  // listening begins
    EXPECT_EQ(listener->Wait(100ms, error), ArchiveNotice::Quiet);
    File(std::string("SN-HEARD-") + (read_only ? "R" : "W"));
    const auto filed = Clock::now();
    EXPECT_EQ(listener->Wait(10s, error), ArchiveNotice::Filed) << error;
    EXPECT_LT(Clock::now() - filed, 2s);
    EXPECT_EQ(listener->Wait(100ms, error), ArchiveNotice::Quiet);  // one entry, one notice
  }
}

struct Cut {
  const char* what;
  std::function<void(const std::string&url)> cut, mend;
};

TEST_F(ArchiveListenerTest, ALostConnectionIsReportedAndALaterWaitListensAgain) {
  const Cut cuts[] = {
      {"connection terminated", EndListeningSessions, [](const std::string&) {}},
      {"server restarted",
       [](const std::string&) {
         std::string error;
         ASSERT_TRUE(PgTestServer::Shared().Stop(error)) << error;
       },
       [](const std::string&) {
         std::string error;
         ASSERT_TRUE(PgTestServer::Shared().Start(error)) << error;
       }},
  };
  std::string error;
  ASSERT_EQ(listener_->Wait(10s, error), ArchiveNotice::Filed) << error;  // listening begins
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    c.cut(url_);
    if (HasFatalFailure()) return;
    const auto cut = Clock::now();
    error.clear();
    EXPECT_EQ(listener_->Wait(10s, error), ArchiveNotice::Lost);
    EXPECT_LT(Clock::now() - cut, 2s);
    EXPECT_NE(error.find("потеряна"), std::string::npos) << error;
    c.mend(url_);
    if (HasFatalFailure()) return;
    // The archive's own connection went with the server: a new one files.
    archive_ = OpenArchive(url_, "", error);
    ASSERT_TRUE(archive_) << error;
    ASSERT_EQ(listener_->Wait(10s, error), ArchiveNotice::Filed) << error;  // listening again
    File(std::string("SN-AFTER-") + c.what);
    EXPECT_EQ(listener_->Wait(10s, error), ArchiveNotice::Filed) << error;
  }
}

// A port that takes connections and never says a word, as a server that hangs.
class MuteServer {
 public:
  MuteServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
  }
  ~MuteServer() {
    if (fd_ >= 0) close(fd_);
  }
  int Port() const { return port_; }
  // Until a caller's connection waits to be taken.
  bool Called(std::chrono::milliseconds timeout) const {
    pollfd at{fd_, POLLIN, 0};
    return poll(&at, 1, static_cast<int>(timeout.count())) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(ArchiveListenerTest, StopEndsAWaitAtOnce) {
  MuteServer mute;
  ASSERT_GT(mute.Port(), 0);
  struct Case {
    const char* what;
    std::unique_ptr<ArchiveListener> listener;
    bool listening;  // listening before the wait that is stopped (else the wait connects)
  };
  Case cases[] = {
      {"waiting for a notice", ArchiveListenerFor(url_), true},
      {"connecting to a server that does not answer",
       ArchiveListenerFor("postgresql://kivmar_test@127.0.0.1:" + std::to_string(mute.Port()) +
                          "/kivmar?connect_timeout=30"),
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.listener);
    std::string error;
    if (c.listening) {
      ASSERT_EQ(c.listener->Wait(10s, error), ArchiveNotice::Filed) << error;
    }
    ArchiveNotice notice = ArchiveNotice::Quiet;
    std::thread waiting([&] {
      std::string e;
      notice = c.listener->Wait(30s, e);
    });
    // Into the wait: the mute server sees the caller; a notice's wait shows nothing, so a moment.
    if (c.listening)
      std::this_thread::sleep_for(200ms);
    else
      EXPECT_TRUE(mute.Called(10s));
    const auto stopped = Clock::now();
    c.listener->Stop();
    waiting.join();
    EXPECT_LT(Clock::now() - stopped, 1s);
    EXPECT_EQ(notice, ArchiveNotice::Stopped);
    EXPECT_EQ(c.listener->Wait(30s, error), ArchiveNotice::Stopped);
  }
}

}  // namespace
