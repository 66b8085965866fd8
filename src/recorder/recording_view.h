// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording view of the Recorder page: both channels of a recording as a waveform
// overview (the smallest and largest sample per pixel column), a time axis in seconds, the
// sample rate and sample size, and playback with a position marker.
//
// The overview of a whole recording is computed off the GUI thread: first a quick look (a
// few hundred frames of every column), then the exact overview from left to right, shown as
// it grows; the GUI thread only draws. A recording being copied is shown block by block as
// the copy's data arrives (each data block's frames summed up on arrival into one of at most
// kColumns columns; the x axis is the share of the device's data received).
//
// Sources: a WAV file the utility wrote (RF64 as well), a raw .HEX copy (decoded with the data
// format chosen in the view, since the file does not carry it, into a temporary WAV file that
// is also what plays), or a recording just copied (the window's work copy, a temporary file).
// Every source is read from its file a piece at a time: the view holds the overview's columns
// and one piece, whatever the recording's length.

#include "recorder/waveform.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace qal {

class RecordingPlayer;

// Draws the overview: two lanes (channel 0 above channel 1), the time axis below, and the
// playback position as a vertical line. A click or drag asks to move the position there.
class WaveformWidget final : public QWidget {
    Q_OBJECT
public:
    explicit WaveformWidget(QWidget* parent = nullptr);
    // `columns` spread over the width; those at or past `exact_columns` are a first look
    // (drawn lighter). `seconds`: the length the width stands for (0: not known).
    void setOverview(std::vector<WaveformColumn> columns, std::size_t exact_columns, double seconds);
    // The marker at this share of the width; a negative share hides it.
    void setMarker(double share);
    double marker() const { return m_marker; }
    const std::vector<WaveformColumn>& columns() const { return m_columns; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void seekRequested(double share);
    void playPauseRequested();  // Space

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Left and Right move the marker by a hundredth of the length, Page Up and Page Down by a
    // tenth, Home and End to the start and the end; Space plays or pauses.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int axisHeight() const;
    std::vector<WaveformColumn> m_columns;
    std::size_t m_exact = 0;
    double m_seconds = 0;
    double m_marker = -1;
};

class RecordingView final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingView(QWidget* parent = nullptr);
    ~RecordingView() override;

    // The columns of an overview; the widget draws them to its width.
    static constexpr std::size_t kColumns = 2048;

    // Shows a WAV file the utility wrote or a raw .HEX copy (by its extension, any case).
    // False, with the reason in `error`, when the file cannot be shown; the view keeps what it
    // showed then.
    bool openFile(const QString& path, QString* error);
    // Shows a recording just copied: `copy` (the work copy, kept open while shown) holds the WAV
    // file (decoded) or the data blocks as received; `playPath` is the file written, played
    // when given (else a decoded copy plays from `copy`).
    void showCopied(const std::shared_ptr<QTemporaryFile>& copy, bool decoded, std::uint8_t format, const QString& name,
                    const QString& playPath);
    // A copy started: the view shows its blocks as they arrive.
    void beginCopy(const QString& name);
    // One block of the copy stored: `block` as received, `pcm` its samples (empty: decoded here).
    void copyBlock(std::span<const std::uint8_t> block, std::span<const std::uint8_t> pcm, std::uint8_t format,
                   std::uint32_t units_received, std::uint32_t length_units);
    // Shows the blocks so far (at the screen's pace).
    void copyProgress(std::uint8_t format, std::uint32_t units_received, std::uint32_t length_units);
    // Nothing shown.
    void clear();

    // The player (the view takes it); the window's is Qt Multimedia's.
    void setPlayer(RecordingPlayer* player);
    RecordingPlayer* player() const { return m_player; }
    // The description of the audio output to play to; empty: the system's default.
    std::function<QString()> audioOutput;
    // The data format a .HEX file is decoded with (rate code in bits 0-1, layout in bit 2).
    void setHexFormat(std::uint8_t format);
    std::uint8_t hexFormat() const;

    // What is shown.
    QString name() const { return m_name; }
    std::uint32_t sampleRate() const { return m_rate; }
    std::size_t sampleBytes() const { return m_sampleBytes; }
    std::uint64_t frames() const { return m_frames; }
    qint64 durationMs() const;
    bool overviewComplete() const { return m_complete; }
    bool canPlay() const { return !m_playPath.isEmpty(); }
    const std::vector<WaveformColumn>& columns() const;

    QLabel* L_RecInfo = nullptr;        // name, sample rate and size, length
    QPushButton* B_Play = nullptr;      // "Play" / "Pause"
    QLabel* L_RecPos = nullptr;         // the position: "12.3 s"
    QComboBox* CB_HexFormat = nullptr;  // the format a .HEX file is read with (shown for one)
    QLabel* L_HexFormat = nullptr;      // names the format box
    WaveformWidget* W_Wave = nullptr;

    // The recording and the work on it, shared with the worker thread (recording_view.cpp).
    struct Data;
    struct Job;

signals:
    // The overview of a whole recording is complete.
    void overviewFinished();
    // The user chose another .HEX data format.
    void hexFormatChosen(std::uint8_t format);
    // A recording could not be decoded or played; the text says why.
    void problem(const QString& text);

private:
    void start(std::shared_ptr<Data> data);
    void stopJob();
    void showInfo();
    void showPosition(qint64 ms);
    void togglePlay();
    void enablePlay(bool playable);
    void seekTo(double share);
    struct Update {
        std::vector<WaveformColumn> columns;
        std::size_t exact = 0;
        std::uint64_t frames = 0;
        bool done = false;
        QString playPath;  // a raw copy's playable form, once written
        QString error;
    };
    void receive(std::uint64_t generation, Update update);
    RecordingPlayer& ensurePlayer();
    bool showFile(const QString& path, QString* error);

    RecordingPlayer* m_player = nullptr;
    std::shared_ptr<Job> m_job;
    std::uint64_t m_generation = 0;
    QString m_name;
    QString m_hexPath;  // the .HEX file shown (reopened when its format is changed)
    QString m_playPath;
    std::uint32_t m_rate = 0;
    std::size_t m_sampleBytes = 0;
    std::uint64_t m_frames = 0;
    bool m_complete = false;
    bool m_noAudioOutput = false;  // found at the first Play: stays for the view's life
    qint64 m_position = 0;
    std::unique_ptr<QTemporaryDir> m_tempDir;  // the playable form of raw copies
    // A copy in progress: one summary column per data block.
    std::vector<WaveformColumn> m_live;
    std::vector<std::uint8_t> m_liveDecoded;  // a raw block decoded for the picture
    std::uint64_t m_liveFrames = 0;
};

}  // namespace qal
