// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line on a terminal, against pocket-sim on loopback: calm redraws, the numbers
// it shows, and no escape codes for a terminal that takes none.

#include "support/processes.h"
#include "support/test_files.h"
#include "support/terminal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qal::test {
namespace {

QByteArray testFile(int size) { return patternFile(size); }

using Files = TempFiles;

TEST(FirmwareProgress, AFourMebibyteUpdateRedrawsCalmlyOnATerminal) {
    Files files;
    const int size = 4 * 1024 * 1024 + 100;  // the last block is padded
    const QString path = files.write(QStringLiteral("POCKET_119.QSW"), testFile(size));
    SimProcess sim({QStringLiteral("--clear-ms"), QStringLiteral("700")});
    ASSERT_TRUE(sim.started());
    const auto run =
        runOnTerminal({QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"), QStringLiteral("update"),
                       path, QStringLiteral("--target"), QStringLiteral("pocket")},
                      {});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString text = QString::fromUtf8(run.output);
    EXPECT_TRUE(text.contains(QStringLiteral("File transfer finished successfully!")));
    // Each redraw returns to the line's start and clears its rest.
    const qsizetype redraws = run.output.count("\x1b[K");
    EXPECT_GE(redraws, 2);
    EXPECT_LE(redraws, run.elapsed_ms / 100 + 5) << "in " << run.elapsed_ms << " ms";
    // The last line: every byte of the file, never more, and the whole of it.
    const QString total = QString::number(size);
    EXPECT_TRUE(text.contains(QStringLiteral("Bytes sent: %1 of %1 (100 %)").arg(total)))
        << text.right(400).toStdString();
    static const QRegularExpression sent(QStringLiteral("Bytes sent: (\\d+) of (\\d+) \\((\\d+) %\\)"));
    for (auto it = sent.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        EXPECT_LE(match.captured(1).toLongLong(), size);
        EXPECT_EQ(match.captured(2), total);
        EXPECT_LE(match.captured(3).toInt(), 100);
    }
    // While blocks go: rate and time left.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("kB/s  \\d+:\\d\\d left"))))
        << text.left(600).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Clearing memory: "))) << text.left(400).toStdString();

    // TERM=dumb: no escape codes, one line per stage.
    const auto dumb =
        runOnTerminal({QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"), QStringLiteral("update"),
                       files.write(QStringLiteral("POCKET_119.QSW"), testFile(30000)), QStringLiteral("--target"),
                       QStringLiteral("pocket")},
                      {QStringLiteral("TERM=dumb")});
    ASSERT_EQ(dumb.exitCode, 0) << dumb.output.toStdString();
    EXPECT_FALSE(dumb.output.contains('\x1b'));
    EXPECT_EQ(dumb.output.count("Bytes sent: "), 1) << dumb.output.toStdString();
}

TEST(RecorderProgress, EachCopyCountsUpAndNamesItsPlace) {
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const auto run = runOnTerminal({QStringLiteral("--device"), sim.device(), QStringLiteral("recorder"),
                                    QStringLiteral("copy"), QStringLiteral("--all"), QStringLiteral("-o"), dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const int files = static_cast<int>(QDir(dir.path()).entryList(QDir::Files).size());
    ASSERT_GE(files, 2);
    // Per file, the percent shown only grows: a copy does not start full.
    static const QRegularExpression shown(QStringLiteral("recording (\\d+) of (\\d+), File\\d+\\.WAV: +(\\d+) %"));
    int place = 0;
    int percent = 0;
    int lines = 0;
    for (auto it = shown.globalMatch(QString::fromUtf8(run.output)); it.hasNext(); ++lines) {
        const auto match = it.next();
        EXPECT_EQ(match.captured(2).toInt(), files);
        if (match.captured(1).toInt() != place) {
            EXPECT_EQ(match.captured(1).toInt(), place + 1);
            place = match.captured(1).toInt();
            percent = 0;
        }
        EXPECT_GE(match.captured(3).toInt(), percent) << match.captured(0).toStdString();
        percent = match.captured(3).toInt();
    }
    EXPECT_EQ(place, files);
    EXPECT_GE(lines, files);
}

}  // namespace
}  // namespace qal::test
