// SPDX-License-Identifier: GPL-3.0-or-later
// One address rule for the command line and the window: --device, then QAL_POCKET_DEVICE, then
// the address the window saved, then the device's own. The addresses given are loopback ones;
// the device's own is taken from the program, not written here. These runs happen in a network
// namespace of their own (unshare -n), where nothing can be reached, and read the address back
// from the JSON error.

#include "link/device_address.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

struct AddressCase {
    const char* name;
    const char* saved;        // the window's saved address ("" for none)
    const char* environment;  // QAL_POCKET_DEVICE (nullptr: not set)
    QStringList options;      // before the command
    const char* address;      // the address the command went to (nullptr: the device's default)
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class AddressRule : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressRule, IsTheWindowsOrder) {
    const AddressCase& c = GetParam();
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) GTEST_SKIP() << "no unshare";
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
        if (!probe.waitForFinished(5000) || probe.exitCode() != 0) GTEST_SKIP() << "no network namespace for this user";
    }
    QTemporaryDir config;
    if (*c.saved) {
        const QString folder = config.filePath(QStringLiteral("io.github.qalpocket"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("qal-pocket.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[device]\naddress=") + c.saved + "\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QAL_POCKET_DEVICE"));
    if (c.environment) environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QString::fromUtf8(c.environment));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("HOME"), config.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-n"), QStringLiteral(QAL_POCKET_BIN)} +
                                                 c.options +
                                                 QStringList{QStringLiteral("--timeout"), QStringLiteral("1000"),
                                                             QStringLiteral("info"), QStringLiteral("--json")});
    ASSERT_TRUE(process.waitForFinished(20000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    const std::string expected = c.address ? std::string(c.address) : defaultDeviceAddress().toString().toStdString();
    EXPECT_EQ(json[QStringLiteral("error")].toObject()[QStringLiteral("address")].toString().toStdString(), expected)
        << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressRule,
    ::testing::Values(AddressCase{"Default", "", nullptr, {}, nullptr},
                      AddressCase{"Saved", "127.0.0.1:4000", nullptr, {}, "127.0.0.1:4000"},
                      AddressCase{"SavedIPv6", "[::1]:4001", nullptr, {}, "[::1]:4001"},
                      AddressCase{"SavedButNotAnAddress", "not an address", nullptr, {}, nullptr},
                      AddressCase{"EnvironmentBeforeSaved", "127.0.0.1:4000", "127.0.0.1:5", {}, "127.0.0.1:5"},
                      AddressCase{"OptionBeforeAll",
                                  "127.0.0.1:4000",
                                  "127.0.0.1:5",
                                  {QStringLiteral("--device"), QStringLiteral("127.0.0.1:6")},
                                  "127.0.0.1:6"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qal::test
