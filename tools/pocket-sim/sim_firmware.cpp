// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's firmware feature: accepts updates.
//
// The header (12 or 9, then the file size) is answered with 90; after --clear-ms the device
// answers 0 (ready). Then every block is checked (length, sequence bytes, identification
// field, fill bytes) and taken, and answered with 0; a block that does not fit is answered
// with 6 (data failure) and not taken. When the last block is taken, the rebuilt file is
// written to --received-dir (if given) and its size and SHA-256 are logged.
//
// Messages are numbered from the header: 0 is the header, 1 the first block after it, and
// so on (the three identification blocks of the Pocket software are 1 to 3).
//   --busy-every N      every Nth block is answered 85 (busy), then 0 in a later frame
//                       (--busy-delay-ms later; 0 puts both frames in one write)
//   --nack CODE@BLOCK   message BLOCK is answered with CODE instead (not taken); CODE
//                       "silent" leaves it unanswered; may repeat
//   --busy-frame-length L  the frame that follows a busy answer is L bytes long (zero
//                       bytes behind its 0)
//   --clear-in-one-write   the clearing answer 90 and the ready answer 0 go in one write
//   --unknown-reply-at K   message K is answered with an item of the unknown code 0x77
//   --fault reset-after-clearing  the connection is reset just after the clearing answer
//   --restart-ms MS     after the last block is answered the device restarts: it closes the
//                       connection and, for MS ms, takes every byte on any connection and
//                       answers nothing

#include "sim_feature.h"

#include "device_firmware.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QSaveFile>

namespace qal::sim {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PocketSim {
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

constexpr std::uint32_t kReady = 0;
constexpr std::uint32_t kBusy = 85;
constexpr std::uint32_t kClearing = 90;
constexpr std::uint32_t kDataFailure = 6;
constexpr std::uint32_t kUnknownCode = 0x77;
constexpr int kSilent = -1;
constexpr int kStatusFrameBytes = 8;
constexpr int kResetDelay_ms = 50;

struct FirmwareOptions {
    int clear_ms = 1000;
    int busyEvery = 0;
    int busyDelay_ms = 50;
    QMap<int, int> nacks;  // message number -> code, or kSilent
    QString receivedDir;
    int busyFrameLength = kStatusFrameBytes;
    bool clearInOneWrite = false;
    int unknownReplyAt = -1;
    bool resetAfterClearing = false;
    int restart_ms = -1;  // < 0: no restart after an update
};

class FirmwareFeature final : public SimFeature {
public:
    explicit FirmwareFeature(FirmwareOptions options) : m_options(std::move(options)) {}

    int commandLength(const QByteArray& pending, SimConnection&) override {
        if (restarting()) return 1;  // every byte is the restarting device's, unanswered
        const auto code = byteAt(pending, 0);
        if (code == kPocketSoftwareCode || code == kLanDriverCode) return kUpdateHeaderBytes;
        if (!(code & 0x80) || !m_update.running()) return -1;
        // A block: its length follows from where the update stands.
        return m_update.nextBlockLength();
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(command.constData()),
                                                  static_cast<std::size_t>(command.size()));
        if (restarting()) {
            connection.log(QStringLiteral("restarting: request %1 left unanswered").arg(byteAt(command, 0)));
            return;
        }
        const auto code = byteAt(command, 0);
        if (code == kPocketSoftwareCode || code == kLanDriverCode)
            header(bytes, connection);
        else
            block(bytes, connection);
    }

private:
    bool restarting() const { return m_restarting && !m_restartEnd.hasExpired(); }

    void restart(SimConnection& connection) {
        connection.log(QStringLiteral("restarting for %1 ms after the update").arg(m_options.restart_ms));
        m_restarting = true;
        m_restartEnd = QDeadlineTimer(m_options.restart_ms);
        connection.after(kResetDelay_ms, [&connection] { connection.close(); });
    }

    void header(std::span<const std::uint8_t> bytes, SimConnection& connection) {
        m_message = 0;
        if (m_options.nacks.contains(0)) {
            m_update = UpdateReceiver{};
            nack(0, connection);
            return;
        }
        if (m_options.unknownReplyAt == 0) {
            m_update = UpdateReceiver{};
            connection.log(QStringLiteral("update header answered with the unknown code 0x77 (fault)"));
            connection.send(frame(statusItem(kUnknownCode)));
            return;
        }
        if (m_update.header(bytes) != UpdateCheck::Taken) {
            m_update = UpdateReceiver{};
            connection.log(QStringLiteral("update header refused"));
            connection.send(frame(statusItem(kDataFailure)));
            return;
        }
        connection.log(QStringLiteral("update of the %1: %2 bytes; clearing memory for %3 ms")
                           .arg(targetName(), QString::number(m_update.size()), QString::number(m_options.clear_ms)));
        const quint64 update = ++m_updates;
        if (m_options.resetAfterClearing) {
            connection.send(frame(statusItem(kClearing)));
            connection.log(QStringLiteral("resetting the connection after the clearing answer (fault)"));
            connection.after(kResetDelay_ms, [&connection] { connection.reset(); });
            return;
        }
        if (m_options.clearInOneWrite) {
            connection.send(frame(statusItem(kClearing)) + frame(statusItem(kReady)));
            return;
        }
        connection.send(frame(statusItem(kClearing)));
        connection.after(m_options.clear_ms, [this, &connection, update] {
            if (update == m_updates) connection.send(frame(statusItem(kReady)));
        });
    }

    void block(std::span<const std::uint8_t> bytes, SimConnection& connection) {
        const int number = ++m_message;
        if (m_options.nacks.contains(number)) {
            nack(number, connection);
            return;
        }
        if (number == m_options.unknownReplyAt) {
            connection.log(QStringLiteral("update message %1 answered with the unknown code 0x77 (fault)").arg(number));
            connection.send(frame(statusItem(kUnknownCode)));
            return;
        }
        const UpdateCheck check = m_update.block(bytes);
        if (check != UpdateCheck::Taken && check != UpdateCheck::Complete) {
            connection.log(QStringLiteral("update block %1 refused: %2").arg(number).arg(checkName(check)));
            connection.send(frame(statusItem(kDataFailure)));
            return;
        }
        if (check == UpdateCheck::Complete) received(connection);
        if (m_options.busyEvery > 0 && number % m_options.busyEvery == 0) {
            const QByteArray ready =
                frame(statusItem(kReady) + QByteArray(m_options.busyFrameLength - kStatusFrameBytes, '\0'));
            if (m_options.busyDelay_ms <= 0) {
                connection.send(frame(statusItem(kBusy)) + ready);
            } else {
                connection.send(frame(statusItem(kBusy)));
                connection.after(m_options.busyDelay_ms, [&connection, ready] { connection.send(ready); });
            }
            return;
        }
        connection.send(frame(statusItem(kReady)));
        if (check == UpdateCheck::Complete && m_options.restart_ms >= 0) restart(connection);
    }

    void nack(int number, SimConnection& connection) {
        const int code = m_options.nacks.value(number);
        if (code == kSilent) {
            connection.log(QStringLiteral("update message %1 left unanswered (--nack)").arg(number));
            return;
        }
        connection.log(QStringLiteral("update message %1 answered %2 (--nack)").arg(number).arg(code));
        connection.send(frame(statusItem(static_cast<std::uint32_t>(code))));
    }

    void received(SimConnection& connection) {
        const QByteArray file(reinterpret_cast<const char*>(m_update.file().data()),
                              static_cast<qsizetype>(m_update.file().size()));
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        QString where;
        if (!m_options.receivedDir.isEmpty()) {
            const QString path = QDir(m_options.receivedDir).filePath(receivedName());
            QSaveFile out(path);
            if (out.open(QIODevice::WriteOnly) && out.write(file) == file.size() && out.commit())
                where = QStringLiteral(", written to %1").arg(path);
            else
                where = QStringLiteral(", cannot write %1: %2").arg(path, out.errorString());
        }
        connection.log(QStringLiteral("received %1: %2 bytes, SHA-256 %3%4")
                           .arg(targetName(), QString::number(file.size()), sha, where));
    }

    // The Pocket software is named after the identification's 10 name characters; the LAN
    // driver carries no name.
    QString receivedName() const {
        if (m_update.target() == UpdateTarget::LanDriver) return QStringLiteral("LAN-DRIVER.BIN");
        QString name;
        for (std::size_t i = 2; i < kIdentificationField; ++i) {
            const char c = static_cast<char>(m_update.identification()[i]);
            const bool plain =
                (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
            name += plain ? QLatin1Char(c) : QLatin1Char('_');
        }
        return name + QStringLiteral(".QSW");
    }

    QString targetName() const {
        return m_update.target() == UpdateTarget::LanDriver ? QStringLiteral("LAN driver")
                                                            : QStringLiteral("Pocket software");
    }

    static QString checkName(UpdateCheck check) {
        switch (check) {
        case UpdateCheck::NoHeader: return QStringLiteral("no header");
        case UpdateCheck::AlreadyComplete: return QStringLiteral("the file is already complete");
        case UpdateCheck::WrongLength: return QStringLiteral("wrong length");
        case UpdateCheck::WrongSequence: return QStringLiteral("wrong sequence byte");
        case UpdateCheck::BadIdentification: return QStringLiteral("identification bytes 1-2 not 0");
        case UpdateCheck::BadFill: return QStringLiteral("fill bytes not 0xFF");
        case UpdateCheck::BadHeader: return QStringLiteral("bad header");
        case UpdateCheck::Taken:
        case UpdateCheck::Complete: break;
        }
        return QStringLiteral("accepted");
    }

    FirmwareOptions m_options;
    UpdateReceiver m_update;
    int m_message = 0;
    quint64 m_updates = 0;
    bool m_restarting = false;
    QDeadlineTimer m_restartEnd;
};

void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("clear-ms"), PocketSim::tr("Update: time the device clears its memory (default 1000)."),
         QStringLiteral("MS"), QStringLiteral("1000")},
        {QStringLiteral("busy-every"),
         PocketSim::tr("Update: answer every Nth block 85 (busy), then 0 in a later frame."), QStringLiteral("N"),
         QStringLiteral("0")},
        {QStringLiteral("busy-delay-ms"),
         PocketSim::tr("Update: delay of the 0 after a busy answer (default 50; 0: both in one write)."),
         QStringLiteral("MS"), QStringLiteral("50")},
        {QStringLiteral("nack"),
         PocketSim::tr("Update: answer message BLOCK (0 the header, 1 the first block) with CODE, or not at all "
                       "with CODE silent (may repeat)."),
         QStringLiteral("CODE@BLOCK")},
        {QStringLiteral("received-dir"), PocketSim::tr("Update: write each received file into DIR."),
         QStringLiteral("DIR")},
        {QStringLiteral("busy-frame-length"),
         PocketSim::tr("Update: the frame that follows a busy answer is L bytes long, 8..255 (default 8): zero "
                       "bytes behind its 0."),
         QStringLiteral("L"), QStringLiteral("8")},
        {QStringLiteral("clear-in-one-write"),
         PocketSim::tr("Update: send the clearing answer 90 and the ready answer 0 in one write.")},
        {QStringLiteral("unknown-reply-at"),
         PocketSim::tr("Update: answer message K (0 the header, 1 the first block) with an item of the unknown "
                       "code 0x77."),
         QStringLiteral("K")},
        {QStringLiteral("restart-ms"),
         PocketSim::tr("Update: after the last block the device closes the connection and answers nothing for MS ms."),
         QStringLiteral("MS")},
    });
}

std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    FirmwareOptions options;
    quint32 value = 0;
    if (!parseNumber(parser.value(QStringLiteral("clear-ms")), 31, &value)) {
        *error = QStringLiteral("bad --clear-ms");
        return nullptr;
    }
    options.clear_ms = static_cast<int>(value);
    if (!parseNumber(parser.value(QStringLiteral("busy-every")), 31, &value)) {
        *error = QStringLiteral("bad --busy-every");
        return nullptr;
    }
    options.busyEvery = static_cast<int>(value);
    if (!parseNumber(parser.value(QStringLiteral("busy-delay-ms")), 31, &value)) {
        *error = QStringLiteral("bad --busy-delay-ms");
        return nullptr;
    }
    options.busyDelay_ms = static_cast<int>(value);
    for (const QString& nack : parser.values(QStringLiteral("nack"))) {
        const QStringList parts = nack.split(QLatin1Char('@'));
        quint32 code = 0;
        quint32 block = 0;
        const bool silent = parts.size() == 2 && parts.at(0) == QLatin1String("silent");
        if (parts.size() != 2 || (!silent && !parseNumber(parts.at(0), 8, &code)) ||
            !parseNumber(parts.at(1), 31, &block)) {
            *error = QStringLiteral("bad --nack %1 (CODE@BLOCK, CODE 0..255 or silent)").arg(nack);
            return nullptr;
        }
        options.nacks.insert(static_cast<int>(block), silent ? kSilent : static_cast<int>(code));
    }
    if (!parseNumber(parser.value(QStringLiteral("busy-frame-length")), 8, &value) || value < kStatusFrameBytes) {
        *error = QStringLiteral("bad --busy-frame-length (8..255)");
        return nullptr;
    }
    options.busyFrameLength = static_cast<int>(value);
    options.clearInOneWrite = parser.isSet(QStringLiteral("clear-in-one-write"));
    if (parser.isSet(QStringLiteral("unknown-reply-at"))) {
        if (!parseNumber(parser.value(QStringLiteral("unknown-reply-at")), 31, &value)) {
            *error = QStringLiteral("bad --unknown-reply-at");
            return nullptr;
        }
        options.unknownReplyAt = static_cast<int>(value);
    }
    if (parser.isSet(QStringLiteral("restart-ms"))) {
        if (!parseNumber(parser.value(QStringLiteral("restart-ms")), 31, &value)) {
            *error = QStringLiteral("bad --restart-ms");
            return nullptr;
        }
        options.restart_ms = static_cast<int>(value);
    }
    options.resetAfterClearing =
        parser.values(QStringLiteral("fault")).contains(QStringLiteral("reset-after-clearing"));
    options.receivedDir = parser.value(QStringLiteral("received-dir"));
    if (!options.receivedDir.isEmpty() && !QDir(options.receivedDir).exists()) {
        *error = QStringLiteral("--received-dir %1 does not exist").arg(options.receivedDir);
        return nullptr;
    }
    return std::make_unique<FirmwareFeature>(std::move(options));
}

}  // namespace

extern const FeatureModule kFirmwareModule{"firmware", addOptions, create};

}  // namespace qal::sim
