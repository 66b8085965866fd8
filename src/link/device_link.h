#pragma once
// The device link: the one connection to the device, the sending of commands, the cutting of
// the reply stream into frames, the decoding of replies and the state of the running
// operation that every job shares.
//
// A job talks to the device in this order, through the link's exchange verbs:
//   1. `beginExchange(waitValue)`: held bytes dropped, `Timer` (3000 ms) started,
//      `OperationActive` set, `OperationState` = the value the job waits on (usually -1);
//   2. `SendCommand`: sends, then reads and decodes replies until the exchange is over;
//   3. `waitWhileState(waitValue)`: pumps events while `OperationState` holds that value
//      and `OperationActive` is set;
//   4. the job acts on `OperationState`; each further request goes out with
//      `sendNext(bytes, waitValue)` (state, time-out restarted, `SendCommand`);
//   5. `endOperation()`: `OperationActive` cleared, `Timer` stopped.
// `runExchange` does steps 1 to 3. The firmware transfer reads the frame that follows a busy
// answer with `receiveOneFrame()`.
//
// `SendCommand`, `receiveOneFrame` and the WLAN search's version query share one
// read -> cut -> dispatch loop (`readFrames`); only their read sizes, waits and ends differ.
// Each complete frame is posted to the link as a `WM_DEVICE_REPLY` event and decoded in place
// by `HandleDeviceReply` while its bytes are still at the head of the receive buffer.
//
// The socket, the receive buffer and the timers are the link's own: no job touches them.
// When the device closes or resets the connection, `connectionLost` is emitted and a running
// job ends at once (state::kConnectionLost, "QAL doesn't respond to WLAN!"), and that message
// goes out with the detail that the device closed or reset the connection.

#include "link/device_socket.h"
#include "link/frame_assembler.h"
#include "link/lazy_timer.h"
#include "link/link_codes.h"
#include "link/reply_dispatch.h"

#include <QEvent>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

namespace qal {

// The private reply message: its payload address and length.
class DeviceReplyEvent final : public QEvent {
public:
    static constexpr QEvent::Type WM_DEVICE_REPLY = static_cast<QEvent::Type>(QEvent::User + 1001);
    DeviceReplyEvent(const std::uint8_t* payload, int length, quint64 serial)
        : QEvent(WM_DEVICE_REPLY), m_payload(payload), m_length(length), m_serial(serial) {}
    const std::uint8_t* payload() const { return m_payload; }
    int length() const { return m_length; }
    quint64 serial() const { return m_serial; }

private:
    const std::uint8_t* m_payload;
    int m_length;
    quint64 m_serial;
};

// The decoders that feature jobs attach. An unset hook consumes its item and ignores it.
struct ReplyHooks {
    std::function<void(ByteSpan)> DecodeScanReply;
    std::function<void(ByteSpan)> DecodeSlotReply;
    std::function<void(ByteSpan)> recordingListEntry;
    std::function<void(ByteSpan)> recordingFileHeader;
    std::function<void(ByteSpan)> recordingDataBlock;
    std::function<void(std::uint32_t codeWord)> gripMovement;
};

class DeviceLink final : public QObject, private ReplySink {
    Q_OBJECT
public:
    static constexpr int kTimeout_ms = 3000;
    static constexpr int kOpenWait_ms = 200;
    static constexpr int kKeepAliveStart_ms = 30000;
    static constexpr int kKeepAliveAfterCommand_ms = 50000;
    static constexpr int kKeepAliveAfterSearch_ms = 60000;
    static constexpr int kProbeTimeout_ms = 500;
    static constexpr int kProgressTick_ms = 100;
    static constexpr int kResultTextMax = 99;

    DeviceLink(std::unique_ptr<DeviceSocket> socket, std::unique_ptr<DeviceProbe> probe, QObject* parent = nullptr);
    ~DeviceLink() override;

    // ---- shared operation state -------------------------------------------------------
    bool OperationActive() const { return m_operationActive; }
    void setOperationActive(bool active);
    int OperationState() const { return m_operationState; }
    void setOperationState(int value) override;
    bool ScanActive() const { return m_scanActive; }
    void setScanActive(bool active) { m_scanActive = active; }
    const QString& ResultText() const { return m_resultText; }
    void setResultText(const QString& text);

    // ---- connection state, mirrored by the window ---------------------------------------
    bool CB_WLAN() const { return m_wlan; }
    const QString& EWLANDevice() const { return m_versionText; }

    // ---- the time-out and the progress tick ----------------------------------------------
    // The time-out (3000 ms unless set) for slow links. The waits that follow from it scale
    // with it: the probe's connect limit and the keep-alive interval after a command (which
    // bounds the wait while the device clears its memory for an update).
    void setTimeout_ms(int timeout_ms);
    int timeout_ms() const { return m_timeout_ms; }
    void restartTimeout();  // stop `Timer`, the time-out, start
    void stopTimeout();     // stop `Timer`
    // `Timer2`: emits progressTick() every `interval_ms` until stopped (the time-out, the
    // keep-alive and a lost connection stop it too).
    void startProgressTick(int interval_ms);
    void stopProgressTick();
    // What runs, for a front end's or a test's look (the timers themselves stay private).
    bool timeoutRunning() const { return Timer.isActive(); }
    bool progressTickRunning() const { return Timer2.isActive(); }
    bool keepAliveRunning() const { return Timer1.isActive(); }
    int keepAliveInterval() const { return Timer1.interval(); }

    // ---- exchanges ----------------------------------------------------------------------
    void SendCommand(const std::uint8_t* bytes, int count);
    void SendCommand(std::initializer_list<std::uint8_t> bytes);
    void SendCommand(std::span<const std::uint8_t> bytes) { SendCommand(bytes.data(), static_cast<int>(bytes.size())); }
    // Step 1: drops the bytes held from an earlier exchange, restarts the time-out, sets
    // `OperationActive` and `OperationState` = `waitValue`. Sends nothing.
    void beginExchange(int waitValue);
    // A further request of the running job: `OperationState` = `waitValue`, the time-out
    // restarted, the bytes sent with `SendCommand` (which reads the replies).
    void sendNext(const std::uint8_t* bytes, int count, int waitValue);
    void sendNext(std::span<const std::uint8_t> bytes, int waitValue) {
        sendNext(bytes.data(), static_cast<int>(bytes.size()), waitValue);
    }
    // Work of the running job that overlaps the device's: the next `SendCommand` runs it once,
    // after its bytes went out and before it waits for the reply, so that the job draws what
    // came or builds its next request while the device answers. An empty function clears it.
    void setWorkWhileWaiting(std::function<void()> work) { m_workWhileWaiting = std::move(work); }
    // Steps 1 to 3 of an operation's exchange; returns `OperationState`.
    int runExchange(const std::uint8_t* bytes, int count, int waitValue = state::kWaiting);
    int runExchange(std::initializer_list<std::uint8_t> bytes, int waitValue = state::kWaiting);
    // Pumps while `OperationState` holds `waitValue` and `OperationActive` is set.
    void waitWhileState(int waitValue);
    // Ends an operation: clears `OperationActive` and stops `Timer`.
    void endOperation();
    // Reads and decodes the one reply frame that follows a busy answer (the firmware
    // transfer's reader): rounds of at most 1000 ms, reads of at most 1024 bytes, and the
    // frame length from the frame's head. Frames already held go out first, without a read.
    // Returns after that frame, or when `OperationActive` is cleared.
    void receiveOneFrame();
    // Drops the bytes held (the next frame is cut from the next byte read).
    void dropHeldBytes() { m_receive.reset(); }

    void TimerTimer();

    // ---- connection management ------------------------------------------------------------
    // Probes and opens; false with the message shown when the device is out of reach.
    bool OpenConnection();
    // Finds the device again: closes, probes, opens, asks for the version text.
    void MI_WLANClick();
    void Timer1Timer();
    void TCP_ClientError();
    // Reads and drops what the device still sends, then closes the connection and clears
    // `CB_WLAN` (a later search opens it again). When every request has had its reply and
    // nothing waits to be read, it closes at once.
    void DrainAndClose();

    // ---- routing and decoders -------------------------------------------------------------
    void setRecorderRouting(std::function<bool()> isRecorderPageShown) {
        m_recorderRouting = std::move(isRecorderPageShown);
    }
    ReplyHooks& hooks() { return m_hooks; }
    // Information message boxes ("information with OK"); the front end shows them.
    void setInformer(std::function<void(const QString&)> inform) { m_inform = std::move(inform); }
    // Messages with a detail line (a dropped connection: the message and why). Without this
    // informer the detail goes to the plain one as the message's second line.
    void setDetailInformer(std::function<void(const QString&, const QString&)> inform) {
        m_informDetail = std::move(inform);
    }

    quint64 framesDecoded() const { return m_framesDecoded; }

signals:
    void connectionChanged(bool connected);        // `CB_WLAN`
    void versionTextChanged(const QString& text);  // `EWLANDevice`
    void operationChanged();                       // `OperationActive` / `OperationState`
    void progressTick();                           // `Timer2`
    // The device closed or reset the connection; `reason` is the system's description.
    void connectionLost(const QString& reason);

protected:
    bool event(QEvent* event) override;

private:
    friend class DeviceLinkTestAccess;  // the link's own tests look at its timers

    // How one reader reads, cuts and delivers.
    struct ReadRule {
        int wait_ms;       // the longest wait for data in one round
        int readLimit;     // the most bytes one read takes
        bool oneFrame;     // return after the first frame delivered
        bool whileActive;  // runs only while `OperationActive` is set
        int frameCap;      // > 0: one read; its frame is cut at this many bytes (WLAN search)
    };
    void readFrames(const ReadRule& rule);
    void deliverHeadFrame();
    // Waits up to `timeout_ms` for data on the event loop; with `endWhenInactive` it also
    // ends when `OperationActive` is cleared.
    bool waitForData(int timeout_ms, bool endWhenInactive);
    // The same without first asking the socket: for a caller that has just found it empty.
    bool waitForMoreData(int timeout_ms, bool endWhenInactive);
    // Posts `WM_DEVICE_REPLY` for the payload; the frame is decoded before this returns,
    // while its bytes are in place. The caller pumps events afterwards.
    void postReply(const std::uint8_t* payload, int length);
    void onConnectionClosed(const QString& reason);
    int scaledWait_ms(int wait_ms) const;  // a wait in proportion to the time-out

    void HandleDeviceReply(const std::uint8_t* payload, int length);
    void setWlan(bool connected);
    void setVersionText(const QString& text);
    void inform(const QString& text);
    void inform(const QString& text, const QString& detail);

    // ReplySink
    bool recorderRouting() override;
    bool scanActive() override { return m_scanActive; }
    void clearOperationActive() override { setOperationActive(false); }
    void showVersionText(const std::string& text) override { setVersionText(QString::fromStdString(text)); }
    void scanReply(ByteSpan payload) override;
    void slotRecord(ByteSpan item) override;
    void recordingListEntry(ByteSpan item) override;
    void recordingFileHeader(ByteSpan item) override;
    void recordingDataBlock(ByteSpan item) override;
    void gripMovement(std::uint32_t codeWord) override;

    // `Timer` time-out, `Timer1` keep-alive, `Timer2` progress tick: restarted with every
    // request, so each restart is a clock read rather than a timer registration.
    LazyTimer Timer;
    LazyTimer Timer1;
    LazyTimer Timer2;
    std::unique_ptr<DeviceSocket> m_socket;
    std::unique_ptr<DeviceProbe> m_probe;
    FrameAssembler m_receive;
    ReplyHooks m_hooks;
    std::function<bool()> m_recorderRouting;
    std::function<void(const QString&)> m_inform;
    std::function<void(const QString&, const QString&)> m_informDetail;
    std::function<void()> m_workWhileWaiting;

    bool m_operationActive = false;
    int m_operationState = 0;
    bool m_scanActive = false;
    QString m_resultText;
    bool m_wlan = false;
    QString m_versionText;
    QTimer m_wake;  // ends a wait for data at its deadline
    int m_timeout_ms = kTimeout_ms;
    QElapsedTimer m_windowTurn;  // since the last wait on the event loop
    // A request went out after the last reply frame came (or a keep-alive's answer is still
    // unread): closing drains what may still come.
    bool m_replyOwed = false;
    quint64 m_framesDecoded = 0;
    quint64 m_postSerial = 0;
};

}  // namespace qal
