// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's device jobs: listing the recordings and copying one into a file.
//
// Both are request/reply exchanges of 5-byte requests (see recorder_items.h):
//
//   list:  (13,1,0,0,0) -> entry | end       copy:  (13,2,row,0,0) -> file header | end
//          (0,1,0,0,0)  -> entry | end              (0,2,row,0,0)  -> data block | end
//          ... until the end item                   ... until the units received reach the
//                                                    recording length
//
// The replies are decoded by the link's recorder routing, which hands the list entries, file
// headers and data blocks to the decoders a job attaches while it runs; those fill the
// recorder state and keep each data block that arrived, and tell the exchange what came
// (`Decoded`). The job stores a block into its file once the next request is on its way
// (recording_writer.h: as received, decoded into a WAV file, or encoded as FLAC on a worker
// thread behind the wire, which the job awaits only when it falls half a queue behind), so the
// file grows at the wire's pace and a copy of any length takes the same memory. The file is a
// QSaveFile from the first request on: a failed or cancelled copy never leaves a file (nor a
// temporary one) behind and never touches an existing one.
//
// No widgets here: the window and the command line bind the operation contract
// (link/operation.h): busyChanged from the first send until the end of a job, the copy's
// progress in percent as progressChanged (maximum 100), the compression-rate caption
// ("Compression Rate: 0.633", the user's decimal separator) as captionChanged; and the list's
// own listCleared and listEntry.

#include "link/device_link.h"
#include "link/operation.h"
#include "link/reply_dispatch.h"
#include "recorder/recorder_items.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <qcoro/qcorotask.h>
#include <functional>
#include <optional>

class QTemporaryFile;

namespace qal {

class RecorderOperations final : public Operation {
    Q_OBJECT
public:
    // `workStream` is the window's `WorkStream`: a copy empties it (the recording it copies is
    // kept in a temporary file instead, see `keepWorkCopy`).
    RecorderOperations(DeviceLink& link, QByteArray& workStream, QObject* parent = nullptr);
    ~RecorderOperations() override;
    RecorderOperations(const RecorderOperations&) = delete;
    RecorderOperations& operator=(const RecorderOperations&) = delete;

    // ---- what the front end sets -----------------------------------------------------------
    // Whether to decompress to WAV (`CB_Deco`). Asked once when a copy starts: the copy keeps
    // its route to the end (see `CopyRoute`).
    std::function<bool()> decompress = [] { return true; };
    // Whether a decompressed copy is written as FLAC ("File<row>.FLAC", the recording's name as
    // its title) instead of WAV; asked once when a copy starts, like `decompress`.
    std::function<bool()> flac = [] { return false; };
    // The decimal separator of the rate caption (the user's, by default).
    QString decimalSeparator;
    // Whether a copy also keeps the recording in a temporary file, the window's work stream
    // (File > Save on the Recorder page saves it): the WAV file for a decoded copy (FLAC too),
    // the blocks as received for a raw one. Off for the command line.
    bool keepWorkCopy = false;
    // Called for each data block as it is stored, with the block as received and its decoded
    // samples (empty for a raw copy): the window draws the copy while it arrives.
    std::function<void(std::span<const std::uint8_t> block, std::span<const std::uint8_t> pcm)> blockStored;

    // ---- recorder state ------------------------------------------------------------------
    std::uint8_t RecordingFormat = 0;
    std::uint32_t RecordingLength = 0;  // in 256-byte units
    std::uint32_t UnitsReceived = 0;
    std::uint64_t BytesWritten = 0;  // stored so far: samples (decoded) or blocks (raw)
    // Why the last copy's data block was refused ("Error on reading file!"); empty when none was.
    const QString& blockFault() const { return m_blockFault; }
    // The names of the last list, in row order (as received, empty names empty).
    QStringList names;

    // ---- jobs ----------------------------------------------------------------------------
    // "Load List": the outcome text is "List loaded successfully!" when ok, otherwise
    // "Error on reading list!" (or "No connection available!").
    QCoro::Task<OperationOutcome> listRecordings();

    // "Copy File": copies the recording in list row `row` into `folder`, as "File<row>.WAV"
    // (decompressed) or "File<row>.HEX" (as received). The outcome:
    //   ok, kDone          the file was written; text "File loaded successfully!"
    //   `OperationState`   the device or the data failed; text is the outcome text; no file
    //   kFileError         the file could not be written; text is the file layer's error
    //   kNoConnection, kNotSent   nothing was sent (no connection, a row the request cannot carry)
    // With `flac` the file is "File<row>.FLAC"; the work copy (`keepWorkCopy`) holds the WAV.
    // A decoded copy whose samples pass 4 GiB is an RF64 file (see wav_header.h). A `fileName`
    // names the file in `folder` instead (the command line's --name).
    QCoro::Task<OperationOutcome> copyRecording(std::uint32_t row, QString folder, QString fileName = {});
    // The target path of the last copy (empty when it was refused before it was formed).
    const QString& copyPath() const { return m_copyPath; }
    // The work copy of the last copy that completed (with `keepWorkCopy`), else null; a new
    // copy lets go of it when it starts.
    std::shared_ptr<QTemporaryFile> workCopy() const { return m_workCopy; }
    // Whether the last decoded copy's WAV file is RF64.
    bool copyIsRf64() const { return m_rf64; }

    // How a copy goes into its file, taken from `decompress` and `flac` when it starts and kept
    // to its end: the header, every block and the file written follow it, so the file always
    // holds what its name says, whatever the front end's choices do meanwhile.
    struct CopyRoute {
        bool decompress = true;  // decoded into WAV samples (.WAV, or .FLAC with `flac`), else as received (.HEX)
        bool flac = false;       // a decoded copy written as FLAC
    };
    // The route of the copy that runs, or of the last one.
    const CopyRoute& copyRoute() const { return m_route; }

    // ---- recorder item decoders (attached while a job runs; public for tests) -------------
    Decoded listEntryReply(ByteSpan item);
    Decoded fileHeaderReply(ByteSpan item);
    Decoded dataBlockReply(ByteSpan item);

signals:
    // The list was emptied before the first request.
    void listCleared();
    // A list entry arrived; `name` as it is shown (an empty name as a single blank).
    void listEntry(const QString& name);

private:
    void attachRecorderDecoders();
    // The copy's exchanges, from the first request to the file written.
    QCoro::Task<OperationOutcome> copyExchanges(RecorderRequest request, QString title);
    // Opens the copy's files; the outcome's text when one cannot be opened.
    std::optional<OperationOutcome> openTargets(const QString& path);
    // Stores what arrived since the last call (the file header starts the files, each block
    // goes into them); false when a file refused (its text in `m_storeError`).
    bool storeArrived(const QString& title);
    // Completes and commits the files.
    bool finishTargets();

    struct Targets;
    DeviceLink& m_link;
    QByteArray& m_workStream;
    QString m_copyPath;
    QString m_blockFault;
    CopyRoute m_route;
    std::unique_ptr<Targets> m_targets;  // the files of the copy that runs
    std::shared_ptr<QTemporaryFile> m_workCopy;
    bool m_headerArrived = false;         // a file header arrived and the files are not started yet
    bool m_started = false;               // the files are started
    std::vector<std::uint8_t> m_arrived;  // data blocks arrived and not yet stored, in order
    std::vector<std::uint8_t> m_pcm;      // one block's decoded samples
    QString m_storeError;
    bool m_rf64 = false;
};

// The 28-byte name field in the device's 8-bit code page (Windows-1252) as text.
QString recordingNameText(const std::string& bytes);

}  // namespace qal
