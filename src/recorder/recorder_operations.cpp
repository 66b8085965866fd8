#include "recorder/recorder_operations.h"

#include "link/code_page.h"
#include "link/device_link.h"
#include "link/event_wait.h"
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
    : Operation(link, parent), decimalSeparator(QLocale().decimalPoint()), m_link(link), m_workStream(workStream) {
    ReplyHooks& hooks = m_link.hooks();
    hooks.recordingListEntry = [this](ByteSpan item) { listEntryReply(item); };
    hooks.recordingFileHeader = [this](ByteSpan item) { fileHeaderReply(item); };
    hooks.recordingDataBlock = [this](ByteSpan item) { dataBlockReply(item); };
}

RecorderOperations::~RecorderOperations() {
    ReplyHooks& hooks = m_link.hooks();
    hooks.recordingListEntry = {};
    hooks.recordingFileHeader = {};
    hooks.recordingDataBlock = {};
}

void RecorderOperations::waitOnUnexpectedState() {
    // Not a value this job waits for: keep the event loop running until the time-out or a
    // later reply changes the state.
    m_link.restartTimeout();
    const int seen = m_link.OperationState();
    m_link.waitWhileState(seen);
}

// ---- Load List ----------------------------------------------------------------------------

OperationOutcome RecorderOperations::listRecordings() {
    const QString loaded = QStringLiteral("List loaded successfully!");
    m_link.setResultText(loaded);
    if (!m_link.CB_WLAN()) {
        m_link.setResultText(QStringLiteral("No connection available!"));
        return finish({false, state::kNoConnection, m_link.ResultText()});
    }
    RecorderRequest request = buildListRequest(RequestKind::First);
    names.clear();
    // Busy before the emptied list is shown: showing it pumps events, and a second press
    // of List must not start a list inside this one.
    setBusy(true);
    emit listCleared();

    m_link.beginExchange(kWaitingForReply);
    m_link.SendCommand(request.data(), static_cast<int>(request.size()));
    request[0] = kRecorderNextCode;

    while (m_link.OperationActive()) {
        m_link.waitWhileState(kWaitingForReply);
        m_link.stopTimeout();
        if (!m_link.OperationActive() || m_link.OperationState() == kNoData) break;
        if (m_link.OperationState() == kReady) {
            m_link.sendNext(request.data(), static_cast<int>(request.size()), kWaitingForReply);
        } else {
            waitOnUnexpectedState();
        }
    }
    if (!m_link.OperationActive()) m_link.setResultText(QStringLiteral("Error on reading list!"));
    m_link.endOperation();
    return finish({m_link.ResultText() == loaded, m_link.OperationState(), m_link.ResultText()});
}

void RecorderOperations::listEntryReply(ByteSpan item) {
    const ListEntry entry = parseListEntry(item);
    if (entry.status != ItemStatus::Ok) {
        // Shorter than a list entry: the frame does not hold the item; end the job.
        m_link.setOperationActive(false);
        return;
    }
    const QString name = recordingNameText(entry.name);
    names << name;
    emit listEntry(name.isEmpty() ? QStringLiteral(" ") : name);
    m_link.setOperationState(kReady);
}

// ---- Copy File ----------------------------------------------------------------------------

OperationOutcome RecorderOperations::copyRecording(std::uint32_t row, const QString& folder) {
    m_copyPath.clear();
    // The route is fixed here: the choices may change while the copy runs.
    m_route.decompress = decompress();
    m_route.flac = m_route.decompress && flac();
    m_link.setResultText(QStringLiteral("File loaded successfully!"));
    if (!m_link.CB_WLAN()) {
        m_link.setResultText(QStringLiteral("No connection available!"));
        return finish({false, state::kNoConnection, m_link.ResultText()});
    }
    CopyRequestResult built = buildCopyRequest(row, RequestKind::First);
    if (built.status != CopyRequestStatus::Ok) {
        // The request carries 8 bits of row: a higher row would copy another recording
        // under this row's name.
        return finish({false, state::kNotSent,
                       QStringLiteral("Row %1 cannot be copied: the device is asked for rows 0 to %2 only.")
                           .arg(row)
                           .arg(kMaxCopyRow)});
    }
    RecorderRequest request = built.bytes;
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
    reportProgress(100, 100);  // full until the first data block arrives
    setBusy(true);
    m_link.beginExchange(kReady);
    m_link.SendCommand(request.data(), static_cast<int>(request.size()));
    request[0] = kRecorderNextCode;

    OperationOutcome outcome{false, state::kDone, {}};
    bool fileError = false;
    while (m_link.OperationActive()) {
        m_link.waitWhileState(kReady);
        m_link.stopTimeout();
        if (!m_link.OperationActive()) break;
        const int answer = m_link.OperationState();
        if (answer == kNoData) {
            m_link.setResultText(QStringLiteral("No file to receive!"));
            break;
        }
        if (answer == kBlockRefused) {
            m_link.setResultText(QStringLiteral("Error on reading file!"));
            break;
        }
        if (answer != kWaitingForReply) {
            waitOnUnexpectedState();
            continue;
        }
        if (isCopyComplete(UnitsReceived, RecordingLength)) {
            reportProgress(100, 100);
            // The stream must hold exactly what this copy put there: something else may have
            // replaced it while the copy waited (a memory file opened meanwhile).
            const qint64 expected =
                (m_wavHeaderWritten ? static_cast<qint64>(kWavHeaderBytes) : 0) + qint64{BytesWritten};
            if (m_workStream.size() != expected || (m_wavHeaderWritten && !m_workStream.startsWith("RIFF"))) {
                m_link.setResultText(QStringLiteral("Error on reading file!"));
                break;
            }
            if (m_route.decompress &&
                (!m_wavHeaderWritten ||
                 CompleteWavHeader({bytesOf(m_workStream), static_cast<std::size_t>(m_workStream.size())}) !=
                     WavCompletion::Completed)) {
                // No header to complete, or more than a WAV file can describe.
                m_link.setResultText(QStringLiteral("Error on reading file!"));
                break;
            }
            if (m_route.flac) {
                const QString error = writeFlacFile(
                    path, {bytesOf(m_workStream) + kWavHeaderBytes, static_cast<std::size_t>(BytesWritten)},
                    RecordingFormat, title);
                if (!error.isEmpty()) {
                    outcome = {false, state::kFileError, error};
                    fileError = true;
                    m_link.setOperationActive(false);
                    break;
                }
                outcome.ok = true;
                break;
            }
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(m_workStream) != m_workStream.size() || !file.commit()) {
                outcome = {false, state::kFileError,
                           QStringLiteral("Cannot create file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString())};
                fileError = true;
                m_link.setOperationActive(false);
                break;
            }
            outcome.ok = true;
            break;
        }
        m_link.sendNext(request.data(), static_cast<int>(request.size()), kReady);
        if (const auto rate = compressionRate(BytesWritten, UnitsReceived))
            reportCaption(QString::fromStdString(compressionRateCaption(*rate, decimalSeparator.toStdString())));
    }
    if (!fileError && !m_link.OperationActive()) m_link.setResultText(QStringLiteral("Error: QAL doesn't respond!"));
    m_link.endOperation();
    if (!fileError) {
        outcome.endState = outcome.ok ? state::kDone : m_link.OperationState();
        outcome.text = m_link.ResultText();
    }
    return finish(outcome);
}

void RecorderOperations::fileHeaderReply(ByteSpan item) {
    const FileHeader header = parseFileHeader(item);
    if (header.status != ItemStatus::Ok) {
        m_link.setOperationActive(false);
        return;
    }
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
    m_link.setOperationState(kWaitingForReply);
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

void RecorderOperations::dataBlockReply(ByteSpan item) {
    const DataBlock block = parseDataBlock(item);
    if (block.status != ItemStatus::Ok) {
        // Fewer than 4096 data bytes in the frame: nothing past the payload is read, nothing
        // is appended, and the job ends.
        m_link.setOperationActive(false);
        return;
    }
    if (isBlockInSequence(block.sequence_units, UnitsReceived)) {
        m_link.setOperationState(kWaitingForReply);
        const bool stored = m_route.decompress ? appendDecoded(block.data) : appendRaw(block.data);
        if (!stored) m_link.setOperationState(kBlockRefused);
    } else {
        m_link.setOperationState(kBlockRefused);
    }
    UnitsReceived += kUnitsPerDataBlock;
    if (const auto percent = copyProgressPercent(UnitsReceived, RecordingLength)) reportProgress(*percent, 100);
}

}  // namespace qal
