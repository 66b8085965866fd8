#include "display/scan_operation.h"

#include "link/device_link.h"
#include "link/event_wait.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qal {

namespace {

const QString kNoConnection = QStringLiteral("No connection available!");
const QString kNoResponse = QStringLiteral("Device doesn't respond!");
const QString kAllReceived = QStringLiteral("All data received!");
constexpr int kMismatchState = state::kNoData;

// Attaches the scan decoder to the link for the scan's duration and puts back what was
// there before, on every way out.
class HookGuard {
public:
    HookGuard(DeviceLink& link, std::function<void(std::span<const std::uint8_t>)> decoder)
        : m_link(link), m_previous(std::exchange(link.hooks().DecodeScanReply, std::move(decoder))) {}
    ~HookGuard() { m_link.hooks().DecodeScanReply = std::move(m_previous); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    DeviceLink& m_link;
    std::function<void(std::span<const std::uint8_t>)> m_previous;
};

}  // namespace

ScanOperation::ScanOperation(DeviceLink& link, AreaSource area, PictureSource picture, QObject* parent)
    : Operation(link, parent), m_link(link), m_area(std::move(area)), m_picture(std::move(picture)) {}

ScanOperation::~ScanOperation() = default;

OperationOutcome ScanOperation::run() {
    if (!m_link.CB_WLAN()) {
        m_link.setResultText(kNoConnection);
        return finish({false, m_link.OperationState(), m_link.ResultText()});
    }
    const ScanArea area = m_area();
    const std::vector<std::uint8_t> request = buildScanRequest(area);
    setColumnLabel(0);
    const auto expected = static_cast<int>(expectedColumnLength(area.m_height));
    m_complete = false;
    m_acknowledged.reset();
    m_highestDrawn = 0;
    setBusy(true);

    HookGuard hook(m_link, [this](std::span<const std::uint8_t> payload) { DecodeScanReply(payload); });
    m_link.setScanActive(true);
    m_link.beginExchange(expected);
    m_link.setResultText(kNoResponse);

    // The bar starts at 0 before the request goes out: the first receive pass may already
    // bring the last column (a one-column area), whose full bar must stay.
    m_progress = -1;
    setProgress(0);
    m_link.SendCommand(request.data(), static_cast<int>(request.size()));

    // The acknowledgements: n zero bytes for an advance of n columns. The buffer grows to the
    // largest advance seen (a pass may bring many columns, or the index may jump).
    std::vector<std::uint8_t> zeros;
    while (m_link.OperationActive()) {
        // The window's turn: the wait for the next column gives it (on the event loop at least
        // every few milliseconds, where input and timers come); here only what was posted (the
        // repaints) is delivered, which costs no system call between a column and its
        // acknowledgement.
        pumpPosted();
        if (!m_link.OperationActive()) break;  // cancelled or timed out meanwhile: send nothing more
        if (!m_link.CB_WLAN()) {
            // The connection went away (a failed WLAN search): nothing more can be read.
            m_link.setOperationActive(false);
            break;
        }
        // Counted from the highest column drawn, not from the label: a keep-alive that sets the
        // label back to 0 in the same pass as drawn columns must not leave them unacknowledged.
        const ScanAcknowledgement ack = nextScanAcknowledgement(m_highestDrawn, m_acknowledged.value_or(0));
        m_acknowledged = ack.m_acknowledgedCount;
        if (zeros.size() < ack.m_zeroBytes) zeros.resize(ack.m_zeroBytes, 0);
        // With nothing to acknowledge this only reads on: it returns after the next frame that
        // ends a receive pass, or when the scan ends.
        // The column that came last is drawn while the device sends the next one.
        m_link.setWorkWhileWaiting([this] { paintHeldColumn(); });
        m_link.SendCommand(zeros.data(), static_cast<int>(ack.m_zeroBytes));
    }
    m_link.setWorkWhileWaiting({});
    paintHeldColumn();

    m_link.setScanActive(false);
    m_link.stopTimeout();
    return finish({m_complete, m_link.OperationState(), m_link.ResultText()});
}

void ScanOperation::DecodeScanReply(std::span<const std::uint8_t> payload) {
    m_link.stopTimeout();
    const ScanArea area = m_area();
    const int state = m_link.OperationState();
    const ScanReplyOutcome outcome =
        qal::DecodeScanReply(payload, state > 0 ? static_cast<std::size_t>(state) : 0u, area);
    switch (outcome.m_kind) {
    case ScanReplyKind::KeepAlive:
        setColumnLabel(0);
        m_link.restartTimeout();
        return;
    case ScanReplyKind::EndStatus: endScan(outcome.m_status); return;
    case ScanReplyKind::LengthMismatch:
    case ScanReplyKind::ColumnOutOfRange: endScan(kMismatchState); return;
    case ScanReplyKind::Column: break;
    }
    if (outcome.m_scanComplete) {
        m_complete = true;
        m_link.setResultText(kAllReceived);
        endScan(0);
    } else {
        m_link.restartTimeout();
    }
    if (m_picture) holdColumn(outcome.m_columnIndex, outcome.m_pixels);
    m_highestDrawn = std::max(m_highestDrawn, outcome.m_columnCount);
    setColumnLabel(outcome.m_columnCount);
    setProgress(scanProgressPosition(outcome.m_columnCount, area.m_width, kProgressMaximum));
}

void ScanOperation::holdColumn(std::uint32_t index, std::span<const std::uint8_t> pixels) {
    paintHeldColumn();  // a pass that brought several columns draws all but the last at once
    m_heldPixels.assign(pixels.begin(), pixels.end());
    m_heldIndex = index;
    m_holding = true;
}

void ScanOperation::paintHeldColumn() {
    if (!m_holding) return;
    m_holding = false;
    if (m_picture) paintScanColumn(m_picture(), m_heldIndex, m_heldPixels);
}

void ScanOperation::endScan(int state) {
    m_link.setScanActive(false);
    m_link.setOperationActive(false);
    m_link.setOperationState(state);
}

void ScanOperation::setColumnLabel(std::uint32_t label) {
    m_columnLabel = label;
    reportCaption(QString::number(label));
}

void ScanOperation::setProgress(int position) {
    if (position == m_progress) return;
    m_progress = position;
    reportProgress(position, kProgressMaximum);
}

void cancelScan(DeviceLink& link) {
    if (!link.CB_WLAN()) return;
    link.setScanActive(false);
    link.setOperationActive(false);
    const std::vector<std::uint8_t> cancel = buildScanCancelRequest();
    link.SendCommand(cancel.data(), static_cast<int>(cancel.size()));
}

}  // namespace qal
