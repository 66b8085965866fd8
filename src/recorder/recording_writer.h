// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording written into its file while it arrives, one data block at a time: the blocks as
// received (.HEX), their decoded samples as a WAV file, or the samples encoded as FLAC while
// they come. Nothing is held beyond the block in hand (and, for FLAC, the encoder's bounded
// queue and the library's one frame), so a copy of any length takes the same memory.
//
// FLAC is encoded on a worker thread (flac_worker.h): `add` queues the samples and returns,
// so the caller's next request is not held up by the encoder. A caller that runs on the event
// loop awaits `room()` when `wantsRoom()` says the queue is half full, and `drained()` before
// `finish`; the file is the one a single-threaded encoder would write, byte for byte.
//
// The writer writes into a file opened for writing at position 0 that it does not own: the
// copy's QSaveFile (committed by its owner after `finish`, discarded on every other way out),
// or the window's temporary work file. A WAV file starts with a header sized by an upper bound
// of the decoded samples (see wav_header.h): the 44-byte header when the bound fits it,
// otherwise the reserved 80-byte one; `finish` writes the final sizes into it, so a file that
// is committed never carries a provisional size.

#include <QFileDevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <span>

namespace qal {

class FlacWorker;

class RecordingWriter {
public:
    enum class Form {
        Raw,   // the device's data blocks as received
        Wav,   // decoded samples behind a WAV header
        Flac,  // decoded samples encoded as FLAC
    };

    RecordingWriter(QFileDevice& file, Form form);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Starts the file for a recording of `format` and `length_units` 256-byte units; `title`
    // is a FLAC file's TITLE tag. False with the reason in `error()`.
    bool begin(std::uint8_t format, std::uint64_t length_units, const QString& title);
    // The next bytes: a data block as received (Raw) or its decoded samples (Wav, Flac).
    bool add(std::span<const std::uint8_t> bytes);
    // Whether the FLAC encoder's queue is half full: await `room()` before adding more.
    bool wantsRoom() const;
    // Resumes once the FLAC encoder's queue has room again (at once for the other forms).
    QCoro::Task<> room();
    // Resumes once the FLAC encoder has taken everything added (at once for the other forms).
    QCoro::Task<> drained();
    // Completes the file (the WAV header's sizes, the FLAC stream's header); the file stays
    // open for its owner to commit or close.
    bool finish();

    // Why the last step failed: a complete text for a format FLAC cannot hold, otherwise
    // "Cannot create file "<path>". <reason>".
    const QString& error() const { return m_error; }
    // The bytes added (the samples or blocks, without any header).
    std::uint64_t bytesAdded() const { return m_bytes; }
    // Whether the finished file is RF64 (its samples pass what a 32-bit WAV size holds).
    bool isRf64() const { return m_rf64; }
    Form form() const { return m_form; }

private:
    bool fail(const QString& reason);
    bool writeAll(std::span<const std::uint8_t> bytes);

    QFileDevice& m_file;
    Form m_form;
    std::unique_ptr<FlacWorker> m_flac;
    std::uint8_t m_format = 0;
    std::uint64_t m_lengthUnits = 0;
    bool m_plainHeader = true;  // the 44-byte header, else the reserved 80 bytes
    bool m_rf64 = false;
    bool m_failed = false;
    std::uint64_t m_bytes = 0;
    QString m_error;
};

}  // namespace qal
