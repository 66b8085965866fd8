// SPDX-License-Identifier: GPL-3.0-or-later
// The window where there is no display: said so on standard error, exit 2, no abort.

#include "app/platform.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

TEST(NoDisplay, IsToldByThePlatformAndItsVariables) {
    struct Case {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool missing;
    };
    // Each platform looks at its own variable: "xcb" with just a Wayland display counts as
    // missing, and so does "wayland" with just ":0". With no platform named, either variable will
    // do; "offscreen" and "minimal" need neither.
    const Case cases[] = {
        {"", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"xcb", "", "wayland-0", true},
        {"xcb", ":1", "", false},
        {"wayland", ":0", "", true},
        {"wayland-egl", "", "w", false},
        {"offscreen", "", "", false},
        {"minimal", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + "|" + c.x11 + "|" + c.wayland);
        // missingDisplay() returns a text that is empty when a display is available, hence the
        // negation.
        EXPECT_EQ(!missingDisplay(QString::fromUtf8(c.platform), QString::fromUtf8(c.x11), QString::fromUtf8(c.wayland))
                       .isEmpty(),
                  c.missing);
    }
}

TEST(NoDisplay, TheWindowSaysSoAndExitsWithTwo) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed from the child's environment, because the machine running the tests may have a
    // display or name a platform.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QStringLiteral("127.0.0.1:1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QAL_POCKET_BIN), QStringList{});
    // The program has to end by itself; a window that opened would run into this limit.
    ASSERT_TRUE(process.waitForFinished(20000));
    // Tells a regular exit from an abort, for which the exit code would mean nothing.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("qal-pocket: no display to open the window on"))) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace qal::test
