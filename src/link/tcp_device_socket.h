#pragma once
// The device connection over QTcpSocket.

#include "link/device_address.h"
#include "link/device_socket.h"

#include <QTcpSocket>

namespace qal {

class TcpDeviceSocket final : public DeviceSocket {
public:
    explicit TcpDeviceSocket(DeviceAddress address, int openTimeout_ms = 3000);
    ~TcpDeviceSocket() override;

    bool isConnected() const override;
    void open() override;
    void close() override;
    qint64 send(const std::uint8_t* bytes, qint64 count) override;
    qint64 receive(std::uint8_t* into, qint64 room) override;
    bool hasData() const override;
    bool waitReadable(int timeout_ms) override;

    // The address of the next opening; a new one closes the connection first.
    const DeviceAddress& address() const { return m_address; }
    void setAddress(DeviceAddress address);
    // The system's text for the connection's last failure.
    QString errorString() const { return m_socket.errorString(); }
    QAbstractSocket::SocketError error() const { return m_socket.error(); }

private:
    void onSocketError(QAbstractSocket::SocketError error);
    void probeEndOfStream();
    void reportClosedOnce();
    void reportFailedCall();

    DeviceAddress m_address;
    int m_openTimeout_ms;
    QTcpSocket m_socket;
    bool m_reporting = false;
    bool m_closedReported = false;  // the device's closing of this connection went out
    // The event loop has reported bytes since the last read; until it does, asking the
    // system how many are waiting would only cost a call.
    bool m_readReported = false;
};

class TcpDeviceProbe final : public DeviceProbe {
public:
    explicit TcpDeviceProbe(DeviceAddress address) : m_address(std::move(address)) {}
    bool reachable(int timeout_ms) override;

    void setAddress(DeviceAddress address) { m_address = std::move(address); }
    // Why the last probe failed, in the system's words; empty after a probe that connected.
    QString errorString() const { return m_error; }

private:
    DeviceAddress m_address;
    QString m_error;
};

}  // namespace qal
