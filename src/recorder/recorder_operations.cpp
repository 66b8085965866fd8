// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recorder_operations.h"

#include "link/code_page.h"
#include "link/device_link.h"
#include "recorder/delta_codec.h"
#include "recorder/flac_file.h"
#include "recorder/recorder_items.h"
#include "recorder/wav_header.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <new>
#include <vector>

namespace qal {

namespace {

constexpr int kWaitingForReply = state::kBusy;  // list: waiting; copy: header or block in order
constexpr int kReady = state::kDone;            // list: an entry arrived; copy: waiting
constexpr int kBlockRefused = state::kRefused;
constexpr int kNoData = state::kNoData;
constexpr std::uint64_t kReserveLimitBytes = std::uint64_t{256} << 20;

std::uint8_t* bytesOf(QByteArray& stream) { return reinterpret_cast<std::uint8_t*>(stream.data()); }

}  // namespace

QString recordingNameText(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(QChar(static_cast<char16_t>(windows1252ToChar(b))));
    }
    return text;
}

RecorderOperations::RecorderOperations(DeviceLink& link, QByteArray& workStream, QObject* parent)
    : Operation(link, parent), decimalSeparator(QLocale().decimalPoint()), m_link(link), m_workStream(workStream) {}

RecorderOperations::~RecorderOperations() = default;

void RecorderOperations::attachRecorderDecoders() {
    ReplyDecoders decoders;
    decoders[ItemKind::RecordingListEntry] = [this](ByteSpan item) { return listEntryReply(item); };
    decoders[ItemKind::RecordingFileHeader] = [this](ByteSpan item) { return fileHeaderReply(item); };
    decoders[ItemKind::RecordingDataBlock] = [this](ByteSpan item) { return dataBlockReply(item); };
    attachDecoders(std::move(decoders));
}

// ---- Load List ----------------------------------------------------------------------------

QCoro::Task<OperationOutcome> RecorderOperations::listRecordings() {
    if (!m_link.CB_WLAN())
        co_return finish(
            {false, state::kNoConnection, QStringLiteral("No connection available!"), EndKind::NotConnected, {}});
    RecorderRequest request = buildListRequest(RequestKind::First);
    names.clear();
    setBusy(true);
    emit listCleared();
    attachRecorderDecoders();

    ExchangeRule rule;
    rule.waitValue = kWaitingForReply;
    ExchangeResult answer = co_await m_link.exchange(request, rule);
    request[0] = kRecorderNextCode;
    while (answer.done() && answer.state != kNoData && !cancelled()) {
        if (answer.state == kReady) {
            rule.waitValue = kWaitingForReply;
            rule.keepHeld = false;
            answer = co_await m_link.exchange(request, rule);
        } else {
            // Not a state this job waits for: read on until a later reply or the time-out.
            rule.waitValue = answer.state;
            rule.keepHeld = true;
            answer = co_await m_link.exchange(std::span<const std::uint8_t>(), rule);
        }
    }
    if (answer.done() && !cancelled())
        co_return finish({true, answer.state, QStringLiteral("List loaded successfully!"), EndKind::Done, {}});
    if (cancelled())
        co_return finish({false, answer.state, QStringLiteral("Error on reading list!"), EndKind::Cancelled, {}});
    co_return finish({false, answer.state, QStringLiteral("Error on reading list!"), answer.kind, answer.reason});
}

Decoded RecorderOperations::listEntryReply(ByteSpan item) {
    const ListEntry entry = parseListEntry(item);
    // Shorter than a list entry: the frame does not hold the item; end the job.
    if (entry.status != ItemStatus::Ok) return Decoded::end();
    const QString name = recordingNameText(entry.name);
    names << name;
    emit listEntry(name.isEmpty() ? QStringLiteral(" ") : name);
    return Decoded::setState(kReady);
}

// ---- Copy File ----------------------------------------------------------------------------

QCoro::Task<OperationOutcome> RecorderOperations::copyRecording(std::uint32_t row, const QString& folder) {
    m_copyPath.clear();
    m_blockFault.clear();
    // The route is fixed here: the choices may change while the copy runs.
    m_route.decompress = decompress();
    m_route.flac = m_route.decompress && flac();
    if (!m_link.CB_WLAN())
        co_return finish(
            {false, state::kNoConnection, QStringLiteral("No connection available!"), EndKind::NotConnected, {}});
    CopyRequestResult built = buildCopyRequest(row, RequestKind::First);
    if (built.status != CopyRequestStatus::Ok) {
        // The request carries 8 bits of row: a higher row would copy another recording
        // under this row's name.
        co_return finish({false,
                          state::kNotSent,
                          QStringLiteral("Row %1 cannot be copied: the device is asked for rows 0 to %2 only.")
                              .arg(row)
                              .arg(kMaxCopyRow),
                          EndKind::NotSent,
                          {}});
    }
    m_workStream = QByteArray();
    QString name = QString::fromStdString(recordingFileName(row, m_route.decompress));
    if (m_route.flac) name = name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".FLAC");
    const QString path = QDir(folder).filePath(name);
    m_copyPath = path;
    const QString title =
        row < static_cast<std::uint32_t>(names.size()) && !names[static_cast<qsizetype>(row)].isEmpty()
            ? names[static_cast<qsizetype>(row)]
            : name.section(QLatin1Char('.'), 0, 0);

    BytesWritten = 0;
    UnitsReceived = 0;
    RecordingLength = 0;
    m_wavHeaderWritten = false;
    reportProgress(100, 100);  // full until the first data block arrives
    setBusy(true);
    attachRecorderDecoders();
    co_return finish(co_await copyExchanges(built.bytes, path, title));
}

QCoro::Task<OperationOutcome> RecorderOperations::copyExchanges(RecorderRequest request, QString path, QString title) {
    const auto readError = [](int endState) {
        return OperationOutcome{false, endState, QStringLiteral("Error on reading file!"), EndKind::Refused, {}};
    };
    ExchangeRule rule;
    rule.waitValue = kReady;
    ExchangeResult answer = co_await m_link.exchange(request, rule);
    request[0] = kRecorderNextCode;
    for (;;) {
        if (!answer.done())
            co_return OperationOutcome{false, answer.state, QStringLiteral("Error: QAL doesn't respond!"), answer.kind,
                                       answer.reason};
        if (cancelled())
            co_return OperationOutcome{
                false, answer.state, QStringLiteral("Error: QAL doesn't respond!"), EndKind::Cancelled, {}};
        const int state = answer.state;
        if (state == kNoData)
            co_return OperationOutcome{false, state, QStringLiteral("No file to receive!"), EndKind::Refused, {}};
        if (state == kBlockRefused) co_return readError(state);
        if (state != kWaitingForReply) {
            // Not a state this job waits for: read on until a later reply or the time-out.
            ExchangeRule readOn;
            readOn.waitValue = state;
            readOn.keepHeld = true;
            answer = co_await m_link.exchange(std::span<const std::uint8_t>(), readOn);
            continue;
        }
        if (isCopyComplete(UnitsReceived, RecordingLength)) break;
        auto pending = m_link.exchange(request, rule);
        if (const auto rate = compressionRate(BytesWritten, UnitsReceived))
            reportCaption(QString::fromStdString(compressionRateCaption(*rate, decimalSeparator.toStdString())));
        answer = co_await pending;
    }

    reportProgress(100, 100);
    // The stream must hold exactly what this copy put there: something else may have
    // replaced it while the copy waited (a memory file opened meanwhile).
    const qint64 expected = (m_wavHeaderWritten ? static_cast<qint64>(kWavHeaderBytes) : 0) + qint64{BytesWritten};
    if (m_workStream.size() != expected || (m_wavHeaderWritten && !m_workStream.startsWith("RIFF")))
        co_return readError(state::kDone);
    if (m_route.decompress &&
        (!m_wavHeaderWritten ||
         CompleteWavHeader({bytesOf(m_workStream), static_cast<std::size_t>(m_workStream.size())}) !=
             WavCompletion::Completed)) {
        // No header to complete, or more than a WAV file can describe.
        co_return readError(state::kDone);
    }
    const QString loaded = QStringLiteral("File loaded successfully!");
    if (m_route.flac) {
        const QString error =
            writeFlacFile(path, {bytesOf(m_workStream) + kWavHeaderBytes, static_cast<std::size_t>(BytesWritten)},
                          RecordingFormat, title);
        if (!error.isEmpty()) co_return OperationOutcome{false, state::kFileError, error, EndKind::FileError, error};
        co_return OperationOutcome{true, state::kDone, loaded, EndKind::Done, {}};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_workStream) != m_workStream.size() || !file.commit()) {
        const QString text =
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString());
        co_return OperationOutcome{false, state::kFileError, text, EndKind::FileError, file.errorString()};
    }
    co_return OperationOutcome{true, state::kDone, loaded, EndKind::Done, {}};
}

Decoded RecorderOperations::fileHeaderReply(ByteSpan item) {
    const FileHeader header = parseFileHeader(item);
    if (header.status != ItemStatus::Ok) return Decoded::end();
    RecordingFormat = header.format;
    UnitsReceived = 0;
    RecordingLength = header.length_units;
    try {
        // Room for the recording as sent; a decoded copy grows beyond it as needed.
        m_workStream.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(
            std::uint64_t{RecordingLength} * kDeviceUnitBytes + kWavHeaderBytes, kReserveLimitBytes)));
    } catch (const std::bad_alloc&) {
        // Only a hint: the stream grows block by block instead.
    }
    m_wavHeaderWritten = false;
    if (m_route.decompress) {
        std::vector<std::uint8_t> wav;
        try {
            WriteWavHeader(wav, RecordingFormat, RecordingLength);
            m_workStream.append(reinterpret_cast<const char*>(wav.data()), static_cast<qsizetype>(wav.size()));
            m_wavHeaderWritten = true;
        } catch (const std::bad_alloc&) {
            // Ignored here; the copy goes on but is not saved without its header.
            m_wavHeaderWritten = false;
        }
    }
    return Decoded::setState(kWaitingForReply);
}

bool RecorderOperations::appendDecoded(ByteSpan data) {
    const qsizetype old = m_workStream.size();
    try {
        m_workStream.resize(old + static_cast<qsizetype>(kDecodeBufferBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const DecodeResult result = DecodeDataBlock(
        data, RecordingFormat, std::span<std::uint8_t>(bytesOf(m_workStream) + old, kDecodeBufferBytes));
    m_workStream.resize(old + static_cast<qsizetype>(result.bytes_written));
    BytesWritten += static_cast<std::uint32_t>(result.bytes_written);
    return result.status == DecodeStatus::Ok;
}

bool RecorderOperations::appendRaw(ByteSpan data) {
    try {
        m_workStream.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    BytesWritten += static_cast<std::uint32_t>(data.size());
    return true;
}

Decoded RecorderOperations::dataBlockReply(ByteSpan item) {
    const DataBlock block = parseDataBlock(item);
    // Fewer than 4096 data bytes in the frame: nothing past the payload is read, nothing is
    // appended, and the job ends.
    if (block.status != ItemStatus::Ok) return Decoded::end();
    int answer = kBlockRefused;
    if (isBlockInSequence(block.sequence_units, UnitsReceived)) {
        const bool stored = m_route.decompress ? appendDecoded(block.data) : appendRaw(block.data);
        answer = stored ? kWaitingForReply : kBlockRefused;
        if (!stored)
            m_blockFault = m_route.decompress
                               ? QStringLiteral("the data block at unit %1 does not decode").arg(UnitsReceived)
                               : QStringLiteral("the data block at unit %1 could not be kept").arg(UnitsReceived);
    } else {
        m_blockFault = QStringLiteral("the data block for unit %1 came marked as unit %2 (out of sequence)")
                           .arg(UnitsReceived)
                           .arg(block.sequence_units);
    }
    UnitsReceived += kUnitsPerDataBlock;
    if (const auto percent = copyProgressPercent(UnitsReceived, RecordingLength)) reportProgress(*percent, 100);
    return Decoded::setState(answer);
}

}  // namespace qal
