// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_server.h"

#include <QTcpSocket>

namespace qal::sim {

// Listens on TCP and gives each accepted socket its own SimDevice, while the features and the
// request counter are shared by all connections. Nothing is accepted until start() succeeds and
// the event loop runs.
SimServer::SimServer(QHostAddress listen, quint16 port, ConnectionOptions options,
                     std::vector<std::unique_ptr<SimFeature>> features, QObject* parent)
    : QObject(parent), m_listen(std::move(listen)), m_port(port), m_options(options), m_features(std::move(features)) {
    connect(&m_server, &QTcpServer::newConnection, this, &SimServer::accept);
}

SimServer::~SimServer() {
    // Connections (and their devices) go before the features they use.
    const auto sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) delete socket;
}

bool SimServer::start(QString* error) {
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server.listen(m_listen, m_port)) {
        if (error) *error = m_server.errorString();
        return false;
    }
    return true;
}

void SimServer::accept() {
    std::vector<SimFeature*> features;
    for (const auto& feature : m_features) features.push_back(feature.get());
    // One signal may stand for several waiting connections, so drain the queue until it returns
    // null.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Pre-increment numbers the first connection 1.
        new SimDevice(socket, features, m_options, ++m_connections, &m_requests);  // owned by the socket
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

}  // namespace qal::sim
