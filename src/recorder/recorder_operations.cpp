// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recorder_operations.h"

#include "link/code_page.h"
#include "link/device_link.h"
#include "recorder/delta_codec.h"
#include "recorder/recorder_items.h"
#include "recorder/recording_writer.h"
#include "recorder/wav_header.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryFile>

#include <string>
#include <vector>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct RecorderText {
    Q_DECLARE_TR_FUNCTIONS(RecorderText)
};

constexpr int kWaitingForReply = state::kBusy;  // list: waiting; copy: header or block in order
constexpr int kReady = state::kDone;            // list: an entry arrived; copy: waiting
constexpr int kBlockRefused = state::kRefused;
constexpr int kNoData = state::kNoData;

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
            {false, state::kNoConnection, RecorderText::tr("No connection available!"), EndKind::NotConnected, {}});
    RecorderRequest request = buildListRequest(RequestKind::First);
    names.clear();
    setBusy(true);
    emit listCleared();
    attachRecorderDecoders();

    ExchangeRule rule;
    rule.waitValue = kWaitingForReply;
    ExchangeResult answer = co_await exchange(request, rule);
    request[0] = kRecorderNextCode;
    while (answer.done() && answer.state != kNoData && !cancelled()) {
        if (answer.state == kReady) {
            rule.waitValue = kWaitingForReply;
            rule.keepHeld = false;
            answer = co_await exchange(request, rule);
        } else {
            // Not a state this job waits for: read on until a later reply or the time-out.
            rule.waitValue = answer.state;
            rule.keepHeld = true;
            answer = co_await exchange(std::span<const std::uint8_t>(), rule);
        }
    }
    if (answer.done() && !cancelled())
        co_return finish({true, answer.state, RecorderText::tr("List loaded successfully!"), EndKind::Done, {}});
    if (cancelled())
        co_return finish({false, answer.state, RecorderText::tr("Error on reading list!"), EndKind::Cancelled, {}});
    co_return finish({false, answer.state, RecorderText::tr("Error on reading list!"), answer.kind, answer.reason});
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

// The files of a copy: the target through QSaveFile and, for the window, the work copy.
struct RecorderOperations::Targets {
    explicit Targets(const QString& path) : file(path) {}
    QSaveFile file;
    std::unique_ptr<RecordingWriter> writer;
    std::shared_ptr<QTemporaryFile> work;
    std::unique_ptr<RecordingWriter> workWriter;
};

QCoro::Task<OperationOutcome> RecorderOperations::copyRecording(std::uint32_t row, QString folder, QString fileName) {
    m_copyPath.clear();
    m_blockFault.clear();
    // The route is fixed here: the choices may change while the copy runs.
    m_route.decompress = decompress();
    m_route.flac = m_route.decompress && flac();
    if (!m_link.CB_WLAN())
        co_return finish(
            {false, state::kNoConnection, RecorderText::tr("No connection available!"), EndKind::NotConnected, {}});
    CopyRequestResult built = buildCopyRequest(row, RequestKind::First);
    if (built.status != CopyRequestStatus::Ok) {
        // The request carries 8 bits of row: a higher row would copy another recording
        // under this row's name.
        co_return finish({false,
                          state::kNotSent,
                          RecorderText::tr("Row %1 cannot be copied: the device is asked for rows 0 to %2 only.")
                              .arg(row)
                              .arg(kMaxCopyRow),
                          EndKind::NotSent,
                          {}});
    }
    m_workStream = QByteArray();
    m_workCopy.reset();
    QString name = QString::fromStdString(recordingFileName(row, m_route.decompress));
    if (m_route.flac) name = name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".FLAC");
    if (!fileName.isEmpty()) name = fileName;
    const QString path = QDir(folder).filePath(name);
    m_copyPath = path;
    const QString title =
        row < static_cast<std::uint32_t>(names.size()) && !names[static_cast<qsizetype>(row)].isEmpty()
            ? names[static_cast<qsizetype>(row)]
            : name.section(QLatin1Char('.'), 0, 0);

    BytesWritten = 0;
    UnitsReceived = 0;
    RecordingLength = 0;
    m_rf64 = false;
    if (const auto refused = openTargets(path)) co_return finish(*refused);
    reportProgress(100, 100);  // full until the first data block arrives
    setBusy(true);
    attachRecorderDecoders();
    OperationOutcome outcome = co_await copyExchanges(built.bytes, title);
    // A copy that did not complete lets go of its files here: QSaveFile removes its temporary
    // file and leaves an existing one as it was.
    m_targets.reset();
    m_arrived.clear();
    m_arrived.shrink_to_fit();
    co_return finish(std::move(outcome));
}

std::optional<OperationOutcome> RecorderOperations::openTargets(const QString& path) {
    m_targets = std::make_unique<Targets>(path);
    m_headerArrived = false;
    m_started = false;
    m_arrived.clear();
    m_storeError.clear();
    const auto cannot = [](const QString& shown, const QString& reason) {
        const QString text =
            RecorderText::tr("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(shown), reason);
        return OperationOutcome{false, state::kFileError, text, EndKind::FileError, reason};
    };
    if (!m_targets->file.open(QIODevice::WriteOnly)) {
        const QString reason = m_targets->file.errorString();
        m_targets.reset();
        return cannot(path, reason);
    }
    const RecordingWriter::Form form = !m_route.decompress ? RecordingWriter::Form::Raw
                                       : m_route.flac      ? RecordingWriter::Form::Flac
                                                           : RecordingWriter::Form::Wav;
    m_targets->writer = std::make_unique<RecordingWriter>(m_targets->file, form);
    if (keepWorkCopy) {
        auto work = std::make_shared<QTemporaryFile>(
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("qal-pocket-recording-XXXXXX") +
                          (m_route.decompress ? QStringLiteral(".wav") : QStringLiteral(".hex"))));
        if (!work->open()) {
            const QString reason = work->errorString();
            m_targets.reset();
            return cannot(QDir::tempPath(), reason);
        }
        m_targets->work = work;
        m_targets->workWriter = std::make_unique<RecordingWriter>(
            *work, m_route.decompress ? RecordingWriter::Form::Wav : RecordingWriter::Form::Raw);
    }
    return std::nullopt;
}

bool RecorderOperations::storeArrived(const QString& title) {
    Targets& targets = *m_targets;
    if (m_headerArrived) {
        m_headerArrived = false;
        // A second file header in one copy: not one recording.
        if (m_started) return false;
        m_started = true;
        if (!targets.writer->begin(RecordingFormat, RecordingLength, title)) {
            m_storeError = targets.writer->error();
            return false;
        }
        if (targets.workWriter && !targets.workWriter->begin(RecordingFormat, RecordingLength, title)) {
            m_storeError = targets.workWriter->error();
            return false;
        }
    }
    for (std::size_t at = 0; at + kDataBlockBytes <= m_arrived.size(); at += kDataBlockBytes) {
        const ByteSpan block(m_arrived.data() + at, kDataBlockBytes);
        std::span<const std::uint8_t> stored = block;
        std::span<const std::uint8_t> pcm;
        if (m_route.decompress) {
            m_pcm.resize(kDecodeBufferBytes);
            const DecodeResult result = DecodeDataBlock(block, RecordingFormat, std::span<std::uint8_t>(m_pcm));
            if (result.status != DecodeStatus::Ok) return false;
            pcm = std::span<const std::uint8_t>(m_pcm.data(), result.bytes_written);
            stored = pcm;
        }
        if (!targets.writer->add(stored)) {
            m_storeError = targets.writer->error();
            return false;
        }
        if (targets.workWriter && !targets.workWriter->add(stored)) {
            m_storeError = targets.workWriter->error();
            return false;
        }
        BytesWritten += stored.size();
        if (blockStored) blockStored(block, pcm);
    }
    m_arrived.clear();
    return true;
}

bool RecorderOperations::finishTargets() {
    Targets& targets = *m_targets;
    if (!targets.writer->finish()) {
        m_storeError = targets.writer->error();
        return false;
    }
    if (targets.workWriter && !targets.workWriter->finish()) {
        m_storeError = targets.workWriter->error();
        return false;
    }
    if (!targets.file.commit()) {
        m_storeError = RecorderText::tr("Cannot create file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(m_copyPath), targets.file.errorString());
        return false;
    }
    m_rf64 = targets.writer->isRf64();
    m_workCopy = targets.work;
    return true;
}

QCoro::Task<OperationOutcome> RecorderOperations::copyExchanges(RecorderRequest request, QString title) {
    const auto readError = [](int endState) {
        return OperationOutcome{false, endState, RecorderText::tr("Error on reading file!"), EndKind::Refused, {}};
    };
    // A file that refused what was stored: its text, or (nothing was refused by a file) the
    // data could not be decoded.
    const auto storeFailed = [this, &readError] {
        if (m_storeError.isEmpty()) return readError(state::kDone);
        return OperationOutcome{false, state::kFileError, m_storeError, EndKind::FileError, m_storeError};
    };
    const std::string separator = decimalSeparator.toStdString();
    std::string shownCaption;
    ExchangeRule rule;
    rule.waitValue = kReady;
    ExchangeResult answer = co_await exchange(request, rule);
    request[0] = kRecorderNextCode;
    for (;;) {
        if (!answer.done())
            co_return OperationOutcome{false, answer.state, RecorderText::tr("Error: QAL doesn't respond!"),
                                       answer.kind, answer.reason};
        if (cancelled())
            co_return OperationOutcome{
                false, answer.state, RecorderText::tr("Error: QAL doesn't respond!"), EndKind::Cancelled, {}};
        const int state = answer.state;
        if (state == kNoData)
            co_return OperationOutcome{false, state, RecorderText::tr("No file to receive!"), EndKind::Refused, {}};
        if (state == kBlockRefused) co_return readError(state);
        if (state != kWaitingForReply) {
            // Not a state this job waits for: read on until a later reply or the time-out.
            ExchangeRule readOn;
            readOn.waitValue = state;
            readOn.keepHeld = true;
            answer = co_await exchange(std::span<const std::uint8_t>(), readOn);
            continue;
        }
        if (isCopyComplete(UnitsReceived, RecordingLength)) break;
        // The next request goes out first; what arrived is stored while the device answers.
        auto pending = exchange(request, rule);
        const bool stored = storeArrived(title);
        if (const auto rate = compressionRate(BytesWritten, UnitsReceived)) {
            // Told when its text changes, not with every block.
            std::string caption = compressionRateCaption(*rate, separator);
            if (caption != shownCaption) {
                shownCaption = std::move(caption);
                reportCaption(QString::fromStdString(shownCaption));
            }
        }
        // The FLAC encoder works behind the wire; when it falls half its queue behind, the
        // next request waits until it has caught up.
        const bool wait = stored && m_targets->writer->wantsRoom();
        if (wait) co_await m_targets->writer->room();
        answer = co_await pending;
        if (!stored) co_return storeFailed();
    }

    reportProgress(100, 100);
    if (!storeArrived(title)) co_return storeFailed();
    // No file header: nothing to complete.
    if (!m_started) co_return readError(state::kDone);
    co_await m_targets->writer->drained();
    // A cancel while the encoder caught up ends the copy as well: nothing is committed.
    if (cancelled())
        co_return OperationOutcome{
            false, state::kDone, RecorderText::tr("Error: QAL doesn't respond!"), EndKind::Cancelled, {}};
    if (!finishTargets()) co_return storeFailed();
    co_return OperationOutcome{true, state::kDone, RecorderText::tr("File loaded successfully!"), EndKind::Done, {}};
}

Decoded RecorderOperations::fileHeaderReply(ByteSpan item) {
    const FileHeader header = parseFileHeader(item);
    if (header.status != ItemStatus::Ok) return Decoded::end();
    RecordingFormat = header.format;
    UnitsReceived = 0;
    RecordingLength = header.length_units;
    // The files start with the header the job writes once the next request is out; blocks of
    // an earlier header are not this recording's.
    m_headerArrived = true;
    m_arrived.clear();
    return Decoded::setState(kWaitingForReply);
}

Decoded RecorderOperations::dataBlockReply(ByteSpan item) {
    const DataBlock block = parseDataBlock(item);
    // Fewer than 4096 data bytes in the frame: nothing past the payload is read, nothing is
    // kept, and the job ends.
    if (block.status != ItemStatus::Ok) return Decoded::end();
    int answer = kBlockRefused;
    if (!isBlockInSequence(block.sequence_units, UnitsReceived)) {
        m_blockFault = RecorderText::tr("the data block for unit %1 came marked as unit %2 (out of sequence)")
                           .arg(UnitsReceived)
                           .arg(block.sequence_units);
    } else if (block.data.size() != kDataBlockBytes) {
        m_blockFault = RecorderText::tr("the data block at unit %1 holds %2 bytes, not %3")
                           .arg(UnitsReceived)
                           .arg(block.data.size())
                           .arg(kDataBlockBytes);
    } else {
        m_arrived.insert(m_arrived.end(), block.data.begin(), block.data.end());
        answer = kWaitingForReply;
    }
    UnitsReceived += kUnitsPerDataBlock;
    if (const auto percent = copyProgressPercent(UnitsReceived, RecordingLength)) reportProgress(*percent, 100);
    return Decoded::setState(answer);
}

}  // namespace qal
