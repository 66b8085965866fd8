// SPDX-License-Identifier: GPL-3.0-or-later
// The recording list and copy jobs over a scripted device: the requests on the wire, the
// recorder state, the outcome texts, and that a failed copy writes no file.

#include "link/device_link.h"
#include "recorder/delta_codec.h"
#include "recorder/recorder_operations.h"
#include "support/link_rig.h"
#include "support/scripted_socket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace qal {
namespace {

using test::frame;
using test::word;

// A request is five bytes and the last two stay zero. Here b0 is 13 on a job's first request and 0
// on the later ones, b1 is 1 for the list or 2 for a copy, and b2 is the row. So request(13, 2, 3)
// gives 13, 2, 3, 0, 0.
QByteArray request(int b0, int b1, int b2 = 0) {
    QByteArray bytes(5, '\0');
    bytes[0] = static_cast<char>(b0);
    bytes[1] = static_cast<char>(b1);
    bytes[2] = static_cast<char>(b2);
    return bytes;
}

// The item is 32 bytes long: the code word, then a name field of 28 bytes padded with zeros.
// Cutting the name at 28 keeps the append count from going negative; a full name leaves a count of
// 0 and therefore no terminating zero.
QByteArray entry(const QByteArray& name) {
    QByteArray item = word(0x010D) + name.left(28);
    item.append(32 - item.size(), '\0');
    return item;
}

// The code takes the low half of the word and the format its top byte, so header(0x04, 20) starts
// with 0x0400020D and goes on with the length 20. The format is widened before the shift because a
// promoted int could overflow at 24 bits.
QByteArray header(std::uint8_t format, std::uint32_t units) {
    return word(0x020D | (std::uint32_t{format} << 24)) + word(units);
}

// The sequence number sits in the upper 16 bits, so block(16, data) starts with 0x0010030D. It
// counts units, not blocks: a full block of 4096 bytes is 16 units, and consecutive blocks carry
// 0, 16, 32 and so on. The data is appended as given, without padding.
QByteArray block(std::uint16_t sequence, const QByteArray& data) {
    return word(0x030D | (std::uint32_t{sequence} << 16)) + data;
}

// With a seed the character is overwritten by a pattern that depends on the position: seed 7
// starts 0, 0, 1, 2, 3, 4. Blocks with different seeds differ, so a lost, doubled or swapped block
// shows up when the file is compared.
QByteArray filled(char c, int seed = 0) {
    QByteArray data(4096, c);
    if (seed)
        for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * seed) >> 3);
    return data;
}

// The same reply has two meanings for the jobs: it completes a list successfully, but a copy that
// receives it ends as refused.
const QByteArray kEnd = word(6);
constexpr int kTimeout_ms = 200;  // the tests' time-out: a silent device costs this much

// Lets the event loop run for `ms` (queued reads, a connection error).
void settle(int ms) { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// Tests that need the difference compare with known contents or ask for the file's existence.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecorderFixture : public ::testing::Test, public test::LinkRig {
protected:
    RecorderFixture() : LinkRig(kTimeout_ms) {
        link->setRecorderRouting([this] { return routing; });
        recorder = std::make_unique<RecorderOperations>(*link, workStream);
        recorder->decimalSeparator = QStringLiteral(".");
        QObject::connect(recorder.get(), &RecorderOperations::listEntry,
                         [this](const QString& name) { shown << name; });
        QObject::connect(recorder.get(), &Operation::progressChanged,
                         [this](int percent, int) { progress << percent; });
        QObject::connect(recorder.get(), &Operation::captionChanged,
                         [this](const QString& caption) { rate = caption; });
        QObject::connect(recorder.get(), &Operation::busyChanged, [this](bool busy) { busyCalls << busy; });
        EXPECT_TRUE(connect());
    }
    ~RecorderFixture() override { recorder.reset(); }

    // The wait runs the event loop until the coroutine has finished. Queued replies, time-outs and
    // a test's own timers are therefore handled while this call blocks.
    OperationOutcome list() { return QCoro::waitFor(recorder->listRecordings()); }
    OperationOutcome copy(std::uint32_t row, const QString& into) {
        return QCoro::waitFor(recorder->copyRecording(row, into));
    }

    // One reply frame per request, in order, each `replyDelay_ms` after its request.
    void answer(const QList<QByteArray>& frames) {
        for (const auto& f : frames) socket->answers.push_back(test::answerAfter(replyDelay_ms, {f}));
    }
    QString folder() const { return dir.path(); }

    bool routing = true;
    int replyDelay_ms = 0;  // > 0: each answer comes this long after its request
    QTemporaryDir dir;
    QByteArray workStream;
    std::unique_ptr<RecorderOperations> recorder;
    QStringList shown;
    QList<int> progress;
    QList<bool> busyCalls;
    // Holds the last caption only, whereas the lists above keep every value in the order it came.
    QString rate;
};

TEST_F(RecorderFixture, ListThreeEntriesInOrderWithFourRequests) {
    answer({frame(entry("A")), frame(entry("B")), frame(entry("C")), frame(kEnd)});
    EXPECT_EQ(list().text, QStringLiteral("List loaded successfully!"));
    EXPECT_EQ(recorder->names, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(shown, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(socket->sends, (QList<QByteArray>{request(13, 1), request(0, 1), request(0, 1), request(0, 1)}));
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(link->OperationActive());
    EXPECT_FALSE(link->exchangeRunning());
}

TEST_F(RecorderFixture, ListNamesAtTheFieldLimitsAndInTheDeviceCodePage) {
    const QByteArray full28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
    // A 28-character name fills the field; the next item follows directly, so a read past
    // the field would run into its code word.
    answer({frame(entry(full28) + kEnd)});
    EXPECT_EQ(list().text, QStringLiteral("List loaded successfully!"));
    EXPECT_EQ(recorder->names, QStringList{QString::fromLatin1(full28)});

    socket->sends.clear();
    shown.clear();
    answer({frame(entry("")), frame(entry("\x80 \xe4")), frame(kEnd)});
    EXPECT_EQ(list().text, QStringLiteral("List loaded successfully!"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral(" "), QStringLiteral("€ ä")}));  // empty name: one blank
}

TEST_F(RecorderFixture, ListWithoutRecordingsAndListFailures) {
    struct Case {
        const char* name;
        QList<QByteArray> frames;
        QString result;
        QStringList names;
    };
    const Case cases[] = {
        {"no recordings", {frame(kEnd)}, QStringLiteral("List loaded successfully!"), {}},
        {"entry cut short by its frame",
         {frame(entry("A")), frame(entry("B").left(20))},
         QStringLiteral("Error on reading list!"),
         {"A"}},
        {"unknown code", {frame(entry("A")), frame(word(0x0155))}, QStringLiteral("Error on reading list!"), {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.frames);
        EXPECT_EQ(list().text, c.result);
        EXPECT_EQ(recorder->names, c.names);
        EXPECT_FALSE(link->OperationActive());
        socket->answers.clear();
    }
}

TEST_F(RecorderFixture, NoConnectionSendsNothing) {
    socket->failLater(0);  // the connection fails: `CB_WLAN` is cleared
    settle(20);
    ASSERT_FALSE(link->CB_WLAN());
    workStream = "kept";
    EXPECT_EQ(list().text, QStringLiteral("No connection available!"));
    const auto outcome = copy(0, folder());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.endState == state::kNoConnection || outcome.endState == state::kNotSent);
    EXPECT_EQ(outcome.text, QStringLiteral("No connection available!"));
    EXPECT_TRUE(socket->sends.isEmpty());
    EXPECT_EQ(workStream, QByteArray("kept"));
}

TEST_F(RecorderFixture, RawCopyOfTwentyUnitsCompletesAfterTwoBlocks) {
    recorder->decompress = [] { return false; };
    const QByteArray first = filled(0, 7), second = filled(0, 13);
    answer({frame(header(0x04, 20)), frame(block(0, first)), frame(block(16, second))});
    const auto outcome = copy(3, folder());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, QStringLiteral("File loaded successfully!"));
    EXPECT_EQ(recorder->copyPath(), QDir(folder()).filePath(QStringLiteral("File3.HEX")));
    EXPECT_EQ(readFile(recorder->copyPath()), first + second);  // 8192 bytes, in sequence order
    EXPECT_EQ(socket->sends, (QList<QByteArray>{request(13, 2, 3), request(0, 2, 3), request(0, 2, 3)}));
    EXPECT_EQ(recorder->RecordingLength, 20u);
    EXPECT_EQ(recorder->UnitsReceived, 32u);
    EXPECT_EQ(recorder->BytesWritten, 8192u);
    EXPECT_EQ(rate, QStringLiteral("Compression Rate: 1.000"));  // refreshed after the first block only
    EXPECT_EQ(progress, (QList<int>{100, 80, 100, 100}));
    EXPECT_FALSE(link->OperationActive());
    EXPECT_FALSE(link->exchangeRunning());
}

TEST_F(RecorderFixture, DecodedCopyOfOneZeroBlockIsACompleteWavFile) {
    recorder->decimalSeparator = QStringLiteral(",");
    answer({frame(header(0x04, 1)), frame(block(0, filled(0)))});
    const auto outcome = copy(0, folder());
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(recorder->copyPath().endsWith(QStringLiteral("/File0.WAV")));
    const QByteArray file = readFile(recorder->copyPath());
    // The zero block decodes to 864 samples of 3 bytes, 2592 bytes in all, and the WAV header adds
    // 44. The RIFF size at offset 4 leaves out the first 8 bytes of the file, 2636 - 8 = 2628, and
    // the size at offset 40 counts the samples alone.
    ASSERT_EQ(file.size(), 2636);
    EXPECT_EQ(file.left(4), QByteArray("RIFF"));
    EXPECT_EQ(file.mid(4, 4), word(2628));
    EXPECT_EQ(file.mid(40, 4), word(2592));
    EXPECT_EQ(file.mid(44), QByteArray(2592, '\0'));
    // The counter covers the decoded samples, not the 44 bytes of the header.
    EXPECT_EQ(recorder->BytesWritten, 2592u);
    EXPECT_TRUE(workStream.isEmpty());
    EXPECT_EQ(recorder->workCopy(), nullptr);  // kept only when asked for
}

// The window keeps each copy in a temporary file as well (its work stream): the WAV file for a
// decoded copy, FLAC included, the blocks for a raw one. A failed copy keeps none.
TEST_F(RecorderFixture, WorkCopyHoldsWhatTheCopyWrote) {
    recorder->keepWorkCopy = true;
    // The work copies go to a temporary folder of this test's own.
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    workStream = "memory image";
    const QByteArray first = filled(0, 7), second = filled(0, 13);
    struct Case {
        const char* name;
        bool decompress;
        bool flac;
        const char* file;
    };
    const Case cases[] = {
        {"raw", false, false, "File0.HEX"}, {"WAV", true, false, "File0.WAV"}, {"FLAC", true, true, "File0.FLAC"}};
    QByteArray wav;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->decompress = [&c] { return c.decompress; };
        recorder->flac = [&c] { return c.flac; };
        socket->answers.clear();
        answer({frame(header(0x04, 32)), frame(block(0, first)), frame(block(16, second))});
        ASSERT_TRUE(copy(0, folder()).ok);
        EXPECT_TRUE(workStream.isEmpty());
        ASSERT_NE(recorder->workCopy(), nullptr);
        const QByteArray kept = readFile(recorder->workCopy()->fileName());
        const QByteArray written = readFile(QDir(folder()).filePath(QString::fromLatin1(c.file)));
        if (!c.decompress) {
            EXPECT_EQ(kept, first + second);
            EXPECT_EQ(written, kept);
        } else if (!c.flac) {
            EXPECT_TRUE(kept.startsWith("RIFF"));
            EXPECT_EQ(written, kept);
            wav = kept;
        } else {
            EXPECT_EQ(kept, wav);  // the samples the FLAC file holds, as a WAV file
            EXPECT_TRUE(written.startsWith("fLaC"));
        }
    }
    const QString kept = recorder->workCopy()->fileName();
    socket->answers.clear();
    answer({frame(header(0x04, 32)), frame(block(0, first)), frame(kEnd)});
    EXPECT_FALSE(copy(0, folder()).ok);
    EXPECT_EQ(recorder->workCopy(), nullptr);
    EXPECT_FALSE(QFile::exists(kept));
    // Neither the failed copy's work file nor its target's temporary file is left.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("File0.FLAC"), QStringLiteral("File0.HEX"), QStringLiteral("File0.WAV")}));
    qputenv("TMPDIR", tmpBefore);
    if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
}

// A FLAC copy that ends otherwise than well while its encoder works behind the wire
// (cancelled, the device's end reply, a block out of sequence) leaves neither its file nor a
// temporary one, nor a work copy, and an existing file as it was.
TEST_F(RecorderFixture, FlacCopyEndedHalfWayLeavesNothing) {
    recorder->flac = [] { return true; };
    recorder->keepWorkCopy = true;
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    constexpr int kBlocks = 64;
    QList<QByteArray> frames{frame(header(0x07, 16 * kBlocks))};
    for (int b = 0; b < kBlocks / 2; ++b) frames << frame(block(static_cast<std::uint16_t>(16 * b), filled(0, b + 1)));
    struct Case {
        const char* name;
        QList<QByteArray> last;  // after half the blocks
        bool cancel;
        EndKind kind;
    };
    const Case cases[] = {
        {"cancelled", {}, true, EndKind::Cancelled},
        {"the device's end reply", {frame(kEnd)}, false, EndKind::Refused},
        {"a block out of sequence", {frame(block(0, filled(0, 3)))}, false, EndKind::Refused},
    };
    const QString existing = QDir(folder()).filePath(QStringLiteral("File0.FLAC"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keepOne : {false, true}) {
            QFile::remove(existing);
            if (keepOne) {
                QFile file(existing);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("earlier copy");
            }
            socket->answers.clear();
            socket->sends.clear();
            answer(frames + c.last);
            socket->onSend = [this, &c](int count) {
                if (c.cancel && count == kBlocks / 2 + 1)
                    QTimer::singleShot(0, recorder.get(), [this] { recorder->cancel(); });
            };
            const OperationOutcome outcome = copy(0, folder());
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.kind, c.kind);
            EXPECT_EQ(recorder->workCopy(), nullptr);
            EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), keepOne ? 1 : 0);
            if (keepOne) {
                EXPECT_EQ(readFile(existing), QByteArray("earlier copy"));
            }
        }
    }
    socket->onSend = nullptr;
    qputenv("TMPDIR", tmpBefore);
    if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
}

TEST_F(RecorderFixture, RateCaptionUsesTheDecimalSeparator) {
    recorder->decimalSeparator = QStringLiteral(",");
    answer({frame(header(0x04, 32)), frame(block(0, filled(0))), frame(block(16, filled(0)))});
    EXPECT_TRUE(copy(0, folder()).ok);
    // A zero block gives 2592 bytes for 4096 received, 0.6328, rounded to three places. The second
    // block is of the same kind and leaves the ratio as it is.
    EXPECT_EQ(rate, QStringLiteral("Compression Rate: 0,633"));
}

TEST_F(RecorderFixture, FailedCopiesWriteNoFileAndLeaveAnExistingOneUntouched) {
    const QByteArray data = filled(0, 3);
    struct Case {
        const char* name;
        QList<QByteArray> frames;
        QString text;
    };
    const Case cases[] = {
        {"no such recording", {frame(kEnd)}, QStringLiteral("No file to receive!")},
        {"end reply after a block",
         {frame(header(0x04, 32)), frame(block(0, data)), frame(kEnd)},
         QStringLiteral("No file to receive!")},
        {"length 0 ends only by the end reply",
         {frame(header(0x04, 0)), frame(block(0, data)), frame(kEnd)},
         QStringLiteral("No file to receive!")},
        {"block out of sequence",
         {frame(header(0x04, 32)), frame(block(0, data)), frame(block(32, data))},
         QStringLiteral("Error on reading file!")},
        {"block cut short by its frame",
         {frame(header(0x04, 32)), frame(block(0, data)), frame(block(16, data).left(100))},
         QStringLiteral("Error: QAL doesn't respond!")},
        {"header cut short by its frame",
         {frame(header(0x04, 32).left(6))},
         QStringLiteral("Error: QAL doesn't respond!")},
        {"unknown code", {frame(header(0x04, 32)), frame(word(0x0777))}, QStringLiteral("Error: QAL doesn't respond!")},
    };
    const QString existing = QDir(folder()).filePath(QStringLiteral("File0.WAV"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keepOne : {false, true}) {
            QFile::remove(existing);
            if (keepOne) {
                QFile file(existing);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("earlier copy");
            }
            socket->answers.clear();
            answer(c.frames);
            progress.clear();
            const auto outcome = copy(0, folder());
            EXPECT_FALSE(outcome.ok);
            EXPECT_NE(outcome.endState, state::kFileError);
            EXPECT_EQ(outcome.text, c.text);
            EXPECT_EQ(QFile::exists(existing), keepOne);
            if (keepOne) {
                EXPECT_EQ(readFile(existing), QByteArray("earlier copy"));
            }
            EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), keepOne ? 1 : 0);
            EXPECT_FALSE(link->OperationActive());
        }
    }
    // The block cut short stored nothing: the header's block alone was stored.
    socket->answers.clear();
    answer({frame(header(0x05, 32)), frame(block(0, filled(0))), frame(block(16, filled(0)).left(100))});
    copy(0, folder());
    EXPECT_EQ(recorder->BytesWritten, 864u * 4);
}

TEST_F(RecorderFixture, LengthZeroKeepsTheBarFull) {
    answer({frame(header(0x04, 0)), frame(block(0, filled(0))), frame(kEnd)});
    copy(0, folder());
    // No percentage can be worked out from a length of 0, so the received block does not report
    // any progress.
    EXPECT_EQ(progress, QList<int>{100});
}

TEST_F(RecorderFixture, RowsBeyondTheRequestAreRefused) {
    const auto outcome = copy(256, folder());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.endState == state::kNoConnection || outcome.endState == state::kNotSent);
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("256")));
    EXPECT_TRUE(socket->sends.isEmpty());

    answer({frame(kEnd)});
    copy(255, folder());
    EXPECT_EQ(socket->sends, QList<QByteArray>{request(13, 2, 255)});
}

TEST_F(RecorderFixture, UnwritableTargetShowsTheFileErrorOnly) {
    recorder->decompress = [] { return false; };
    // The one block completes the 16 units, so the transfer itself goes well and the missing
    // folder is the only reason to fail.
    answer({frame(header(0x04, 16)), frame(block(0, filled(1)))});
    const QString missing = QDir(folder()).filePath(QStringLiteral("no/such/folder"));
    const auto outcome = copy(1, missing);
    EXPECT_EQ(outcome.endState, state::kFileError);
    EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("Cannot create file"))) << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("File1.HEX")));
    EXPECT_FALSE(outcome.text.contains(QStringLiteral("successfully")));
    EXPECT_FALSE(link->OperationActive());
    EXPECT_FALSE(link->exchangeRunning());
}

TEST_F(RecorderFixture, GripItemsArePassedOnAndDoNotDisturbACopy) {
    QList<std::uint32_t> grips;
    // Whoever takes grip movements (the receiver page) gets them while the copy runs.
    ReplyDecoders gripDecoders;
    gripDecoders[ItemKind::GripMovement] = [&](ByteSpan item) {
        std::uint32_t codeWord = 0;
        for (std::size_t i = 0; i < 4 && i < item.size(); ++i) codeWord |= std::uint32_t{item[i]} << (8 * i);
        grips << codeWord;
        return Decoded::none();
    };
    const DecoderHandle gripHandle = link->attach(std::move(gripDecoders));
    recorder->decompress = [] { return false; };
    // The items in a frame follow each other directly, so the grip item must be passed over by
    // exactly its own length for the header to be found. In the second frame the grip item comes
    // behind the block that completes the copy and must still be delivered.
    answer({frame(word(0x00100002) + header(0x04, 16)), frame(block(0, filled(2)) + word(0x00030002))});
    EXPECT_TRUE(copy(0, folder()).ok);
    EXPECT_EQ(grips, (QList<std::uint32_t>{0x00100002u, 0x00030002u}));
}

TEST_F(RecorderFixture, PageSwitchedDuringACopyEndsIt) {
    // On another page a data block's code is unknown and ends the job.
    QObject::connect(recorder.get(), &Operation::progressChanged, [this](int percent, int) {
        // The leading 100 does not switch. The first block reports 16 of 32 units, 50 percent, and
        // the second block then meets the changed routing.
        if (percent < 100) routing = false;
    });
    answer({frame(header(0x04, 32)), frame(block(0, filled(0))), frame(block(16, filled(0)))});
    const auto outcome = copy(0, folder());
    EXPECT_EQ(outcome.text, QStringLiteral("Error: QAL doesn't respond!"));
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RecorderFixture, SilentDeviceEndsBothJobsByTheTimeout) {
    // Nothing is queued, so the first request already goes unanswered. The copy below gets its
    // header and then waits in vain for a block.
    EXPECT_EQ(list().text, QStringLiteral("Error on reading list!"));
    answer({frame(header(0x04, 32))});
    EXPECT_EQ(copy(0, folder()).text, QStringLiteral("Error: QAL doesn't respond!"));
    EXPECT_EQ(link->OperationState(), 5);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// ---- the job on the event loop --------------------------------------------------------------

// A modal dialog opened while a job runs, held open for twice the time-out while the device
// goes on answering, then closed: the job goes on inside the dialog's loop and completes,
// and every request went out as it should.
TEST_F(RecorderFixture, ModalDialogDuringAJobHoldsNothingUp) {
    replyDelay_ms = 5;
    struct Case {
        const char* name;
        bool copyJob;
    };
    const Case cases[] = {{"recording list", false}, {"recording copy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        socket->sends.clear();
        socket->answers.clear();
        QList<QByteArray> expected;
        const int requests = 40;
        if (c.copyJob) {
            recorder->decompress = [] { return false; };
            // 39 blocks of 16 units: the header, then one block per request.
            QList<QByteArray> frames{frame(header(0x04, 16 * (requests - 1)))};
            QByteArray data;
            for (int n = 0; n + 1 < requests; ++n) {
                const QByteArray bytes = filled(0, n + 1);
                frames << frame(block(static_cast<std::uint16_t>(16 * n), bytes));
                data += bytes;
            }
            answer(frames);
            expected << request(13, 2, 0);
            for (int n = 1; n < requests; ++n) expected << request(0, 2, 0);
            workStream = data;  // what the file must hold, kept aside below
        } else {
            QList<QByteArray> frames;
            for (int n = 0; n + 1 < requests; ++n) frames << frame(entry(QByteArray("N") + QByteArray::number(n)));
            frames << frame(kEnd);
            answer(frames);
            expected << request(13, 1);
            for (int n = 1; n < requests; ++n) expected << request(0, 1);
        }
        const QByteArray data = workStream;
        qsizetype sentWhenOpened = -1, sentWhenClosed = -1;
        QTimer::singleShot(30, [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("held open"));
            sentWhenOpened = socket->sends.size();
            QTimer::singleShot(2 * kTimeout_ms, &box, &QDialog::accept);
            box.exec();
            sentWhenClosed = socket->sends.size();
        });
        const OperationOutcome outcome = c.copyJob ? copy(0, folder()) : list();
        settle(2 * kTimeout_ms + 50);  // the dialog has closed
        EXPECT_TRUE(outcome.ok) << outcome.text.toStdString();
        EXPECT_EQ(outcome.kind, EndKind::Done);
        EXPECT_EQ(socket->sends, expected);
        ASSERT_GE(sentWhenOpened, 1);
        EXPECT_GT(sentWhenClosed, sentWhenOpened);  // requests went out while the dialog was open
        if (c.copyJob) {
            EXPECT_EQ(outcome.text, QStringLiteral("File loaded successfully!"));
            EXPECT_EQ(readFile(QDir(folder()).filePath(QStringLiteral("File0.HEX"))), data);
        } else {
            EXPECT_EQ(outcome.text, QStringLiteral("List loaded successfully!"));
            EXPECT_EQ(recorder->names.size(), requests - 1);
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

// A copy cancelled while it waits for a block ends at once without a file, and the link is
// ready for the next job: a second copy on the same link completes, whether the answer to the
// cancelled request never comes or comes after the cancel (the link drops it, and the next
// copy counts its units from its own header, not taking it for its own).
TEST_F(RecorderFixture, CancelledCopyLeavesTheLinkReadyForTheNext) {
    recorder->decompress = [] { return false; };
    const QByteArray first = filled(0, 7), second = filled(0, 13);
    struct Case {
        const char* name;
        int replyDelay_ms;
        QList<QByteArray> cancelledCopy;  // the answers the cancelled copy gets
    };
    const Case cases[] = {
        {"the second block does not come", 0, {frame(header(0x04, 32)), frame(block(0, first))}},
        {"the second block comes late", 5, {frame(header(0x04, 32)), frame(block(0, first)), frame(block(16, second))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        socket->answers.clear();
        socket->sends.clear();
        replyDelay_ms = c.replyDelay_ms;
        answer(c.cancelledCopy);
        // The third request (the second block's) is out: the job waits for its answer.
        socket->onSend = [this](int count) {
            if (count == 3) QTimer::singleShot(0, recorder.get(), [this] { recorder->cancel(); });
        };
        QElapsedTimer clock;
        clock.start();
        const OperationOutcome cancelled = copy(3, folder());
        EXPECT_LT(clock.elapsed(), kTimeout_ms);  // not ended by the time-out
        EXPECT_FALSE(cancelled.ok);
        EXPECT_EQ(cancelled.kind, EndKind::Cancelled);
        EXPECT_TRUE(recorder->cancelled());
        EXPECT_FALSE(recorder->busy());
        EXPECT_FALSE(link->exchangeRunning());
        EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        settle(50);  // a late answer has come

        socket->onSend = nullptr;
        socket->sends.clear();
        socket->answers.clear();
        answer({frame(header(0x04, 20)), frame(block(0, first)), frame(block(16, second))});
        const OperationOutcome again = copy(3, folder());
        EXPECT_TRUE(again.ok) << again.text.toStdString();
        EXPECT_EQ(readFile(QDir(folder()).filePath(QStringLiteral("File3.HEX"))), first + second);
        EXPECT_EQ(socket->sends, (QList<QByteArray>{request(13, 2, 3), request(0, 2, 3), request(0, 2, 3)}));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        QFile::remove(QDir(folder()).filePath(QStringLiteral("File3.HEX")));
    }
}

// A cancel that comes between two exchanges (the job's next request not yet out) ends the job
// at its next await as well.
TEST_F(RecorderFixture, CancelBetweenExchangesEndsTheCopy) {
    recorder->decompress = [] { return false; };
    answer({frame(header(0x04, 32)), frame(block(0, filled(0, 7))), frame(block(16, filled(0, 13)))});
    QObject::connect(recorder.get(), &Operation::progressChanged, recorder.get(), [this](int percent, int) {
        if (percent < 100) recorder->cancel();  // in the block's decoder: its exchange is ending
    });
    const OperationOutcome outcome = copy(3, folder());
    EXPECT_EQ(outcome.kind, EndKind::Cancelled);
    EXPECT_EQ(socket->sends.size(), 2);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A cancel after the last block, while the file is completed (the FLAC encoder catching up),
// ends the copy too: nothing is committed.
TEST_F(RecorderFixture, CancelWhileTheFileIsCompletedCommitsNothing) {
    struct Case {
        const char* name;
        bool decompress;
        bool flac;
    };
    for (const Case& c : {Case{"raw", false, false}, Case{"WAV", true, false}, Case{"FLAC", true, true}}) {
        SCOPED_TRACE(c.name);
        recorder->decompress = [c] { return c.decompress; };
        recorder->flac = [c] { return c.flac; };
        answer({frame(header(0x04, 32)), frame(block(0, filled(0, 7))), frame(block(16, filled(0, 13)))});
        int stored = 0;
        recorder->blockStored = [this, &stored](auto, auto) {
            if (++stored == 2) recorder->cancel();  // the last block, stored after the last exchange
        };
        const OperationOutcome outcome = copy(3, folder());
        recorder->blockStored = nullptr;
        EXPECT_EQ(stored, 2);
        EXPECT_EQ(outcome.kind, EndKind::Cancelled);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

}  // namespace
}  // namespace qal
