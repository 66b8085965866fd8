// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware transfer against an in-process device: the bytes on the wire, the answers
// the device may give at each step, busy answers however they arrive, the clearing ticks,
// the time-out, a failing connection, a cancel and a dialog held open during the transfer.
// The link's time-out is short here.

#include "firmware/firmware_transfer.h"
#include "firmware/firmware_device.h"
#include "link/device_link.h"
#include "support/device_link_access.h"
#include "support/link_rig.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qal {
namespace {

using test::answerAfter;
using test::answerNow;
using test::ScriptedSocket;
using test::status;
using test::updateAnswer;
using Answer = ScriptedSocket::Answer;

// The pocket transfer sends only the first ten characters, "POCKET_119"; the extension never
// reaches the wire.
const QByteArray kName = QByteArrayLiteral("POCKET_119.QSW");

// File byte i is (13 i + 5) mod 256.
QByteArray testFile(int size) { return test::patternFile(size); }

// The high bit is set in each sequence byte, and the low seven bits wrap at 128: counter 1 gives
// 0x81, 127 gives 0xFF, 128 gives 0x80 again.
char seq(int counter) { return static_cast<char>(0x80 | (counter % 128)); }

// The messages a transfer must send, written out plainly from the protocol.
QList<QByteArray> expectedMessages(FirmwareTarget target, const QByteArray& file, const QByteArray& name) {
    const bool pocket = target == FirmwareTarget::PocketSoftware;
    const auto n = static_cast<quint32>(file.size());
    // The header is five bytes: a command (12 for the pocket software, 9 otherwise), then the
    // unpadded file size, low byte first. 302 is 0x12E, so it goes out as 2e 01 00 00.
    QByteArray header(1, static_cast<char>(pocket ? 12 : 9));
    for (int i = 0; i < 4; ++i) header.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    QList<QByteArray> messages{header};
    // The header carries no sequence byte, so numbering starts at 1 with the message after it. The
    // name messages and the data blocks share this one counter, which is why it is declared
    // outside both loops.
    int counter = 1;
    if (pocket) {
        // Two zero bytes and ten name characters make 12 bytes, cut into three messages of four,
        // each behind its own sequence byte. The first therefore holds 00 00 and only two letters
        // of the name.
        const QByteArray field = QByteArray(2, '\0') + name.left(10);
        for (int k = 0; k < 3; ++k) messages << (QByteArray(1, seq(counter++)) + field.mid(4 * k, 4));
    }
    // A started block counts as a whole one: 257 bytes give two blocks, 256 give one.
    for (int offset = 0; offset < file.size(); offset += 256) {
        QByteArray block;
        if (pocket) {
            // A pocket block is 64 units of one sequence byte and four data bytes, 320 bytes on
            // the wire for 256 of the file. The counter thus advances by 64 per block.
            for (int unit = 0; unit < 64; ++unit) {
                block.append(seq(counter++));
                for (int i = 0; i < 4; ++i) {
                    const int at = offset + 4 * unit + i;
                    // Past the end of the file the block is filled with 0xFF, so the last block
                    // has the same length as the others.
                    block.append(at < file.size() ? file.at(at) : '\xFF');
                }
            }
        } else {
            // Here a single sequence byte covers the whole block, 257 bytes on the wire, and the
            // counter advances by one per block.
            block.append(seq(counter++));
            for (int i = 0; i < 256; ++i) block.append(offset + i < file.size() ? file.at(offset + i) : '\xFF');
        }
        messages << block;
    }
    return messages;
}

struct Outcome {
    bool succeeded = false;
    QString result;
    QStringList captions;
    QList<qint64> shown;
    QList<int> progress;
    QList<FirmwareTransferOperation::Phase> phases;
    int startedSignals = 0;
    std::int32_t sequenceCounter = 0;
    std::int32_t bytesSent = 0;
    qint64 elapsed_ms = 0;
    EndKind kind = EndKind::Done;
};

// Replies delayed by 10 to 30 ms fit well inside this limit, while an 1100 ms clearing or a dialog
// held for three time-outs clearly exceeds it. A change here has to keep both relations.
constexpr int kTimeout_ms = 150;

class Transfer : public ::testing::Test, public test::LinkRig {
protected:
    Transfer() : LinkRig(kTimeout_ms), device(socket) {
        connect();
        // A well-behaved device: the header is answered 90 and, in a read of its own, 0;
        // every block 0.
        device->responder = [](int number, const QByteArray&) { return updateAnswer(number); };
    }

    Outcome run(FirmwareTarget target, const QByteArray& file, const QByteArray& name = kName) {
        FirmwareTransferOperation transfer(*link);
        Outcome outcome;
        QObject::connect(&transfer, &Operation::busyChanged, [&](bool busy) {
            if (busy) ++outcome.startedSignals;
        });
        QObject::connect(&transfer, &Operation::captionChanged,
                         [&](const QString& caption) { outcome.captions << caption; });
        QObject::connect(&transfer, &FirmwareTransferOperation::bytesShownChanged,
                         [&](qint64 number) { outcome.shown << number; });
        QObject::connect(&transfer, &Operation::progressChanged,
                         [&](int position, int) { outcome.progress << position; });
        QObject::connect(&transfer, &FirmwareTransferOperation::phaseChanged,
                         [&](FirmwareTransferOperation::Phase phase) { outcome.phases << phase; });
        QElapsedTimer clock;
        clock.start();
        const OperationOutcome result = QCoro::waitFor(transfer.run(target, file, name));
        outcome.succeeded = result.ok;
        outcome.kind = result.kind;
        outcome.elapsed_ms = clock.elapsed();
        outcome.result = result.text;
        outcome.sequenceCounter = transfer.SequenceCounter();
        outcome.bytesSent = transfer.BytesSent();
        EXPECT_FALSE(link->OperationActive());
        EXPECT_FALSE(transfer.busy());
        return outcome;
    }

    ScriptedSocket* device;  // the in-process device
};

const QString kSuccess = QStringLiteral("File transfer finished successfully!");
const QString kCannotLoad = QStringLiteral("File cannot be loaded into QAL!");
const QString kTimeout = QStringLiteral("Timeout: Device doesn't respond!");

TEST_F(Transfer, WireBytesProgressAndCaptions) {
    struct Case {
        const char* name;
        FirmwareTarget target;
        int size;
        std::int32_t sequenceCounter;  // after the last block
        bool secondBlockCaption;       // "Bytes sent:" comes back with the second data block
    };
    const Case cases[] = {
        {"Pocket software, 302 bytes", FirmwareTarget::PocketSoftware, 302, 132, true},
        {"Pocket software, 300 bytes", FirmwareTarget::PocketSoftware, 300, 132, true},
        {"Pocket software, one full block", FirmwareTarget::PocketSoftware, 256, 68, false},
        {"Pocket software, 3 bytes", FirmwareTarget::PocketSoftware, 3, 68, false},
        {"LAN driver, 256 bytes", FirmwareTarget::LanDriver, 256, 2, false},
        {"LAN driver, 257 bytes", FirmwareTarget::LanDriver, 257, 3, true},
        {"LAN driver, past counter 128", FirmwareTarget::LanDriver, 130 * 256 + 10, 132, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->sends.clear();
        const QByteArray file = testFile(c.size);
        const Outcome outcome = run(c.target, file);
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_EQ(outcome.result, kSuccess);
        const auto expected = expectedMessages(c.target, file, kName);
        ASSERT_EQ(device->sends.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(device->sends.at(i), expected.at(i)) << "message " << i;
        const qint64 rounded = (c.size + 255) / 256 * 256;
        EXPECT_EQ(outcome.shown.last(), rounded);
        EXPECT_EQ(outcome.bytesSent, rounded);
        EXPECT_EQ(outcome.sequenceCounter, c.sequenceCounter);
        EXPECT_EQ(outcome.progress.first(), 0);
        EXPECT_EQ(outcome.progress.last(), 100);
        EXPECT_EQ(outcome.startedSignals, 1);
        QStringList captions{QStringLiteral("Clearing memory:")};
        if (c.secondBlockCaption) captions << QStringLiteral("Bytes sent:");
        EXPECT_EQ(outcome.captions, captions);
        EXPECT_EQ(outcome.phases,
                  (QList{FirmwareTransferOperation::Phase::Clearing, FirmwareTransferOperation::Phase::Blocks}));
    }
}

TEST_F(Transfer, LastPocketBlockOf302Bytes) {
    const QByteArray file = testFile(302);
    ASSERT_TRUE(run(FirmwareTarget::PocketSoftware, file).succeeded);
    ASSERT_EQ(device->sends.size(), 6);
    EXPECT_EQ(device->sends.at(0), QByteArray::fromHex("0c2e010000"));
    EXPECT_EQ(device->sends.at(1), QByteArray::fromHex("810000504f"));
    EXPECT_EQ(device->sends.at(3), QByteArrayLiteral("\x83_119"));
    const QByteArray last = device->sends.at(5);
    ASSERT_EQ(last.size(), 320);
    // Units 68..131: sequence bytes 0xC4..0xFF, then 0x80..0x83.
    for (int unit = 0; unit < 64; ++unit)
        EXPECT_EQ(static_cast<quint8>(last.at(5 * unit)), (0x80 | ((68 + unit) % 128)));
    EXPECT_EQ(last.mid(5 * 10 + 1, 4), file.mid(296, 4));                          // unit 11: 4 file bytes
    EXPECT_EQ(last.mid(5 * 11 + 1, 4), file.mid(300, 2) + QByteArray(2, '\xFF'));  // unit 12: the last 2
    for (int unit = 12; unit < 64; ++unit) EXPECT_EQ(last.mid(5 * unit + 1, 4), QByteArray(4, '\xFF'));
}

TEST_F(Transfer, HeaderNotAnsweredWithClearing) {
    for (const int answer : {0, 85}) {
        SCOPED_TRACE(answer);
        device->sends.clear();
        device->responder = [answer](int, const QByteArray&) { return answerNow({status(answer)}); };
        const Outcome outcome = run(FirmwareTarget::LanDriver, testFile(300));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.result, QStringLiteral("NACK_RX_Queue: Configuration can not be saved!"));
        EXPECT_EQ(device->sends.size(), 1);  // the header only
        EXPECT_TRUE(outcome.phases.isEmpty());
    }
}

// The link decodes only 0, 85 and 90 into the operation's state: the device's failure codes
// are codes it does not list (the transfer ends with the text it started with), except 2,
// which it consumes without effect (the time-out ends the transfer). A 90 in the block phase
// is the device driver's exception.
TEST_F(Transfer, BlockAnswersEndTheTransfer) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {1, "File cannot be loaded into QAL!"}, {2, "Timeout: Device doesn't respond!"},
        {3, "File cannot be loaded into QAL!"}, {4, "File cannot be loaded into QAL!"},
        {5, "File cannot be loaded into QAL!"}, {6, "File cannot be loaded into QAL!"},
        {7, "File cannot be loaded into QAL!"}, {90, "Exception caused by device driver!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        device->sends.clear();
        // The fifth message (the first data block) is refused.
        device->responder = [c](int number, const QByteArray&) {
            return number == 4 ? answerNow({status(c.code)}) : updateAnswer(number);
        };
        const Outcome outcome = run(FirmwareTarget::PocketSoftware, testFile(600));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.result, QString::fromLatin1(c.text));
        EXPECT_EQ(device->sends.size(), 5);
        EXPECT_EQ(outcome.shown.last(), 0);
    }
}

TEST_F(Transfer, BusyAnswersHoweverTheyArrive) {
    struct Case {
        const char* name;
        std::function<Answer()> answerBlock;
        int busyShown;  // the busy answers the count shows per block
    };
    const Case cases[] = {
        {"85, then 0 in a later read", [] { return answerNow({status(85)}) + answerAfter(20, {status(0)}); }, 1},
        // Decoded in one go: the 0 comes last and the next block goes out at once.
        {"85 and 0 in one read", [] { return answerNow({status(85) + status(0)}); }, 0},
        {"two 85s, then 0",
         [] {
             return answerNow({status(85)}) + answerAfter(10, {status(85) + status(0).left(3)}) +
                    answerAfter(30, {status(0).mid(3)});
         },
         2},
        {"85, then a frame of another length, longer than one read",
         [] {
             QByteArray items = test::word(0);
             for (int i = 0; i < 500; ++i) items += test::word(2);  // 2: no effect
             return answerNow({status(85)}) + answerAfter(10, {test::frame(items)});
         },
         1},
    };
    const QByteArray file = testFile(3 * 256 + 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->sends.clear();
        device->responder = [&c](int number, const QByteArray&) {
            return number == 0 ? updateAnswer(number) : c.answerBlock();
        };
        const Outcome outcome = run(FirmwareTarget::LanDriver, file);
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_EQ(outcome.result, kSuccess);
        EXPECT_EQ(device->sends, expectedMessages(FirmwareTarget::LanDriver, file, kName));
        // Between two blocks the count shows one more than the bytes sent per busy answer.
        EXPECT_EQ(outcome.shown.contains(256 + c.busyShown), true);
        EXPECT_EQ(outcome.shown.contains(256 + c.busyShown + 1), false);
        EXPECT_EQ(outcome.shown.last(), 4 * 256);
    }
}

TEST_F(Transfer, TheClearingWaitKeepsItsOwnLimitAndTicks) {
    // The device clears for longer than the (short) time-out: the clearing has a limit of
    // its own, and the count shows the half-seconds.
    // The limit is the clearing's own whatever the link's time-out: not scaled down with it.
    int limit = 0;  // the link's time-out half-way through the clearing
    device->responder = [this, &limit](int number, const QByteArray&) {
        if (number != 0) return answerNow({status(0)});
        QTimer::singleShot(600, link.get(),
                           [this, &limit] { limit = DeviceLinkTestAccess::timeout(*link).interval(); });
        return answerNow({status(90)}) + answerAfter(1100, {status(0)});
    };
    const Outcome outcome = run(FirmwareTarget::LanDriver, testFile(100));
    EXPECT_TRUE(outcome.succeeded) << outcome.result.toStdString();
    ASSERT_GE(outcome.shown.size(), 3);
    EXPECT_EQ(outcome.shown.mid(0, 3), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(outcome.shown.last(), 256);
    EXPECT_EQ(limit, 50000);
    EXPECT_EQ(FirmwareTransferOperation::kClearingLimit_ms, 50000);
}

TEST_F(Transfer, DeviceClosingTheConnectionEndsTheTransferAtOnce) {
    // While the device clears its memory the ticks keep the time-out away; a connection the
    // device closes ends the transfer there and then, in the clearing phase or between blocks.
    struct Case {
        const char* name;
        int closeAfterMessage;
    };
    for (const Case& c : {Case{"while clearing", 0}, Case{"after the first block", 1}}) {
        SCOPED_TRACE(c.name);
        device->sends.clear();
        device->responder = [this, c](int number, const QByteArray&) {
            if (number == c.closeAfterMessage) device->closeLater(50, QStringLiteral("closed"));
            if (number == 0)
                return c.closeAfterMessage == 0 ? answerNow({status(90)}) : answerNow({status(90), status(0)});
            if (number == 1 && c.closeAfterMessage != 1) return answerNow({status(0)});
            return Answer{};
        };
        const Outcome outcome = run(FirmwareTarget::LanDriver, testFile(1000));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.result, QStringLiteral("QAL doesn't respond to WLAN!"));
        EXPECT_EQ(outcome.kind, EndKind::ConnectionLost);
        EXPECT_EQ(link->OperationState(), state::kConnectionLost);
        EXPECT_LT(outcome.elapsed_ms, 1000);
        device->setConnected(true);
    }
}

TEST_F(Transfer, ClearingAndReadyInOneRead) {
    device->responder = [](int number, const QByteArray&) {
        return answerNow({number == 0 ? status(90) + status(0) : status(0)});
    };
    const Outcome outcome = run(FirmwareTarget::PocketSoftware, testFile(40));
    EXPECT_TRUE(outcome.succeeded) << outcome.result.toStdString();
    EXPECT_EQ(device->sends.size(), 5);
    EXPECT_EQ(outcome.phases,
              (QList{FirmwareTransferOperation::Phase::Clearing, FirmwareTransferOperation::Phase::Blocks}));
}

TEST_F(Transfer, SilentDeviceTimesOut) {
    device->responder = [](int number, const QByteArray&) {
        return number <= 1 ? updateAnswer(number) : Answer{};  // later blocks: no answer
    };
    const Outcome outcome = run(FirmwareTarget::LanDriver, testFile(1000));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.result, kTimeout);
    EXPECT_EQ(outcome.kind, EndKind::Timeout);
    EXPECT_GE(outcome.elapsed_ms, kTimeout_ms - 10);
    EXPECT_EQ(device->sends.size(), 3);
}

TEST_F(Transfer, BrokenFramesAndFailures) {
    struct Case {
        const char* name;
        std::function<Answer(ScriptedSocket&)> answerSecondBlock;
        QString result;
        QStringList linkMessages;
    };
    const Case cases[] = {
        {"busy, then a length field below 4",
         [](ScriptedSocket&) {
             return answerNow({status(85)}) + answerAfter(10, {QByteArray::fromHex("0200000000000000")});
         },
         kCannotLoad,
         {}},
        {"busy, then a length field above the frame limit",
         [](ScriptedSocket&) {
             return answerNow({status(85)}) + answerAfter(10, {QByteArray::fromHex("1938000000000000")});
         },
         kCannotLoad,
         {}},
        {"an unknown reply code", [](ScriptedSocket&) { return answerNow({status(0x77)}); }, kCannotLoad, {}},
        {"the connection fails",
         [](ScriptedSocket& d) {
             d.failLater(20);
             return Answer{};
         },
         kCannotLoad,
         {QStringLiteral("QAL doesn't respond to WLAN!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->sends.clear();
        messages.clear();
        QCoro::waitFor(device->open());
        if (!link->CB_WLAN()) QCoro::waitFor(link->OpenConnection());
        device->responder = [this, &c](int number, const QByteArray&) {
            return number == 2 ? c.answerSecondBlock(*device) : updateAnswer(number);
        };
        const Outcome outcome = run(FirmwareTarget::LanDriver, testFile(1000));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(device->sends.size(), 3);
        EXPECT_EQ(messages, c.linkMessages);
    }
}

TEST_F(Transfer, ADialogHeldOpenLongerThanTheTimeOutDoesNotEndIt) {
    // A modal loop (what a dialog's exec() runs) opened while the device clears its memory
    // and another during the blocks, each held three time-outs long: the transfer goes on
    // inside them and completes byte-exact.
    device->responder = [](int number, const QByteArray&) {
        return number == 0 ? answerNow({status(90)}) + answerAfter(200, {status(0)}) : answerAfter(2, {status(0)});
    };
    int dialogs = 0;
    const auto holdDialog = [&dialogs] {
        QEventLoop dialog;
        QTimer::singleShot(3 * kTimeout_ms, &dialog, &QEventLoop::quit);
        dialog.exec();
        ++dialogs;
    };
    QTimer::singleShot(50, holdDialog);   // during the clearing
    QTimer::singleShot(400, holdDialog);  // during the blocks
    const QByteArray file = testFile(200 * 256);
    const Outcome outcome = run(FirmwareTarget::LanDriver, file);
    EXPECT_TRUE(outcome.succeeded) << outcome.result.toStdString();
    EXPECT_EQ(device->sends, expectedMessages(FirmwareTarget::LanDriver, file, kName));
    EXPECT_GE(outcome.elapsed_ms, 400);
    EXPECT_EQ(dialogs, 2);
}

TEST_F(Transfer, ACancelEndsTheTransferAndTheLinkServesTheNext) {
    FirmwareTransferOperation transfer(*link);
    device->responder = [&transfer](int number, const QByteArray&) {
        if (number != 3) return updateAnswer(number);
        transfer.cancel();  // while the device checks the third block
        return Answer{};
    };
    const OperationOutcome cancelled =
        QCoro::waitFor(transfer.run(FirmwareTarget::LanDriver, testFile(10 * 256), kName));
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.kind, EndKind::Cancelled);
    EXPECT_EQ(device->sends.size(), 4);
    EXPECT_TRUE(link->replyOwed());  // the third block's answer never came: the close drains

    device->sends.clear();
    device->responder = [](int number, const QByteArray&) { return updateAnswer(number); };
    EXPECT_TRUE(run(FirmwareTarget::LanDriver, testFile(300)).succeeded);
}

TEST_F(Transfer, NothingIsSentForFilesTheChecksRefuse) {
    EXPECT_FALSE(run(FirmwareTarget::PocketSoftware, QByteArray()).succeeded);
    EXPECT_FALSE(run(FirmwareTarget::None, testFile(10)).succeeded);
    EXPECT_FALSE(run(FirmwareTarget::PocketSoftware, testFile(10), QByteArrayLiteral("SHORT.QSW")).succeeded);
    EXPECT_TRUE(device->sends.isEmpty());
}

}  // namespace
}  // namespace qal
