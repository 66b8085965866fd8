// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending a firmware file to the device (the second half of Start), without widgets.
//
// The exchange is stop-and-wait; every message waits for the device's answer:
//
//   utility                          device
//   header (target, N)      ->
//                           <-       90   memory is being cleared
//                           <-       0    (later) clearing done, ready
//   identification 1..3     ->            (Pocket software only, 5 bytes each)
//                           <-       0    ready for the next block
//   data block              ->            (320 bytes Pocket software, 257 bytes LAN driver)
//                           <-       85   busy: another reply follows (0 or a failure)
//                           <-       0
//   ...                                   until N bytes are sent and the last block taken
//
// Any other answer ends the transfer with its text (transferEndText); so do the time-out
// (3000 ms without an answer; while the device clears its memory, 50 s), a reply code the
// link does not know, a connection error and a cancel. The layouts of the header and the blocks are in
// firmware_blocks.h.
//
// Progress goes out through the operation contract (link/operation.h): the caption
// ("Clearing memory:" / "Bytes sent:") as captionChanged, the position of a progress bar as
// progressChanged, busyChanged(true) when the transfer begins; and bytesShownChanged, the
// number shown beside the caption (half-seconds while the device clears its memory, then the
// bytes sent, +1 for each busy answer); and phaseChanged, the stage the transfer is in, as a
// value (the caption is the system's text in the language chosen, for showing only).

#include "firmware/firmware_blocks.h"
#include "firmware/firmware_rules.h"
#include "link/operation.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qal {

class DeviceLink;
struct ExchangeResult;

// A firmware file read into memory, with its bare name as 8-bit text.
struct FirmwareFile {
    QByteArray contents;
    QByteArray bareName;  // without folder, e.g. "POCKET_119.QSW"
};

// Why a firmware file was not taken: the text for the user (the system's, where it has one)
// and, apart from it, which file and why (empty when the text says it all).
struct FirmwareFileProblem {
    QString text;
    QString reason;
};

// Reads the whole file. Nothing (with `problem` set) when it cannot be read or is too large
// for the device (it is not read then).
std::optional<FirmwareFile> readFirmwareFile(const QString& path, FirmwareFileProblem* problem);

// The checks' input for a file that was read (the target, connection and version text are
// the caller's).
FirmwareStartInput firmwareStartInput(const FirmwareFile& file, FirmwareTarget target, bool connected,
                                      std::string_view versionText);

// Runs the checks and, when they ask, asks `askYesNo` (true only for Yes). The outcome is
// Refuse, EndSilently or Go.
FirmwareStartOutcome decideFirmwareStart(const FirmwareStartInput& input,
                                         const std::function<bool(const QString& question)>& askYesNo);

class FirmwareTransferOperation final : public Operation {
    Q_OBJECT
public:
    static constexpr int kClearingTick_ms = 500;
    // The longest the device may take to clear its memory; it does not scale with the time-out.
    static constexpr int kClearingLimit_ms = 50000;

    // The stage of a transfer: the header goes out; the device clears its memory (its answer
    // 90: the count is half-seconds, no block has gone out); the blocks go out.
    enum class Phase { Header, Clearing, Blocks };
    Q_ENUM(Phase)

    explicit FirmwareTransferOperation(DeviceLink& link, QObject* parent = nullptr);
    ~FirmwareTransferOperation() override;

    // The progress bar's maximum (its minimum is 0).
    void setProgressMaximum(int maximum) { m_progressMaximum = maximum; }

    // Sends the file and awaits the device's answers; the end state is `OperationState`. Ok
    // only when the device took every block ("File transfer finished successfully!"). The
    // file must be one the checks let through (not empty; at least 10 name characters for
    // the Pocket software); otherwise nothing is sent. The job keeps its own reference to the
    // file (a coroutine outlives its caller's temporaries; the bytes are shared, not copied).
    QCoro::Task<OperationOutcome> run(FirmwareTarget target, QByteArray contents, QByteArray bareName);

    // The transfer state: the number of the next unit or block, and the file bytes sent.
    std::int32_t SequenceCounter() const { return m_sequenceCounter; }
    std::int32_t BytesSent() const { return static_cast<std::int32_t>(m_bytesSent); }
    qint64 bytesShown() const { return m_bytesShown; }
    Phase phase() const { return m_phase; }

    // The tick of the memory-clearing phase (every 500 ms of `Timer2`): one more half-second
    // shown.
    void Timer2Timer();

signals:
    void bytesShownChanged(qint64 number);
    // Before the caption of the new stage.
    void phaseChanged(qal::FirmwareTransferOperation::Phase phase);

private:
    void setBytesShown(qint64 number);
    void setCaption(std::string_view caption);
    void setPhase(Phase phase);
    // The next block to send (built while the device checked the one before, or now); null
    // when it cannot be built.
    const FirmwareBlock* nextBlock();
    void buildFollowing();
    OperationOutcome endOn(const ExchangeResult& answer);
    QCoro::Task<OperationOutcome> transfer();

    DeviceLink& m_link;
    int m_progressMaximum = 100;
    FirmwarePlan m_plan;
    FirmwareBlock m_block;  // the block being sent, built from the file in place
    // The block after it, built while the device checks the one sent (`m_built` says which).
    FirmwareBlock m_following;
    std::optional<std::size_t> m_built;
    std::size_t m_nextBlock = 0;
    std::uint64_t m_fileSize = 0;
    std::int32_t m_sequenceCounter = 1;
    std::uint64_t m_bytesSent = 0;
    qint64 m_bytesShown = 0;
    Phase m_phase = Phase::Header;
    QTimer Timer2;  // the clearing tick
    QString m_text;
    std::string_view m_caption;  // the caption last reported
};

}  // namespace qal
