#include "firmware/firmware_transfer.h"
#include "link/text_view.h"

#include "link/device_link.h"
#include "link/event_wait.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qal {

namespace {
constexpr int kReady = state::kDone;
constexpr int kBusy = state::kBusy;
constexpr int kClearing = state::kClearing;
constexpr int kWaiting = state::kWaiting;
constexpr int kHeaderRefused = state::kRefused;
}  // namespace

// ---- file and checks ------------------------------------------------------------------------

std::optional<FirmwareFile> readFirmwareFile(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error) *error = toQString(kNoConnectionOrFileText);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.size()) > kMaxFirmwareFileBytes) {
        if (error) *error = toQString(kFileTooLargeText);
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
    if (outcome.m_verdict == StartVerdict::Ask)
        outcome = answerFirmwareQuestion(input, askYesNo(toQString(outcome.m_text)));
    return outcome;
}

// ---- the transfer ---------------------------------------------------------------------------

FirmwareTransferOperation::FirmwareTransferOperation(DeviceLink& link, QObject* parent)
    : Operation(link, parent), m_link(link) {}

FirmwareTransferOperation::~FirmwareTransferOperation() = default;

void FirmwareTransferOperation::setBytesShown(qint64 number) {
    m_bytesShown = number;
    emit bytesShownChanged(number);
}

void FirmwareTransferOperation::setCaption(std::string_view caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    reportCaption(toQString(caption));
}

void FirmwareTransferOperation::Timer2Timer() {
    setBytesShown(m_bytesShown + 1);
    m_link.restartTimeout();
}

OperationOutcome FirmwareTransferOperation::run(FirmwareTarget target, const QByteArray& contents,
                                                const QByteArray& bareName) {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(contents.constData()),
                                             static_cast<std::size_t>(contents.size()));
    const std::string_view name(bareName.constData(), static_cast<std::size_t>(bareName.size()));
    // The blocks are built one at a time from `contents` as they go out.
    if (m_plan.start(target, file, name) != FirmwareBuildResult::Ok) {
        // The checks keep such files away; nothing is sent.
        m_link.setResultText(toQString(kTransferStartText));
        return finish({false, m_link.OperationState(), m_link.ResultText()});
    }
    m_fileSize = file.size();
    m_nextBlock = 0;
    m_sequenceCounter = 1;
    m_bytesSent = 0;
    m_caption = {};
    m_built.reset();

    // The clearing ticks and the header's answers are watched only while this runs.
    const auto tick = connect(&m_link, &DeviceLink::progressTick, this, &FirmwareTransferOperation::Timer2Timer);
    const auto watch = connect(&m_link, &DeviceLink::operationChanged, this, [this] {
        if (m_headerPhase && m_link.OperationState() == kClearing) m_clearingSeen = true;
    });

    // 1. Begin.
    m_link.setResultText(toQString(kTransferStartText));
    setBytesShown(0);
    m_link.beginExchange(kWaiting);
    setBusy(true);
    pumpOnce();

    // 2. The header.
    m_headerPhase = true;
    m_clearingSeen = false;
    m_link.SendCommand(m_plan.header().data(), static_cast<int>(m_plan.header().size()));
    m_link.waitWhileState(kWaiting);
    m_headerPhase = false;
    m_link.stopTimeout();

    // 3. The device clears its memory: tick every 500 ms and wait for its next answer.
    if (m_link.OperationState() == kClearing) {
        setCaption(kClearingMemoryCaption);
        m_link.setOperationState(kWaiting);
        m_link.startProgressTick(kClearingTick_ms);
        m_link.SendCommand(nullptr, 0);
    } else if (m_link.OperationState() == kReady && m_clearingSeen) {
        // The 90 and the end of the clearing came in one read: the device is ready already.
        setCaption(kClearingMemoryCaption);
    } else {
        m_link.setOperationState(kHeaderRefused);
    }

    // 4. The block phase starts with nothing held.
    m_link.stopProgressTick();
    reportProgress(0, m_progressMaximum);
    m_bytesSent = 0;
    m_link.dropHeldBytes();

    // 5. One block per ready answer.
    bool succeeded = false;
    while (m_link.OperationActive()) {
        m_link.waitWhileState(kWaiting);
        m_link.stopTimeout();
        const int state = m_link.OperationState();
        if (m_link.OperationActive() && state != kWaiting) {
            if (state == kBusy) {
                setBytesShown(m_bytesShown + 1);
                m_link.restartTimeout();
                m_link.setOperationState(kWaiting);
                m_link.receiveOneFrame();
            } else if (state == kReady) {
                m_link.stopProgressTick();
                setBytesShown(static_cast<qint64>(m_bytesSent));
                reportProgress(progressPosition(m_bytesSent, m_fileSize, m_progressMaximum), m_progressMaximum);
                if (m_bytesSent >= m_fileSize) {
                    m_link.setOperationActive(false);
                    m_link.setResultText(toQString(kTransferSuccessText));
                    succeeded = true;
                } else {
                    sendNextBlock();
                }
            } else {
                m_link.stopProgressTick();
                m_link.setOperationActive(false);
                m_link.setResultText(toQString(transferEndText(state)));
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
    m_link.stopTimeout();
    m_link.stopProgressTick();
    disconnect(tick);
    disconnect(watch);
    m_link.setWorkWhileWaiting({});
    m_plan.clear();
    m_block = FirmwareBlock{};
    m_following = FirmwareBlock{};
    m_built.reset();
    return finish({succeeded, m_link.OperationState(), m_link.ResultText()});
}

void FirmwareTransferOperation::sendNextBlock() {
    if (m_built == m_nextBlock) {
        std::swap(m_block, m_following);
    } else if (!m_plan.buildBlock(m_nextBlock, m_block)) {
        // Cannot happen while fewer than N bytes are sent; end rather than send nothing.
        m_link.setOperationActive(false);
        return;
    }
    m_built.reset();
    ++m_nextBlock;
    // The device checks this block meanwhile: the next one is built then, not after its answer.
    m_link.setWorkWhileWaiting([this] {
        if (m_plan.buildBlock(m_nextBlock, m_following)) m_built = m_nextBlock;
    });
    const FirmwareBlock& block = m_block;
    if (block.m_restoresSendCaption) setCaption(kBytesSentCaption);
    const bool dataBlock = block.m_bytes.size() == kPocketBlockBytes;
    m_sequenceCounter =
        static_cast<std::int32_t>(block.m_firstSequenceCounter + (dataBlock ? kUnitsPerPocketBlock : 1));
    m_bytesSent = block.m_bytesSentAfter;
    m_link.sendNext(block.m_bytes.data(), static_cast<int>(block.m_bytes.size()), kWaiting);
}

}  // namespace qal
