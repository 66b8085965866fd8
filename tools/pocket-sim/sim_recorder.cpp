// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's recorder feature: a list of recordings held in the device's own
// form (the delta code, in whole 4096-byte data blocks) and the list and copy exchanges.
//
//   (13,1,0,0,0)   list from the start: first entry, or the end item 6 when there is none
//   (0,1,0,0,0)    next entry, or the end item
//   (13,2,row,0,0) copy: file header (format, length in 256-byte units), or the end item
//                  when the row holds no recording
//   (0,2,row,0,0)  next data block (sequence = its position in units), or the end item
//                  after the last block
//
// Recordings: built-in test tones and noise at each rate code in both block layouts and one
// whose length is not a multiple of 16 units; --add-recording and --recording add more.
// Faults (--recorder-fault NAME[=K], K = the data block or list entry it hits, default 1):
//   out-of-sequence  block K carries the wrong sequence number
//   end-reply        the request for block K is answered with the end item
//   silence          requests from block K on are not answered
//   short-item       block K (or list entry K) is cut short inside its frame
// --recorder-frame-length L: every data block's frame is filled up with zero bytes (items of
// code 0, which the copy passes over) to L bytes; 14360 gives frames of the largest length
// the utility takes.
// --long-recording MINUTES[,format=F]: a recording of about that many minutes (default at the
// highest rate), its blocks made when they are asked for from a few encoded tone blocks at
// eight loudness levels, so an hour takes no more memory than a second.

#include "sim_feature.h"

#include "device_recording.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace qal::sim {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PocketSim {
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

// Requests: | 13 (open) or 0 (next) | 1 (list) or 2 (copy) | row | 0 | 0 |
constexpr std::uint8_t kOpen = 13;
constexpr std::uint8_t kNext = 0;
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kCopy = 2;
constexpr int kRequestBytes = 5;
// Reply items: | code (u16) | ... |
constexpr std::uint16_t kListEntryCode = 0x010D;   // | code | 2 unused | name, 28 bytes, 0-ended when shorter |
constexpr std::uint16_t kFileHeaderCode = 0x020D;  // | code | unused | format | length in 256-byte units (u32) |
constexpr std::uint16_t kDataBlockCode = 0x030D;   // | code | sequence in units (u16) | 4096 data bytes |
constexpr std::uint16_t kEndCode = 6;
constexpr qsizetype kNameBytes = 28;
constexpr std::uint32_t kUnitBytes = 256;
constexpr std::uint32_t kUnitsPerBlock = kBlockBytes / kUnitBytes;  // 16
constexpr int kShortItemBytes = 100;                                // what is left of an item cut short
constexpr int kFrameHeadBytes = 4;
constexpr int kDataBlockFrameBytes = kFrameHeadBytes + 4 + 4096;

struct Recording {
    QByteArray name;  // 8-bit characters, at most 28
    std::uint8_t format = 0x04;
    std::uint32_t lengthUnits = 0;
    QByteArray blocks;  // whole data blocks as the device sends them
    // A long recording: its blocks are made when asked for (`blocks` stays empty).
    std::uint32_t madeBlocks = 0;
    std::function<QByteArray(std::uint32_t)> makeBlock;
};

// ---- signals, encoded as the device would -----------------------------------------------

enum class Signal { Tone, Noise, Zeros, Ones, Random };

std::vector<std::int32_t> signalSamples(Signal signal, std::uint8_t format, std::size_t frames, std::uint32_t seed,
                                        double loudness = 0.5) {
    const bool threeByte = recordingSampleBytes(format) == 3;
    const double rate = 40960.0 * ((format & 0x03) + 1);
    const double fullScale = threeByte ? 8388544.0 : 2147483000.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, fullScale / 8);
    std::vector<std::int32_t> samples;
    samples.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            double v = 0;
            if (signal == Signal::Tone) {
                const double t = static_cast<double>(i) / rate;
                v = loudness * fullScale * std::sin(2 * M_PI * (channel == 0 ? 1000.0 : 440.0) * t);
            } else {
                v = std::clamp(noise(rng), -fullScale, fullScale);
            }
            auto s = static_cast<std::int32_t>(std::lround(v));
            if (threeByte) s &= ~63;
            samples.push_back(s);
        }
    }
    return samples;
}

// Blocks of encoded samples; `blockCount` whole blocks when given (each block is decoded on
// its own, so a longer encoding may be cut at any block).
QByteArray encodedBlocks(const std::vector<std::int32_t>& samples, std::uint8_t format,
                         std::optional<std::size_t> blockCount = std::nullopt) {
    const auto encoded = encodeRecording(samples, format);
    if (!encoded) return {};
    std::size_t bytes = encoded->blocks.size();
    if (blockCount) bytes = std::min(bytes, *blockCount * kBlockBytes);
    return QByteArray(reinterpret_cast<const char*>(encoded->blocks.data()), static_cast<qsizetype>(bytes));
}

QByteArray signalBlocks(Signal signal, std::uint8_t format, std::size_t blockCount, std::uint32_t seed) {
    switch (signal) {
    case Signal::Zeros: return QByteArray(static_cast<qsizetype>(blockCount * kBlockBytes), '\0');
    case Signal::Ones: return QByteArray(static_cast<qsizetype>(blockCount * kBlockBytes), '\xFF');
    case Signal::Random: {
        QByteArray bytes(static_cast<qsizetype>(blockCount * kBlockBytes), '\0');
        std::mt19937 rng(seed);
        for (auto& b : bytes) b = static_cast<char>(rng());
        return bytes;
    }
    case Signal::Tone:
    case Signal::Noise: break;
    }
    // Enough samples for the blocks asked for (a block holds at most 5450 samples).
    const auto samples = signalSamples(signal, format, blockCount * kMostSamplesPerBlock / 2, seed);
    return encodedBlocks(samples, format, blockCount);
}

std::uint32_t blocksFor(std::uint32_t units) {
    return std::max<std::uint32_t>(1, (units + kUnitsPerBlock - 1) / kUnitsPerBlock);
}

// A recording of about `minutes` minutes: a tone whose loudness swells and fades six times.
// Each loudness level is encoded once (a few blocks); block k repeats one block of the level
// its place in the recording asks for.
std::optional<Recording> longRecording(const QString& description, QString* error) {
    const QStringList parts = description.split(QLatin1Char(','));
    quint32 minutes = 0;
    quint32 format = 0x07;
    if (!parseNumber(parts.first(), 16, &minutes) || minutes == 0 ||
        (parts.size() == 2 &&
         !(parts[1].startsWith(QLatin1String("format=")) && parseNumber(parts[1].mid(7), 8, &format))) ||
        parts.size() > 2) {
        *error = QStringLiteral("--long-recording: MINUTES[,format=F], MINUTES from 1 to 65535");
        return std::nullopt;
    }
    constexpr int kLevels = 8;
    constexpr std::size_t kTemplateBlocks = 4;
    struct Level {
        QByteArray blocks;
    };
    auto levels = std::make_shared<std::vector<Level>>();
    const auto f = static_cast<std::uint8_t>(format);
    double framesPerBlock = 0;
    for (int level = 0; level < kLevels; ++level) {
        const double loudness = 0.9 * (level + 1) / kLevels;
        const std::size_t frames = kTemplateBlocks * kMostSamplesPerBlock / 2;
        const auto encoded = encodeRecording(signalSamples(Signal::Tone, f, frames, 1, loudness), f);
        if (!encoded || encoded->blocks.empty()) {
            *error = QStringLiteral("--long-recording: the format cannot be encoded");
            return std::nullopt;
        }
        const std::size_t blocks = encoded->blocks.size() / kBlockBytes;
        framesPerBlock += static_cast<double>(encoded->samples) / 2 / static_cast<double>(blocks) / kLevels;
        // The whole blocks before the last, which holds the tone's last value to its end.
        const std::size_t kept = std::max<std::size_t>(1, blocks - 1);
        levels->push_back({QByteArray(reinterpret_cast<const char*>(encoded->blocks.data()),
                                      static_cast<qsizetype>(kept * kBlockBytes))});
    }
    const double rate = 40960.0 * ((f & 0x03) + 1);
    const double blockCount = std::ceil(minutes * 60.0 * rate / framesPerBlock);
    if (blockCount * kUnitsPerBlock > 4294967295.0) {
        *error = QStringLiteral("--long-recording: too long for the device's 32-bit length");
        return std::nullopt;
    }
    Recording r;
    r.name = QByteArray("Long ") + QByteArray::number(minutes) + " min";
    r.format = f;
    r.madeBlocks = static_cast<std::uint32_t>(blockCount);
    r.lengthUnits = r.madeBlocks * kUnitsPerBlock;
    const double total = blockCount;
    r.makeBlock = [levels, total](std::uint32_t index) {
        const double swell = 0.5 - 0.5 * std::cos(2 * M_PI * 6 * index / total);
        const auto level = std::min<std::size_t>(kLevels - 1, static_cast<std::size_t>(swell * kLevels));
        const QByteArray& blocks = (*levels)[level].blocks;
        const qsizetype count = blocks.size() / static_cast<qsizetype>(kBlockBytes);
        return blocks.mid((index % count) * static_cast<qsizetype>(kBlockBytes), static_cast<qsizetype>(kBlockBytes));
    };
    return r;
}

std::vector<Recording> builtinRecordings() {
    std::vector<Recording> recordings;
    std::uint32_t seed = 1;
    const char* rates[] = {"40960", "81920", "122880", "163840"};
    for (std::uint8_t c = 0; c < 4; ++c) {
        for (const bool subBlocks : {true, false}) {
            for (const Signal signal : {Signal::Tone, Signal::Noise}) {
                Recording r;
                r.format = static_cast<std::uint8_t>(c | (subBlocks ? kLayoutBit : 0));
                r.name =
                    QByteArray(signal == Signal::Tone ? "Tone " : "Noise ") + rates[c] + (subBlocks ? " 256" : " 4096");
                const std::size_t blocks = 4;
                r.blocks = signalBlocks(signal, r.format, blocks, seed++);
                r.lengthUnits = static_cast<std::uint32_t>(blocks * kUnitsPerBlock);
                recordings.push_back(r);
            }
        }
    }
    Recording odd;
    odd.name = "Tone 20 units";
    odd.format = kLayoutBit;
    odd.lengthUnits = 20;  // two blocks; the second carries more than the length
    odd.blocks = signalBlocks(Signal::Tone, odd.format, 2, seed++);
    recordings.push_back(odd);
    return recordings;
}

// ---- WAV files ------------------------------------------------------------------------------

std::uint32_t le(const QByteArray& b, qsizetype at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b.at(at + i));
    return v;
}

// A recording from a PCM WAV file: 1 or 2 channels, 16, 24 or 32 bits, at 40960, 81920,
// 122880 or 163840 samples per second (the rate chooses the rate code). For rate code 0 the
// samples are taken to 24 bits with the low 6 bits cleared, as the device records them.
std::optional<Recording> recordingFromWav(const QString& path, bool subBlocks, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("--recording %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray b = file.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("--recording %1: not a RIFF/WAVE file").arg(path);
        return std::nullopt;
    }
    int channels = 0, bits = 0;
    std::uint32_t rate = 0;
    QByteArray data;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = le(b, at + 4, 4);
        const qsizetype body = at + 8;
        if (body + size > b.size() && id != "data") break;
        if (id == "fmt " && size >= 16) {
            const auto tag = le(b, body, 2);
            channels = static_cast<int>(le(b, body + 2, 2));
            rate = le(b, body + 4, 4);
            bits = static_cast<int>(le(b, body + 14, 2));
            if (tag != 1 && tag != 0xFFFE) channels = 0;
        } else if (id == "data") {
            data = b.mid(body, std::min<qsizetype>(size, b.size() - body));
        }
        at = body + size + (size & 1);
    }
    int c = -1;
    for (int code = 0; code < 4; ++code)
        if (rate == 40960u * static_cast<std::uint32_t>(code + 1)) c = code;
    if ((channels != 1 && channels != 2) || (bits != 16 && bits != 24 && bits != 32) || c < 0) {
        *error = QStringLiteral(
                     "--recording %1: needs linear PCM, 1 or 2 channels, 16/24/32 bits, "
                     "40960/81920/122880/163840 samples per second")
                     .arg(path);
        return std::nullopt;
    }
    const int frameBytes = channels * bits / 8;
    const qsizetype frames = data.size() / frameBytes;
    Recording r;
    r.format = static_cast<std::uint8_t>(c | (subBlocks ? kLayoutBit : 0));
    r.name = QFileInfo(path).completeBaseName().toLatin1().left(kNameBytes);
    std::vector<std::int32_t> samples;
    samples.reserve(static_cast<std::size_t>(frames) * 2);
    for (qsizetype f = 0; f < frames; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            const qsizetype at = f * frameBytes + (channels == 2 ? ch : 0) * (bits / 8);
            // Left-aligned in 32 bits.
            auto s = static_cast<std::int32_t>(le(data, at, bits / 8) << (32 - bits));
            if (c == 0) s = (s >> 8) & ~63;
            samples.push_back(s);
        }
    }
    r.blocks = encodedBlocks(samples, r.format);
    if (r.blocks.isEmpty()) r.blocks = QByteArray(static_cast<qsizetype>(kBlockBytes), '\0');
    r.lengthUnits = static_cast<std::uint32_t>(r.blocks.size() / kUnitBytes);
    return r;
}

// NAME[,format=F][,units=N][,blocks=M][,signal=tone|noise|zeros|ones|random][,data=FILE]
std::optional<Recording> recordingFromDescription(const QString& description, std::uint32_t seed, QString* error) {
    const QStringList parts = description.split(QLatin1Char(','));
    Recording r;
    r.name = parts.first().toLatin1();
    if (r.name.size() > kNameBytes) {
        *error = QStringLiteral("--add-recording: a name has at most 28 characters");
        return std::nullopt;
    }
    quint32 value = 0;
    std::uint32_t units = 16;
    std::optional<std::uint32_t> blocks;
    Signal signal = Signal::Tone;
    QString dataFile;
    for (const QString& part : parts.mid(1)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString text = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("format") && parseNumber(text, 8, &value)) {
            r.format = static_cast<std::uint8_t>(value);
        } else if (key == QLatin1String("units") && parseNumber(text, 32, &value)) {
            units = value;
        } else if (key == QLatin1String("blocks") && parseNumber(text, 16, &value)) {
            blocks = value;
        } else if (key == QLatin1String("signal") && text == QLatin1String("tone")) {
            signal = Signal::Tone;
        } else if (key == QLatin1String("signal") && text == QLatin1String("noise")) {
            signal = Signal::Noise;
        } else if (key == QLatin1String("signal") && text == QLatin1String("zeros")) {
            signal = Signal::Zeros;
        } else if (key == QLatin1String("signal") && text == QLatin1String("ones")) {
            signal = Signal::Ones;
        } else if (key == QLatin1String("signal") && text == QLatin1String("random")) {
            signal = Signal::Random;
        } else if (key == QLatin1String("data") && !text.isEmpty()) {
            dataFile = text;
        } else {
            *error = QStringLiteral("--add-recording: bad part \"%1\"").arg(part);
            return std::nullopt;
        }
    }
    r.lengthUnits = units;
    if (!dataFile.isEmpty()) {
        QFile file(dataFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("--add-recording %1: %2").arg(dataFile, file.errorString());
            return std::nullopt;
        }
        r.blocks = file.readAll();
        // The device sends whole blocks: the last one is filled up with zero bytes.
        const auto rest = r.blocks.size() % static_cast<qsizetype>(kBlockBytes);
        if (rest != 0 || r.blocks.isEmpty()) r.blocks.append(static_cast<qsizetype>(kBlockBytes) - rest, '\0');
    } else {
        r.blocks = signalBlocks(signal, r.format, blocks.value_or(blocksFor(units)), seed);
    }
    return r;
}

// ---- faults -----------------------------------------------------------------------------------

enum class Fault { None, OutOfSequence, EndReply, Silence, ShortItem };

struct FaultSetting {
    Fault fault = Fault::None;
    std::uint32_t at = 1;  // the block (or list entry) it hits
};

// ---- the feature --------------------------------------------------------------------------------

struct Exchange {
    std::uint8_t sub = 0;
    std::uint32_t next = 0;  // list: next entry; copy: next block
    int row = -1;            // copy: the recording, -1 when none
};

class RecorderFeature final : public SimFeature {
public:
    RecorderFeature(std::vector<Recording> recordings, FaultSetting fault, int frameLength)
        : m_recordings(std::move(recordings)), m_fault(fault), m_frameLength(frameLength) {}

    int commandLength(const QByteArray& pending, SimConnection& connection) override {
        const auto code = byteAt(pending, 0);
        // A next-item request belongs here only while this connection runs an exchange.
        if (code == kOpen || (code == kNext && m_exchanges.contains(connection.id()))) return kRequestBytes;
        return -1;
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        const auto code = byteAt(command, 0);
        const auto sub = byteAt(command, 1);
        Exchange& exchange = m_exchanges[connection.id()];
        if (code == kOpen) {
            exchange = Exchange{sub, 0, -1};
            if (sub == kCopy) {
                const std::uint8_t row = byteAt(command, 2);
                if (row < m_recordings.size()) exchange.row = row;
                sendHeader(exchange, connection);
                return;
            }
        } else if (sub != exchange.sub) {
            endExchange(connection);
            return;
        }
        if (sub == kList)
            sendEntry(exchange, connection);
        else if (sub == kCopy && code == kNext)
            sendBlock(exchange, connection);
        else
            endExchange(connection);
    }

    void connectionClosed(SimConnection& connection) override { m_exchanges.remove(connection.id()); }

private:
    // The end item closes the exchange: later zero bytes are no longer "next item" requests.
    void endExchange(SimConnection& connection) {
        connection.send(frame(statusItem(kEndCode)));
        m_exchanges.remove(connection.id());
    }

    bool faultAt(Fault fault, std::uint32_t index) const { return m_fault.fault == fault && m_fault.at == index; }

    void sendEntry(Exchange& exchange, SimConnection& connection) {
        const std::uint32_t index = exchange.next++;
        if (index >= m_recordings.size()) {
            endExchange(connection);
            return;
        }
        QByteArray item = u32le(kListEntryCode);
        QByteArray name = m_recordings[index].name.left(kNameBytes);
        name.append(kNameBytes - name.size(), '\0');
        item += name;
        if (faultAt(Fault::ShortItem, index)) item.truncate(20);
        connection.send(frame(item));
    }

    void sendHeader(const Exchange& exchange, SimConnection& connection) {
        if (exchange.row < 0) {
            endExchange(connection);
            return;
        }
        const Recording& r = m_recordings[static_cast<std::size_t>(exchange.row)];
        connection.send(frame(u32le(kFileHeaderCode | (std::uint32_t{r.format} << 24)) + u32le(r.lengthUnits)));
    }

    void sendBlock(Exchange& exchange, SimConnection& connection) {
        if (exchange.row < 0) {
            endExchange(connection);
            return;
        }
        const Recording& r = m_recordings[static_cast<std::size_t>(exchange.row)];
        const std::uint32_t index = exchange.next;
        if (m_fault.fault == Fault::Silence && index >= m_fault.at) {
            connection.log(QStringLiteral("recorder: silent from block %1 (fault)").arg(index));
            return;
        }
        const qsizetype offset = static_cast<qsizetype>(index) * static_cast<qsizetype>(kBlockBytes);
        const bool past = r.makeBlock ? index >= r.madeBlocks : offset >= r.blocks.size();
        if (faultAt(Fault::EndReply, index) || past) {
            endExchange(connection);
            return;
        }
        ++exchange.next;
        auto sequence = static_cast<std::uint16_t>(index * kUnitsPerBlock);
        if (faultAt(Fault::OutOfSequence, index)) sequence = static_cast<std::uint16_t>(sequence + kUnitsPerBlock);
        QByteArray item =
            u16le(kDataBlockCode) + u16le(sequence) +
            (r.makeBlock ? r.makeBlock(index) : r.blocks.mid(offset, static_cast<qsizetype>(kBlockBytes)));
        if (faultAt(Fault::ShortItem, index))
            item.truncate(kShortItemBytes);
        else if (m_frameLength > 0)
            item.append(m_frameLength - kFrameHeadBytes - item.size(), '\0');
        connection.send(frame(item));
    }

    std::vector<Recording> m_recordings;
    FaultSetting m_fault;
    int m_frameLength = 0;  // 0: as long as the item
    QHash<quint64, Exchange> m_exchanges;
};

void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("recording"),
         PocketSim::tr("Add a recording from a PCM WAV file (2 channels, 16/24/32 bits, 40960 x 1..4 samples/s)."),
         QStringLiteral("FILE.wav")},
        {QStringLiteral("recording-whole-blocks"),
         PocketSim::tr(
             "Recordings from --recording use one 4096-byte sub-block per block (default 256-byte sub-blocks).")},
        {QStringLiteral("add-recording"),
         PocketSim::tr("Add a recording: NAME[,format=F][,units=N][,blocks=M][,signal=tone|noise|zeros|ones|random]"
                       "[,data=FILE]."),
         QStringLiteral("DESCRIPTION")},
        {QStringLiteral("no-builtin-recordings"), PocketSim::tr("Start without the built-in recordings.")},
        {QStringLiteral("long-recording"),
         PocketSim::tr("Add a recording of about MINUTES minutes (default format 7: 163840 samples/s), its blocks "
                       "made as they are asked for."),
         QStringLiteral("MINUTES[,format=F]")},
        {QStringLiteral("recorder-fault"),
         PocketSim::tr("out-of-sequence | end-reply | silence | short-item, optionally =K: the block or list entry "
                       "it hits (default 1)."),
         QStringLiteral("FAULT")},
        {QStringLiteral("recorder-frame-length"),
         PocketSim::tr("Fill every data block's frame up to L bytes (4104..65535) with zero bytes, items the copy "
                       "passes over; 14360 is the largest frame the utility takes."),
         QStringLiteral("L")},
    });
}

std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    std::vector<Recording> recordings;
    if (!parser.isSet(QStringLiteral("no-builtin-recordings"))) recordings = builtinRecordings();
    std::uint32_t seed = 1000;
    for (const QString& description : parser.values(QStringLiteral("add-recording"))) {
        auto r = recordingFromDescription(description, seed++, error);
        if (!r) return nullptr;
        recordings.push_back(std::move(*r));
    }
    const bool subBlocks = !parser.isSet(QStringLiteral("recording-whole-blocks"));
    for (const QString& path : parser.values(QStringLiteral("recording"))) {
        auto r = recordingFromWav(path, subBlocks, error);
        if (!r) return nullptr;
        recordings.push_back(std::move(*r));
    }
    for (const QString& description : parser.values(QStringLiteral("long-recording"))) {
        auto r = longRecording(description, error);
        if (!r) return nullptr;
        recordings.push_back(std::move(*r));
    }
    FaultSetting fault;
    if (parser.isSet(QStringLiteral("recorder-fault"))) {
        const QString text = parser.value(QStringLiteral("recorder-fault"));
        const QString name = text.section(QLatin1Char('='), 0, 0);
        const struct {
            const char* name;
            Fault fault;
        } names[] = {{"out-of-sequence", Fault::OutOfSequence},
                     {"end-reply", Fault::EndReply},
                     {"silence", Fault::Silence},
                     {"short-item", Fault::ShortItem}};
        for (const auto& n : names)
            if (name == QLatin1String(n.name)) fault.fault = n.fault;
        quint32 at = 1;
        if (fault.fault == Fault::None ||
            (text.contains(QLatin1Char('=')) && !parseNumber(text.section(QLatin1Char('='), 1), 32, &at))) {
            *error = QStringLiteral("unknown --recorder-fault: %1").arg(text);
            return nullptr;
        }
        fault.at = at;
    }
    int frameLength = 0;
    if (parser.isSet(QStringLiteral("recorder-frame-length"))) {
        quint32 value = 0;
        if (!parseNumber(parser.value(QStringLiteral("recorder-frame-length")), 16, &value) ||
            value < kDataBlockFrameBytes) {
            *error = QStringLiteral("bad --recorder-frame-length (4104..65535)");
            return nullptr;
        }
        frameLength = static_cast<int>(value);
    }
    return std::make_unique<RecorderFeature>(std::move(recordings), fault, frameLength);
}

}  // namespace

extern const FeatureModule kRecorderModule{"recorder", addOptions, create};

}  // namespace qal::sim
