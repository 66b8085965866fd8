// The device link over a real loopback connection to an in-process peer: replies that are
// already waiting before the exchange looks, and more bytes than one read takes, are all
// decoded by the exchange rather than left to its time-out; a reset that a write meets ends
// the job as the device's closing, and the next job opens a new connection.

#include "link/device_link.h"
#include "link/event_wait.h"
#include "link/tcp_device_socket.h"
#include "support/scripted_socket.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>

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
        ASSERT_TRUE(link->OpenConnection());
        // The reachability probe connects first and leaves; the link's own connection follows.
        QList<QTcpSocket*> accepted;
        ASSERT_TRUE(waitOnEvents(3000, [&] {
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
        waitOnEvents(3000, [this] { return m_server.hasPendingConnections(); });
        return m_server.nextPendingConnection();
    }

    // Sends command 85 and runs the exchange up to its end.
    void exchange() {
        link->restartTimeout();
        link->setOperationActive(true);
        link->setOperationState(-1);
        link->SendCommand({85});
        link->stopTimeout();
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
        exchange();
        EXPECT_EQ(link->framesDecoded() - before, c.frames);
        EXPECT_TRUE(link->OperationActive()) << link->ResultText().toStdString();
        EXPECT_EQ(link->OperationState(), c.frames == 1 ? 85 : 90);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoopbackLink, AReplyWaitingBeforeTheExchangeLooksIsRead) {
    // The bytes arrive while no event is processed, so nothing has reported them yet.
    m_peer->write(frame(word(90)));
    m_peer->flush();
    exchange();
    EXPECT_EQ(link->framesDecoded(), 1u);
    EXPECT_TRUE(link->OperationActive());
    EXPECT_EQ(link->OperationState(), 90);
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
    const int answer = link->runExchange({85});
    link->endOperation();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(answer, state::kConnectionLost);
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
    EXPECT_EQ(link->runExchange({85}), state::kConnectionLost);
    link->endOperation();
    EXPECT_EQ(reasons.size(), 1);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("QAL doesn't respond to WLAN!\nThe device closed or reset the connection.")});
    // Not a failed connection: the window's flag stays, and the next job opens a new one.
    EXPECT_TRUE(link->CB_WLAN());
    answerNextConnectionWith(frame(word(85)));
    EXPECT_EQ(link->runExchange({85}), 85);
    link->endOperation();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(LoopbackLink, WaitingOnTheConnectionAlone) {
    TcpDeviceSocket socket({QStringLiteral("127.0.0.1"), m_peer->localPort()});
    socket.open();
    ASSERT_TRUE(socket.isConnected());
    QTcpSocket* peer = nextPeer();
    ASSERT_NE(peer, nullptr);
    QStringList closed;
    socket.setClosedHandler([&](const QString& reason) { closed << reason; });
    // Nothing sent: the wait ends empty.
    EXPECT_FALSE(socket.waitReadable(20));
    // Bytes on their way: they are there to read without the event loop.
    peer->write(frame(word(85)));
    peer->flush();
    ASSERT_TRUE(socket.waitReadable(2000));
    std::uint8_t bytes[64] = {};
    EXPECT_EQ(socket.receive(bytes, sizeof bytes), 8);
    // The device closes its end: the wait leaves that to the event loop, which reports it.
    peer->disconnectFromHost();
    EXPECT_FALSE(socket.waitReadable(200));
    EXPECT_TRUE(waitOnEvents(2000, [&] { return !closed.isEmpty(); }));
    EXPECT_FALSE(socket.isConnected());
}

}  // namespace
}  // namespace qal
