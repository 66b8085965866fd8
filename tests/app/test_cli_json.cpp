// SPDX-License-Identifier: GPL-3.0-or-later
// With --json every command prints exactly one JSON object on standard output, on failure as on
// success: ok, exit_code, duration_ms and, on failure, the error's text, address and reason.

#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

// Runs the program once per case with --json, makes it fail and checks the single JSON object it
// prints. A case gives the arguments, with placeholders that the test body replaces by paths in a
// temporary folder, and the exit code and error text to expect. Cases that use a device are
// pointed at a loopback port where nothing listens, so a job ends with exit code 1 when it
// connects, while wrong usage ends with 2. The address and reason are checked only for failed
// connections, and a case without a device must report a null address.
struct JsonFailureCase {
    const char* name;
    QStringList arguments;  // FILE stands for a file that exists, MISSING for one that does not
    int exitCode;
    // Decides both whether --device is passed and what is expected of the address. It is also true
    // for the usage errors, which get the option but end before the address matters.
    bool usesDevice;
    const char* text;  // the error's text starts with it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const JsonFailureCase& c, std::ostream* out) { *out << c.name; }

class JsonFailure : public ::testing::TestWithParam<JsonFailureCase> {};

TEST_P(JsonFailure, IsOneObjectWithTheError) {
    const JsonFailureCase& c = GetParam();
    // Removes the folder and its files when the test ends, so it has to outlive the run of the
    // program.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("POCKET_119.QSW"));
    {
        // The inner block closes the file, which writes out its buffered bytes before the program
        // opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One file of zero bytes serves the firmware jobs and memory write alike; these cases are
        // expected to get as far as the connection.
        f.write(QByteArray(16128, '\0'));
    }
    const QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    QStringList arguments{QStringLiteral("--device"), device};
    // Drops the option and its value together, which leaves the list empty for the case's own
    // arguments.
    if (!c.usesDevice) arguments.clear();
    // A placeholder is replaced only when it is the whole argument. OUT becomes out.png in the
    // temporary folder, and any other word is passed on as it is.
    for (const QString& a : c.arguments)
        arguments << (a == QLatin1String("FILE")      ? file
                      : a == QLatin1String("MISSING") ? dir.filePath(QStringLiteral("missing.Mem"))
                      : a == QLatin1String("OUT")     ? dir.filePath(QStringLiteral("out.png"))
                                                      : a);
    arguments << QStringLiteral("--json");
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    QJsonParseError error{};
    // The whole of standard output is parsed. Qt reports text after the first JSON value as an
    // error, so this also proves that nothing else was printed there.
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "standard output: " << result.out.toStdString();
    ASSERT_TRUE(document.isObject());
    const QJsonObject json = document.object();
    // The default is true, so a missing or non-boolean ok fails the check and is not taken for
    // false.
    EXPECT_FALSE(json[QStringLiteral("ok")].toBool(true));
    // A missing number reads as 0, which differs from the 1 or 2 that the cases expect.
    EXPECT_EQ(json[QStringLiteral("exit_code")].toInt(), c.exitCode);
    EXPECT_TRUE(json[QStringLiteral("duration_ms")].isDouble());
    // Without an error object this is empty, and the text check below then fails because every
    // case expects some text.
    const QJsonObject failure = json[QStringLiteral("error")].toObject();
    EXPECT_TRUE(failure[QStringLiteral("text")].toString().startsWith(QString::fromUtf8(c.text)))
        << failure[QStringLiteral("text")].toString().toStdString();
    // Exit code 2 is left out, since wrong usage is reported without a connection that could have
    // failed.
    if (c.usesDevice && c.exitCode == 1) {
        EXPECT_EQ(failure[QStringLiteral("address")].toString(), device);
        EXPECT_FALSE(failure[QStringLiteral("reason")].toString().isEmpty());
    }
    // The key has to be present with the value null. A missing key gives an undefined value, for
    // which isNull is false.
    if (!c.usesDevice) {
        EXPECT_TRUE(failure[QStringLiteral("address")].isNull());
    }
}

// The names become the last part of the test names, which is why they hold letters only and must
// differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsonFailure,
    ::testing::Values(JsonFailureCase{"Info", {QStringLiteral("info")}, 1, true, "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"RecorderList",
                                      {QStringLiteral("recorder"), QStringLiteral("list")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"RecorderCopy",
                                      {QStringLiteral("recorder"), QStringLiteral("copy"), QStringLiteral("0")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"FirmwareCheck",
                                      {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("FILE"),
                                       QStringLiteral("--target"), QStringLiteral("pocket")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"FirmwareUpdate",
                                      {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("FILE"),
                                       QStringLiteral("--target"), QStringLiteral("pocket")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"MemoryRead",
                                      {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"),
                                       QStringLiteral("OUT")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"MemoryWrite",
                                      {QStringLiteral("memory"), QStringLiteral("write"), QStringLiteral("FILE")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"MemoryClear",
                                      {QStringLiteral("memory"), QStringLiteral("clear"), QStringLiteral("--yes")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"Screen",
                                      {QStringLiteral("screen"), QStringLiteral("-o"), QStringLiteral("OUT")},
                                      1,
                                      true,
                                      "Access Point QAL Pocket not found!"},
                      JsonFailureCase{"MemoryShowMissingFile",
                                      {QStringLiteral("memory"), QStringLiteral("show"), QStringLiteral("MISSING")},
                                      1,
                                      false,
                                      "Cannot open file"},
                      JsonFailureCase{"UsageError",
                                      {QStringLiteral("info"), QStringLiteral("extra")},
                                      2,
                                      true,
                                      "qal-pocket info: takes no arguments"},
                      JsonFailureCase{"UnknownOption",
                                      {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("--bogus")},
                                      2,
                                      true,
                                      "qal-pocket memory read: Unknown option"}),
    [](const ::testing::TestParamInfo<JsonFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qal::test
