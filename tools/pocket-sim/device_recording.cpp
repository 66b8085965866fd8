// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_recording.h"

#include "device_bytes.h"

namespace qal::sim {

namespace {

// Turns samples into blocks of variable-length differences. encodeRecording checks and scales the
// input, then opens a BitWriter on each sub-block and lets putValue write one difference at a
// time, channels in turn. Accumulators restart with each sub-block, while the input position and
// the held values carry on across them.
constexpr std::size_t kSmallSubBlockBytes = 256;
// 1 sign bit, 5 length bits and up to 31 magnitude bits make 37 per value.
constexpr unsigned kPairBits = 74;  // two values of the longest form

// Writes bits into one sub-block, most significant first within each 32-bit word.
class BitWriter {
public:
    explicit BitWriter(std::span<std::uint8_t> subBlock) : m_out(subBlock) {}

    std::size_t bitsLeft() const { return m_out.size() * 8 - m_used; }

    void put(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            const std::size_t word = m_used / 32;
            const unsigned bit = 31 - static_cast<unsigned>(m_used % 32);
            // Bits are only ever set, so the sub-block must start zeroed. The first bit is bit 31
            // of the word, the top bit of byte 3.
            if ((value >> i) & 1u) m_out[word * 4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            ++m_used;
        }
    }

private:
    std::span<std::uint8_t> m_out;
    std::size_t m_used = 0;
};

// The fewest magnitude bits n with -2^n <= d < 2^n.
unsigned magnitudeBits(std::int32_t d) {
    // ~d maps -4 to 3, so -4 needs 2 bits and -5 needs 3; the lowest int becomes 2^31 - 1 and
    // needs 31.
    const auto v = static_cast<std::uint32_t>(d < 0 ? ~d : d);
    unsigned n = 0;
    while (n < 31 && (v >> n) != 0) ++n;
    return n;
}

void putValue(BitWriter& out, std::int32_t d) {
    const unsigned n = magnitudeBits(d);
    out.put(d < 0 ? 1u : 0u, 1);
    out.put(31 - n, 5);
    // For a negative d the low n bits equal d + 2^n: -3 has n = 2 and is written as 1, 11101, 01.
    out.put(static_cast<std::uint32_t>(d) & ((1u << n) - 1u), n);
}

}  // namespace

std::optional<EncodedRecording> encodeRecording(std::span<const std::int32_t> samples, std::uint8_t format) {
    if (samples.size() % 2 != 0) return std::nullopt;
    const bool narrow = recordingSampleBytes(format) == 3;
    std::vector<std::int32_t> values(samples.begin(), samples.end());
    if (narrow) {
        for (std::int32_t& v : values) {
            if (v < -(1 << 23) || v >= (1 << 23) || (v & 63) != 0) return std::nullopt;
            v >>= 6;  // the accumulator holds the sample's bits 6-23
        }
    }
    EncodedRecording out;
    const std::size_t subBlockBytes = (format & kLayoutBit) ? kSmallSubBlockBytes : kBlockBytes;
    std::size_t next = 0;
    std::int32_t held[2] = {0, 0};
    while (next < values.size()) {
        const std::size_t start = out.blocks.size();
        // Zeroed, as BitWriter needs; bits after the last pair stay 0.
        out.blocks.resize(start + kBlockBytes, 0);
        for (std::size_t sub = 0; sub < kBlockBytes; sub += subBlockBytes) {
            BitWriter bits(std::span<std::uint8_t>(out.blocks).subspan(start + sub, subBlockBytes));
            std::uint32_t accumulator[2] = {0, 0};
            while (bits.bitsLeft() >= kPairBits) {
                for (int channel = 0; channel < 2; ++channel) {
                    // Once the input ends, a repeated value costs 6 bits, except at the start of a
                    // sub-block, where the accumulator is 0 and the value is written in full.
                    if (next < values.size()) held[channel] = values[next++];
                    const auto target = static_cast<std::uint32_t>(held[channel]);
                    // Unsigned, so a large jump wraps instead of overflowing: from 0x7FFFFFFF to
                    // 0x80000000 is a difference of 1.
                    putValue(bits, static_cast<std::int32_t>(target - accumulator[channel]));
                    accumulator[channel] = target;
                    ++out.samples;
                }
            }
        }
    }
    return out;
}

}  // namespace qal::sim
