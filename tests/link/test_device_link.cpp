// The device link through a scripted socket: frame cutting at every read boundary, the
// exchange's ways of ending, the time-out and connection management.

#include "link/device_link.h"
#include "link/event_wait.h"
#include "support/scripted_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <span>
#include <gtest/gtest.h>

namespace qal {

// The link's own tests look at its timers; nothing else may.
class DeviceLinkTestAccess {
public:
    static LazyTimer& timeout(DeviceLink& link) { return link.Timer; }
    static LazyTimer& keepAlive(DeviceLink& link) { return link.Timer1; }
    static LazyTimer& progressTick(DeviceLink& link) { return link.Timer2; }
};

namespace {

LazyTimer& timeoutOf(DeviceLink& link) { return DeviceLinkTestAccess::timeout(link); }
LazyTimer& keepAliveOf(DeviceLink& link) { return DeviceLinkTestAccess::keepAlive(link); }
LazyTimer& progressTickOf(DeviceLink& link) { return DeviceLinkTestAccess::progressTick(link); }

using test::frame;
using test::word;

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() {
        auto socket = std::make_unique<test::ScriptedSocket>();
        auto probe = std::make_unique<test::ScriptedProbe>();
        m_socket = socket.get();
        m_probe = probe.get();
        link = std::make_unique<DeviceLink>(std::move(socket), std::move(probe));
        link->setInformer([this](const QString& text) { messages << text; });
    }

    void connect() {
        ASSERT_TRUE(link->OpenConnection());
        m_socket->sent.clear();
    }

    // Steps 1 to 3 of an exchange: time-out started, waiting for -1, command 85 sent.
    void exchange(const QList<QByteArray>& reads) {
        m_socket->replyToNextSend(reads);
        link->beginExchange(state::kWaiting);
        link->SendCommand({85});
    }

    test::ScriptedSocket& socket() { return *m_socket; }
    test::ScriptedProbe& probe() { return *m_probe; }

    std::unique_ptr<DeviceLink> link;
    QStringList messages;

private:
    test::ScriptedSocket* m_socket = nullptr;
    test::ScriptedProbe* m_probe = nullptr;
};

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
        int state;
        bool active;
        int leftInSocket;
    };
    const QList<Case> cases = {
        {"one frame in one read", {f85}, 1, 85, true, 0},
        {"one frame over three reads", {f85.left(1), f85.mid(1, 4), f85.mid(5)}, 1, 85, true, 0},
        {"one frame byte by byte",
         {f85.mid(0, 1), f85.mid(1, 1), f85.mid(2, 1), f85.mid(3, 1), f85.mid(4, 1), f85.mid(5, 1), f85.mid(6, 1),
          f85.mid(7, 1)},
         1,
         85,
         true,
         0},
        {"two frames in one read, in order", {f85 + f90}, 2, 90, true, 0},
        {"the first of two clears OperationActive", {unknown + f90}, 1, -1, false, 0},
        {"a frame and the head of the next", {f85 + f90.left(3), f90.mid(3)}, 2, 90, true, 0},
        {"a frame ends the exchange; later bytes stay", {f85, f90}, 1, 85, true, 1},
        {"length 14361: nothing is posted", {lengthField(14361, 16)}, 0, -1, false, 0},
        {"length below 4: nothing is posted", {lengthField(3, 8)}, 0, -1, false, 0},
        {"length 0: nothing is posted", {lengthField(0, 8)}, 0, -1, false, 0},
        {"length 4: an empty payload ends the exchange", {lengthField(4, 4)}, 0, -1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        auto socket = std::make_unique<test::ScriptedSocket>();
        auto probe = std::make_unique<test::ScriptedProbe>();
        auto* s = socket.get();
        link = std::make_unique<DeviceLink>(std::move(socket), std::move(probe));
        ASSERT_TRUE(link->OpenConnection());
        s->replyToNextSend(c.reads);
        link->restartTimeout();
        link->setOperationActive(true);
        link->setOperationState(-1);
        link->SendCommand({85});
        EXPECT_EQ(link->framesDecoded(), c.decoded);
        EXPECT_EQ(link->OperationState(), c.state);
        EXPECT_EQ(link->OperationActive(), c.active);
        EXPECT_EQ(static_cast<int>(s->pendingReads()), c.leftInSocket);
        EXPECT_EQ(s->sent, QByteArray(1, 85));
    }
}

TEST_F(LinkFixture, FrameAtTheLimitIsAcceptedAndReadsStayBelowIt) {
    connect();
    QByteArray big = frame(word(85) + QByteArray(14360 - 8, '\0'));  // 0 items after 85 are state 0
    ASSERT_EQ(big.size(), 14360);
    exchange({big});
    EXPECT_EQ(link->framesDecoded(), 1u);
    EXPECT_LE(socket().lastRoom, 14360);
    EXPECT_EQ(link->OperationState(), 0);
}

TEST_F(LinkFixture, NoConnectionFlagSendsNothingAndTouchesNoTimer) {
    keepAliveOf(*link).stop();
    link->SendCommand({85});
    EXPECT_TRUE(socket().sent.isEmpty());
    EXPECT_FALSE(timeoutOf(*link).isActive());
    EXPECT_FALSE(keepAliveOf(*link).isActive());
    EXPECT_EQ(socket().openCalls, 0);
}

TEST_F(LinkFixture, InactiveOperationSendsRestartsTimersAndDoesNotRead) {
    connect();
    socket().pushReads({frame(word(85))});
    link->setOperationActive(false);
    keepAliveOf(*link).stop();
    link->SendCommand({10});
    EXPECT_EQ(socket().sent, QByteArray(1, 10));
    EXPECT_TRUE(timeoutOf(*link).isActive());
    EXPECT_EQ(timeoutOf(*link).interval(), 3000);
    EXPECT_TRUE(keepAliveOf(*link).isActive());
    EXPECT_EQ(keepAliveOf(*link).interval(), 50000);
    EXPECT_EQ(socket().receiveCalls, 0);
    timeoutOf(*link).stop();
}

// A slow link: the time-out set longer, and the waits that follow from it in proportion (the
// probe's connect limit, and the keep-alive interval that bounds the memory clearing).
TEST_F(LinkFixture, ALongerTimeOutScalesTheWaitsThatFollowFromIt) {
    link->setTimeout_ms(6000);
    connect();
    EXPECT_EQ(probe().lastTimeout_ms, 1000);
    link->setOperationActive(false);
    link->SendCommand({10});
    EXPECT_EQ(timeoutOf(*link).interval(), 6000);
    EXPECT_EQ(keepAliveOf(*link).interval(), 100000);
    timeoutOf(*link).stop();
}

TEST_F(LinkFixture, CountZeroSendsNothingButReadsReplies) {
    connect();
    socket().pushReads({frame(word(90))});
    link->restartTimeout();
    link->setOperationActive(true);
    link->setOperationState(-1);
    link->SendCommand(nullptr, 0);
    EXPECT_EQ(socket().sendCalls, 0);
    EXPECT_EQ(link->OperationState(), 90);
    link->endOperation();
}

TEST_F(LinkFixture, ClosedConnectionIsReopenedBeforeSending) {
    connect();
    socket().setConnected(false);
    exchange({frame(word(0))});
    EXPECT_EQ(socket().openCalls, 2);
    EXPECT_EQ(link->OperationState(), 0);
}

TEST_F(LinkFixture, SilentDeviceEndsByTheTimeOut) {
    connect();
    QElapsedTimer clock;
    clock.start();
    const int state = link->runExchange({85});
    const auto elapsed = clock.elapsed();
    EXPECT_EQ(state, 5);
    EXPECT_FALSE(link->OperationActive());
    EXPECT_EQ(link->ResultText(), QStringLiteral("Timeout: Device doesn't respond!"));
    EXPECT_GE(elapsed, 2900);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkFixture, LateTimeOutWithoutOperationSetsStateOnly) {
    link->setOperationState(0);
    link->TimerTimer();
    EXPECT_EQ(link->OperationState(), 5);
    EXPECT_EQ(link->ResultText(), QStringLiteral("Timeout: Device doesn't respond!"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkFixture, ReplyArrivingLaterIsWaitedForWithoutEndingTheExchange) {
    connect();
    socket().pushReadsLater(50, {frame(word(90))});
    EXPECT_EQ(link->runExchange({85}), 90);
    link->endOperation();
}

TEST_F(LinkFixture, VersionReplySetsTheText) {
    connect();
    QString shown;
    QObject::connect(link.get(), &DeviceLink::versionTextChanged, [&](const QString& t) { shown = t; });
    exchange({frame(word(0) + word(0x0312) + word(0x01190012))});
    EXPECT_EQ(link->OperationState(), 0);
    EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
    EXPECT_EQ(shown, link->EWLANDevice());
    link->endOperation();
}

TEST_F(LinkFixture, RecorderRoutingIsAskedAtDecodeTime) {
    connect();
    bool recorder = true;
    link->setRecorderRouting([&] { return recorder; });
    exchange({frame(word(0x0155))});
    EXPECT_FALSE(link->OperationActive());
    EXPECT_EQ(link->OperationState(), -1);
    recorder = false;
    exchange({frame(word(0x0155))});
    EXPECT_EQ(link->OperationState(), 85);
    link->endOperation();
}

TEST_F(LinkFixture, FeatureItemsReachTheirHooks) {
    connect();
    int slotBytes = 0;
    link->hooks().DecodeSlotReply = [&](ByteSpan item) { slotBytes += static_cast<int>(item.size()); };
    exchange({frame(word(16) + QByteArray(260, '\1'))});
    EXPECT_EQ(slotBytes, 264);
    EXPECT_TRUE(link->OperationActive());
    link->endOperation();
}

// ---- connection management ----------------------------------------------------------

TEST_F(LinkFixture, ProbeFailsAtStartUp) {
    probe().answer = false;
    EXPECT_FALSE(link->OpenConnection());
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_EQ(socket().openCalls, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Access Point QAL Pocket not found!")});
}

TEST_F(LinkFixture, ProbeSucceedsButOpeningFails) {
    socket().failOpen = true;
    QList<bool> flags;
    QObject::connect(link.get(), &DeviceLink::connectionChanged, [&](bool on) { flags << on; });
    EXPECT_FALSE(link->OpenConnection());
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_FALSE(keepAliveOf(*link).isActive());
    EXPECT_EQ(messages, QStringList{QStringLiteral("QAL doesn't respond to WLAN!")});
}

TEST_F(LinkFixture, SocketErrorEndsTheRunningOperation) {
    connect();
    socket().failSend = true;
    link->setOperationActive(true);
    link->restartTimeout();
    link->SendCommand({85});
    EXPECT_FALSE(link->OperationActive());
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_TRUE(link->EWLANDevice().isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("QAL doesn't respond to WLAN!")});
    timeoutOf(*link).stop();
}

TEST_F(LinkFixture, WlanSearchWhileConnectedRebuildsTheVersionText) {
    connect();
    exchange({frame(word(0x0312) + word(0x01190012))});
    link->endOperation();
    ASSERT_FALSE(link->EWLANDevice().isEmpty());
    socket().sent.clear();
    QStringList texts;
    QObject::connect(link.get(), &DeviceLink::versionTextChanged, [&](const QString& t) { texts << t; });
    socket().replyToNextSend({frame(word(0x0412) + word(0x01200012))});
    link->MI_WLANClick();
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("LAN V04; QAL0012 V120")}));
    EXPECT_EQ(socket().closeCalls, 1);
    EXPECT_EQ(socket().sent, QByteArray(1, 18));
    EXPECT_TRUE(link->CB_WLAN());
    EXPECT_EQ(keepAliveOf(*link).interval(), 60000);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkFixture, WlanSearchDecodesOnlyTheFirstTwelveBytes) {
    connect();
    // 24 bytes: a 12-byte version item head, then an unknown code that would end the
    // operation if it were decoded.
    QByteArray reply = frame(word(0x0312) + word(0x01190012) + word(0x77) + QByteArray(8, '\0'));
    ASSERT_EQ(reply.size(), 24);
    socket().replyToNextSend({reply});
    link->setOperationActive(true);
    link->MI_WLANClick();
    EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
    EXPECT_TRUE(link->OperationActive());
    link->setOperationActive(false);
}

TEST_F(LinkFixture, WlanSearchReadsAVersionReplySplitAcrossReads) {
    connect();
    const QByteArray reply = frame(word(0x0312) + word(0x01190012));
    for (int cut : {2, 5, 11}) {
        SCOPED_TRACE(cut);
        socket().replyToNextSend({reply.left(cut), reply.mid(cut)});
        link->MI_WLANClick();
        EXPECT_EQ(link->EWLANDevice(), QStringLiteral("LAN V03; QAL0012 V119"));
    }
}

TEST_F(LinkFixture, WlanSearchWithAShortReplyReadsNothingStale) {
    connect();
    socket().replyToNextSend({frame(word(0x0312)).left(6)});
    link->MI_WLANClick();
    EXPECT_TRUE(link->EWLANDevice().isEmpty());
}

TEST_F(LinkFixture, WlanSearchWithoutDevice) {
    connect();
    probe().answer = false;
    link->MI_WLANClick();
    EXPECT_FALSE(link->CB_WLAN());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Access Point QAL7x not found!")});
}

TEST_F(LinkFixture, KeepAlive) {
    // Without a connection nothing is sent, yet the progress tick stops.
    progressTickOf(*link).start();
    link->Timer1Timer();
    EXPECT_TRUE(socket().sent.isEmpty());
    EXPECT_FALSE(progressTickOf(*link).isActive());

    connect();
    socket().replyToNextSend({frame(word(85)) + frame(word(90))});
    progressTickOf(*link).start();
    link->Timer1Timer();
    EXPECT_EQ(socket().sent, QByteArray(1, 85));
    EXPECT_FALSE(progressTickOf(*link).isActive());
    // up to 8 bytes are read and dropped: the second frame stays for the next exchange
    EXPECT_EQ(socket().pendingReads(), 1u);
    EXPECT_EQ(link->framesDecoded(), 0u);
}

TEST_F(LinkFixture, DrainAtCloseReadsEverythingThatArrives) {
    connect();
    socket().pushReads({QByteArray(5000, 'x'), QByteArray(9000, 'y')});
    socket().pushReadsLater(40, {QByteArray(10, 'z')});
    link->DrainAndClose();
    EXPECT_EQ(socket().pendingReads(), 0u);
    EXPECT_FALSE(socket().isConnected());
}

TEST_F(LinkFixture, DrainAtCloseWaitsOnlyWhenAReplyIsOwed) {
    // Every request answered and nothing waiting: closed at once, a later arrival unread.
    connect();
    exchange({frame(word(85))});
    link->endOperation();
    socket().pushReadsLater(40, {QByteArray(10, 'z')});
    link->DrainAndClose();
    EXPECT_FALSE(socket().isConnected());
    EXPECT_TRUE(waitOnEvents(2000, [&] { return socket().pendingReads() == 1u; }));  // came, never read

    // A keep-alive whose answer did not come in time: what still comes is read before closing.
    connect();
    link->Timer1Timer();
    socket().pushReadsLater(40, {frame(word(85))});
    link->DrainAndClose();
    EXPECT_EQ(socket().pendingReads(), 0u);
    EXPECT_FALSE(socket().isConnected());
}

}  // namespace
}  // namespace qal

namespace qal {
namespace {

// ---- the exchange verbs --------------------------------------------------------------------

TEST_F(LinkFixture, SendNextSetsTheStateRestartsTheTimeOutAndReads) {
    connect();
    link->beginExchange(state::kWaiting);
    EXPECT_TRUE(link->OperationActive());
    EXPECT_TRUE(link->timeoutRunning());
    socket().pushReads({frame(word(0))});
    link->sendNext(std::span<const std::uint8_t>{}, state::kBusy);  // nothing sent: reads only
    EXPECT_EQ(socket().sendCalls, 0);
    EXPECT_EQ(link->OperationState(), state::kDone);
    socket().replyToNextSend({frame(word(0))});
    const std::uint8_t request[] = {13, 1, 0, 0, 0};
    link->sendNext(request, 5, state::kBusy);
    EXPECT_EQ(socket().sent, QByteArray("\x0d\x01\x00\x00\x00", 5));
    EXPECT_EQ(link->OperationState(), state::kDone);
    link->endOperation();
    EXPECT_FALSE(link->timeoutRunning());
}

TEST_F(LinkFixture, WorkWhileWaitingRunsOnceBetweenTheRequestAndItsReply) {
    connect();
    QByteArray sentWhenRun;
    quint64 decodedWhenRun = 99;
    int runs = 0;
    link->setWorkWhileWaiting([&] {
        ++runs;
        sentWhenRun = socket().sent;
        decodedWhenRun = link->framesDecoded();
    });
    exchange({frame(word(85))});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sentWhenRun, QByteArray(1, 85));  // after the request went out
    EXPECT_EQ(decodedWhenRun, 0u);              // before its reply was read
    EXPECT_EQ(link->framesDecoded(), 1u);
    exchange({frame(word(85))});
    EXPECT_EQ(runs, 1);  // once per setting
    link->endOperation();
}

TEST_F(LinkFixture, ReceiveOneFrameDeliversExactlyOneFrame) {
    struct Case {
        const char* name;
        QList<QByteArray> reads;  // what the socket holds when the reader starts
        int state;                // the state the one frame sets
        quint64 decoded;
        std::size_t leftInSocket;
    };
    const QByteArray f0 = frame(word(0));
    const QByteArray f90 = frame(word(90));
    const QList<Case> cases = {
        {"one frame", {f0}, 0, 1, 0},
        {"one frame over two reads", {f0.left(3), f0.mid(3)}, 0, 1, 0},
        {"two frames in one read: only the first", {f90 + f0}, 90, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<test::ScriptedSocket>();
        test::ScriptedSocket* raw = s.get();
        DeviceLink one(std::move(s), std::make_unique<test::ScriptedProbe>());
        ASSERT_TRUE(one.OpenConnection());
        raw->pushReads(c.reads);
        one.beginExchange(state::kWaiting);
        one.receiveOneFrame();
        EXPECT_EQ(one.OperationState(), c.state);
        EXPECT_EQ(one.framesDecoded(), c.decoded);
        EXPECT_EQ(raw->pendingReads(), c.leftInSocket);
        one.endOperation();
    }
}

// ---- the device closing the connection --------------------------------------------------------

TEST_F(LinkFixture, DeviceClosingTheConnectionEndsTheRunningJobAtOnce) {
    connect();
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    socket().closeLater(50, QStringLiteral("The remote host closed the connection"));
    QElapsedTimer clock;
    clock.start();
    const int answer = link->runExchange({85});
    EXPECT_LT(clock.elapsed(), 2000);  // not by the 3000 ms time-out
    EXPECT_EQ(answer, state::kConnectionLost);
    EXPECT_FALSE(link->OperationActive());
    EXPECT_FALSE(link->timeoutRunning());
    EXPECT_EQ(link->ResultText(), QStringLiteral("QAL doesn't respond to WLAN!"));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("The remote host closed the connection")});
    // `CB_WLAN` stays as it was: the next command opens the connection again.
    EXPECT_TRUE(link->CB_WLAN());
    // The message goes out once, with why as its second line.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("QAL doesn't respond to WLAN!\nThe device closed or reset the connection.")});
    exchange({frame(word(0))});
    EXPECT_EQ(socket().openCalls, 2);
    EXPECT_EQ(link->OperationState(), state::kDone);
    link->endOperation();
}

TEST_F(LinkFixture, DeviceClosingTheConnectionWithoutAJobOnlyTellsSo) {
    connect();
    link->setOperationState(state::kDone);
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    socket().closeLater(0, QStringLiteral("reset"));
    QElapsedTimer clock;
    clock.start();
    while (reasons.isEmpty() && clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(reasons, QStringList{QStringLiteral("reset")});
    EXPECT_EQ(link->OperationState(), state::kDone);
    EXPECT_TRUE(link->ResultText().isEmpty());
}

}  // namespace
}  // namespace qal
