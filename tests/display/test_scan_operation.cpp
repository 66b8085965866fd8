// SPDX-License-Identifier: GPL-3.0-or-later
// The scan operation over a scripted device: what goes on the wire (request, acknowledgements,
// cancel), how each way of ending sets the state, and that the wait keeps reading.

#include "display/pixel_codec.h"
#include "display/scan_device.h"
#include "display/scan_operation.h"
#include "link/device_link.h"
#include "support/link_rig.h"
#include "support/scripted_socket.h"

#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace qal {
namespace {

using namespace qal::sim;  // the simulated device's test screen

using test::bytes;
using test::screen;
using test::ScriptedSocket;
using Answer = ScriptedSocket::Answer;

QByteArray zeros(int n) { return QByteArray(n, '\0'); }

// Lets the event loop run for `ms` (late replies, timers).
void runFor(int ms) { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

// The short time-out of these tests.
constexpr int kTimeout_ms = 200;

struct ScanRig : test::LinkRig {
    ScanRig() : LinkRig(kTimeout_ms) {}

    void connect() { ASSERT_TRUE(LinkRig::connect()); }

    // The column reply frame for column `index` of the area.
    QByteArray column(int index) const { return test::scanColumn(area, index); }
    QByteArray columns(int first, int last) const {
        QByteArray all;
        for (int c = first; c <= last; ++c) all += column(c);
        return all;
    }
    static QByteArray status(std::uint8_t code) { return test::frame(bytes(buildScanStatusPayload(code))); }

    OperationOutcome scan() {
        ScanOperation operation(
            *link, [this] { return area; }, [this] { return picture.view(); });
        QObject::connect(&operation, &Operation::captionChanged,
                         [this](const QString& label) { labels << label.toUInt(); });
        QObject::connect(&operation, &Operation::progressChanged, [this](int position, int) { progress << position; });
        QObject::connect(&operation, &Operation::busyChanged, [this](bool busy) {
            if (busy) ++starts;
        });
        if (duringScan) duringScan(operation);
        return QCoro::waitFor(operation.run());
    }

    QByteArray request() const { return bytes(buildScanRequest(area)); }

    ScanArea area;
    ScanPicture picture;
    QList<quint32> labels;
    QList<int> progress;
    int starts = 0;
    std::function<void(ScanOperation&)> duringScan;
};

class ScanFixture : public ::testing::Test, public ScanRig {};

// ---- acknowledgements --------------------------------------------------------------------

TEST_F(ScanFixture, AcknowledgementsOnTheWire) {
    struct Case {
        const char* name;
        ScanArea area;
        // The device's answers, built once the area is known.
        std::function<std::deque<Answer>(ScanRig&)> device;
        QList<int> acknowledgements;  // the sizes of the zero runs sent after the request
    };
    const QList<Case> cases = {
        {"first pass brings column 0: one byte each",
         ScanArea{0, 0, 3, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, f.column(0)}}, {{0, f.column(1)}}, {{0, f.column(2)}}};
         },
         {1, 1}},
        {"one pass brings three columns",
         ScanArea{0, 0, 8, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, f.columns(0, 3)}}, {{0, f.columns(4, 6)}}, {{0, f.column(7)}}};
         },
         {4, 3}},
        {"the column index jumps",
         ScanArea{0, 0, 12, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, f.columns(0, 3)}}, {{0, f.column(9)}}, {{0, f.columns(10, 11)}}};
         },
         {4, 6}},
        {"a keep-alive before the first column",
         ScanArea{0, 0, 3, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, status(0)}, {50, f.column(0)}}, {{0, f.column(1)}}, {{0, f.column(2)}}};
         },
         {1, 1}},
        {"keep-alives in passes of their own, then the columns",
         ScanArea{0, 0, 3, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, status(0)}, {40, status(0)}, {80, status(0)}, {120, f.column(0)}},
                                       {{0, f.column(1)}},
                                       {{0, f.column(2)}}};
         },
         {1, 1}},
        {"a keep-alive after columns: nothing acknowledged twice",
         ScanArea{0, 0, 8, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{
                 {{0, f.columns(0, 4)}}, {{0, status(0)}, {50, f.column(5)}}, {{0, f.columns(6, 7)}}};
         },
         {5, 1}},
        {"a column and a keep-alive in one pass: the column is acknowledged at once",
         ScanArea{0, 0, 8, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{
                 {{0, f.columns(0, 1)}}, {{0, f.column(2) + status(0)}, {50, f.column(3)}}, {{0, f.columns(4, 7)}}};
         },
         {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRig f;
        f.area = c.area;
        f.connect();
        f.socket->answers = c.device(f);
        const OperationOutcome result = f.scan();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.endState, 0);
        EXPECT_EQ(result.text, QStringLiteral("All data received!"));
        ASSERT_EQ(f.socket->sends.size(), c.acknowledgements.size() + 1);
        EXPECT_EQ(f.socket->sends.front(), f.request());
        for (int i = 0; i < c.acknowledgements.size(); ++i)
            EXPECT_EQ(f.socket->sends.at(i + 1), zeros(c.acknowledgements.at(i))) << "acknowledgement " << i;
        EXPECT_EQ(f.labels.last(), static_cast<quint32>(c.area.m_width));
        EXPECT_FALSE(f.link->exchangeRunning());
    }
}

TEST_F(ScanFixture, KeepAliveSetsTheLabelBackToZero) {
    area = ScanArea{0, 0, 8, 3};
    connect();
    socket->answers = {{{0, columns(0, 4)}}, {{0, status(0)}, {50, columns(5, 7)}}};
    EXPECT_TRUE(scan().ok);
    EXPECT_EQ(labels, (QList<quint32>{0, 1, 2, 3, 4, 5, 0, 6, 7, 8}));
}

TEST_F(ScanFixture, KeepAliveInTheSameReadAsColumnsLeavesNoColumnUnacknowledged) {
    // The device writes columns and a keep-alive at once and then waits for one zero byte
    // per column drawn: the acknowledgement counts from the highest column drawn, whatever
    // the keep-alive did to the label.
    struct Case {
        const char* name;
        std::function<QByteArray(ScanRig&)> firstRead;
    };
    const QList<Case> cases = {
        {"two columns, then a keep-alive", [](ScanRig& f) { return f.columns(0, 1) + status(0); }},
        {"a column, a keep-alive, a column", [](ScanRig& f) { return f.column(0) + status(0) + f.column(1); }},
        {"a keep-alive, then two columns", [](ScanRig& f) { return status(0) + f.columns(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRig f;
        f.area = ScanArea{0, 0, 4, 3};
        f.connect();
        f.socket->answers = {{{0, c.firstRead(f)}}, {{0, f.columns(2, 3)}}};
        const OperationOutcome result = f.scan();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.text, QStringLiteral("All data received!"));
        ASSERT_EQ(f.socket->sends.size(), 2);
        EXPECT_EQ(f.socket->sends[1], zeros(2));
    }
}

TEST_F(ScanFixture, WaitSleepsBetweenRepliesInsteadOfSpinning) {
    // Ten keep-alives 100 ms apart before the first column: a wait that polled would test
    // for data many thousand times in that second.
    area = ScanArea{0, 0, 2, 3};
    connect();
    Answer first;
    for (int i = 0; i < 10; ++i) first << test::ScriptedSocket::Read{10 + 100 * i, status(0)};
    first << test::ScriptedSocket::Read{1050, column(0)};
    socket->answers = {first, {{0, column(1)}}};
    const OperationOutcome result = scan();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(socket->sends.size(), 2);
    EXPECT_LT(socket->bytesAvailableCalls, 400);
}

// ---- ways of ending -------------------------------------------------------------------------

TEST_F(ScanFixture, WaysOfEnding) {
    struct Case {
        const char* name;
        ScanArea area;
        std::function<std::deque<Answer>(ScanRig&)> device;
        int state;  // -1: E, unchanged
        QString text;
        int columnsDrawn;
    };
    const QString noResponse = QStringLiteral("Device doesn't respond!");
    const QList<Case> cases = {
        {"end status from the device", ScanArea{0, 0, 5, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, f.column(0)}}, {{0, status(3)}}};
         },
         3, noResponse, 1},
        {"column of the wrong length", ScanArea{0, 0, 5, 3},
         [](ScanRig& f) {
             QByteArray wrong = f.column(1);
             wrong.append(4, '\0');
             wrong[0] = static_cast<char>(wrong.size());
             return std::deque<Answer>{{{0, f.column(0)}}, {{0, wrong}}};
         },
         6, noResponse, 1},
        {"column index not below W", ScanArea{0, 0, 5, 3},
         [](ScanRig& f) {
             QByteArray bad = f.column(1);
             bad[4] = 5;  // index 5 of a 5-column area
             return std::deque<Answer>{{{0, f.column(0)}}, {{0, bad}}};
         },
         6, noResponse, 1},
        {"W of 0", ScanArea{0, 0, 0, 480},
         [](ScanRig& f) {
             ScanArea one = f.area;
             one.m_width = 1;
             return std::deque<Answer>{{{0, test::scanColumn(one, 0)}}};
         },
         6, noResponse, 0},
        {"H of 2: a column reply reads as a status", ScanArea{0, 0, 50, 2},
         [](ScanRig&) {
             return std::deque<Answer>{{{0, test::frame(QByteArray("\x07\x00\x11\x22", 4))}}};
         },
         7, noResponse, 0},
        {"frame longer than the limit", ScanArea{0, 0, 5, 3},
         [](ScanRig&) {
             return std::deque<Answer>{{{0, QByteArray("\xff\xff\x00\x00", 4)}}};
         },
         -1, noResponse, 0},
        {"silent device", ScanArea{0, 0, 5, 3}, [](ScanRig&) { return std::deque<Answer>{}; }, 5,
         QStringLiteral("Timeout: Device doesn't respond!"), 0},
        {"device falls silent after a column", ScanArea{0, 0, 5, 3},
         [](ScanRig& f) {
             return std::deque<Answer>{{{0, f.column(0)}}};
         },
         5, QStringLiteral("Timeout: Device doesn't respond!"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRig f;
        f.area = c.area;
        f.connect();
        const std::uint32_t frameColour = 0xFF102030u;
        fillPictureFrame(f.picture.view(), imageControlSize(c.area), frameColour);
        f.socket->answers = c.device(f);
        const OperationOutcome result = f.scan();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.endState, c.state < 0 ? static_cast<int>(expectedColumnLength(c.area.m_height)) : c.state);
        EXPECT_EQ(result.text, c.text);
        EXPECT_FALSE(f.link->exchangeRunning());
        // Columns drawn before the end stay; the one that did not fit is not drawn.
        for (int x = 0; x < c.area.m_width; ++x) {
            const std::uint32_t expected =
                x < c.columnsDrawn ? devicePixelToRgb32(screen()[static_cast<std::size_t>(x)]) : frameColour;
            EXPECT_EQ(f.picture.pixel(x + 5, 5), expected) << "column " << x;
        }
    }
}

TEST_F(ScanFixture, SocketErrorEndsTheScan) {
    area = ScanArea{0, 0, 5, 3};
    connect();
    socket->answers = {{{0, column(0)}}};
    socket->failLater(100);
    const OperationOutcome result = scan();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Device doesn't respond!"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("QAL doesn't respond to WLAN!")});
    EXPECT_FALSE(link->CB_WLAN());
}

TEST_F(ScanFixture, NoConnectionSendsNothing) {
    area = ScanArea{};
    const OperationOutcome result = scan();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("No connection available!"));
    EXPECT_TRUE(socket->sends.isEmpty());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(result.kind, EndKind::NotConnected);
}

TEST_F(ScanFixture, CancelSendsExactlyOneByteTen) {
    area = ScanArea{0, 0, 50, 3};
    connect();
    // Column 0 at once, column 1 only after 500 ms: the cancel comes in between.
    socket->answers = {{{0, column(0)}}, {{500, column(1)}}};
    QTimer::singleShot(100, [this] { cancelScan(*link); });
    const OperationOutcome result = scan();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Device doesn't respond!"));
    EXPECT_EQ(result.endState, static_cast<int>(expectedColumnLength(3)));
    EXPECT_EQ(socket->sends, (QList<QByteArray>{request(), zeros(1), QByteArray(1, '\x0a')}));
    EXPECT_EQ(result.kind, EndKind::Cancelled);
    // Nothing more goes out after the cancel, even when the late column arrives.
    runFor(700);
    EXPECT_EQ(socket->sends.size(), 3);
}

// A cancel at an await point leaves the link ready: the next scan on it runs to its end.
TEST_F(ScanFixture, CancelLeavesTheLinkReadyForTheNextScan) {
    area = ScanArea{0, 0, 4, 3};
    connect();
    // The first scan: column 0, then the device waits (nothing answers the acknowledgement
    // nor the cancel). The second: columns 0-1, then 2-3.
    socket->answers = {{{0, column(0)}}, {}, {}, {{0, columns(0, 1)}}, {{0, columns(2, 3)}}};
    QTimer::singleShot(50, [this] { cancelScan(*link); });
    const OperationOutcome first = scan();
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.kind, EndKind::Cancelled);
    EXPECT_EQ(first.text, QStringLiteral("Device doesn't respond!"));
    EXPECT_FALSE(link->exchangeRunning());

    labels.clear();
    const OperationOutcome second = scan();
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.kind, EndKind::Done);
    EXPECT_EQ(second.text, QStringLiteral("All data received!"));
    EXPECT_EQ(labels.last(), 4u);
    EXPECT_EQ(socket->sends, (QList<QByteArray>{request(), zeros(1), QByteArray(1, '\x0a'), request(), zeros(2)}));
    EXPECT_TRUE(messages.isEmpty());
}

// A modal dialog opened during the scan and held open twice as long as the time-out: the
// scan goes on meanwhile (the dialog's own loop runs it) and ends complete, byte for byte.
TEST_F(ScanFixture, ADialogHeldOpenDoesNotHoldTheScan) {
    constexpr int kColumns = 20;
    area = ScanArea{0, 0, kColumns, 3};
    connect();
    // Every column 50 ms after the acknowledgement of the one before: about a second in all.
    socket->answers.push_back({{0, column(0)}});
    for (int c = 1; c < kColumns; ++c) socket->answers.push_back({{50, column(c)}});
    qsizetype labelsAtOpen = -1;
    qsizetype labelsAtClose = -1;
    QTimer::singleShot(60, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Held"), QStringLiteral("A dialog during the scan"));
        QTimer::singleShot(2 * kTimeout_ms, &box, &QDialog::accept);
        labelsAtOpen = labels.size();
        box.exec();
        labelsAtClose = labels.size();
    });
    const OperationOutcome result = scan();
    ASSERT_GE(labelsAtOpen, 0);
    ASSERT_GE(labelsAtClose, 0);
    EXPECT_GT(labelsAtClose, labelsAtOpen + 3);  // columns came while the dialog was open
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("All data received!"));
    QList<QByteArray> expected{request()};
    for (int c = 1; c < kColumns; ++c) expected << zeros(1);
    EXPECT_EQ(socket->sends, expected);
    EXPECT_TRUE(messages.isEmpty());
    for (int x = 0; x < kColumns; ++x)
        EXPECT_EQ(picture.pixel(x + 5, 5), devicePixelToRgb32(screen()[static_cast<std::size_t>(x)])) << x;
}

// After its end the scan's decoder is detached: a scan reply read later reaches nothing of it.
TEST_F(ScanFixture, DecoderDetachedAtTheEnd) {
    area = ScanArea{0, 0, 1, 3};
    connect();
    socket->answers = {{{0, column(0)}}, {{0, column(0)}}};
    EXPECT_TRUE(scan().ok);
    const QList<quint32> seen = labels;
    ExchangeRule pass;
    pass.waitValue = static_cast<int>(expectedColumnLength(3));
    pass.endAfterPass = true;
    pass.scanReplies = true;
    const std::vector<std::uint8_t> again = buildScanRequest(area);
    const ExchangeResult answer = QCoro::waitFor(link->exchange(again, pass));
    EXPECT_EQ(answer.kind, EndKind::Done);
    EXPECT_EQ(answer.state, pass.waitValue);  // no decoder took the column (it would end with 0)
    EXPECT_EQ(labels, seen);
}

TEST_F(ScanFixture, CancelWithoutConnectionDoesNothing) {
    cancelScan(*link);
    EXPECT_TRUE(socket->sends.isEmpty());
}

TEST_F(ScanFixture, OneColumnAreaShowsTheBarFull) {
    area = ScanArea{10, 20, 1, 3};
    connect();
    socket->answers = {{{0, column(0)}}};
    EXPECT_TRUE(scan().ok);
    EXPECT_EQ(progress, (QList<int>{0, ScanOperation::kProgressMaximum}));
}

TEST_F(ScanFixture, HeightRaisedDuringTheScanNeverReadsPastTheReply) {
    // E is fixed at the start (H 3: 8 bytes); H then grows to 480. The rows drawn stop at the
    // reply's end: rows 0-2 are the screen's, rows 3-5 the reply's fill bytes.
    area = ScanArea{0, 0, 3, 3};
    connect();
    socket->answers = {{{0, column(0)}}, {{0, column(1)}}, {{0, column(2)}}};
    fillPictureFrame(picture.view(), {kPictureWidth, kPictureHeight}, 0xFF445566u);
    duringScan = [this](ScanOperation& operation) {
        QObject::connect(&operation, &Operation::busyChanged, [this](bool busy) {
            if (busy) area.m_height = 480;
        });
    };
    EXPECT_TRUE(scan().ok);
    for (int r = 0; r < 10; ++r) {
        const std::uint32_t expected =
            r < 3   ? devicePixelToRgb32(screen()[static_cast<std::size_t>(r) * kTestScreenWidth])
            : r < 6 ? devicePixelToRgb32(0)
                    : 0xFF445566u;
        EXPECT_EQ(picture.pixel(5, r + 5), expected) << "row " << r;
    }
}

}  // namespace
}  // namespace qal
