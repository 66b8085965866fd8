#include "link/tcp_device_socket.h"

#include "link/event_wait.h"
#include "link/link_trace.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace qal {

TcpDeviceSocket::TcpDeviceSocket(DeviceAddress address, int openTimeout_ms)
    : m_address(std::move(address)), m_openTimeout_ms(openTimeout_ms) {
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket,
                     [this](QAbstractSocket::SocketError error) { onSocketError(error); });
    QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] {
        m_readReported = true;
        // An unbuffered socket reports the end of the stream as readable with nothing to
        // read, and learns that the device closed its end only when it reads: look once.
        if (m_socket.bytesAvailable() == 0) probeEndOfStream();
    });
}

TcpDeviceSocket::~TcpDeviceSocket() {
    m_socket.disconnect();
    m_socket.abort();
}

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

void TcpDeviceSocket::probeEndOfStream() {
    char next = 0;
    m_socket.peek(&next, 1);  // a byte that came meanwhile stays to be read
    if (m_socket.state() == QAbstractSocket::ConnectedState) return;
    m_readReported = false;
    reportClosedOnce();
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
        m_readReported = false;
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

void TcpDeviceSocket::open() {
    if (isConnected()) return;
    m_socket.abort();
    m_readReported = false;
    m_closedReported = false;
    // Unbuffered: a command goes to the socket as it is sent, without a queued flush.
    m_socket.connectToHost(m_address.host, m_address.port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    waitOnEvents(m_openTimeout_ms, [this] {
        const auto state = m_socket.state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    });
    if (m_socket.state() == QAbstractSocket::ConnectingState || m_socket.state() == QAbstractSocket::HostLookupState) {
        m_socket.abort();
        reportError();
    }
}

void TcpDeviceSocket::close() {
    const bool wasReporting = m_reporting;
    m_reporting = true;  // a failure while closing is not reported again
    m_socket.abort();
    m_readReported = false;
    m_reporting = wasReporting;
}

qint64 TcpDeviceSocket::send(const std::uint8_t* bytes, qint64 count) {
    if (!isConnected()) {
        reportError();
        return -1;
    }
    const qint64 written = m_socket.write(reinterpret_cast<const char*>(bytes), count);
    if (written < 0) {
        reportFailedCall();
        return -1;
    }
    m_socket.flush();
    logFrame(FrameDirection::Sent, bytes, written);
    return written;
}

qint64 TcpDeviceSocket::receive(std::uint8_t* into, qint64 room) {
    if (room <= 0) return 0;
    const qint64 got = m_socket.read(reinterpret_cast<char*>(into), room);
    // The socket reports again when bytes are left or new ones come.
    m_readReported = false;
    if (got < 0) {
        reportFailedCall();
        return -1;
    }
    return got;
}

bool TcpDeviceSocket::hasData() const { return m_readReported && m_socket.bytesAvailable() > 0; }

bool TcpDeviceSocket::waitReadable(int timeout_ms) {
    if (m_readReported) return hasData();
    const qintptr descriptor = m_socket.socketDescriptor();
    if (descriptor < 0 || !isConnected()) return false;
    // The device's end closing shows as a hang-up beside the readable bytes: that one (and a
    // failure) is left to the event loop, which reports it as it always does.
    pollfd watched{static_cast<int>(descriptor), POLLIN | POLLRDHUP, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, std::max(0, timeout_ms));
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && watched.revents == POLLIN;
}

bool TcpDeviceProbe::reachable(int timeout_ms) {
    QTcpSocket probe;
    probe.connectToHost(m_address.host, m_address.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    waitOnEvents(timeout_ms, [&probe] {
        const auto state = probe.state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    });
    const bool connected = probe.state() == QAbstractSocket::ConnectedState;
    if (connected)
        m_error.clear();
    else if (probe.state() == QAbstractSocket::UnconnectedState)
        m_error = probe.errorString();
    else
        m_error = QStringLiteral("No connection within %1 ms").arg(timeout_ms);
    probe.abort();
    return connected;
}

}  // namespace qal
