// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line jobs of the memory slots: memory read, write, clear, show, import and diff.
//
//   memory read -o FILE                   the device's 63 slots into a memory file
//   memory write FILE [--verify]          a memory file into the device's 63 slots
//   memory clear [--yes]                  clears the device's 63 slots
//   memory show FILE [--csv|--json]       the slots of a memory file, as the grid shows them
//   memory import CSV [--base FILE] -o F  a memory file from the CSV that show writes
//   memory diff A B [--csv|--json]        the slots and fields in which two files differ
//
// With --json a job prints one JSON object on standard output (app/cli_json.h).

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "app/cli_text.h"
#include "link/text_view.h"
#include "memory/memory_diff.h"
#include "memory/slot_csv.h"
#include "memory/slot_operations.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct MemoryCli {
    // The macro gives the struct a static tr() with the struct's name as translation context, so
    // the free functions below can translate without being QObjects. Renaming the struct changes
    // the context, and the existing translations would no longer be found.
    Q_DECLARE_TR_FUNCTIONS(MemoryCli)
};

// The names are shared by the functions that declare the options and the jobs that ask the parser
// for them, so both sides stay in step.
const QString kOutput = QStringLiteral("o");
const QString kYes = QStringLiteral("yes");
const QString kCsv = QStringLiteral("csv");
const QString kVerify = QStringLiteral("verify");
const QString kBase = QStringLiteral("base");
// A function, not a constant like the names above: the text is translated at each call. A constant
// at namespace scope would be set before main, when no translator is installed yet.
QString jsonResultText() { return MemoryCli::tr("The result as a JSON object on standard output."); }

// The parser does not insist on -o; runRead checks for an empty value itself and ends with a usage
// message.
void addReadOptions(CliOptions& options) {
    options.addOption(
        {{kOutput, QStringLiteral("output")}, MemoryCli::tr("The memory file to write."), QStringLiteral("FILE")});
    addJsonOption(options, jsonResultText());
}

// runWrite hands the --verify flag to sendSlots, which then reads the slots back on the same
// connection.
void addWriteOptions(CliOptions& options) {
    options.addOption({kVerify, MemoryCli::tr("Read every slot back afterwards and name the slots that differ.")});
    addJsonOption(options, jsonResultText());
}

// Without --yes, runClear asks on the terminal and goes on when the answer is Yes.
void addClearOptions(CliOptions& options) {
    options.addOption({kYes, MemoryCli::tr("Answer Yes to the question before clearing.")});
    addJsonOption(options, jsonResultText());
}

// The parser takes --csv and --json together; showFile is what refuses the pair.
void addShowOptions(CliOptions& options) {
    options.addOption({kCsv, MemoryCli::tr("Comma-separated values with a header row, numbers in the C locale "
                                           "(memory import reads them back).")});
    addJsonOption(options, MemoryCli::tr("Every field of every slot as a number or text, with the grid's texts."));
}

// Without --base, importCsv passes an empty byte array as the base, which stands for an image of
// zeros.
void addImportOptions(CliOptions& options) {
    options.addOption({kBase, MemoryCli::tr("The memory file that gives every byte the CSV does not (default: all 0)."),
                       QStringLiteral("FILE")});
    options.addOption(
        {{kOutput, QStringLiteral("output")}, MemoryCli::tr("The memory file to write."), QStringLiteral("FILE")});
    addJsonOption(options, jsonResultText());
}

void addDiffOptions(CliOptions& options) {
    options.addOption({kCsv, MemoryCli::tr("Comma-separated values: Slot,Field,A,B.")});
    addJsonOption(options, MemoryCli::tr("The differences as a JSON object."));
}

// For messages alone: files are opened with the path as the user typed it, and the text printed
// has the platform's separators.
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Reads a whole file ("-": standard input); nothing (with the message printed) when it cannot
// be read.
std::optional<QByteArray> readWholeFile(const CliContext& context, const QString& path) {
    // The message is printed here, so a caller that gets nothing back has just the exit code left
    // to settle.
    if (path == kStandardStreamName) {
        QString error;
        auto bytes = readStandardInput(&error);
        if (!bytes) context.fail(EndKind::FileError, MemoryCli::tr("Cannot read standard input."), error);
        return bytes;
    }
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    // Two checks, because a file can open and still fail midway: readAll then returns the bytes it
    // got, and error() alone tells that they are not all. An empty file passes as an empty array,
    // which is not the same as no value, so callers that need a certain size check it themselves.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        context.fail(EndKind::FileError,
                     MemoryCli::tr("Cannot open file \"%1\". %2").arg(native(path), file.errorString()));
        return std::nullopt;
    }
    return content;
}

// A slot job on the terminal: the byte count as a progress line, messages on their own
// lines.
void bindToTerminal(SlotTransfer& transfer, const CliContext& context) {
    // The handlers keep a reference to the context and stay connected until the transfer is
    // destroyed, so the context must outlive the transfer. Byte counts are shown just when there
    // is a terminal, which keeps them out of redirected output.
    QObject::connect(&transfer, &Operation::captionChanged, [&context](const QString& text) {
        if (context.terminal) context.progress(MemoryCli::tr("Bytes: %1").arg(text));
    });
    // The progress line is cleared first so that the message does not land on top of it. It goes
    // to the error stream, since standard output may carry a JSON object.
    QObject::connect(&transfer, &Operation::notice, [&context](const QString& text) {
        context.clearProgress();
        context.err << text << Qt::endl;
    });
}

// Why a write or clear stopped at `slot`: how its exchange ended and the state it left.
QString refusalDetail(DeviceLink& link, EndKind kind, int answer, int slot) {
    // The order of the tests matters: a timeout or a lost connection is explained by the link's
    // own text, and `answer` is not looked at, because no device code belongs to such an end.
    if (kind == EndKind::Timeout || kind == EndKind::ConnectionLost)
        return MemoryCli::tr("Slot %1: %2").arg(slot).arg(link.ResultText());
    // Past this line the kind is Refused and a code did arrive, so the two texts below may speak
    // of what the device answered. A state that is still kWaiting means that nothing came.
    if (kind != EndKind::Refused || answer == state::kWaiting) return MemoryCli::tr("Slot %1: no answer.").arg(slot);
    if (answer == state::kNoData)
        return MemoryCli::tr("Slot %1 was not taken (the device answered with a slot record, not an acknowledgement).")
            .arg(slot);
    return MemoryCli::tr("Slot %1 was not taken (the device answered %2).").arg(slot).arg(answer);
}

// Writes a whole file through QSaveFile ("-": standard output); false (with the message
// printed) when it fails.
bool saveWholeFile(const CliContext& context, const QString& path, const QByteArray& content) {
    // A stream has no commit step: what was written before a failure stays written, unlike with
    // the file below.
    if (path == kStandardStreamName) {
        QString error;
        if (writeStandardOutput(content, &error)) return true;
        context.fail(EndKind::FileError, MemoryCli::tr("Cannot write to standard output."), error);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(). If opening, writing
    // or committing fails, the `||` chain stops there, the destructor drops the temporary file and
    // an existing file of that name keeps its content. Comparing the count with content.size()
    // makes a short write a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        context.fail(EndKind::FileError,
                     MemoryCli::tr("Cannot create file \"%1\". %2").arg(native(path), file.errorString()));
        return false;
    }
    return true;
}

// For messages: the slots 3, 7 and 12 become "3, 7, 12". An empty list gives an empty text, so
// callers test for it before they build a sentence.
QString slotList(const QList<int>& numbersOf) {
    QStringList numbers;
    for (int slot : numbersOf) numbers << QString::number(slot);
    return numbers.join(QStringLiteral(", "));
}

// The same list for the JSON result, where the slots stay numbers.
QJsonArray slotArray(const QList<int>& numbersOf) {
    QJsonArray array;
    for (int slot : numbersOf) array.append(slot);
    return array;
}

// The read's end: the file is written only when every slot arrived.
int finishRead(CliContext& context, JobResult& json, QSaveFile& file, const QString& path, const SlotTransfer& transfer,
               const OperationOutcome& result, const QByteArray& image) {
    // With --json an exit goes through json.finish with its code and message. Without it the code
    // passes through unchanged and the message is dropped, so the text paths below print their
    // message themselves.
    const bool asJson = wantsJson(context.parser);
    auto done = [&](int code, const QString& message = {}) { return asJson ? json.finish(code, message) : code; };
    // Tested before the general failure, because a timeout can name the slot at which the read
    // stopped. The two texts are put in by one arg() call, so a percent sign and digit inside the
    // first are not taken for a place marker of the second.
    if (result.kind == EndKind::Timeout) {
        context.fail(EndKind::Timeout, MemoryCli::tr("Slot %1: %2 \"%3\" was not written.")
                                           .arg(transfer.timedOutSlot())
                                           .arg(result.text, native(path)));
        return done(kExitFailed);
    }
    if (!result.ok) return done(kExitFailed);  // the connection's message is out

    // A job can end well and still have slots whose reply was not valid. Returning here without a
    // commit makes the QSaveFile drop its temporary file, so an earlier backup of the same name is
    // kept.
    const QList<int> missing = transfer.missingSlots();
    if (!missing.isEmpty()) {
        context.fail(EndKind::Refused, MemoryCli::tr("No valid reply for slot(s) %1; \"%2\" was not written.")
                                           .arg(slotList(missing), native(path)));
        json.fields().insert(QStringLiteral("missing_slots"), slotArray(missing));
        return done(kExitFailed);
    }
    // A 256-byte reply brings the record's first 248 bytes: the rest of those slots is not the
    // device's (a read starts from zeros) and is named, not taken quietly.
    if (const QList<int> partial = transfer.shortReplySlots(); !partial.isEmpty()) {
        // A warning, not a failure: the image is still saved and the exit code can still be
        // kExitOk. With --json the slots are listed in the result as well.
        context.err << MemoryCli::tr(
                           "Slot(s) %1: the device sent 248 of the 256 bytes; their last 8 bytes are 0 "
                           "in \"%2\".")
                           .arg(slotList(partial), native(path))
                    << Qt::endl;
        json.fields().insert(QStringLiteral("short_reply_slots"), slotArray(partial));
    }
    // `file` was not opened in this case, so the image goes out through saveWholeFile. Standard
    // output must hold the image's bytes and nothing else; for that reason the plain code is
    // returned instead of done().
    if (path == kStandardStreamName) {
        if (!saveWholeFile(context, path, image)) return done(kExitFailed);
        context.err << MemoryCli::tr("Read from QAL71!") << Qt::endl;  // standard output holds the file
        return kExitOk;
    }
    // Up to commit() the target is untouched; after it the new image is in place. A short write
    // stops before the commit.
    if (file.write(image) != image.size() || !file.commit()) {
        context.fail(EndKind::FileError,
                     MemoryCli::tr("Cannot create file \"%1\". %2").arg(native(path), file.errorString()));
        return done(kExitFailed);
    }
    const QString message = MemoryCli::tr("Read from QAL71!");
    if (!asJson) {
        context.out << message << Qt::endl;
        return kExitOk;
    }
    // Added after the commit, so the result names the file once it is really there.
    json.addFile(writtenFile(path, image));
    return done(kExitOk, message);
}

// The checks run from cheap to costly: arguments, then the output, then the connection. A wrong
// call or a path that cannot be written ends the job before the device is contacted.
QCoro::Task<int> runRead(CliContext& context) {
    JobResult& json = *context.result;
    const bool asJson = wantsJson(context.parser);
    if (!context.arguments.isEmpty()) co_return context.usage(MemoryCli::tr("takes no arguments"));
    const QString path = context.parser.value(kOutput);
    if (path.isEmpty()) co_return context.usage(MemoryCli::tr("needs -o FILE"));
    const bool toStandardOutput = path == kStandardStreamName;
    // Asked before anything is opened: if the image cannot go to standard output here, the answer
    // is a usage message and no connection is made.
    if (toStandardOutput) {
        if (const QString problem = binaryOutputProblem(context); !problem.isEmpty()) co_return context.usage(problem);
    }

    // The file is created next to its place first: a read that fails leaves what was there.
    QSaveFile file(toStandardOutput ? QString() : path);
    // Opening creates the temporary file, so a missing folder or missing rights show up now and
    // not after all slots have been read.
    if (!toStandardOutput && !file.open(QIODevice::WriteOnly)) {
        context.fail(EndKind::FileError,
                     MemoryCli::tr("Cannot create file \"%1\". %2").arg(native(path), file.errorString()));
        co_return asJson ? json.finish(kExitFailed) : kExitFailed;
    }
    CliSession session(context.address, context.err);
    if (!co_await session.open()) co_return asJson ? json.finish(kExitFailed) : kExitFailed;
    // The transfer fills this buffer while the coroutine is suspended. It is declared before the
    // transfer, and after the session, so the transfer is destroyed first and does not outlive the
    // buffer or the link it works with.
    QByteArray image;
    SlotTransfer transfer(session.link(), image);
    // Connected before the job starts, so that its first caption and notice are not missed.
    bindToTerminal(transfer, context);
    // No file is written unless every slot arrives: the first slot that times out ends it.
    const OperationOutcome result = co_await transfer.readAll(1);
    // Ends the progress line before finishRead prints, so that its messages start on a line of
    // their own.
    context.endProgress();
    co_return finishRead(context, json, file, path, transfer, result, image);
}

// Compares what a read gave back after a write with what was written; the slots that differ
// (or that gave no valid reply) are named. A 256-byte reply carries the record's first 248
// bytes: only those are compared, and the slots whose last 8 bytes could not be are named.
int compareReadBack(CliContext& context, const SlotTransfer& transfer, const QByteArray& written,
                    const QByteArray& readBack, JobResult& json) {
    // The two lists have different weight: a missing slot makes the verification fail, a partial
    // one narrows what can be compared and is reported.
    const QList<int> missing = transfer.missingSlots();
    const QList<int> partial = transfer.shortReplySlots();
    constexpr qsizetype kShortRecord = qsizetype(kSlotReplyShortItemSize - kSlotReplyHeaderSize);  // 248
    QList<int> differing;
    // Slots count from 1, as in the messages, and slotRecordOffset takes that number. If slot 5 is
    // a partial one and its record differs just at byte 250, it is compared over bytes 0 to 247
    // and does not count as differing; the partial list names it instead.
    for (int slot = 1; slot <= int(kSlotCount); ++slot) {
        const auto at = static_cast<qsizetype>(slotRecordOffset(static_cast<std::size_t>(slot)));
        const qsizetype compared = partial.contains(slot) ? kShortRecord : qsizetype(kSlotRecordSize);
        // Missing slots are left out here because they get a message of their own and would
        // otherwise be named twice. mid() cuts at the end of the array, so a read-back that is too
        // short compares as different and nothing past its end is read.
        if (!missing.contains(slot) && readBack.mid(at, compared) != written.mid(at, compared)) differing << slot;
    }
    // The fields go in before any return, so the JSON result holds the lists whether the check
    // passes or fails. "verified" can be true while "short_reply_slots" is not empty; a reader who
    // needs all 256 bytes confirmed must look at both.
    json.fields().insert(QStringLiteral("verified"), differing.isEmpty() && missing.isEmpty());
    json.fields().insert(QStringLiteral("differing_slots"), slotArray(differing));
    json.fields().insert(QStringLiteral("unread_slots"), slotArray(missing));
    json.fields().insert(QStringLiteral("short_reply_slots"), slotArray(partial));
    // This and the next test are independent: one run can report differing slots and unread slots.
    if (!differing.isEmpty())
        context.fail(EndKind::Refused,
                     MemoryCli::tr("Verify: slot(s) %1 differ from what was written.").arg(slotList(differing)));
    if (!missing.isEmpty())
        context.fail(EndKind::Refused, MemoryCli::tr("Verify: no valid reply for slot(s) %1.").arg(slotList(missing)));
    if (!partial.isEmpty())
        context.err << MemoryCli::tr(
                           "Verify: slot(s) %1 came back with 248 of 256 bytes; bytes 248 to 255 of "
                           "those slots could not be compared.")
                           .arg(slotList(partial))
                    << Qt::endl;
    // Partial slots alone do not fail the command.
    if (!differing.isEmpty() || !missing.isEmpty()) return kExitFailed;
    // The slots compared in full: with 63 slots and 2 short replies the message says 61 read back
    // as written and 2 in their first 248 bytes.
    const int whole = int(kSlotCount) - int(partial.size());
    if (partial.isEmpty())
        context.err << MemoryCli::tr("Verify: all %1 slots read back as written.").arg(kSlotCount) << Qt::endl;
    else
        context.err << MemoryCli::tr("Verify: %1 slots read back as written, %2 in their first 248 bytes.")
                           .arg(whole)
                           .arg(partial.size())
                    << Qt::endl;
    return kExitOk;
}

// Reads every slot back after a write (an awaited read on the same connection) and compares.
QCoro::Task<int> verifySlots(CliContext& context, DeviceLink& link, const QByteArray& written, JobResult& json) {
    QByteArray readBack;  // from zeros: nothing the device did not send can pass for it
    // Works on a buffer of its own, so `written` stays as it was sent and can serve as the
    // reference.
    SlotTransfer transfer(link, readBack);
    bindToTerminal(transfer, context);
    const OperationOutcome result = co_await transfer.readAll(1);
    context.endProgress();
    // A timeout is let through: the comparison still runs on what arrived and names the slots
    // without a valid reply, which tells more than a bare failure.
    if (!result.ok && result.kind != EndKind::Timeout) co_return kExitFailed;  // the connection's message is out
    co_return compareReadBack(context, transfer, written, readBack, json);
}

// Writes or clears all 63 slots; names the first slot the device does not take.
QCoro::Task<int> sendSlots(CliContext& context, QByteArray& image, QCoro::Task<OperationOutcome> (SlotTransfer::*job)(),
                           JobResult& json, bool verify) {
    // One path for write and clear: the member pointer `job` is the only difference in what is
    // sent, and `verify` decides whether a read follows.
    const bool asJson = wantsJson(context.parser);
    auto done = [&](int code, const QString& message = {}) { return asJson ? json.finish(code, message) : code; };
    CliSession session(context.address, context.err);
    if (!co_await session.open()) co_return done(kExitFailed);
    {
        // The transfer sits in a block of its own so that it is gone before verifySlots creates
        // another one on the same link.
        SlotTransfer transfer(session.link(), image);
        bindToTerminal(transfer, context);
        const OperationOutcome result = co_await (transfer.*job)();
        context.endProgress();
        // This end state means that the job stopped at a slot; other failures skip the branch and
        // go straight to the ok test.
        if (result.endState == state::kRefused) {
            // The slots are sent in order, so the one that stopped the job follows the last one
            // done: after slot 11 it is slot 12.
            const int slot = transfer.lastSlotDone() + 1;
            const QString detail = refusalDetail(session.link(), result.kind, transfer.refusedState(), slot);
            context.err << detail << Qt::endl;
            // The job's notice ("Error on saving!") came first: it is the error's text.
            context.failed(result.kind == EndKind::Done ? EndKind::Refused : result.kind, result.text, detail);
            // Gives scripts the slot as a number, so they need not take it out of the translated
            // text.
            json.fields().insert(QStringLiteral("refused_slot"), slot);
        }
        // The branch above does not return; this test ends a job that was refused as well as one
        // that failed otherwise. The completion text below is reached when the result is ok.
        if (!result.ok) co_return done(kExitFailed);
    }
    const QString message = toQString(kSlotsCompleteText);
    // Printed before the verification, because the slots have been written by then. If the
    // read-back finds differences, its messages follow this one.
    if (!asJson) context.out << message << Qt::endl;
    if (verify) {
        const int verified = co_await verifySlots(context, session.link(), image, json);
        // The completion text goes into the JSON result even when verification fails; the exit
        // code tells that the two did not match.
        if (verified != kExitOk) co_return done(verified, message);
    }
    co_return done(kExitOk, message);
}

QCoro::Task<int> runWrite(CliContext& context) {
    JobResult& json = *context.result;
    if (context.arguments.size() != 1) co_return context.usage(MemoryCli::tr("needs one FILE"));
    const QString path = context.arguments.at(0);
    const bool asJson = wantsJson(context.parser);
    auto image = readWholeFile(context, path);
    // The reason was printed by readWholeFile, so nothing is added here.
    if (!image) co_return asJson ? json.finish(kExitFailed) : kExitFailed;
    // Only a whole memory image goes to the device: a short file would clear the slots it
    // does not reach, a longer one is something else.
    if (image->size() != qsizetype(kMemoryImageSize)) {
        context.fail(EndKind::FileError,
                     MemoryCli::tr("\"%1\" is not a memory file: it holds %2 bytes, a memory file %3.")
                         .arg(native(path))
                         .arg(image->size())
                         .arg(kMemoryImageSize));
        co_return asJson ? json.finish(kExitFailed) : kExitFailed;
    }
    // Taken from the bytes in memory, the same ones that are sent below, and recorded before the
    // transfer, so a failed write names its source too.
    const QJsonObject source = writtenFile(path, *image);
    json.fields().insert(QStringLiteral("source"), source);
    // The image lives in this coroutine's frame and sendSlots holds a reference to it. Awaiting
    // the task here keeps the frame, and with it the image, until the last slot is sent and
    // verified.
    co_return co_await sendSlots(context, *image, &SlotTransfer::writeAll, json, context.parser.isSet(kVerify));
}

QCoro::Task<int> runClear(CliContext& context) {
    JobResult& json = *context.result;
    if (!context.arguments.isEmpty()) co_return context.usage(MemoryCli::tr("takes no arguments"));
    // With --yes the question is not asked at all. Any answer but Yes ends the command before a
    // session is opened, so the device is not touched, and the exit code is that of a failure: a
    // script can tell that nothing was cleared.
    if (!context.parser.isSet(kYes) && !context.askYesNo(toQString(kSlotClearQuestion))) {
        context.fail(EndKind::Cancelled, MemoryCli::tr("Nothing cleared."));
        co_return wantsJson(context.parser) ? json.finish(kExitFailed) : kExitFailed;
    }
    // No file stands behind a clear, so the buffer starts empty. As `verify` is false, it is not
    // compared with anything afterwards.
    QByteArray image;
    co_return co_await sendSlots(context, image, &SlotTransfer::clearAll, json, false);
}

// One slot of a memory file as JSON: every field's value, and the grid's texts.
QJsonObject slotJson(int slot, std::span<const std::uint8_t> record, const SlotRowTexts& texts) {
    // Dereferenced without a test, so the caller must pass a record that fromBytes accepts.
    // showFile passes what memoryFileRecord returned, after checking that there is one.
    const MemorySlotRecord r = *MemorySlotRecord::fromBytes(record);
    // The name ends at its first zero byte, or fills the whole field when there is none, in which
    // case find returns the end. The bytes A, B, 0, C give "AB"; what follows the zero is not
    // shown.
    const auto nameEnd = std::find(r.m_name.begin(), r.m_name.end(), std::uint8_t{0});
    QJsonObject shown;
    // Starts at 1 because column 0, the slot number, has no entry in `texts`; every index is
    // therefore one lower, and column 3 reads texts[2]. A cell without a text becomes null, which
    // keeps it apart from an empty text.
    for (std::size_t column = 1; column < kSlotColumnCount; ++column) {
        const auto& text = texts[column - 1];
        shown.insert(toQString(kSlotColumns[column].m_caption),
                     text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null));
    }
    // Raw values stand next to derived ones. A stored frequency of 10005 tenths gives frequency_hz
    // 1000.5, and a digit byte of 0x37 gives digit_byte 55 and digit 7, its low four bits.
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("name"),
             QString::fromStdString(windows1252ToUtf8(std::span<const std::uint8_t>(r.m_name.begin(), nameEnd)))},
            {QStringLiteral("frequency_tenths_hz"), r.m_frequency_tenths},
            {QStringLiteral("frequency_hz"), r.m_frequency_tenths / 10.0},
            {QStringLiteral("mode"), r.m_mode},
            {QStringLiteral("unsigned"), r.m_unsignedValue},
            {QStringLiteral("signed"), r.m_signedValue},
            {QStringLiteral("khz_switch"), r.m_khzSwitch},
            {QStringLiteral("ohm_switch"), r.m_ohmSwitch},
            {QStringLiteral("db_switch"), r.m_dbSwitch},
            {QStringLiteral("band_a"), r.m_bandSelectA},
            {QStringLiteral("band_b"), r.m_bandSelectB},
            {QStringLiteral("digit_byte"), r.m_digitByte},
            {QStringLiteral("digit"), r.m_digitByte & 0x0F},
            {QStringLiteral("texts"), shown}};
}

int showFile(CliContext& context) {
    if (context.arguments.size() != 1) return context.usage(MemoryCli::tr("needs one FILE"));
    // Checked before the file is read, as both would claim standard output.
    if (context.parser.isSet(kCsv) && wantsJson(context.parser))
        return context.usage(MemoryCli::tr("--csv or --json, not both"));
    const QString path = context.arguments.at(0);
    const auto content = readWholeFile(context, path);
    if (!content) return kExitFailed;
    // Shown as the window shows it, but not without a word: a short file lacks slots, a longer
    // one holds bytes that are no slot's.
    if (content->size() != qsizetype(kMemoryImageSize)) {
        // Rounds up, so a record that is there in part counts as reached. A file of 1000 bytes
        // gives (1000 + 255) / 256 = 4, and slots 5 to 63 are named as not in it; an empty file
        // gives 0, and the message starts at slot 1.
        const qsizetype reached = (content->size() + qsizetype(kSlotRecordSize) - 1) / qsizetype(kSlotRecordSize);
        // The note goes to the error stream and the listing goes on, so redirected CSV or JSON
        // output is not mixed with it.
        context.err
            << MemoryCli::tr("\"%1\" is not a whole memory file: it holds %2 bytes, a memory file %3.")
                   .arg(native(path))
                   .arg(content->size())
                   .arg(kMemoryImageSize)
            << Qt::endl
            << (content->size() < qsizetype(kMemoryImageSize)
                    ? MemoryCli::tr("Slots %1 to %2 are not in it; shown empty.").arg(reached + 1).arg(kSlotCount)
                    : MemoryCli::tr("The %1 bytes after slot %2 are no slot's; not shown.")
                          .arg(content->size() - qsizetype(kMemoryImageSize))
                          .arg(kSlotCount))
            << Qt::endl;
    }

    // Leaves before the rows below are made: those follow the user's locale, while this output has
    // to be readable by memory import on any machine.
    if (context.parser.isSet(kCsv)) {
        context.out << memoryCsv(imageBytes(*content));
        context.out.flush();
        return kExitOk;
    }
    // Uses the user's number separators. The table and the "texts" object of the JSON output share
    // these rows; the plain JSON numbers come from the record itself.
    const auto rows = memoryFileRows(imageBytes(*content), numberSeparators(QLocale()));
    if (wantsJson(context.parser)) {
        QJsonArray slotItems;
        for (int n = 1; n <= int(kSlotCount); ++n) {
            const auto record = memoryFileRecord(imageBytes(*content), n);
            // Stops at the first slot that the file does not hold. The JSON array can thus be
            // shorter than 63 entries, while the table prints a row for each slot.
            if (!record) break;
            slotItems.append(slotJson(n, *record, rows[std::size_t(n - 1)]));
        }
        context.result->addFields(QJsonObject{{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
                                              {QStringLiteral("bytes"), static_cast<qint64>(content->size())},
                                              {QStringLiteral("slots"), slotItems}});
        return kExitOk;
    }

    // The table is built in full before anything is printed, because a column's width is known
    // once its longest cell has been seen.
    QList<QStringList> table;
    QStringList header{QStringLiteral("Slot")};
    for (std::size_t column = 1; column < kSlotColumnCount; ++column)
        header << toQString(kSlotColumns[column].m_caption);
    table << header;
    for (std::size_t n = 1; n <= kSlotCount; ++n) {
        QStringList line{QString::number(n)};
        for (const auto& cell : rows[n - 1]) line << (cell ? shownText(QString::fromStdString(*cell)) : QString());
        table << line;
    }
    // One width per header cell. No line may have more cells than the header, or the index in the
    // loop below would run past this list; the rows must therefore keep the columns of
    // kSlotColumns without the first.
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList& line : table)
        for (qsizetype i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    for (const QStringList& line : table) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0) text += QStringLiteral("  ");
            // The last column is not padded, so lines have no trailing blanks. In a first column
            // four characters wide, slot 7 is printed as "7" and three blanks, then the two blanks
            // between columns.
            text += i + 1 < line.size() ? line[i].leftJustified(widths[i]) : line[i];
        }
        context.out << text << '\n';
    }
    context.out.flush();
    return kExitOk;
}

int importCsv(CliContext& context) {
    JobResult& json = *context.result;
    // As in finishRead: the code passes through unless --json is set, and the message reaches the
    // JSON result alone. Usage errors do not go through it.
    auto done = [&](int code, const QString& message = {}) {
        return wantsJson(context.parser) ? json.finish(code, message) : code;
    };
    if (context.arguments.size() != 1) return context.usage(MemoryCli::tr("needs one CSV file"));
    const QString output = context.parser.value(kOutput);
    if (output.isEmpty()) return context.usage(MemoryCli::tr("needs -o FILE"));
    // Checked before the input is read, so a wrong call ends without work.
    if (output == kStandardStreamName) {
        if (const QString problem = binaryOutputProblem(context); !problem.isEmpty()) return context.usage(problem);
    }
    const QString csvPath = context.arguments.at(0);
    const auto csv = readWholeFile(context, csvPath);
    if (!csv) return done(kExitFailed);
    // Stays empty without --base. A base that cannot be read ends the command instead of quietly
    // being replaced by zeros.
    QByteArray base;
    if (context.parser.isSet(kBase)) {
        const auto baseFile = readWholeFile(context, context.parser.value(kBase));
        if (!baseFile) return done(kExitFailed);
        base = *baseFile;
    }
    const CsvImport imported = importMemoryCsv(QString::fromUtf8(*csv), base);
    // One problem is enough to keep the image from being saved, so a half-understood CSV does not
    // become a memory file. All problems are listed in one run, each in the form path:line: text,
    // so they can be corrected together.
    if (!imported.problems.isEmpty()) {
        QJsonArray problems;
        for (const CsvProblem& problem : imported.problems) {
            context.fail(EndKind::FileError,
                         QStringLiteral("%1:%2: %3").arg(native(csvPath)).arg(problem.line).arg(problem.text));
            problems.append(
                QJsonObject{{QStringLiteral("line"), problem.line}, {QStringLiteral("problem"), problem.text}});
        }
        context.err << MemoryCli::tr("\"%1\" was not written.").arg(native(output)) << Qt::endl;
        json.fields().insert(QStringLiteral("problems"), problems);
        return done(kExitFailed);
    }
    // Reached with an empty problem list; the output file is not opened before this point, and a
    // rejected CSV leaves an existing file alone.
    if (!saveWholeFile(context, output, imported.image)) return done(kExitFailed);
    if (output == kStandardStreamName) return kExitOk;  // standard output holds the file
    const QString message = MemoryCli::tr("Wrote \"%1\" (%2 bytes).").arg(native(output)).arg(imported.image.size());
    if (!wantsJson(context.parser)) {
        context.out << message << Qt::endl;
        return kExitOk;
    }
    json.addFile(writtenFile(output, imported.image));
    return done(kExitOk, message);
}

int diffFiles(CliContext& context) {
    if (context.arguments.size() != 2) return context.usage(MemoryCli::tr("needs two memory files"));
    const bool csv = context.parser.isSet(kCsv);
    const bool asJson = wantsJson(context.parser);
    if (csv && asJson) return context.usage(MemoryCli::tr("--csv or --json, not both"));
    const QString pathA = context.arguments.at(0);
    const QString pathB = context.arguments.at(1);
    // Standard input can be read to its end once; the second read would get nothing and the
    // comparison would be meaningless.
    if (pathA == kStandardStreamName && pathB == kStandardStreamName)
        return context.usage(MemoryCli::tr("standard input (-) can be one of the two files, not both"));
    // A file that cannot be read is trouble, not a difference: exit 2 as for a usage error.
    const auto a = readWholeFile(context, pathA);
    if (!a) return kExitUsage;
    const auto b = readWholeFile(context, pathB);
    if (!b) return kExitUsage;
    // Machine output in the C locale; a person reads the grid's texts in their own.
    const auto differences =
        diffMemoryImages(imageBytes(*a), imageBytes(*b), numberSeparators(csv || asJson ? QLocale::c() : QLocale()));
    // The exit code carries the answer: kExitOk for equal, kExitFailed for different, and
    // kExitUsage, returned above, for files that could not be compared. Scripts depend on the
    // three staying apart.
    const int code = differences.empty() ? kExitOk : kExitFailed;
    if (!differences.empty())
        context.result->setError(  // the comparison was done: its answer is "they differ"
            EndKind::Done, MemoryCli::tr("The memory files differ in %1 field(s).").arg(qsizetype(differences.size())));
    auto text = [](const std::string& s) { return QString::fromStdString(s); };

    if (asJson) {
        QJsonArray list;
        for (const SlotFieldDifference& d : differences) {
            QJsonObject item{{QStringLiteral("slot"), d.m_slot},
                             {QStringLiteral("field"), text(d.m_caption)},
                             {QStringLiteral("a"), text(d.m_textA)},
                             {QStringLiteral("b"), text(d.m_textB)}};
            // A difference in this column lies in bytes at certain positions, so the JSON item
            // lists their offsets. The cast is needed because QJsonValue has no constructor for
            // std::size_t and the call would be ambiguous.
            if (d.m_column == SlotColumn::Fixed) {
                QJsonArray offsets;
                for (std::size_t offset : d.m_offsets) offsets.append(static_cast<qint64>(offset));
                item.insert(QStringLiteral("offsets"), offsets);
            }
            list.append(item);
        }
        context.result->addFields(QJsonObject{{QStringLiteral("a"), QFileInfo(pathA).absoluteFilePath()},
                                              {QStringLiteral("b"), QFileInfo(pathB).absoluteFilePath()},
                                              {QStringLiteral("equal"), differences.empty()},
                                              {QStringLiteral("differences"), list}});
        // Returns the comparison's own code, so files that differ end as failed although the JSON
        // was produced.
        return code;
    }
    if (csv) {
        // The header is fixed and not translated, so that programs can rely on it. The caption and
        // both texts go through csvField, since they may hold commas; the slot number cannot.
        context.out << "Slot,Field,A,B\n";
        for (const SlotFieldDifference& d : differences)
            context.out << d.m_slot << ',' << csvField(text(d.m_caption)) << ',' << csvField(text(d.m_textA)) << ','
                        << csvField(text(d.m_textB)) << '\n';
        context.out.flush();
        return code;
    }
    // Comes after the JSON and CSV branches: those show equality by "equal": true or by a header
    // without rows, and this sentence is for a person.
    if (differences.empty()) {
        context.out << MemoryCli::tr("The memory files hold the same %1 slots.").arg(kSlotCount) << Qt::endl;
        return code;
    }
    // The three texts are put in by one arg() call, so a text from a memory file that happens to
    // contain "%4" is printed as it is and not replaced.
    for (const SlotFieldDifference& d : differences)
        context.out << MemoryCli::tr("Slot %1  %2: %3 | %4")
                           .arg(d.m_slot)
                           .arg(text(d.m_caption), shownText(text(d.m_textA)), shownText(text(d.m_textB)))
                    << '\n';
    context.out.flush();
    return code;
}

// The jobs that never reach the device run at once; they are coroutines like every job.
QCoro::Task<int> runShow(CliContext& context) { co_return showFile(context); }
QCoro::Task<int> runImport(CliContext& context) { co_return importCsv(context); }
QCoro::Task<int> runDiff(CliContext& context) { co_return diffFiles(context); }

}  // namespace

// The entries are positional, so their order must match the fields of CliCommand.
// QT_TRANSLATE_NOOP marks the description for translation under the context "CliCommand" without
// translating it; that has to happen where it is shown, as this constant is set up before a
// translator exists.
const CliCommand kMemoryReadCommand{
    "memory read",
    "memory read -o FILE [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "back up the device's 63 memory slots into a memory file"),
    "qal-pocket memory read -o backup.Mem",
    addReadOptions,
    runRead};

const CliCommand kMemoryWriteCommand{
    "memory write",
    "memory write FILE [--verify] [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "write a memory file into the device's 63 memory slots"),
    "qal-pocket memory write backup.Mem --verify",
    addWriteOptions,
    runWrite};

const CliCommand kMemoryClearCommand{"memory clear",
                                     "memory clear [--yes] [--json]",
                                     QT_TRANSLATE_NOOP("CliCommand", "clear the device's 63 memory slots"),
                                     "qal-pocket memory clear --yes",
                                     addClearOptions,
                                     runClear};

// The closing false is given for show, import and diff, the three commands that open no session
// with the device. Read, write and clear leave that field at its default.
const CliCommand kMemoryShowCommand{
    "memory show",
    "memory show FILE [--csv] [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "list the slots of a memory file as the grid shows them"),
    "qal-pocket memory show backup.Mem --csv > slots.csv",
    addShowOptions,
    runShow,
    false};

const CliCommand kMemoryImportCommand{
    "memory import",
    "memory import CSV [--base FILE] -o FILE [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "build a memory file from the CSV of memory show (other bytes from --base)"),
    "qal-pocket memory import slots.csv --base backup.Mem -o edited.Mem",
    addImportOptions,
    runImport,
    false};

// The exit code promised in this description comes from diffFiles; the two have to be changed
// together.
const CliCommand kMemoryDiffCommand{
    "memory diff",
    "memory diff A B [--csv] [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "list the slots and fields in which two memory files differ (exit 1 when they do)"),
    "qal-pocket memory diff before.Mem after.Mem",
    addDiffOptions,
    runDiff,
    false};

}  // namespace qal
