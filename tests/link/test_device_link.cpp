// SPDX-License-Identifier: GPL-3.0-or-later
// The device link through a scripted socket: the one exchange verb, frame cutting at every
// read boundary, the ways an exchange ends, decoders attached through handles, and the
// connection management. Every exchange is awaited on the event loop; the link's time-out is
// short here (the default is checked without waiting it out).

#include "link/device_link.h"
#include "support/device_link_access.h"
#include "support/link_rig.h"
#include "support/scripted_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <array>
#include <chrono>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace qal {

namespace {

LazyTimer& timeoutOf(DeviceLink& link) { return DeviceLinkTestAccess::timeout(link); }
LazyTimer& keepAliveOf(DeviceLink& link) { return DeviceLinkTestAccess::keepAlive(link); }

using test::frame;
using test::word;

// Replies scripted for a running exchange must arrive within this time, as those at 20, 30 and 50
// ms do; waits meant to outlast a time-out are multiples of it.
constexpr int kShortTimeout_ms = 150;
// The request goes out as this single byte, which is why tests compare the sent data with
// QByteArray(1, 85).
const std::array<std::uint8_t, 1> kQuery{85};

// Keeps the event loop running while it waits, so timers, delayed reads and suspended exchanges go
// on. A blocking sleep would hold them all up.
void settle(int ms) { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

class LinkFixture : public ::testing::Test, public test::LinkRig {
protected:
    LinkFixture() : LinkRig(kShortTimeout_ms) {}

    // A new link over a new socket (`timeout_ms` 0: the link keeps its own default).
    void makeLink(int timeout_ms = kShortTimeout_ms) { LinkRig::makeLink(timeout_ms); }

    void connect() {
        ASSERT_TRUE(LinkRig::connect());
        socket->sent.clear();
    }

    // The mode query (85) with `reads` as the device's answer.
    ExchangeResult exchange(const QList<QByteArray>& reads, ExchangeRule rule = {}) {
        socket->replyToNextSend(reads);
        return QCoro::waitFor(link->exchange(kQuery, rule));
    }
};

// Builds a read whose first two bytes are the length, low byte first, followed by zeros: 14361 is
// 0x3819 and becomes 0x19, 0x38. The announced length and the number of bytes delivered are
// independent, so a length can be refused before that many bytes have come. `total` must be at
// least 2.
QByteArray lengthField(int length, int total) {
    QByteArray bytes(total, '\0');
    bytes[0] = static_cast<char>(length & 0xFF);
    bytes[1] = static_cast<char>(length >> 8);
    return bytes;
}

TEST_F(LinkFixture, FramesAtEveryReadBoundary) {
    const QByteArray f85 = frame(word(85));
    const QByteArray f90 = frame(word(90));
    const QByteArray unknown = frame(word(0x77));
    struct Case {
        const char* name;
        QList<QByteArray> reads;
        quint64 decoded;
        EndKind kind;
        int state;
    };
    const QList<Case> cases = {
        {"one frame in one read", {f85}, 1, EndKind::Done, 85},
        {"one frame over three reads", {f85.left(1), f85.mid(1, 4), f85.mid(5)}, 1, EndKind::Done, 85},
        {"one frame byte by byte",
         {f85.mid(0, 1), f85.mid(1, 1), f85.mid(2, 1), f85.mid(3, 1), f85.mid(4, 1), f85.mid(5, 1), f85.mid(6, 1),
          f85.mid(7, 1)},
         1,
         EndKind::Done,
         85},
        {"two frames in one read: both, in order", {f85 + f90}, 2, EndKind::Done, 90},
        {"the first of two ends the exchange: the second is not decoded", {unknown + f90}, 1, EndKind::Refused, -1},
        {"a frame and the head of the next", {f85 + f90.left(3), f90.mid(3)}, 2, EndKind::Done, 90},
        {"length 14361: nothing is decoded", {lengthField(14361, 16)}, 0, EndKind::Refused, -1},
        {"length below 4: nothing is decoded", {lengthField(3, 8)}, 0, EndKind::Refused, -1},
        {"length 0: nothing is decoded", {lengthField(0, 8)}, 0, EndKind::Refused, -1},
        {"length 4: an empty payload, then the time-out", {lengthField(4, 4)}, 0, EndKind::Timeout, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeLink();
        connect();
        const ExchangeResult result = exchange(c.reads);
        EXPECT_EQ(link->framesDecoded(), c.decoded);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.state, c.state);
        EXPECT_FALSE(link->OperationActive());
        EXPECT_FALSE(link->exchangeRunning());
        EXPECT_EQ(socket->sent, QByteArray(1, 85));
    }
}

TEST_F(LinkFixture, FrameAtTheLimitIsAcceptedAndReadsStayBelowIt) {
    connect();
    QByteArray big = frame(word(85) + QByteArray(14360 - 8, '\0'));  // 0 items after 85 are state 0
    ASSERT_EQ(big.size(), 14360);
    const ExchangeResult result = exchange({big});
    EXPECT_EQ(link->framesDecoded(), 1u);
    EXPECT_LE(socket->lastRoom, 14360);
    EXPECT_EQ(result.state, 0);
    EXPECT_EQ(result.firstState, 85);
}

TEST_F(LinkFixture, WithoutTheConnectionFlagNothingIsSentAndNoTimerRuns) {
    keepAliveOf(*link).stop();
    const ExchangeResult result = QCoro::waitFor(link->exchange(kQuery));
    EXPECT_EQ(result.kind, EndKind::NotConnected);
    EXPECT_TRUE(socket->sent.isEmpty());
    EXPECT_FALSE(timeoutOf(*link).isActive());
    EXPECT_FALSE(keepAliveOf(*link).isActive());
}

TEST_F(LinkFixture, TheTimeOutIs3000MsUnlessSetAndScalesTheWaitsThatFollowFromIt) {
    makeLink(0);
    EXPECT_EQ(link->timeout_ms(), 3000);
    connect();
    auto pending = link->exchange(kQuery);  // the device stays silent
    EXPECT_TRUE(timeoutOf(*link).isActive());
    EXPECT_EQ(timeoutOf(*link).interval(), 3000);
    EXPECT_EQ(keepAliveOf(*link).interval(), 50000);
    link->cancelExchange();
    EXPECT_EQ(QCoro::waitFor(pending).kind, EndKind::Cancelled);

    link->setTimeout_ms(6000);
    const std::array<std::uint8_t, 0> none{};
    auto second = link->exchange(none);
    EXPECT_EQ(timeoutOf(*link).interval(), 6000);
    EXPECT_EQ(keepAliveOf(*link).interval(), 100000);
    link->cancelExchange();
    QCoro::waitFor(second);
    EXPECT_FALSE(timeoutOf(*link).isActive());
}

TEST_F(LinkFixture, AnEmptyRequestSendsNothingButReadsReplies) {
    connect();
    socket->pushReads({frame(word(0))});
    const ExchangeResult result = QCoro::waitFor(link->exchange(std::span<const std::uint8_t>()));
    EXPECT_EQ(socket->sendCalls, 0);
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 0);
}

TEST_F(LinkFixture, ClosedConnectionIsReopenedBeforeSending) {
    connect();
    socket->setConnected(false);
    const ExchangeResult result = exchange({frame(word(0))});
    EXPECT_EQ(socket->openCalls, 2);
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(socket->sent, QByteArray(1, 85));
}

TEST_F(LinkFixture, SilentDeviceEndsByTheTimeOut) {
    connect();
    QElapsedTimer clock;
    clock.start();
    const ExchangeResult result = exchange({});
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(result.kind, EndKind::Timeout);
    EXPECT_EQ(result.state, 5);
    EXPECT_EQ(link->ResultText(), QStringLiteral("Timeout: Device doesn't respond!"));
    // Leaves 10 ms for a timer that fires slightly early: at least 140 ms must have passed.
    EXPECT_GE(elapsed, kShortTimeout_ms - 10);
    EXPECT_FALSE(timeoutOf(*link).isActive());
    // A time-out is reported through the result and ResultText(); the informer stays silent.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkFixture, AReplyArrivingLaterIsWaitedFor) {
    connect();
    socket->replyToNextSend({});
    socket->pushReadsLater(50, {frame(word(90))});
    const ExchangeResult result = QCoro::waitFor(link->exchange(kQuery));
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 90);
}

TEST_F(LinkFixture, BytesThatCameBetweenExchangesAreReadFirstByTheNext) {
    connect();
    socket->pushReads({frame(word(90))});
    settle(20);  // announced while no exchange runs: they stay in the socket
    EXPECT_EQ(socket->pendingReads(), 1u);
    const ExchangeResult result = exchange({});
    EXPECT_EQ(result.state, 90);
}

TEST_F(LinkFixture, AnExchangeEndsWhenTheStateLeavesItsWaitValueOrAfterAPass) {
    connect();
    ExchangeRule waitOn85;
    waitOn85.waitValue = 85;
    // 85 is what it waits on: the exchange reads on until the 0.
    socket->replyToNextSend({frame(word(85))});
    socket->pushReadsLater(30, {frame(word(0))});
    ExchangeResult result = QCoro::waitFor(link->exchange(kQuery, waitOn85));
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 0);
    EXPECT_EQ(link->framesDecoded(), 2u);

    // After a pass: the read's frames left nothing held, whatever the state.
    ExchangeRule pass;
    pass.waitValue = 85;
    pass.endAfterPass = true;
    result = exchange({frame(word(85))}, pass);
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 85);
}

TEST_F(LinkFixture, AFrameCutInHalfIsReadToItsEndBeforeTheExchangeEnds) {
    connect();
    // The status moves the state, but the next frame has begun: its rest is read first.
    const QByteArray f0 = frame(word(0));
    socket->replyToNextSend({frame(word(85)) + f0.left(3)});
    socket->pushReadsLater(20, {f0.mid(3)});
    const ExchangeResult result = QCoro::waitFor(link->exchange(kQuery));
    EXPECT_EQ(result.state, 0);
    EXPECT_EQ(result.firstState, 85);
    EXPECT_EQ(link->framesDecoded(), 2u);
}

TEST_F(LinkFixture, KeepHeldReadsOnOneAnswerAtATime) {
    connect();
    const QByteArray f0 = frame(word(0));
    EXPECT_EQ(exchange({frame(word(85))}).state, 85);  // busy: another answer follows
    ExchangeRule following;
    following.keepHeld = true;
    const std::span<const std::uint8_t> nothing;
    // Another busy answer with the head of the last one: the busy answer ends it at once.
    socket->pushReads({frame(word(85)) + f0.left(3)});
    EXPECT_EQ(QCoro::waitFor(link->exchange(nothing, following)).state, 85);
    // The rest of the last answer goes on from the bytes held.
    socket->pushReads({f0.mid(3)});
    const ExchangeResult last = QCoro::waitFor(link->exchange(nothing, following));
    EXPECT_EQ(last.kind, EndKind::Done);
    EXPECT_EQ(last.state, 0);
    // Two whole answers held: one per exchange.
    socket->pushReads({frame(word(90)) + f0});
    EXPECT_EQ(QCoro::waitFor(link->exchange(nothing, following)).state, 90);
    EXPECT_EQ(QCoro::waitFor(link->exchange(nothing, following)).state, 0);
    EXPECT_EQ(socket->sendCalls, 1);
}

TEST_F(LinkFixture, VersionReplySetsTheText) {
    connect();
    QString shown;
    QObject::connect(link.get(), &DeviceLink::versionTextChanged, [&](const QString& t) { shown = t; });
    // The text is put together from two words: the high byte of 0x0312 gives V03, and 0x01190012
    // splits into 0012 for the device and 0119 for V119. The leading zero word supplies the state
    // that ends the exchange.
    const ExchangeResult result = exchange({frame(word(0) + word(0x0312) + word(0x01190012))});
    EXPECT_EQ(result.state, 0);
    EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
    EXPECT_EQ(shown, link->EWLANDevice());
}

TEST_F(LinkFixture, RecorderRoutingIsAskedAtDecodeTime) {
    connect();
    bool recorder = true;
    // Captured by reference and installed once, so changing the variable between exchanges shows
    // whether the link asks again for each reply or keeps an earlier answer.
    link->setRecorderRouting([&] { return recorder; });
    EXPECT_EQ(exchange({frame(word(0x0155))}).kind, EndKind::Refused);
    recorder = false;
    const ExchangeResult general = exchange({frame(word(0x0155))});
    EXPECT_EQ(general.kind, EndKind::Done);
    // With recorder routing off, 0x0155 is taken as a general status and its low byte 0x55 gives
    // state 85; with routing on, the same word ended as Refused.
    EXPECT_EQ(general.state, 85);
}

TEST_F(LinkFixture, DecodersAttachThroughAHandleAndAnswerTheExchange) {
    connect();
    int slotBytes = 0;
    {
        ReplyDecoders decoders;
        // The decoder receives the item with its leading code word: 4 bytes for the word 16 plus
        // 260 of data make 264.
        decoders[ItemKind::SlotRecord] = [&](ByteSpan item) {
            slotBytes += static_cast<int>(item.size());
            return Decoded::setState(0);
        };
        // The handle must be kept: the decoders stay attached only while it lives, and the end of
        // this block detaches them.
        const DecoderHandle attached = link->attach(std::move(decoders));
        const ExchangeResult result = exchange({frame(word(16) + QByteArray(260, '\1'))});
        EXPECT_EQ(slotBytes, 264);
        EXPECT_EQ(result.kind, EndKind::Done);
        EXPECT_EQ(result.state, 0);

        // The newest attachment takes the items of its kind; one that ends the exchange ends it.
        ReplyDecoders refusing;
        refusing[ItemKind::SlotRecord] = [](ByteSpan) { return Decoded::end(); };
        const DecoderHandle second = link->attach(std::move(refusing));
        EXPECT_EQ(exchange({frame(word(16) + QByteArray(260, '\1'))}).kind, EndKind::Refused);
        // Still 264: the newer decoder took the item alone, and the older one was not called as
        // well.
        EXPECT_EQ(slotBytes, 264);
    }
    // Detached: the item is consumed and ignored (the exchange then times out).
    EXPECT_EQ(exchange({frame(word(16) + QByteArray(260, '\1'))}).kind, EndKind::Timeout);
    EXPECT_EQ(slotBytes, 264);
}

TEST_F(LinkFixture, ADecoderMayRestartTheTimeOut) {
    connect();
    ReplyDecoders decoders;
    decoders[ItemKind::ScanReply] = [](ByteSpan) { return Decoded{std::nullopt, false, true}; };
    const DecoderHandle attached = link->attach(std::move(decoders));
    ExchangeRule scan;
    scan.scanReplies = true;
    // Keep-alives every 100 ms for 400 ms: longer than the time-out, yet never silent.
    socket->replyToNextSend({});
    for (int at = 100; at <= 400; at += 100) socket->pushReadsLater(at, {frame(word(0) + word(0))});
    socket->pushReadsLater(450, {frame(word(0x77))});
    ExchangeRule rule = scan;
    rule.waitValue = 1000;
    QElapsedTimer clock;
    clock.start();
    const ExchangeResult result = QCoro::waitFor(link->exchange(kQuery, rule));
    EXPECT_EQ(result.kind, EndKind::Timeout);  // 150 ms after the last sign of life
    EXPECT_GE(clock.elapsed(), 400);
}

// ---- cancel and a job that goes away -------------------------------------------------------

TEST_F(LinkFixture, ACancelEndsTheExchangeAndTheLinkServesTheNext) {
    connect();
    auto pending = link->exchange(kQuery);
    // Fires inside the event loop that waitFor() runs, so the cancel reaches an exchange that is
    // already suspended.
    QTimer::singleShot(20, link.get(), [&] { link->cancelExchange(); });
    const ExchangeResult cancelled = QCoro::waitFor(pending);
    EXPECT_EQ(cancelled.kind, EndKind::Cancelled);
    EXPECT_FALSE(timeoutOf(*link).isActive());
    // Runs on the same connection without a new connect(): a cancel must leave neither a held
    // state nor a running timer behind.
    const ExchangeResult next = exchange({frame(word(90))});
    EXPECT_EQ(next.kind, EndKind::Done);
    EXPECT_EQ(next.state, 90);
}

TEST_F(LinkFixture, AnAbandonedExchangeIsNeverResumed) {
    connect();
    bool resumed = false;
    // The lambda stays in a named variable because the coroutine reaches its captures through it;
    // a temporary would be gone by the time the coroutine resumed.
    auto waiting = [&]() -> QCoro::Task<> {
        co_await link->exchange(kQuery);
        resumed = true;
    };
    auto task = waiting();
    // The task has already run up to its co_await, so there is an exchange to abandon. Unlike a
    // cancel, this delivers no result to the waiting coroutine.
    link->abandonExchange();
    // Twice the time-out, so that a timer left armed would have fired and resumed the coroutine.
    settle(kShortTimeout_ms * 2);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(exchange({frame(word(0))}).kind, EndKind::Done);
}

TEST_F(LinkFixture, ADialogOpenedDuringAnExchangeDoesNotHoldItUp) {
    connect();
    // A reply comes while a modal loop runs longer than the time-out: the exchange ends with
    // the reply, inside that loop, and nothing waits for the dialog to close.
    socket->replyToNextSend({});
    socket->pushReadsLater(50, {frame(word(90))});
    ExchangeResult result;
    bool ended = false;
    auto job = [&]() -> QCoro::Task<> {
        result = co_await link->exchange(kQuery);
        ended = true;
    };
    bool endedInsideTheDialog = false;
    QTimer::singleShot(10, link.get(), [&] {
        QEventLoop dialog;  // what a modal dialog's exec() runs
        QTimer::singleShot(kShortTimeout_ms * 3, &dialog, &QEventLoop::quit);
        dialog.exec();
        endedInsideTheDialog = ended;
    });
    auto task = job();
    settle(kShortTimeout_ms * 4);
    EXPECT_TRUE(endedInsideTheDialog);
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 90);
}

// ---- connection management ----------------------------------------------------------

TEST_F(LinkFixture, ProbeFailsAtStartUp) {
    probe->answer = false;
    EXPECT_FALSE(QCoro::waitFor(link->OpenConnection()));
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_EQ(socket->openCalls, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Access Point QAL Pocket not found!")});
}

TEST_F(LinkFixture, ProbeSucceedsButOpeningFails) {
    socket->failOpen = true;
    QList<bool> flags;
    QObject::connect(link.get(), &DeviceLink::connectionChanged, [&](bool on) { flags << on; });
    EXPECT_FALSE(QCoro::waitFor(link->OpenConnection()));
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_FALSE(keepAliveOf(*link).isActive());
    EXPECT_EQ(messages, QStringList{QStringLiteral("QAL doesn't respond to WLAN!")});
}

TEST_F(LinkFixture, SocketErrorEndsTheRunningExchange) {
    connect();
    socket->failSend = true;
    QList<LinkNotice> notices;
    link->setNoticeHandler([&](LinkNotice notice, const QString&, const QString&) { notices << notice; });
    const ExchangeResult result = exchange({});
    EXPECT_EQ(result.kind, EndKind::LinkError);
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_TRUE(link->EWLANDevice().isEmpty());
    EXPECT_EQ(notices, QList<LinkNotice>{LinkNotice::LinkFailed});
    EXPECT_FALSE(timeoutOf(*link).isActive());
}

TEST_F(LinkFixture, WlanSearchWhileConnectedRebuildsTheVersionText) {
    connect();
    exchange({frame(word(0x0312) + word(0x01190012))}, ExchangeRule{-1, true});
    ASSERT_FALSE(link->EWLANDevice().isEmpty());
    socket->sent.clear();
    QStringList texts;
    QObject::connect(link.get(), &DeviceLink::versionTextChanged, [&](const QString& t) { texts << t; });
    socket->replyToNextSend({frame(word(0x0412) + word(0x01200012))});
    QCoro::waitFor(link->MI_WLANClick());
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("LAN V04; QAL0012 V120")}));
    EXPECT_EQ(socket->closeCalls, 1);
    EXPECT_EQ(socket->sent, QByteArray(1, 18));
    EXPECT_TRUE(link->CB_WLAN());
    EXPECT_EQ(keepAliveOf(*link).interval(), 60000);
    EXPECT_FALSE(link->replyOwed());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkFixture, WlanSearchDecodesOnlyTheFirstTwelveBytes) {
    connect();
    // 24 bytes: a 12-byte version item head, then an unknown code that would end an exchange
    // if it were decoded.
    QByteArray reply = frame(word(0x0312) + word(0x01190012) + word(0x77) + QByteArray(8, '\0'));
    ASSERT_EQ(reply.size(), 24);
    socket->replyToNextSend({reply});
    QCoro::waitFor(link->MI_WLANClick());
    EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
}

TEST_F(LinkFixture, WlanSearchReadsAVersionReplySplitAcrossReads) {
    connect();
    const QByteArray reply = frame(word(0x0312) + word(0x01190012));
    for (int cut : {2, 5, 11}) {
        SCOPED_TRACE(cut);
        socket->replyToNextSend({reply.left(cut)});
        socket->pushReadsLater(20, {reply.mid(cut)});
        QCoro::waitFor(link->MI_WLANClick());
        EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
    }
}

TEST_F(LinkFixture, WlanSearchWithAShortReplyReadsNothingStale) {
    connect();
    socket->replyToNextSend({frame(word(0x0312)).left(6)});
    QCoro::waitFor(link->MI_WLANClick());
    EXPECT_TRUE(link->EWLANDevice().isEmpty());
}

// The version reply that did not come within the search's wait is still owed: the close waits
// for it rather than leave the device writing into a closed connection, even when a later
// request (a keep-alive) has had its own answer meanwhile.
TEST_F(LinkFixture, AnOwedVersionReplyIsDrainedAtClose) {
    for (const bool keepAliveBetween : {false, true}) {
        SCOPED_TRACE(keepAliveBetween);
        makeLink();
        connect();
        QCoro::waitFor(link->MI_WLANClick());  // no answer at all within the wait
        EXPECT_TRUE(link->EWLANDevice().isEmpty());
        EXPECT_TRUE(link->replyOwed());
        if (keepAliveBetween) {
            socket->replyToNextSend({frame(word(85))});
            DeviceLinkTestAccess::keepAliveNow(*link);
            settle(20);
            EXPECT_EQ(socket->pendingReads(), 0u);  // the keep-alive's answer was read
            EXPECT_TRUE(link->replyOwed());
        }
        socket->pushReadsLater(40, {frame(word(0x0312) + word(0x01190012))});
        QCoro::waitFor(link->DrainAndClose());
        EXPECT_EQ(socket->pendingReads(), 0u);
        EXPECT_FALSE(socket->isConnected());
        EXPECT_FALSE(link->replyOwed());
    }
}

TEST_F(LinkFixture, WlanSearchWithoutDevice) {
    connect();
    probe->answer = false;
    QCoro::waitFor(link->MI_WLANClick());
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Access Point QAL7x not found!")});
}

TEST_F(LinkFixture, KeepAlive) {
    // Without a connection nothing is sent.
    DeviceLinkTestAccess::keepAliveNow(*link);
    EXPECT_TRUE(socket->sent.isEmpty());

    connect();
    socket->replyToNextSend({frame(word(85)) + frame(word(90))});
    DeviceLinkTestAccess::keepAliveNow(*link);
    settle(20);
    EXPECT_EQ(socket->sent, QByteArray(1, 85));
    // Up to 8 bytes are read and dropped: the second frame stays for the next exchange.
    EXPECT_EQ(socket->pendingReads(), 1u);
    EXPECT_EQ(link->framesDecoded(), 0u);
    EXPECT_FALSE(link->replyOwed());

    // While an exchange runs the keep-alive sends nothing: the exchange reads its own replies.
    socket->sent.clear();
    auto pending = link->exchange(kQuery);
    DeviceLinkTestAccess::keepAliveNow(*link);
    EXPECT_EQ(socket->sent, QByteArray(1, 85));
    EXPECT_EQ(QCoro::waitFor(pending).state, 90);
}

TEST_F(LinkFixture, DrainAtCloseReadsEverythingThatArrives) {
    connect();
    socket->pushReads({QByteArray(5000, 'x'), QByteArray(9000, 'y')});
    socket->pushReadsLater(40, {QByteArray(10, 'z')});
    QCoro::waitFor(link->DrainAndClose());
    EXPECT_EQ(socket->pendingReads(), 0u);
    EXPECT_FALSE(socket->isConnected());
    EXPECT_FALSE(link->CB_WLAN());
}

TEST_F(LinkFixture, DrainAtCloseWaitsOnlyWhenAReplyIsOwed) {
    // Every request answered and nothing waiting: closed at once, a later arrival unread.
    connect();
    exchange({frame(word(85))});
    EXPECT_FALSE(link->replyOwed());
    socket->pushReadsLater(40, {QByteArray(10, 'z')});
    auto drain = link->DrainAndClose();
    EXPECT_TRUE(drain.isReady());
    EXPECT_FALSE(socket->isConnected());

    // A busy answer announces the reply that follows: while the job reads on for it, that
    // one is owed.
    makeLink();
    connect();
    exchange({frame(word(85))});
    ExchangeRule readOn;
    readOn.waitValue = 85;
    readOn.keepHeld = true;
    auto following = link->exchange(std::span<const std::uint8_t>(), readOn);
    EXPECT_TRUE(link->replyOwed());
    socket->pushReadsLater(40, {frame(word(0))});
    QCoro::waitFor(link->DrainAndClose());
    EXPECT_EQ(QCoro::waitFor(following).kind, EndKind::Cancelled);
    EXPECT_EQ(socket->pendingReads(), 0u);

    // A request that timed out: what still comes is read before closing.
    makeLink();
    connect();
    exchange({});
    EXPECT_TRUE(link->replyOwed());
    socket->pushReadsLater(40, {frame(word(85))});
    QCoro::waitFor(link->DrainAndClose());
    EXPECT_EQ(socket->pendingReads(), 0u);
    EXPECT_FALSE(socket->isConnected());
}

// ---- the device closing the connection --------------------------------------------------------

TEST_F(LinkFixture, DeviceClosingTheConnectionEndsTheRunningJobAtOnce) {
    makeLink();
    link->setTimeout_ms(DeviceLink::kTimeout_ms);
    link->setInformer([this](const QString& text) { messages << text; });
    connect();
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    socket->closeLater(50, QStringLiteral("The remote host closed the connection"));
    QElapsedTimer clock;
    clock.start();
    const ExchangeResult result = exchange({});
    EXPECT_LT(clock.elapsed(), 2000);  // not by the 3000 ms time-out
    EXPECT_EQ(result.kind, EndKind::ConnectionLost);
    EXPECT_EQ(result.state, state::kConnectionLost);
    EXPECT_EQ(result.reason, QStringLiteral("The remote host closed the connection"));
    EXPECT_FALSE(timeoutOf(*link).isActive());
    EXPECT_EQ(link->ResultText(), QStringLiteral("QAL doesn't respond to WLAN!"));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("The remote host closed the connection")});
    // `CB_WLAN` stays as it was: the next command opens the connection again.
    EXPECT_TRUE(link->CB_WLAN());
    // The message goes out once, with why as its second line.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("QAL doesn't respond to WLAN!\nThe device closed or reset the connection.")});
    const ExchangeResult next = exchange({frame(word(0))});
    EXPECT_EQ(socket->openCalls, 2);
    EXPECT_EQ(next.state, state::kDone);
}

TEST_F(LinkFixture, DeviceClosingTheConnectionWithoutAJobOnlyTellsSo) {
    connect();
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    socket->closeLater(0, QStringLiteral("reset"));
    settle(30);
    EXPECT_EQ(reasons, QStringList{QStringLiteral("reset")});
    EXPECT_TRUE(link->ResultText().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace qal
