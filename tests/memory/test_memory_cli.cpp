// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket memory` for scripts: the CSV of `show` and its way back through `import`, JSON
// results, `diff` between two memory files, and `write --verify` against pocket-sim.

#include "memory/memory_slot.h"
#include "support/processes.h"
#include "support/terminal.h"
#include "support/test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace qal {
namespace {

using test::CliResult;
using test::runCli;
using test::SimProcess;

using test::readFile;
using test::writeFile;

// qal-pocket with a locale of its own: the child takes this process's environment.
CliResult runInLocale(const QString& locale, const QStringList& arguments) {
    const QByteArray allBefore = qgetenv("LC_ALL");
    const QByteArray langBefore = qgetenv("LANG");
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so whether
    // it was set is kept separately.
    const bool hadAll = qEnvironmentVariableIsSet("LC_ALL");
    const bool hadLang = qEnvironmentVariableIsSet("LANG");
    // LC_ALL outranks LANG, so a value inherited from the caller's shell would win if LANG alone
    // were set.
    qputenv("LC_ALL", locale.toLocal8Bit());
    qputenv("LANG", locale.toLocal8Bit());
    const CliResult result = runCli(arguments);
    // A variable that was not set is removed again rather than left empty, so later tests see the
    // environment they would have had.
    if (hadAll)
        qputenv("LC_ALL", allBefore);
    else
        qunsetenv("LC_ALL");
    if (hadLang)
        qputenv("LANG", langBefore);
    else
        qunsetenv("LANG");
    return result;
}

CliResult memory(const QStringList& arguments) { return runCli(QStringList{QStringLiteral("memory")} + arguments); }

QJsonObject jsonOf(const CliResult& result) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    // A failed parse is reported here but does not end the caller. The object returned is then
    // empty, and the caller's lookups give default values.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    return document.object();
}

// Writes the low bytes of the value, lowest first, at an offset inside a slot's record. Slots
// count from 1 and records are 256 bytes apart, so slot 2 starts at byte 256. The image must
// already have its full size. For example, 0x8000 in two bytes is stored as 00 80.
void put(QByteArray& image, int slot, std::size_t offset, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        image[qsizetype(slotRecordOffset(std::size_t(slot)) + offset) + i] = char((value >> (8 * i)) & 0xFF);
}

// The name field holds 17 bytes. A shorter name gets a closing zero and the bytes behind it stay
// as they were; a name of 17 has no zero. The replacement is as long as what it replaces, so the
// image keeps its size.
void putName(QByteArray& image, int slot, const QByteArray& name) {
    const qsizetype at = qsizetype(slotRecordOffset(std::size_t(slot)) + MemorySlotRecord::kNameOffset);
    image.replace(at, name.size(), name);
    if (name.size() < 17) image[at + name.size()] = '\0';
}

// Random bytes everywhere (the bytes no column shows too), then edge values field by field.
QByteArray edgeImage() {
    QByteArray image(qsizetype(kMemoryImageSize), '\0');
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each call
    // gives the same image. Tests rely on this when they compare a file with a new edgeImage().
    std::mt19937 rng(17);
    for (auto& b : image) b = char(rng());
    using R = MemorySlotRecord;
    image.replace(0, 256, QByteArray(256, '\0'));  // slot 1: all zero, an empty name
    putName(image, 2, "");                         // an empty name over other bytes
    // Frequencies are signed 32-bit tenths of a hertz: this is the largest, 214748364.7 Hz, and
    // slot 3 gets the smallest, -214748364.8 Hz.
    put(image, 2, R::kFrequencyOffset, 0x7FFFFFFF, 4);
    put(image, 3, R::kFrequencyOffset, 0x80000000, 4);
    put(image, 4, R::kFrequencyOffset, std::uint32_t(-5), 4);  // -0.5 Hz
    // 14070000.0 Hz. The locale test looks for this value and the diff test changes it.
    put(image, 5, R::kFrequencyOffset, 140700000, 4);
    for (int slot = 10; slot <= 17; ++slot) {  // every mode, and two the table lacks
        // Slots 10 to 15 get modes 0 to 5; slots 16 and 17 get 6 and 255, which have no text and
        // must travel as numbers.
        put(image, slot, R::kModeOffset, slot == 16 ? 6 : slot == 17 ? 255 : slot - 10, 1);
        put(image, slot, R::kBandSelectAOffset, slot - 10, 1);
        put(image, slot, R::kBandSelectBOffset, slot == 17 ? 200 : slot - 10, 1);
    }
    // The same width read two ways: 0x8000 is -32768 in the signed field, 0xFFFF is 65535 in the
    // unsigned one, and 0x7FFF below is the signed maximum.
    put(image, 18, R::kSignedValueOffset, 0x8000, 2);
    put(image, 18, R::kUnsignedValueOffset, 0xFFFF, 2);
    put(image, 19, R::kSignedValueOffset, 0x7FFF, 2);
    putName(image, 20, "ABCDEFGHIJKLMNOPQ");              // 17 characters, no zero
    putName(image, 21, "Caf\xE9 \x80 \x82\x84\x9F\xFF");  // Windows-1252 letters
    // These five bytes have no character assigned in Windows-1252, yet the round trip has to bring
    // them back unchanged.
    putName(image, 22, "\x81\x8D\x8F\x90\x9D");           // the code page's open places
    putName(image, 23, "a,b \"c\"");                      // CSV's own characters
    putName(image, 24, " lead and trail ");
    // A line break inside a name makes one CSV record span two lines, so the import cannot simply
    // split the text at line ends.
    putName(image, 25, "two\r\nlines");
    putName(image, 26, "\t");
    return image;
}

TEST(MemoryCsv, ShowThenImportOntoTheSameFileGivesItsBytes) {
    QTemporaryDir dir;
    const QByteArray image = edgeImage();
    const QString original = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(original, image));
    const auto shown = memory({QStringLiteral("show"), original, QStringLiteral("--csv")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QString csv = dir.filePath(QStringLiteral("a.csv"));
    ASSERT_TRUE(writeFile(csv, shown.out.toUtf8()));
    // Slot 1 is all zero in the image, so its whole row is known: an empty name, zeros, and the
    // text Auto wherever a table has an entry for 0.
    EXPECT_TRUE(shown.out.startsWith(QStringLiteral(
        "Slot,Name,Frequency (Hz),Mode,Unsigned,Signed,kHz switch,Ohm switch,dB switch,Band A,Band B,Digit byte\n"
        "1,,0.0,Auto,0,0,0,0,0,Auto,Auto,0\n")));
    // Slot 2 has an empty name in front of random bytes; those bytes must not show up in the row.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\n2,,214748364.7,")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral(",-214748364.8,")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral(",-0.5,")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral(",14070000.0,")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\n21,Café € ‚„Ÿÿ,")));
    // A field with a comma or quote is put in quotes, and each quote inside it is doubled.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\n23,\"a,b \"\"c\"\"\",")));

    const QString rebuilt = dir.filePath(QStringLiteral("b.Mem"));
    // The base supplies the bytes that no column shows, which are random here. Without it the
    // comparison of the whole image below could not hold.
    const auto imported =
        memory({QStringLiteral("import"), csv, QStringLiteral("--base"), original, QStringLiteral("-o"), rebuilt});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(readFile(rebuilt), image);

    // Without a base every byte no column covers is 0, and the CSV stays the same.
    const QString bare = dir.filePath(QStringLiteral("c.Mem"));
    ASSERT_EQ(memory({QStringLiteral("import"), csv, QStringLiteral("-o"), bare}).exitCode, 0);
    EXPECT_EQ(readFile(bare).size(), qsizetype(kMemoryImageSize));
    // Bytes 100 to 149 of slot 2's record, which no column covers. They are random in the
    // original, so zeros here show that nothing of it came through.
    EXPECT_EQ(readFile(bare).mid(256 + 100, 50), QByteArray(50, '\0'));
    // Showing the bare file gives the same text, so the columns carry their values without help
    // from the base.
    EXPECT_EQ(memory({QStringLiteral("show"), bare, QStringLiteral("--csv")}).out, shown.out);
}

TEST(MemoryCsv, IsTheSameInEveryLocale) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(file, edgeImage()));
    const QStringList csv{QStringLiteral("memory"), QStringLiteral("show"), file, QStringLiteral("--csv")};
    const auto c = runInLocale(QStringLiteral("C"), csv);
    const auto german = runInLocale(QStringLiteral("de_DE.UTF-8"), csv);
    ASSERT_EQ(c.exitCode, 0);
    // Compares the whole output, so a decimal comma, a grouping dot or a translated word in the
    // CSV would fail.
    EXPECT_EQ(german.out, c.out);
    // The table for people does follow the locale: the check above compares two different ones.
    const QStringList table{QStringLiteral("memory"), QStringLiteral("show"), file};
    // This also fails if the German locale is not installed on the machine; otherwise the two runs
    // above could agree merely because both fell back to the same locale.
    EXPECT_TRUE(runInLocale(QStringLiteral("de_DE.UTF-8"), table).out.contains(QStringLiteral("14.070.000,0")));
    EXPECT_FALSE(runInLocale(QStringLiteral("C"), table).out.contains(QStringLiteral("14.070.000,0")));
}

TEST(MemoryCsv, BadRowsAreRefusedWithTheirLinesAndNothingIsWritten) {
    const QString header = QStringLiteral("Slot,Name,Frequency (Hz),Mode\n");
    struct Case {
        const char* name;
        QString csv;
        QStringList problems;  // "line: part of the text"
    };
    const Case cases[] = {
        {"slot out of range",
         header + QStringLiteral("0,a,1.0,USB\n64,b,1.0,USB\n"),
         {QStringLiteral(":2: Slot: \"0\" is not 1 to 63"), QStringLiteral(":3: Slot: \"64\"")}},
        {"slot twice",
         header + QStringLiteral("5,a,1.0,USB\n\n5,b,1.0,USB\n"),
         {QStringLiteral(":4: slot 5 again (first on line 2)")}},
        {"frequency",
         header + QStringLiteral("1,a,\"1,5\",USB\n2,a,1.25,USB\n3,a,214748364.8,USB\n"),
         {QStringLiteral(":2: Frequency (Hz): \"1,5\""), QStringLiteral(":3: Frequency (Hz): \"1.25\""),
          QStringLiteral(":4: Frequency (Hz)")}},
        {"name",
         header + QStringLiteral("1,ABCDEFGHIJKLMNOPQR,1.0,USB\n2,Ω,1.0,USB\n"),
         {QStringLiteral(":2: Name: \"ABCDEFGHIJKLMNOPQR\" is longer than 17 characters"),
          QStringLiteral(":3: Name: \"Ω\" has a character")}},
        {"mode and fields",
         header + QStringLiteral("1,a,1.0,FM\n2,a,1.0\n"),
         {QStringLiteral(":2: Mode: \"FM\" is not one of Auto, DSB, LSB, USB, SSB, CW or 0 to 255"),
          QStringLiteral(":3: 3 fields, the header has 4")}},
        {"quoted line breaks count",
         header + QStringLiteral("1,\"x\ny\",1.0,USB\n2,a,b,USB\n"),
         {QStringLiteral(":4: Frequency (Hz): \"b\"")}},
        {"unclosed quote",
         header + QStringLiteral("1,a,1.0,USB\n2,\"a,1.0,USB\n"),
         {QStringLiteral(":3: a quoted field is not closed")}},
        {"header", QStringLiteral("Slot,Nmae\n1,a\n"), {QStringLiteral(":1: unknown column \"Nmae\"")}},
        {"no slot column", QStringLiteral("Name\na\n"), {QStringLiteral(":1: no \"Slot\" column")}},
        {"empty", QString(), {QStringLiteral(":1: no header line")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("in.csv"));
        const QString out = dir.filePath(QStringLiteral("out.Mem"));
        ASSERT_TRUE(writeFile(csv, c.csv.toUtf8()));
        // The output file exists beforehand, so the test can tell whether a refused import left
        // its content alone.
        ASSERT_TRUE(writeFile(out, "earlier"));
        const auto result = memory({QStringLiteral("import"), csv, QStringLiteral("-o"), out});
        EXPECT_EQ(result.exitCode, 1);
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        // One line per problem and a closing line. The exact count shows that the import goes on
        // past the first bad row and reports nothing extra. It is asserted because the loop below
        // indexes the lines.
        ASSERT_EQ(lines.size(), c.problems.size() + 1) << result.err.toStdString();
        for (qsizetype i = 0; i < c.problems.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(csv + c.problems[i])) << lines[i].toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("\"%1\" was not written.").arg(out));
        EXPECT_EQ(readFile(out), QByteArray("earlier"));
        // Just the CSV and the earlier output may be there; hidden entries are listed as well, so
        // a leftover temporary file would be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST(MemoryCsv, ColumnsLeftOutKeepTheBaseAndTablesTakeTextOrNumber) {
    QTemporaryDir dir;
    const QByteArray base = edgeImage();
    const QString basePath = dir.filePath(QStringLiteral("base.Mem"));
    ASSERT_TRUE(writeFile(basePath, base));
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    // The columns are in another order than show writes them, with Slot last, and the lines end in
    // CR LF. The mode is in lower case, and the second row gives plain numbers where the first
    // gives texts.
    ASSERT_TRUE(writeFile(csv, "Band A,Mode,Slot\r\n\"1,8M\",usb,30\r\n7,9,31\r\n"));
    const QString out = dir.filePath(QStringLiteral("out.Mem"));
    const auto result = memory({QStringLiteral("import"), csv, QStringLiteral("--base"), basePath, QStringLiteral("-o"),
                                out, QStringLiteral("--json")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The texts become their table numbers, "1,8M" 1 and "usb" 3, while 7 and 9 are stored as
    // given, although 9 is no mode the table knows. The rest of both slots, names and frequencies
    // included, stays as in the base.
    QByteArray expected = base;
    put(expected, 30, MemorySlotRecord::kBandSelectAOffset, 1, 1);
    put(expected, 30, MemorySlotRecord::kModeOffset, 3, 1);
    put(expected, 31, MemorySlotRecord::kBandSelectAOffset, 7, 1);
    put(expected, 31, MemorySlotRecord::kModeOffset, 9, 1);
    EXPECT_EQ(readFile(out), expected);
    const QJsonObject json = jsonOf(result);
    EXPECT_EQ(json[QStringLiteral("command")].toString(), QStringLiteral("memory import"));
    EXPECT_TRUE(json[QStringLiteral("ok")].toBool());
    const QJsonObject file = json[QStringLiteral("files")].toArray().at(0).toObject();
    EXPECT_EQ(file[QStringLiteral("file")].toString(), out);
    EXPECT_EQ(file[QStringLiteral("bytes")].toInteger(), qint64(kMemoryImageSize));
    // Hashed from the expected image and not from the file read back, so the reported digest is
    // checked independently of what was written.
    EXPECT_EQ(file[QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex()));
}

// The separator is told by the header row: a spreadsheet saves with ";" (and a decimal comma)
// or tab where "," is the decimal mark.
struct SeparatorCase {
    const char* name;
    QByteArray csv;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the object's bytes.
void PrintTo(const SeparatorCase& c, std::ostream* out) { *out << c.name; }

class CsvSeparators : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(CsvSeparators, AreToldByTheHeaderRow) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    ASSERT_TRUE(writeFile(csv, GetParam().csv));
    const QString out = dir.filePath(QStringLiteral("out.Mem"));
    const auto result = memory({QStringLiteral("import"), csv, QStringLiteral("-o"), out});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The import runs without a base, so it starts from zeros, and three fields are enough to
    // describe the whole expected image.
    QByteArray expected(qsizetype(kMemoryImageSize), '\0');
    // The name holds both a semicolon and a comma, so taking the wrong one as the separator would
    // break the row.
    putName(expected, 5, "a;b,c");
    // 118100000.5 Hz in tenths.
    put(expected, 5, MemorySlotRecord::kFrequencyOffset, 1181000005, 4);
    put(expected, 5, MemorySlotRecord::kBandSelectAOffset, 1, 1);
    EXPECT_EQ(readFile(out), expected);
}

// The five inputs hold the same row, so one expected image serves them all. With semicolons the
// decimal mark may be a comma or a point. The last argument names each test after its case;
// GoogleTest wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvSeparators,
    ::testing::Values(SeparatorCase{"Comma", "Slot,Name,Frequency (Hz),Band A\n5,\"a;b,c\",118100000.5,\"1,8M\"\n"},
                      SeparatorCase{"Semicolon", "Slot;Name;Frequency (Hz);Band A\r\n5;\"a;b,c\";118100000,5;1,8M\r\n"},
                      SeparatorCase{"SemicolonDecimalPoint",
                                    "Slot;Name;Frequency (Hz);Band A\n5;\"a;b,c\";118100000.5;1,8M\n"},
                      SeparatorCase{"Tab", "Slot\tName\tFrequency (Hz)\tBand A\n5\ta;b,c\t118100000,5\t1,8M\n"},
                      SeparatorCase{"QuotedHeader",
                                    "\"Slot\";\"Name\";\"Frequency (Hz)\";\"Band A\"\n5;\"a;b,c\";118100000,5;1,8M\n"}),
    [](const ::testing::TestParamInfo<SeparatorCase>& info) { return std::string(info.param.name); });

TEST(MemoryShow, JsonGivesEveryFieldAndTheGridsTexts) {
    QTemporaryDir dir;
    QByteArray image = edgeImage();
    using R = MemorySlotRecord;
    put(image, 40, R::kFrequencyOffset, 140700000, 4);
    put(image, 40, R::kModeOffset, 3, 1);
    // -200 as 16 bits is 0xFF38; the JSON has to give it back with its sign.
    put(image, 40, R::kSignedValueOffset, std::uint16_t(-200), 2);
    put(image, 40, R::kUnsignedValueOffset, 2400, 2);
    put(image, 40, R::kKhzSwitchOffset, 0, 1);
    putName(image, 40, "Caf\xE9");
    const QString file = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(file, image));
    // The German locale separates the two kinds of output: the numbers in the JSON are the same
    // everywhere, while the texts follow the locale as the table does.
    const auto result = runInLocale(QStringLiteral("de_DE.UTF-8"),
                                    {QStringLiteral("memory"), QStringLiteral("show"), file, QStringLiteral("--json")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray slotItems = jsonOf(result)[QStringLiteral("slots")].toArray();
    ASSERT_EQ(slotItems.size(), 63);
    // The array counts from 0 and the slots from 1, so slot 40 is item 39.
    const QJsonObject slot = slotItems.at(39).toObject();
    EXPECT_EQ(slot[QStringLiteral("slot")].toInt(), 40);
    EXPECT_EQ(slot[QStringLiteral("name")].toString(), QStringLiteral("Café"));
    EXPECT_EQ(slot[QStringLiteral("frequency_tenths_hz")].toInteger(), 140700000);
    // The value is a whole number of hertz, which a double holds exactly, so comparing without a
    // tolerance works.
    EXPECT_EQ(slot[QStringLiteral("frequency_hz")].toDouble(), 14070000.0);
    EXPECT_EQ(slot[QStringLiteral("mode")].toInt(), 3);
    EXPECT_EQ(slot[QStringLiteral("signed")].toInt(), -200);
    EXPECT_EQ(slot[QStringLiteral("unsigned")].toInt(), 2400);
    EXPECT_EQ(slot[QStringLiteral("khz_switch")].toInt(), 0);
    const QJsonObject texts = slot[QStringLiteral("texts")].toObject();
    EXPECT_EQ(texts[QStringLiteral("Mode")].toString(), QStringLiteral("USB"));
    EXPECT_EQ(texts[QStringLiteral("Frequency")].toString(), QStringLiteral("14.070.000,0"));
    // The text is padded on the left to six characters.
    EXPECT_EQ(texts[QStringLiteral("Signed")].toString(), QStringLiteral("  -200"));
    EXPECT_EQ(texts[QStringLiteral("kHz")].toString(), QStringLiteral("75 kHz"));
    // A value the table lacks has no text.
    EXPECT_TRUE(slotItems.at(15).toObject()[QStringLiteral("texts")].toObject()[QStringLiteral("Mode")].isNull());
    // Item 15 is slot 16, whose mode 6 has no text; its number is still given.
    EXPECT_EQ(slotItems.at(15).toObject()[QStringLiteral("mode")].toInt(), 6);
}

// ---- diff ------------------------------------------------------------------------------------

TEST(MemoryDiff, NamesTheSlotsAndFieldsThatDiffer) {
    QTemporaryDir dir;
    const QByteArray a = edgeImage();
    const QString pathA = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(pathA, a));
    struct Case {
        const char* name;
        QByteArray b;
        // Also the expected number of differences: 0 for equal files, 1 otherwise. A case with two
        // differences would need a count of its own.
        int exitCode;
        QString csv;  // the rows after the header
        QString text;
    };
    QByteArray frequency = a;
    put(frequency, 5, MemorySlotRecord::kFrequencyOffset, 140800000, 4);
    QByteArray other = a;
    // Byte 100 of slot 3's record, which belongs to no column and is therefore reported under
    // "Other bytes" with its offset.
    const qsizetype at = qsizetype(slotRecordOffset(3)) + 100;
    // Flipping one bit changes the byte whatever its random value is.
    other[at] = char(a[at] ^ 0x40);
    // Two upper-case digits. The cast to an unsigned byte matters: a negative char would otherwise
    // be widened and print more than two digits.
    auto hex = [](char byte) { return QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper(); };
    // The CSV frequencies are padded with zeros and do not depend on the locale. The plain text
    // does, so that case stops before the number. The equal case has to stay last, because the
    // check after the loop uses the file it leaves behind.
    const Case cases[] = {
        {"one field of one slot", frequency, 1, QStringLiteral("5,Frequency,0014070000.0,0014080000.0\n"),
         QStringLiteral("Slot 5  Frequency: ")},
        {"other bytes only", other, 1, QStringLiteral("3,Other bytes,100=%1,100=%2\n").arg(hex(a[at]), hex(other[at])),
         QStringLiteral("Slot 3  Other bytes: 100=%1 | 100=%2").arg(hex(a[at]), hex(other[at]))},
        {"equal", a, 0, QString(), QStringLiteral("The memory files hold the same 63 slots.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pathB = dir.filePath(QStringLiteral("b.Mem"));
        ASSERT_TRUE(writeFile(pathB, c.b));
        const auto text = memory({QStringLiteral("diff"), pathA, pathB});
        EXPECT_EQ(text.exitCode, c.exitCode) << text.err.toStdString();
        EXPECT_TRUE(text.out.startsWith(c.text)) << text.out.toStdString();
        // One line for one difference, and also one line when the files are equal.
        EXPECT_EQ(text.out.count(QLatin1Char('\n')), 1);
        const auto csv = memory({QStringLiteral("diff"), pathA, pathB, QStringLiteral("--csv")});
        EXPECT_EQ(csv.exitCode, c.exitCode);
        EXPECT_EQ(csv.out, QStringLiteral("Slot,Field,A,B\n") + c.csv);
        const auto json = memory({QStringLiteral("diff"), pathA, pathB, QStringLiteral("--json")});
        EXPECT_EQ(json.exitCode, c.exitCode);
        const QJsonObject object = jsonOf(json);
        EXPECT_EQ(object[QStringLiteral("equal")].toBool(), c.exitCode == 0);
        EXPECT_EQ(object[QStringLiteral("differences")].toArray().size(), c.exitCode);
    }
    // b.Mem still holds the equal image from the last case, so the list of differences is there
    // but empty.
    const auto json = jsonOf(
        memory({QStringLiteral("diff"), pathA, dir.filePath(QStringLiteral("b.Mem")), QStringLiteral("--json")}));
    EXPECT_TRUE(json[QStringLiteral("differences")].toArray().isEmpty());
}

TEST(MemoryDiff, UsageAndUnreadableFilesExitWithTwo) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(a, edgeImage()));
    // One file, three files, two output formats at once, and a file that does not exist.
    for (const QStringList& args :
         {QStringList{QStringLiteral("diff"), a}, QStringList{QStringLiteral("diff"), a, a, a},
          QStringList{QStringLiteral("diff"), a, a, QStringLiteral("--csv"), QStringLiteral("--json")},
          QStringList{QStringLiteral("diff"), a, dir.filePath(QStringLiteral("missing.Mem"))}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const auto result = memory(args);
        // 2 stands apart from 1, which means that the files were compared and differ, so a script
        // can tell the two outcomes apart.
        EXPECT_EQ(result.exitCode, 2);
        // Nothing on standard output, but the one object --json asks for.
        if (args.contains(QStringLiteral("--json")))
            EXPECT_EQ(jsonOf(result)[QStringLiteral("exit_code")].toInt(), 2);
        else
            EXPECT_TRUE(result.out.isEmpty());
    }
}

// ---- against the device ------------------------------------------------------------------------

CliResult memoryOn(const SimProcess& sim, const QStringList& arguments) {
    // The shortest time-out the command line takes: a silent slot costs a second, not three.
    return runCli(QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("--timeout"),
                              QStringLiteral("1000"), QStringLiteral("memory")} +
                  arguments);
}

TEST(MemoryWriteVerify, NamesTheSlotTheDeviceDidNotKeep) {
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("edge.Mem"));
    ASSERT_TRUE(writeFile(image, edgeImage()));
    {
        // With this option the simulated device does not keep what is written to slot 5.
        SimProcess sim({QStringLiteral("--memory-lose-write"), QStringLiteral("5")});
        ASSERT_TRUE(sim.started());
        const auto result = memoryOn(sim, {QStringLiteral("write"), image, QStringLiteral("--verify")});
        EXPECT_EQ(result.exitCode, 1);
        // The write itself succeeds and reports its 63 x 256 = 16128 bytes; the mismatch goes to
        // standard error and decides the exit code.
        EXPECT_EQ(result.out, QStringLiteral("16128  OK!\n"));
        EXPECT_TRUE(result.err.contains(QStringLiteral("Verify: slot(s) 5 differ from what was written.")))
            << result.err.toStdString();
        // The same simulator is used again and still loses slot 5, so the JSON run has to find the
        // same slot.
        const auto json =
            memoryOn(sim, {QStringLiteral("write"), image, QStringLiteral("--verify"), QStringLiteral("--json")});
        EXPECT_EQ(json.exitCode, 1);
        const QJsonObject object = jsonOf(json);
        EXPECT_FALSE(object[QStringLiteral("verified")].toBool());
        EXPECT_TRUE(object[QStringLiteral("differing_slots")].toArray() == QJsonArray{5});
        EXPECT_EQ(object[QStringLiteral("message")].toString(), QStringLiteral("16128  OK!"));
    }
    // A new simulator without the loss. It stays up to the end of the test, because the read below
    // needs the slots written here.
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    const auto result =
        memoryOn(sim, {QStringLiteral("write"), image, QStringLiteral("--verify"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject object = jsonOf(result);
    EXPECT_TRUE(object[QStringLiteral("verified")].toBool());
    EXPECT_EQ(object[QStringLiteral("source")].toObject()[QStringLiteral("bytes")].toInteger(),
              qint64(kMemoryImageSize));

    // The read gives the file back, and says so in JSON.
    const QString back = dir.filePath(QStringLiteral("back.Mem"));
    const auto read = memoryOn(sim, {QStringLiteral("read"), QStringLiteral("-o"), back, QStringLiteral("--json")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // The image holds random and edge bytes in its slots, so equality shows that a write and a
    // read carry bytes unchanged, including those no column shows.
    EXPECT_EQ(readFile(back), edgeImage());
    const QJsonObject readJson = jsonOf(read);
    EXPECT_EQ(readJson[QStringLiteral("files")].toArray().at(0).toObject()[QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(edgeImage(), QCryptographicHash::Sha256).toHex()));
    EXPECT_GE(readJson[QStringLiteral("duration_ms")].toInteger(), 0);
    // Clearing comes last, since it would remove the slots that the read above compares.
    const auto clear = memoryOn(sim, {QStringLiteral("clear"), QStringLiteral("--yes"), QStringLiteral("--json")});
    EXPECT_EQ(clear.exitCode, 0);
    EXPECT_TRUE(jsonOf(clear)[QStringLiteral("ok")].toBool());
}

}  // namespace
}  // namespace qal

namespace qal {
namespace {

// "-" is standard input where a memory file or a CSV is read, standard output where one is
// written; binary data never goes to a terminal.
TEST(MemoryStandardStreams, DashReadsAndWritesThem) {
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    QProcess read;
    // Started as a process of its own, so that standard output can be looked at as raw bytes.
    test::startCli(read, {QStringLiteral("--device"), sim.device(), QStringLiteral("memory"), QStringLiteral("read"),
                          QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_TRUE(read.waitForFinished(20000));
    EXPECT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
    // Exactly the size of an image: a message mixed into standard output would make it longer.
    EXPECT_EQ(read.readAllStandardOutput().size(), qsizetype(kMemoryImageSize));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.Mem"));
    ASSERT_TRUE(writeFile(file, edgeImage()));
    // A command that took the dash for a file name would have left such a file in the working
    // directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("-")));

    // memory show - and memory import - -o -: a pipe through both.
    QProcess show;
    test::startCli(show,
                   {QStringLiteral("memory"), QStringLiteral("show"), QStringLiteral("-"), QStringLiteral("--csv")});
    show.write(edgeImage());
    // Closing the channel gives the child its end of input; without it a command reading up to the
    // end would wait until the time-out.
    show.closeWriteChannel();
    ASSERT_TRUE(show.waitForFinished(20000));
    const QByteArray csv = show.readAllStandardOutput();
    EXPECT_EQ(show.exitCode(), 0) << show.readAllStandardError().toStdString();
    // The same image read from a file must give the same CSV, so the source of the bytes makes no
    // difference.
    EXPECT_EQ(QString::fromUtf8(csv), memory({QStringLiteral("show"), file, QStringLiteral("--csv")}).out);

    QProcess import;
    // The CSV comes through the pipe, but the base is a file, as standard input can serve just one
    // of them. With the base, the output must equal the full image, hidden bytes included.
    test::startCli(import, {QStringLiteral("memory"), QStringLiteral("import"), QStringLiteral("-"),
                            QStringLiteral("--base"), file, QStringLiteral("-o"), QStringLiteral("-")});
    import.write(csv);
    import.closeWriteChannel();
    ASSERT_TRUE(import.waitForFinished(20000));
    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    EXPECT_EQ(import.readAllStandardOutput(), edgeImage());

    // Both files of a diff cannot be standard input.
    EXPECT_EQ(memory({QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("-")}).exitCode, 2);
}

TEST(MemoryStandardStreams, BinaryIsNotWrittenToATerminal) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    ASSERT_TRUE(writeFile(csv, "Slot,Name\n1,A\n"));
    // An import, a memory read and a screen capture. Nothing listens on the unused ports, so
    // getting the terminal message instead of a connection error shows that the output is checked
    // before the device is needed.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("memory"), QStringLiteral("import"), csv, QStringLiteral("-o"),
                      QStringLiteral("-")},
          QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(test::unusedPort()),
                      QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("-")},
          QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(test::unusedPort()),
                      QStringLiteral("screen"), QStringLiteral("-o"), QStringLiteral("-")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // The command needs a real terminal as its output here, since runCli and QProcess would
        // give it a pipe.
        const test::TerminalRun run = test::runOnTerminal(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("standard output is a terminal")) << run.output.toStdString();
    }
}

// A file that is not a whole memory file is shown, with a word about what it lacks.
TEST(MemoryShow, SaysWhenAFileIsNotAWholeMemoryFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("short.Mem"));
    // 1000 bytes are three whole records and 232 bytes of the fourth; slot 5 would start at byte
    // 1024, so the message names slots 5 to 63.
    ASSERT_TRUE(writeFile(file, edgeImage().left(1000)));
    const auto result = memory({QStringLiteral("show"), file});
    // A short file is still shown and counts as success; the notes go to standard error, apart
    // from the table.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains(QStringLiteral("it holds 1000 bytes, a memory file 16128")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Slots 5 to 63 are not in it")));
}

}  // namespace
}  // namespace qal
