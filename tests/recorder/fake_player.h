// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording player for tests: it plays nothing and keeps what the view asked for.

#include "recorder/recording_player.h"

namespace qal::test {

// A player that only keeps its state: what the view asked for.
class FakePlayer final : public RecordingPlayer {
public:
    QString source, output;
    qint64 at = 0;
    bool playing = false;
    void setSource(const QString& path) override { source = path; }
    bool hasOutput = true;  // false: a machine without audio output
    bool setOutput(const QString& description) override {
        output = description;
        return hasOutput;
    }
    void play() override {
        playing = true;
        emit playingChanged(true);
    }
    void pause() override {
        playing = false;
        emit playingChanged(false);
    }
    void setPosition(qint64 ms) override {
        at = ms;
        emit positionChanged(ms);
    }
    qint64 position() const override { return at; }
    bool isPlaying() const override { return playing; }
};

}  // namespace qal::test
