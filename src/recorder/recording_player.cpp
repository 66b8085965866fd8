// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recording_player.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct RecordingPlayerText {
    Q_DECLARE_TR_FUNCTIONS(RecordingPlayerText)
};

}  // namespace

// A variable that is set but empty counts as not set and is replaced as well.
void preferMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// Player and output are children of this object and go with it. Qt's playback state is reduced to
// one flag here, so paused and stopped both arrive as "not playing".
MediaRecordingPlayer::MediaRecordingPlayer(QObject* parent)
    : RecordingPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::positionChanged, this, &RecordingPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        // Listeners get a text in any case: the backend's own where it gives one, else a general
        // one.
        emit failed(text.isEmpty() ? RecordingPlayerText::tr("The recording cannot be played.") : text);
    });
}

// An empty path becomes an empty QUrl, which unloads the player; any other path is taken as a
// local file, never as a web address.
void MediaRecordingPlayer::setSource(const QString& path) {
    m_player->stop();
    m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
}

// The outputs are listed anew on each call, so one plugged in or removed since the last playback
// is noticed.
bool MediaRecordingPlayer::setOutput(const QString& description) {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    // Without any output the backend's render thread has nothing to play to: no playback.
    if (outputs.isEmpty()) return false;
    QAudioDevice chosen = QMediaDevices::defaultAudioOutput();
    // The default stays chosen when no description matches; when several outputs share one
    // description, the last of them is taken.
    for (const QAudioDevice& device : outputs)
        if (!description.isEmpty() && device.description() == description) chosen = device;
    if (chosen.isNull()) chosen = outputs.first();
    if (chosen != m_output->device()) m_output->setDevice(chosen);
    return true;
}

void MediaRecordingPlayer::play() { m_player->play(); }

void MediaRecordingPlayer::pause() { m_player->pause(); }

void MediaRecordingPlayer::setPosition(qint64 ms) { m_player->setPosition(ms); }

qint64 MediaRecordingPlayer::position() const { return m_player->position(); }

bool MediaRecordingPlayer::isPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }

}  // namespace qal
