// SPDX-License-Identifier: GPL-3.0-or-later
// Random file names, extensions, sizes and device version texts through the checks Start
// makes before a firmware transfer, each outcome compared with the rule table read directly
// (firmware/firmware_rules.h), and the question answered both ways. A name that passes also
// builds its identification blocks.

#include "firmware/firmware_blocks.h"
#include "firmware/firmware_rules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qal::FirmwareTarget;
using qal::StartReason;
using qal::StartVerdict;

// The rule table, written out once more as plainly as it reads.
StartReason expectedReason(const qal::FirmwareStartInput& in) {
    // The order of the tests is part of the rule: the first one that fails gives the reason, even
    // when later ones would fail too.
    if (!in.m_fileChosen || !in.m_connected) return StartReason::NoConnectionOrFile;
    if (in.m_fileSizeBytes == 0) return StartReason::EmptyFile;
    // 4294967295 bytes still pass, the largest size a 32-bit field can hold.
    if (in.m_fileSizeBytes > 0xFFFFFFFFull) return StartReason::FileTooLarge;
    if (in.m_target == FirmwareTarget::None) return StartReason::NoTarget;
    const bool pocket = in.m_target == FirmwareTarget::PocketSoftware;
    const std::string ext(in.m_extension);
    // Only all-upper or all-lower case matches; ".Qsw" is refused.
    if (pocket ? (ext != ".QSW" && ext != ".qsw") : (ext != ".BIN" && ext != ".bin"))
        return StartReason::WrongExtension;
    if (in.m_bareName.size() < 10) return StartReason::NameTooShort;
    // Together with the name test above, this makes the indexes below valid: 9 in the name, 6 in
    // the version text and, for Pocket software, 20.
    if (in.m_versionText.size() < (pocket ? 21u : 7u)) return StartReason::VersionTextTooShort;
    // Compared as unsigned, so bytes from 0x80 up rank above the digits instead of turning
    // negative.
    const auto f = static_cast<unsigned char>(in.m_bareName[9]);
    const auto l = static_cast<unsigned char>(in.m_versionText[6]);
    // Here the name is compared with character 6. '1' against '2' is older and needs the
    // confirmation; equal characters pass.
    if (!pocket) return f < l && !in.m_olderVersionConfirmed ? StartReason::OlderVersion : StartReason::AllPassed;
    const auto s = static_cast<unsigned char>(in.m_versionText[20]);
    // Comes before the driver rules, so a confirmed start can still be refused: f = '8', s = '9',
    // l = '3' first asks, then gives OldFirmwareNewLanDriver.
    if (f < s && !in.m_olderVersionConfirmed) return StartReason::OlderVersion;
    // The pair splits at '9' for the file and between '2' and '3' for the driver: '8' with '2' and
    // '9' with '3' pass, the crossed pairs do not.
    if (f < '9' && l > '2') return StartReason::OldFirmwareNewLanDriver;
    if (f >= '9' && l < '3') return StartReason::NewFirmwareOldLanDriver;
    return StartReason::AllPassed;
}

void checkOutcome(const qal::FirmwareStartInput& in, const qal::FirmwareStartOutcome& out) {
    const StartReason reason = expectedReason(in);
    // The reason must match first; the switch then checks that verdict, text, box and target fit
    // that reason.
    if (out.m_reason != reason) std::abort();
    switch (out.m_verdict) {
    case StartVerdict::Go:
        if (reason != StartReason::AllPassed || out.m_target != in.m_target || !out.m_text.empty()) std::abort();
        break;
    case StartVerdict::Ask:
        if (reason != StartReason::OlderVersion || in.m_olderVersionConfirmed || out.m_text.empty() ||
            out.m_box != qal::MessageBoxKind::ConfirmationYesNo) {
            std::abort();
        }
        break;
    case StartVerdict::Refuse:
        // An older version is never a refusal, because it has to come as a question.
        if (reason == StartReason::AllPassed || reason == StartReason::OlderVersion || out.m_text.empty() ||
            out.m_box == qal::MessageBoxKind::None || out.m_target != FirmwareTarget::None) {
            std::abort();
        }
        break;
    case StartVerdict::EndSilently: std::abort();  // only an answer ends silently
    }
}

// Mostly characters around the digits the rules compare, sometimes anything.
std::string someText(FuzzedDataProvider& input, std::size_t max_length) {
    std::string text = input.ConsumeRandomLengthString(max_length);
    if (input.ConsumeBool()) {
        // The cast keeps the remainder from being negative, which would give characters below '0'.
        // 'a' is 97, and 97 % 23 = 5 gives '5'.
        for (auto& c : text) c = static_cast<char>('0' + static_cast<unsigned char>(c) % 23);  // '0'..'F'
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Besides the four accepted spellings, the list holds near misses: mixed case, a trailing
    // space, nothing and a lone dot.
    static const char* const kExtensions[] = {".QSW", ".qsw", ".BIN", ".bin", ".Qsw", ".QSW ", "", "."};
    qal::FirmwareStartInput in;
    in.m_target = static_cast<FirmwareTarget>(input.ConsumeIntegralInRange<int>(0, 2));
    // Only one value in eight means no file, and likewise no connection below, so many inputs get
    // past the first rule to the later ones.
    in.m_fileChosen = input.ConsumeIntegralInRange<int>(0, 7) != 0;
    in.m_connected = input.ConsumeIntegralInRange<int>(0, 7) != 0;
    // The full range reaches sizes above the 32-bit limit; the small one hits 0 often.
    in.m_fileSizeBytes = input.ConsumeBool() ? input.ConsumeIntegral<std::uint64_t>()
                                             : input.ConsumeIntegralInRange<std::uint64_t>(0, 2);
    in.m_olderVersionConfirmed = input.ConsumeBool();
    const std::string stem = someText(input, 24);
    std::string name = stem;
    if (input.ConsumeBool()) {
        name += kExtensions[input.ConsumeIntegralInRange<int>(0, 7)];
    } else {
        name += someText(input, 6);
    }
    // Read last, since one branch uses up all the input that remains.
    const std::string version = input.ConsumeBool() ? someText(input, 40) : input.ConsumeRemainingBytesAsString();
    in.m_bareName = name;
    in.m_extension = qal::fileExtension(name);
    in.m_versionText = version;

    // The extension is the name's tail from its last dot.
    if (!in.m_extension.empty() && (in.m_extension[0] != '.' || !name.ends_with(in.m_extension) ||
                                    in.m_extension.find('.', 1) != std::string_view::npos)) {
        std::abort();
    }

    const auto first = qal::checkFirmwareStart(in);
    checkOutcome(in, first);
    if (first.m_verdict == StartVerdict::Ask) {
        if (qal::answerFirmwareQuestion(in, false).m_verdict != StartVerdict::EndSilently) std::abort();
        // A yes must give the same outcome as a fresh check with the confirmation already set, so
        // the later rules still apply to it.
        const auto yes = qal::answerFirmwareQuestion(in, true);
        qal::FirmwareStartInput confirmed = in;
        confirmed.m_olderVersionConfirmed = true;
        checkOutcome(confirmed, yes);
        if (yes.m_verdict == StartVerdict::Ask) std::abort();
    }

    std::vector<std::uint8_t> block;
    // Counters 0 and 4 lie just outside the valid 1 to 3. Since `block` is reused, counter 4 also
    // shows that a refusal empties what counter 3 left in it.
    for (std::uint32_t counter = 0; counter <= 4; ++counter) {
        const bool built = qal::buildIdentificationBlock(counter, in.m_bareName, block);
        const bool expected = counter >= 1 && counter <= 3 && in.m_bareName.size() >= 10;
        if (built != expected || (!built && !block.empty())) std::abort();
    }
    std::vector<std::uint8_t> header;
    const bool headerBuilt = qal::buildFirmwareHeader(in.m_target, in.m_fileSizeBytes, header);
    // The header has fewer conditions than the start check: a size of 0 still builds one, and
    // name, extension and version play no part.
    if (headerBuilt != (in.m_target != FirmwareTarget::None && in.m_fileSizeBytes <= 0xFFFFFFFFull)) std::abort();
    if (headerBuilt && header.size() != qal::kFirmwareHeaderBytes) std::abort();
    return 0;
}
