// SPDX-License-Identifier: GPL-3.0-or-later
// The link's timer that restarts by moving its deadline: it must fire as a `QTimer` would,
// an interval after the last start, whatever was armed underneath.

#include "link/lazy_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace qal {
namespace {

// Pumps events until `done` or `limit_ms` have passed; returns the elapsed milliseconds.
template <typename Done>
qint64 pumpUntil(Done done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return clock.elapsed();
}

struct Fired {
    explicit Fired(LazyTimer& timer) {
        QObject::connect(&timer, &LazyTimer::timeout, [this] {
            ++count;
            at_ms = clock.elapsed();
        });
        clock.start();
    }
    QElapsedTimer clock;
    int count = 0;
    qint64 at_ms = -1;
};

TEST(LazyTimer, FiresOnceAnIntervalAfterTheLastRestart) {
    LazyTimer timer;
    timer.setSingleShot(true);
    Fired fired(timer);
    timer.start(60);
    // Restarted every 20 ms for 120 ms: the first arming (at 60 ms) must not fire it.
    while (fired.clock.elapsed() < 120) {
        pumpUntil([] { return false; }, 20);
        timer.start(60);
    }
    const qint64 lastStart = fired.clock.elapsed();
    pumpUntil([&] { return fired.count > 0; }, 1000);
    EXPECT_EQ(fired.count, 1);
    EXPECT_GE(fired.at_ms, lastStart + 60);
    EXPECT_FALSE(timer.isActive());
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(fired.count, 1);
}

TEST(LazyTimer, AShorterIntervalFiresBeforeTheOneArmed) {
    LazyTimer timer;
    timer.setSingleShot(true);
    Fired fired(timer);
    timer.start(5000);
    timer.start(30);
    pumpUntil([&] { return fired.count > 0; }, 2000);
    EXPECT_EQ(fired.count, 1);
    EXPECT_LT(fired.at_ms, 2000);
}

TEST(LazyTimer, StoppedTimerFiresIntoNothingAndStartsAgain) {
    LazyTimer timer;
    timer.setSingleShot(true);
    Fired fired(timer);
    timer.start(20);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    pumpUntil([] { return false; }, 80);
    EXPECT_EQ(fired.count, 0);
    timer.start(20);
    EXPECT_TRUE(timer.isActive());
    pumpUntil([&] { return fired.count > 0; }, 1000);
    EXPECT_EQ(fired.count, 1);
}

TEST(LazyTimer, RepeatingTimerKeepsFiringAtItsInterval) {
    LazyTimer timer;
    Fired fired(timer);
    timer.start(20);
    pumpUntil([&] { return fired.count >= 3; }, 2000);
    EXPECT_GE(fired.count, 3);
    EXPECT_GE(fired.at_ms, 60);
    EXPECT_TRUE(timer.isActive());
    timer.stop();
}

}  // namespace
}  // namespace qal
