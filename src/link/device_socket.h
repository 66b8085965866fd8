// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seam between the device link and the network.
//
// `DeviceSocket` is the connection used for all traffic (`TCP_Client`): it moves bytes and
// reports, each through its own handler:
//   readable   bytes can be read (or the end of the stream is there): called from the event
//              loop; the link reads then, or leaves the bytes for the next exchange
//   error      a failing call (the failing call then returns -1)
//   closed     the device closed or reset its end, with the system's description; not a
//              failing call
// Nothing here waits: opening is awaited as a coroutine, and the event loop runs meanwhile.
// `DeviceProbe` only tells whether the device accepts a connection within a time limit
// (`ITCP_Client`).

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace qal {

class DeviceSocket {
public:
    virtual ~DeviceSocket() = default;

    virtual bool isConnected() const = 0;
    // Connects; true when connected. A failure is reported through the error handler.
    virtual QCoro::Task<bool> open() = 0;
    virtual void close() = 0;
    // Returns the number of bytes sent, or -1 after reporting the failure.
    virtual qint64 send(const std::uint8_t* bytes, qint64 count) = 0;
    // Returns the number of bytes received (at most `room`), or -1 after reporting the failure.
    virtual qint64 receive(std::uint8_t* into, qint64 room) = 0;
    // The number of bytes that can be read now without waiting.
    virtual qint64 bytesAvailable() const = 0;

    void setReadableHandler(std::function<void()> handler) { m_readableHandler = std::move(handler); }
    void setErrorHandler(std::function<void()> handler) { m_errorHandler = std::move(handler); }
    void setClosedHandler(std::function<void(const QString& reason)> handler) { m_closedHandler = std::move(handler); }
    // The system's text for the connection's last failure.
    virtual QString errorString() const { return {}; }

protected:
    void reportReadable() {
        if (m_readableHandler) m_readableHandler();
    }
    void reportError() {
        if (m_errorHandler) m_errorHandler();
    }
    void reportClosed(const QString& reason) {
        if (m_closedHandler) m_closedHandler(reason);
    }

private:
    std::function<void()> m_readableHandler;
    std::function<void()> m_errorHandler;
    std::function<void(const QString& reason)> m_closedHandler;
};

class DeviceProbe {
public:
    virtual ~DeviceProbe() = default;
    // True when the device accepted a connection within `timeout_ms`; the probe connection
    // is closed again before the answer.
    virtual QCoro::Task<bool> reachable(int timeout_ms) = 0;
    // Why the last probe failed, in the system's words; empty after one that connected.
    virtual QString errorString() const { return {}; }
};

}  // namespace qal
