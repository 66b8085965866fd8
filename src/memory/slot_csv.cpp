// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/slot_csv.h"

#include "link/byte_order.h"
#include "memory/memory_slot.h"
#include "memory/slot_transfer.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct SlotCsvText {
    // The macro gives this plain struct a static tr() without deriving from QObject. The struct's
    // name is the translation context, so renaming it detaches the texts already translated under
    // it.
    Q_DECLARE_TR_FUNCTIONS(SlotCsvText)
};

// The values index kHeader and the importer's column table, so their order has to match the header
// names below. Count is no column; it only sizes those arrays.
enum class Column { Slot, Name, Frequency, Mode, Unsigned, Signed, Khz, Ohm, Db, BandA, BandB, Digit, Count };

// Export writes these names and import compares against them exactly, including case, so changing
// one makes CSV files with the old name fail as an unknown column.
constexpr std::array<const char*, static_cast<std::size_t>(Column::Count)> kHeader{
    "Slot",       "Name",       "Frequency (Hz)", "Mode",   "Unsigned", "Signed",
    "kHz switch", "Ohm switch", "dB switch",      "Band A", "Band B",   "Digit byte"};

using R = MemorySlotRecord;

// Writes tenths as a decimal number, for example -5 as "-0.5". The sign is written separately
// because -5 / 10 is 0 and would lose it.
QString tenthsText(std::int32_t tenths) {
    // Widened to 64 bits first, since the lowest 32-bit value has no positive counterpart in 32
    // bits and could not be negated.
    const std::int64_t value = tenths;
    const std::int64_t magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

// The byte is the index into the table. A byte past its end is written as a number, which
// tableValue reads back through its numeric fallback.
QString tableOrNumber(std::span<const std::string_view> table, std::uint8_t value) {
    if (value < table.size())
        return QString::fromUtf8(table[value].data(), static_cast<qsizetype>(table[value].size()));
    return QString::number(value);
}

// One CSV record and the line it starts on.
struct Row {
    int line = 0;
    QStringList fields;
};

// The separator of a CSV text, told by its header row (up to its first line break outside
// quotes): the one of ",", ";" and tab it holds most often outside quotes; "," when it holds
// none. A spreadsheet saves with ";" where the decimal mark is a comma.
QChar csvSeparator(const QString& text) {
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) quoted = !quoted;  // a doubled quote toggles twice
        if (quoted) continue;
        // Reached only outside quotes, so a line break inside a quoted header name does not end
        // the count.
        if (c == QLatin1Char('\n')) break;
        commas += c == QLatin1Char(',');
        semicolons += c == QLatin1Char(';');
        tabs += c == QLatin1Char('\t');
    }
    // Ties go to the comma first, then to the semicolon: two of each of the three gives ",", while
    // two semicolons and two tabs without a comma give ";".
    if (semicolons > commas && semicolons >= tabs) return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons) return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Splits CSV text into records; quoted fields may hold the separator, quotes ("") and line
// breaks. An unterminated quote is reported on the line where its record starts.
QList<Row> splitCsv(const QString& text, QChar separator, QList<CsvProblem>& problems) {
    QList<Row> rows;
    Row row;
    QString field;
    bool quoted = false;
    bool fieldQuoted = false;
    int line = 1;
    row.line = 1;
    auto endField = [&] {
        row.fields << field;
        field.clear();
        fieldQuoted = false;
    };
    // A line whose single field is empty counts as blank and is dropped. The next row takes its
    // number from `line`, which the caller must already have advanced past the break.
    auto endRow = [&] {
        endField();
        const bool blank = row.fields.size() == 1 && row.fields.front().isEmpty();
        if (!blank) rows << row;
        row = Row{};
        row.line = line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one quote character; the second
                // is skipped so that it is not taken as the closing one.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Breaks inside a quoted field still count, so the rows after a multi-line field
                // keep their true line numbers.
                if (c == QLatin1Char('\n')) ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as its first character. Later it is ordinary text: 5"x
        // stays as it is, and "a"b gives ab.
        if (c == QLatin1Char('"') && field.isEmpty() && !fieldQuoted) {
            quoted = fieldQuoted = true;
        } else if (c == separator) {
            // Tested only outside quotes, which is how "1,8M" stays one field in a comma-separated
            // file.
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // the \n ends the row
        } else if (c == QLatin1Char('\n')) {
            ++line;
            endRow();
        } else {
            field += c;
        }
    }
    // The unfinished record is dropped and the rows before it are returned. The problem entered
    // here keeps the importer from going on to any data row.
    if (quoted) {
        problems << CsvProblem{row.line, SlotCsvText::tr("a quoted field is not closed")};
        return rows;
    }
    // Takes a last line that has no line break. After a final line break both are empty and no
    // extra row appears.
    if (!field.isEmpty() || !row.fields.isEmpty()) endRow();
    return rows;
}

// Both bounds are inclusive and blanks around the number are ignored. Empty text, other characters
// and numbers too large for 64 bits all give nullopt.
std::optional<std::int64_t> integer(const QString& text, std::int64_t low, std::int64_t high) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// `commaDecimal`: a comma may stand for the decimal point (a CSV not separated by commas).
std::optional<std::int32_t> frequencyTenths(const QString& text, bool commaDecimal) {
    // Twelve digits at most keep the multiplication by ten far inside 64 bits; the exact 32-bit
    // limit is checked after the conversion.
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d{1,12})(?:\\.(\\d))?$"));
    static const QRegularExpression commaNumber(QStringLiteral("^([+-]?)(\\d{1,12})(?:[.,](\\d))?$"));
    const auto match = (commaDecimal ? commaNumber : number).match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // Whole hertz times ten plus the optional decimal: "118100000.0" becomes 1181000000, and "7"
    // becomes 70. The sign follows afterwards, so "-0.5" gives -5 rather than 5.
    std::int64_t tenths = match.captured(2).toLongLong() * 10 + (match.hasCaptured(3) ? match.captured(3).toInt() : 0);
    if (match.captured(1) == QLatin1String("-")) tenths = -tenths;
    // The record holds a signed 32-bit count of tenths, so the highest frequency accepted is
    // 214748364.7 Hz.
    if (tenths < std::numeric_limits<std::int32_t>::min() || tenths > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(tenths);
}

// The reverse of tableOrNumber. Names are tried first, ignoring case, so a table text that looks
// like a number wins over that number. With an empty table only 0 to 255 is accepted.
std::optional<std::uint8_t> tableValue(std::span<const std::string_view> table, const QString& text) {
    for (std::size_t v = 0; v < table.size(); ++v)
        if (text.compare(QString::fromUtf8(table[v].data(), static_cast<qsizetype>(table[v].size())),
                         Qt::CaseInsensitive) == 0)
            return static_cast<std::uint8_t>(v);
    if (const auto value = integer(text, 0, 255)) return static_cast<std::uint8_t>(*value);
    return std::nullopt;
}

// The record's bytes, for the little-endian stores; `record` holds the whole record.
std::uint8_t* bytesOf(QByteArray& record) { return reinterpret_cast<std::uint8_t*>(record.data()); }

QString choices(std::span<const std::string_view> table) {
    QStringList names;
    for (auto name : table) names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString csvField(const QString& text) {
    static const QString kQuoted = QStringLiteral(",\"\r\n");
    // The test for empty text comes first because front() and back() need at least one character.
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    for (QChar c : text) quote = quote || kQuoted.contains(c);
    if (!quote) return text;
    QString escaped = text;
    // Quotes inside are doubled before the outer pair is added; a"b becomes "a""b", which splitCsv
    // turns back into a"b.
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Writes the header and then one line per slot, always separated by commas, which is the separator
// csvField quotes for.
QString memoryCsv(std::span<const std::uint8_t> file) {
    QStringList header;
    for (const char* name : kHeader) header << QString::fromLatin1(name);
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int slot = 1; slot <= static_cast<int>(kSlotCount); ++slot) {
        const auto bytes = memoryFileRecord(file, slot);
        // The first slot without a record ends the export, so a short file gives fewer lines than
        // there are slots.
        if (!bytes) break;
        const auto r = *MemorySlotRecord::fromBytes(*bytes);
        // The name ends at its first zero byte, or fills the whole field when there is none. Bytes
        // behind the zero do not show in the CSV.
        const auto nameEnd = std::find(r.m_name.begin(), r.m_name.end(), std::uint8_t{0});
        const std::string name = windows1252ToUtf8(std::span<const std::uint8_t>(r.m_name.begin(), nameEnd));
        // The order must be that of kHeader, since a value belongs to its column by position
        // alone. Only the name and the table texts go through csvField; the plain numbers hold
        // nothing that needs quoting.
        const QStringList fields{QString::number(slot),
                                 csvField(QString::fromStdString(name)),
                                 tenthsText(r.m_frequency_tenths),
                                 csvField(tableOrNumber(slotModeTexts(), r.m_mode)),
                                 QString::number(r.m_unsignedValue),
                                 QString::number(r.m_signedValue),
                                 QString::number(r.m_khzSwitch),
                                 QString::number(r.m_ohmSwitch),
                                 QString::number(r.m_dbSwitch),
                                 csvField(tableOrNumber(slotBandATexts(), r.m_bandSelectA)),
                                 csvField(tableOrNumber(slotBandBTexts(), r.m_bandSelectB)),
                                 QString::number(r.m_digitByte)};
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

// Works in stages: separator, rows, header, then the data rows on a copy of the base. Problems are
// collected along the way, and a single one leaves the result without an image, so there is no
// partial import.
CsvImport importMemoryCsv(const QString& csv, const QByteArray& base) {
    CsvImport result;
    const QChar separator = csvSeparator(csv);
    QList<Row> rows = splitCsv(csv, separator, result.problems);
    if (rows.isEmpty()) {
        // An unclosed quote in the first record also leaves no rows; its own message is then
        // enough.
        if (result.problems.isEmpty()) result.problems << CsvProblem{1, SlotCsvText::tr("no header line")};
        return result;
    }

    // The header names the columns.
    const Row header = rows.takeFirst();
    // Maps each column to its field position in this file's rows; -1 marks a column the header
    // does not have.
    std::array<int, static_cast<std::size_t>(Column::Count)> at;
    at.fill(-1);
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields.at(i).trimmed();
        const auto known =
            std::find_if(kHeader.begin(), kHeader.end(), [&](const char* h) { return name == QLatin1String(h); });
        if (known == kHeader.end()) {
            QStringList columns;
            for (const char* h : kHeader) columns << QString::fromLatin1(h);
            result.problems << CsvProblem{
                header.line,
                SlotCsvText::tr("unknown column \"%1\" (columns: %2)").arg(name, columns.join(QStringLiteral(", ")))};
            continue;
        }
        int& place = at[static_cast<std::size_t>(known - kHeader.begin())];
        if (place >= 0) result.problems << CsvProblem{header.line, SlotCsvText::tr("column \"%1\" twice").arg(name)};
        place = static_cast<int>(i);
    }
    if (at[static_cast<std::size_t>(Column::Slot)] < 0)
        result.problems << CsvProblem{header.line, SlotCsvText::tr("no \"Slot\" column")};
    // Stops before any data row when the header is wrong or splitCsv reported an unclosed quote.
    // Past this point the Slot column is known to exist.
    if (!result.problems.isEmpty()) return result;

    QByteArray image = base;
    // The padding gives every slot a full record to copy out and replace below. A longer base
    // keeps its tail.
    if (image.size() < qsizetype(kMemoryImageSize))
        image.append(QByteArray(qsizetype(kMemoryImageSize) - image.size(), '\0'));
    QHash<int, int> lineOfSlot;

    for (const Row& row : rows) {
        QStringList wrong;
        // The widths must agree because fields are fetched by header position. An unquoted 1,8M in
        // a comma-separated file, for example, makes 13 fields under a 12-column header.
        if (row.fields.size() != header.fields.size()) {
            result.problems << CsvProblem{
                row.line,
                SlotCsvText::tr("%1 fields, the header has %2").arg(row.fields.size()).arg(header.fields.size())};
            continue;
        }
        // Gives nullopt for a column the header lacks; each block below then skips it and the
        // base's bytes stay.
        auto field = [&](Column column) -> std::optional<QString> {
            const int i = at[static_cast<std::size_t>(column)];
            if (i < 0) return std::nullopt;
            return row.fields.at(i);
        };
        const auto slot = integer(*field(Column::Slot), 1, static_cast<std::int64_t>(kSlotCount));
        if (!slot) {
            result.problems << CsvProblem{row.line,
                                          SlotCsvText::tr("Slot: \"%1\" is not 1 to 63").arg(*field(Column::Slot))};
            continue;
        }
        if (lineOfSlot.contains(int(*slot))) {
            result.problems << CsvProblem{
                row.line, SlotCsvText::tr("slot %1 again (first on line %2)").arg(*slot).arg(lineOfSlot[int(*slot)])};
            continue;
        }
        // Entered before the other fields are checked, so a second line for the slot is reported
        // even when the first one turns out bad.
        lineOfSlot.insert(int(*slot), row.line);
        const std::size_t record = slotRecordOffset(static_cast<std::size_t>(*slot));
        // A copy of the slot's record takes the changes, and it goes back into the image only if
        // the whole row is good.
        QByteArray out = image.mid(static_cast<qsizetype>(record), kSlotRecordSize);

        if (const auto name = field(Column::Name)) {
            // Converted before the length check, so the limit counts stored bytes and not UTF-8
            // bytes: an "ä" counts once.
            const auto bytes = utf8ToWindows1252(name->toStdString());
            if (!bytes)
                wrong << SlotCsvText::tr("Name: \"%1\" has a character the device cannot store").arg(*name);
            else if (bytes->size() > kSlotNameLength)
                wrong << SlotCsvText::tr("Name: \"%1\" is longer than %2 characters").arg(*name).arg(kSlotNameLength);
            else {
                // Replaces exactly as many bytes as it brings, so the record keeps its size.
                // "Tower" overwrites five bytes and the next becomes zero; a name of full length
                // gets no zero.
                out.replace(R::kNameOffset, static_cast<qsizetype>(bytes->size()), QByteArray::fromStdString(*bytes));
                if (bytes->size() < kSlotNameLength) out[static_cast<qsizetype>(R::kNameOffset + bytes->size())] = '\0';
            }
        }
        if (const auto text = field(Column::Frequency)) {
            if (const auto tenths = frequencyTenths(*text, separator != QLatin1Char(',')))
                le::store32(bytesOf(out) + R::kFrequencyOffset, static_cast<std::uint32_t>(*tenths));
            else
                wrong << SlotCsvText::tr("Frequency (Hz): \"%1\" is not a frequency in Hz with at most one decimal")
                             .arg(*text);
        }
        // One single-byte column: its place in the record and the names it accepts. An empty table
        // means plain numbers only.
        struct Byte {
            Column column;
            std::size_t offset;
            std::span<const std::string_view> table;
        };
        // The switches take any byte from 0 to 255, not just 0 and 1, so whatever value the export
        // wrote can be read back.
        for (const Byte& b : {Byte{Column::Mode, R::kModeOffset, slotModeTexts()},
                              Byte{Column::BandA, R::kBandSelectAOffset, slotBandATexts()},
                              Byte{Column::BandB, R::kBandSelectBOffset, slotBandBTexts()},
                              Byte{Column::Khz, R::kKhzSwitchOffset, {}}, Byte{Column::Ohm, R::kOhmSwitchOffset, {}},
                              Byte{Column::Db, R::kDbSwitchOffset, {}}, Byte{Column::Digit, R::kDigitByteOffset, {}}}) {
            const auto text = field(b.column);
            if (!text) continue;
            if (const auto value = tableValue(b.table, *text))
                out[static_cast<qsizetype>(b.offset)] = static_cast<char>(*value);
            else
                wrong << SlotCsvText::tr("%1: \"%2\" is not %3")
                             .arg(QString::fromLatin1(kHeader[static_cast<std::size_t>(b.column)]), *text,
                                  b.table.empty() ? SlotCsvText::tr("0 to 255")
                                                  : SlotCsvText::tr("one of %1 or 0 to 255").arg(choices(b.table)));
        }
        if (const auto text = field(Column::Unsigned)) {
            if (const auto value = integer(*text, 0, 65535))
                le::store16(bytesOf(out) + R::kUnsignedValueOffset, static_cast<std::uint32_t>(*value));
            else
                wrong << SlotCsvText::tr("Unsigned: \"%1\" is not 0 to 65535").arg(*text);
        }
        if (const auto text = field(Column::Signed)) {
            // The cast keeps the two's complement bits: -200 is stored as 65336, the bytes 38 FF
            // in little-endian order.
            if (const auto value = integer(*text, -32768, 32767))
                le::store16(bytesOf(out) + R::kSignedValueOffset, static_cast<std::uint16_t>(*value));
            else
                wrong << SlotCsvText::tr("Signed: \"%1\" is not -32768 to 32767").arg(*text);
        }
        // All faults of a row are joined into one problem, and the loop goes on so that later rows
        // are checked in the same run.
        if (!wrong.isEmpty()) {
            result.problems << CsvProblem{row.line, wrong.join(QStringLiteral("; "))};
            continue;
        }
        // Old and new record have the same length, so the offsets of the other slots do not move.
        image.replace(static_cast<qsizetype>(record), kSlotRecordSize, out);
    }
    if (result.problems.isEmpty()) result.image = image;
    return result;
}

}  // namespace qal
