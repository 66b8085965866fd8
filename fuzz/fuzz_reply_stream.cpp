// SPDX-License-Identifier: GPL-3.0-or-later
// Random byte streams from the device, cut at random read boundaries, through frame
// cutting and reply decoding in both routings. Each payload is copied into a buffer of its
// exact size first, so a read past it is caught by the address sanitizer.

#include "link/frame_assembler.h"
#include "link/reply_dispatch.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

struct TouchingSink final : qal::ReplySink {
    explicit TouchingSink(FuzzedDataProvider& choices) : m_choices(choices) {}
    bool recorderRouting() override { return m_choices.ConsumeBool(); }
    bool scanActive() override { return m_scan; }
    void status(int code) override { m_sum += static_cast<unsigned>(code); }
    void unlisted() override { m_active = false; }
    void showVersionText(const std::string& text) override { m_sum += text.size(); }
    void item(qal::ItemKind kind, qal::ByteSpan p) override {
        m_sum += static_cast<unsigned>(kind);
        touch(p);
    }

    void touch(qal::ByteSpan bytes) {
        for (auto b : bytes) m_sum += b;
    }

    FuzzedDataProvider& m_choices;
    bool m_scan = false;
    bool m_active = true;
    unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static qal::FrameAssembler assembler;  // 28 KiB: kept off the stack
    assembler.reset();
    TouchingSink sink(input);
    sink.m_scan = input.ConsumeBool();

    while (input.remaining_bytes() > 0 && sink.m_active) {
        const auto readSize = input.ConsumeIntegralInRange<int>(1, 64);
        const auto chunk =
            input.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(std::min(readSize, assembler.room())));
        if (chunk.empty()) break;
        std::memcpy(assembler.writePointer(), chunk.data(), chunk.size());
        assembler.commit(static_cast<int>(chunk.size()));
        for (;;) {
            const auto step = assembler.next();
            if (step == qal::FrameAssembler::Step::NeedMore) break;
            if (step == qal::FrameAssembler::Step::Broken) return 0;
            const auto payload = assembler.payload();
            const std::vector<std::uint8_t> exact(payload.begin(), payload.end());
            qal::dispatchReply(exact, sink);
            if (assembler.consume() || !sink.m_active) break;
        }
    }
    return 0;
}
