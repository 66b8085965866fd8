// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/reply_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qal {
namespace {

// Checks how a reply payload becomes calls on a sink, and how a version item is turned into text.
// The table test builds payloads from 32-bit words, runs them through dispatchReply with a
// RecordingSink and compares the sink's log, joined into one string, with the expected order of
// calls. The sink's two flags must be set before decoding, since the decoder asks for them through
// the sink itself. A second sink changes its routing between two items, and the last test calls
// versionText directly.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> bytes;
    // The low byte goes first whatever the host's byte order: 0x0312 becomes 12 03 00 00.
    for (auto v : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return bytes;
}

// Records what decoding does, as a log of short entries.
struct RecordingSink final : ReplySink {
    bool recorder = false;
    bool scan = false;
    bool active = true;
    int state = -1;
    std::string version = "(none)";
    std::vector<std::string> log;

    bool recorderRouting() override { return recorder; }
    bool scanActive() override { return scan; }
    void status(int value) override {
        state = value;
        log.push_back("state " + std::to_string(value));
    }
    void unlisted() override {
        active = false;
        log.push_back("inactive");
    }
    // The log notes just that a text arrived; its wording is checked in VersionText.Fields.
    void showVersionText(const std::string& text) override {
        version = text;
        log.push_back("version");
    }
    void item(ItemKind kind, ByteSpan p) override {
        switch (kind) {
        // The logged number is the size of the span handed over, which includes the code word:
        // {0x020D, 7, 6} gives "header 8" for the first two words and leaves 6 as the next item.
        case ItemKind::ScanReply: log.push_back("scan " + std::to_string(p.size())); break;
        case ItemKind::SlotRecord: log.push_back("slot " + std::to_string(p.size())); break;
        case ItemKind::RecordingListEntry: log.push_back("list " + std::to_string(p.size())); break;
        case ItemKind::RecordingFileHeader: log.push_back("header " + std::to_string(p.size())); break;
        case ItemKind::RecordingDataBlock: log.push_back("block " + std::to_string(p.size())); break;
        case ItemKind::GripMovement:
            // The value sits in the upper half of the first word, so 0x00100002 logs 16. A span
            // under four bytes logs 0 instead of being read past its end.
            log.push_back("grip " + std::to_string(p.size() >= 4 ? le::load32(p.data()) >> 16 : 0));
            break;
        case ItemKind::Count: break;
        }
    }
};

// An empty log gives an empty string, which is how a case states that nothing was reported.
std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const auto& entry : log) text += (text.empty() ? "" : ", ") + entry;
    return text;
}

struct Case {
    const char* name;
    bool recorder;
    bool scan;
    std::vector<std::uint8_t> payload;
    std::string expected;
};

// Zeros fill the payload up to the total, so one code word becomes an item of 32, 100 or 4100
// bytes.
std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::size_t total) {
    bytes.resize(total, 0);
    return bytes;
}

TEST(ReplyDispatch, Tables) {
    // On the general page 0x0155 counts as its low byte, 0x55 = 85. On the recorder page the same
    // word is unknown while plain 85 is passed over, so there the upper byte matters.
    const std::vector<Case> cases = {
        {"empty payload", false, false, {}, ""},
        {"three bytes", false, false, {0, 0, 0}, ""},
        {"three bytes after an item", false, false, {85, 0, 0, 0, 1, 2, 3}, "state 85"},
        {"general status codes", false, false, words({0, 85, 90}), "state 0, state 85, state 90"},
        {"0x0155 on a general page is 85", false, false, words({0x0155}), "state 85"},
        {"0x0155 on the recorder page is unknown", true, false, words({0x0155, 0}), "inactive"},
        {"85 on the recorder page has no effect", true, false, words({85, 0, 90}), ""},
        {"code 2 general: none", false, false, words({2, 0}), "state 0"},
        {"code 6 general is unknown", false, false, words({6, 0}), "inactive"},
        {"code 6 recorder", true, false, words({6}), "state 6"},
        {"grip on the recorder page", true, false, words({0x00100002}), "grip 16"},
        {"code 0 then version", false, false, words({0, 0x0312, 0x01190012}), "state 0, version"},
        {"version cut short is not decoded", false, false, words({0x0312}), ""},
        {"192 skips its word", false, false, words({192, 85, 90}), "state 90"},
        {"unknown code stops decoding", false, false, words({0x77, 0, 85}), "inactive"},
        {"code 18 on the recorder page is unknown", true, false, words({0x0312, 0x01190012}), "inactive"},
        {"slot record takes the rest", false, false, words({16, 85, 90}), "slot 12"},
        {"scan takes the whole payload", false, true, words({0, 85, 90}), "scan 12"},
        {"scan takes a short payload", false, true, {1, 2}, "scan 2"},
        {"recorder ignores the scan flag", true, true, words({6}), "state 6"},
        {"list entries", true, false, withTail(words({0x010D}), 32), "list 32"},
        {"file header then no data", true, false, words({0x020D, 7, 6}), "header 8, state 6"},
        {"data block whole", true, false, withTail(words({0x030D}), 4100), "block 4100"},
        {"data block cut short", true, false, withTail(words({0x030D}), 100), "block 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sink for each case keeps log entries and flags from carrying over.
        RecordingSink sink;
        sink.recorder = c.recorder;
        sink.scan = c.scan;
        dispatchReply(c.payload, sink);
        EXPECT_EQ(joined(sink.log), c.expected);
    }
}

TEST(ReplyDispatch, RoutingIsAskedForEachItem) {
    // The page can change while a frame is decoded (a nested message box); each item
    // follows the routing in force when it is reached.
    struct Switching final : ReplySink {
        int asked = 0;
        std::vector<int> states;
        // False for the first question, true afterwards: 85 is decoded as general and 6 as
        // recorder. Were the first answer kept, 6 would be an unknown code and its state would be
        // missing.
        bool recorderRouting() override { return ++asked > 1; }
        bool scanActive() override { return false; }
        void status(int v) override { states.push_back(v); }
        void unlisted() override {}
        void showVersionText(const std::string&) override {}
        void item(ItemKind, ByteSpan) override {}
    } sink;
    dispatchReply(words({85, 6}), sink);
    EXPECT_EQ(sink.asked, 2);
    EXPECT_EQ(sink.states, (std::vector<int>{85, 6}));
}

TEST(VersionText, Fields) {
    struct Row {
        std::uint32_t code;
        std::uint32_t data;
        std::string text;
    };
    // The second byte of the code gives the first number. The data's low half gives four hex
    // digits, its high half at least three: 0x0119 shows as 119, 0 as 000. A high half with its
    // top bit set is sign-extended, so 0x8000 shows as FFFF8000.
    const Row rows[] = {
        {0x0312, 0x01190012, "LAN V03; QAL0012 V119"},        {0x0312, 0x12340012, "LAN V03; QAL0012 V1234"},
        {0xFF12, 0x0000FFFF, "LAN VFF; QALFFFF V000"},        {0x0012, 0x8000ABCD, "LAN V00; QALABCD VFFFF8000"},
        {0xAB0312, 0xFFFF0001, "LAN V03; QAL0001 VFFFFFFFF"},
    };
    for (const auto& row : rows) EXPECT_EQ(versionText(row.code, row.data), row.text);

    const std::string text = versionText(0x0312, 0x01190012);
    // Asserted, because the indexing below needs all 21 characters.
    ASSERT_EQ(text.size(), 21u);
    EXPECT_EQ(text[6], '3');   // character 7
    EXPECT_EQ(text[20], '9');  // character 21
    // A fourth version digit makes the text one character longer.
    EXPECT_EQ(versionText(0x0312, 0x12340012).size(), 22u);
}

}  // namespace
}  // namespace qal
