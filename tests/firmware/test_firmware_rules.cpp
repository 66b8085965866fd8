// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/firmware_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qal {
namespace {

// "LAN V0<L>; QAL0012 V11<S>": character 7 is L, character 21 is S.
std::string versionText(char l, char s) { return std::string("LAN V0") + l + "; QAL0012 V11" + s; }

// "POCKET_11<F>" + extension: character 10 is F.
std::string bareName(char f, const std::string& extension) { return std::string("POCKET_11") + f + extension; }

// One row of the table: first what goes into checkFirmwareStart, then, from the verdict on, the
// four results expected back. The helper functions below fill in rows that differ in a few
// characters only; rows about preconditions and lengths are written out in full.
struct RuleCase {
    const char* what;
    FirmwareTarget target;
    bool file_chosen;
    bool connected;
    std::string name;
    std::string extension;
    // Held in 64 bits so that a row can carry 0x100000000, one more than the largest size that is
    // accepted.
    std::uint64_t size_bytes;
    std::string version;
    // True stands for a Yes already given to the question about an older version. It skips that
    // question and no other rule.
    bool confirmed;
    StartVerdict verdict;
    StartReason reason;
    MessageBoxKind box;
    // Empty together with kNoBox in the rows that pass, since a start that goes ahead shows
    // nothing.
    std::string_view text;
};

constexpr auto kPocket = FirmwareTarget::PocketSoftware;
constexpr auto kLan = FirmwareTarget::LanDriver;
// The three kinds of box follow the kind of rule. Preconditions, extensions and texts that are too
// short use the information box, the two compatibility refusals a confirmation with OK only, and
// an older version the Yes/No question.
constexpr auto kInfo = MessageBoxKind::InformationOk;
constexpr auto kOkOnly = MessageBoxKind::ConfirmationOkOnly;
constexpr auto kYesNo = MessageBoxKind::ConfirmationYesNo;
constexpr auto kNoBox = MessageBoxKind::None;

// Builds a row in which connection, file, size and extension are all in order, so that the three
// characters alone decide. With '8', '2', '9' the file is POCKET_118.QSW and the device reports
// "LAN V02; QAL0012 V119": 8 is below 9, so the expected verdict is a question. The characters are
// compared by their unsigned code: 'A' lies above '9', and '\xE4' is 228 and counts as newer,
// while as a signed value it would be -28 and count as older.
RuleCase pocketCase(const char* what, char f, char l, char s, StartVerdict verdict, StartReason reason,
                    MessageBoxKind box, std::string_view text, bool confirmed = false) {
    return {what,    kPocket, true, true, bareName(f, ".QSW"), ".QSW", 302, versionText(l, s), confirmed,
            verdict, reason,  box,  text};
}

// The LAN driver is compared with L, character 7 of the version text, so S is fixed at '9' and has
// no influence. F '2' against L '3' asks; F '9' against L '2' passes, although the same pair is
// refused for the Pocket software. The name still begins with POCKET_11, which shows that only the
// character's position counts.
RuleCase lanCase(const char* what, char f, char l, StartVerdict verdict, StartReason reason, MessageBoxKind box,
                 std::string_view text, bool confirmed = false) {
    return {what,    kLan,   true, true, bareName(f, ".BIN"), ".BIN", 257, versionText(l, '9'), confirmed,
            verdict, reason, box,  text};
}

// F, L and S are 9, 3 and 9, which pass every later rule for either target, so only the extension
// can cause a refusal. The expected results follow from the flag: the LAN target with ".Bin" and
// false expects Refuse, WrongExtension, the information box and the *.BIN text.
RuleCase extensionCase(const char* what, FirmwareTarget target, const std::string& extension, bool passes) {
    // Needed for a refusal only, to choose which of the two extension texts is expected.
    const bool pocket = target == kPocket;
    return {what,
            target,
            true,
            true,
            bareName('9', extension),
            extension,
            302,
            versionText('3', '9'),
            false,
            passes ? StartVerdict::Go : StartVerdict::Refuse,
            passes ? StartReason::AllPassed : StartReason::WrongExtension,
            passes ? kNoBox : kInfo,
            passes ? std::string_view{} : (pocket ? kNoQswFileText : kNoBinFileText)};
}

// Checks each rule on its own and, with rows that break two rules, which one is reported. Without
// connection and target the connection is named; "P.Qsw" is refused for its extension, not for its
// length. A new rule put in the wrong place would change these rows.
TEST(FirmwareRules, TableOfCases) {
    using V = StartVerdict;
    using R = StartReason;
    // "LAN V03; QAL0012 V119" and, below, "POCKET_119.QSW" pass together for the Pocket software.
    // A precondition row based on them can fail only through the input it changes.
    const std::string good_version = versionText('3', '9');
    const std::string good_name = bareName('9', ".QSW");
    // The limits are tested on both sides. A size of 0xFFFFFFFF passes and 0x100000000 does not. A
    // name needs 10 characters with its extension counted: "POC19.QSW" has 9 and is refused, while
    // "POC119.QSW" has 10, its tenth being the W, which sorts above '9' and so passes as newer.
    // The version text must reach character 21 for the Pocket software but only character 7 for
    // the LAN driver, and further characters do no harm.
    const std::vector<RuleCase> cases = {
        // Preconditions, in their order.
        {"no file chosen", kPocket, false, true, good_name, ".QSW", 302, good_version, false, V::Refuse,
         R::NoConnectionOrFile, kInfo, kNoConnectionOrFileText},
        {"no connection", kPocket, true, false, good_name, ".QSW", 302, good_version, false, V::Refuse,
         R::NoConnectionOrFile, kInfo, kNoConnectionOrFileText},
        {"no connection beats no target", FirmwareTarget::None, true, false, good_name, ".QSW", 302, good_version,
         false, V::Refuse, R::NoConnectionOrFile, kInfo, kNoConnectionOrFileText},
        {"empty file", kPocket, true, true, good_name, ".QSW", 0, good_version, false, V::Refuse, R::EmptyFile, kInfo,
         kEmptyFileText},
        {"file above 32 bits", kLan, true, true, bareName('9', ".BIN"), ".BIN", 0x100000000ull, good_version, false,
         V::Refuse, R::FileTooLarge, kInfo, kFileTooLargeText},
        {"largest file",
         kLan,
         true,
         true,
         bareName('9', ".BIN"),
         ".BIN",
         0xFFFFFFFFull,
         good_version,
         false,
         V::Go,
         R::AllPassed,
         kNoBox,
         {}},
        {"no target", FirmwareTarget::None, true, true, good_name, ".QSW", 302, good_version, false, V::Refuse,
         R::NoTarget, kInfo, kNoTargetText},

        // Extensions: exact letter case.
        extensionCase("pocket .QSW", kPocket, ".QSW", true),
        extensionCase("pocket .qsw", kPocket, ".qsw", true),
        extensionCase("pocket .Qsw", kPocket, ".Qsw", false),
        extensionCase("pocket .qsW", kPocket, ".qsW", false),
        extensionCase("pocket .BIN", kPocket, ".BIN", false),
        extensionCase("pocket no extension", kPocket, "", false),
        extensionCase("pocket .QSWX", kPocket, ".QSWX", false),
        extensionCase("lan .BIN", kLan, ".BIN", true),
        extensionCase("lan .bin", kLan, ".bin", true),
        extensionCase("lan .Bin", kLan, ".Bin", false),
        extensionCase("lan .QSW", kLan, ".QSW", false),
        extensionCase("lan no extension", kLan, "", false),

        // Pocket software: F against S.
        pocketCase("F equal to S", '9', '3', '9', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("F above S", '9', '3', '8', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("F below S asks", '8', '2', '9', V::Ask, R::OlderVersion, kYesNo, kOlderFirmwareQuestion),
        pocketCase("F below S, Yes given, compatible", '8', '2', '9', V::Go, R::AllPassed, kNoBox, {}, true),
        pocketCase("F below S, Yes given, then Vxx9 refusal", '8', '3', '9', V::Refuse, R::OldFirmwareNewLanDriver,
                   kOkOnly, kOldFirmwareNewLanDriverText, true),
        pocketCase("letter F above digit S", 'A', '3', '9', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("digit F below letter S asks", '9', '3', 'A', V::Ask, R::OlderVersion, kYesNo,
                   kOlderFirmwareQuestion),
        pocketCase("8-bit F compares unsigned, above S", '\xE4', '3', '9', V::Go, R::AllPassed, kNoBox, {}),

        // Pocket software: F and L thresholds.
        pocketCase("F 8, L 3: Vxx9", '8', '3', '8', V::Refuse, R::OldFirmwareNewLanDriver, kOkOnly,
                   kOldFirmwareNewLanDriverText),
        pocketCase("F 9, L 2: V03", '9', '2', '9', V::Refuse, R::NewFirmwareOldLanDriver, kOkOnly,
                   kNewFirmwareOldLanDriverText),
        pocketCase("F 9, L 3 passes", '9', '3', '9', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("F 8, L 2 passes", '8', '2', '8', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("F 0, L 0 passes", '0', '0', '0', V::Go, R::AllPassed, kNoBox, {}),
        pocketCase("F A, L 2: V03", 'A', '2', '9', V::Refuse, R::NewFirmwareOldLanDriver, kOkOnly,
                   kNewFirmwareOldLanDriverText),
        pocketCase("F 8, L F: Vxx9", '8', 'F', '8', V::Refuse, R::OldFirmwareNewLanDriver, kOkOnly,
                   kOldFirmwareNewLanDriverText),

        // LAN driver: F against L, no compatibility rule.
        lanCase("F equal to L", '3', '3', V::Go, R::AllPassed, kNoBox, {}),
        lanCase("F above L", '4', '3', V::Go, R::AllPassed, kNoBox, {}),
        lanCase("F below L asks", '2', '3', V::Ask, R::OlderVersion, kYesNo, kOlderLanDriverQuestion),
        lanCase("F below L, Yes given", '2', '3', V::Go, R::AllPassed, kNoBox, {}, true),
        lanCase("F 9 with L 2: no compatibility rule", '9', '2', V::Go, R::AllPassed, kNoBox, {}),

        // Short name and short version text: refused, never read past the end.
        {"pocket name of 9 characters", kPocket, true, true, "POC19.QSW", ".QSW", 302, good_version, false, V::Refuse,
         R::NameTooShort, kInfo, kNameTooShortText},
        {"pocket name of 10 characters",
         kPocket,
         true,
         true,
         "POC119.QSW",
         ".QSW",
         302,
         good_version,
         false,
         V::Go,
         R::AllPassed,
         kNoBox,
         {}},
        {"pocket short name, wrong extension first", kPocket, true, true, "P.Qsw", ".Qsw", 302, good_version, false,
         V::Refuse, R::WrongExtension, kInfo, kNoQswFileText},
        {"lan short name", kLan, true, true, "L03.BIN", ".BIN", 257, good_version, false, V::Refuse, R::NameTooShort,
         kInfo, kNameTooShortText},
        {"pocket empty version text", kPocket, true, true, good_name, ".QSW", 302, "", false, V::Refuse,
         R::VersionTextTooShort, kInfo, kVersionTextTooShortText},
        {"pocket version text of 20 characters", kPocket, true, true, good_name, ".QSW", 302,
         good_version.substr(0, 20), false, V::Refuse, R::VersionTextTooShort, kInfo, kVersionTextTooShortText},
        {"pocket version text of 22 characters",
         kPocket,
         true,
         true,
         good_name,
         ".QSW",
         302,
         "LAN V03; QAL0012 V1190",
         false,
         V::Go,
         R::AllPassed,
         kNoBox,
         {}},
        {"lan empty version text", kLan, true, true, bareName('3', ".BIN"), ".BIN", 257, "", false, V::Refuse,
         R::VersionTextTooShort, kInfo, kVersionTextTooShortText},
        {"lan version text of 6 characters", kLan, true, true, bareName('3', ".BIN"), ".BIN", 257, "LAN V0", false,
         V::Refuse, R::VersionTextTooShort, kInfo, kVersionTextTooShortText},
        {"lan version text of 7 characters",
         kLan,
         true,
         true,
         bareName('3', ".BIN"),
         ".BIN",
         257,
         "LAN V03",
         false,
         V::Go,
         R::AllPassed,
         kNoBox,
         {}},
    };

    for (const auto& c : cases) {
        // The row's description goes into every failure message, since all rows share the checks
        // below.
        SCOPED_TRACE(c.what);
        // Takes over the inputs only. The expected values stay in the row and are compared one by
        // one, so a failure shows which of the results differs.
        const FirmwareStartInput input{.m_target = c.target,
                                       .m_fileChosen = c.file_chosen,
                                       .m_connected = c.connected,
                                       .m_bareName = c.name,
                                       .m_extension = c.extension,
                                       .m_fileSizeBytes = c.size_bytes,
                                       .m_versionText = c.version,
                                       .m_olderVersionConfirmed = c.confirmed};
        const auto outcome = checkFirmwareStart(input);
        EXPECT_EQ(outcome.m_verdict, c.verdict);
        EXPECT_EQ(outcome.m_reason, c.reason);
        EXPECT_EQ(outcome.m_box, c.box);
        EXPECT_EQ(outcome.m_text, c.text);
        // The outcome names a target only when the start may go ahead. After a question or a
        // refusal it is None, so a caller cannot take a target from it by mistake.
        EXPECT_EQ(outcome.m_target, c.verdict == V::Go ? c.target : FirmwareTarget::None);
    }
}

// The table compares each message with the very constant it comes from, so a changed wording would
// pass there. This test pins the texts themselves, including spelling and spacing.
TEST(FirmwareRules, ExactTexts) {
    // Two blanks after "No" in both extension refusals.
    EXPECT_EQ(kNoQswFileText, "No  *.QSW File!");
    EXPECT_EQ(kNoBinFileText, "No  *.BIN File!");
    EXPECT_EQ(kOlderFirmwareQuestion,
              "File contains older firmware than installed, do you really want to install the "
              "old version (could drive the Pocket unaccessible)?");
    EXPECT_EQ(kOlderLanDriverQuestion,
              "File contains older LAN driver than installed, do you really want to install the "
              "old version (could drive the Pocket unaccessible)?");
    EXPECT_EQ(kOldFirmwareNewLanDriverText,
              "File contains old firmware not compatible to newer LAN driver, please install "
              "firmware Vxx9 or higher!");
    EXPECT_EQ(kNewFirmwareOldLanDriverText,
              "Firmware is not compatible to old LAN driver, please install LAN driver V03 or "
              "higher first!");
}

// Supplies a start that always raises the question: POCKET_118.QSW against a device with V119. The
// LAN digit then decides what a Yes leads to: with '2' the file may go, with '3' it is refused.
class FirmwareQuestion : public ::testing::Test {
protected:
    std::string m_name = bareName('8', ".QSW");
    std::string m_version;
    // Each call overwrites m_version, so finish with one input before the next is requested. The
    // confirmation flag stays false, because the answer is passed separately to
    // answerFirmwareQuestion.
    FirmwareStartInput input(char l) {
        m_version = versionText(l, '9');
        return FirmwareStartInput{.m_target = kPocket,
                                  .m_fileChosen = true,
                                  .m_connected = true,
                                  .m_bareName = m_name,
                                  .m_extension = ".QSW",
                                  .m_fileSizeBytes = 302,
                                  .m_versionText = m_version,
                                  .m_olderVersionConfirmed = false};
    }
};

// Goes through both answers for the same input and then repeats the Yes with a newer LAN driver.
TEST_F(FirmwareQuestion, NoEndsSilentlyYesRunsTheRemainingRules) {
    const auto asked = input('2');
    // An answer has meaning only after a question, so the test stops here if none is asked.
    ASSERT_EQ(checkFirmwareStart(asked).m_verdict, StartVerdict::Ask);

    // A No ends the start without a box or a text, and a reason of its own sets it apart from a
    // refusal.
    const auto no = answerFirmwareQuestion(asked, false);
    EXPECT_EQ(no.m_verdict, StartVerdict::EndSilently);
    EXPECT_EQ(no.m_reason, StartReason::AnsweredNo);
    EXPECT_EQ(no.m_box, MessageBoxKind::None);
    EXPECT_TRUE(no.m_text.empty());

    // A Yes does not grant the start by itself; the rules after the question are run. With F 8 and
    // L 2 neither compatibility rule applies, so the verdict is Go and the target is filled in.
    const auto yes = answerFirmwareQuestion(asked, true);
    EXPECT_EQ(yes.m_verdict, StartVerdict::Go);
    EXPECT_EQ(yes.m_target, kPocket);

    // After Yes the compatibility rules still apply.
    const auto yes_refused = answerFirmwareQuestion(input('3'), true);
    // With L 3 the file would need at least a 9, and it has an 8. The Yes therefore ends in the
    // same refusal as for a file that raised no question.
    EXPECT_EQ(yes_refused.m_verdict, StartVerdict::Refuse);
    EXPECT_EQ(yes_refused.m_reason, StartReason::OldFirmwareNewLanDriver);
    EXPECT_EQ(yes_refused.m_box, MessageBoxKind::ConfirmationOkOnly);
}

// The extension starts at the last dot and includes it, which is why the extensions in the table
// carry a dot. "a.b.bin" gives ".bin", a dot at the very end gives just ".", and a name without a
// dot, or an empty one, gives an empty string, which the extension rule then refuses.
TEST(FirmwareRules, FileExtension) {
    EXPECT_EQ(fileExtension("POCKET_119.QSW"), ".QSW");
    EXPECT_EQ(fileExtension("a.b.bin"), ".bin");
    EXPECT_EQ(fileExtension("NOEXTENSION"), "");
    EXPECT_EQ(fileExtension("trailing."), ".");
    EXPECT_EQ(fileExtension(""), "");
}

}  // namespace
}  // namespace qal
