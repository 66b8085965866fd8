// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback of a recording file for the recording view, behind a small seam: the window uses
// Qt Multimedia (`MediaRecordingPlayer`); a test can put a player of its own in its place.
//
// Positions are milliseconds from the start of the recording.

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace qal {

// Chooses Qt Multimedia's FFmpeg backend unless QT_MEDIA_BACKEND names one: it plays 24- and
// 32-bit PCM and FLAC at every rate the device records without further plugins (the
// GStreamer backend needs plugins that a bare machine lacks, and fails without them). Call
// before the first use of Qt Multimedia.
void preferMediaBackend();

class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The file to play (a WAV or FLAC file); an empty path stops and unloads.
    virtual void setSource(const QString& path) = 0;
    // The audio output by its description; empty or unknown: the system's default output.
    // False when the machine has no audio output at all: nothing can be played then.
    virtual bool setOutput(const QString& description) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual bool isPlaying() const = 0;

signals:
    void positionChanged(qint64 ms);
    void playingChanged(bool playing);
    // Playback failed (no output, a file the backend cannot read); the text says why.
    void failed(const QString& text);
};

class MediaRecordingPlayer final : public RecordingPlayer {
    Q_OBJECT
public:
    explicit MediaRecordingPlayer(QObject* parent = nullptr);
    void setSource(const QString& path) override;
    bool setOutput(const QString& description) override;
    void play() override;
    void pause() override;
    void setPosition(qint64 ms) override;
    qint64 position() const override;
    bool isPlaying() const override;

    QMediaPlayer* mediaPlayer() const { return m_player; }
    QAudioOutput* audioOutput() const { return m_output; }

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
};

}  // namespace qal
