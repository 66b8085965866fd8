// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device connection over QTcpSocket.

#include "link/device_address.h"
#include "link/device_socket.h"
#include "link/wakeup.h"

#include <QTcpSocket>

namespace qal {

// Carries the device link over one QTcpSocket, turning the socket's signals into the reports of
// the base class. Opening is a coroutine that waits until the socket connects, fails or runs out
// of time. The probe below uses a fresh socket for each call, so it leaves the link's own
// connection alone.
class TcpDeviceSocket final : public DeviceSocket {
public:
    explicit TcpDeviceSocket(DeviceAddress address, int openTimeout_ms = 3000);
    ~TcpDeviceSocket() override;

    bool isConnected() const override;
    QCoro::Task<bool> open() override;
    void close() override;
    // Gives the number of bytes taken, some of which may still wait in Qt's buffer, or -1 after a
    // report.
    qint64 send(const std::uint8_t* bytes, qint64 count) override;
    qint64 receive(std::uint8_t* into, qint64 room) override;
    qint64 bytesAvailable() const override;
    QString errorString() const override { return m_socket.errorString(); }

    // The address of the next opening; a new one closes the connection first.
    const DeviceAddress& address() const { return m_address; }
    void setAddress(DeviceAddress address);
    QAbstractSocket::SocketError error() const { return m_socket.error(); }

private:
    void onSocketError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void reportClosedOnce();
    void reportFailedCall();

    DeviceAddress m_address;
    int m_openTimeout_ms;
    QTcpSocket m_socket;
    // Woken when the socket becomes connected or unconnected. close() abandons it, so an open()
    // still waiting is never resumed.
    Wakeup m_opened;
    // Set while an error signal is being reported and during close(), so that a failure raised
    // meanwhile is not reported again.
    bool m_reporting = false;
    bool m_closedReported = false;  // the device's closing of this connection went out
};

class TcpDeviceProbe final : public DeviceProbe {
public:
    explicit TcpDeviceProbe(DeviceAddress address) : m_address(std::move(address)) {}
    QCoro::Task<bool> reachable(int timeout_ms) override;

    void setAddress(DeviceAddress address) { m_address = std::move(address); }
    QString errorString() const override { return m_error; }

private:
    DeviceAddress m_address;
    QString m_error;
};

}  // namespace qal
