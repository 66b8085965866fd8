// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket recorder list|copy` against pocket-sim on loopback: the list in row order,
// raw copies byte-identical to the device's data, decoded copies sample-identical to the
// recorded source (read back by sox), FLAC copies that the reference tools verify and decode
// to the WAV's samples, JSON results, and no file from a failed copy.

#include "recorder/sox_reader.h"
#include "support/processes.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace qal::test {
namespace {

// Tests that address recordings by row start the simulator with this, so that row 0 is their own
// first recording.
const QString kNoBuiltins = QStringLiteral("--no-builtin-recordings");

// Turns each description into two arguments, so `added({"A", "B"})` gives five with the leading
// switch. The order given is the row order the tests then count on: "A" is row 0, "B" row 1.
// Callers append further simulator options with `+`.
QStringList added(const QStringList& descriptions) {
    QStringList args{kNoBuiltins};
    for (const auto& description : descriptions) args << QStringLiteral("--add-recording") << description;
    return args;
}

// Puts the global `--device` option before the `recorder` subcommand and the caller's arguments
// after it. The simulator has to be running already, which is why the tests assert `sim.started()`
// first.
CliResult recorder(const SimProcess& sim, const QStringList& arguments) {
    return runCli(QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("recorder")} + arguments);
}

// A file that can't be opened reads as empty, just like a file without content. Comparing with
// expected bytes that aren't empty therefore also fails for a missing file, but a check that the
// content differs would pass for one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held, since WriteOnly truncates. A short write counts as a failure, so a
// test doesn't go on with half a fixture.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The low `size` bytes of `v`, lowest first: `le(0x1234, 2)` gives 34 12. `size` may be 4 at most,
// or the shift would reach the width of `v`. With 3, the top byte is dropped, which for a negative
// 24-bit sample is just its sign extension.
QByteArray le(std::uint32_t v, int size) {
    QByteArray b;
    for (int i = 0; i < size; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// A PCM WAV file of two channels.
QByteArray wavFile(std::uint32_t rate, int bits, const std::vector<std::int32_t>& samples) {
    // The samples come interleaved, first channel first, and must fit in `bits`, because `le` cuts
    // off what lies above.
    QByteArray data;
    for (const std::int32_t s : samples) data += le(static_cast<std::uint32_t>(s), bits / 8);
    // Bytes in one frame of both channels: 6 for 24 bits, 8 for 32.
    const int align = 2 * bits / 8;
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data chunk's header make the 36 added to the samples. The whole header is 44 bytes,
    // the number the FLAC test skips.
    return QByteArray("RIFF") + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) +
           le(1, 2) + le(2, 2) + le(rate, 4) + le(rate * static_cast<std::uint32_t>(align), 4) +
           le(static_cast<std::uint32_t>(align), 2) + le(static_cast<std::uint32_t>(bits), 2) + "data" +
           le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

TEST(RecorderCommand, ListsNamesInRowOrder) {
    // The third name has 28 characters, and both outputs must show it uncut.
    SimProcess sim(added({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01")}));
    ASSERT_TRUE(sim.started());
    const auto result = recorder(sim, {QStringLiteral("list")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("ROW  NAME\n0    A\n1    B\n2    ABCDEFGHIJKLMNOPQRSTUVWXYZ01\n"));

    const auto json = recorder(sim, {QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    // Text that doesn't parse becomes an empty document, object and array in turn, so it is the
    // size check below that fails.
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("recordings")].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2).toObject()[QStringLiteral("row")].toInt(), 2);
    EXPECT_EQ(rows.at(2).toObject()[QStringLiteral("name")].toString(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01"));
}

// A name with an escape sequence and a line break stays on its row, escaped; JSON keeps it.
TEST(RecorderCommand, ListShowsControlCharactersEscaped) {
    // The hex escape ends at `[`, which is no hex digit. A letter from a to f straight after
    // `\x1b` would be taken into the escape.
    const QString name = QStringLiteral("\x1b[31mRed\nLine");
    SimProcess sim(added({name, QStringLiteral("Plain")}));
    ASSERT_TRUE(sim.started());
    const auto result = recorder(sim, {QStringLiteral("list")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The C++ literal doubles the backslashes: the output holds the four characters `\x1b` and the
    // two characters `\n`, so the name takes up a single line.
    EXPECT_EQ(result.out, QStringLiteral("ROW  NAME\n0    \\x1b[31mRed\\nLine\n1    Plain\n"));
    EXPECT_FALSE(result.out.contains(QChar(0x1b)));

    const auto json = recorder(sim, {QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("recordings")].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toObject()[QStringLiteral("name")].toString(), name);
}

// A file that is there is replaced only with --force; --skip-existing keeps it and says so.
TEST(RecorderCommand, CopyNeverReplacesAFileSilently) {
    // One simulator serves all three cases; what differs between them lives in a new folder per
    // case.
    SimProcess sim(added({QStringLiteral("New")}));
    ASSERT_TRUE(sim.started());
    struct Case {
        const char* name;
        QStringList options;
        int exitCode;
        // Whether the old file's content must be gone after the run.
        bool replaced;
        const char* says;  // on standard output or standard error
    };
    // Refusing is a failure with exit code 1, while skipping was asked for and so ends with 0.
    const Case cases[] = {
        {"Refused", {}, 1, false, "File0.HEX: already there; recording 0 was not copied."},
        {"Skipped", {QStringLiteral("--skip-existing")}, 0, false, "File0.HEX: already there, kept;"},
        {"Forced", {QStringLiteral("--force")}, 0, true, "File loaded successfully!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("File0.HEX"));
        ASSERT_TRUE(writeFile(old, "an older recording"));
        // `--raw` makes the target File0.HEX, the very name planted above; a decoded copy would be
        // File0.WAV and meet no obstacle.
        const auto result = recorder(sim, QStringList{QStringLiteral("copy"), QStringLiteral("0"),
                                                      QStringLiteral("--raw"), QStringLiteral("-o"), dir.path()} +
                                              c.options);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE((result.out + result.err).contains(QString::fromUtf8(c.says)))
            << (result.out + result.err).toStdString();
        // A deleted file would count as replaced here, because `readFile` returns nothing for it.
        // The folder listing below closes that gap by demanding that File0.HEX still exists.
        EXPECT_EQ(readFile(old) != QByteArray("an older recording"), c.replaced);
        // Nothing is left of the scratch folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("File0.HEX")});
    }
    // The two options contradict each other, which is a usage error (2) and not a failed copy (1).
    const auto both = recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("--force"),
                                     QStringLiteral("--skip-existing")});
    EXPECT_EQ(both.exitCode, 2);
}

// --name: the row, the recording's name made safe for a file name, the date.
TEST(RecorderCommand, CopyNamesFilesByPattern) {
    // Rows 0 and 1 share a name, so the pattern `{name}` gives both the same file. Row 2 is named
    // `..`, which must not end up as a path to the parent folder.
    SimProcess sim(added(
        {QStringLiteral("Band 1/2: \x1b[1mnews"), QStringLiteral("Band 1/2: \x1b[1mnews"), QStringLiteral("..")}));
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const auto result =
        recorder(sim, {QStringLiteral("copy"), QStringLiteral("--all"), QStringLiteral("--raw"), QStringLiteral("-o"),
                       dir.path(), QStringLiteral("--name"), QStringLiteral("{name}")});
    // Two recordings of one name: the second one is not copied over the first.
    EXPECT_EQ(result.exitCode, 1);
    // The slash, the colon and the escape character each become `_`, while spaces and `[` stay:
    // `Band 1/2: ` followed by the escape and `[1mnews` turns into `Band 1_2_ _[1mnews`.
    EXPECT_TRUE(
        result.err.contains(QStringLiteral("Band 1_2_ _[1mnews.HEX: already there; recording 1 was not copied.")))
        << result.err.toStdString();
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Sorting by character code fixes the order whatever the directory listing's own collation:
    // `B` comes before `_`.
    files.sort();
    // `_.HEX` comes from row 2, so `--all` went on after row 1 was refused.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Band 1_2_ _[1mnews.HEX"), QStringLiteral("_.HEX")}));

    // Without `--raw` the same folder gets a decoded copy, hence the .WAV ending that the pattern
    // itself doesn't name.
    const auto dated = recorder(sim, {QStringLiteral("copy"), QStringLiteral("2"), QStringLiteral("-o"), dir.path(),
                                      QStringLiteral("--name"), QStringLiteral("rec-{row}-{date}")});
    EXPECT_EQ(dated.exitCode, 0) << dated.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(
        dir.filePath(QStringLiteral("rec-2-%1.WAV").arg(QDate::currentDate().toString(Qt::ISODate)))));

    // A pattern with a path separator, one with an unknown placeholder and one without text are
    // all refused as usage errors.
    for (const QString& bad : {QStringLiteral("a/{row}"), QStringLiteral("{size}"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        const auto refused =
            recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("--name"), bad});
        EXPECT_EQ(refused.exitCode, 2);
    }
}

TEST(RecorderCommand, ListWithoutRecordings) {
    SimProcess sim({kNoBuiltins});
    ASSERT_TRUE(sim.started());
    const auto result = recorder(sim, {QStringLiteral("list")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The header line is printed even without rows, and an empty list is a success.
    EXPECT_EQ(result.out, QStringLiteral("ROW  NAME\n"));
}

// Compares the copy with bytes the test itself generated, so the device's data is known
// independently of the copying code.
TEST(RecorderCommand, RawCopiesAreTheDeviceDataByteForByte) {
    QTemporaryDir dir;
    // 48 units of 256 bytes are 12288 bytes, three blocks of 4096. This size has to agree with
    // `units=48` in the description below.
    QByteArray data(3 * 4096, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (auto& b : data) b = static_cast<char>(rng());
    const QString dataPath = dir.filePath(QStringLiteral("device.bin"));
    ASSERT_TRUE(writeFile(dataPath, data));
    SimProcess sim(added({QStringLiteral("Data,units=48,data=") + dataPath,
                          QStringLiteral("Twenty,units=20,blocks=2,signal=random")}) +
                   QStringList{QStringLiteral("--split"), QStringLiteral("1000")});
    ASSERT_TRUE(sim.started());
    // The copies get a folder of their own, apart from the file that feeds the simulator.
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    auto result = recorder(
        sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("--raw"), QStringLiteral("-o"), out});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("File loaded successfully!\n"));
    EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("File0.HEX"))), data);

    // 20 units: complete after two blocks, 8192 bytes.
    result = recorder(
        sim, {QStringLiteral("copy"), QStringLiteral("1"), QStringLiteral("--raw"), QStringLiteral("-o"), out});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // 20 units are 5120 bytes, more than the 4096 of one block, and the raw copy keeps the second
    // block whole instead of cutting it at the recording's length.
    EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("File1.HEX"))).size(), 8192);
}

// The source WAV goes into the simulator and comes back as a copy; sox then reads both files, so
// the comparison doesn't depend on the program's own WAV code.
TEST(RecorderCommand, DecodedCopiesHoldTheRecordedSamples) {
    if (!haveSox()) GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    std::mt19937 rng(5);
    struct Case {
        std::uint32_t rate;
        int bits;
        bool wholeBlocks;
    };
    for (const Case c : {Case{40960, 24, false}, Case{40960, 24, true}, Case{122880, 32, false}}) {
        SCOPED_TRACE(c.rate);
        std::vector<std::int32_t> samples;
        double phase = 0;
        for (int i = 0; i < 20000; ++i) {
            phase += 0.01;
            // The second channel runs at twice the first one's frequency, so swapped channels
            // would not compare equal. The random part keeps neighbouring samples from being
            // smooth.
            for (int ch = 0; ch < 2; ++ch) {
                auto s = static_cast<std::int32_t>(3000000 * std::sin(phase * (ch + 1))) +
                         static_cast<std::int32_t>(rng() % 5000);
                // The largest magnitude is below 3005000, which fits in 24 bits (up to 8388607),
                // and times 100 it is below 300500000, which fits in 32. For 24 bits the low six
                // bits are cleared, so the source holds multiples of 64: 100 becomes 64, -1
                // becomes -64.
                samples.push_back(c.bits == 24 ? (s & ~63) : s * 100);
            }
        }
        // The recording takes its name from the file's base name, which is why the list shows
        // "Song".
        const QString source = dir.filePath(QStringLiteral("Song.wav"));
        ASSERT_TRUE(writeFile(source, wavFile(c.rate, c.bits, samples)));
        QStringList args{kNoBuiltins, QStringLiteral("--recording"), source};
        if (c.wholeBlocks) args << QStringLiteral("--recording-whole-blocks");
        SimProcess sim(args);
        ASSERT_TRUE(sim.started());
        EXPECT_EQ(recorder(sim, {QStringLiteral("list")}).out, QStringLiteral("ROW  NAME\n0    Song\n"));
        // One folder for every case: each copy replaces the last (--force).
        const auto result = recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("-o"),
                                           dir.path(), QStringLiteral("--force")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QString copy = dir.filePath(QStringLiteral("File0.WAV"));
        const auto info = soxInfo(copy);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.bits, c.bits);
        const auto original = soxSamples(source);
        const auto copied = soxSamples(copy);
        // Either value is missing when sox fails, and it must be there before it is dereferenced
        // below.
        ASSERT_TRUE(original && copied);
        // The copy may run on past the source's end, so only the source's length is compared.
        // `std::equal` with three iterators doesn't know where the copy ends; this assertion keeps
        // it from reading beyond it.
        ASSERT_GE(copied->size(), original->size());
        EXPECT_TRUE(std::equal(original->begin(), original->end(), copied->begin()));
        // The header counts samples per channel while the vector holds both channels, hence the
        // factor of 2. Equality means that the header agrees with the data actually there.
        EXPECT_EQ(info.samples * 2, static_cast<long long>(copied->size()));
    }
}

TEST(RecorderCommand, CopiesEveryBuiltInRecording) {
    if (!haveSox()) GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    // No arguments, so the built-in recordings stay in place.
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    const auto list = recorder(sim, {QStringLiteral("list")});
    // Skipping empty parts drops the piece after the last line break, which would otherwise count
    // as a row.
    QStringList names = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    names.removeFirst();  // the header
    ASSERT_EQ(names.size(), 17);
    const auto result =
        recorder(sim, {QStringLiteral("copy"), QStringLiteral("--all"), QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    for (int row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(names[row].toStdString());
        const auto info = soxInfo(dir.filePath(QStringLiteral("File%1.WAV").arg(row)));
        EXPECT_EQ(info.channels, 2);
        EXPECT_GT(info.samples, 0);
        // The last row, 16, follows no pattern in this test and is checked just for its channels
        // and for not being empty.
        if (row < 16) {
            // Integer division groups the rows by four: rows 0 to 3 have 40960, 4 to 7 have 81920,
            // 8 to 11 have 122880 and 12 to 15 have 163840.
            EXPECT_EQ(info.rate, 40960LL * (row / 4 + 1));
            EXPECT_EQ(info.bits, row < 4 ? 24 : 32);
        }
    }
}

// Plants a file at the path the copy would write, makes the copy fail in different ways and then
// checks three things: the message, the old file's content and that no second file is left.
TEST(RecorderCommand, FailedCopiesWriteNoFileAndKeepTheOldOne) {
    struct Case {
        const char* name;
        QStringList sim;
        // This must appear on standard error as a line of its own.
        QString text;
    };
    // 64 units are four blocks of 16, so a fault in the second block comes in the middle of the
    // copy.
    const QStringList recording = added({QStringLiteral("R,units=64")});
    // The last two cases need no fault: one asks for a row that isn't there, the other for a
    // recording of length 0, and both are reported as nothing to receive.
    const Case cases[] = {
        {"block out of sequence",
         recording + QStringList{QStringLiteral("--recorder-fault"), QStringLiteral("out-of-sequence")},
         QStringLiteral("Error on reading file!")},
        {"end reply", recording + QStringList{QStringLiteral("--recorder-fault"), QStringLiteral("end-reply=2")},
         QStringLiteral("No file to receive!")},
        {"short item", recording + QStringList{QStringLiteral("--recorder-fault"), QStringLiteral("short-item")},
         QStringLiteral("Error: QAL doesn't respond!")},
        {"silence", recording + QStringList{QStringLiteral("--recorder-fault"), QStringLiteral("silence")},
         QStringLiteral("Error: QAL doesn't respond!")},
        {"no such row", recording, QStringLiteral("No file to receive!")},
        {"length 0", added({QStringLiteral("Z,units=0,blocks=2")}), QStringLiteral("No file to receive!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The planted file's name follows from this row, so it must be the row that is copied.
        const QString row =
            QString::fromLatin1(c.name) == QLatin1String("no such row") ? QStringLiteral("5") : QStringLiteral("0");
        const QString existing = dir.filePath(QStringLiteral("File%1.WAV").arg(row));
        ASSERT_TRUE(writeFile(existing, "earlier copy"));
        // The fault is a start argument, so each case needs its own simulator.
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.started());
        // --force: the copy is tried, and its failure still keeps what was there. The shortest
        // time-out the command takes: the silent device costs a second, not three.
        const auto result =
            recorder(sim, {QStringLiteral("copy"), row, QStringLiteral("-o"), dir.path(), QStringLiteral("--force"),
                           QStringLiteral("--timeout"), QStringLiteral("1000")});
        EXPECT_EQ(result.exitCode, 1);
        // `contains` on the list compares whole lines; the text inside a longer line would not do.
        EXPECT_TRUE(result.err.trimmed().split(QLatin1Char('\n')).contains(c.text)) << result.err.toStdString();
        EXPECT_EQ(readFile(existing), QByteArray("earlier copy"));
        // The one file is the planted one. Hidden files are listed too, so a leftover temporary
        // file would be counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The line after the system's text says why.
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        // `value` gives an empty string when there is no such line, so a missing explanation fails
        // the comparison below without an index out of range.
        const QString why = lines.value(lines.indexOf(c.text) + 1);
        if (QString::fromLatin1(c.name) == QLatin1String("no such row")) {
            EXPECT_EQ(why, QStringLiteral("There is no row 5: the device holds rows 0 to 0."));
        }
        if (QString::fromLatin1(c.name) == QLatin1String("block out of sequence")) {
            // The first block covers units 0 to 15, so the next is due at unit 16; the fault marks
            // it one block too far, as 32.
            EXPECT_EQ(why, QStringLiteral("The copy broke: the data block for unit 16 came marked as unit 32 (out of "
                                          "sequence) (the recording has 64 units of 256 bytes)."));
        }
    }
}

TEST(RecorderCommand, UsageErrors) {
    // In order: no subcommand, no row, a row that isn't a number, a row together with `--all`, two
    // formats at once, and a surplus argument.
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("copy")}, QStringList{QStringLiteral("copy"), QStringLiteral("x")},
          QStringList{QStringLiteral("copy"), QStringLiteral("1"), QStringLiteral("--all")},
          QStringList{QStringLiteral("copy"), QStringLiteral("1"), QStringLiteral("--raw"), QStringLiteral("--flac")},
          QStringList{QStringLiteral("list"), QStringLiteral("more")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const auto result =
            runCli(QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(unusedPort()),
                               QStringLiteral("recorder")} +
                   args);
        EXPECT_EQ(result.exitCode, 2);
    }
}

// Parses the whole of standard output, so stray text around the JSON fails the test as well.
// `EXPECT` is used because gtest's `ASSERT` macros can't return from a function with a result;
// after a failure the caller goes on with an empty object.
QJsonObject jsonOf(const CliResult& result) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    return document.object();
}

TEST(RecorderCommand, SkipExistingLeavesFilesThatAreThere) {
    QTemporaryDir dir;
    SimProcess sim(added({QStringLiteral("A,units=20,blocks=2"), QStringLiteral("B,units=20,blocks=2")}));
    ASSERT_TRUE(sim.started());
    const QString first = dir.filePath(QStringLiteral("File0.WAV"));
    ASSERT_TRUE(writeFile(first, "earlier copy"));
    const auto result = recorder(sim, {QStringLiteral("copy"), QStringLiteral("--all"),
                                       QStringLiteral("--skip-existing"), QStringLiteral("-o"), dir.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // With `--all` the success text carries the file's name in front; a single copy prints the
    // text alone, as the raw copy test expects.
    EXPECT_EQ(result.out,
              QStringLiteral("File0.WAV: already there, kept; recording 0 was not copied (--skip-existing).\n"
                             "File1.WAV: File loaded successfully!\n"));
    EXPECT_EQ(readFile(first), QByteArray("earlier copy"));
    const QByteArray second = readFile(dir.filePath(QStringLiteral("File1.WAV")));
    EXPECT_TRUE(second.startsWith("RIFF"));

    // The same as JSON, now that both are there: both skipped.
    const auto json = recorder(sim, {QStringLiteral("copy"), QStringLiteral("--all"), QStringLiteral("--skip-existing"),
                                     QStringLiteral("-o"), dir.path(), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonArray files = jsonOf(json)[QStringLiteral("files")].toArray();
    // Skipped recordings still get an entry, so both rows are counted here.
    ASSERT_EQ(files.size(), 2);
    // `toBool` gives false for a missing key, so this also requires that `skipped` is present.
    EXPECT_TRUE(files.at(0).toObject()[QStringLiteral("skipped")].toBool());
    EXPECT_TRUE(files.at(1).toObject()[QStringLiteral("skipped")].toBool());
}

TEST(RecorderCommand, JsonResultNamesTheFileItsSizeAndHash) {
    QTemporaryDir dir;
    SimProcess sim(added({QStringLiteral("Twenty,units=20,blocks=2")}));
    ASSERT_TRUE(sim.started());
    const auto result = recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("--raw"),
                                       QStringLiteral("-o"), dir.path(), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject json = jsonOf(result);
    EXPECT_EQ(json[QStringLiteral("command")].toString(), QStringLiteral("recorder copy"));
    EXPECT_TRUE(json[QStringLiteral("ok")].toBool());
    const QJsonObject file = json[QStringLiteral("files")].toArray().at(0).toObject();
    const QString path = dir.filePath(QStringLiteral("File0.HEX"));
    // The hash is compared with one taken from the file on disk, so the reported value must
    // describe what was really written.
    const QByteArray bytes = readFile(path);
    // The JSON gives the path with the folder from `-o`, while `name` below is the recording's own
    // name and not the file's.
    EXPECT_EQ(file[QStringLiteral("file")].toString(), path);
    EXPECT_EQ(file[QStringLiteral("name")].toString(), QStringLiteral("Twenty"));
    EXPECT_EQ(file[QStringLiteral("bytes")].toInteger(), 8192);
    EXPECT_EQ(file[QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

    // A failed copy is a JSON result as well, with the reason.
    const auto failed = recorder(
        sim, {QStringLiteral("copy"), QStringLiteral("7"), QStringLiteral("-o"), dir.path(), QStringLiteral("--json")});
    // The exit code stays 1 with `--json`, and the failed copy still has an entry in `files` that
    // carries its error.
    EXPECT_EQ(failed.exitCode, 1);
    const QJsonObject failure = jsonOf(failed);
    EXPECT_FALSE(failure[QStringLiteral("ok")].toBool());
    EXPECT_EQ(failure[QStringLiteral("files")].toArray().at(0).toObject()[QStringLiteral("error")].toString(),
              QStringLiteral("No file to receive!"));
}

// Unlike the result of the helper in sox_reader.h, this keeps standard error, which the FLAC test
// prints when a tool fails.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Has the same name and parameters as the function in sox_reader.h. Calls inside this unnamed
// namespace find this one first; a call from outside it in `qal::test` would be ambiguous.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    // Reached when the program doesn't start or takes over 60 seconds. The exit code is then still
    // -1, and the destructor of `process` kills what is still running.
    if (!process.waitForFinished(60000)) return run;
    // After a crash QProcess's exit code means nothing, so it becomes -1 and can't pass for
    // success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Makes a WAV and a FLAC copy of the same recording and lets the flac tool decode the second, so
// the two must agree byte for byte in their samples.
TEST(RecorderCommand, FlacCopiesVerifyAndDecodeToTheWavSamples) {
    const QString flac = QStandardPaths::findExecutable(QStringLiteral("flac"));
    const QString metaflac = QStandardPaths::findExecutable(QStringLiteral("metaflac"));
    if (flac.isEmpty() || metaflac.isEmpty()) GTEST_SKIP() << "flac is not installed";
    std::mt19937 rng(23);
    struct Case {
        std::uint32_t rate;
        int bits;
    };
    for (const Case c : {Case{40960, 24}, Case{122880, 32}}) {
        SCOPED_TRACE(c.bits);
        QTemporaryDir dir;
        std::vector<std::int32_t> samples;
        for (int i = 0; i < 30000; ++i) {
            // Stays below 2009000 in magnitude, so times 300 it is below 602700000 and fits in 32
            // bits.
            const auto s =
                static_cast<std::int32_t>(2000000 * std::sin(i * 0.003)) + static_cast<std::int32_t>(rng() % 9000);
            samples.push_back(c.bits == 24 ? (s & ~63) : s * 300);
            // The minus sign binds before the mask, so the second channel is negated first and
            // then rounded down: for s = 100 the channels get 64 and -128.
            samples.push_back(c.bits == 24 ? (-s & ~63) : -s * 300);
        }
        // The letters outside ASCII must come through the simulator and the copy into the TITLE
        // tag checked below.
        const QString source = dir.filePath(QStringLiteral("Grüße.wav"));
        ASSERT_TRUE(writeFile(source, wavFile(c.rate, c.bits, samples)));
        SimProcess sim({kNoBuiltins, QStringLiteral("--recording"), source});
        ASSERT_TRUE(sim.started());
        // This copy is the reference for the decoded samples. The two copies differ in their
        // ending, so neither needs `--force`.
        const auto wav = recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("-o"), dir.path()});
        ASSERT_EQ(wav.exitCode, 0) << wav.err.toStdString();
        const auto copied = recorder(sim, {QStringLiteral("copy"), QStringLiteral("0"), QStringLiteral("--flac"),
                                           QStringLiteral("-o"), dir.path()});
        ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        EXPECT_EQ(copied.out, QStringLiteral("File loaded successfully!\n"));
        // The note must appear for 32 bits and must be absent for 24, so both directions are
        // checked in one comparison.
        EXPECT_EQ(copied.err.contains(QStringLiteral("outside FLAC's streamable subset")), c.bits == 32)
            << copied.err.toStdString();
        const QString file = dir.filePath(QStringLiteral("File0.FLAC"));

        // `-t` decodes the stream without writing a file and reports a mismatch with its checksums
        // through the exit code.
        const ToolRun test = runTool(flac, {QStringLiteral("-t"), QStringLiteral("-s"), file});
        EXPECT_EQ(test.exitCode, 0) << test.err.toStdString();
        const QString raw = dir.filePath(QStringLiteral("decoded.raw"));
        // Raw output, little-endian and signed, is laid out like the samples in a WAV file, so the
        // bytes can be compared directly.
        const ToolRun decode = runTool(flac, {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("-f"),
                                              QStringLiteral("--force-raw-format"), QStringLiteral("--endian=little"),
                                              QStringLiteral("--sign=signed"), QStringLiteral("-o"), raw, file});
        ASSERT_EQ(decode.exitCode, 0) << decode.err.toStdString();
        const QByteArray wavBytes = readFile(dir.filePath(QStringLiteral("File0.WAV")));
        // The samples start after the 44 bytes of the WAV header.
        EXPECT_EQ(readFile(raw), wavBytes.mid(44));
        // `--no-utf8-convert` leaves the tag in UTF-8 whatever the locale, as `fromUtf8` below
        // expects. Each value comes on its own line, and the checks look for whole lines in any
        // order.
        const ToolRun tags =
            runTool(metaflac, {QStringLiteral("--no-utf8-convert"), QStringLiteral("--show-tag=TITLE"),
                               QStringLiteral("--show-sample-rate"), QStringLiteral("--show-bps"), file});
        const QStringList lines = QString::fromUtf8(tags.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains(QStringLiteral("TITLE=Grüße"))) << tags.out.toStdString();
        EXPECT_TRUE(lines.contains(QString::number(c.rate))) << tags.out.toStdString();
        EXPECT_TRUE(lines.contains(QString::number(c.bits))) << tags.out.toStdString();
    }
}

}  // namespace
}  // namespace qal::test
