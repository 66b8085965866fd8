// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device link: the one connection to the device, the cutting of the reply stream into
// frames, the decoding of replies, and the one way down for every job: `exchange`.
//
//   ExchangeResult r = co_await link.exchange(request, rule);
//
// sends the request (`SendCommand`: the time-out `Timer` and the keep-alive `Timer1` are
// restarted), then reads and decodes the replies as the event loop reports them, and resumes
// the job when the exchange is over:
//
//   EndKind::Done            `OperationState` left the value the rule waits on (a status item
//                            or a job's decoder set it) and no frame is held half-read, or,
//                            with `endAfterPass`, a read's frames left nothing held; `r.state`
//                            is the state. With `keepHeld` (reading on after a busy answer)
//                            the first frame that moves the state ends it; what follows it
//                            stays held for the next such exchange
//   EndKind::Refused         a reply ended it: a code the tables do not list, a frame whose
//                            length field cannot be cut, or a job's decoder
//   EndKind::Timeout         no answer within the time-out ("Timeout: Device doesn't respond!")
//   EndKind::ConnectionLost  the device closed or reset the connection
//   EndKind::LinkError       a call on the connection failed (the link has closed it)
//   EndKind::NotConnected    `CB_WLAN` not ticked: nothing was sent
//   EndKind::Cancelled       `cancelExchange()` (a job's cancel)
//
// Every frame of a read is decoded before the end is decided, in the order of the stream.
// Bytes the device sends while no exchange runs stay in the socket; the next exchange drops
// what an earlier one left held and reads them as the start of its first frame, except after
// a cancel: what has come of the cancelled request's answer is dropped first.
//
// Nothing here waits inside a wait: the job's coroutine is suspended while the main event
// loop runs, and it is resumed from that loop. A job attaches its decoders with `attach`,
// which hands back a handle that detaches them when it goes; a decoder gives what it decoded
// to its job and tells the exchange, through its `Decoded` answer, what that means for it.
//
// The socket, the receive buffer, the timers and the operation state are the link's own.

#include "link/device_socket.h"
#include "link/end_kind.h"
#include "link/frame_assembler.h"
#include "link/lazy_timer.h"
#include "link/link_codes.h"
#include "link/reply_dispatch.h"
#include "link/wakeup.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qal {

// The link's own messages to the user, by what happened (the text is the system's).
enum class LinkNotice {
    ProbeFailed,     // start-up: "Access Point QAL Pocket not found!"
    SearchFailed,    // WLAN search: "Access Point QAL7x not found!"
    LinkFailed,      // a failing call on the connection: "QAL doesn't respond to WLAN!"
    ConnectionLost,  // the device closed or reset the connection during a job (same text)
};

// What a job's decoder made of one item, for the exchange that reads it.
struct Decoded {
    std::optional<int> state;      // `OperationState` becomes this
    bool endsExchange = false;     // the item does not fit the job: the exchange ends (Refused)
    bool restartsTimeout = false;  // the device is alive: the time-out starts again

    static Decoded none() { return {}; }
    static Decoded setState(int value) { return {value, false, false}; }
    static Decoded end() { return {std::nullopt, true, false}; }
};

// The decoders of one job, by item kind (reply_dispatch.h). An unset one ignores its items.
struct ReplyDecoders {
    std::array<std::function<Decoded(ByteSpan item)>, static_cast<std::size_t>(ItemKind::Count)> byKind;
    std::function<Decoded(ByteSpan)>& operator[](ItemKind kind) { return byKind[static_cast<std::size_t>(kind)]; }
};

// How one exchange reads and when it ends.
struct ExchangeRule {
    int waitValue = state::kWaiting;  // the exchange ends when `OperationState` leaves this value
    bool endAfterPass = false;        // ... or when a read's frames leave nothing held
    bool scanReplies = false;         // replies on the general routing are scan replies
    bool keepHeld = false;            // go on with the bytes held (the frame that follows a busy answer)
    int timeout_ms = 0;               // > 0: this exchange's own limit instead of the time-out
};

struct ExchangeResult {
    EndKind kind = EndKind::Done;
    int state = state::kDone;  // `OperationState` at the end
    // The first value `OperationState` took after the wait value (a status that a later one
    // in the same read replaced), or the end state when it took only one.
    int firstState = state::kDone;
    QString reason;  // why, in the system's words, when the connection failed

    bool done() const { return kind == EndKind::Done; }
};

class DeviceLink;

// Keeps a job's decoders attached; detaches them when destroyed.
class DecoderHandle {
public:
    DecoderHandle() = default;
    DecoderHandle(DecoderHandle&& other) noexcept;
    DecoderHandle& operator=(DecoderHandle&& other) noexcept;
    ~DecoderHandle();
    void reset();

private:
    friend class DeviceLink;
    DecoderHandle(DeviceLink* link, std::uint64_t id) : m_link(link), m_id(id) {}
    DeviceLink* m_link = nullptr;
    std::uint64_t m_id = 0;
};

class DeviceLink final : public QObject, private ReplySink {
    Q_OBJECT
public:
    static constexpr int kTimeout_ms = 3000;
    static constexpr int kKeepAliveStart_ms = 30000;
    static constexpr int kKeepAliveAfterCommand_ms = 50000;
    static constexpr int kKeepAliveAfterSearch_ms = 60000;
    static constexpr int kProbeTimeout_ms = 500;
    static constexpr int kResultTextMax = 99;

    DeviceLink(std::unique_ptr<DeviceSocket> socket, std::unique_ptr<DeviceProbe> probe, QObject* parent = nullptr);
    ~DeviceLink() override;

    // ---- the exchange ---------------------------------------------------------------------
    // See the top of this file. The request is copied before anything is awaited.
    QCoro::Task<ExchangeResult> exchange(std::span<const std::uint8_t> request, ExchangeRule rule = {});
    // Ends the running exchange as Cancelled (resumed from the event loop). Nothing
    // happens when none runs.
    void cancelExchange();
    // Drops the running exchange without resuming it (its job is going away).
    void abandonExchange();
    bool exchangeRunning() const { return m_exchange != nullptr; }
    // Sends without reading: the request of a job that ends (a scan's cancel). The timers are
    // restarted as for any request; nothing is read.
    void sendOnly(std::span<const std::uint8_t> request);

    DecoderHandle attach(ReplyDecoders decoders);

    // ---- what the link shows (read-only) --------------------------------------------------
    bool OperationActive() const { return m_exchange != nullptr; }
    int OperationState() const { return m_operationState; }
    const QString& ResultText() const { return m_resultText; }
    bool CB_WLAN() const { return m_wlan; }
    const QString& EWLANDevice() const { return m_versionText; }

    // The time-out (3000 ms unless set), for slow links. The probe's connect limit scales with
    // it, and so does the keep-alive after a command.
    void setTimeout_ms(int timeout_ms);
    int timeout_ms() const { return m_timeout_ms; }
    bool keepAliveRunning() const { return Timer1.isActive(); }
    int keepAliveInterval() const { return Timer1.interval(); }

    // ---- connection management ------------------------------------------------------------
    // Probes and opens; false with the message shown when the device is out of reach.
    QCoro::Task<bool> OpenConnection();
    // Finds the device again: closes, probes, opens, asks for the version text.
    QCoro::Task<> MI_WLANClick();
    // Reads and drops what the device still sends (while bytes come within 100 ms), then
    // closes the connection and clears `CB_WLAN`. When every request has had its reply and
    // nothing waits to be read, it closes at once.
    QCoro::Task<> DrainAndClose();
    // Why the last probe or opening failed, in the system's words.
    QString connectionError() const;

    // ---- routing and messages -------------------------------------------------------------
    void setRecorderRouting(std::function<bool()> isRecorderPageShown) {
        m_recorderRouting = std::move(isRecorderPageShown);
    }
    // Information message boxes ("information with OK"); the front end shows them.
    void setInformer(std::function<void(const QString&)> inform) { m_inform = std::move(inform); }
    // Messages with a detail line (a dropped connection: the message and why). Without this
    // informer the detail goes to the plain one as the message's second line.
    void setDetailInformer(std::function<void(const QString&, const QString&)> inform) {
        m_informDetail = std::move(inform);
    }
    // Every message with what happened: when set, it takes them instead of the two above.
    void setNoticeHandler(std::function<void(LinkNotice, const QString& text, const QString& detail)> handler) {
        m_notice = std::move(handler);
    }

    quint64 framesDecoded() const { return m_framesDecoded; }
    // True while a request has not had its reply yet (the close then drains). Every request
    // sent owes one answer, and so does an exchange that reads on without a request (the
    // device announced another answer); an answer read whole pays one. A request that timed
    // out or was cancelled stays owed: its answer may still come.
    bool replyOwed() const { return m_repliesOwed > 0; }

signals:
    void connectionChanged(bool connected);        // `CB_WLAN`
    void versionTextChanged(const QString& text);  // `EWLANDevice`
    // The device closed or reset the connection; `reason` is the system's description.
    void connectionLost(const QString& reason);
    // An exchange ended: how, and `OperationState` then (for logs and diagnosis).
    void exchangeEnded(qal::EndKind kind, int state);

private:
    friend class DecoderHandle;
    friend class DeviceLinkTestAccess;  // the link's own tests look at its timers

    struct Running {
        ExchangeRule rule;
        std::vector<std::uint8_t> request;
        std::optional<ExchangeResult> end;  // set once the exchange is over
        std::optional<int> firstState;      // the first value `OperationState` took after the wait value
        Wakeup ended;
    };

    void setOperationState(int value);
    void setResultText(const QString& text);
    void setWlan(bool connected);
    void setVersionText(const QString& text);
    void inform(LinkNotice notice, const QString& text, const QString& detail = {});
    int scaledWait_ms(int wait_ms) const;

    void restartTimers(const ExchangeRule& rule);
    void answered();  // one owed answer has come
    void apply(const Decoded& decoded);
    // `now`: the job goes on inside this call (the read that ended the exchange returns at
    // once after it); otherwise it goes on from the event loop.
    void endExchange(EndKind kind, const QString& reason = {}, bool now = false);
    void onReadable();
    void readExchange();
    QCoro::Task<> readVersionReply();
    // Waits up to `timeout_ms` for bytes outside an exchange; true when some can be read.
    QCoro::Task<bool> waitReadable(int timeout_ms);
    void readKeepAlive();
    void TimerTimer();
    void Timer1Timer();
    void TCP_ClientError();
    void onConnectionClosed(const QString& reason);
    void detach(std::uint64_t id);

    // ReplySink
    bool recorderRouting() override;
    bool scanActive() override { return m_exchange && m_exchange->rule.scanReplies; }
    void status(int code) override;
    void unlisted() override;
    void showVersionText(const std::string& text) override { setVersionText(QString::fromStdString(text)); }
    void item(ItemKind kind, ByteSpan item) override;

    // `Timer` time-out, `Timer1` keep-alive: restarted with every request, so each restart is
    // a clock read rather than a timer registration.
    LazyTimer Timer;
    LazyTimer Timer1;
    std::unique_ptr<DeviceSocket> m_socket;
    std::unique_ptr<DeviceProbe> m_probe;
    FrameAssembler m_receive;
    struct Attached {
        std::uint64_t id;
        ReplyDecoders decoders;
    };
    std::list<Attached> m_decoders;  // the latest attached first
    std::uint64_t m_nextDecoderId = 1;
    std::function<bool()> m_recorderRouting;
    std::function<void(const QString&)> m_inform;
    std::function<void(const QString&, const QString&)> m_informDetail;
    std::function<void(LinkNotice, const QString&, const QString&)> m_notice;

    std::shared_ptr<Running> m_exchange;
    Wakeup m_readable;  // a reader outside an exchange (the version reply, the drain)
    bool m_readerWaiting = false;
    bool m_keepAliveUnread = false;
    QTimer m_keepAliveRead;  // the keep-alive's answer is read only this long

    int m_operationState = 0;
    QString m_resultText;
    bool m_wlan = false;
    QString m_versionText;
    int m_timeout_ms = kTimeout_ms;
    int m_repliesOwed = 0;     // requests (and announced answers) not answered yet
    bool m_dropStale = false;  // the last exchange was cancelled: its late answer is dropped
    quint64 m_framesDecoded = 0;
};

}  // namespace qal
