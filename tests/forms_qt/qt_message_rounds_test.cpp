// A run processes messages every cycle, every 10 us at 100000 Hz: the Qt view runs a round of
// its loop at most every 0.25 ms, and what arrives in between is handled in the next round.
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <vector>

#include "qt_form_fixture.h"

namespace {

using QtMessageRounds = QtFormFixture;

// Message processing called every 10 us for 40 ms, as a fast run calls it, while a call is
// queued to the loop again each time the one before was handled.
TEST_F(QtMessageRounds, AFastRunHandlesWhatArrivesWithinAFractionOfAMillisecond) {
  ShowForm();
  QObject receiver;
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> waits_ns;
  qint64 queued_at = -1;
  auto queue = [&] {
    queued_at = clock.nsecsElapsed();
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
          waits_ns.push_back(clock.nsecsElapsed() - queued_at);
          queued_at = -1;
        },
        Qt::QueuedConnection);
  };
  App->ProcessMessages();  // whatever showing the form left
  queue();
  qint64 next_ns = clock.nsecsElapsed();
  int calls = 0;
  while (clock.nsecsElapsed() < 40'000'000) {
    next_ns += 10'000;
    while (clock.nsecsElapsed() < next_ns) {
    }
    App->ProcessMessages();
    ++calls;
    if (queued_at < 0) queue();
  }
  ASSERT_GT(calls, 0);
  // Rounds come no closer than 0.25 ms, so 40 ms hold at most 161 of them; and they come.
  EXPECT_LE(waits_ns.size(), 161u);
  ASSERT_GE(waits_ns.size(), 2u);
  // Half the calls wait no longer than a round's interval and the round itself; a loaded
  // machine may pause the thread now and then, which the median leaves out.
  std::nth_element(waits_ns.begin(), waits_ns.begin() + waits_ns.size() / 2, waits_ns.end());
  EXPECT_LE(waits_ns[waits_ns.size() / 2], 1'000'000) << "median wait in ns";
}

// A round runs at once when the calls come further apart than the interval: an event posted
// before the call is handled by it.
TEST_F(QtMessageRounds, ACallAfterAQuietWhileRunsARoundAtOnce) {
  ShowForm();
  App->ProcessMessages();
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.nsecsElapsed() < 2 * TQtBackend::kRoundIntervalNs) {
  }
  QObject receiver;
  bool handled = false;
  QMetaObject::invokeMethod(
      &receiver, [&] { handled = true; }, Qt::QueuedConnection);
  App->ProcessMessages();
  EXPECT_TRUE(handled);
}

}  // namespace
