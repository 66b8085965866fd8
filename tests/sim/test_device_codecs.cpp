// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's own codecs against the utility's, on seeded random inputs: what the
// device builds the utility must read as meant, and what the utility builds the device must
// take. The two sides share no code, so a misreading on either side fails here.

#include "device_firmware.h"
#include "device_recording.h"
#include "device_screen.h"
#include "device_test_screen.h"

#include "display/bitmap_codec.h"
#include "display/pixel_codec.h"
#include "display/scan_core.h"
#include "firmware/firmware_blocks.h"
#include "recorder/delta_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace qal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the simulated device's codecs in namespace sim against the utility's. Pixels, scan
// requests, recordings and firmware files go through one side's writer and the other side's
// reader, and the result is compared with the input or with a small model written out in the test.
// Fixed seeds make a failure repeat, and SCOPED_TRACE names the case it came from. Further tests
// feed input that has to be refused. The animated test screen is checked on its own, against the
// still one.
Bytes randomBytes(std::mt19937& rng, std::size_t size) {
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// ---- pixel bytes and screens ------------------------------------------------------------------

TEST(DeviceCodecs, PixelPackingMatchesTheColoursTheUtilityShows) {
    // A byte shown as a colour and packed again must return to itself, which also proves that no
    // two of the 256 bytes show the same colour.
    for (int byte = 0; byte < 256; ++byte) {
        const RgbColor shown = devicePixelToRgb(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(sim::packPixel(shown.m_red, shown.m_green, shown.m_blue), byte);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Most random colours are not exact device colours, so this compares how the two sides
        // round. Braced initialisation evaluates the three rng calls left to right, which keeps
        // the sequence repeatable.
        const RgbColor colour{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                              static_cast<std::uint8_t>(rng())};
        ASSERT_EQ(sim::packPixel(colour.m_red, colour.m_green, colour.m_blue), rgbToDevicePixel(colour))
            << int(colour.m_red) << ' ' << int(colour.m_green) << ' ' << int(colour.m_blue);
    }
}

TEST(DeviceCodecs, ScreenLoaderReadsTheBitmapsTheUtilityWrites) {
    std::mt19937 rng(3);
    // The sizes cover an exact fit, rows that need padding (BMP rows end on a multiple of 4 bytes,
    // so 3 pixels take 9 bytes plus 3), a picture one pixel larger than the screen both ways, and
    // smaller ones.
    const struct { std::size_t width, height; } sizes[] = {{800, 480}, {1, 1}, {3, 5}, {801, 481}, {640, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const Bytes devicePixels = randomBytes(rng, size.width * size.height);
        std::vector<std::uint32_t> picture(devicePixels.size());
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = devicePixelToRgb32(devicePixels[i]);
        const Bytes file = encodeBmp24({picture, size.width, size.height, size.width}, size.width, size.height);
        std::string error;
        const auto screen = sim::loadScreen(file, &error);
        ASSERT_TRUE(screen) << error;
        ASSERT_EQ(screen->size(), std::size_t{800} * 480);
        for (std::size_t y = 0; y < 480; ++y)
            for (std::size_t x = 0; x < 800; ++x) {
                // The picture sits at the top left. What lies beyond 800 x 480 is cut off, and
                // screen positions the picture does not reach read 0.
                const bool covered = x < size.width && y < size.height;
                ASSERT_EQ((*screen)[y * 800 + x], covered ? devicePixels[y * size.width + x] : 0) << x << ',' << y;
            }
    }
}

TEST(DeviceCodecs, ScreenLoaderRefusesWhatItCannotShow) {
    std::vector<std::uint32_t> picture(4 * 4, 0xFF336699u);
    const Bytes good = encodeBmp24({picture, 4, 4, 4}, 4, 4);
    // Returns a copy of the good file with one little-endian 16-bit value replaced. A BMP header
    // has its pixel offset at 10, width at 18, bits per pixel at 28 and compression at 30. All but
    // the bits per pixel are 32-bit fields, of which this changes the low half.
    auto withU16 = [&](std::size_t at, std::uint16_t v) {
        Bytes b = good;
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not a bitmap", Bytes(1000, 0x42)},
        {"8 bits per pixel", withU16(28, 8)},
        {"run-length compressed", withU16(30, 1)},
        {"no width", withU16(18, 0)},
        {"shorter than its rows", Bytes(good.begin(), good.end() - 1)},
        {"pixels past the end", withU16(10, 0xFFFF)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::loadScreen(c.file, &error)) << c.name;
        // A refusal has to come with a reason, so an empty error text fails too.
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Data of exactly one byte per screen pixel, 384000 in all, is taken as the screen itself
    // without a BMP header. The null error pointer is allowed here.
    const Bytes raw(800 * 480, 0x1C);
    EXPECT_EQ(sim::loadScreen(raw, nullptr), raw);
}

// ---- scan requests and columns ----------------------------------------------------------------

TEST(DeviceCodecs, ColumnsTheDeviceBuildsAreTheUtilitysColumns) {
    std::mt19937 rng(11);
    const Bytes screen = randomBytes(rng, 800 * 480);
    // The fixed areas include single pixels at two opposite corners, one running off the right and
    // bottom edges, one running off the bottom (200 + 387 = 587) and one of height 0.
    std::vector<ScanArea> areas{{0, 0, 800, 480}, {0, 0, 1, 1},       {5, 7, 2, 2}, {100, 200, 10, 387},
                                {799, 479, 1, 1}, {790, 470, 20, 20}, {0, 0, 3, 0}};
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(rng() % 800), y = static_cast<int>(rng() % 480);
        // Width is 1 to 800 - x and height 1 to 480 - y, so the random areas stay on the screen.
        areas.push_back({x, y, 1 + static_cast<int>(rng() % (800 - x)), 1 + static_cast<int>(rng() % (480 - y))});
    }
    for (const ScanArea& area : areas) {
        SCOPED_TRACE(std::to_string(area.m_x) + "," + std::to_string(area.m_y) + " " + std::to_string(area.m_width) +
                     " x " + std::to_string(area.m_height));
        // The utility's request, as the device reads it.
        const auto read = sim::readScanRequest(buildScanRequest(area));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->x, area.m_x);
        EXPECT_EQ(read->y, area.m_y);
        EXPECT_EQ(read->width, area.m_width);
        EXPECT_EQ(read->height, area.m_height);
        const std::size_t expected = expectedColumnLength(area.m_height);
        ASSERT_EQ(sim::columnPayloadBytes(area.m_height), expected);
        // The device's columns, as the utility reads them.
        for (int column : {0, area.m_width / 2, area.m_width - 1}) {
            // The column number counts from the area's left edge, not from the screen's, and comes
            // back as m_columnIndex.
            const Bytes payload = sim::columnPayload(screen, 800, 480, *read, static_cast<std::uint16_t>(column));
            if (expected == kScanStatusLength) continue;  // too low to tell from a status
            const ScanReplyOutcome outcome = DecodeScanReply(payload, expected, area);
            ASSERT_EQ(outcome.m_kind, ScanReplyKind::Column);
            EXPECT_EQ(outcome.m_columnIndex, column);
            // Completion is recognised by the column number: in an area 10 wide, column 9 ends the
            // scan. In one of width 1, column 0 does.
            EXPECT_EQ(outcome.m_scanComplete, column == area.m_width - 1);
            ASSERT_EQ(outcome.m_pixels.size(), static_cast<std::size_t>(area.m_height));
            for (int r = 0; r < area.m_height; ++r) {
                const int sx = area.m_x + column, sy = area.m_y + r;
                // In the area at 790,470, column 10 is screen x 800 and reads 0 throughout, while
                // column 0 holds pixels down to row 9 and 0 below.
                const std::uint8_t want = sx < 800 && sy < 480 ? screen[static_cast<std::size_t>(sy) * 800 + sx] : 0;
                ASSERT_EQ(outcome.m_pixels[static_cast<std::size_t>(r)], want) << "row " << r;
            }
        }
    }
    for (std::uint8_t status : {0, 1, 7, 255}) {
        // The expected column length of 484 differs from that of a status payload, so these
        // replies are read as statuses: 0 keeps the scan alive, the other values end it.
        const ScanReplyOutcome outcome = DecodeScanReply(sim::statusPayload(status), 484, ScanArea{});
        EXPECT_EQ(outcome.m_kind, status == 0 ? ScanReplyKind::KeepAlive : ScanReplyKind::EndStatus);
        EXPECT_EQ(outcome.m_status, status);
    }
    // A cancel request must not be taken for a scan of some area.
    EXPECT_FALSE(sim::readScanRequest(buildScanCancelRequest()));
}

// ---- recordings ---------------------------------------------------------------------------------

// What the utility's decoder should give for `samples` followed by `extra` held samples.
Bytes expectedPcm(const std::vector<std::int32_t>& samples, std::size_t extra, std::uint8_t format) {
    const std::size_t width = sampleBytes(format);
    Bytes pcm;
    // Appends the low bytes of a sample, least significant first. The cast to unsigned makes
    // negative values come out as their two's complement bytes.
    auto put = [&](std::int32_t s) {
        for (std::size_t i = 0; i < width; ++i)
            pcm.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(s) >> (8 * i)));
    };
    for (std::int32_t s : samples) put(s);
    // The held samples repeat the last frame, index size - 2 for an even i and size - 1 for an odd
    // one. With extra above 0, samples must therefore hold at least one frame.
    for (std::size_t i = 0; i < extra; ++i) put(samples[samples.size() - 2 + i % 2]);
    return pcm;
}

TEST(DeviceCodecs, RecordingsTheDeviceEncodesDecodeToTheirSamples) {
    std::mt19937 rng(23);
    enum class Signal { Small, Wide, Extremes, Steps };
    for (std::uint8_t format = 0; format < 8; ++format) {
        for (Signal signal : {Signal::Small, Signal::Wide, Signal::Extremes, Signal::Steps}) {
            for (std::size_t frames : {std::size_t{1}, std::size_t{27}, std::size_t{2000}, std::size_t{9000}}) {
                SCOPED_TRACE("format " + std::to_string(format) + ", signal " + std::to_string(int(signal)) + ", " +
                             std::to_string(frames) + " frames");
                // Rate code 0 carries 24-bit values with the low six bits clear, so its samples
                // have to be shaped before the encoder takes them.
                const bool narrow = rateCode(format) == 0;
                std::vector<std::int32_t> samples;
                for (std::size_t i = 0; i < frames * 2; ++i) {
                    std::int64_t v = 0;
                    switch (signal) {
                    case Signal::Small: v = static_cast<std::int64_t>(rng() % 200) - 100; break;
                    case Signal::Wide: v = static_cast<std::int32_t>(rng()); break;
                    case Signal::Extremes:
                        v = (rng() & 1) ? std::numeric_limits<std::int32_t>::max()
                                        : std::numeric_limits<std::int32_t>::min();
                        break;
                    // Both channels of a frame start from the same number 0 to 6, each shifted by
                    // its own random 0 to 30 bits. 6 << 30 does not fit 32 bits, which is why v
                    // has 64; the cast at push_back keeps the low 32.
                    case Signal::Steps: v = static_cast<std::int64_t>(i / 2 % 7) << (rng() % 31); break;
                    }
                    // Scaling by 64 clears the low six bits and the remainder brings the value
                    // into 24 bits: -100 becomes -6400, and INT32_MAX becomes 8388544.
                    if (narrow) v = std::clamp<std::int64_t>(v * 64 % (1 << 23), -(1 << 23), (1 << 23) - 1) & ~63;
                    samples.push_back(static_cast<std::int32_t>(v));
                }
                const auto encoded = sim::encodeRecording(samples, format);
                ASSERT_TRUE(encoded);
                ASSERT_EQ(encoded->blocks.size() % kDataBlockBytes, 0u);
                ASSERT_GE(encoded->samples, samples.size());
                Bytes pcm;
                for (std::size_t at = 0; at < encoded->blocks.size(); at += kDataBlockBytes) {
                    const auto block = std::span<const std::uint8_t>(encoded->blocks).subspan(at, kDataBlockBytes);
                    ASSERT_EQ(DecodeDataBlock(block, format, pcm).status, DecodeStatus::Ok);
                }
                // encoded->samples counts the held samples too, so the surplus over the input is
                // what expectedPcm has to append.
                ASSERT_EQ(pcm, expectedPcm(samples, encoded->samples - samples.size(), format));
                // No block more than the samples need.
                const std::size_t lastBlockStart = encoded->blocks.size() - kDataBlockBytes;
                // Decoding without the last block must fall short of the input, or that block was
                // superfluous. For a one-block recording this stays empty, which passes because
                // there is at least one frame.
                Bytes firstBlocks;
                for (std::size_t at = 0; at < lastBlockStart; at += kDataBlockBytes)
                    DecodeDataBlock(std::span<const std::uint8_t>(encoded->blocks).subspan(at, kDataBlockBytes), format,
                                    firstBlocks);
                EXPECT_LT(firstBlocks.size(), samples.size() * sampleBytes(format));
            }
        }
    }
}

TEST(DeviceCodecs, RecordingEncoderRefusesSamplesItCannotCarry) {
    // Three samples leave the second frame without its other channel.
    const std::vector<std::int32_t> odd{1, 2, 3};
    EXPECT_FALSE(sim::encodeRecording(odd, 0x05));
    // 65 has low bits set, which format 0x04 refuses and 0x05 carries.
    const std::vector<std::int32_t> notMultipleOf64{64, 65};
    EXPECT_FALSE(sim::encodeRecording(notMultipleOf64, 0x04));
    EXPECT_TRUE(sim::encodeRecording(notMultipleOf64, 0x05));
    // 1 << 23 is 8388608, one above the largest signed 24-bit value.
    const std::vector<std::int32_t> tooWide{1 << 23, 0};
    EXPECT_FALSE(sim::encodeRecording(tooWide, 0x00));
    // No samples make a valid recording of no blocks, which differs from a refusal.
    const auto none = sim::encodeRecording({}, 0x04);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->blocks.empty());
}

// ---- firmware updates ---------------------------------------------------------------------------

struct Update {
    FirmwareTarget target;
    std::size_t size;
};

// Builds the utility's side of an update. The check is an EXPECT because ASSERT leaves with a
// plain return, which a function with a return value does not allow.
FirmwareTransfer transferOf(const Bytes& file, FirmwareTarget target) {
    FirmwareTransfer transfer;
    EXPECT_EQ(buildFirmwareTransfer(target, file, "POCKET_119.QSW", transfer), FirmwareBuildResult::Ok);
    return transfer;
}

TEST(DeviceCodecs, TheDeviceRebuildsEveryFileTheUtilitySends) {
    std::mt19937 rng(31);
    std::vector<Update> updates;
    for (FirmwareTarget target : {FirmwareTarget::PocketSoftware, FirmwareTarget::LanDriver}) {
        // The sizes lie on and around 4 and 256, the file bytes in a pocket unit and in a full
        // data block. The longest ends 3 bytes into a unit.
        for (std::size_t size : {1, 2, 3, 4, 5, 255, 256, 257, 300, 302, 512, 16384 + 3})
            updates.push_back({target, size});
        for (int i = 0; i < 6; ++i) updates.push_back({target, 1 + rng() % 40000});
    }
    for (const Update& update : updates) {
        SCOPED_TRACE((update.target == FirmwareTarget::LanDriver ? "LAN driver, " : "Pocket software, ") +
                     std::to_string(update.size) + " bytes");
        const Bytes file = randomBytes(rng, update.size);
        const FirmwareTransfer transfer = transferOf(file, update.target);
        sim::UpdateReceiver device;
        // The header has to come first. Once it is taken, the receiver already knows the file's
        // size.
        ASSERT_EQ(device.header(transfer.m_header), sim::UpdateCheck::Taken);
        EXPECT_EQ(device.size(), update.size);
        for (std::size_t i = 0; i < transfer.m_blocks.size(); ++i) {
            const Bytes& block = transfer.m_blocks[i].m_bytes;
            // The receiver states the length it wants before it gets the block, and this must
            // match what the utility built. Complete may come on the last block and not earlier.
            ASSERT_EQ(device.nextBlockLength(), static_cast<int>(block.size())) << "block " << i;
            const bool last = i + 1 == transfer.m_blocks.size();
            ASSERT_EQ(device.block(block), last ? sim::UpdateCheck::Complete : sim::UpdateCheck::Taken)
                << "block " << i;
        }
        EXPECT_EQ(device.file(), file);
        if (update.target == FirmwareTarget::PocketSoftware) {
            // The name starts behind the first two identification bytes and comes without its
            // extension.
            const std::string name(device.identification().begin() + 2, device.identification().end());
            EXPECT_EQ(name, "POCKET_119");
        }
        EXPECT_EQ(device.block(transfer.m_blocks.back().m_bytes), sim::UpdateCheck::AlreadyComplete);
    }
}

TEST(DeviceCodecs, TheDeviceRefusesBlocksThatDoNotFit) {
    std::mt19937 rng(37);
    // 302 is 256 + 46, and 46 bytes at 4 to a unit make 11 full units and 2 bytes over.
    const Bytes file = randomBytes(rng, 302);  // a full and a last data block, 2 file bytes in its 12th unit
    const FirmwareTransfer pocket = transferOf(file, FirmwareTarget::PocketSoftware);
    const FirmwareTransfer lan = transferOf(file, FirmwareTarget::LanDriver);
    struct Case {
        const char* name;
        const FirmwareTransfer* transfer;
        std::size_t block;  // the block changed
        std::function<void(Bytes&)> change;
        sim::UpdateCheck expected;
    };
    // A pocket unit is a sequence byte and four data bytes, so unit n starts at 5 * n, and 5 * 11
    // + 4 is the last byte of the 12th unit, behind the file's end. Block 0 is the identification,
    // 3 the full data block and 4 the last one.
    const Case cases[] = {
        {"identification sequence byte", &pocket, 0, [](Bytes& b) { b[0] ^= 0x01; }, sim::UpdateCheck::WrongSequence},
        {"identification bytes 1-2", &pocket, 0, [](Bytes& b) { b[2] = 1; }, sim::UpdateCheck::BadIdentification},
        {"a unit's sequence byte", &pocket, 3, [](Bytes& b) { b[5 * 40] ^= 0x40; }, sim::UpdateCheck::WrongSequence},
        {"fill unit not 0xFF", &pocket, 4, [](Bytes& b) { b[5 * 20 + 3] = 0; }, sim::UpdateCheck::BadFill},
        {"behind the file's end in its unit", &pocket, 4, [](Bytes& b) { b[5 * 11 + 4] = 0; },
         sim::UpdateCheck::BadFill},
        {"a block too short", &pocket, 3, [](Bytes& b) { b.pop_back(); }, sim::UpdateCheck::WrongLength},
        {"LAN sequence byte", &lan, 1, [](Bytes& b) { b[0] = 0x81; }, sim::UpdateCheck::WrongSequence},
        {"LAN fill", &lan, 1, [](Bytes& b) { b[200] = 0x00; }, sim::UpdateCheck::BadFill},
        {"LAN block too long", &lan, 0, [](Bytes& b) { b.push_back(0xFF); }, sim::UpdateCheck::WrongLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::UpdateReceiver device;
        ASSERT_EQ(device.header(c.transfer->m_header), sim::UpdateCheck::Taken);
        // The blocks before the changed one go in as built, so the receiver is waiting for exactly
        // that block.
        for (std::size_t i = 0; i < c.block; ++i)
            ASSERT_EQ(device.block(c.transfer->m_blocks[i].m_bytes), sim::UpdateCheck::Taken);
        Bytes changed = c.transfer->m_blocks[c.block].m_bytes;
        c.change(changed);
        // A refused block must neither add to the file nor move the receiver on, or the correct
        // block could not follow it. That one may be answered Taken or Complete, so the last check
        // just excludes the refusal.
        const std::size_t before = device.file().size();
        EXPECT_EQ(device.block(changed), c.expected);
        EXPECT_EQ(device.file().size(), before);  // nothing taken
        // The block as sent is still taken.
        EXPECT_NE(device.block(c.transfer->m_blocks[c.block].m_bytes), c.expected);
    }
    sim::UpdateReceiver device;
    EXPECT_EQ(device.block(pocket.m_blocks[0].m_bytes), sim::UpdateCheck::NoHeader);
    // The bad headers have a zero second byte, a first byte of 7, and four bytes instead of five.
    const Bytes badHeaders[] = {{12, 0, 0, 0, 0}, {7, 1, 0, 0, 0}, {12, 1, 0, 0}};
    for (const Bytes& header : badHeaders) EXPECT_EQ(device.header(header), sim::UpdateCheck::BadHeader);
    EXPECT_FALSE(device.running());
}

// The bar is 40 pixels wide and moves 16 per step, so step s starts at 16 * s. At step 49 it would
// end at 823 and wraps: it covers 784 to 799 and 0 to 23, which makes 24 the first untouched
// column.
TEST(DeviceCodecs, AnimatedScreenMovesABarOverTheScreen) {
    const std::vector<std::uint8_t> still = sim::makeTestScreen();
    const auto at = [](const std::vector<std::uint8_t>& screen, int x, int y) {
        return screen[static_cast<std::size_t>(y) * sim::kScreenWidth + static_cast<std::size_t>(x)];
    };
    const std::vector<std::uint8_t> step0 = sim::animatedScreen(still, 0);
    const std::vector<std::uint8_t> step1 = sim::animatedScreen(still, 1);
    ASSERT_EQ(step0.size(), still.size());
    EXPECT_NE(step0, step1);
    // Step 1: the bar covers x 16..55 on every row, the rest is the screen.
    for (int y : {0, 239, 479}) {
        // 15 and 56 are the pixels just outside the bar, 16 and 55 the outermost inside, so a
        // shift by one pixel fails.
        for (int x : {0, 15, 56, 799}) EXPECT_EQ(at(step1, x, y), at(still, x, y)) << x << ',' << y;
        for (int x : {16, 55}) EXPECT_NE(at(step1, x, y), at(still, x, y)) << x << ',' << y;
    }
    // Near the right edge the bar wraps round to the left.
    const std::vector<std::uint8_t> wrapped = sim::animatedScreen(still, 49);  // x 784..823
    EXPECT_NE(at(wrapped, 799, 10), at(still, 799, 10));
    EXPECT_NE(at(wrapped, 23, 10), at(still, 23, 10));
    EXPECT_EQ(at(wrapped, 24, 10), at(still, 24, 10));
}

}  // namespace
}  // namespace qal
