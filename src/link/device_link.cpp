#include "link/device_link.h"

#include "link/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

#include <array>
#include <new>
#include <stdexcept>

namespace qal {

namespace {
constexpr int kVersionReplyRead = 512;   // bytes read for the WLAN search's version reply
constexpr int kVersionFrameCap = 12;     // of which at most this many form its frame
constexpr int kVersionReplyWait_ms = 500;
constexpr int kKeepAliveWait_ms = 200;
constexpr int kKeepAliveRead = 8;
constexpr int kDrainWait_ms = 100;
constexpr int kDrainRead = 7172;
}  // namespace

DeviceLink::DeviceLink(std::unique_ptr<DeviceSocket> socket, std::unique_ptr<DeviceProbe> probe, QObject* parent)
    : QObject(parent), m_socket(std::move(socket)), m_probe(std::move(probe)) {
    // Precise timers: a coarse one may fire up to 5 % early.
    for (QTimer* timer : {&Timer, &Timer1, &Timer2, &m_wake}) timer->setTimerType(Qt::PreciseTimer);
    m_wake.setSingleShot(true);
    Timer.setInterval(kTimeout_ms);
    Timer1.setInterval(kKeepAliveStart_ms);
    Timer2.setInterval(kProgressTick_ms);
    connect(&Timer, &QTimer::timeout, this, &DeviceLink::TimerTimer);
    connect(&Timer1, &QTimer::timeout, this, &DeviceLink::Timer1Timer);
    Timer1.start();
    m_socket->setErrorHandler([this] { TCP_ClientError(); });
}

DeviceLink::~DeviceLink() {
    m_socket->setErrorHandler({});
}

// ---- state ----------------------------------------------------------------------------

void DeviceLink::setOperationActive(bool active) {
    if (m_operationActive == active) return;
    m_operationActive = active;
    emit operationChanged();
}

void DeviceLink::setOperationState(int value) {
    m_operationState = value;
    emit operationChanged();
}

void DeviceLink::setResultText(const QString& text) {
    // The outcome text holds at most 99 characters.
    m_resultText = text.left(kResultTextMax);
}

void DeviceLink::setWlan(bool connected) {
    if (m_wlan == connected) return;
    m_wlan = connected;
    emit connectionChanged(connected);
}

void DeviceLink::setVersionText(const QString& text) {
    m_versionText = text;
    emit versionTextChanged(text);
}

void DeviceLink::inform(const QString& text) {
    if (m_inform)
        m_inform(text);
    else
        qWarning().noquote() << text;
}

void DeviceLink::restartTimeout() {
    Timer.stop();
    Timer.setInterval(kTimeout_ms);
    Timer.start();
}

void DeviceLink::TimerTimer() {
    setResultText(QStringLiteral("Timeout: Device doesn't respond!"));
    Timer.stop();
    setOperationActive(false);
    setOperationState(5);
    Timer2.stop();
}

// ---- exchanges ------------------------------------------------------------------------

bool DeviceLink::waitForData(int timeout_ms, bool endWhenInactive) {
    if (m_socket->hasData()) return true;
    return waitForMoreData(timeout_ms, endWhenInactive);
}

bool DeviceLink::waitForMoreData(int timeout_ms, bool endWhenInactive) {
    if (endWhenInactive && !m_operationActive) return false;
    // One timer for every wait: it wakes the event loop at the deadline. The socket is asked
    // once per wake-up, since every question is a system call.
    QDeadlineTimer deadline(timeout_ms);
    m_wake.start(timeout_ms);
    bool ready = false;
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ready = m_socket->hasData();
    } while (!ready && !(endWhenInactive && !m_operationActive) && !deadline.hasExpired());
    m_wake.stop();
    return ready;
}

void DeviceLink::postReply(const std::uint8_t* payload, int length) {
    // The reply message takes its turn behind what was posted before it, and is decoded while
    // the frame's bytes are in place. It is delivered at once rather than queued, which spares
    // the dispatcher a wake-up for every frame.
    QCoreApplication::sendPostedEvents();
    DeviceReplyEvent reply(payload, length, ++m_postSerial);
    QCoreApplication::sendEvent(this, &reply);
}

bool DeviceLink::event(QEvent* event) {
    if (event->type() == DeviceReplyEvent::WM_DEVICE_REPLY) {
        const auto* reply = static_cast<DeviceReplyEvent*>(event);
        // A reply whose bytes a later exchange has since reused is stale: drop it.
        if (reply->serial() == m_postSerial) HandleDeviceReply(reply->payload(), reply->length());
        return true;
    }
    return QObject::event(event);
}

void DeviceLink::HandleDeviceReply(const std::uint8_t* payload, int length) {
    if (length <= 0) return;
    ++m_framesDecoded;
    dispatchReply({payload, static_cast<std::size_t>(length)}, *this);
}

void DeviceLink::SendCommand(std::initializer_list<std::uint8_t> bytes) {
    SendCommand(bytes.begin(), static_cast<int>(bytes.size()));
}

void DeviceLink::SendCommand(const std::uint8_t* bytes, int count) {
    if (!m_wlan) return;
    try {
        if (!m_socket->isConnected()) {
            m_socket->open();
            waitForData(kOpenWait_ms, false);
        }
        m_receive.reset();
        bool over = false;
        if (count > 0) m_socket->send(bytes, count);
        restartTimeout();
        Timer1.stop();
        Timer1.setInterval(kKeepAliveAfterCommand_ms);
        Timer1.start();

        while (m_operationActive && !over) {
            // Events are pumped once before each read: here when data is already waiting,
            // otherwise by the wait for it.
            bool ready = m_socket->hasData();
            if (ready) {
                pumpOnce();
                if (!m_operationActive) break;
                ready = waitForData(kTimeout_ms, true);  // a nested exchange may have read it
            } else {
                ready = waitForMoreData(kTimeout_ms, true);
            }
            if (!ready) continue;
            m_receive.commit(static_cast<int>(m_socket->receive(m_receive.writePointer(), m_receive.room())));
            while (m_operationActive && !over) {
                const auto step = m_receive.next();
                if (step == FrameAssembler::Step::NeedMore) break;
                if (step == FrameAssembler::Step::Broken) {
                    // A length field outside 4..14360: the stream cannot be cut any further.
                    setOperationActive(false);
                    break;
                }
                const ByteSpan payload = m_receive.payload();
                postReply(payload.data(), static_cast<int>(payload.size()));
                over = m_receive.consume();
                // Between frames of one read the window gets its turn; after the last one
                // the caller's next wait gives it.
                if (!over) pumpOnce();
            }
        }
    } catch (const std::exception&) {
        inform(QStringLiteral("Access Point QAL7x not found!"));
    }
}

int DeviceLink::runExchange(std::initializer_list<std::uint8_t> bytes, int waitValue) {
    return runExchange(bytes.begin(), static_cast<int>(bytes.size()), waitValue);
}

int DeviceLink::runExchange(const std::uint8_t* bytes, int count, int waitValue) {
    restartTimeout();
    setOperationActive(true);
    setOperationState(waitValue);
    SendCommand(bytes, count);
    waitWhileState(waitValue);
    return m_operationState;
}

void DeviceLink::waitWhileState(int waitValue) {
    pumpWhile([&] { return m_operationState == waitValue && m_operationActive; });
}

void DeviceLink::endOperation() {
    setOperationActive(false);
    Timer.stop();
}

// ---- routing --------------------------------------------------------------------------

bool DeviceLink::recorderRouting() {
    return m_recorderRouting && m_recorderRouting();
}

void DeviceLink::scanReply(ByteSpan payload) {
    if (m_hooks.DecodeScanReply) m_hooks.DecodeScanReply(payload);
}
void DeviceLink::slotRecord(ByteSpan item) {
    if (m_hooks.DecodeSlotReply) m_hooks.DecodeSlotReply(item);
}
void DeviceLink::recordingListEntry(ByteSpan item) {
    if (m_hooks.recordingListEntry) m_hooks.recordingListEntry(item);
}
void DeviceLink::recordingFileHeader(ByteSpan item) {
    if (m_hooks.recordingFileHeader) m_hooks.recordingFileHeader(item);
}
void DeviceLink::recordingDataBlock(ByteSpan item) {
    if (m_hooks.recordingDataBlock) m_hooks.recordingDataBlock(item);
}
void DeviceLink::gripMovement(std::uint32_t codeWord) {
    if (m_hooks.gripMovement) m_hooks.gripMovement(codeWord);
}

// ---- connection management ------------------------------------------------------------

bool DeviceLink::OpenConnection() {
    try {
        if (!m_probe->reachable(kProbeTimeout_ms)) throw std::runtime_error("probe");
        setWlan(true);
        pumpOnce();
        m_socket->open();
    } catch (const std::exception&) {
        inform(QStringLiteral("Access Point QAL Pocket not found!"));
    }
    return m_wlan;
}

void DeviceLink::MI_WLANClick() {
    setWlan(false);
    setVersionText(QString());
    m_socket->close();
    pumpOnce();
    try {
        if (!m_probe->reachable(kProbeTimeout_ms)) throw std::runtime_error("probe");
        m_socket->open();
        waitForData(kOpenWait_ms, false);
        if (!m_socket->isConnected()) return;
        setWlan(true);
        const std::uint8_t query = reply::kVersion;
        m_socket->send(&query, 1);
        Timer1.stop();
        Timer1.setInterval(kKeepAliveAfterSearch_ms);
        Timer1.start();
        pumpOnce();
        if (!waitForData(kVersionReplyWait_ms, false)) return;
        const int got = static_cast<int>(m_socket->receive(m_receive.data(), kVersionReplyRead));
        if (got < kFrameHeadSize) return;
        // Only the head of the reply forms the frame; never more than was received.
        const int length = std::min({frameLengthField(m_receive.data()), kVersionFrameCap, got});
        if (length < kFrameHeadSize) return;
        postReply(m_receive.data() + kFrameHeadSize, length - kFrameHeadSize);
        pumpOnce();
    } catch (const std::exception&) {
        inform(QStringLiteral("Access Point QAL7x not found!"));
    }
}

void DeviceLink::Timer1Timer() {
    if (m_wlan && m_socket->isConnected()) {
        const std::uint8_t keepAlive = reply::kPocketSoftware;
        m_socket->send(&keepAlive, 1);
        pumpOnce();
        if (waitForData(kKeepAliveWait_ms, false)) {
            std::array<std::uint8_t, kKeepAliveRead> dropped{};
            m_socket->receive(dropped.data(), kKeepAliveRead);
        }
    }
    Timer2.stop();
}

void DeviceLink::TCP_ClientError() {
    setOperationActive(false);
    setWlan(false);
    m_socket->close();
    Timer1.stop();
    setVersionText(QString());
    inform(QStringLiteral("QAL doesn't respond to WLAN!"));
}

void DeviceLink::DrainAndClose() {
    while (waitForData(kDrainWait_ms, false)) {
        if (m_socket->receive(m_receive.data(), kDrainRead) <= 0) break;
    }
    m_socket->close();
    // Closed for good: nothing may open it again behind the user's back.
    setWlan(false);
}

}  // namespace qal
