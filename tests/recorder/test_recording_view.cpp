// SPDX-License-Identifier: GPL-3.0-or-later
// The recording view: a .WAV and a .HEX file shown with the overview of a direct
// computation, files it cannot show, and play, pause and seek through the player seam.

#include "recorder/delta_codec.h"
#include "recorder/recording_file.h"
#include "recorder/fake_player.h"
#include "recorder/flac_file.h"
#include "recorder/recording_view.h"
#include "recorder/wav_header.h"
#include "support/shown_text.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QLocale>
#include <QTemporaryDir>
#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <random>

namespace qal {
namespace {

using test::FakePlayer;

// Packs each sample as its low `width` bytes, lowest byte first, with the samples kept in the
// order given, so left and right alternate as in a WAV data chunk. At width 3 the sample -2
// becomes FE FF FF. The top byte is dropped there, so callers must pass values that already fit 24
// bits. The cast to unsigned makes the shift work on the plain bit pattern of a negative sample.
std::vector<std::uint8_t> pcmOf(const std::vector<std::int32_t>& samples, std::size_t width) {
    std::vector<std::uint8_t> pcm;
    for (std::int32_t s : samples)
        for (std::size_t b = 0; b < width; ++b) pcm.push_back(static_cast<std::uint8_t>(std::uint32_t(s) >> (8 * b)));
    return pcm;
}

// Creates the file or replaces its content. A failed open and a short write both give false, so
// callers assert on the result before a view opens the path.
bool writeFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

// A WAV file as the utility writes it, of random 24-bit samples at 40960 samples/s.
std::vector<std::uint8_t> wavOf(std::size_t frames, std::vector<std::uint8_t>* pcmOut = nullptr) {
    // The fixed seed gives the same samples in every run, so a failing column can be reproduced.
    std::mt19937 rng(3);
    std::vector<std::int32_t> samples(frames * 2);
    // The arithmetic shift brings a 32-bit value into the signed 24-bit range, and the mask clears
    // the low six bits. The samples are thus multiples of 64 from -8388608 to 8388544, and pcmOf
    // can drop their top byte without loss.
    for (auto& s : samples) s = (static_cast<std::int32_t>(rng()) >> 8) & ~0x3F;
    const auto pcm = pcmOf(samples, 3);
    std::vector<std::uint8_t> file;
    // The length of one unit is only provisional. CompleteWavHeader below puts in the real sizes,
    // which is why it has to run after the samples are appended.
    WriteWavHeader(file, 0x04, 1);
    file.insert(file.end(), pcm.begin(), pcm.end());
    // EXPECT rather than ASSERT, because an ASSERT needs a function that returns void.
    EXPECT_EQ(CompleteWavHeader(file), WavCompletion::Completed);
    if (pcmOut) *pcmOut = pcm;
    return file;
}

// The overview may still be incomplete when openFile returns, so this runs the event loop until
// the view reports it complete. After 20 seconds without that it gives false and the caller's
// assertion fails.
bool waitForOverview(RecordingView& view) {
    return QTest::qWaitFor([&] { return view.overviewComplete(); }, 20000);
}

// Feeds all samples at once to a second WaveformOverview, with the column count the view uses, and
// compares the two column by column. `width` is the bytes of one sample, so 60000 bytes at width 3
// are 10000 frames. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectOverview(const RecordingView& view, std::span<const std::uint8_t> pcm, std::size_t width) {
    WaveformOverview direct(pcm.size() / (2 * width), RecordingView::kColumns, width);
    direct.add(pcm);
    const auto& shown = view.columns();
    // Equal sizes must hold before the loop, which indexes both lists with the same c.
    ASSERT_EQ(shown.size(), direct.columns().size());
    for (std::size_t c = 0; c < shown.size(); ++c) {
        ASSERT_EQ(shown[c].filled, direct.columns()[c].filled) << "column " << c;
        for (int ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(shown[c].min[ch], direct.columns()[c].min[ch]) << "column " << c;
            ASSERT_EQ(shown[c].max[ch], direct.columns()[c].max[ch]) << "column " << c;
        }
    }
}

TEST(RecordingView, ShowsAWavFileWithTheOverviewOfADirectComputation) {
    QTemporaryDir dir;
    std::vector<std::uint8_t> pcm;
    const QString path = dir.filePath(QStringLiteral("File2.WAV"));
    ASSERT_TRUE(writeFile(path, wavOf(10000, &pcm)));
    RecordingView view;
    // The player is in place before openFile, so the source checked further down is the one that
    // opening the file handed over.
    view.setPlayer(new FakePlayer);
    QString error;
    ASSERT_TRUE(view.openFile(path, &error)) << error.toStdString();
    ASSERT_TRUE(waitForOverview(view));
    expectOverview(view, pcm, 3);
    EXPECT_EQ(view.sampleRate(), 40960u);
    EXPECT_EQ(view.sampleBytes(), 3u);
    EXPECT_EQ(view.frames(), 10000u);
    // 10000 frames at 40960 per second last 244.14 ms; the text below shows that as 0.2 s.
    EXPECT_EQ(view.durationMs(), 244);
    EXPECT_EQ(view.L_RecInfo->text(), QStringLiteral("File2.WAV: 40960 samples/s, 24-bit samples, 0.2 s"));
    EXPECT_TRUE(view.B_Play->isEnabled());
    EXPECT_EQ(static_cast<FakePlayer*>(view.player())->source, path);
    // The view is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo asks whether the child would appear once the view does.
    EXPECT_FALSE(view.CB_HexFormat->isVisibleTo(&view));
    EXPECT_FALSE(view.L_HexFormat->isVisibleTo(&view));
}

// A FLAC file the utility wrote shows the same overview as its samples and plays as it is.
// Durations are written in the user's number format.
TEST(RecordingView, DurationsFollowTheUsersNumberFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("File2.WAV"));
    ASSERT_TRUE(writeFile(path, wavOf(10000)));
    const QLocale before;
    // Set before the view is built, since a QLocale made without arguments takes the default of
    // that moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordingView view;
    view.setPlayer(new FakePlayer);
    QString error;
    const bool opened = view.openFile(path, &error);
    // Restored before the assertion, because a failed ASSERT returns at once and would leave the
    // German default in place for whatever runs next in this process.
    QLocale::setDefault(before);
    ASSERT_TRUE(opened) << error.toStdString();
    // Only the duration takes the decimal comma. The rate stays 40960, without the group separator
    // German would put in it.
    EXPECT_EQ(view.L_RecInfo->text(), QStringLiteral("File2.WAV: 40960 samples/s, 24-bit samples, 0,2 s"));
}

TEST(RecordingView, ShowsAFlacFileItWrote) {
    QTemporaryDir dir;
    std::vector<std::uint8_t> pcm;
    // Called only for the samples it hands out through pcm; the WAV bytes it returns are not used.
    wavOf(10000, &pcm);
    const QString path = dir.filePath(QStringLiteral("File3.FLAC"));
    // writeFlacFile returns a text that is empty on success, hence isEmpty() as the condition.
    ASSERT_TRUE(writeFlacFile(path, pcm, 0x04, QStringLiteral("Tone")).isEmpty());
    RecordingView view;
    view.setPlayer(new FakePlayer);
    QString error;
    ASSERT_TRUE(view.openFile(path, &error)) << error.toStdString();
    ASSERT_TRUE(waitForOverview(view));
    expectOverview(view, pcm, 3);
    EXPECT_EQ(view.sampleRate(), 40960u);
    EXPECT_EQ(view.frames(), 10000u);
    EXPECT_EQ(view.L_RecInfo->text(), QStringLiteral("File3.FLAC: 40960 samples/s, 24-bit samples, 0.2 s"));
    EXPECT_TRUE(view.B_Play->isEnabled());
    EXPECT_EQ(static_cast<FakePlayer*>(view.player())->source, path);
}

TEST(RecordingView, ShowsARawCopyDecodedWithTheChosenFormat) {
    QTemporaryDir dir;
    std::mt19937 rng(4);
    std::vector<std::int32_t> samples(2 * 3000);
    // Dividing by 4 keeps the samples between -2^29 and 2^29 - 1, so the difference of any two
    // stays within 32 bits.
    for (auto& s : samples) s = static_cast<std::int32_t>(rng()) / 4;
    const EncodeResult encoded = encodeDataBlocks(samples, 0x05);
    ASSERT_EQ(encoded.status, EncodeStatus::Ok);
    const QString path = dir.filePath(QStringLiteral("File1.HEX"));
    ASSERT_TRUE(writeFile(path, encoded.blocks));
    std::vector<std::uint8_t> pcm;
    // The expected samples come from decoding the blocks, not from `samples`. The comparison
    // therefore covers what the file really holds, whatever number of frames the encoder put into
    // its blocks.
    ASSERT_TRUE(decodeRawRecording(encoded.blocks, 0x05, pcm));

    RecordingView view;
    view.setPlayer(new FakePlayer);
    // Raw blocks have no header to read a rate from, so the format has to be set before the file
    // is opened. The low two bits of 0x05 are 1, which means 81920 samples/s of 4 bytes each.
    view.setHexFormat(0x05);
    QString error;
    ASSERT_TRUE(view.openFile(path, &error)) << error.toStdString();
    ASSERT_TRUE(waitForOverview(view));
    expectOverview(view, pcm, 4);
    EXPECT_EQ(view.sampleRate(), 81920u);
    EXPECT_EQ(view.frames(), pcm.size() / 8);
    EXPECT_TRUE(view.CB_HexFormat->isVisibleTo(&view));
    // The box has a label that names it and takes the keyboard to it.
    EXPECT_TRUE(view.L_HexFormat->isVisibleTo(&view));
    EXPECT_EQ(view.L_HexFormat->buddy(), view.CB_HexFormat);
    // Played from a WAV file of its own, which holds the decoded samples.
    ASSERT_TRUE(view.canPlay());
    QFile played(static_cast<FakePlayer*>(view.player())->source);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    const QByteArray wav = played.readAll();
    // The first 44 bytes are the plain WAV header; everything after them must equal the decoded
    // samples.
    EXPECT_EQ(wav.mid(44), QByteArray(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size())));

    // Another format chosen in the view reads the file anew.
    int chosen = 0;
    QObject::connect(&view, &RecordingView::hexFormatChosen, [&chosen] { ++chosen; });
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the
    // user, so the test emits it itself.
    view.CB_HexFormat->setCurrentIndex(0);
    emit view.CB_HexFormat->activated(0);
    ASSERT_TRUE(waitForOverview(view));
    EXPECT_EQ(chosen, 1);
    // Index 0 stands for a format of 40960 samples/s and 3 bytes per sample. Rate and width both
    // differ from the first reading, which shows that the file was read again.
    EXPECT_EQ(view.sampleRate(), 40960u);
    EXPECT_EQ(view.sampleBytes(), 3u);
}

TEST(RecordingView, FilesItCannotShowLeaveTheViewAsItWas) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.wav"));
    ASSERT_TRUE(writeFile(good, wavOf(100)));
    // Offset 22 holds the low byte of the channel count, so this turns 2 into 1 and leaves the
    // rest of a valid file untouched.
    auto mono = wavOf(100);
    mono[22] = 1;
    // Each case fails for a different reason. notes.txt and broken.FLAC hold the same three bytes
    // but expect different messages, so the ending of the name decides which check refuses the
    // file.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* text;  // a part of the message
    } cases[] = {
        {"notes.txt", {1, 2, 3}, "only .WAV, .FLAC and .HEX recordings"},
        {"broken.FLAC", {1, 2, 3}, "no FLAC file"},
        {"mono.WAV", mono, "two channels"},
        {"short.HEX", std::vector<std::uint8_t>(100), "no whole data block"},
        {"missing.WAV", {}, "Cannot open file"},
    };
    RecordingView view;
    view.setPlayer(new FakePlayer);
    QString error;
    ASSERT_TRUE(view.openFile(good, &error));
    ASSERT_TRUE(waitForOverview(view));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // No bytes means the file is not created, which is how missing.WAV comes to be missing.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(writeFile(path, c.bytes));
        }
        // Cleared so that the message of the case before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(view.openFile(path, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
        EXPECT_EQ(view.name(), QStringLiteral("good.wav"));
        EXPECT_EQ(view.frames(), 100u);
    }
}

TEST(RecordingView, PlayPauseAndSeekThroughThePlayer) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("File0.WAV"));
    ASSERT_TRUE(writeFile(path, wavOf(40960)));  // one second
    RecordingView view;
    auto* player = new FakePlayer;
    view.setPlayer(player);
    // The view asks this callback for the output's name; the name must have reached the player
    // once Play is clicked.
    view.audioOutput = [] { return QStringLiteral("Headset"); };
    // Size and show give the waveform a laid-out width, which the click position further down is
    // computed from.
    view.resize(400, 200);
    view.show();
    QString error;
    ASSERT_TRUE(view.openFile(path, &error));
    ASSERT_TRUE(waitForOverview(view));

    view.B_Play->click();
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->output, QStringLiteral("Headset"));
    EXPECT_EQ(test::shownText(view.B_Play->text()), QStringLiteral("Pause"));

    // The marker follows the player.
    emit player->positionChanged(500);
    EXPECT_DOUBLE_EQ(view.W_Wave->marker(), 0.5);
    EXPECT_EQ(view.L_RecPos->text(), QStringLiteral("0.5 s"));

    // A click on the waveform moves the position there.
    const int x = view.W_Wave->width() / 4;
    // Sent straight to the widget, so the test does not depend on a real pointer. At a width of
    // 380, x is 95 and the player should go to 250 ms.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 10), view.W_Wave->mapToGlobal(QPointF(x, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.W_Wave, &press);
    EXPECT_NEAR(player->at, 1000.0 * x / view.W_Wave->width(), 1.0);
    // The recording lasts 1000 ms, so 0.002 of the width is 2 ms, enough room for a position
    // rounded to whole milliseconds.
    EXPECT_NEAR(view.W_Wave->marker(), double(x) / view.W_Wave->width(), 0.002);

    view.B_Play->click();
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(test::shownText(view.B_Play->text()), QStringLiteral("Play"));

    // The keys do what the mouse does: a position, and Space plays or pauses.
    EXPECT_EQ(view.W_Wave->focusPolicy(), Qt::StrongFocus);
    struct Step {
        Qt::Key key;
        qint64 at_ms;
    };
    // Each step starts where the one before ended: Right adds 10 ms, Page Down 100 ms. The second
    // Left at 0 and the last Right at 1000 check that the position stops at the ends of the
    // recording.
    const Step steps[] = {{Qt::Key_End, 1000},     {Qt::Key_Home, 0},    {Qt::Key_Right, 10},
                          {Qt::Key_PageDown, 110}, {Qt::Key_PageUp, 10}, {Qt::Key_Left, 0},
                          {Qt::Key_Left, 0},       {Qt::Key_End, 1000},  {Qt::Key_Right, 1000}};
    for (const Step& step : steps) {
        QTest::keyClick(view.W_Wave, step.key);
        EXPECT_EQ(player->at, step.at_ms) << QKeySequence(step.key).toString().toStdString();
    }
    // The steps end at 1000 ms, so Home takes the position back to the start before Space plays.
    QTest::keyClick(view.W_Wave, Qt::Key_Home);
    QTest::keyClick(view.W_Wave, Qt::Key_Space);
    EXPECT_TRUE(player->playing);
    QTest::keyClick(view.W_Wave, Qt::Key_Space);
    EXPECT_FALSE(player->playing);
}

// Without an audio output Play says so once, then stays disabled and its tooltip says why,
// also for the next recording shown.
TEST(RecordingView, WithoutAudioOutputPlayIsDisabledAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("File0.WAV"));
    ASSERT_TRUE(writeFile(path, wavOf(4096)));
    RecordingView view;
    auto* player = new FakePlayer;
    // The fake then acts as a player on a machine with no audio output.
    player->hasOutput = false;
    view.setPlayer(player);
    // Watches from before the file is opened, so the count of one below also shows that opening
    // alone reports nothing.
    QSignalSpy problems(&view, &RecordingView::problem);
    QString error;
    ASSERT_TRUE(view.openFile(path, &error));
    ASSERT_TRUE(waitForOverview(view));
    // Play is still enabled here: the missing output is noticed at the click, not when the file is
    // opened.
    ASSERT_TRUE(view.B_Play->isEnabled());

    view.B_Play->click();
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(view.B_Play->isEnabled());
    // ASSERT, since the next line reads the first entry and needs it to exist.
    ASSERT_EQ(problems.size(), 1);
    const QString why = problems.at(0).at(0).toString();
    EXPECT_TRUE(why.contains(QStringLiteral("no audio output"))) << why.toStdString();
    EXPECT_EQ(view.B_Play->toolTip(), why);

    ASSERT_TRUE(view.openFile(path, &error));
    ASSERT_TRUE(waitForOverview(view));
    EXPECT_FALSE(view.B_Play->isEnabled());
    // Still the one problem from the click; opening a recording again does not repeat it.
    EXPECT_EQ(problems.size(), 1);
}

// Qt Multimedia's own objects behind the seam, offscreen: the file and the output reach them
// whether or not the machine has an audio device (a machine without one plays to none).
TEST(RecordingView, TheMediaPlayerGetsTheFileAndTheChosenOutput) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("File0.WAV"));
    ASSERT_TRUE(writeFile(path, wavOf(4096)));
    // The backend the window chooses (each test runs in a process of its own).
    preferMediaBackend();
    MediaRecordingPlayer player;
    player.setSource(path);
    EXPECT_EQ(player.mediaPlayer()->source(), QUrl::fromLocalFile(path));
    EXPECT_EQ(player.mediaPlayer()->audioOutput(), player.audioOutput());
    // A machine without audio output plays nothing (the backend would crash playing to none).
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    // An unknown name still counts as success where outputs exist, and the default device is then
    // used. Only a machine with no output at all gives false.
    EXPECT_EQ(player.setOutput(QStringLiteral("no such output")), !outputs.isEmpty());
    if (!outputs.isEmpty() && !QMediaDevices::defaultAudioOutput().isNull()) {
        EXPECT_EQ(player.audioOutput()->device(), QMediaDevices::defaultAudioOutput());
    }
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        player.setOutput(device.description());
        // Compares descriptions, not devices: setOutput is given only the description, and two
        // devices may share one.
        EXPECT_EQ(player.audioOutput()->device().description(), device.description());
    }
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    // An empty path must clear the source, leaving no URL behind in the media player.
    player.setSource({});
    EXPECT_TRUE(player.mediaPlayer()->source().isEmpty());
}

}  // namespace
}  // namespace qal
