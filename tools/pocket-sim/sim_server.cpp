#include "sim_server.h"

#include <QTcpSocket>
#include <QTextStream>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace qal::sim {

namespace {

void logLine(const QString& line) {
    static QTextStream err(stderr);
    err << "pocket-sim: " << line << Qt::endl;
}

// Writes `bytes` in pieces of `piece` bytes, a short pause between them, so that they
// arrive in separate reads.
void writeInPieces(QTcpSocket* socket, QByteArray bytes, int piece) {
    if (!socket || bytes.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) return;
    const QByteArray head = bytes.left(piece);
    socket->write(head);
    socket->flush();
    bytes.remove(0, head.size());
    if (bytes.isEmpty()) return;
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(2, socket, [guard, bytes, piece] { writeInPieces(guard, bytes, piece); });
}

}  // namespace

SimServer::SimServer(ServerOptions server, SimOptions device, QObject* parent)
    : QObject(parent), m_serverOptions(server), m_deviceOptions(device) {
    connect(&m_server, &QTcpServer::newConnection, this, &SimServer::accept);
}

bool SimServer::start(QString* error) {
    if (!m_server.listen(m_serverOptions.listen, m_serverOptions.port)) {
        if (error) *error = m_server.errorString();
        return false;
    }
    return true;
}

void SimServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto device = std::make_shared<SimDevice>(m_deviceOptions);
        const ServerOptions options = m_serverOptions;
        QPointer<QTcpSocket> guard(socket);
        device->log = logLine;
        device->reply = [guard, options](const QByteArray& reply) {
            if (!guard) return;
            QByteArray bytes = reply;
            if (options.coalesce) bytes.prepend(frame(statusItem(2)));
            if (options.logHex) logLine(QStringLiteral("tx %1").arg(QString::fromLatin1(bytes.toHex(' '))));
            if (options.split > 0)
                writeInPieces(guard, bytes, options.split);
            else {
                guard->write(bytes);
                guard->flush();
            }
        };
        device->closeConnection = [guard] {
            if (guard) guard->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, device, options] {
            const QByteArray bytes = socket->readAll();
            if (options.logHex) logLine(QStringLiteral("rx %1").arg(QString::fromLatin1(bytes.toHex(' '))));
            device->receive(bytes);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

}  // namespace qal::sim
