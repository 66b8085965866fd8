// SPDX-License-Identifier: GPL-3.0-or-later
// The device link over a real loopback connection to an in-process peer: replies that are
// already waiting before the exchange looks, and more bytes than one read takes, are all
// decoded by the exchange rather than left to its time-out; a reset that a write meets ends
// the job as the device's closing, and the next job opens a new connection.

#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "support/scripted_socket.h"
#include "support/wait_until.h"

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <array>
#include <memory>

namespace qal {
namespace {

using test::frame;
using test::word;

// Frames of 2000 "none" items each (8004 bytes): two of them do not fit into one read.
QByteArray bulkyFrame() {
    QByteArray items;
    for (int i = 0; i < 2000; ++i) items += word(reply::kNone);
    return frame(items);
}

class LoopbackLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        const DeviceAddress address{QStringLiteral("127.0.0.1"), m_server.serverPort()};
        link = std::make_unique<DeviceLink>(std::make_unique<TcpDeviceSocket>(address),
                                            std::make_unique<TcpDeviceProbe>(address));
        link->setInformer([this](const QString& text) { messages << text; });
        ASSERT_TRUE(QCoro::waitFor(link->OpenConnection()));
        // The reachability probe connects first and leaves; the link's own connection follows.
        QList<QTcpSocket*> accepted;
        ASSERT_TRUE(test::waitUntil(3000, [&] {
            while (m_server.hasPendingConnections()) accepted << m_server.nextPendingConnection();
            return accepted.size() == 2;
        }));
        m_peer = accepted.last();
    }

    // Answers every command on the next connection the link opens with `bytes`.
    void answerNextConnectionWith(const QByteArray& bytes) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, bytes] {
            QTcpSocket* peer = m_server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, bytes] {
                peer->readAll();
                peer->write(bytes);
                peer->flush();
            });
        });
    }

    // The next connection the link opens.
    QTcpSocket* nextPeer() {
        test::waitUntil(3000, [this] { return m_server.hasPendingConnections(); });
        return m_server.nextPendingConnection();
    }

    // Sends command 85 and runs the exchange up to its end.
    ExchangeResult exchange() {
        static constexpr std::array<std::uint8_t, 1> kQuery{85};
        return QCoro::waitFor(link->exchange(kQuery));
    }

    // Answers the next command with `bytes`, all in one write.
    void answerWith(const QByteArray& bytes) {
        QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this, bytes] {
            m_peer->readAll();
            m_peer->write(bytes);
            m_peer->flush();
        });
    }

    std::unique_ptr<DeviceLink> link;
    QTcpSocket* m_peer = nullptr;
    QStringList messages;

private:
    QTcpServer m_server;
};

TEST_F(LoopbackLink, RepliesOfEverySizeEndTheExchangeByThemselves) {
    struct Case {
        const char* name;
        QByteArray reply;
        quint64 frames;
    };
    const QList<Case> cases = {
        {"one short frame", frame(word(85)), 1},
        {"more than one read holds", bulkyFrame() + bulkyFrame() + frame(word(90)), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject::disconnect(m_peer, &QTcpSocket::readyRead, nullptr, nullptr);
        answerWith(c.reply);
        const quint64 before = link->framesDecoded();
        const ExchangeResult result = exchange();
        EXPECT_EQ(link->framesDecoded() - before, c.frames);
        EXPECT_EQ(result.kind, EndKind::Done) << link->ResultText().toStdString();
        EXPECT_EQ(result.state, c.frames == 1 ? 85 : 90);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoopbackLink, AReplyWaitingBeforeTheExchangeLooksIsRead) {
    // The bytes arrive while no event is processed, so nothing has reported them yet.
    m_peer->write(frame(word(90)));
    m_peer->flush();
    const ExchangeResult result = exchange();
    EXPECT_EQ(link->framesDecoded(), 1u);
    EXPECT_EQ(result.kind, EndKind::Done);
    EXPECT_EQ(result.state, 90);
}

TEST_F(LoopbackLink, PeerClosingTheConnectionEndsTheExchangeAtOnce) {
    // The device reads the command and closes its end: the exchange ends with the lost
    // connection's state and text, not by the 3000 ms time-out.
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] {
        m_peer->readAll();
        m_peer->disconnectFromHost();
    });
    QElapsedTimer clock;
    clock.start();
    const ExchangeResult answer = exchange();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(answer.kind, EndKind::ConnectionLost);
    EXPECT_EQ(answer.state, state::kConnectionLost);
    EXPECT_EQ(link->ResultText(), QStringLiteral("QAL doesn't respond to WLAN!"));
    EXPECT_EQ(reasons.size(), 1);
    // The message goes out once, with why as its second line.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("QAL doesn't respond to WLAN!\nThe device closed or reset the connection.")});
}

TEST_F(LoopbackLink, AResetMetByAWriteIsTheDevicesClosingAndTheNextJobReconnects) {
    QStringList reasons;
    QObject::connect(link.get(), &DeviceLink::connectionLost, [&](const QString& reason) { reasons << reason; });
    // The device resets the connection while nothing is processed: the next request's write
    // is the first to meet it.
    const linger now{1, 0};
    ::setsockopt(static_cast<int>(m_peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    m_peer->abort();
    EXPECT_EQ(exchange().kind, EndKind::ConnectionLost);
    EXPECT_EQ(reasons.size(), 1);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("QAL doesn't respond to WLAN!\nThe device closed or reset the connection.")});
    // Not a failed connection: the window's flag stays, and the next job opens a new one.
    EXPECT_TRUE(link->CB_WLAN());
    answerNextConnectionWith(frame(word(85)));
    EXPECT_EQ(exchange().state, 85);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(LoopbackLink, TheSocketReportsReadableBytesAndTheDevicesClosing) {
    TcpDeviceSocket socket({QStringLiteral("127.0.0.1"), m_peer->localPort()});
    ASSERT_TRUE(QCoro::waitFor(socket.open()));
    QTcpSocket* peer = nextPeer();
    ASSERT_NE(peer, nullptr);
    QStringList closed;
    int readable = 0;
    socket.setClosedHandler([&](const QString& reason) { closed << reason; });
    socket.setReadableHandler([&] { ++readable; });
    EXPECT_EQ(socket.bytesAvailable(), 0);
    // Bytes on their way: reported from the event loop, then there to read.
    peer->write(frame(word(85)));
    peer->flush();
    ASSERT_TRUE(test::waitUntil(2000, [&] { return readable > 0; }));
    EXPECT_EQ(socket.bytesAvailable(), 8);
    std::uint8_t bytes[64] = {};
    EXPECT_EQ(socket.receive(bytes, sizeof bytes), 8);
    // The device closes its end: reported once, as its closing.
    peer->disconnectFromHost();
    EXPECT_TRUE(test::waitUntil(2000, [&] { return !closed.isEmpty(); }));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(socket.isConnected());
}

// A request goes straight into the system's socket; what the system does not take at once
// (the peer reads nothing meanwhile) and every request after it wait in order behind it.
TEST_F(LoopbackLink, WritesTheSystemDoesNotTakeAtOnceArriveInOrder) {
    TcpDeviceSocket socket({QStringLiteral("127.0.0.1"), m_peer->localPort()});
    ASSERT_TRUE(QCoro::waitFor(socket.open()));
    QTcpSocket* peer = nextPeer();
    ASSERT_NE(peer, nullptr);
    QByteArray sent;
    for (const int size : {8 << 20, 5, 3 << 20, 1}) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + size) >> 2);
        EXPECT_EQ(socket.send(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size), size);
        sent += bytes;
    }
    QByteArray received;
    EXPECT_TRUE(test::waitUntil(5000, [&] {
        received += peer->readAll();
        return received.size() >= sent.size();
    }));
    EXPECT_TRUE(received == sent);
}

TEST(TcpDeviceSocket, OpeningANonListeningPortFailsWithItsReason) {
    QTcpServer probeServer;
    ASSERT_TRUE(probeServer.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probeServer.serverPort();
    probeServer.close();  // nobody listens there now
    TcpDeviceSocket socket({QStringLiteral("127.0.0.1"), port}, 500);
    int errors = 0;
    socket.setErrorHandler([&] { ++errors; });
    EXPECT_FALSE(QCoro::waitFor(socket.open()));
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(socket.errorString().isEmpty());
    TcpDeviceProbe probe({QStringLiteral("127.0.0.1"), port});
    EXPECT_FALSE(QCoro::waitFor(probe.reachable(500)));
    EXPECT_FALSE(probe.errorString().isEmpty());
}

}  // namespace
}  // namespace qal
