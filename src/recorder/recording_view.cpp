// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recording_view.h"

#include "app/widget_place.h"
#include "recorder/delta_codec.h"
#include "recorder/flac_file.h"
#include "recorder/recording_file.h"
#include "recorder/recording_player.h"
#include "recorder/recording_writer.h"
#include "recorder/wav_header.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qal {

namespace {

// Draws a recording's waveform and plays the recording, while the reading and decoding run on a
// pool thread. An opened file or a finished copy becomes a `Data` record, which `start()` hands to
// `computeOverview()`; its updates come back through `Job` to `receive()` on the view's own
// thread. A generation number and the job's cancelled flag keep results of an earlier recording
// off the screen. A copy still running takes another path, without a worker: `beginCopy()`, then
// `copyBlock()` for the data and `copyProgress()` to show it. A non-empty `m_live` marks that
// state and turns off seeking and the marker; `clear()` ends either state before a new one begins.
QString playTip() {
    return RecordingView::tr(
        "Plays the recording to the audio output chosen on the receiver page (or the system's default)");
}
QString noAudioOutputText() {
    return RecordingView::tr("This machine has no audio output: the recording cannot be played.");
}

}  // namespace

namespace {

constexpr std::uint64_t kFirstLookFrames = 256;            // frames per column of the first look
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;  // the exact pass reads this much at a time
constexpr qint64 kShowEveryMs = 40;                        // the growing overview is shown this often

// 2 to the power of 31. The painter divides by this for both sample widths, so the bounds in a
// column have to be on a 32-bit scale.
double fullScale() { return 2147483648.0; }

// Unites the bounds of `from` into `into`.
void unite(WaveformColumn& into, const WaveformColumn& from) {
    // An empty column has no bounds to give: uniting its zeros would turn a range of 5 to 9 into 0
    // to 9.
    if (!from.filled) return;
    if (!into.filled) {
        into = from;
        return;
    }
    for (int ch = 0; ch < 2; ++ch) {
        into.min[ch] = std::min(into.min[ch], from.min[ch]);
        into.max[ch] = std::max(into.max[ch], from.max[ch]);
    }
}

// In the user's number format ("0.5 s", "0,5 s").
QString secondsText(double seconds, int decimals) {
    return QStringLiteral("%1 s").arg(QLocale().toString(seconds, 'f', decimals));
}

}  // namespace

// ---- the drawing --------------------------------------------------------------------------

WaveformWidget::WaveformWidget(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before a paint, so `paintEvent()` has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(RecordingView::tr("Waveform"));
    setToolTip(RecordingView::tr("Both channels, channel 1 above channel 2; click to play from there"));
    setAccessibleDescription(RecordingView::tr(
        "Left and Right move the play position, Page Up and Page Down in larger steps, Home and End to "
        "the start and the end; Space plays or pauses"));
}

// The steps are shares of the whole recording, not seconds: from 0.25, Right asks for 0.26 and
// Page Down for 0.35. The marker is not moved here; the view answers the request with
// `setMarker()`.
void WaveformWidget::keyPressEvent(QKeyEvent* event) {
    // A hidden marker is negative and counts as the start.
    const double at = std::max(0.0, m_marker);
    double to = -1;
    switch (event->key()) {
    case Qt::Key_Left: to = at - 0.01; break;
    case Qt::Key_Right: to = at + 0.01; break;
    case Qt::Key_PageUp: to = at - 0.1; break;
    case Qt::Key_PageDown: to = at + 0.1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = 1; break;
    case Qt::Key_Space: emit playPauseRequested(); return;
    // The base class leaves the event unaccepted, so keys such as Tab or a shortcut still work in
    // the window.
    default: return QWidget::keyPressEvent(event);
    }
    emit seekRequested(std::clamp(to, 0.0, 1.0));
}

// The first `exact_columns` columns come from the full pass and are painted dark, the rest are a
// first look and painted light. With `seconds` at 0 the axis gets no ticks.
void WaveformWidget::setOverview(std::vector<WaveformColumn> columns, std::size_t exact_columns, double seconds) {
    m_columns = std::move(columns);
    m_exact = exact_columns;
    m_seconds = seconds;
    update();
}

// 0 is the left edge and 1 the right; a negative share hides the marker.
void WaveformWidget::setMarker(double share) {
    m_marker = share;
    update();
}

// One line of text below a tick of 4 pixels, with 2 pixels to spare.
int WaveformWidget::axisHeight() const { return fontMetrics().height() + 6; }

QSize WaveformWidget::sizeHint() const { return {600, 8 * fontMetrics().height() + axisHeight()}; }

QSize WaveformWidget::minimumSizeHint() const { return {200, 4 * fontMetrics().height() + axisHeight()}; }

void WaveformWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const int width = std::max(1, this->width());
    const int lanes = std::max(2, height() - axisHeight());
    // Each channel swings by `half` around its centre line: 200 pixels give a half of 50 and
    // centres at 50 and 150, so the two lanes meet at 100 without overlapping.
    const double half = lanes / 4.0;
    const double centre[2] = {half, 3 * half};
    const QColor exact(0x1b, 0x6e, 0x7a);
    const QColor firstLook(0x9c, 0xc7, 0xcd);
    painter.setPen(colours.color(QPalette::Mid));
    for (double y : centre) painter.drawLine(QPointF(0, y), QPointF(width, y));
    painter.drawLine(QPointF(0, 2 * half), QPointF(width, 2 * half));

    const std::size_t n = m_columns.size();
    if (n > 0) {
        QVector<QLineF> sure, rough;
        for (int x = 0; x < width; ++x) {
            // Maps a pixel to the columns under it. With 1000 columns on 300 pixels, pixel 1
            // unites columns 3 to 5. With 100 columns on 300 pixels, the `first + 1` below gives
            // pixels 0 to 2 column 0 each instead of an empty range.
            const std::size_t first = static_cast<std::size_t>(std::uint64_t(x) * n / std::uint64_t(width));
            const std::size_t last =
                std::max(first + 1, static_cast<std::size_t>(std::uint64_t(x + 1) * n / std::uint64_t(width)));
            WaveformColumn column{};
            column.filled = false;
            for (std::size_t c = first; c < last && c < n; ++c) unite(column, m_columns[c]);
            // Where no data has come yet only the centre line shows.
            if (!column.filled) continue;
            // A pixel is dark only when all its columns are exact; a single first-look column
            // makes it light.
            QVector<QLineF>& lines = last <= m_exact ? sure : rough;
            for (int ch = 0; ch < 2; ++ch) {
                // Screen y grows downwards, so the maximum gives the top: half of full scale with
                // a `half` of 50 ends 25 pixels above the centre.
                const double top = centre[ch] - column.max[ch] / fullScale() * half;
                const double bottom = centre[ch] - column.min[ch] / fullScale() * half;
                // Silence has equal bounds and still gets a line one pixel long.
                lines << QLineF(x + 0.5, top, x + 0.5, std::max(bottom, top + 1));
            }
        }
        painter.setPen(firstLook);
        painter.drawLines(rough);
        painter.setPen(exact);
        painter.drawLines(sure);
    }

    // The time axis: ticks at a round number of seconds, far enough apart for their labels.
    const int axisTop = lanes;
    painter.fillRect(QRect(0, axisTop, width, height() - axisTop), colours.color(QPalette::Window));
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawLine(0, axisTop, width, axisTop);
    if (m_seconds > 0) {
        static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5,  1,    2,     5,    10,
                                       15,    30,    60,    120,  300,  600,  900, 1800, 3600, 7200, 18000, 36000};
        const double perSecond = width / m_seconds;
        // The end time with three decimals stands for the widest label, and 16 pixels are added as
        // a gap.
        const int labelWidth = fontMetrics().horizontalAdvance(secondsText(m_seconds, 3)) + 16;
        // Used when even the largest step is too narrow; the overlap test below then thins out the
        // labels.
        double step = steps[std::size(steps) - 1];
        // Takes the smallest step whose ticks are a label's width apart. A recording of 60 s on
        // 600 pixels has 10 pixels to the second: with a `labelWidth` of 66, a step of 5 s gives
        // 50 pixels and is passed over, and 10 s gives 100 and is taken.
        for (double s : steps)
            if (s * perSecond >= labelWidth) {
                step = s;
                break;
            }
        // As many decimals as the step needs: none for 5 s, one for 0.5 s, two for 0.02 s, three
        // for 0.005 s. With fewer, neighbouring ticks would show the same text.
        const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
        // Starts far to the left of the widget, so the first label is not left out.
        int lastRight = std::numeric_limits<int>::min() / 2;  // the previous label's right edge
        // Adding the step again and again gathers rounding errors; the margin of a thousandth of a
        // step keeps the last tick when `t` ends up slightly above the length.
        for (double t = 0; t <= m_seconds + step / 1000; t += step) {
            const int x = static_cast<int>(std::lround(t * perSecond));
            painter.drawLine(x, axisTop, x, axisTop + 4);
            const QString label = secondsText(t, decimals);
            const int w = fontMetrics().horizontalAdvance(label);
            // The first and last labels are kept inside the widget; a label that would then
            // touch its neighbour is left out (its tick stays).
            const int left = std::clamp(x - w / 2, 0, std::max(0, width - w));
            if (left < lastRight + 8) continue;
            painter.drawText(QRect(left, axisTop + 4, w, height() - axisTop - 4), Qt::AlignLeft | Qt::AlignTop, label);
            lastRight = left + w;
        }
    }

    if (m_marker >= 0) {
        // Share 1 falls on the last pixel, width - 1; the plain width would put the line outside.
        const double x = std::min(m_marker, 1.0) * (width - 1);
        painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2));
        painter.drawLine(QPointF(x, 0), QPointF(x, lanes));
    }
    if (hasFocus()) {  // where the keys go
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void WaveformWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    emit seekRequested(std::clamp(event->position().x() / std::max(1, width()), 0.0, 1.0));
}

// A move event names no single button, so the held ones are tested. While the button is down Qt
// also reports positions outside the widget, even negative ones; the clamp turns these into the
// start or the end.
void WaveformWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    emit seekRequested(std::clamp(event->position().x() / std::max(1, width()), 0.0, 1.0));
}

// ---- the recording and the work on it ---------------------------------------------------

struct RecordingView::Data {
    // Shown in the caption and the messages; its base name also names the WAV file a raw copy is
    // decoded into.
    QString name;
    QString path;        // the file read: a WAV file, or data blocks (`raw`)
    QString playPath;    // played as it is (a WAV or FLAC file)
    QString playFolder;  // a raw copy's playable WAV goes here
    std::uint8_t format = 0;
    bool raw = false;                      // `path` holds data blocks to decode first
    bool flac = false;                     // `path` is a FLAC file, decoded into a WAV to read
    std::shared_ptr<QTemporaryFile> held;  // keeps the window's work copy alive
    std::uint64_t dataOffset = 0;          // where the samples start in a WAV file
    // 0 for a raw recording, whose length the worker reads from the WAV it has decoded.
    std::uint64_t frames = 0;
};

// Shared by the view and the worker; the view lets go of it when it shows something else.
struct RecordingView::Job {
    // Polled by the worker between pieces of work without taking the mutex, hence atomic.
    std::atomic<bool> cancelled{false};
    // Held while an update is queued and while the view detaches itself, so `view` cannot change
    // between the test and the call in `post()`.
    std::mutex mutex;
    RecordingView* view = nullptr;
    // The view's number when the job was started; it travels with each update so that `receive()`
    // can tell old ones.
    std::uint64_t generation = 0;

    // Called on the worker's thread. It touches nothing of the view but queues the update for the
    // view's thread; Qt drops a queued call whose receiver is destroyed before it is delivered.
    void post(Update update) {
        std::lock_guard lock(mutex);
        if (!view || cancelled) return;
        QMetaObject::invokeMethod(
            view, [v = view, g = generation, u = std::move(update)]() mutable { v->receive(g, std::move(u)); },
            Qt::QueuedConnection);
    }
};

namespace {

// Reads the header of the WAV file `file` (open): where its samples start and how many frames
// it holds.
RecordingWavParse readWavHeader(QFile& file) {
    // Reads from the current position, so the file has to be freshly opened. A failed read gives
    // an empty span, which the parser refuses.
    const QByteArray head = file.read(4096);
    return parseRecordingWav({reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())},
                             static_cast<std::uint64_t>(file.size()));
}

// The playable form of a raw copy: its blocks decoded into a WAV file in `folder`, a piece at a
// time. Empty when it cannot be written.
QString writePlayableWav(const std::shared_ptr<RecordingView::Job>& job, const QString& folder, const QString& name,
                         const QString& rawPath, std::uint8_t format) {
    QFile raw(rawPath);
    // The folder is empty when the view could not make its temporary folder.
    if (folder.isEmpty() || !raw.open(QIODevice::ReadOnly)) return {};
    // Only the last suffix is replaced: "a.b.HEX" becomes "a.b.wav".
    const QString path = QDir(folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".wav"));
    // The data reaches the final name only with `commit()`, so each early return below leaves no
    // half-written WAV file under it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    RecordingWriter writer(file, RecordingWriter::Form::Wav);
    const std::uint64_t blocks = static_cast<std::uint64_t>(raw.size()) / kDataBlockBytes;
    // The length is announced in units of 256 bytes, 16 to a block: 10 blocks are 160 units.
    if (!writer.begin(format, blocks * (kDataBlockBytes / 256), QString())) return {};
    // One buffer serves every block; only the first `bytes_written` bytes of it are valid after a
    // decode.
    std::vector<std::uint8_t> pcm(kDecodeBufferBytes);
    for (std::uint64_t n = 0; n < blocks; ++n) {
        // A cancelled job and a failure both return an empty path; the caller looks at the flag to
        // tell them apart.
        if (job->cancelled) return {};
        std::uint8_t block[kDataBlockBytes];
        if (raw.read(reinterpret_cast<char*>(block), kDataBlockBytes) != qint64(kDataBlockBytes)) return {};
        const DecodeResult result = DecodeDataBlock(block, format, std::span<std::uint8_t>(pcm));
        if (result.status != DecodeStatus::Ok || !writer.add({pcm.data(), result.bytes_written})) return {};
    }
    if (!writer.finish() || !file.commit()) return {};
    return path;
}

// The samples of frames [first, first + count) of an open WAV file.
bool readFrames(QFile& file, const RecordingView::Data& data, std::uint64_t first, std::uint64_t count,
                std::vector<std::uint8_t>& out) {
    const std::size_t frameBytes = 2 * sampleBytes(data.format);
    out.resize(static_cast<std::size_t>(count) * frameBytes);
    if (!file.seek(static_cast<qint64>(data.dataOffset + first * frameBytes))) return false;
    const qint64 got = file.read(reinterpret_cast<char*>(out.data()), static_cast<qint64>(out.size()));
    if (got < 0) return false;
    // Near the end of the file fewer bytes arrive than asked for, and a cut frame is dropped: 100
    // bytes at 6 bytes per frame become 96. True with an empty `out` therefore means that no whole
    // frame was left.
    out.resize(static_cast<std::size_t>(got) / frameBytes * frameBytes);
    return true;
}

// Runs on the pool thread and reports through `post` alone. A source that is not a WAV file is
// decoded into one first; then a coarse look fills all columns quickly, and an exact pass from
// start to end replaces it. An update with the done flag set is the last one, with an error text
// or without; a cancelled job returns without one.
void computeOverview(const std::shared_ptr<RecordingView::Job>& job, const std::shared_ptr<RecordingView::Data>& data,
                     auto post) {
    const std::size_t width = sampleBytes(data->format);
    const std::size_t frameBytes = 2 * width;
    QString playPath = data->playPath;
    // A copy of the worker's own, because path, offset and length change below when the samples
    // are read from a decoded file.
    RecordingView::Data wav = *data;
    if (data->raw) {
        // Decoded into the playable WAV file first, which the overview then reads.
        playPath = writePlayableWav(job, data->playFolder, data->name, data->path, data->format);
        if (job->cancelled) return;
        if (playPath.isEmpty()) {
            post({}, 0, 0, true, {}, RecordingView::tr("Cannot decode \"%1\" into a temporary file.").arg(data->name));
            return;
        }
        wav.path = playPath;
    } else if (data->flac) {
        // The FLAC file plays as it is; the overview reads its samples from a WAV decoded here.
        const QString decoded = QDir(data->playFolder).filePath(QStringLiteral("overview.wav"));
        const QString error =
            decodeFlacToWav(data->path, decoded, data->format, [&job] { return bool(job->cancelled); });
        // Tested before the error, so that a decode broken off on purpose is not reported as a
        // failure.
        if (job->cancelled) return;
        if (!error.isEmpty()) {
            post({}, 0, 0, true, {}, error);
            return;
        }
        wav.path = decoded;
    }
    QFile file(wav.path);
    if (!file.open(QIODevice::ReadOnly)) {
        post({}, 0, 0, true, {}, RecordingView::tr("Cannot open file \"%1\". %2").arg(data->name, file.errorString()));
        return;
    }
    if (data->raw || data->flac) {
        // The offset and length in `data` do not describe the WAV decoded above, so both come from
        // its own header.
        const RecordingWavParse parse = readWavHeader(file);
        wav.dataOffset = parse.info.data_offset;
        wav.frames = parse.ok ? parse.info.frames : 0;
    }
    const std::uint64_t frames = wav.frames;
    if (frames == 0) {
        // An empty recording also ends with a done update, without which the view would wait for
        // its end forever.
        post({}, 0, 0, true, playPath, {});
        return;
    }
    const std::size_t n = RecordingView::kColumns;
    // The first look: a few frames at the start of every column.
    std::vector<WaveformColumn> firstLook(n, WaveformColumn{{0, 0}, {0, 0}, false});
    std::vector<std::uint8_t> piece;
    for (std::size_t c = 0; c < n; ++c) {
        if (job->cancelled) return;
        // Column c begins at the first frame i for which i * n / frames rounds down to c, hence
        // the rounding up. 10 frames on 4 columns begin at 0, 3, 5 and 8.
        const std::uint64_t first = (std::uint64_t(c) * frames + n - 1) / n;
        const std::uint64_t end = (std::uint64_t(c + 1) * frames + n - 1) / n;
        // With fewer frames than columns, some columns get no frame and stay unfilled.
        if (end <= first) continue;
        if (!readFrames(file, wav, first, std::min<std::uint64_t>(end - first, kFirstLookFrames), piece)) break;
        if (piece.empty()) break;
        // Sized to the frames really read, which may be fewer than asked for, and reduced to a
        // single column.
        WaveformOverview column(piece.size() / frameBytes, 1, width);
        column.add(piece);
        firstLook[c] = column.columns()[0];
    }
    post(firstLook, 0, frames, false, {}, {});

    WaveformOverview overview(frames, n, width);
    QElapsedTimer shown;
    shown.start();
    // Rounded down to whole frames so that no read splits one: 1048576 bytes at 6 per frame are
    // 174762 frames.
    const std::uint64_t framesPerPiece = kPieceBytes / frameBytes;
    for (std::uint64_t at = 0; at < frames; at += framesPerPiece) {
        if (job->cancelled) return;
        // When the file ends early or a read fails, the pass stops and what it has gathered so far
        // is still posted as the result.
        if (!readFrames(file, wav, at, std::min(framesPerPiece, frames - at), piece) || piece.empty()) break;
        overview.add(piece);
        // The last piece is left out here, because the final update follows at once.
        if (shown.elapsed() >= kShowEveryMs && at + framesPerPiece < frames) {
            shown.restart();
            // Whole columns so far from the exact pass, the first look for the rest.
            const auto exact = static_cast<std::size_t>(overview.framesAdded() * n / frames);
            std::vector<WaveformColumn> columns(overview.columns().begin(),
                                                overview.columns().begin() + static_cast<std::ptrdiff_t>(exact));
            columns.insert(columns.end(), firstLook.begin() + static_cast<std::ptrdiff_t>(exact), firstLook.end());
            post(std::move(columns), exact, frames, false, {}, {});
        }
    }
    // All columns count as exact now. The path goes with this update alone, as the sign that the
    // recording can be played.
    post(overview.columns(), n, frames, true, playPath, {});
}

}  // namespace

// ---- the view ---------------------------------------------------------------------------

RecordingView::RecordingView(QWidget* parent) : QWidget(parent) {
    L_RecInfo = named<QLabel>(this, "L_RecInfo",
                              RecordingView::tr("No recording shown: copy one or open a .WAV, .FLAC or .HEX file"));
    L_RecInfo->setAccessibleDescription(RecordingView::tr("Recording shown"));
    L_RecInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    B_Play = named<QPushButton>(this, "B_Play", RecordingView::tr("&Play"));
    B_Play->setToolTip(playTip());
    B_Play->setEnabled(false);
    // Measured with the other text the button can show, so that switching between the two need not
    // move its neighbours.
    B_Play->setMinimumWidth(sampleWidth(B_Play, RecordingView::tr("Pause"), 24));
    L_RecPos = named<QLabel>(this, "L_RecPos", QString());
    L_RecPos->setAccessibleDescription(RecordingView::tr("Playback position"));
    L_RecPos->setMinimumWidth(sampleWidth(L_RecPos, QStringLiteral("0000.0 s"), 4));
    L_RecPos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CB_HexFormat = named<QComboBox>(this, "CB_HexFormat");
    CB_HexFormat->setAccessibleName(QStringLiteral(".HEX data format"));
    CB_HexFormat->setToolTip(
        RecordingView::tr("A .HEX file does not say how it was recorded: the format it is read with"));
    // An item's index equals its format value. `setHexFormat()` and the default below select by
    // index, while `hexFormat()` reads the stored value, so the order of the items must not
    // change.
    for (std::uint8_t format = 0; format < 8; ++format) {
        const WavRate rate = wavRateFor(format);
        CB_HexFormat->addItem(RecordingView::tr("%1 samples/s, %2-bit, %3-byte sub-blocks")
                                  .arg(rate.samples_per_second)
                                  .arg(rate.bits_per_sample)
                                  .arg(hasSubBlockLayout(format) ? 256 : 4096),
                              format);
    }
    CB_HexFormat->setCurrentIndex(7);
    CB_HexFormat->hide();
    L_HexFormat = named<QLabel>(this, "L_HexFormat", RecordingView::tr("&Read as:"));
    L_HexFormat->setBuddy(CB_HexFormat);
    L_HexFormat->hide();
    W_Wave = named<WaveformWidget>(this, "W_Wave");

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(B_Play);
    top->addWidget(L_RecPos);
    top->addWidget(L_RecInfo, 1);
    top->addWidget(L_HexFormat);
    top->addWidget(CB_HexFormat);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(W_Wave, 1);
    tabOrder({B_Play, CB_HexFormat});

    connect(B_Play, &QPushButton::clicked, this, &RecordingView::togglePlay);
    connect(W_Wave, &WaveformWidget::seekRequested, this, &RecordingView::seekTo);
    // Space in the waveform does not go through the button, so the button's state is tested here.
    connect(W_Wave, &WaveformWidget::playPauseRequested, this, [this] {
        if (B_Play->isEnabled()) togglePlay();
    });
    // `activated` is sent for the user's choice only, so `setHexFormat()` does not cause a file to
    // be read again.
    connect(CB_HexFormat, &QComboBox::activated, this, [this] {
        emit hexFormatChosen(hexFormat());
        // The open .HEX file is read again from its start in the new format. The path is empty
        // when something else is shown, and then only the choice is passed on.
        if (!m_hexPath.isEmpty()) {
            QString error;
            if (!showFile(m_hexPath, &error)) emit problem(error);
        }
    });
}

RecordingView::~RecordingView() { stopJob(); }

// Takes ownership of `player` and deletes the one before. It may be called with a recording
// already shown, whose file is then loaded into the new player.
void RecordingView::setPlayer(RecordingPlayer* player) {
    delete m_player;
    m_player = player;
    player->setParent(this);
    connect(player, &RecordingPlayer::positionChanged, this, &RecordingView::showPosition);
    // The text follows what the player reports and not the click, so it also returns to Play when
    // the recording ends by itself.
    connect(player, &RecordingPlayer::playingChanged, this, [this](bool playing) {
        B_Play->setText(playing ? RecordingView::tr("&Pause") : RecordingView::tr("&Play"));
    });
    connect(player, &RecordingPlayer::failed, this, &RecordingView::problem);
    if (!m_playPath.isEmpty()) player->setSource(m_playPath);
}

RecordingPlayer& RecordingView::ensurePlayer() {
    if (!m_player) setPlayer(new MediaRecordingPlayer);
    return *m_player;
}

// Only the lower three bits count, which keeps the index within the eight items: 0x0F selects 7.
void RecordingView::setHexFormat(std::uint8_t format) { CB_HexFormat->setCurrentIndex(format & 0x07); }

std::uint8_t RecordingView::hexFormat() const {
    return static_cast<std::uint8_t>(CB_HexFormat->currentData().toUInt());
}

// Multiplies first: 20480 frames at 40960 samples/s give 500 ms, where dividing first would give
// 0. A rate of 0 means that no format is known yet.
qint64 RecordingView::durationMs() const { return m_rate == 0 ? 0 : static_cast<qint64>(m_frames * 1000 / m_rate); }

const std::vector<WaveformColumn>& RecordingView::columns() const { return W_Wave->columns(); }

void RecordingView::stopJob() {
    if (!m_job) return;
    std::lock_guard lock(m_job->mutex);
    m_job->cancelled = true;
    m_job->view = nullptr;
    m_job.reset();
}

void RecordingView::clear() {
    stopJob();
    // An update queued before the stop may still be delivered; it carries the old number and
    // `receive()` drops it.
    ++m_generation;
    if (m_player) m_player->setSource({});
    m_name.clear();
    m_hexPath.clear();
    m_playPath.clear();
    m_rate = 0;
    m_sampleBytes = 0;
    m_frames = 0;
    m_complete = false;
    m_position = 0;
    // No copy is running any more, which lets the marker and seeking work again.
    m_live.clear();
    W_Wave->setOverview({}, 0, 0);
    W_Wave->setMarker(-1);
    CB_HexFormat->hide();
    enablePlay(false);
    B_Play->setText(RecordingView::tr("&Play"));
    L_HexFormat->hide();
    L_RecPos->clear();
    L_RecInfo->setText(RecordingView::tr("No recording shown: copy one or open a .WAV, .FLAC or .HEX file"));
}

void RecordingView::start(std::shared_ptr<Data> data) {
    // `clear()` forgets the path, but the caller has already set it for the recording about to be
    // shown, so it is kept across the call.
    const QString hexPath = m_hexPath;
    clear();
    m_hexPath = hexPath;
    CB_HexFormat->setVisible(!m_hexPath.isEmpty());
    L_HexFormat->setVisible(!m_hexPath.isEmpty());
    m_name = data->name;
    m_rate = wavRateFor(data->format).samples_per_second;
    m_sampleBytes = qal::sampleBytes(data->format);
    m_frames = data->frames;
    m_playPath = data->playPath;
    // The player is made when it is first needed (Qt Multimedia takes a while to start).
    if (m_player && !m_playPath.isEmpty()) m_player->setSource(m_playPath);
    enablePlay(!m_playPath.isEmpty());
    // A raw recording has to be decoded before it can be played, and a FLAC file before its
    // samples can be read; both need a place for the WAV. The folder is made once and used again
    // for later recordings.
    if (m_playPath.isEmpty() || data->flac) {
        if (!m_tempDir) m_tempDir = std::make_unique<QTemporaryDir>();
        // Without a valid folder `playFolder` stays empty, and decoding a raw recording then ends
        // with an error message.
        if (m_tempDir->isValid()) data->playFolder = m_tempDir->path();
    }
    showInfo();
    showPosition(0);

    // Each recording gets a job of its own, so a worker still busy with the one before keeps
    // seeing its own flag as cancelled.
    m_job = std::make_shared<Job>();
    m_job->view = this;
    m_job->generation = m_generation;
    auto job = m_job;
    // The lambda shares ownership of job and data, so both, with the temporary file in `held`,
    // last until the worker returns, even when the view has moved on to something else.
    QThreadPool::globalInstance()->start([job, data] {
        computeOverview(job, data,
                        [&job](std::vector<WaveformColumn> columns, std::size_t exact, std::uint64_t frames, bool done,
                               QString playPath, QString error) {
                            job->post({std::move(columns), exact, frames, done, std::move(playPath), std::move(error)});
                        });
    });
}

void RecordingView::receive(std::uint64_t generation, Update update) {
    if (generation != m_generation) return;
    if (!update.error.isEmpty()) {
        emit problem(update.error);
        clear();
        return;
    }
    // A raw recording was started with 0 frames; its real length arrives here.
    m_frames = update.frames;
    W_Wave->setOverview(std::move(update.columns), update.exact, m_rate ? double(m_frames) / m_rate : 0);
    if (update.done) {
        m_complete = true;
        // Only a raw recording has no path to play at this point and takes over the decoded WAV. A
        // WAV or FLAC file could be played from the start, and loading it again would stop a
        // playback already running.
        if (m_playPath.isEmpty() && !update.playPath.isEmpty()) {
            m_playPath = update.playPath;
            if (m_player) m_player->setSource(m_playPath);
            enablePlay(true);
        }
        showInfo();
        // The same position is another share of the width once the length is known, so the marker
        // is placed anew.
        showPosition(m_position);
        emit overviewFinished();
    }
}

void RecordingView::showInfo() {
    // During a copy the rate stays 0 until the first `copyProgress()`, so until then the caption
    // has only the name.
    if (m_rate == 0) {
        L_RecInfo->setText(m_name.isEmpty() ? QString() : RecordingView::tr("Copying %1…").arg(m_name));
        return;
    }
    const QString format = RecordingView::tr("%1 samples/s, %2-bit samples").arg(m_rate).arg(m_sampleBytes * 8);
    const double seconds = double(m_frames) / m_rate;
    if (!m_live.empty())
        L_RecInfo->setText(RecordingView::tr("Copying %1: %2, %3 so far").arg(m_name, format, secondsText(seconds, 1)));
    else
        L_RecInfo->setText(QStringLiteral("%1: %2, %3").arg(m_name, format, secondsText(seconds, 1)));
}

// Remembers the position even when it cannot be shown. The marker needs a known length and no
// running copy: 500 ms of 2000 put it at 0.25.
void RecordingView::showPosition(qint64 ms) {
    m_position = ms;
    const qint64 duration = durationMs();
    W_Wave->setMarker(duration > 0 && m_live.empty() ? double(ms) / double(duration) : -1);
    L_RecPos->setText(duration > 0 && m_live.empty() ? secondsText(ms / 1000.0, 1) : QString());
}

// While `m_noAudioOutput` is set the button stays off whatever is shown, and its tip gives the
// reason.
void RecordingView::enablePlay(bool playable) {
    B_Play->setEnabled(playable && !m_noAudioOutput);
    B_Play->setToolTip(m_noAudioOutput ? noAudioOutputText() : playTip());
}

void RecordingView::togglePlay() {
    if (m_playPath.isEmpty()) return;
    RecordingPlayer& player = ensurePlayer();
    if (player.isPlaying()) {
        player.pause();
        return;
    }
    // The output is asked for at each start, so another choice takes effect with the next Play,
    // not during playback.
    if (!player.setOutput(audioOutput ? audioOutput() : QString())) {
        m_noAudioOutput = true;
        enablePlay(false);
        emit problem(noAudioOutputText());
        return;
    }
    // After the end has been reached, Play begins again at the start.
    if (m_position >= durationMs()) m_position = 0;
    // `m_position` decides: the user may have clicked in the waveform before there was a player to
    // tell.
    if (player.position() != m_position) player.setPosition(m_position);
    player.play();
}

void RecordingView::seekTo(double share) {
    const qint64 duration = durationMs();
    if (duration <= 0 || !m_live.empty()) return;
    // Rounded to the nearest millisecond: 0.3333 of 2000 ms is 667.
    const auto ms = static_cast<qint64>(std::llround(share * double(duration)));
    showPosition(ms);
    // Without a player the position shown above is kept and handed over by `togglePlay()`.
    if (m_player && !m_playPath.isEmpty()) m_player->setPosition(ms);
}

// ---- sources ------------------------------------------------------------------------------

bool RecordingView::openFile(const QString& path, QString* error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString hexPath = suffix == QLatin1String("hex") ? path : QString();
    const QString before = m_hexPath;
    // Set before `showFile()`, because `start()` decides by it whether the format box is visible.
    // It is put back on failure, when the earlier recording is still the one shown.
    m_hexPath = hexPath;
    if (showFile(path, error)) return true;
    m_hexPath = before;
    return false;
}

// Every test that can refuse the file comes before `start()`, which clears the view. `error` has
// to point to a string, as it is written without a test.
bool RecordingView::showFile(const QString& path, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("wav") && suffix != QLatin1String("hex") && suffix != QLatin1String("flac")) {
        *error = QStringLiteral("\"%1\" cannot be shown: only .WAV, .FLAC and .HEX recordings can.").arg(shown);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = RecordingView::tr("Cannot open file \"%1\". %2").arg(shown, file.errorString());
        return false;
    }
    auto data = std::make_shared<Data>();
    data->name = QFileInfo(path).fileName();
    data->path = path;
    if (suffix == QLatin1String("hex")) {
        // One whole block is the least that can be decoded: 4095 bytes are refused, 4096 are
        // shown.
        if (static_cast<std::size_t>(file.size()) < kDataBlockBytes) {
            *error = QStringLiteral("\"%1\" cannot be shown: it holds no whole data block of 4096 bytes.").arg(shown);
            return false;
        }
        data->raw = true;
        // Taken from the box at this moment, which is why a new choice there has to read the file
        // again.
        data->format = hexFormat();
    } else if (suffix == QLatin1String("flac")) {
        const auto info = readFlacFileInfo(path, error);
        if (!info) return false;
        data->flac = true;
        data->format = info->format;
        data->frames = info->frames;
        data->playPath = path;
    } else {
        const RecordingWavParse parse = readWavHeader(file);
        if (!parse.ok) {
            *error = QStringLiteral("\"%1\" cannot be shown: %2.").arg(shown, QString::fromStdString(parse.problem));
            return false;
        }
        data->format = parse.info.format;
        data->dataOffset = parse.info.data_offset;
        data->frames = parse.info.frames;
        data->playPath = path;
    }
    start(std::move(data));
    return true;
}

// `decoded` says what the work copy holds: a WAV file, or data blocks that the worker still has to
// decode. A null copy or one that cannot be opened leaves the view empty.
void RecordingView::showCopied(const std::shared_ptr<QTemporaryFile>& copy, bool decoded, std::uint8_t format,
                               const QString& name, const QString& playPath) {
    QFile file(copy ? copy->fileName() : QString());
    if (!copy || !file.open(QIODevice::ReadOnly)) {
        clear();
        return;
    }
    auto data = std::make_shared<Data>();
    data->name = name;
    data->format = format;
    data->held = copy;
    data->path = copy->fileName();
    if (decoded) {
        const RecordingWavParse parse = readWavHeader(file);
        if (!parse.ok) {
            clear();
            return;
        }
        // The header's own format replaces the one passed in, so samples and description agree.
        data->format = parse.info.format;
        data->dataOffset = parse.info.data_offset;
        data->frames = parse.info.frames;
        // A copy written in a form not played here (FLAC) plays from the work copy's WAV.
        data->playPath = playPath.isEmpty() ? data->path : playPath;
    } else {
        data->raw = true;
    }
    // The format of a copy is known, so the box is not offered; a path left from an earlier .HEX
    // file would bring it back in `start()`.
    m_hexPath.clear();
    start(std::move(data));
}

void RecordingView::beginCopy(const QString& name) {
    clear();
    m_name = name;
    // One unfilled column is enough to mark the copy as running; `copyBlock()` makes the real
    // number once it is told the length.
    m_live.assign(1, WaveformColumn{{0, 0}, {0, 0}, false});
    m_liveFrames = 0;
    showInfo();
}

// Adds one block to the growing picture without showing it. `pcm` holds its samples when the copy
// decodes them anyway and is empty otherwise. `units_received` already includes this block, 16
// units to each. Calls outside a running copy or without a length do nothing.
void RecordingView::copyBlock(std::span<const std::uint8_t> block, std::span<const std::uint8_t> pcm,
                              std::uint8_t format, std::uint32_t units_received, std::uint32_t length_units) {
    if (m_live.empty() || units_received == 0 || length_units == 0) return;
    // One column per block, at most kColumns (a long copy's blocks share them).
    const std::size_t blocks = std::max<std::size_t>(1, (std::size_t{length_units} + 15) / 16);
    // The length was rounded up to whole blocks: 100 units make 7.
    const std::size_t columns = std::min(blocks, kColumns);
    // Normally true for the first block alone; a length that gives another number of columns
    // starts the picture afresh.
    if (m_live.size() != columns) m_live.assign(columns, WaveformColumn{{0, 0}, {0, 0}, false});
    const std::size_t width = qal::sampleBytes(format);
    if (pcm.empty() && !block.empty()) {
        // A raw copy: decoded here for the picture only.
        m_liveDecoded.resize(kDecodeBufferBytes);
        const DecodeResult result = DecodeDataBlock(block, format, std::span<std::uint8_t>(m_liveDecoded));
        // A block that cannot be decoded leaves its column as it was and adds nothing to the frame
        // count.
        if (result.status != DecodeStatus::Ok) return;
        pcm = std::span<const std::uint8_t>(m_liveDecoded.data(), result.bytes_written);
    }
    const std::uint64_t frames = pcm.size() / (2 * width);
    if (frames > 0) {
        WaveformOverview summary(frames, 1, width);
        summary.add(pcm);
        // Since the count includes this block, 16 units give index 0 and 17 to 32 give index 1.
        // Units beyond the announced length go to the last block's place instead of past the end.
        const std::size_t block = std::min<std::size_t>(blocks - 1, (units_received - 1) / 16);
        // Blocks sharing a column are united, not overwritten: with 2000 blocks on 1000 columns,
        // blocks 6 and 7 both fall into column 3.
        unite(m_live[static_cast<std::size_t>(std::uint64_t{block} * columns / blocks)], summary.columns()[0]);
    }
    m_liveFrames += frames;
}

void RecordingView::copyProgress(std::uint8_t format, std::uint32_t units_received, std::uint32_t length_units) {
    if (m_live.empty() || units_received == 0 || length_units == 0) return;
    m_rate = wavRateFor(format).samples_per_second;
    m_sampleBytes = qal::sampleBytes(format);
    // The frames received so far, for the caption; the axis gets the expected length instead.
    m_frames = m_liveFrames;
    // The length the width stands for, from the share of the device's data received so far.
    const double seconds =
        double(m_liveFrames) / m_rate * double(length_units) / double(std::min(units_received, length_units));
    // Everything here counts as exact, since whole blocks were read. The axis already spans the
    // expected end, so the picture fills from the left at a steady scale: 2 s after 400 of 1600
    // units make it 8 s wide.
    W_Wave->setOverview(m_live, m_live.size(), seconds);
    showInfo();
}

}  // namespace qal
