// SPDX-License-Identifier: GPL-3.0-or-later
// pocket-sim's faults, each against the job it concerns (the command line on loopback) and,
// where the utility's answer to it is still being settled, against a plain socket that shows
// the device does what the fault says.

#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "support/processes.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qal::test {
namespace {

// A file that can't be opened gives the same empty array as a file with nothing in it, so a check
// for emptiness also passes when the file was never made.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the file opened and `write` took the full length. An existing file is emptied first,
// and the QFile closes on return, so a command started next finds the bytes on disk.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray testFile(int size) { return patternFile(size, 31, 7); }

// `--device` goes ahead of the subcommand, so callers pass just the subcommand and its own
// options.
CliResult cli(const SimProcess& sim, const QStringList& arguments, int timeout_ms = 30000) {
    return runCli(QStringList{QStringLiteral("--device"), sim.device()} + arguments, timeout_ms);
}

// The simulator's log, once it holds `needle` (or after two seconds).
QString logWith(SimProcess& sim, QString& log, const QString& needle) { return waitForLog(sim, log, needle); }

// A plain client: sends bytes and notes what arrives in which read.
class Peer {
public:
    // Blocks for up to two seconds. A failed connection shows only in `connected()`, which has to
    // be checked before anything is sent.
    explicit Peer(quint16 port) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(2000);
    }
    bool connected() const { return m_connected; }
    // No event loop runs between a test's steps, so `flush` hands the bytes to the system at once
    // instead of leaving them in Qt's buffer until the next wait.
    void send(const QByteArray& bytes) {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Every read that arrives within `ms`, one entry per read.
    QList<QByteArray> readsFor(int ms) {
        QList<QByteArray> reads;
        const QDeadlineTimer deadline(ms);
        // On a live connection this takes the full `ms`, so an empty or exact result also shows
        // that nothing more came in that time. A closed connection ends it early, which makes a
        // long `ms` cheap where a reset is expected.
        while (!deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState) {
            // The time can run out between the loop's check and this call; the wait is then 1 ms
            // rather than 0. `max` is given its type because `remainingTime` returns a qint64.
            if (m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                reads.append(m_socket.readAll());
        }
        // Bytes that came in together with the close can still be buffered when the state ends the
        // loop. Without this read, a reply sent just before a reset would be lost.
        if (m_socket.bytesAvailable() > 0) reads.append(m_socket.readAll());
        return reads;
    }
    // For checks where the content matters and the cuts between reads do not.
    QByteArray readFor(int ms) { return readsFor(ms).join(); }
    // The socket notices a close while it is being waited on, so ask this after `readFor` or
    // `readsFor`. It is also true for a connection that was never made.
    bool gone() const { return m_socket.state() != QAbstractSocket::ConnectedState; }
    QAbstractSocket::SocketError error() const { return m_socket.error(); }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
};

// Takes ints so that values above 127 can be written plainly; the cast keeps the low eight bits of
// each.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

// Eight bytes: the frame's own length first, the code at offset 4. Code 90 gives 08 00 00 00 5A 00
// 00 00. The code has to fit in one byte.
QByteArray statusFrame(int code) { return bytes({8, 0, 0, 0, code, 0, 0, 0}); }

// A 4-byte head, request 17 and the slot number, then a 256-byte record filled with one character:
// 260 bytes in all.
QByteArray slotWrite(int slot, char fill) { return bytes({17, slot, 0, 0}) + QByteArray(256, fill); }

// ---- firmware update ---------------------------------------------------------------------------------

struct UpdateRig {
    // The case's own options come after the common ones. The clearing time is set to 200 ms, and
    // the received file lands in a directory the test can read.
    explicit UpdateRig(const QStringList& options)
        : sim(QStringList{QStringLiteral("--clear-ms"), QStringLiteral("200"), QStringLiteral("--received-dir"),
                          received.path()} +
              options) {}
    // The file name is fixed because `receivedFile` looks for the same name on the simulator's
    // side; change one and the other must follow.
    CliResult update(const QByteArray& contents) {
        const QString path = files.filePath(QStringLiteral("POCKET_119.QSW"));
        writeFile(path, contents);
        return cli(sim, {QStringLiteral("firmware"), QStringLiteral("update"), path, QStringLiteral("--target"),
                         QStringLiteral("pocket")});
    }
    QByteArray receivedFile() const { return readFile(received.filePath(QStringLiteral("POCKET_119.QSW"))); }

    // `received` has to stay declared before `sim`: members are built in this order, and the
    // simulator's arguments use its path. They are destroyed in reverse, so `sim` goes before the
    // directories are removed.
    QTemporaryDir received;
    QTemporaryDir files;
    SimProcess sim;
};

TEST(SimFaults, UpdateGoesThroughRepliesCutAndJoinedAnyWay) {
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"busy answers followed by a 12-byte frame",
         {QStringLiteral("--busy-every"), QStringLiteral("2"), QStringLiteral("--busy-frame-length"),
          QStringLiteral("12")}},
        {"busy answers and a 40-byte frame in one write",
         {QStringLiteral("--busy-every"), QStringLiteral("1"), QStringLiteral("--busy-delay-ms"), QStringLiteral("0"),
          QStringLiteral("--busy-frame-length"), QStringLiteral("40")}},
    };
    // 3001 is odd, so with any even block size the last block is a short one, and the comparison
    // below covers that end too.
    const QByteArray contents = testFile(3001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are chosen on the simulator's command line, so each case needs a simulator of its
        // own.
        UpdateRig rig(c.options);
        ASSERT_TRUE(rig.sim.started());
        const auto result = rig.update(contents);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("File transfer finished successfully!\n")));
        // Exit code and message come from the utility; this compares what the device side stored,
        // so a block dropped, doubled or shifted by a misread reply would show.
        EXPECT_EQ(rig.receivedFile(), contents);
    }
}

TEST(SimFaults, ClearingAndReadyAnswersInOneWrite) {
    UpdateRig rig({QStringLiteral("--clear-in-one-write")});
    ASSERT_TRUE(rig.sim.started());
    {
        // The device side: both answers arrive in one read.
        Peer peer(rig.sim.port());
        ASSERT_TRUE(peer.connected());
        peer.send(bytes({12, 10, 0, 0, 0}));
        // The list is compared, not the joined bytes: one entry of 16 bytes, code 90 and then code
        // 0. The same bytes arriving in two reads would give two entries and fail.
        EXPECT_EQ(peer.readsFor(300), QList<QByteArray>{statusFrame(90) + statusFrame(0)});
    }
    // The peer above has closed its connection by now. The same joined answers now go through a
    // whole update, where the second must not be lost with the first.
    const QByteArray contents = testFile(700);
    const auto result = rig.update(contents);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(rig.receivedFile(), contents);
}

TEST(SimFaults, UnknownCodeInAFirmwareReplyEndsTheUpdate) {
    // The unknown code is tried at two places, 0 and 5, so that the update is seen to end the same
    // way at both.
    for (const QString& at : {QStringLiteral("0"), QStringLiteral("5")}) {
        SCOPED_TRACE(at.toStdString());
        UpdateRig rig({QStringLiteral("--unknown-reply-at"), at});
        ASSERT_TRUE(rig.sim.started());
        const auto result = rig.update(testFile(2000));
        EXPECT_EQ(result.exitCode, 1);
        // The text is trimmed first because a newline at the end would make the last piece of the
        // split an empty string. Lines printed before the message are allowed.
        EXPECT_EQ(result.err.trimmed().split(QLatin1Char('\n')).last(),
                  QStringLiteral("File cannot be loaded into QAL!"))
            << result.err.toStdString();
        EXPECT_TRUE(rig.receivedFile().isEmpty());
    }
}

TEST(SimFaults, ResetJustAfterTheClearingAnswer) {
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("reset-after-clearing")});
    ASSERT_TRUE(sim.started());
    Peer peer(sim.port());
    ASSERT_TRUE(peer.connected());
    peer.send(bytes({12, 10, 0, 0, 0}));
    // The answer itself must still arrive. The 1000 ms is an upper limit, since the read returns
    // once the reset is noticed.
    EXPECT_EQ(peer.readFor(1000), statusFrame(90));
    EXPECT_TRUE(peer.gone());
    EXPECT_EQ(peer.error(), QAbstractSocket::RemoteHostClosedError);
}

// ---- mode and version --------------------------------------------------------------------------------

TEST(SimFaults, VersionRepliesSplitOrLong) {
    // The length 12 comes first and code 18 stands at offset 4. The text expected from `info`
    // below shows the rest: 3 as V03, 12 00 as 0012, and 19 01, low byte first, as V119.
    const QByteArray version = bytes({12, 0, 0, 0, 18, 3, 0, 0, 0x12, 0, 0x19, 0x01});
    const struct {
        const char* name;
        QStringList options;
        QList<QByteArray> reads;
    } cases[] = {
        {"split after 5 bytes",
         {QStringLiteral("--version-split"), QStringLiteral("5")},
         {version.left(5), version.mid(5)}},
        {"24 bytes",
         {QStringLiteral("--version-length"), QStringLiteral("24")},
         {bytes({24}) + version.mid(1) + QByteArray(12, '\0')}},
    };
    // In the longer case the first byte becomes 24, the other 11 bytes of the version follow, and
    // 12 zeros fill it up: 1 + 11 + 12 = 24. The text read from it must stay the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(c.options);
        ASSERT_TRUE(sim.started());
        {
            Peer peer(sim.port());
            ASSERT_TRUE(peer.connected());
            peer.send(bytes({18}));
            // Reads are kept apart here: the split reply must show as 5 bytes and then 7, which
            // the joined form would hide.
            EXPECT_EQ(peer.readsFor(400), c.reads);
        }
        // The command line reads the version whole, and so does the window's search for the device.
        const auto result = cli(sim, {QStringLiteral("info")});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("Pocket Software active\nLAN V03; QAL0012 V119\n"));

        const DeviceAddress address{QStringLiteral("127.0.0.1"), sim.port()};
        DeviceLink link(std::make_unique<TcpDeviceSocket>(address), std::make_unique<TcpDeviceProbe>(address));
        link.setInformer([](const QString&) {});
        // `waitFor` runs the event loop until the search has finished, so the name read on the
        // next line is its result.
        QCoro::waitFor(link.MI_WLANClick());
        const QString found = link.EWLANDevice();
        EXPECT_EQ(found, QStringLiteral("LAN V03; QAL0012 V119"));
    }
}

TEST(SimFaults, KeepAliveAnswerHeldBack) {
    SimProcess sim({QStringLiteral("--keepalive-delay-ms"), QStringLiteral("400")});
    ASSERT_TRUE(sim.started());
    Peer peer(sim.port());
    ASSERT_TRUE(peer.connected());
    QElapsedTimer clock;
    clock.start();
    peer.send(bytes({85}));
    // The answer is held for 400 ms, so a read of 250 ms must end with nothing.
    EXPECT_TRUE(peer.readFor(250).isEmpty());  // past the keep-alive's own read
    // Left in the socket, it is the first thing the next exchange reads, ahead of its own reply.
    QThread::msleep(300);
    // At least 250 + 300 = 550 ms have passed, more than the 400 ms delay, so the late 8-byte
    // answer is already waiting. The read below then gives 8 + 12 = 20 bytes, the old answer in
    // front.
    peer.send(bytes({18}));
    const QByteArray next = peer.readFor(300);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(next, statusFrame(85) + bytes({12, 0, 0, 0, 18, 3, 0, 0, 0x12, 0, 0x19, 0x01}))
        << next.toHex().toStdString();
}

// ---- recorder --------------------------------------------------------------------------------------

TEST(SimFaults, RecorderFramesOfTheLargestLength) {
    QTemporaryDir dir;
    QByteArray data(2 * 4096, '\0');
    // The `i / 4096` term sets the two blocks apart: byte 0 is 0, while byte 4096 is 1, because
    // 4096 * 7 is a multiple of 256. A block copied twice or in the wrong order would show.
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    const QString dataPath = dir.filePath(QStringLiteral("device.bin"));
    ASSERT_TRUE(writeFile(dataPath, data));
    // The two lengths lie one byte apart on either side of the limit: 14360 is copied, 14361 makes
    // the copy fail.
    for (const int length : {14360, 14361}) {
        SCOPED_TRACE(length);
        SimProcess sim({QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                        QStringLiteral("Data,units=32,data=") + dataPath, QStringLiteral("--recorder-frame-length"),
                        QString::number(length)});
        ASSERT_TRUE(sim.started());
        {
            Peer peer(sim.port());
            ASSERT_TRUE(peer.connected());
            peer.send(bytes({13, 2, 0, 0, 0}));
            EXPECT_EQ(peer.readFor(300).size(), 12);  // the file header as it was
            peer.send(bytes({0, 2, 0, 0, 0}));
            const QByteArray block = peer.readFor(300);
            ASSERT_EQ(block.size(), length);
            // The length is sent low byte first: 14360 is 0x3818, so the block starts with 18 38.
            EXPECT_EQ(block.left(2), bytes({length & 0xFF, length >> 8}));
            EXPECT_EQ(block.mid(8, 4096), data.left(4096));
            // An 8-byte head and 4096 data bytes end at 4104; what follows, 10256 bytes for length
            // 14360, is zero filling that must not reach the copy.
            EXPECT_EQ(block.mid(4104), QByteArray(length - 4104, '\0'));
        }
        // Each length has its own directory. In a shared one, the File0.HEX of the first copy
        // would still be there when the second checks that none exists.
        const QString out = dir.filePath(QStringLiteral("out%1").arg(length));
        ASSERT_TRUE(QDir().mkpath(out));
        const auto result = cli(sim, {QStringLiteral("recorder"), QStringLiteral("copy"), QStringLiteral("0"),
                                      QStringLiteral("--raw"), QStringLiteral("-o"), out});
        if (length == 14360) {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            // Both blocks joined, without their heads and filling.
            EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("File0.HEX"))), data);
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("File0.HEX"))));
        }
    }
}

// ---- memory slots --------------------------------------------------------------------------------------

CliResult memory(const SimProcess& sim, const QStringList& arguments, int timeout_ms = 30000) {
    return cli(sim, QStringList{QStringLiteral("memory")} + arguments, timeout_ms);
}

// Slots count from 1, so slot 5 is bytes 1024 to 1279 of the image.
QByteArray slotRecord(const QByteArray& image, int slot) { return image.mid((slot - 1) * 256, 256); }

// 63 records of 256 bytes. `i / 256` makes them differ: 256 * 31 is a multiple of 256, so without
// it the records would be identical and a mix-up of slots would pass. Slot 5 starts with 4, slot 6
// with 5.
QByteArray patternImage() {
    QByteArray image(16128, '\0');
    for (qsizetype i = 0; i < image.size(); ++i) image[i] = char((i * 31 + i / 256) & 0xFF);
    return image;
}

TEST(SimFaults, VersionOption) {
    QProcess sim;
    // Run directly rather than through SimProcess, because with this option the program prints its
    // version and ends.
    sim.start(QStringLiteral(POCKET_SIM_BIN), {QStringLiteral("--version")});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardOutput().startsWith("pocket-sim "));
}

TEST(SimFaults, SlotRepliesOf264Bytes) {
    QTemporaryDir dir;
    // A second simulator without the option gives the file to compare with, so the test needs no
    // copy of the built-in contents.
    SimProcess plain({});
    SimProcess sim({QStringLiteral("--memory-reply-length"), QStringLiteral("264")});
    ASSERT_TRUE(plain.started() && sim.started());
    const QString expected = dir.filePath(QStringLiteral("plain.Mem"));
    const QString file = dir.filePath(QStringLiteral("slots.Mem"));
    ASSERT_EQ(memory(plain, {QStringLiteral("read"), QStringLiteral("-o"), expected}).exitCode, 0);
    const auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readFile(file), readFile(expected));
    EXPECT_EQ(readFile(file).size(), 16128);
}

TEST(SimFaults, SlotRepliesOf256Bytes) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--memory-reply-length"), QStringLiteral("256")});
    ASSERT_TRUE(sim.started());
    {
        Peer peer(sim.port());
        ASSERT_TRUE(peer.connected());
        peer.send(bytes({16}));
        const QByteArray reply = peer.readFor(300);
        // 12 bytes of head and 248 of the record. The head's first two bytes say the same, low
        // byte first: 4 + 1 * 256 = 260. Code 16 is at offset 4 and the slot at offset 8.
        ASSERT_EQ(reply.size(), 260);
        EXPECT_EQ(reply.left(12), bytes({4, 1, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0}));
    }
    // Slot 1's reply went to the connection above; the command line has its own.
    const QString file = dir.filePath(QStringLiteral("slots.Mem"));
    const auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file}, 10000);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // 248 record bytes per slot; the last 8 of each slot stay as the image held them (0).
    const QByteArray image = readFile(file);
    ASSERT_EQ(image.size(), 16128);
    // Each record must keep its 256-byte place although 248 bytes arrive. Packed one after
    // another, slot 5 would start at 4 * 248 = 992 instead of 1024, and this name would be 32
    // bytes off.
    EXPECT_EQ(slotRecord(image, 5).mid(18, 17), QByteArray("Weather Fax 13882"));
    for (int slot = 1; slot <= 63; ++slot) EXPECT_EQ(slotRecord(image, slot).mid(248), QByteArray(8, '\0')) << slot;
    // ... and the read says so, on standard error and in JSON.
    EXPECT_TRUE(result.err.contains(QStringLiteral("the device sent 248 of the 256 bytes")))
        << result.err.toStdString();
    const auto json =
        memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file, QStringLiteral("--json")}, 10000);
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray partial =
        QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("short_reply_slots")].toArray();
    // Every reply is short here, so all 63 slots are listed, by their numbers from 1.
    EXPECT_EQ(partial.size(), 63);
    EXPECT_EQ(partial.at(0).toInt(), 1);

    // A write's --verify compares the 248 bytes it got back, and says which it could not.
    const QString written = dir.filePath(QStringLiteral("pattern.Mem"));
    QByteArray pattern(16128, '\0');
    // Bytes 248 to 255 of every record come out as 75, 82 and so on up to 124, none of them 0. A
    // verify that compared them with the zeros left by a short reply would therefore report a
    // difference.
    for (qsizetype i = 0; i < pattern.size(); ++i) pattern[i] = char((i * 7 + 3) & 0x7F);
    {
        // The block closes the file, which writes out what QFile still buffers, before the command
        // line opens it.
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pattern);
    }
    const auto verified =
        memory(sim, {QStringLiteral("write"), written, QStringLiteral("--verify"), QStringLiteral("--json")}, 20000);
    EXPECT_EQ(verified.exitCode, 0) << verified.err.toStdString();
    // The usual sentence would claim more than was compared, so it must be absent even though the
    // command succeeds.
    EXPECT_FALSE(verified.err.contains(QStringLiteral("all 63 slots read back as written")));
    EXPECT_TRUE(verified.err.contains(QStringLiteral("bytes 248 to 255 of those slots could not be compared")))
        << verified.err.toStdString();
    const QJsonObject verifyJson = QJsonDocument::fromJson(verified.out.toUtf8()).object();
    EXPECT_TRUE(verifyJson[QStringLiteral("verified")].toBool());
    EXPECT_EQ(verifyJson[QStringLiteral("short_reply_slots")].toArray().size(), 63);
}

TEST(SimFaults, SlotRecordInPlaceOfTheAcknowledgement) {
    SimProcess sim({QStringLiteral("--memory-ack-record"), QStringLiteral("7"), QStringLiteral("--log-requests")});
    ASSERT_TRUE(sim.started());
    Peer peer(sim.port());
    ASSERT_TRUE(peer.connected());
    // Slot 6 gets the plain acknowledgement, which shows that the fault is tied to slot 7 and not
    // to writes in general.
    peer.send(slotWrite(6, 'A'));
    EXPECT_EQ(peer.readFor(300), statusFrame(0));
    peer.send(slotWrite(7, 'B'));
    const QByteArray answer = peer.readFor(300);
    ASSERT_EQ(answer.size(), 268);  // a slot reply: code 16, slot 7, the record it holds
    EXPECT_EQ(answer.mid(4, 8), bytes({16, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(answer.mid(12), QByteArray(256, '\0'));
    // Not taken: a second write of slot 7 is answered with the same record.
    peer.send(slotWrite(7, 'C'));
    // The record is still the zeros of the first answer, so neither the 'B' nor the 'C' was
    // stored.
    EXPECT_EQ(peer.readFor(300), answer);
    QString log;
    // Waits for the answer's line, then looks in the same log for the request's: 17 is 11 in hex,
    // followed by slot 7, and 4 + 256 makes 260 bytes.
    EXPECT_TRUE(logWith(sim, log, QStringLiteral("slot 7 write: answered"))
                    .contains(QStringLiteral("request 17 (260 bytes): 11 07 00 00")));
}

TEST(SimFaults, WriteAcknowledgedButNotStored) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--memory-lose-write"), QStringLiteral("5")});
    ASSERT_TRUE(sim.started());
    const QString before = dir.filePath(QStringLiteral("before.Mem"));
    // Read before the write, because slot 5 is expected to keep this content. One simulator serves
    // all three commands, so its memory carries over from one to the next.
    ASSERT_EQ(memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), before}).exitCode, 0);
    const QString pattern = dir.filePath(QStringLiteral("pattern.Mem"));
    ASSERT_TRUE(writeFile(pattern, patternImage()));
    const auto written = memory(sim, {QStringLiteral("write"), pattern});
    EXPECT_EQ(written.out, QStringLiteral("16128  OK!\n")) << "every slot was acknowledged";
    const QString after = dir.filePath(QStringLiteral("after.Mem"));
    ASSERT_EQ(memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), after}).exitCode, 0);
    const QByteArray image = readFile(after);
    // The acknowledgements can't reveal the loss; reading back does. Slot 5 must equal the first
    // read, the other 62 the pattern.
    for (int slot = 1; slot <= 63; ++slot)
        EXPECT_EQ(slotRecord(image, slot), slotRecord(slot == 5 ? readFile(before) : patternImage(), slot)) << slot;
}

TEST(SimFaults, StopsAnsweringFromASlotOn) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--memory-stop-at"), QStringLiteral("3")});
    ASSERT_TRUE(sim.started());
    {
        Peer peer(sim.port());
        ASSERT_TRUE(peer.connected());
        peer.send(bytes({16}));
        EXPECT_EQ(peer.readFor(300).size(), 268);
        // A write between two reads does not move the reading on: the next request 16 still gets
        // slot 2, and the one after it meets the stop at slot 3.
        peer.send(slotWrite(2, 'x'));
        EXPECT_EQ(peer.readFor(300), statusFrame(0));
        peer.send(bytes({16}));  // slot 2
        EXPECT_EQ(peer.readFor(300).size(), 268);
        peer.send(bytes({16}));  // slot 3: silence from here on, for every command
        EXPECT_TRUE(peer.readFor(300).isEmpty());
        // A keep-alive, a version query and a slot write go out together, so one wait covers all
        // three kinds of request.
        peer.send(bytes({85}) + bytes({18}) + slotWrite(1, 'y'));
        EXPECT_TRUE(peer.readFor(300).isEmpty());
        // The device is silent but the connection stays open, so a client can notice this fault
        // only by its own time-out.
        EXPECT_FALSE(peer.gone());
    }
    // A new connection is answered again, up to slot 3.
    SimProcess late({QStringLiteral("--memory-stop-at"), QStringLiteral("62")});
    ASSERT_TRUE(late.started());
    const QString file = dir.filePath(QStringLiteral("x.Mem"));
    // Slots before 62 are answered, then silence. The shorter `--timeout` keeps that wait brief,
    // and the 60 seconds leave room for the whole run.
    const auto result = memory(
        late, {QStringLiteral("read"), QStringLiteral("-o"), file, QStringLiteral("--timeout"), QStringLiteral("1000")},
        60000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("62"))) << result.err.toStdString();
    // The slots already read must not be left behind as a file that looks like a full image.
    EXPECT_FALSE(QFile::exists(file));
}

// ---- connection resets and the request log ---------------------------------------------------------

TEST(SimFaults, ResetAtAChosenReply) {
    {
        // With `reset-at=2` the reset takes the place of the second reply, so nothing of it
        // arrives.
        SimProcess sim({QStringLiteral("--fault"), QStringLiteral("reset-at=2")});
        ASSERT_TRUE(sim.started());
        Peer peer(sim.port());
        ASSERT_TRUE(peer.connected());
        peer.send(bytes({85}));
        EXPECT_EQ(peer.readFor(300), statusFrame(85));
        peer.send(bytes({18}));
        EXPECT_TRUE(peer.readFor(500).isEmpty());
        EXPECT_TRUE(peer.gone());
    }
    {
        // With `reset-after=2` the second reply is still sent and the reset follows it.
        SimProcess sim({QStringLiteral("--fault"), QStringLiteral("reset-after=2")});
        ASSERT_TRUE(sim.started());
        Peer peer(sim.port());
        ASSERT_TRUE(peer.connected());
        peer.send(bytes({85}));
        EXPECT_EQ(peer.readFor(300), statusFrame(85));
        peer.send(bytes({18}));
        EXPECT_EQ(peer.readFor(500).size(), 12);  // the version, then the reset
        EXPECT_TRUE(peer.gone());
        EXPECT_EQ(peer.error(), QAbstractSocket::RemoteHostClosedError);
    }
    // The command line: the version query's reply never comes.
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("reset-at=2")});
    ASSERT_TRUE(sim.started());
    const auto result = cli(sim, {QStringLiteral("info")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty() || !result.out.contains(QStringLiteral("QAL0012"))) << result.out.toStdString();
}

TEST(SimFaults, ResetEveryNthRequestOverAllConnections) {
    // Started outside the loop, because the count belongs to the simulator and has to outlive the
    // first connection.
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("reset-every=3")});
    ASSERT_TRUE(sim.started());
    // Requests 1 and 2 are answered, the 3rd meets the reset; counting goes on over the next
    // connection, whose 3rd request (the 6th) meets it again.
    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        Peer peer(sim.port());
        ASSERT_TRUE(peer.connected());
        for (int request = 1; request <= 2; ++request) {
            peer.send(bytes({85}));
            EXPECT_EQ(peer.readFor(300), statusFrame(85));
        }
        peer.send(bytes({85}));
        EXPECT_TRUE(peer.readFor(500).isEmpty());
        EXPECT_TRUE(peer.gone());
    }
}

TEST(SimFaults, RequestLogShowsWhatWasSent) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--log-requests")});
    ASSERT_TRUE(sim.started());
    const QString tooShort = dir.filePath(QStringLiteral("short.Mem"));
    // 300 bytes is more than one record but far from the 16128 of an image, so the write has to be
    // refused before anything is sent to a slot.
    ASSERT_TRUE(writeFile(tooShort, QByteArray(300, '\x01')));
    EXPECT_EQ(memory(sim, {QStringLiteral("write"), tooShort}).exitCode, 1);
    // This run comes after the refused write on purpose: once its requests are in the log, a slot
    // write sent earlier would be there too, which gives the last check its meaning.
    ASSERT_EQ(cli(sim, {QStringLiteral("info")}).exitCode, 0);
    QString log;
    // The space at the end keeps the search from matching a longer number that starts with 18. The
    // numbers are decimal and the bytes hex: 85 is 55, 18 is 12.
    logWith(sim, log, QStringLiteral("request 18 "));
    EXPECT_TRUE(log.contains(QStringLiteral("request 85 (1 bytes): 55"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request 18 (1 bytes): 12"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("request 17 "))) << "a slot write reached the device";
}

}  // namespace
}  // namespace qal::test
