// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection of the simulated device: collects the command stream, hands each whole
// command to the feature that owns it, and applies the connection-wide faults.

#include "sim_feature.h"

#include <QObject>

class QTcpSocket;

namespace qal::sim {

struct ConnectionOptions {
    int split = 0;                // write replies in pieces of this many bytes (0: whole)
    bool coalesce = false;        // put a no-op status frame before every reply, in the same write
    bool logHex = false;          // log received and sent bytes in hex
    bool silent = false;          // never answer
    int closeAfter = -1;          // answer this many commands, then close on the next (-1: never)
    bool overlongFrames = false;  // every reply's length field says 14361
    bool logRequests = false;     // log every whole command received
    int resetAt = 0;              // reset the connection in place of its reply number N (from 1; 0: never)
    int resetAfter = 0;           // reset the connection just after its reply number N (0: never)
    int resetEvery = 0;           // reset the connection in place of every Nth request of the server (0: never)
};

class SimDevice final : public QObject, public SimConnection {
    Q_OBJECT
public:
    // `serverRequests` counts the whole commands of all connections (for `resetEvery`); it
    // outlives the connection.
    SimDevice(QTcpSocket* socket, const std::vector<SimFeature*>& features, ConnectionOptions options, quint64 id,
              quint64* serverRequests = nullptr);
    ~SimDevice() override;

    void send(const QByteArray& frames) override;
    void sendRaw(const QByteArray& bytes) override;
    void after(int delay_ms, std::function<void()> action) override;
    void close() override;
    void reset() override;
    void stopAnswering() override { m_silent = true; }
    void log(const QString& line) override;
    quint64 id() const override { return m_id; }

private:
    void receive();
    void write(const QByteArray& bytes);
    void writeNextPiece();

    QTcpSocket* m_socket;
    std::vector<SimFeature*> m_features;
    ConnectionOptions m_options;
    quint64 m_id;
    quint64* m_serverRequests;
    QByteArray m_pending;
    int m_handled = 0;
    int m_replies = 0;
    bool m_closed = false;
    bool m_silent = false;
    QByteArray m_unsent;  // pieces waiting for their turn when replies are split
};

}  // namespace qal::sim
