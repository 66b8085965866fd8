// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/firmware_rules.h"

namespace qal {

namespace {

// Decides whether a chosen firmware file may be sent to the device, from the facts in
// FirmwareStartInput alone; nothing is shown or transferred here. checkFirmwareStart tests
// connection, file and size, then hands over to the check for the chosen target, which compares
// version digits. Results are built by refuse, ask and go, whose texts are views of constants in
// the header, so they outlive the call. No state is kept between calls: after an Ask, the caller
// passes the same input to answerFirmwareQuestion, which runs everything again.
FirmwareStartOutcome refuse(StartReason reason, std::string_view text,
                            MessageBoxKind box = MessageBoxKind::InformationOk) {
    return FirmwareStartOutcome{.m_verdict = StartVerdict::Refuse,
                                .m_reason = reason,
                                .m_box = box,
                                .m_text = text,
                                .m_target = FirmwareTarget::None};
}

FirmwareStartOutcome ask(std::string_view question) {
    return FirmwareStartOutcome{.m_verdict = StartVerdict::Ask,
                                .m_reason = StartReason::OlderVersion,
                                .m_box = MessageBoxKind::ConfirmationYesNo,
                                .m_text = question,
                                .m_target = FirmwareTarget::None};
}

FirmwareStartOutcome go(FirmwareTarget target) {
    return FirmwareStartOutcome{.m_verdict = StartVerdict::Go,
                                .m_reason = StartReason::AllPassed,
                                .m_box = MessageBoxKind::None,
                                .m_text = {},
                                .m_target = target};
}

// Character at a 1-based position as its 8-bit code; the caller has checked
// the length.
unsigned charAt(std::string_view text, std::size_t position) { return static_cast<unsigned char>(text[position - 1]); }

// Reads F, S/L only after the lengths are known to suffice.
FirmwareStartOutcome checkPocketSoftware(const FirmwareStartInput& input) {
    if (input.m_extension != ".QSW" && input.m_extension != ".qsw") {
        return refuse(StartReason::WrongExtension, kNoQswFileText);
    }
    // Must come before charAt, which indexes without a bounds check: position 10 reads index 9, so
    // a 9-character name would be read past its end.
    if (input.m_bareName.size() < kFileVersionDigitPosition) {
        return refuse(StartReason::NameTooShort, kNameTooShortText);
    }
    // Length 21 also covers the LAN digit at position 7, so one test guards both reads below.
    if (input.m_versionText.size() < kPocketDigitPosition) {
        return refuse(StartReason::VersionTextTooShort, kVersionTextTooShortText);
    }
    const unsigned f = charAt(input.m_bareName, kFileVersionDigitPosition);
    const unsigned s = charAt(input.m_versionText, kPocketDigitPosition);
    const unsigned l = charAt(input.m_versionText, kLanDigitPosition);
    // Codes are compared, not numbers: F = '9' against S = 'A' (57 < 65) counts as older. Equal
    // digits pass without a question.
    if (f < s && !input.m_olderVersionConfirmed) {
        return ask(kOlderFirmwareQuestion);
    }
    // Still reached after a Yes, so confirming an older version does not override the LAN driver
    // rules. F = '8' with L = '3' is refused here; F = '8' with L = '2' passes both rules.
    if (f < '9' && l > '2') {
        return refuse(StartReason::OldFirmwareNewLanDriver, kOldFirmwareNewLanDriverText,
                      MessageBoxKind::ConfirmationOkOnly);
    }
    // The opposite mismatch: F = '9' with L = '2' is refused, F = '9' with L = '3' goes on.
    if (f >= '9' && l < '3') {
        return refuse(StartReason::NewFirmwareOldLanDriver, kNewFirmwareOldLanDriverText,
                      MessageBoxKind::ConfirmationOkOnly);
    }
    return go(FirmwareTarget::PocketSoftware);
}

FirmwareStartOutcome checkLanDriver(const FirmwareStartInput& input) {
    if (input.m_extension != ".BIN" && input.m_extension != ".bin") {
        return refuse(StartReason::WrongExtension, kNoBinFileText);
    }
    if (input.m_bareName.size() < kFileVersionDigitPosition) {
        return refuse(StartReason::NameTooShort, kNameTooShortText);
    }
    if (input.m_versionText.size() < kLanDigitPosition) {
        return refuse(StartReason::VersionTextTooShort, kVersionTextTooShortText);
    }
    const unsigned f = charAt(input.m_bareName, kFileVersionDigitPosition);
    const unsigned l = charAt(input.m_versionText, kLanDigitPosition);
    // Only the LAN digit matters for this target; the installed Pocket software digit is not read,
    // so a 7-character version text is enough.
    if (f < l && !input.m_olderVersionConfirmed) {
        return ask(kOlderLanDriverQuestion);
    }
    return go(FirmwareTarget::LanDriver);
}

}  // namespace

FirmwareStartOutcome checkFirmwareStart(const FirmwareStartInput& input) {
    if (!input.m_fileChosen || !input.m_connected) {
        return refuse(StartReason::NoConnectionOrFile, kNoConnectionOrFileText);
    }
    if (input.m_fileSizeBytes == 0) {
        return refuse(StartReason::EmptyFile, kEmptyFileText);
    }
    if (input.m_fileSizeBytes > kMaxFirmwareFileBytes) {
        return refuse(StartReason::FileTooLarge, kFileTooLargeText);
    }
    switch (input.m_target) {
    case FirmwareTarget::PocketSoftware: return checkPocketSoftware(input);
    case FirmwareTarget::LanDriver: return checkLanDriver(input);
    // Leaves the switch for the refusal below.
    case FirmwareTarget::None: break;
    }
    return refuse(StartReason::NoTarget, kNoTargetText);
}

FirmwareStartOutcome answerFirmwareQuestion(const FirmwareStartInput& input, bool answered_yes) {
    if (!answered_yes) {
        return FirmwareStartOutcome{.m_verdict = StartVerdict::EndSilently,
                                    .m_reason = StartReason::AnsweredNo,
                                    .m_box = MessageBoxKind::None,
                                    .m_text = {},
                                    .m_target = FirmwareTarget::None};
    }
    // A copy, so the caller's input keeps its flag unset; the views in it still point to the
    // caller's text. With the flag set the rerun cannot ask again, but it can still refuse.
    FirmwareStartInput confirmed = input;
    confirmed.m_olderVersionConfirmed = true;
    return checkFirmwareStart(confirmed);
}

std::string_view fileExtension(std::string_view bare_name) {
    // The last dot counts: "A.B.QSW" gives ".QSW". A name without a dot gives an empty view, which
    // fails both extension checks. The result points into bare_name and is valid only as long as
    // that text.
    const auto dot = bare_name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : bare_name.substr(dot);
}

}  // namespace qal
