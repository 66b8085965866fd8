// SPDX-License-Identifier: GPL-3.0-or-later
// The application's identity and the take-over of settings saved under the old location
// (organisation and application "qal-pocket"). Settings live in this run's own folder
// (support/test_main.cpp points QSettings there), so nothing here reads or writes the user's.

#include "app/app_identity.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>

namespace qal::test {
namespace {

using Values = std::map<QString, QVariant>;

// One settings file of its own per location, empty at the start of each test.
QSettings oldSettings() {
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("qal-pocket"),
                     QStringLiteral("qal-pocket"));
}
QSettings newSettings() {
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("takeover-tests"),
                     QStringLiteral("qal-pocket"));
}

void write(QSettings& settings, const Values& values) {
    for (const auto& [key, value] : values) settings.setValue(key, value);
    settings.sync();
}

// What a user of the old location has: groups, numbers, texts, binary window geometry.
const Values kOldValues{
    {QStringLiteral("device/address"), QStringLiteral("127.0.0.1:55555")},
    {QStringLiteral("display/frameColour"), QColor(Qt::red).name()},
    {QStringLiteral("view/servicePages"), true},
    {QStringLiteral("window/geometry"), QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6)},
    {QStringLiteral("recorder/decompress"), 1},
};

class SettingsTakeOver : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        auto from = oldSettings();
        from.clear();
        auto to = newSettings();
        to.clear();
    }
};

struct TakeOverCase {
    const char* name;
    Values old;       // under the old location
    Values current;   // already under the new one
    int copied;       // keys taken over
    Values expected;  // then found under the new location (besides the mark)
};

class SettingsTakeOverCases : public SettingsTakeOver, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(SettingsTakeOverCases, CopiesOnlyIntoEmptySettings) {
    const TakeOverCase& c = GetParam();
    auto from = oldSettings();
    auto to = newSettings();
    write(from, c.old);
    write(to, c.current);

    EXPECT_EQ(takeOverSettings(from, to), c.copied);

    auto reread = newSettings();
    for (const auto& [key, value] : c.expected) EXPECT_EQ(reread.value(key), value) << key.toStdString();
    // Nothing else arrives, and the old settings are left as they were.
    EXPECT_EQ(reread.allKeys().size(), qsizetype(c.expected.size()) + 1);
    auto oldReread = oldSettings();
    EXPECT_EQ(oldReread.allKeys().size(), qsizetype(c.old.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTakeOverCases,
    ::testing::Values(TakeOverCase{"OldOnly", kOldValues, {}, int(kOldValues.size()), kOldValues},
                      TakeOverCase{"NothingAnywhere", {}, {}, 0, {}},
                      // Settings already saved under the new location win; nothing is mixed in.
                      TakeOverCase{"NewAlreadyUsed",
                                   kOldValues,
                                   {{QStringLiteral("device/address"), QStringLiteral("127.0.0.1:4000")}},
                                   0,
                                   {{QStringLiteral("device/address"), QStringLiteral("127.0.0.1:4000")}}}),
    [](const ::testing::TestParamInfo<TakeOverCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTakeOver, HappensOnce) {
    auto from = oldSettings();
    write(from, kOldValues);
    {
        auto to = newSettings();
        ASSERT_EQ(takeOverSettings(from, to), int(kOldValues.size()));
    }
    // The user clears the address afterwards, or even every setting: the old ones do not return.
    {
        auto to = newSettings();
        to.remove(QStringLiteral("device/address"));
        EXPECT_EQ(takeOverSettings(from, to), 0);
        EXPECT_FALSE(to.contains(QStringLiteral("device/address")));
    }
    {
        auto to = newSettings();
        for (const QString& key : to.allKeys())
            if (!key.startsWith(QLatin1String("settings/"))) to.remove(key);
        EXPECT_EQ(takeOverSettings(from, to), 0);
        EXPECT_FALSE(to.contains(QStringLiteral("window/geometry")));
    }
}

// The start-up path: the names the program uses, and the old settings found under them.
TEST_F(SettingsTakeOver, StartUpUsesTheApplicationIdAndTakesOverTheOldSettings) {
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    const QString desktopFile = QGuiApplication::desktopFileName();
    auto from = oldSettings();
    write(from, kOldValues);

    useAppIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), appId());
    EXPECT_TRUE(appId().startsWith(QCoreApplication::organizationName() + QLatin1Char('.')));
    EXPECT_FALSE(appId().contains(QLatin1String("example")));
    QSettings().clear();
    EXPECT_EQ(takeOverOldSettings(), int(kOldValues.size()));
    EXPECT_EQ(QSettings().value(QStringLiteral("device/address")).toString(), QStringLiteral("127.0.0.1:55555"));
    EXPECT_EQ(takeOverOldSettings(), 0);
    QSettings().clear();

    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    QGuiApplication::setDesktopFileName(desktopFile);
}

}  // namespace
}  // namespace qal::test
