// A page's reading kept while nothing new is filed: read once for many, again for a new entry
// or when old, and never waited on longer than the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "line_view/answer_cache.h"

using namespace std::chrono_literals;

// All sixteen askers share one key and one entry number, and the value stays fresh for 5 s.
// Whoever comes during the 100 ms reading waits for its result, and whoever comes later finds it
// kept, so the count stays 1 however the threads are scheduled.
TEST(LineViewCache, ManyAskingAtOnceCostOneReading) {
  AnswerCache<int> cache(5s);
  std::atomic<int> readings{0};
  std::vector<std::thread> askers;
  std::atomic<int> answered{0};
  for (int i = 0; i < 16; ++i)
    askers.emplace_back([&] {
      auto value = cache.Get("2026-06", 1, 5s, [&](int& v) {
        ++readings;
        std::this_thread::sleep_for(100ms);  // a slow archive
        v = 42;
        return true;
      });
      if (value && *value == 42) ++answered;
    });
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(readings.load(), 1);
  EXPECT_EQ(answered.load(), 16);
}

TEST(LineViewCache, ANewEntryOrAnotherSpanIsReadAgain) {
  AnswerCache<int> cache(5s);
  int readings = 0;
  // Returns the running count, so each value tells which reading it came from: the last check
  // still gets 2, which shows that reading "b" did not push out "a".
  auto read = [&](int& v) {
    v = ++readings;
    return true;
  };
  EXPECT_EQ(*cache.Get("a", 1, 1s, read), 1);
  EXPECT_EQ(*cache.Get("a", 1, 1s, read), 1);
  EXPECT_EQ(*cache.Get("a", 2, 1s, read), 2);  // the live feed saw a new entry
  EXPECT_EQ(*cache.Get("b", 2, 1s, read), 3);
  EXPECT_EQ(*cache.Get("a", 2, 1s, read), 2);
}

TEST(LineViewCache, OldValuesAndFailedReadingsAreNotKept) {
  AnswerCache<int> cache(50ms);
  int readings = 0;
  // The failed reading still counts itself, so the next success yields 2; a kept failure would
  // give null there instead.
  EXPECT_EQ(cache.Get("a", 1, 1s, [&](int&) { return ++readings, false; }), nullptr);
  EXPECT_EQ(*cache.Get("a", 1, 1s, [&](int& v) { return v = ++readings, true; }), 2);
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(*cache.Get("a", 1, 1s, [&](int& v) { return v = ++readings, true; }), 3);
}

TEST(LineViewCache, AWaiterGivesUpAfterTheBound) {
  AnswerCache<int> cache(5s);
  std::thread slow([&] {
    cache.Get("a", 1, 5s, [](int& v) {
      std::this_thread::sleep_for(600ms);
      return v = 1, true;
    });
  });
  // Lets the slow thread get into its 600 ms reading first; otherwise this asker could start its
  // own reading and get 2.
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  // About 550 ms of the slow reading remain, so an answer in under 400 ms can only come from the
  // 100 ms bound.
  EXPECT_EQ(cache.Get("a", 1, 100ms, [](int& v) { return v = 2, true; }), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
  slow.join();
}

TEST(LineViewCache, AReadingThatEndedLateServesTheNextAsker) {
  AnswerCache<int> cache(5s);
  cache.Put("a", 3, std::make_shared<int>(7));
  bool read = false;
  // The reader would set 1 and raise the flag, so 7 with the flag down means the value put in was
  // served.
  EXPECT_EQ(*cache.Get("a", 3, 1s, [&](int& v) { return read = true, v = 1, true; }), 7);
  EXPECT_FALSE(read);
}

TEST(LineViewCache, WhileReadingAgainTheOldValueOfTheSameEntriesIsServed) {
  AnswerCache<int> cache(20ms);
  cache.Put("a", 1, std::make_shared<int>(1));
  std::this_thread::sleep_for(40ms);  // old now
  std::thread again([&] {
    cache.Get("a", 1, 5s, [](int& v) {
      std::this_thread::sleep_for(300ms);
      return v = 2, true;
    });
  });
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  // Some 250 ms of the other reading remain, so 1 within 100 ms is the old value, neither waited
  // for nor read again.
  EXPECT_EQ(*cache.Get("a", 1, 5s, [](int& v) { return v = 3, true; }), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  // A new entry since: no old value will do, the reading is waited for.
  EXPECT_EQ(*cache.Get("a", 2, 5s, [](int& v) { return v = 4, true; }), 4);
  again.join();
}
