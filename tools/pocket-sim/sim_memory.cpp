// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's memory feature: 63 memory slots of 256 bytes.
//
//   [16]                              slot read: the next slot of this connection (1, 2, …
//                                     63, then 1 again) as a slot reply item:
//                                     code 16 | slot n (u32 LE) | 256-byte record
//   [17, n, 0, 0, record (256)]       slot write / clear (a clear sends a record of zeros):
//                                     status 0 when taken; 85 for a slot outside 1..63
//
// The slots start with a few named stations on different bands and modes; the others are
// empty (all zero). They are shared by every connection: what one writes, the next reads.
//
// Faults, each for one slot (the options may be given more than once):
//   --memory-no-reply N     no answer at all to the read, write or clear of slot N
//   --memory-refuse N       status 85 instead of the slot reply or the acknowledgement
//   --memory-short-reply N  the read reply of slot N is 8 bytes short
//   --memory-ack-record N   the write or clear of slot N is answered with a slot reply item
//                           (code 16, slot N, the record it holds) in place of the
//                           acknowledgement, and not taken
//   --memory-lose-write N   the write or clear of slot N is acknowledged but not taken
//   --memory-stop-at N      from the read, write or clear of slot N on, the connection gets
//                           no answer to anything
// --memory-reply-length 256|264: the length of a slot read reply's item (the rest of its
// frame): 264 (default) carries the whole record, 256 only its first 248 bytes.

#include "sim_feature.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace qal::sim {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PocketSim {
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

constexpr std::uint8_t kSlotRead = 16;
constexpr std::uint8_t kSlotWrite = 17;
constexpr int kSlotWriteLength = 260;
constexpr int kSlots = 63;
constexpr int kRecordSize = 256;
constexpr std::uint32_t kTaken = 0;
constexpr std::uint32_t kRefused = 85;
constexpr int kShortBy = 8;
constexpr int kWholeReply = 8 + kRecordSize;  // code word, slot number, record

using Record = std::array<std::uint8_t, kRecordSize>;

// Record fields the sample stations fill (offsets in the record).
struct Station {
    int slot;
    const char* name;  // Windows-1252
    std::int32_t frequency_tenths;
    std::uint8_t mode;  // 0 Auto, 1 DSB, 2 LSB, 3 USB, 4 SSB, 5 CW
    std::uint8_t bandA;
    std::uint8_t bandB;
    std::uint8_t khz, ohm, db;
    std::int16_t signedValue;
    std::uint16_t unsignedValue;
    std::uint8_t digit;
};

const Station kStations[] = {
    {1, "DCF77", 775000, 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {2, "BBC Radio 4 LW", 1980000, 1, 0, 1, 0, 0, 1, 250, 2400, 3},
    {3, "40m FT8", 70740000, 3, 3, 4, 1, 1, 0, -200, 3000, 7},
    {5, "Weather Fax 13882", 138825000, 3, 5, 5, 0, 0, 0, 0, 1900, 12},  // 17 characters
    {8, "20m CW", 140700000, 5, 5, 5, 1, 0, 1, -1500, 500, 15},
    {13, "K\xF6ln Funk 6m", 501100000, 4, 6, 6, 0, 1, 1, 32767, 65535, 1},
};

void put16(Record& r, int offset, std::uint16_t v) {
    r[offset] = std::uint8_t(v & 0xFF);
    r[offset + 1] = std::uint8_t(v >> 8);
}

Record stationRecord(const Station& s) {
    Record r{};
    r[1] = std::uint8_t(0xC0 | (s.digit & 0x0F));
    std::memcpy(r.data() + 18, s.name, std::min<std::size_t>(std::strlen(s.name), 17));
    r[45] = s.bandB;
    r[46] = s.bandA;
    r[47] = s.ohm;
    r[48] = s.db;
    r[49] = s.khz;
    r[51] = s.mode;
    const auto f = static_cast<std::uint32_t>(s.frequency_tenths);
    for (int i = 0; i < 4; ++i) r[156 + i] = std::uint8_t(f >> (8 * i));
    put16(r, 202, static_cast<std::uint16_t>(s.signedValue));
    put16(r, 204, s.unsignedValue);
    return r;
}

struct MemoryOptions {
    QSet<int> noReply;
    QSet<int> refuse;
    QSet<int> shortReply;
    QSet<int> ackRecord;
    QSet<int> loseWrite;
    int stopAt = 0;  // 0: never
    int replyLength = kWholeReply;
};

class MemoryFeature final : public SimFeature {
public:
    explicit MemoryFeature(MemoryOptions options) : m_options(std::move(options)) {
        for (const Station& s : kStations) m_slots[std::size_t(s.slot - 1)] = stationRecord(s);
    }

    int commandLength(const QByteArray& pending, SimConnection&) override {
        switch (byteAt(pending, 0)) {
        case kSlotRead: return 1;
        case kSlotWrite: return kSlotWriteLength;
        default: return -1;
        }
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        if (byteAt(command, 0) == kSlotRead)
            read(connection);
        else
            write(command, connection);
    }

    void connectionClosed(SimConnection& connection) override { m_nextSlot.erase(connection.id()); }

private:
    void read(SimConnection& connection) {
        int& next = m_nextSlot.try_emplace(connection.id(), 1).first->second;
        const int slot = next;
        next = slot % kSlots + 1;
        if (stopped(slot, connection)) return;
        if (m_options.noReply.contains(slot)) {
            connection.log(QStringLiteral("slot %1 read: no reply (fault)").arg(slot));
            return;
        }
        if (m_options.refuse.contains(slot)) {
            connection.log(QStringLiteral("slot %1 read: refused (fault)").arg(slot));
            connection.send(frame(statusItem(kRefused)));
            return;
        }
        QByteArray item = slotItem(slot).left(m_options.replyLength);
        if (m_options.shortReply.contains(slot)) {
            connection.log(QStringLiteral("slot %1 read: short reply (fault)").arg(slot));
            item.chop(kShortBy);
        }
        connection.send(frame(item));
    }

    void write(const QByteArray& command, SimConnection& connection) {
        const int slot = byteAt(command, 1);
        if (stopped(slot, connection)) return;
        if (m_options.noReply.contains(slot)) {
            connection.log(QStringLiteral("slot %1 write: no reply (fault)").arg(slot));
            return;
        }
        if (slot < 1 || slot > kSlots || m_options.refuse.contains(slot)) {
            connection.log(QStringLiteral("slot %1 write: refused").arg(slot));
            connection.send(frame(statusItem(kRefused)));
            return;
        }
        if (m_options.ackRecord.contains(slot)) {
            connection.log(QStringLiteral("slot %1 write: answered with its slot record (fault)").arg(slot));
            connection.send(frame(slotItem(slot)));
            return;
        }
        if (m_options.loseWrite.contains(slot))
            connection.log(QStringLiteral("slot %1 write: acknowledged, not stored (fault)").arg(slot));
        else
            std::memcpy(m_slots[std::size_t(slot - 1)].data(), command.constData() + 4, kRecordSize);
        connection.send(frame(statusItem(kTaken)));
    }

    // Code 16, the slot number, the record the slot holds.
    QByteArray slotItem(int slot) const {
        const Record& record = m_slots[std::size_t(slot - 1)];
        return u32le(kSlotRead) + u32le(std::uint32_t(slot)) +
               QByteArray(reinterpret_cast<const char*>(record.data()), kRecordSize);
    }

    bool stopped(int slot, SimConnection& connection) {
        if (m_options.stopAt == 0 || slot < m_options.stopAt) return false;
        connection.log(QStringLiteral("slot %1: no more answers on this connection (fault)").arg(slot));
        connection.stopAnswering();
        return true;
    }

    MemoryOptions m_options;
    std::array<Record, kSlots> m_slots{};
    std::map<quint64, int> m_nextSlot;  // per connection: the slot the next read answers
};

const QString kNoReply = QStringLiteral("memory-no-reply");
const QString kRefuse = QStringLiteral("memory-refuse");
const QString kShortReply = QStringLiteral("memory-short-reply");
const QString kAckRecord = QStringLiteral("memory-ack-record");
const QString kLoseWrite = QStringLiteral("memory-lose-write");
const QString kStopAt = QStringLiteral("memory-stop-at");
const QString kReplyLength = QStringLiteral("memory-reply-length");

void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {kNoReply, PocketSim::tr("Memory slot N (1..63) gets no answer to a read, write or clear."),
         QStringLiteral("N")},
        {kRefuse, PocketSim::tr("Memory slot N is answered with status 85 (read, write, clear)."), QStringLiteral("N")},
        {kShortReply, PocketSim::tr("The read reply of memory slot N is 8 bytes short."), QStringLiteral("N")},
        {kAckRecord,
         PocketSim::tr("The write or clear of memory slot N is answered with a slot record (code 16, slot N, what "
                       "it holds) in place of the acknowledgement, and not taken."),
         QStringLiteral("N")},
        {kLoseWrite, PocketSim::tr("The write or clear of memory slot N is acknowledged but not stored."),
         QStringLiteral("N")},
        {kStopAt,
         PocketSim::tr("From the read, write or clear of memory slot N on, nothing more is answered on that "
                       "connection."),
         QStringLiteral("N")},
        {kReplyLength,
         PocketSim::tr("Length of a slot read reply after the frame head: 264 (default; the whole record) or 256 "
                       "(the record's first 248 bytes)."),
         QStringLiteral("256|264"), QStringLiteral("264")},
    });
}

bool slotsOf(const QCommandLineParser& parser, const QString& option, QSet<int>* into, QString* error) {
    for (const QString& text : parser.values(option)) {
        quint32 value = 0;
        if (!parseNumber(text, 8, &value) || value < 1 || value > kSlots) {
            *error = QStringLiteral("bad --%1: a slot is 1..63").arg(option);
            return false;
        }
        into->insert(int(value));
    }
    return true;
}

std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    MemoryOptions options;
    if (!slotsOf(parser, kNoReply, &options.noReply, error) || !slotsOf(parser, kRefuse, &options.refuse, error) ||
        !slotsOf(parser, kShortReply, &options.shortReply, error) ||
        !slotsOf(parser, kAckRecord, &options.ackRecord, error) ||
        !slotsOf(parser, kLoseWrite, &options.loseWrite, error))
        return nullptr;
    QSet<int> stopAt;
    if (!slotsOf(parser, kStopAt, &stopAt, error)) return nullptr;
    if (!stopAt.isEmpty()) options.stopAt = *std::min_element(stopAt.begin(), stopAt.end());
    const QString length = parser.value(kReplyLength);
    if (length != QLatin1String("256") && length != QLatin1String("264")) {
        *error = QStringLiteral("bad --%1: 256 or 264").arg(kReplyLength);
        return nullptr;
    }
    options.replyLength = length.toInt();
    return std::make_unique<MemoryFeature>(std::move(options));
}

}  // namespace

extern const FeatureModule kMemoryModule{"memory", addOptions, create};

}  // namespace qal::sim
