// Command-line jobs of the memory slots: memory read, write, clear and show.
//
//   memory read -o FILE     the device's 63 slots into a memory file
//   memory write FILE       a memory file into the device's 63 slots
//   memory clear [--yes]    clears the device's 63 slots
//   memory show FILE [--csv] the slots of a memory file, as the grid shows them

#include "app/cli_commands.h"
#include "link/text_view.h"
#include "memory/slot_operations.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cstdio>

namespace qal {

namespace {

const QString kOutput = QStringLiteral("o");
const QString kYes = QStringLiteral("yes");
const QString kCsv = QStringLiteral("csv");

void addReadOptions(QCommandLineParser& parser) {
    parser.addOption({{kOutput, QStringLiteral("output")}, QStringLiteral("The memory file to write."), QStringLiteral("FILE")});
}

void addClearOptions(QCommandLineParser& parser) {
    parser.addOption({kYes, QStringLiteral("Answer Yes to the question before clearing.")});
}

void addShowOptions(QCommandLineParser& parser) {
    parser.addOption({kCsv, QStringLiteral("Comma-separated values with a header row.")});
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Reads a whole file; nothing (with the message printed) when it cannot be read.
std::optional<QByteArray> readWholeFile(const CliContext& context, const QString& path) {
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        context.err << QStringLiteral("Cannot open file \"%1\". %2").arg(native(path), file.errorString()) << Qt::endl;
        return std::nullopt;
    }
    return content;
}

// A slot job on the terminal: the byte count as a progress line, messages on their own
// lines.
void bindToTerminal(SlotTransfer& transfer, const CliContext& context) {
    QObject::connect(&transfer, &Operation::captionChanged,
                     [&context](const QString& text) { context.progress(QStringLiteral("Bytes: %1").arg(text)); });
    QObject::connect(&transfer, &Operation::notice, [&context](const QString& text) {
        context.clearProgress();
        context.err << text << Qt::endl;
    });
}

// Why a write or clear stopped at `slot`.
QString refusalDetail(DeviceLink& link, int answer, int slot) {
    if (answer == state::kTimeout || answer == state::kConnectionLost)
        return QStringLiteral("Slot %1: %2").arg(slot).arg(link.ResultText());
    if (answer == state::kWaiting) return QStringLiteral("Slot %1: no answer.").arg(slot);
    if (answer == state::kNoData)
        return QStringLiteral("Slot %1 was not taken (the device answered with a slot record, not an acknowledgement).")
            .arg(slot);
    return QStringLiteral("Slot %1 was not taken (the device answered %2).").arg(slot).arg(answer);
}

int runRead(CliContext& context) {
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("takes no arguments"));
    const QString path = context.parser.value(kOutput);
    if (path.isEmpty()) return context.usage(QStringLiteral("needs -o FILE"));

    // The file is created next to its place first: a read that fails leaves what was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        context.err << QStringLiteral("Cannot create file \"%1\". %2").arg(native(path), file.errorString()) << Qt::endl;
        return kExitFailed;
    }
    CliSession session(context.address, context.err);
    if (!session.open()) return kExitFailed;
    QByteArray image;
    SlotTransfer transfer(session.link(), image);
    bindToTerminal(transfer, context);
    transfer.attach();
    // No file is written unless every slot arrives: the first slot that times out ends it.
    const OperationOutcome result = transfer.readAll(1);
    context.endProgress();
    if (result.endState == state::kTimeout) {
        context.err << QStringLiteral("Slot %1: %2 \"%3\" was not written.")
                           .arg(transfer.timedOutSlot())
                           .arg(result.text, native(path))
                    << Qt::endl;
        return kExitFailed;
    }
    if (!result.ok) return kExitFailed;  // the connection's message is out

    const QList<int> missing = transfer.missingSlots();
    if (!missing.isEmpty()) {
        QStringList numbers;
        for (int slot : missing) numbers << QString::number(slot);
        context.err << QStringLiteral("No valid reply for slot(s) %1; \"%2\" was not written.")
                           .arg(numbers.join(QStringLiteral(", ")), native(path))
                    << Qt::endl;
        return kExitFailed;
    }
    if (file.write(image) != image.size() || !file.commit()) {
        context.err << QStringLiteral("Cannot create file \"%1\". %2").arg(native(path), file.errorString()) << Qt::endl;
        return kExitFailed;
    }
    context.out << "Read from QAL71!" << Qt::endl;
    return kExitOk;
}

// Writes or clears all 63 slots; names the first slot the device does not take.
int sendSlots(CliContext& context, QByteArray& image, OperationOutcome (SlotTransfer::*job)()) {
    CliSession session(context.address, context.err);
    if (!session.open()) return kExitFailed;
    SlotTransfer transfer(session.link(), image);
    bindToTerminal(transfer, context);
    transfer.attach();
    const OperationOutcome result = (transfer.*job)();
    context.endProgress();
    if (result.endState == state::kRefused)
        context.err << refusalDetail(session.link(), transfer.refusedState(), transfer.lastSlotDone() + 1) << Qt::endl;
    if (!result.ok) return kExitFailed;
    context.out << toQString(kSlotsCompleteText) << Qt::endl;
    return kExitOk;
}

int runWrite(CliContext& context) {
    if (context.arguments.size() != 1) return context.usage(QStringLiteral("needs one FILE"));
    const QString path = context.arguments.at(0);
    auto image = readWholeFile(context, path);
    if (!image) return kExitFailed;
    // Only a whole memory image goes to the device: a short file would clear the slots it
    // does not reach, a longer one is something else.
    if (image->size() != qsizetype(kMemoryImageSize)) {
        context.err << QStringLiteral("\"%1\" is not a memory file: it holds %2 bytes, a memory file %3.")
                           .arg(native(path))
                           .arg(image->size())
                           .arg(kMemoryImageSize)
                    << Qt::endl;
        return kExitFailed;
    }
    return sendSlots(context, *image, &SlotTransfer::writeAll);
}

int runClear(CliContext& context) {
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("takes no arguments"));
    if (!context.parser.isSet(kYes) && !context.askYesNo(toQString(kSlotClearQuestion))) {
        context.err << "Nothing cleared." << Qt::endl;
        return kExitFailed;
    }
    QByteArray image;
    return sendSlots(context, image, &SlotTransfer::clearAll);
}

QString csvField(const QString& text) {
    static const QString kQuoted = QStringLiteral(",\"\r\n");
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    for (QChar c : text) quote = quote || kQuoted.contains(c);
    if (!quote) return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

int runShow(CliContext& context) {
    if (context.arguments.size() != 1) return context.usage(QStringLiteral("needs one FILE"));
    const QString path = context.arguments.at(0);
    const auto content = readWholeFile(context, path);
    if (!content) return kExitFailed;
    const auto rows = memoryFileRows(imageBytes(*content), numberSeparators(QLocale()));

    QList<QStringList> table;
    QStringList header{QStringLiteral("Slot")};
    for (std::size_t column = 1; column < kSlotColumnCount; ++column) header << toQString(kSlotColumns[column].m_caption);
    table << header;
    for (std::size_t n = 1; n <= kSlotCount; ++n) {
        QStringList line{QString::number(n)};
        for (const auto& cell : rows[n - 1]) line << (cell ? QString::fromStdString(*cell) : QString());
        table << line;
    }

    if (context.parser.isSet(kCsv)) {
        for (const QStringList& line : table) {
            QStringList fields;
            for (const QString& field : line) fields << csvField(field);
            context.out << fields.join(QLatin1Char(',')) << '\n';
        }
        context.out.flush();
        return kExitOk;
    }
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList& line : table)
        for (qsizetype i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    for (const QStringList& line : table) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0) text += QStringLiteral("  ");
            text += i + 1 < line.size() ? line[i].leftJustified(widths[i]) : line[i];
        }
        context.out << text << '\n';
    }
    context.out.flush();
    return kExitOk;
}

}  // namespace

const CliCommand kMemoryReadCommand{"memory read", "memory read -o FILE",
                                    "back up the device's 63 memory slots into a memory file",
                                    "qal-pocket memory read -o backup.Mem", addReadOptions, runRead};

const CliCommand kMemoryWriteCommand{"memory write", "memory write FILE",
                                     "write a memory file into the device's 63 memory slots",
                                     "qal-pocket memory write backup.Mem", nullptr, runWrite};

const CliCommand kMemoryClearCommand{"memory clear", "memory clear [--yes]", "clear the device's 63 memory slots",
                                     "qal-pocket memory clear --yes", addClearOptions, runClear};

const CliCommand kMemoryShowCommand{"memory show", "memory show FILE [--csv]",
                                    "list the slots of a memory file as the grid shows them",
                                    "qal-pocket memory show backup.Mem --csv", addShowOptions, runShow};

}  // namespace qal
