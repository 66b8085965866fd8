#include "firmware/firmware_transfer.h"

#include "link/device_link.h"
#include "link/event_wait.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qal {

namespace {
constexpr int kReady = 0;
constexpr int kBusy = 85;
constexpr int kClearing = 90;
constexpr int kWaiting = -1;
constexpr int kHeaderRefused = 4;

QString text(std::string_view view) {
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}
}  // namespace

// ---- file and checks ------------------------------------------------------------------------

std::optional<FirmwareFile> readFirmwareFile(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error) *error = text(kNoConnectionOrFileText);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.size()) > kMaxFirmwareFileBytes) {
        if (error) *error = text(kFileTooLargeText);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("File cannot be read: %1 (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    FirmwareFile firmware;
    firmware.contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("File cannot be read: %1 (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    // 8-bit text: characters outside Latin-1 become '?', one byte each, so character 10 of
    // the name stays character 10.
    firmware.bareName = info.fileName().toLatin1();
    return firmware;
}

FirmwareStartInput firmwareStartInput(const FirmwareFile& file, FirmwareTarget target, bool connected,
                                      std::string_view versionText) {
    FirmwareStartInput input;
    input.m_target = target;
    input.m_fileChosen = true;
    input.m_connected = connected;
    input.m_bareName = std::string_view(file.bareName.constData(), static_cast<std::size_t>(file.bareName.size()));
    input.m_extension = fileExtension(input.m_bareName);
    input.m_fileSizeBytes = static_cast<std::uint64_t>(file.contents.size());
    input.m_versionText = versionText;
    return input;
}

FirmwareStartOutcome decideFirmwareStart(const FirmwareStartInput& input,
                                         const std::function<bool(const QString& question)>& askYesNo) {
    FirmwareStartOutcome outcome = checkFirmwareStart(input);
    if (outcome.m_verdict == StartVerdict::Ask) outcome = answerFirmwareQuestion(input, askYesNo(text(outcome.m_text)));
    return outcome;
}

// ---- the transfer ---------------------------------------------------------------------------

FirmwareTransferOperation::FirmwareTransferOperation(DeviceLink& link, QObject* parent)
    : QObject(parent), m_link(link) {}

FirmwareTransferOperation::~FirmwareTransferOperation() = default;

void FirmwareTransferOperation::setBytesShown(qint64 number) {
    m_bytesShown = number;
    emit bytesShownChanged(number);
}

void FirmwareTransferOperation::setCaption(std::string_view caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    emit sendCaptionChanged(text(caption));
}

void FirmwareTransferOperation::Timer2Timer() {
    setBytesShown(m_bytesShown + 1);
    m_link.restartTimeout();
}

bool FirmwareTransferOperation::run(FirmwareTarget target, const QByteArray& contents, const QByteArray& bareName) {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(contents.constData()),
                                             static_cast<std::size_t>(contents.size()));
    const std::string_view name(bareName.constData(), static_cast<std::size_t>(bareName.size()));
    // The blocks are built one at a time from `contents` as they go out.
    if (m_plan.start(target, file, name) != FirmwareBuildResult::Ok) {
        // The checks keep such files away; nothing is sent.
        m_link.setResultText(text(kTransferStartText));
        return false;
    }
    m_fileSize = file.size();
    m_nextBlock = 0;
    m_sequenceCounter = 1;
    m_bytesSent = 0;
    m_caption = {};

    // The clearing ticks and the header's answers are watched only while this runs.
    const auto tick = connect(&m_link.Timer2, &QTimer::timeout, this, &FirmwareTransferOperation::Timer2Timer);
    const auto watch = connect(&m_link, &DeviceLink::operationChanged, this, [this] {
        if (m_headerPhase && m_link.OperationState() == kClearing) m_clearingSeen = true;
    });

    // 1. Begin.
    m_link.setOperationActive(true);
    m_link.setResultText(text(kTransferStartText));
    setBytesShown(0);
    m_link.setOperationState(kWaiting);
    m_link.restartTimeout();
    emit started();
    pumpOnce();

    // 2. The header.
    m_headerPhase = true;
    m_clearingSeen = false;
    m_link.SendCommand(m_plan.header().data(), static_cast<int>(m_plan.header().size()));
    m_link.waitWhileState(kWaiting);
    m_headerPhase = false;
    m_link.Timer.stop();

    // 3. The device clears its memory: tick every 500 ms and wait for its next answer.
    if (m_link.OperationState() == kClearing) {
        setCaption(kClearingMemoryCaption);
        m_link.setOperationState(kWaiting);
        m_link.Timer2.setInterval(kClearingTick_ms);
        m_link.Timer2.start();
        m_link.SendCommand(nullptr, 0);
    } else if (m_link.OperationState() == kReady && m_clearingSeen) {
        // The 90 and the end of the clearing came in one read: the device is ready already.
        setCaption(kClearingMemoryCaption);
    } else {
        m_link.setOperationState(kHeaderRefused);
    }

    // 4. The block phase starts with nothing held.
    m_link.Timer2.stop();
    emit progressChanged(0);
    m_bytesSent = 0;
    m_link.receiveState().reset();

    // 5. One block per ready answer.
    bool succeeded = false;
    while (m_link.OperationActive()) {
        m_link.waitWhileState(kWaiting);
        m_link.Timer.stop();
        const int state = m_link.OperationState();
        if (m_link.OperationActive() && state != kWaiting) {
            if (state == kBusy) {
                setBytesShown(m_bytesShown + 1);
                m_link.restartTimeout();
                m_link.setOperationState(kWaiting);
                ReceiveOneFrame();
            } else if (state == kReady) {
                m_link.Timer2.stop();
                setBytesShown(static_cast<qint64>(m_bytesSent));
                emit progressChanged(progressPosition(m_bytesSent, m_fileSize, m_progressMaximum));
                if (m_bytesSent >= m_fileSize) {
                    m_link.setOperationActive(false);
                    m_link.setResultText(text(kTransferSuccessText));
                    succeeded = true;
                } else {
                    sendNextBlock();
                }
            } else {
                m_link.Timer2.stop();
                m_link.setOperationActive(false);
                m_link.setResultText(text(transferEndText(state)));
                setBytesShown(0);
            }
        }
        // The window's turn. While the transfer goes on, the next step waits on the event loop
        // at once (for the next reply), and that pass takes input and timers; here only what
        // was posted (the progress repaints) is delivered, which costs no system call.
        if (m_link.OperationActive())
            pumpPosted();
        else
            pumpOnce();
    }

    // 6. End: nothing of this transfer keeps running.
    m_link.Timer.stop();
    m_link.Timer2.stop();
    disconnect(tick);
    disconnect(watch);
    m_plan.clear();
    m_block = FirmwareBlock{};
    return succeeded;
}

void FirmwareTransferOperation::sendNextBlock() {
    if (!m_plan.buildBlock(m_nextBlock, m_block)) {
        // Cannot happen while fewer than N bytes are sent; end rather than send nothing.
        m_link.setOperationActive(false);
        return;
    }
    ++m_nextBlock;
    const FirmwareBlock& block = m_block;
    if (block.m_restoresSendCaption) setCaption(kBytesSentCaption);
    const bool dataBlock = block.m_bytes.size() == kPocketBlockBytes;
    m_sequenceCounter = static_cast<std::int32_t>(block.m_firstSequenceCounter +
                                                  (dataBlock ? kUnitsPerPocketBlock : 1));
    m_bytesSent = block.m_bytesSentAfter;
    m_link.setOperationState(kWaiting);
    m_link.restartTimeout();
    m_link.SendCommand(block.m_bytes.data(), static_cast<int>(block.m_bytes.size()));
}

void FirmwareTransferOperation::ReceiveOneFrame() {
    FrameAssembler& held = m_link.receiveState();
    DeviceSocket& socket = m_link.socket();
    // The exchange before may have ended at a frame boundary with that frame's length still
    // noted; with nothing held, the next frame's length is read from its own head.
    if (held.receivedLength() == 0) held.reset();
    while (m_link.OperationActive()) {
        pumpOnce();
        if (!m_link.OperationActive()) return;
        auto step = held.next();
        if (step == FrameAssembler::Step::NeedMore) {
            if (!m_link.waitForData(kReceiveRound_ms, true)) continue;
            const int room = std::min(kReceiveChunk, held.room());
            held.commit(static_cast<int>(socket.receive(held.writePointer(), room)));
            step = held.next();
            if (step == FrameAssembler::Step::NeedMore) continue;
        }
        if (step == FrameAssembler::Step::Broken) {
            // A length field below the frame's own head or above the limit: the stream
            // cannot be cut any further.
            m_link.setOperationActive(false);
            return;
        }
        const auto payload = held.payload();
        // Decoded here; the block loop pumps events next.
        m_link.postReply(payload.data(), static_cast<int>(payload.size()));
        // Emptied: no frame length is kept for the bytes that come next.
        if (held.consume()) held.reset();
        return;
    }
}

}  // namespace qal
