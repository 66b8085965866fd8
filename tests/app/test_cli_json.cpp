// SPDX-License-Identifier: GPL-3.0-or-later
// With --json every command prints exactly one JSON object on standard output, on failure as on
// success: ok, exit_code, duration_ms and, on failure, the error's text, address, reason and
// kind.

#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace qal::test {
namespace {

// One command line that must fail, with what its JSON has to say about it. The rows run without a
// simulator, so a command that needs the device fails on connecting.
struct JsonFailureCase {
    const char* name;
    // OUT is replaced as well, by a path in the test's folder where no file exists yet.
    QStringList arguments;  // FILE stands for a file that exists, MISSING for one that does not
    int exitCode;
    // False drops --device from the command line and requires a null address in the error. True
    // requires the address only together with exit code 1; for usage errors (2) the address is not
    // checked.
    bool usesDevice;
    const char* text;  // the error's text starts with it
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const JsonFailureCase& c, std::ostream* out) { *out << c.name; }

class JsonFailure : public ::testing::TestWithParam<JsonFailureCase> {};

// Runs the command once with --json and checks the shape of standard output first, then the
// fields. The parse checks are ASSERTs because the field checks mean nothing without an object.
TEST_P(JsonFailure, IsOneObjectWithTheError) {
    const JsonFailureCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("POCKET_119.QSW"));
    {
        // The inner scope closes the file, so its bytes are written out before the command, a
        // separate process, opens it. The same file stands in for a firmware image and for a
        // memory file, depending on the row.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16128, '\0'));
    }
    const QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    QStringList arguments{QStringLiteral("--device"), device};
    if (!c.usesDevice) arguments.clear();
    // Only an argument that equals a placeholder as a whole is replaced; everything else, options
    // included, passes through unchanged.
    for (const QString& a : c.arguments)
        arguments << (a == QLatin1String("FILE")      ? file
                      : a == QLatin1String("MISSING") ? dir.filePath(QStringLiteral("missing.Mem"))
                      : a == QLatin1String("OUT")     ? dir.filePath(QStringLiteral("out.png"))
                                                      : a);
    arguments << QStringLiteral("--json");
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    QJsonParseError error{};
    // The parser reports an error for empty output and for anything but white space after the
    // first value. A stray message or a second object on standard output therefore fails here,
    // which is what checks "exactly one object".
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "standard output: " << result.out.toStdString();
    ASSERT_TRUE(document.isObject());
    const QJsonObject json = document.object();
    // The default is true so that a missing or non-boolean "ok" fails too. The exit code below
    // needs no such default: a missing one reads as 0, and no row expects 0.
    EXPECT_FALSE(json[QStringLiteral("ok")].toBool(true));
    EXPECT_EQ(json[QStringLiteral("exit_code")].toInt(), c.exitCode);
    EXPECT_TRUE(json[QStringLiteral("duration_ms")].isDouble());
    const QJsonObject failure = json[QStringLiteral("error")].toObject();
    // Only the start is compared, as the rest may vary by run: the missing file, for one, lies in
    // a temporary folder whose name changes.
    EXPECT_TRUE(failure[QStringLiteral("text")].toString().startsWith(QString::fromUtf8(c.text)))
        << failure[QStringLiteral("text")].toString().toStdString();
    if (c.usesDevice && c.exitCode == 1) {
        EXPECT_EQ(failure[QStringLiteral("address")].toString(), device);
        EXPECT_FALSE(failure[QStringLiteral("reason")].toString().isEmpty());
    }
    if (!c.usesDevice) {
        // isNull() is false for a key that is absent, so the address must be present and
        // explicitly null when no device is involved.
        EXPECT_TRUE(failure[QStringLiteral("address")].isNull());
    }
}

// FirmwareUpdate passes no --yes and still expects the connection error, so the missing device has
// to be reported rather than a lack of confirmation. The last two rows keep --device but expect
// exit code 2, since a wrong command line is reported as such even when the device cannot be
// reached. The lambda turns each row's name into the test's suffix, so names must be unique and
// made of letters and digits.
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

// How a command ended, as the JSON's error.kind, against the simulator: the text is the one
// the command prints first on standard error, and the plain run prints the same lines.
struct JsonEndCase {
    const char* name;
    // An empty list still starts a simulator, just without extra options. CLOSED counts only as
    // the sole entry, because the whole list is compared.
    QStringList simulator;  // the simulator's options; CLOSED: no simulator, a port nobody listens on
    QStringList arguments;  // FILE a firmware image, MEMORY a memory file, OUT a file to write,
                            // NOWHERE a file in a folder that does not exist
    const char* kind;
    // Compared with the whole first line of standard error, not just its start as in
    // JsonFailureCase, so a changed word or full stop fails the row.
    const char* text;  // exact, OUT and NOWHERE as their paths
    int exitCode;
};

void PrintTo(const JsonEndCase& c, std::ostream* out) { *out << c.name; }

class JsonEnd : public ::testing::TestWithParam<JsonEndCase> {};

// Runs the same command twice, plain and then with --json, against one simulator process. A row
// must therefore end the same way both times: a fault or refusal has to strike the second run as
// it did the first, and nothing the first run leaves behind may change the outcome.
TEST_P(JsonEnd, GivesItsKindAndTheFirstLineAsText) {
    const JsonEndCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("POCKET_119.QSW"));
    const QString memory = dir.filePath(QStringLiteral("backup.Mem"));
    // Both files hold one repeated byte and differ only in size: 20000 bytes for the image, 16128
    // for the memory file. Each is closed at the end of its pass, before a command reads it.
    for (const auto& [path, size] : {std::pair{image, 20000}, std::pair{memory, 16128}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, '\x5a'));
    }
    const QString out = dir.filePath(QStringLiteral("out.Mem"));
    // The folder "none" is never created, so opening this path fails for reading and for writing
    // alike.
    const QString nowhere = dir.filePath(QStringLiteral("none/out.Mem"));
    // Declared outside the `if` so that the simulator lives until both runs are over. For CLOSED
    // it stays null and `device` keeps the unused port.
    std::unique_ptr<SimProcess> sim;
    QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    if (c.simulator != QStringList{QStringLiteral("CLOSED")}) {
        sim = std::make_unique<SimProcess>(c.simulator);
        ASSERT_TRUE(sim->started());
        device = sim->device();
    }
    // The timeout is given explicitly because a silent simulator makes the command wait it out,
    // and each row runs twice.
    QStringList arguments{QStringLiteral("--device"), device, QStringLiteral("--timeout"), QStringLiteral("1000")};
    for (const QString& a : c.arguments)
        arguments << (a == QLatin1String("FILE")      ? image
                      : a == QLatin1String("MEMORY")  ? memory
                      : a == QLatin1String("OUT")     ? out
                      : a == QLatin1String("NOWHERE") ? nowhere
                                                      : a);
    // The match is case-sensitive, so the second replacement leaves the "out.Mem" inside an
    // inserted NOWHERE path alone, and "Timeout" in a message too. In TimeoutOfASlot only the
    // quoted OUT becomes a path.
    const QString text =
        QString::fromUtf8(c.text).replace(QLatin1String("NOWHERE"), nowhere).replace(QLatin1String("OUT"), out);

    const CliResult plain = runCli(arguments);
    EXPECT_EQ(plain.exitCode, c.exitCode) << plain.err.toStdString();
    // section(…, 0, 0) is the text before the first line break; further lines may follow and are
    // not compared with the table.
    EXPECT_EQ(plain.err.section(QLatin1Char('\n'), 0, 0), text) << plain.err.toStdString();

    const CliResult result = runCli(arguments + QStringList{QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_EQ(result.err, plain.err);  // the same lines for people, with --json too
    // No parse error is checked here. Unreadable output gives an empty object, whose exit code
    // reads as -1 below, a value no row expects.
    const QJsonObject json = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(json[QStringLiteral("exit_code")].toInt(-1), c.exitCode) << result.out.toStdString();
    const QJsonObject failure = json[QStringLiteral("error")].toObject();
    EXPECT_EQ(failure[QStringLiteral("kind")].toString(), QString::fromUtf8(c.kind)) << result.out.toStdString();
    EXPECT_EQ(failure[QStringLiteral("text")].toString(), text);
    // Ties the JSON text to what this very run printed, so the two cannot drift apart.
    EXPECT_EQ(failure[QStringLiteral("text")].toString(), result.err.section(QLatin1Char('\n'), 0, 0));
}

// Several rows differ in one respect only. Refusing slot 5 gives "refused" for both read and
// write, but with different texts. "connection-lost" needs a simulator that breaks off during the
// exchange, "not-connected" has none at all. The two file errors run with a working simulator, so
// an unreachable device cannot be the cause. NotConfirmed leaves out --yes and expects "cancelled"
// with exit code 1, while Usage is the one row with 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JsonEnd,
    ::testing::Values(
        JsonEndCase{"Timeout",
                    {QStringLiteral("--fault"), QStringLiteral("silent")},
                    {QStringLiteral("info")},
                    "timeout",
                    "Timeout: Device doesn't respond!",
                    1},
        JsonEndCase{"TimeoutOfASlot",
                    {QStringLiteral("--fault"), QStringLiteral("silent")},
                    {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("OUT")},
                    "timeout",
                    "Slot 1: Timeout: Device doesn't respond! \"OUT\" was not written.",
                    1},
        JsonEndCase{"ConnectionLost",
                    {QStringLiteral("--fault"), QStringLiteral("reset-at=3")},
                    {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("OUT")},
                    "connection-lost",
                    "QAL doesn't respond to WLAN!",
                    1},
        JsonEndCase{"NotConnected",
                    {QStringLiteral("CLOSED")},
                    {QStringLiteral("info")},
                    "not-connected",
                    "Access Point QAL Pocket not found!",
                    1},
        JsonEndCase{"FileNotCreated",
                    {},
                    {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("NOWHERE")},
                    "file-error",
                    "Cannot create file \"NOWHERE\". No such file or directory",
                    1},
        JsonEndCase{"FileNotRead",
                    {},
                    {QStringLiteral("memory"), QStringLiteral("write"), QStringLiteral("NOWHERE")},
                    "file-error",
                    "Cannot open file \"NOWHERE\". No such file or directory",
                    1},
        JsonEndCase{"SlotRefused",
                    {QStringLiteral("--memory-refuse"), QStringLiteral("5")},
                    {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("OUT")},
                    "refused",
                    "No valid reply for slot(s) 5; \"OUT\" was not written.",
                    1},
        JsonEndCase{"SlotNotTaken",
                    {QStringLiteral("--memory-refuse"), QStringLiteral("5")},
                    {QStringLiteral("memory"), QStringLiteral("write"), QStringLiteral("MEMORY")},
                    "refused",
                    "Error on saving!",
                    1},
        JsonEndCase{"FirmwareNack",
                    {QStringLiteral("--nack"), QStringLiteral("5@0")},
                    {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("FILE"),
                     QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--yes")},
                    "refused",
                    "File cannot be loaded into QAL!",
                    1},
        JsonEndCase{"NotConfirmed",
                    {},
                    {QStringLiteral("memory"), QStringLiteral("clear")},
                    "cancelled",
                    "Nothing cleared.",
                    1},
        JsonEndCase{"Usage",
                    {},
                    {QStringLiteral("info"), QStringLiteral("extra")},
                    "usage",
                    "qal-pocket info: takes no arguments",
                    2}),
    [](const ::testing::TestParamInfo<JsonEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qal::test
