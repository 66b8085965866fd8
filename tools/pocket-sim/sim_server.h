// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated device on TCP: a SimDevice per connection over the shared features.

#include "sim_device.h"

#include <QHostAddress>
#include <QTcpServer>

namespace qal::sim {

class SimServer final : public QObject {
    Q_OBJECT
public:
    SimServer(QHostAddress listen, quint16 port, ConnectionOptions options,
              std::vector<std::unique_ptr<SimFeature>> features, QObject* parent = nullptr);
    ~SimServer() override;
    bool start(QString* error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept();

    QHostAddress m_listen;
    quint16 m_port;
    ConnectionOptions m_options;
    std::vector<std::unique_ptr<SimFeature>> m_features;
    QTcpServer m_server;
    quint64 m_connections = 0;
    quint64 m_requests = 0;  // whole commands of all connections
};

}  // namespace qal::sim
