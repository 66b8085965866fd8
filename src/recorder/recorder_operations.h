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
// headers and data blocks to the handlers attached here; those fill the recorder state and
// append the recording to the work stream (decoded into WAV samples or as received). A
// finished copy is written through QSaveFile: a failed or cancelled copy never leaves a file
// behind and never touches an existing one.
//
// No widgets here: the window and the command line bind the callbacks.

#include "link/reply_dispatch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace qal {

class DeviceLink;

class RecorderOperations final : public QObject {
public:
    // Attaches the recorder item handlers to `link` for the object's lifetime. `workStream`
    // receives the recording being copied (the window's `WorkStream`).
    RecorderOperations(DeviceLink& link, QByteArray& workStream, QObject* parent = nullptr);
    ~RecorderOperations() override;
    RecorderOperations(const RecorderOperations&) = delete;
    RecorderOperations& operator=(const RecorderOperations&) = delete;

    // ---- what the front end binds --------------------------------------------------------
    // Whether to decompress to WAV (`CB_Deco`); asked each time it matters.
    std::function<bool()> decompress = [] { return true; };
    // The list was emptied before the first request.
    std::function<void()> onListCleared;
    // A list entry arrived; `name` as it is shown (an empty name as a single blank).
    std::function<void(const QString& name)> onListEntry;
    // Copy progress in percent (0..100).
    std::function<void(int percent)> onProgress;
    // The compression-rate caption ("Compression Rate: 0.633", the user's decimal separator).
    std::function<void(const QString& caption)> onCompressionRate;
    // True from the first send until the end of a job (disable the competing controls).
    std::function<void(bool busy)> onBusy;
    // The decimal separator of the rate caption (the user's, by default).
    QString decimalSeparator;

    // ---- recorder state ------------------------------------------------------------------
    std::uint8_t RecordingFormat = 0;
    std::uint32_t RecordingLength = 0;  // in 256-byte units
    std::uint32_t UnitsReceived = 0;
    std::uint32_t BytesWritten = 0;
    // The names of the last list, in row order (as received, empty names empty).
    QStringList names;

    // ---- jobs ----------------------------------------------------------------------------
    // "Load List": returns the outcome text (`ResultText`).
    QString listRecordings();

    enum class CopyEnd {
        Saved,        // the file was written; text "File loaded successfully!"
        Failed,       // the device or the data failed; text is the outcome text; no file
        FileError,    // the file could not be written; text is the file layer's error
        Refused,      // nothing was sent (no connection, a row the request cannot carry)
    };
    struct CopyOutcome {
        CopyEnd end = CopyEnd::Failed;
        QString text;  // the one message to show
        QString path;  // the target path (empty when refused before it was formed)
    };
    // "Copy File": copies the recording in list row `row` into `folder`, as "File<row>.WAV"
    // (decompressed) or "File<row>.HEX" (as received).
    CopyOutcome copyRecording(std::uint32_t row, const QString& folder);

    // ---- recorder item handlers (the link calls them; public for tests) -------------------
    void listEntryReply(ByteSpan item);
    void fileHeaderReply(ByteSpan item);
    void dataBlockReply(ByteSpan item);

private:
    void setBusy(bool busy);
    // Waits for a state the job does not expect to change again; the time-out or a later
    // reply ends the wait.
    void waitOnUnexpectedState();
    bool appendDecoded(ByteSpan data);
    bool appendRaw(ByteSpan data);

    DeviceLink& m_link;
    QByteArray& m_workStream;
    bool m_wavHeaderWritten = false;  // the last file header's WAV header is in the stream
};

// The 28-byte name field in the device's 8-bit code page (Windows-1252) as text.
QString recordingNameText(const std::string& bytes);

}  // namespace qal
