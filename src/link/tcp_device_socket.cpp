// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/tcp_device_socket.h"

#include "link/link_trace.h"

#include <memory>

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct TcpSocketText {
    Q_DECLARE_TR_FUNCTIONS(TcpSocketText)
};

}  // namespace

TcpDeviceSocket::TcpDeviceSocket(DeviceAddress address, int openTimeout_ms)
    : m_address(std::move(address)), m_openTimeout_ms(openTimeout_ms) {
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket,
                     [this](QAbstractSocket::SocketError error) { onSocketError(error); });
    QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] { onReadyRead(); });
    QObject::connect(&m_socket, &QAbstractSocket::stateChanged, &m_socket, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState) m_opened.wake();
    });
}

TcpDeviceSocket::~TcpDeviceSocket() {
    m_socket.disconnect();
    m_socket.abort();
}

void TcpDeviceSocket::onReadyRead() { reportReadable(); }

void TcpDeviceSocket::onSocketError(QAbstractSocket::SocketError error) {
    // The device closing or resetting its end is not a failing call: no more bytes will
    // come, and the link ends a waiting job at once.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        reportClosedOnce();
        return;
    }
    if (m_reporting) return;
    m_reporting = true;
    reportError();
    m_reporting = false;
}

void TcpDeviceSocket::reportClosedOnce() {
    if (m_reporting || m_closedReported) return;
    m_closedReported = true;
    reportClosed(m_socket.errorString());
}

void TcpDeviceSocket::reportFailedCall() {
    // A read or write that fails because the device reset or closed its end meets that
    // closing, which is reported as such (once), not as a failing call.
    if (m_socket.error() == QAbstractSocket::RemoteHostClosedError) {
        // The system's socket is gone already; the connection is left closed, and the next
        // command opens a new one.
        m_socket.abort();
        reportClosedOnce();
        return;
    }
    reportError();
}

void TcpDeviceSocket::setAddress(DeviceAddress address) {
    if (address.host == m_address.host && address.port == m_address.port) return;
    close();
    m_address = std::move(address);
}

bool TcpDeviceSocket::isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

QCoro::Task<bool> TcpDeviceSocket::open() {
    if (isConnected()) co_return true;
    m_socket.abort();
    m_closedReported = false;
    // Buffered: the socket takes what the system holds at each report, so its count of
    // bytes to read is always whole; every command is flushed as it is sent.
    m_socket.connectToHost(m_address.host, m_address.port, QIODevice::ReadWrite);
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const auto state = m_socket.state();
    if (state == QAbstractSocket::ConnectingState || state == QAbstractSocket::HostLookupState)
        co_await m_opened.wait(m_openTimeout_ms);
    if (m_socket.state() == QAbstractSocket::ConnectingState || m_socket.state() == QAbstractSocket::HostLookupState) {
        // No answer within the limit: a failed opening like any other.
        m_socket.abort();
        reportError();
    }
    co_return isConnected();
}

void TcpDeviceSocket::close() {
    const bool wasReporting = m_reporting;
    m_reporting = true;  // a failure while closing is not reported again
    m_opened.abandon();
    m_socket.abort();
    m_reporting = wasReporting;
}

qint64 TcpDeviceSocket::send(const std::uint8_t* bytes, qint64 count) {
    if (!isConnected()) {
        reportError();
        return -1;
    }
    qint64 sent = 0;
#ifdef Q_OS_UNIX
    // Straight into the system's socket when nothing waits in QTcpSocket's buffer: a write
    // through that buffer arms its write notifier and the flush disarms it again, two
    // wake-ups of the event loop for every request. What the system does not take at once,
    // and every failure, goes the buffered way below, which reports it as before.
    if (m_socket.bytesToWrite() == 0 && count > 0) {
        const ssize_t direct = ::send(static_cast<int>(m_socket.socketDescriptor()), bytes,
                                      static_cast<std::size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (direct > 0) sent = direct;
    }
#endif
    if (sent < count) {
        const qint64 written = m_socket.write(reinterpret_cast<const char*>(bytes + sent), count - sent);
        if (written < 0) {
            reportFailedCall();
            return -1;
        }
        m_socket.flush();
        sent += written;
    }
    logFrame(FrameDirection::Sent, bytes, sent);
    return sent;
}

qint64 TcpDeviceSocket::receive(std::uint8_t* into, qint64 room) {
    if (room <= 0) return 0;
    const qint64 got = m_socket.read(reinterpret_cast<char*>(into), room);
    if (got < 0) {
        reportFailedCall();
        return -1;
    }
    return got;
}

qint64 TcpDeviceSocket::bytesAvailable() const { return m_socket.bytesAvailable(); }

QCoro::Task<bool> TcpDeviceProbe::reachable(int timeout_ms) {
    // The probe lives on the heap: a caller that goes away while it waits leaves nothing
    // behind on its frame.
    auto probe = std::make_unique<QTcpSocket>();
    Wakeup settled;
    QObject::connect(probe.get(), &QAbstractSocket::stateChanged, probe.get(),
                     [&settled](QAbstractSocket::SocketState state) {
                         if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
                             settled.wake();
                     });
    probe->connectToHost(m_address.host, m_address.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const auto state = probe->state();
    if (state == QAbstractSocket::ConnectingState || state == QAbstractSocket::HostLookupState)
        co_await settled.wait(timeout_ms);
    const bool connected = probe->state() == QAbstractSocket::ConnectedState;
    if (connected)
        m_error.clear();
    else if (probe->state() == QAbstractSocket::UnconnectedState)
        m_error = probe->errorString();
    else
        m_error = TcpSocketText::tr("No connection within %1 ms").arg(timeout_ms);
    probe->disconnect();
    probe->abort();
    co_return connected;
}

}  // namespace qal
