#pragma once
// The seam between the device link and the network.
//
// `DeviceSocket` is the connection used for all traffic (`TCP_Client`): it moves bytes and
// reports a failing call once through the error handler (the failing call then returns -1).
// A connection closed or reset by the device is not a failing call: it is reported once
// through the closed handler, with the system's description.
// `DeviceProbe` only tells whether the device accepts a connection within a time limit
// (`ITCP_Client`).

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace qal {

class DeviceSocket {
public:
    virtual ~DeviceSocket() = default;

    virtual bool isConnected() const = 0;
    // Connects; a failure is reported through the error handler.
    virtual void open() = 0;
    virtual void close() = 0;
    // Returns the number of bytes sent, or -1 after reporting the failure.
    virtual qint64 send(const std::uint8_t* bytes, qint64 count) = 0;
    // Returns the number of bytes received (at most `room`), or -1 after reporting the failure.
    virtual qint64 receive(std::uint8_t* into, qint64 room) = 0;
    // True when at least one byte can be read now. Waiting is the caller's (on the event
    // loop); an implementation wakes it by posting or queuing events when data arrives, and
    // may answer false for bytes the event loop has not reported yet: a caller that finds
    // no data waits on the event loop before it concludes that none came.
    virtual bool hasData() const = 0;
    // Waits on the connection alone (no event loop) up to `timeout_ms` for bytes to read.
    // True when bytes can be read now; false when none came in time or when what waits needs
    // the event loop (the end of the stream, a failure): the caller then waits on the event
    // loop, which reports it. A connection without a descriptor of its own answers hasData().
    virtual bool waitReadable(int timeout_ms) {
        (void)timeout_ms;
        return hasData();
    }

    void setErrorHandler(std::function<void()> handler) { m_errorHandler = std::move(handler); }
    void setClosedHandler(std::function<void(const QString& reason)> handler) { m_closedHandler = std::move(handler); }

protected:
    void reportError() {
        if (m_errorHandler) m_errorHandler();
    }
    void reportClosed(const QString& reason) {
        if (m_closedHandler) m_closedHandler(reason);
    }

private:
    std::function<void()> m_errorHandler;
    std::function<void(const QString& reason)> m_closedHandler;
};

class DeviceProbe {
public:
    virtual ~DeviceProbe() = default;
    // True when the device accepted a connection within `timeout_ms`; the probe connection
    // is closed again before returning.
    virtual bool reachable(int timeout_ms) = 0;
};

}  // namespace qal
