#pragma once
// The simulated device on TCP: one SimDevice per connection, with the ways of cutting the
// reply stream that a real device may show.

#include "sim_device.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace qal::sim {

struct ServerOptions {
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 55555;
    int split = 0;          // write replies in pieces of this many bytes (0: whole)
    bool coalesce = false;  // put a no-op status frame before every reply, in the same write
    bool logHex = false;    // log received bytes in hex
};

class SimServer final : public QObject {
    Q_OBJECT
public:
    SimServer(ServerOptions server, SimOptions device, QObject* parent = nullptr);
    bool start(QString* error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept();

    ServerOptions m_serverOptions;
    SimOptions m_deviceOptions;
    QTcpServer m_server;
};

}  // namespace qal::sim
