// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/firmware_transfer.h"
#include "link/text_view.h"

#include "link/device_link.h"
#include "link/system_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct FirmwareTransferText {
    Q_DECLARE_TR_FUNCTIONS(FirmwareTransferText)
};
constexpr int kReady = state::kDone;
constexpr int kBusy = state::kBusy;
constexpr int kClearing = state::kClearing;
constexpr int kWaiting = state::kWaiting;
constexpr int kHeaderRefused = state::kRefused;
}  // namespace

// ---- file and checks ------------------------------------------------------------------------

std::optional<FirmwareFile> readFirmwareFile(const QString& path, FirmwareFileProblem* problem) {
    const auto refuse = [problem](const QString& text, const QString& reason = {}) {
        if (problem) *problem = {text, reason};
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse(systemText(kNoConnectionOrFileText),
                      (info.exists() ? FirmwareTransferText::tr("%1 is not a file.")
                                     : FirmwareTransferText::tr("There is no file %1."))
                          .arg(QDir::toNativeSeparators(path)));
    if (static_cast<std::uint64_t>(info.size()) > kMaxFirmwareFileBytes)
        return refuse(systemText(kFileTooLargeText),
                      FirmwareTransferText::tr("%1 holds %2 bytes; a firmware file at most %3.")
                          .arg(QDir::toNativeSeparators(path))
                          .arg(info.size())
                          .arg(kMaxFirmwareFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(FirmwareTransferText::tr("File cannot be read: %1 (%2)").arg(path, file.errorString()));
    FirmwareFile firmware;
    firmware.contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(FirmwareTransferText::tr("File cannot be read: %1 (%2)").arg(path, file.errorString()));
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
        outcome = answerFirmwareQuestion(input, askYesNo(systemText(outcome.m_text)));
    return outcome;
}

// ---- the transfer ---------------------------------------------------------------------------

FirmwareTransferOperation::FirmwareTransferOperation(DeviceLink& link, QObject* parent)
    : Operation(link, parent), m_link(link) {
    Timer2.setInterval(kClearingTick_ms);
    connect(&Timer2, &QTimer::timeout, this, &FirmwareTransferOperation::Timer2Timer);
}

FirmwareTransferOperation::~FirmwareTransferOperation() = default;

void FirmwareTransferOperation::setBytesShown(qint64 number) {
    m_bytesShown = number;
    emit bytesShownChanged(number);
}

void FirmwareTransferOperation::setCaption(std::string_view caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    reportCaption(systemText(caption));
}

void FirmwareTransferOperation::setPhase(Phase phase) {
    if (phase == m_phase) return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void FirmwareTransferOperation::Timer2Timer() { setBytesShown(m_bytesShown + 1); }

OperationOutcome FirmwareTransferOperation::endOn(const ExchangeResult& answer) {
    // The link's own end: its text is the link's (a time-out, a dropped connection); a
    // refused reply or a cancel keeps the transfer's start text.
    Timer2.stop();
    if (answer.kind == EndKind::Timeout || answer.kind == EndKind::ConnectionLost) m_text = m_link.ResultText();
    return {false, answer.state, m_text, answer.kind, answer.reason};
}

QCoro::Task<OperationOutcome> FirmwareTransferOperation::run(FirmwareTarget target, QByteArray contents,
                                                             QByteArray bareName) {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(contents.constData()),
                                             static_cast<std::size_t>(contents.size()));
    const std::string_view name(bareName.constData(), static_cast<std::size_t>(bareName.size()));
    m_text = systemText(kTransferStartText);
    // The blocks are built one at a time from `contents` as they go out.
    if (m_plan.start(target, file, name) != FirmwareBuildResult::Ok) {
        // The checks keep such files away; nothing is sent.
        co_return finish({false, m_link.OperationState(), m_text, EndKind::NotSent, {}});
    }
    if (!m_link.CB_WLAN()) co_return finish({false, m_link.OperationState(), m_text, EndKind::NotConnected, {}});
    m_fileSize = file.size();
    m_nextBlock = 0;
    m_sequenceCounter = 1;
    m_bytesSent = 0;
    m_caption = {};
    m_built.reset();
    setPhase(Phase::Header);

    // 1. Begin.
    setBytesShown(0);
    setBusy(true);
    OperationOutcome outcome = co_await transfer();

    // 6. End: nothing of this transfer keeps running.
    Timer2.stop();
    m_plan.clear();
    m_block = FirmwareBlock{};
    m_following = FirmwareBlock{};
    m_built.reset();
    co_return finish(outcome);
}

QCoro::Task<OperationOutcome> FirmwareTransferOperation::transfer() {
    // 2. The header.
    ExchangeResult answer = co_await exchange(m_plan.header());
    if (!answer.done()) co_return endOn(answer);
    const bool clearingSeen = answer.firstState == kClearing || answer.state == kClearing;

    // 3. The device clears its memory: tick every 500 ms and wait for its next answer.
    if (answer.state == kClearing) {
        setPhase(Phase::Clearing);
        setCaption(kClearingMemoryCaption);
        Timer2.start();
        ExchangeRule clearing;
        clearing.timeout_ms = kClearingLimit_ms;
        answer = co_await exchange(std::span<const std::uint8_t>(), clearing);
        Timer2.stop();
        if (!answer.done()) co_return endOn(answer);
        if (cancelled()) co_return OperationOutcome{false, answer.state, m_text, EndKind::Cancelled, {}};
    } else if (answer.state == kReady && clearingSeen) {
        // The 90 and the end of the clearing came in one read: the device is ready already.
        setPhase(Phase::Clearing);
        setCaption(kClearingMemoryCaption);
    } else {
        answer.state = kHeaderRefused;
    }

    // 4. The block phase starts with nothing held.
    if (answer.state != kHeaderRefused) setPhase(Phase::Blocks);
    reportProgress(0, m_progressMaximum);
    m_bytesSent = 0;

    // 5. One block per ready answer.
    for (;;) {
        const int state = answer.state;
        if (state == kBusy) {
            // Another reply follows: read on, from the bytes held.
            setBytesShown(m_bytesShown + 1);
            ExchangeRule following;
            following.keepHeld = true;
            answer = co_await exchange(std::span<const std::uint8_t>(), following);
        } else if (state == kReady) {
            setBytesShown(static_cast<qint64>(m_bytesSent));
            reportProgress(progressPosition(m_bytesSent, m_fileSize, m_progressMaximum), m_progressMaximum);
            if (m_bytesSent >= m_fileSize) {
                m_text = systemText(kTransferSuccessText);
                co_return OperationOutcome{true, state, m_text, EndKind::Done, {}};
            }
            const FirmwareBlock* block = nextBlock();
            if (!block) {
                // Cannot happen while fewer than N bytes are sent; end rather than send nothing.
                co_return OperationOutcome{false, state, m_text, EndKind::NotSent, {}};
            }
            auto pending = exchange(block->m_bytes);
            // The device checks this block meanwhile: the next one is built now, not after its answer.
            buildFollowing();
            answer = co_await pending;
        } else {
            m_text = systemText(transferEndText(state));
            setBytesShown(0);
            co_return OperationOutcome{false, state, m_text, EndKind::Refused, {}};
        }
        if (!answer.done()) co_return endOn(answer);
        if (cancelled()) co_return OperationOutcome{false, answer.state, m_text, EndKind::Cancelled, {}};
    }
}

const FirmwareBlock* FirmwareTransferOperation::nextBlock() {
    if (m_built == m_nextBlock) {
        std::swap(m_block, m_following);
    } else if (!m_plan.buildBlock(m_nextBlock, m_block)) {
        return nullptr;
    }
    m_built.reset();
    ++m_nextBlock;
    const FirmwareBlock& block = m_block;
    if (block.m_restoresSendCaption) setCaption(kBytesSentCaption);
    const bool dataBlock = block.m_bytes.size() == kPocketBlockBytes;
    m_sequenceCounter =
        static_cast<std::int32_t>(block.m_firstSequenceCounter + (dataBlock ? kUnitsPerPocketBlock : 1));
    m_bytesSent = block.m_bytesSentAfter;
    return &m_block;
}

void FirmwareTransferOperation::buildFollowing() {
    if (m_plan.buildBlock(m_nextBlock, m_following)) m_built = m_nextBlock;
}

}  // namespace qal
