// The live pages' watcher on the test's PostgreSQL server: it wakes at the server's notice of an
// entry filed however seldom it asks, falls back to asking when the notices stop, and ends at
// once while it waits for one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "archive/archive_backends.h"
#include "line_view/live_feed.h"
#include "tests/support/pg_test_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LiveFeedServerTest : public ServerArchiveTest {
 protected:
  void SetUp() override {
    ServerArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    first_ = File("SN-FIRST");
    const std::string url = url_;
    workers_ = std::make_unique<ArchiveWorkers>(
        [url](std::string& e) { return OpenExistingArchive(url, "", e); }, 1, 8);
  }
  void TearDown() override {
    feed_.reset();
    workers_.reset();
  }

  void Start(std::chrono::milliseconds period, std::chrono::milliseconds check) {
    feed_ = std::make_unique<LiveFeed>(*workers_, ArchiveListenerFor(url_), period, check, 5s);
  }
  // Until the feed's state satisfies done, within 10 s.
  template <typename Done>
  bool Until(Done done) {
    const auto until = Clock::now() + 10s;
    while (!done(feed_->Now())) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // Files an entry and waits for the feed to show it; how long that took.
  Clock::duration FiledAndSeen(const std::string& serial,
                               const std::string& time = "2027-01-02T03:04:05+03:00") {
    const uint64_t seen = feed_->Now().Generation;
    const auto filed = Clock::now();
    const int64_t id = File(serial, time);
    LiveState state = feed_->WaitChange(seen, 10s);
    while (state.NewestId != id && Clock::now() - filed < 10s)
      state = feed_->WaitChange(state.Generation, 10s);
    EXPECT_EQ(state.NewestId, id);
    return Clock::now() - filed;
  }

  int64_t first_ = 0;
  std::unique_ptr<ArchiveWorkers> workers_;
  std::unique_ptr<LiveFeed> feed_;
};

TEST_F(LiveFeedServerTest, ANoticeWakesTheFeedThoughItAsksOnlyEveryHalfMinute) {
  Start(30s, 30s);
  ASSERT_TRUE(Until([&](const LiveState& s) { return s.Listening && s.NewestId == first_; }));
  EXPECT_LT(FiledAndSeen("SN-NOTICED"), 2s);
  // A station whose clock runs behind files an entry older than the journal's newest.
  EXPECT_LT(FiledAndSeen("SN-CLOCK-BEHIND", "2026-03-01T08:00:00+03:00"), 2s);
  EXPECT_EQ(feed_->Now().Entries, 2u);
  EXPECT_FALSE(feed_->Now().Stalled);
  // Ended while it waits for the next notice.
  const auto ending = Clock::now();
  feed_.reset();
  EXPECT_LT(Clock::now() - ending, 1s);
}

TEST_F(LiveFeedServerTest, AKilledListenerIsFollowedByAskingAndNewEntriesAreStillSeen) {
  Start(100ms, 30s);
  ASSERT_TRUE(Until([&](const LiveState& s) { return s.Listening && s.NewestId == first_; }));
  EndListeningSessions(url_);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until([](const LiveState& s) { return !s.Listening; }));
  // Not listening again for half a minute: only the asking shows these.
  EXPECT_LT(FiledAndSeen("SN-ASKED-1"), 2s);
  EXPECT_LT(FiledAndSeen("SN-ASKED-2"), 2s);
  EXPECT_FALSE(feed_->Now().Listening);
  EXPECT_EQ(feed_->Now().Entries, 2u);
}

}  // namespace
