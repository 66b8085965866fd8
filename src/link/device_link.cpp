#include "link/device_link.h"

#include "link/event_wait.h"
#include "link/link_trace.h"
#include "link/operation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <utility>

namespace qal {

namespace {
constexpr int kVersionReplyRead = 512;  // bytes read for the WLAN search's version reply
constexpr int kVersionFrameCap = 12;    // of which at most this many form its frame
constexpr int kVersionReplyWait_ms = 500;
constexpr int kKeepAliveWait_ms = 200;
constexpr int kKeepAliveRead = 8;
constexpr int kDrainWait_ms = 100;
constexpr int kDrainRead = 7172;
constexpr int kBusyReplyRound_ms = 1000;  // receiveOneFrame's wait for data
constexpr int kBusyReplyRead = 1024;      // and its largest read
constexpr int kDirectWait_ms = 2;         // the wait on the connection alone, before the event loop's
constexpr qint64 kWindowTurn_ms = 10;     // the longest stretch of direct waits without the window's turn
}  // namespace

DeviceLink::DeviceLink(std::unique_ptr<DeviceSocket> socket, std::unique_ptr<DeviceProbe> probe, QObject* parent)
    : QObject(parent), m_socket(std::move(socket)), m_probe(std::move(probe)) {
    // Precise: a coarse timer may fire up to 5 % early (the link's own timers are precise).
    m_wake.setTimerType(Qt::PreciseTimer);
    m_wake.setSingleShot(true);
    Timer.setSingleShot(true);
    Timer.setInterval(kTimeout_ms);
    Timer1.setInterval(kKeepAliveStart_ms);
    Timer2.setInterval(kProgressTick_ms);
    connect(&Timer, &LazyTimer::timeout, this, &DeviceLink::TimerTimer);
    connect(&Timer1, &LazyTimer::timeout, this, &DeviceLink::Timer1Timer);
    connect(&Timer2, &LazyTimer::timeout, this, &DeviceLink::progressTick);
    Timer1.start();
    m_socket->setErrorHandler([this] { TCP_ClientError(); });
    m_socket->setClosedHandler([this](const QString& reason) { onConnectionClosed(reason); });
}

DeviceLink::~DeviceLink() {
    m_socket->setErrorHandler({});
    m_socket->setClosedHandler({});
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

void DeviceLink::inform(const QString& text, const QString& detail) {
    if (m_informDetail)
        m_informDetail(text, detail);
    else
        inform(text + QLatin1Char('\n') + detail);
}

void DeviceLink::setTimeout_ms(int timeout_ms) { m_timeout_ms = std::max(1, timeout_ms); }

int DeviceLink::scaledWait_ms(int wait_ms) const {
    return static_cast<int>(std::max<qint64>(1, qint64(wait_ms) * m_timeout_ms / kTimeout_ms));
}

void DeviceLink::restartTimeout() { Timer.start(m_timeout_ms); }

void DeviceLink::stopTimeout() { Timer.stop(); }

void DeviceLink::startProgressTick(int interval_ms) {
    Timer2.setInterval(interval_ms);
    Timer2.start();
}

void DeviceLink::stopProgressTick() { Timer2.stop(); }

void DeviceLink::TimerTimer() {
    setResultText(QStringLiteral("Timeout: Device doesn't respond!"));
    Timer.stop();
    setOperationActive(false);
    setOperationState(state::kTimeout);
    Timer2.stop();
}

// ---- exchanges ------------------------------------------------------------------------

bool DeviceLink::waitForData(int timeout_ms, bool endWhenInactive) {
    if (m_socket->hasData()) return true;
    return waitForMoreData(timeout_ms, endWhenInactive);
}

bool DeviceLink::waitForMoreData(int timeout_ms, bool endWhenInactive) {
    if (endWhenInactive && !m_operationActive) return false;
    // A reply mostly comes within a moment of its request: wait for it on the connection
    // alone first, which spares the event loop's pass (and its system calls) for every
    // exchange. The window still gets its turn at least every `kWindowTurn_ms`, and a reply
    // that takes longer is waited for on the event loop as before.
    if (m_windowTurn.isValid() && !m_windowTurn.hasExpired(kWindowTurn_ms)) {
        if (m_socket->waitReadable(std::min(timeout_ms, kDirectWait_ms))) return true;
        if (timeout_ms <= kDirectWait_ms) {
            // Waited in full on the connection: one pass of the event loop still reports
            // what only it can (the end of the stream, a failure).
            pumpOnce();
            return m_socket->hasData();
        }
        timeout_ms -= kDirectWait_ms;
    }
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
    m_windowTurn.start();
    return ready;
}

void DeviceLink::postReply(const std::uint8_t* payload, int length) {
    m_replyOwed = false;
    // The reply message takes its turn behind what was posted before it, and is decoded while
    // the frame's bytes are in place. It is delivered at once rather than queued, which spares
    // the dispatcher a wake-up for every frame.
    QCoreApplication::sendPostedEvents();
    if (payload) logFrame(FrameDirection::Received, payload - kFrameHeadSize, length + kFrameHeadSize);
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
        if (count > 0 && m_socket->send(bytes, count) > 0) m_replyOwed = true;
        restartTimeout();
        Timer1.start(scaledWait_ms(kKeepAliveAfterCommand_ms));
        if (m_workWhileWaiting) std::exchange(m_workWhileWaiting, {})();
        readFrames({m_timeout_ms, kFrameLimit, false, true, 0});
    } catch (const std::exception&) {
        inform(QStringLiteral("Access Point QAL7x not found!"));
    }
}

void DeviceLink::receiveOneFrame() {
    // The exchange before may have ended at a frame boundary with that frame's length still
    // noted; with nothing held, the next frame's length is read from its own head.
    if (m_receive.receivedLength() == 0) m_receive.reset();
    readFrames({kBusyReplyRound_ms, kBusyReplyRead, true, true, 0});
}

void DeviceLink::deliverHeadFrame() {
    const ByteSpan payload = m_receive.payload();
    postReply(payload.data(), static_cast<int>(payload.size()));
}

// The one read -> cut -> dispatch loop.
//
//  * `SendCommand`: events are pumped once before each read (here when data is already
//    waiting, otherwise by the wait for it); every frame of a read is delivered, with the
//    window's turn between them; the exchange is over when a frame leaves nothing held.
//  * `receiveOneFrame`: events are pumped before each round; a frame already held goes out
//    without a read; the loop returns after one frame.
//  * the WLAN search (`frameCap`): one read into the head of the buffer, outside any
//    operation and without touching the held length; only the head of the reply, up to the
//    cap and never more than was read, forms the frame.
// A length field outside 4..14360 ends the running operation: the stream cannot be cut any
// further.
void DeviceLink::readFrames(const ReadRule& rule) {
    if (rule.frameCap > 0) {
        const QDeadlineTimer deadline(rule.wait_ms);
        if (!waitForData(rule.wait_ms, false)) return;
        int got = std::max(0, static_cast<int>(m_socket->receive(m_receive.data(), rule.readLimit)));
        // The stream may bring the reply in pieces: read on, within the same wait, until its
        // head and its frame (up to the cap) are whole.
        const auto wanted = [&] {
            return got < kFrameHeadSize ? kFrameHeadSize : std::min(frameLengthField(m_receive.data()), rule.frameCap);
        };
        while (got < wanted() && got < rule.readLimit && !deadline.hasExpired() &&
               waitForData(int(std::max<qint64>(1, deadline.remainingTime())), false)) {
            const auto more = m_socket->receive(m_receive.data() + got, rule.readLimit - got);
            if (more <= 0) break;
            got += static_cast<int>(more);
        }
        if (got < kFrameHeadSize) return;
        const int length = std::min({frameLengthField(m_receive.data()), rule.frameCap, got});
        if (length < kFrameHeadSize) return;
        postReply(m_receive.data() + kFrameHeadSize, length - kFrameHeadSize);
        pumpOnce();
        return;
    }
    bool over = false;
    while (m_operationActive && !over) {
        bool ready = false;
        if (rule.oneFrame) {
            pumpOnce();
            if (!m_operationActive) return;
            const auto held = m_receive.next();
            if (held == FrameAssembler::Step::NeedMore) {
                ready = waitForData(rule.wait_ms, true);
            } else {
                ready = true;  // a whole frame (or a broken head) is held: no read needed
            }
            if (!ready) continue;
            if (held == FrameAssembler::Step::NeedMore)
                m_receive.commit(static_cast<int>(
                    m_socket->receive(m_receive.writePointer(), std::min(rule.readLimit, m_receive.room()))));
        } else {
            ready = m_socket->hasData();
            if (ready) {
                pumpOnce();
                if (!m_operationActive) break;
                ready = waitForData(rule.wait_ms, true);  // a nested exchange may have read it
            } else {
                ready = waitForMoreData(rule.wait_ms, true);
            }
            if (!ready) continue;
            m_receive.commit(static_cast<int>(
                m_socket->receive(m_receive.writePointer(), std::min(rule.readLimit, m_receive.room()))));
        }
        while (m_operationActive && !over) {
            const auto step = m_receive.next();
            if (step == FrameAssembler::Step::NeedMore) break;
            if (step == FrameAssembler::Step::Broken) {
                setOperationActive(false);
                break;
            }
            deliverHeadFrame();
            over = m_receive.consume();
            if (rule.oneFrame) {
                // Emptied: no frame length is kept for the bytes that come next. The caller
                // pumps events next.
                if (over) m_receive.reset();
                return;
            }
            // Between frames of one read the window gets its turn; after the last one
            // the caller's next wait gives it.
            if (!over) pumpOnce();
        }
    }
}

int DeviceLink::runExchange(std::initializer_list<std::uint8_t> bytes, int waitValue) {
    return runExchange(bytes.begin(), static_cast<int>(bytes.size()), waitValue);
}

void DeviceLink::beginExchange(int waitValue) {
    m_receive.reset();
    restartTimeout();
    setOperationActive(true);
    setOperationState(waitValue);
}

void DeviceLink::sendNext(const std::uint8_t* bytes, int count, int waitValue) {
    setOperationState(waitValue);
    restartTimeout();
    SendCommand(bytes, count);
}

int DeviceLink::runExchange(const std::uint8_t* bytes, int count, int waitValue) {
    beginExchange(waitValue);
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

bool DeviceLink::recorderRouting() { return m_recorderRouting && m_recorderRouting(); }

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
        if (!m_probe->reachable(scaledWait_ms(kProbeTimeout_ms))) throw std::runtime_error("probe");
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
    m_replyOwed = false;
    pumpOnce();
    try {
        if (!m_probe->reachable(scaledWait_ms(kProbeTimeout_ms))) throw std::runtime_error("probe");
        m_socket->open();
        waitForData(kOpenWait_ms, false);
        if (!m_socket->isConnected()) return;
        setWlan(true);
        const std::uint8_t query = command::kVersionQuery;
        if (m_socket->send(&query, 1) > 0) m_replyOwed = true;
        Timer1.start(kKeepAliveAfterSearch_ms);
        pumpOnce();
        readFrames({kVersionReplyWait_ms, kVersionReplyRead, true, false, kVersionFrameCap});
    } catch (const std::exception&) {
        inform(QStringLiteral("Access Point QAL7x not found!"));
    }
}

void DeviceLink::Timer1Timer() {
    if (m_wlan && m_socket->isConnected()) {
        const std::uint8_t keepAlive = command::kKeepAlive;
        if (m_socket->send(&keepAlive, 1) > 0) m_replyOwed = true;
        pumpOnce();
        if (waitForData(kKeepAliveWait_ms, false)) {
            std::array<std::uint8_t, kKeepAliveRead> dropped{};
            // Its answer is one 8-byte frame: read whole, nothing more is owed.
            if (m_socket->receive(dropped.data(), kKeepAliveRead) == kKeepAliveRead) m_replyOwed = false;
        }
    }
    Timer2.stop();
}

void DeviceLink::TCP_ClientError() {
    setOperationActive(false);
    setWlan(false);
    m_socket->close();
    m_replyOwed = false;
    Timer1.stop();
    setVersionText(QString());
    inform(QStringLiteral("QAL doesn't respond to WLAN!"));
}

void DeviceLink::onConnectionClosed(const QString& reason) {
    emit connectionLost(reason);
    if (!m_operationActive) return;
    // Nothing more can come: the running job ends now instead of by its time-out.
    Timer.stop();
    Timer2.stop();
    setResultText(QString::fromLatin1(kConnectionLostText));
    setOperationState(state::kConnectionLost);
    setOperationActive(false);
    inform(m_resultText, QStringLiteral("The device closed or reset the connection."));
}

void DeviceLink::DrainAndClose() {
    // Nothing owed and nothing waiting: no reason to wait for the drain's silence.
    const bool drain = m_replyOwed || m_receive.receivedLength() > 0 || m_socket->waitReadable(0);
    while (drain && waitForData(kDrainWait_ms, false)) {
        if (m_socket->receive(m_receive.data(), kDrainRead) <= 0) break;
    }
    m_socket->close();
    m_replyOwed = false;
    // Closed for good: nothing may open it again behind the user's back.
    setWlan(false);
}

}  // namespace qal
