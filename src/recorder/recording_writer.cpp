// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recording_writer.h"

#include "recorder/delta_codec.h"
#include "recorder/flac_encoder.h"
#include "recorder/flac_worker.h"
#include "recorder/wav_header.h"

#include <QCoreApplication>
#include <QDir>

#include <vector>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct RecordingWriterText {
    Q_DECLARE_TR_FUNCTIONS(RecordingWriterText)
};

}  // namespace

RecordingWriter::RecordingWriter(QFileDevice& file, Form form) : m_file(file), m_form(form) {}

// Defined here, where flac_worker.h is included, because the header only forward-declares
// `FlacWorker` and `unique_ptr` needs the complete type to delete it.
RecordingWriter::~RecordingWriter() = default;

// Returns false so that a caller can write `return fail(...)`. The flag it sets stays until the
// next `begin`: `add` and `finish` then return false without touching the file, and the first
// reason is kept.
bool RecordingWriter::fail(const QString& reason) {
    m_failed = true;
    // Both arguments go into one `arg` call, so a "%2" inside the path is not replaced by the
    // reason.
    m_error = RecordingWriterText::tr("Cannot create file \"%1\". %2")
                  .arg(QDir::toNativeSeparators(m_file.fileName()), reason);
    return false;
}

// A short write counts as a failure just as -1 does. The bytes are not counted in `m_bytes` here,
// because headers pass through this method too.
bool RecordingWriter::writeAll(std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (m_file.write(reinterpret_cast<const char*>(bytes.data()), size) == size) return true;
    return fail(m_file.errorString());
}

bool RecordingWriter::begin(std::uint8_t format, std::uint64_t length_units, const QString& title) {
    m_format = format;
    m_lengthUnits = length_units;
    m_bytes = 0;
    m_rf64 = false;
    m_failed = false;
    m_error.clear();
    switch (m_form) {
    case Form::Raw: return true;
    case Form::Wav: {
        std::vector<std::uint8_t> header;
        // The choice is made on the upper bound because the header's length fixes where the
        // samples start: `finish` can overwrite 44 or 80 bytes in place but cannot move from one
        // size to the other.
        m_plainHeader = plainWavHeaderFits(decodedBytesBound(length_units));
        if (m_plainHeader)
            WriteWavHeader(header, format, static_cast<std::uint32_t>(length_units));
        else
            WriteReservedWavHeader(header, format);
        return writeAll(header);
    }
    case Form::Flac: {
        // The callbacks only report success or failure and leave `m_error` alone; a failed one
        // comes back as `SinkFailed`, and `begin`, `add` or `finish` then takes the reason from
        // the file. They capture `this`, so the writer has to stay at its address while the worker
        // exists.
        FlacSink sink;
        sink.write = [this](std::span<const std::uint8_t> bytes) {
            const auto size = static_cast<qint64>(bytes.size());
            return m_file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
        };
        sink.seek = [this](std::uint64_t offset) { return m_file.seek(static_cast<qint64>(offset)); };
        sink.tell = [this](std::uint64_t& offset) {
            offset = static_cast<std::uint64_t>(m_file.pos());
            return true;
        };
        m_flac = std::make_unique<FlacWorker>(std::move(sink));
        const FlacStatus status = m_flac->begin(format, title.toStdString());
        if (status == FlacStatus::Ok) return true;
        if (status == FlacStatus::SinkFailed) return fail(m_file.errorString());
        // Set without `fail`, whose text would blame the file; here the format is the reason and
        // the message is complete in itself.
        m_failed = true;
        const WavRate rate = wavRateFor(format);
        m_error = RecordingWriterText::tr("This recording's format (%1 bit, %2 Hz) does not fit FLAC: %3")
                      .arg(rate.bits_per_sample)
                      .arg(rate.samples_per_second)
                      .arg(QString::fromStdString(m_flac->error()));
        return false;
    }
    }
    return false;
}

// For a WAV file the total counted here becomes the data size in the final header, so only sample
// bytes may pass through this method.
bool RecordingWriter::add(std::span<const std::uint8_t> bytes) {
    if (m_failed) return false;
    m_bytes += bytes.size();
    if (m_form != Form::Flac) return writeAll(bytes);
    // Without a worker, as when `begin` was not called, the status is `NotStarted` and ends in the
    // "not started" text below.
    const FlacStatus status = m_flac ? m_flac->add(bytes) : FlacStatus::NotStarted;
    if (status == FlacStatus::Ok) return true;
    if (status == FlacStatus::SinkFailed) return fail(m_file.errorString());
    return fail(RecordingWriterText::tr("The FLAC encoder failed: %1")
                    .arg(m_flac ? QString::fromStdString(m_flac->error()) : RecordingWriterText::tr("not started")));
}

bool RecordingWriter::wantsRoom() const { return m_flac && m_flac->wantsRoom(); }

// The coroutine keeps only a pointer to the writer, so the writer must outlive the task. The same
// holds for `drained`.
QCoro::Task<> RecordingWriter::room() {
    if (m_flac) co_await m_flac->room();
}

QCoro::Task<> RecordingWriter::drained() {
    if (m_flac) co_await m_flac->drained();
}

bool RecordingWriter::finish() {
    if (m_failed) return false;
    switch (m_form) {
    // Flushing brings out a write error that buffering had held back, while it can still be
    // reported.
    case Form::Raw: return m_file.flush() || fail(m_file.errorString());
    case Form::Wav: {
        // The data chunk is padded to an even size (a 3-byte sample frame count that is odd
        // never happens: every frame is 6 or 8 bytes).
        std::vector<std::uint8_t> header;
        if (m_plainHeader) {
            // The sizes are narrowed to 32 bits in the next step, so a total above 4294967259
            // bytes would wrap to a small number.
            if (m_bytes > kWavPlainDataLimit)
                return fail(RecordingWriterText::tr("The recording is too long for its header."));
            header = completePlainWavHeader(m_format, static_cast<std::uint32_t>(m_lengthUnits), m_bytes);
        } else {
            header = completeReservedWavHeader(m_format, m_bytes);
            // The same comparison as in `appendReserved`, which picks the tag; the two must stay
            // in step or `isRf64` would contradict the file.
            m_rf64 = m_bytes > kWavReservedDataLimit;
        }
        // The header is overwritten at the start, then the position returns to the end of the
        // samples, so the owner finds the file positioned as after the last `add`.
        const qint64 end = m_file.pos();
        if (!m_file.seek(0)) return fail(m_file.errorString());
        if (!writeAll(header)) return false;
        if (!m_file.seek(end) || !m_file.flush()) return fail(m_file.errorString());
        return true;
    }
    case Form::Flac: {
        const FlacStatus status = m_flac ? m_flac->finish() : FlacStatus::NotStarted;
        if (status == FlacStatus::Ok) return m_file.flush() || fail(m_file.errorString());
        if (status == FlacStatus::SinkFailed) return fail(m_file.errorString());
        return fail(
            RecordingWriterText::tr("The FLAC encoder failed: %1")
                .arg(m_flac ? QString::fromStdString(m_flac->error()) : RecordingWriterText::tr("not started")));
    }
    }
    return false;
}

}  // namespace qal
