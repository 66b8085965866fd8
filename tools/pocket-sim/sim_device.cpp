// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_device.h"

#include <QCommandLineParser>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <sys/socket.h>

namespace qal::sim {

namespace {
// 0x3819, written low byte first as 19 38.
constexpr int kOverlongLength = 14361;
constexpr int kSplitPause_ms = 2;
constexpr int kResetDelay_ms = 50;  // lets the reply before a reset arrive on its own
}  // namespace

// Shifts out the low byte first, so the result does not depend on the host's byte order: 0x0312
// gives 12 03 00 00.
QByteArray u32le(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray u16le(std::uint16_t value) {
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>(value >> 8);
    return bytes;
}

QByteArray statusItem(std::uint32_t codeWord) { return u32le(codeWord); }

// The length counts the 4 header bytes too: 8 bytes of items give 0C 00 00 00. Only 16 bits of it
// are written, so items must not exceed 65531 bytes.
QByteArray frame(const QByteArray& items) {
    const int length = 4 + static_cast<int>(items.size());
    QByteArray bytes;
    bytes.reserve(length);
    bytes.append(static_cast<char>(length & 0xFF));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(2, '\0');
    bytes.append(items);
    return bytes;
}

// Decimal, or hex after 0x; a leading zero does not mean octal. With 8 bits 255 passes and 256
// fails. On failure *value keeps its old content.
bool parseNumber(const QString& text, int bits, quint32* value) {
    bool ok = false;
    const quint32 parsed =
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    // Tests bits < 32 first, because shifting a 32-bit one by 32 is undefined.
    if (!ok || (bits < 32 && parsed >= (1u << bits))) return false;
    *value = parsed;
    return true;
}

// The socket is the parent, so the device is deleted with it. The features are not owned and must
// outlive the device, as its destructor still calls them. The request counter belongs to the
// caller and may be null.
SimDevice::SimDevice(QTcpSocket* socket, const std::vector<SimFeature*>& features, ConnectionOptions options,
                     quint64 id, quint64* serverRequests)
    : QObject(socket),
      m_socket(socket),
      m_features(features),
      m_options(options),
      m_id(id),
      m_serverRequests(serverRequests) {
    connect(m_socket, &QTcpSocket::readyRead, this, &SimDevice::receive);
}

SimDevice::~SimDevice() {
    for (SimFeature* feature : m_features) feature->connectionClosed(*this);
}

void SimDevice::log(const QString& line) {
    static QTextStream err(stderr);
    err << "pocket-sim[" << m_id << "]: " << line << Qt::endl;
}

// TCP keeps no command boundaries: one read may bring half a command or several. Bytes collect in
// m_pending, and the loop takes whole commands off its front until it runs out or the connection
// closes.
void SimDevice::receive() {
    const QByteArray bytes = m_socket->readAll();
    if (m_options.logHex) log(QStringLiteral("rx %1").arg(QString::fromLatin1(bytes.toHex(' '))));
    m_pending.append(bytes);
    while (!m_pending.isEmpty() && !m_closed) {
        int length = -1;
        SimFeature* owner = nullptr;
        for (SimFeature* feature : m_features) {
            // The first feature that does not return a negative length owns the command, so the
            // order of the features decides if two would claim the same code.
            length = feature->commandLength(m_pending, *this);
            if (length >= 0) {
                owner = feature;
                break;
            }
        }
        // Dropping a single byte lets the loop try again at the next one and find its way back to
        // a known command.
        if (!owner) {
            log(QStringLiteral("command %1 is not known here; byte dropped").arg(byteAt(m_pending, 0)));
            m_pending.remove(0, 1);
            continue;
        }
        // Length 0 means the feature can't tell yet. Nothing is removed, so the next read asks
        // again with the longer buffer.
        if (length == 0 || m_pending.size() < length) return;  // wait for the rest
        const QByteArray command = m_pending.left(length);
        m_pending.remove(0, length);
        // Checked before the command counts as handled: with close-after=2 two commands are served
        // and the third closes the connection.
        if (m_options.closeAfter >= 0 && m_handled >= m_options.closeAfter) {
            log(QStringLiteral("closing the connection (fault close-after=%1)").arg(m_options.closeAfter));
            close();
            return;
        }
        // The counter is shared by the connections and moves only while this fault is on. With
        // reset-every=3 requests 3, 6, 9 and so on get a reset, whichever connection brings them.
        if (m_options.resetEvery > 0 && m_serverRequests &&
            ++*m_serverRequests % static_cast<quint64>(m_options.resetEvery) == 0) {
            log(QStringLiteral("resetting the connection in place of request %1 (fault reset-every=%2)")
                    .arg(*m_serverRequests)
                    .arg(m_options.resetEvery));
            reset();
            return;
        }
        ++m_handled;
        if (m_options.logRequests)
            log(QStringLiteral("request %1 (%2 bytes): %3")
                    .arg(byteAt(command, 0))
                    .arg(command.size())
                    .arg(QString::fromLatin1(command.left(16).toHex(' ')) +
                         (command.size() > 16 ? QStringLiteral(" …") : QString())));
        owner->handle(command, *this);
    }
}

// Feature replies come through here to be counted and given the faults. Suppressed replies are not
// counted.
void SimDevice::send(const QByteArray& frames) {
    if (m_options.silent || m_silent || m_closed) return;
    ++m_replies;
    if (m_replies == m_options.resetAt) {
        log(QStringLiteral("resetting the connection in place of reply %1 (fault reset-at)").arg(m_replies));
        reset();
        return;
    }
    // Only schedules the reset; the reply is still written below, since the timer can't fire
    // before control returns to the event loop.
    if (m_replies == m_options.resetAfter) {
        log(QStringLiteral("resetting the connection after reply %1 (fault reset-after)").arg(m_replies));
        after(kResetDelay_ms, [this] { reset(); });
    }
    QByteArray out = frames;
    // Changes just the length field of the first frame. The number of bytes sent stays the same,
    // so the header promises more than follows if the frame is shorter than that.
    if (m_options.overlongFrames && out.size() >= 2) {
        out[0] = static_cast<char>(kOverlongLength & 0xFF);
        out[1] = static_cast<char>(kOverlongLength >> 8);
    }
    // Prepended after the length was falsified, so the status frame itself keeps a true header.
    if (m_options.coalesce) out.prepend(frame(statusItem(2)));
    write(out);
}

void SimDevice::sendRaw(const QByteArray& bytes) {
    if (m_options.silent || m_silent || m_closed) return;
    write(bytes);
}

void SimDevice::write(const QByteArray& bytes) {
    if (m_options.logHex)
        log(QStringLiteral("tx %1").arg(QString::fromLatin1(bytes.left(64).toHex(' '))) +
            (bytes.size() > 64 ? QStringLiteral(" … (%1 bytes)").arg(bytes.size()) : QString()));
    if (m_options.split <= 0) {
        m_socket->write(bytes);
        m_socket->flush();
        return;
    }
    // Pieces of `split` bytes with a pause between them, so they arrive as separate reads;
    // later replies queue behind the pieces still waiting.
    const bool idle = m_unsent.isEmpty();
    m_unsent.append(bytes);
    // If pieces were already waiting, a timer is running and will reach these bytes in turn;
    // starting again would send them without the pause.
    if (idle) writeNextPiece();
}

// Sends one piece and books the next until the queue is empty: 10 bytes with split 4 go out as 4,
// 4 and 2.
void SimDevice::writeNextPiece() {
    if (m_closed || m_unsent.isEmpty()) return;
    const QByteArray piece = m_unsent.left(m_options.split);
    m_unsent.remove(0, piece.size());
    m_socket->write(piece);
    m_socket->flush();
    if (!m_unsent.isEmpty()) QTimer::singleShot(kSplitPause_ms, this, &SimDevice::writeNextPiece);
}

// The device is the timer's context, so the action is dropped if the device is destroyed first;
// the check inside covers one that is closed but still exists.
void SimDevice::after(int delay_ms, std::function<void()> action) {
    QTimer::singleShot(delay_ms, this, [this, action = std::move(action)] {
        if (!m_closed) action();
    });
}

void SimDevice::reset() {
    if (m_closed) return;
    // Set before the socket is touched, so that the receive loop, send() and waiting timers stop
    // even if abort() triggers signals.
    m_closed = true;
    // A linger time of 0 makes the close send a reset.
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0) {
        const linger now{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    // Closes at once and discards what the socket has not yet written.
    m_socket->abort();
}

// Unlike reset(), lets the socket finish writing what it already holds. Pieces still in m_unsent
// are not sent, as writeNextPiece returns once m_closed is set.
void SimDevice::close() {
    if (m_closed) return;
    m_closed = true;
    m_socket->disconnectFromHost();
}

}  // namespace qal::sim
