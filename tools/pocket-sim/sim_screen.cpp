// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's screen feature: an 800 x 480 screen in device pixel bytes and the
// scan exchange.
//
//   8 + X, Y, W, H (10 bytes)  starts a scan: column 0 (after a keep-alive with
//                              --scan-keepalive-every) and, with --scan-window N, the next
//                              N - 1 columns; each zero byte then lets one more column go.
//                              An area of width 0 is answered with column 0 all the same.
//   0 (while a scan runs)      acknowledgement of one column
//   10                         cancel: the scan stops, nothing is answered
//
// Options: --screen FILE (a 24/32-bit BMP, or a raw file of 800 * 480 pixel bytes),
// --scan-window N, --scan-keepalive-every N, --scan-delay MS, --scan-end STATUS@COLUMN and
// --scan-fault KIND@COLUMN (wrong-length, bad-index, skip, stall; may be repeated),
// --screen-animate (a bar that moves across the screen, 10 steps a second; each scan copies
// the screen as it is when its request arrives).

#include "sim_feature.h"

#include "device_screen.h"
#include "device_test_screen.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <map>
#include <optional>

namespace qal::sim {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PocketSim {
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

constexpr std::uint8_t kAcknowledgement = 0;

enum class FaultKind { WrongLength, BadIndex, Skip, Stall };

struct ScreenOptions {
    std::vector<std::uint8_t> screen;
    int window = 1;
    int keepAliveEvery = 0;  // 0: never
    int delay_ms = 0;
    std::optional<std::pair<std::uint8_t, int>> endStatus;  // status, at column
    std::map<int, FaultKind> faults;                        // by column index
    bool animate = false;
};

constexpr int kAnimationStep_ms = 100;

struct ScanState {
    ScreenArea area;
    int next = 0;    // the next column index to send
    int credit = 0;  // columns the device may still send before the next acknowledgement
    int sent = 0;
    int acknowledged = 0;              // zero bytes received
    bool finished = false;             // nothing more will be sent (acknowledgements are still taken)
    bool busy = false;                 // a delayed column is on its way
    std::vector<std::uint8_t> screen;  // an animated screen as it was at the request
};

class ScreenFeature final : public SimFeature {
public:
    explicit ScreenFeature(ScreenOptions options) : m_options(std::move(options)) { m_clock.start(); }

    int commandLength(const QByteArray& pending, SimConnection& connection) override {
        const std::uint8_t code = byteAt(pending, 0);
        if (code == kScanRequest) return kScanRequestBytes;
        if (code == kScanCancel) return 1;
        if (code == kAcknowledgement && m_scans.contains(connection.id())) return 1;
        // Another command: a scan that is still listed is over for good.
        if (code != kAcknowledgement) drop(connection, QStringLiteral("another command"));
        return -1;
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        const std::uint8_t code = byteAt(command, 0);
        if (code == kScanCancel) {
            drop(connection, QStringLiteral("cancelled"));
            return;
        }
        if (code == kScanRequest) {
            drop(connection, QStringLiteral("a new request"));
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(command.constData());
            const auto area = readScanRequest({bytes, static_cast<std::size_t>(command.size())});
            if (!area) return;
            ScanState state;
            state.area = *area;
            state.credit = m_options.window;
            if (m_options.animate) {
                const auto step = static_cast<unsigned>(m_clock.elapsed() / kAnimationStep_ms);
                state.screen = animatedScreen(m_options.screen, step);
                connection.log(QStringLiteral("scan: animation step %1").arg(step));
            }
            m_scans.insert(connection.id(), state);
            connection.log(
                QStringLiteral("scan %1,%2 %3 x %4").arg(area->x).arg(area->y).arg(area->width).arg(area->height));
            pump(connection);
            return;
        }
        // An acknowledgement.
        auto it = m_scans.find(connection.id());
        if (it == m_scans.end()) return;
        ++it->acknowledged;
        ++it->credit;
        if (it->finished) {
            // The last column is never acknowledged: the scan is done when all others are.
            if (it->acknowledged + 1 >= it->sent) drop(connection, QStringLiteral("done"));
            return;
        }
        pump(connection);
    }

    void connectionClosed(SimConnection& connection) override { drop(connection, QStringLiteral("connection closed")); }

private:
    // Sends columns while there is credit.
    void pump(SimConnection& connection) {
        auto it = m_scans.find(connection.id());
        if (it == m_scans.end() || it->busy) return;
        while (!it->finished && it->credit > 0) {
            if (m_options.delay_ms > 0) {
                it->busy = true;
                const quint64 id = connection.id();
                SimConnection* target = &connection;
                connection.after(m_options.delay_ms, [this, id, target] {
                    auto later = m_scans.find(id);
                    if (later == m_scans.end()) return;
                    later->busy = false;
                    sendColumn(*target, *later);
                    pump(*target);
                });
                return;
            }
            sendColumn(connection, *it);
        }
    }

    // Sends the next column (or what a fault or end status puts in its place).
    void sendColumn(SimConnection& connection, ScanState& state) {
        if (state.finished || state.credit <= 0) return;
        const int width = std::max(state.area.width, 1);
        int column = state.next;
        auto fault = m_options.faults.find(column);
        if (fault != m_options.faults.end() && fault->second == FaultKind::Skip) {
            connection.log(QStringLiteral("scan: column %1 skipped").arg(column));
            column = ++state.next;
            fault = m_options.faults.find(column);
        }
        if (column >= width) {
            state.finished = true;
            return;
        }
        if (m_options.endStatus && m_options.endStatus->second == column) {
            connection.send(frame(toBytes(statusPayload(m_options.endStatus->first))));
            connection.log(
                QStringLiteral("scan: end status %1 at column %2").arg(m_options.endStatus->first).arg(column));
            state.finished = true;
            return;
        }
        if (fault != m_options.faults.end() && fault->second == FaultKind::Stall) {
            connection.log(QStringLiteral("scan: stalled at column %1").arg(column));
            state.finished = true;
            return;
        }
        if (m_options.keepAliveEvery > 0 && column % m_options.keepAliveEvery == 0)
            connection.send(frame(toBytes(statusPayload(0))));

        const std::vector<std::uint8_t>& screen = state.screen.empty() ? m_options.screen : state.screen;
        std::vector<std::uint8_t> payload =
            columnPayload(screen, kScreenWidth, kScreenHeight, state.area, static_cast<std::uint16_t>(column));
        if (fault != m_options.faults.end() && fault->second == FaultKind::WrongLength)
            payload.resize(payload.size() + 4, 0);
        if (fault != m_options.faults.end() && fault->second == FaultKind::BadIndex) {
            payload[0] = static_cast<std::uint8_t>(state.area.width & 0xFF);
            payload[1] = static_cast<std::uint8_t>((state.area.width >> 8) & 0xFF);
        }
        connection.send(frame(toBytes(payload)));
        ++state.sent;
        --state.credit;
        state.next = column + 1;
        if (state.next >= width) state.finished = true;
    }

    void drop(SimConnection& connection, const QString& why) {
        const auto it = m_scans.find(connection.id());
        if (it == m_scans.end()) return;
        connection.log(QStringLiteral("scan ended (%1): %2 columns sent, %3 acknowledged")
                           .arg(why)
                           .arg(it->sent)
                           .arg(it->acknowledged));
        m_scans.erase(it);
    }

    static QByteArray toBytes(const std::vector<std::uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }

    ScreenOptions m_options;
    QElapsedTimer m_clock;              // the animation's time
    QHash<quint64, ScanState> m_scans;  // by connection
};

void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("screen"),
         PocketSim::tr(
             "The screen: a 24/32-bit BMP or a raw file of 800 x 480 pixel bytes (3-3-2); default a test picture."),
         QStringLiteral("FILE")},
        {QStringLiteral("scan-window"), PocketSim::tr("Columns sent ahead of the acknowledgements (default 1)."),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("scan-keepalive-every"),
         PocketSim::tr("A keep-alive status frame before column 0 and every N-th column (default 0: none)."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("scan-delay"), PocketSim::tr("Wait MS before each column (default 0)."), QStringLiteral("MS"),
         QStringLiteral("0")},
        {QStringLiteral("scan-end"), PocketSim::tr("Send the end status STATUS (1..255) instead of column COLUMN."),
         QStringLiteral("STATUS@COLUMN")},
        {QStringLiteral("scan-fault"),
         PocketSim::tr("wrong-length, bad-index, skip or stall at a column (may be given more than once)."),
         QStringLiteral("KIND@COLUMN")},
        {QStringLiteral("screen-animate"),
         PocketSim::tr("A screen that changes over time: a bar moves across it, 10 steps a second.")},
    });
}

// "A@B" into two numbers.
bool parsePair(const QString& text, int firstBits, quint32* first, quint32* second) {
    const int at = text.indexOf(QLatin1Char('@'));
    return at > 0 && parseNumber(text.left(at), firstBits, first) && parseNumber(text.mid(at + 1), 16, second);
}

std::optional<std::vector<std::uint8_t>> screenFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read --screen %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    std::string reason;
    auto screen = loadScreen(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())}, &reason);
    if (!screen)
        *error = QStringLiteral("--screen %1: %2 (a BMP or %3 raw pixel bytes are taken)")
                     .arg(path, QString::fromStdString(reason))
                     .arg(kScreenWidth * kScreenHeight);
    return screen;
}

std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    ScreenOptions options;
    if (parser.isSet(QStringLiteral("screen"))) {
        auto screen = screenFile(parser.value(QStringLiteral("screen")), error);
        if (!screen) return nullptr;
        options.screen = std::move(*screen);
    } else {
        options.screen = makeTestScreen();
    }
    quint32 value = 0;
    if (!parseNumber(parser.value(QStringLiteral("scan-window")), 16, &value) || value == 0) {
        *error = QStringLiteral("bad --scan-window (1 or more)");
        return nullptr;
    }
    options.window = static_cast<int>(value);
    if (!parseNumber(parser.value(QStringLiteral("scan-keepalive-every")), 16, &value)) {
        *error = QStringLiteral("bad --scan-keepalive-every");
        return nullptr;
    }
    options.keepAliveEvery = static_cast<int>(value);
    if (!parseNumber(parser.value(QStringLiteral("scan-delay")), 16, &value)) {
        *error = QStringLiteral("bad --scan-delay");
        return nullptr;
    }
    options.delay_ms = static_cast<int>(value);
    options.animate = parser.isSet(QStringLiteral("screen-animate"));
    if (parser.isSet(QStringLiteral("scan-end"))) {
        quint32 status = 0;
        quint32 column = 0;
        if (!parsePair(parser.value(QStringLiteral("scan-end")), 8, &status, &column) || status == 0) {
            *error = QStringLiteral("bad --scan-end (STATUS@COLUMN, status 1..255)");
            return nullptr;
        }
        options.endStatus = std::make_pair(static_cast<std::uint8_t>(status), static_cast<int>(column));
    }
    for (const QString& fault : parser.values(QStringLiteral("scan-fault"))) {
        const int at = fault.indexOf(QLatin1Char('@'));
        const QString kind = fault.left(at);
        quint32 column = 0;
        if (at <= 0 || !parseNumber(fault.mid(at + 1), 16, &column)) {
            *error = QStringLiteral("bad --scan-fault %1 (KIND@COLUMN)").arg(fault);
            return nullptr;
        }
        FaultKind parsed;
        if (kind == QLatin1String("wrong-length"))
            parsed = FaultKind::WrongLength;
        else if (kind == QLatin1String("bad-index"))
            parsed = FaultKind::BadIndex;
        else if (kind == QLatin1String("skip"))
            parsed = FaultKind::Skip;
        else if (kind == QLatin1String("stall"))
            parsed = FaultKind::Stall;
        else {
            *error = QStringLiteral("unknown --scan-fault %1").arg(kind);
            return nullptr;
        }
        options.faults[static_cast<int>(column)] = parsed;
    }
    return std::make_unique<ScreenFeature>(std::move(options));
}

}  // namespace

extern const FeatureModule kScreenModule{"screen", addOptions, create};

}  // namespace qal::sim
