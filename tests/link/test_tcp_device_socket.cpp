// The device link over a real loopback connection to an in-process peer: replies that are
// already waiting before the exchange looks, and more bytes than one read takes, are all
// decoded by the exchange rather than left to its time-out.

#include "link/device_link.h"
#include "link/event_wait.h"
#include "link/tcp_device_socket.h"
#include "support/scripted_socket.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qal
