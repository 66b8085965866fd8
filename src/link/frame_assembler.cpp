// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/frame_assembler.h"

#include <algorithm>
#include <cstring>

namespace qal {

void FrameAssembler::commit(int count) noexcept {
    if (count <= 0) return;
    m_receivedLength = std::min(m_receivedLength + count, kFrameLimit);
}

void FrameAssembler::setHeld(int count) noexcept {
    m_receivedLength = std::clamp(count, 0, capacity());
    m_frameLength = 0;
}

FrameAssembler::Step FrameAssembler::next() noexcept {
    if (m_receivedLength < 2) return Step::NeedMore;
    if (m_frameLength == 0) m_frameLength = frameLengthField(m_buffer.data());
    if (m_frameLength > kFrameLimit || m_frameLength < kFrameHeadSize) return Step::Broken;
    if (m_receivedLength < m_frameLength) return Step::NeedMore;
    return Step::Frame;
}

std::span<const std::uint8_t> FrameAssembler::payload() const noexcept {
    if (m_frameLength < kFrameHeadSize || m_frameLength > m_receivedLength) return {};
    return {m_buffer.data() + kFrameHeadSize, static_cast<std::size_t>(m_frameLength - kFrameHeadSize)};
}

bool FrameAssembler::consume() noexcept {
    // A nested exchange (started while the frame was being decoded) may have reset the
    // state under us; then there is nothing left of this one.
    if (m_frameLength <= 0 || m_frameLength > m_receivedLength) {
        reset();
        return true;
    }
    m_receivedLength -= m_frameLength;
    if (m_receivedLength == 0) return true;
    std::memmove(m_buffer.data(), m_buffer.data() + m_frameLength, static_cast<std::size_t>(m_receivedLength));
    m_frameLength = 0;
    return false;
}

}  // namespace qal
