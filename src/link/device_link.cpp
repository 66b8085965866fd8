// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_link.h"

#include "link/link_trace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct DeviceLinkText {
    Q_DECLARE_TR_FUNCTIONS(DeviceLinkText)
};
constexpr int kVersionReplyRead = 512;  // bytes read for the WLAN search's version reply
constexpr int kVersionFrameCap = 12;    // of which at most this many form its frame
constexpr int kVersionReplyWait_ms = 500;
constexpr int kKeepAliveWait_ms = 200;
constexpr int kKeepAliveRead = 8;
constexpr int kDrainWait_ms = 100;
constexpr int kDrainRead = 7172;
}  // namespace

// ---- the decoder handle -----------------------------------------------------------------

DecoderHandle::DecoderHandle(DecoderHandle&& other) noexcept
    : m_link(std::exchange(other.m_link, nullptr)), m_id(std::exchange(other.m_id, 0)) {}

DecoderHandle& DecoderHandle::operator=(DecoderHandle&& other) noexcept {
    if (this != &other) {
        reset();
        m_link = std::exchange(other.m_link, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

DecoderHandle::~DecoderHandle() { reset(); }

void DecoderHandle::reset() {
    if (m_link) m_link->detach(m_id);
    m_link = nullptr;
    m_id = 0;
}

// ---- the link ---------------------------------------------------------------------------

DeviceLink::DeviceLink(std::unique_ptr<DeviceSocket> socket, std::unique_ptr<DeviceProbe> probe, QObject* parent)
    : QObject(parent), m_socket(std::move(socket)), m_probe(std::move(probe)) {
    Timer.setSingleShot(true);
    Timer.setInterval(kTimeout_ms);
    Timer1.setInterval(kKeepAliveStart_ms);
    connect(&Timer, &LazyTimer::timeout, this, &DeviceLink::TimerTimer);
    connect(&Timer1, &LazyTimer::timeout, this, &DeviceLink::Timer1Timer);
    Timer1.start();
    m_keepAliveRead.setSingleShot(true);
    connect(&m_keepAliveRead, &QTimer::timeout, this, [this] { m_keepAliveUnread = false; });
    m_socket->setReadableHandler([this] { onReadable(); });
    m_socket->setErrorHandler([this] { TCP_ClientError(); });
    m_socket->setClosedHandler([this](const QString& reason) { onConnectionClosed(reason); });
}

DeviceLink::~DeviceLink() {
    m_socket->setReadableHandler({});
    m_socket->setErrorHandler({});
    m_socket->setClosedHandler({});
    abandonExchange();
    // Handles that outlive the link detach from nothing.
    m_decoders.clear();
}

// ---- state ----------------------------------------------------------------------------

void DeviceLink::setOperationState(int value) {
    m_operationState = value;
    if (m_exchange && !m_exchange->firstState && value != m_exchange->rule.waitValue) m_exchange->firstState = value;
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

void DeviceLink::inform(LinkNotice notice, const QString& text, const QString& detail) {
    if (m_notice) {
        m_notice(notice, text, detail);
        return;
    }
    if (!detail.isEmpty() && m_informDetail) {
        m_informDetail(text, detail);
        return;
    }
    const QString shown = detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
    if (m_inform)
        m_inform(shown);
    else
        qWarning().noquote() << shown;
}

void DeviceLink::setTimeout_ms(int timeout_ms) { m_timeout_ms = std::max(1, timeout_ms); }

int DeviceLink::scaledWait_ms(int wait_ms) const {
    return static_cast<int>(std::max<qint64>(1, qint64(wait_ms) * m_timeout_ms / kTimeout_ms));
}

QString DeviceLink::connectionError() const {
    const QString probe = m_probe->errorString();
    return probe.isEmpty() ? m_socket->errorString() : probe;
}

// ---- decoders ---------------------------------------------------------------------------

DecoderHandle DeviceLink::attach(ReplyDecoders decoders) {
    const std::uint64_t id = m_nextDecoderId++;
    m_decoders.push_front({id, std::move(decoders)});
    return DecoderHandle(this, id);
}

void DeviceLink::detach(std::uint64_t id) {
    m_decoders.remove_if([id](const Attached& attached) { return attached.id == id; });
}

bool DeviceLink::recorderRouting() { return m_recorderRouting && m_recorderRouting(); }

void DeviceLink::status(int code) { setOperationState(code); }

void DeviceLink::unlisted() {
    // The rest of the frame cannot be read: the exchange ends, the state stays.
    if (m_exchange) endExchange(EndKind::Refused);
}

void DeviceLink::item(ItemKind kind, ByteSpan item) {
    for (Attached& attached : m_decoders) {
        auto& decoder = attached.decoders[kind];
        if (!decoder) continue;
        apply(decoder(item));
        return;
    }
}

void DeviceLink::apply(const Decoded& decoded) {
    if (decoded.state) setOperationState(*decoded.state);
    if (!m_exchange) return;
    if (decoded.endsExchange) {
        endExchange(EndKind::Refused);
        return;
    }
    if (decoded.restartsTimeout)
        Timer.start(m_exchange->rule.timeout_ms > 0 ? m_exchange->rule.timeout_ms : m_timeout_ms);
}

// ---- the exchange ---------------------------------------------------------------------

QCoro::Task<ExchangeResult> DeviceLink::exchange(std::span<const std::uint8_t> request, ExchangeRule rule) {
    if (!m_wlan) co_return ExchangeResult{EndKind::NotConnected, m_operationState, m_operationState, {}};
    // One exchange at a time: one still running has been left by its job.
    if (m_exchange) endExchange(EndKind::Cancelled);
    const auto running = std::make_shared<Running>();
    running->rule = rule;
    running->request.assign(request.begin(), request.end());
    m_exchange = running;

    if (!m_socket->isConnected()) {
        // Closed by the device earlier: the request opens a new connection.
        const bool opened = co_await m_socket->open();
        if (running->end) co_return *running->end;  // a failure or a cancel meanwhile
        if (!opened) {
            endExchange(EndKind::LinkError, m_socket->errorString());
            co_return *running->end;
        }
    }
    if (!rule.keepHeld || m_receive.receivedLength() == 0) m_receive.reset();
    if (m_dropStale) {
        // The answer to a cancelled request belongs to nobody: what has come of it is dropped.
        m_dropStale = false;
        while (m_socket->bytesAvailable() > 0 && m_socket->receive(m_receive.data(), kFrameLimit) > 0) {}
        m_receive.reset();
    }
    setOperationState(rule.waitValue);
    if (running->request.empty())
        ++m_repliesOwed;  // reading on: the device announced another answer
    else if (m_socket->send(running->request.data(), static_cast<qint64>(running->request.size())) > 0)
        ++m_repliesOwed;
    if (!running->end) {
        restartTimers(rule);
        // Bytes that came before (or frames held from the exchange before) are read from the
        // event loop, as any others: never nested in the job's own call.
        if (m_socket->bytesAvailable() > 0 || (rule.keepHeld && m_receive.receivedLength() > 0))
            QMetaObject::invokeMethod(this, &DeviceLink::readExchange, Qt::QueuedConnection);
        co_await running->ended.wait();
    }
    co_return *running->end;
}

void DeviceLink::answered() {
    if (m_repliesOwed > 0) --m_repliesOwed;
}

void DeviceLink::restartTimers(const ExchangeRule& rule) {
    Timer.start(rule.timeout_ms > 0 ? rule.timeout_ms : m_timeout_ms);
    Timer1.start(scaledWait_ms(kKeepAliveAfterCommand_ms));
}

void DeviceLink::sendOnly(std::span<const std::uint8_t> request) {
    if (!m_wlan || !m_socket->isConnected()) return;
    if (m_socket->send(request.data(), static_cast<qint64>(request.size())) > 0) ++m_repliesOwed;
    Timer1.start(scaledWait_ms(kKeepAliveAfterCommand_ms));
}

void DeviceLink::cancelExchange() {
    if (m_exchange) endExchange(EndKind::Cancelled);
}

void DeviceLink::abandonExchange() {
    if (!m_exchange) return;
    Timer.stop();
    m_exchange->ended.abandon();
    m_exchange.reset();
}

void DeviceLink::endExchange(EndKind kind, const QString& reason, bool now) {
    const std::shared_ptr<Running> running = std::exchange(m_exchange, nullptr);
    if (!running) return;
    Timer.stop();
    if (kind == EndKind::Done) answered();  // the exchange's request has had its answer
    m_dropStale = kind == EndKind::Cancelled;
    running->end = ExchangeResult{kind, m_operationState, running->firstState.value_or(m_operationState), reason};
    emit exchangeEnded(kind, m_operationState);
    if (now)
        running->ended.wakeNow();
    else
        running->ended.wake();
}

void DeviceLink::onReadable() {
    if (m_exchange) {
        readExchange();
    } else if (m_keepAliveUnread) {
        readKeepAlive();
    } else if (m_readable.waiting()) {
        m_readable.wake();
    }
    // Otherwise the bytes wait in the socket for the next exchange.
}

// The one read -> cut -> decode path of an exchange: one read of what the socket holds (up
// to the room below the frame limit), then every whole frame held, in order, decoded in
// place at the head of the buffer. A length field outside 4..14360 ends the exchange: the
// stream cannot be cut any further.
void DeviceLink::readExchange() {
    const std::shared_ptr<Running> running = m_exchange;
    if (!running) return;
    if (m_socket->bytesAvailable() > 0 && m_receive.room() > 0) {
        const qint64 got = m_socket->receive(m_receive.writePointer(), m_receive.room());
        if (running->end) return;  // the read failed, which ended the exchange
        m_receive.commit(static_cast<int>(got));
    }
    bool over = false;
    while (!running->end) {
        const auto step = m_receive.next();
        if (step == FrameAssembler::Step::NeedMore) break;
        if (step == FrameAssembler::Step::Broken) {
            endExchange(EndKind::Refused);
            return;
        }
        const ByteSpan payload = m_receive.payload();
        logFrame(FrameDirection::Received, payload.data() - kFrameHeadSize,
                 static_cast<qint64>(payload.size()) + kFrameHeadSize);
        if (!payload.empty()) {
            ++m_framesDecoded;
            dispatchReply(payload, *this);
        }
        over = m_receive.consume();
        if (over) break;
        // Reading on after a busy answer takes one answer: what follows it stays held.
        if (running->rule.keepHeld && m_operationState != running->rule.waitValue) break;
    }
    if (running->end) return;
    // The answer is in once the state has left the wait value and no frame is cut in half
    // (reading on after a busy answer: at once), or, for a pass, once nothing is held.
    const bool moved = m_operationState != running->rule.waitValue;
    const bool held = m_receive.receivedLength() > 0;
    if ((moved && (!held || running->rule.keepHeld)) || (over && running->rule.endAfterPass)) {
        // The answer is in: the job goes on at once (it sends its next request from here, and
        // nothing of this read is touched after it).
        endExchange(EndKind::Done, {}, true);
        return;
    }
    // A read takes at most the room left: what is still there is read on the next turn.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &DeviceLink::readExchange, Qt::QueuedConnection);
}

void DeviceLink::TimerTimer() {
    if (!m_exchange) return;
    setResultText(DeviceLinkText::tr("Timeout: Device doesn't respond!"));
    setOperationState(state::kTimeout);
    endExchange(EndKind::Timeout);
}

// ---- connection management ------------------------------------------------------------

QCoro::Task<bool> DeviceLink::waitReadable(int timeout_ms) {
    if (m_socket->bytesAvailable() > 0) co_return true;
    if (!m_socket->isConnected()) co_return false;
    co_await m_readable.wait(timeout_ms);
    co_return m_socket->bytesAvailable() > 0;
}

QCoro::Task<bool> DeviceLink::OpenConnection() {
    const bool reachable = co_await m_probe->reachable(scaledWait_ms(kProbeTimeout_ms));
    if (!reachable) {
        inform(LinkNotice::ProbeFailed, DeviceLinkText::tr("Access Point QAL Pocket not found!"));
        co_return false;
    }
    setWlan(true);
    // A failed opening is reported through the error handler, which unticks `CB_WLAN`.
    co_await m_socket->open();
    co_return m_wlan;
}

QCoro::Task<> DeviceLink::MI_WLANClick() {
    setWlan(false);
    setVersionText(QString());
    // A job that still waits on the old connection ends: nothing more comes on it.
    if (m_exchange) endExchange(EndKind::NotConnected);
    m_socket->close();
    m_repliesOwed = 0;
    const bool reachable = co_await m_probe->reachable(scaledWait_ms(kProbeTimeout_ms));
    if (!reachable) {
        inform(LinkNotice::SearchFailed, DeviceLinkText::tr("Access Point QAL7x not found!"));
        co_return;
    }
    const bool opened = co_await m_socket->open();
    if (!opened || !m_socket->isConnected()) co_return;
    setWlan(true);
    const std::uint8_t query = command::kVersionQuery;
    if (m_socket->send(&query, 1) > 0) ++m_repliesOwed;
    Timer1.start(kKeepAliveAfterSearch_ms);
    co_await readVersionReply();
}

// The WLAN search's reader: within 500 ms, reads up to 512 bytes into the head of the
// buffer, outside any exchange and without touching the held length; only the head of the
// reply, up to 12 bytes and never more than was read, forms the frame.
QCoro::Task<> DeviceLink::readVersionReply() {
    QDeadlineTimer deadline(kVersionReplyWait_ms);
    int got = 0;
    const auto wanted = [&] {
        return got < kFrameHeadSize ? kFrameHeadSize : std::min(frameLengthField(m_receive.data()), kVersionFrameCap);
    };
    while (got < wanted() && got < kVersionReplyRead && !deadline.hasExpired()) {
        if (m_exchange) co_return;  // a job's exchange reads from here on
        if (!co_await waitReadable(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        if (m_exchange) co_return;
        const auto more = m_socket->receive(m_receive.data() + got, kVersionReplyRead - got);
        if (more <= 0) break;
        got += static_cast<int>(more);
    }
    if (got < kFrameHeadSize) co_return;
    if (got >= frameLengthField(m_receive.data())) answered();
    const int length = std::min({frameLengthField(m_receive.data()), kVersionFrameCap, got});
    if (length < kFrameHeadSize) co_return;
    const ByteSpan payload(m_receive.data() + kFrameHeadSize, static_cast<std::size_t>(length - kFrameHeadSize));
    logFrame(FrameDirection::Received, m_receive.data(), length);
    if (!payload.empty()) {
        ++m_framesDecoded;
        dispatchReply(payload, *this);
    }
}

void DeviceLink::Timer1Timer() {
    // A job's exchange is itself the sign of life; its replies are its own to read.
    if (m_exchange) {
        Timer1.start();
        return;
    }
    if (!m_wlan || !m_socket->isConnected()) return;
    const std::uint8_t keepAlive = command::kKeepAlive;
    if (m_socket->send(&keepAlive, 1) > 0) ++m_repliesOwed;
    // Its answer (one 8-byte frame) is read and dropped when it comes within 200 ms.
    m_keepAliveUnread = true;
    m_keepAliveRead.start(kKeepAliveWait_ms);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { onReadable(); }, Qt::QueuedConnection);
}

void DeviceLink::readKeepAlive() {
    std::array<std::uint8_t, kKeepAliveRead> dropped{};
    m_keepAliveUnread = false;
    m_keepAliveRead.stop();
    // Read whole, nothing more is owed.
    if (m_socket->receive(dropped.data(), kKeepAliveRead) == kKeepAliveRead) answered();
}

void DeviceLink::TCP_ClientError() {
    const QString reason = m_socket->errorString();
    setWlan(false);
    m_socket->close();
    m_repliesOwed = 0;
    Timer1.stop();
    setVersionText(QString());
    if (m_exchange) endExchange(EndKind::LinkError, reason);
    inform(LinkNotice::LinkFailed, DeviceLinkText::tr("QAL doesn't respond to WLAN!"));
}

void DeviceLink::onConnectionClosed(const QString& reason) {
    emit connectionLost(reason);
    if (!m_exchange) return;
    // Nothing more can come: the running job ends now instead of by its time-out.
    setResultText(DeviceLinkText::tr("QAL doesn't respond to WLAN!"));
    setOperationState(state::kConnectionLost);
    endExchange(EndKind::ConnectionLost, reason);
    inform(LinkNotice::ConnectionLost, m_resultText, DeviceLinkText::tr("The device closed or reset the connection."));
}

QCoro::Task<> DeviceLink::DrainAndClose() {
    if (m_exchange) endExchange(EndKind::Cancelled);
    // Nothing owed and nothing waiting: no reason to wait for the drain's silence.
    const bool drain = m_repliesOwed > 0 || m_receive.receivedLength() > 0 || m_socket->bytesAvailable() > 0;
    while (drain && m_socket->isConnected()) {
        if (!co_await waitReadable(kDrainWait_ms)) break;
        if (m_socket->receive(m_receive.data(), kDrainRead) <= 0) break;
    }
    m_receive.reset();
    m_socket->close();
    m_repliesOwed = 0;
    // Closed for good: nothing may open it again behind the user's back.
    setWlan(false);
}

}  // namespace qal
