// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks made by Start before a firmware file goes to the device.
//
// Characters read (counted from 1, compared by their 8-bit codes, so
// "0" < ... < "9" < "A" < ... < "F"):
//
//   version text (from the device):
//     pos  1..5    6..7   8..12    13..16    17..18   19..21
//         "LAN V"  L L   "; QAL"   device    " V"     S S S
//                    ^                                    ^
//                    7: L, last LAN driver digit          21: S, last Pocket software digit
//
//   bare file name:  characters 1..10, character 10 is F, the file's version digit
//                    (e.g. "POCKET_119.QSW": F = '9')
//
// Order, each step may end Start:
//   1. file chosen and present, connection up      else refuse "No connection or file available!"
//   2. file not empty, not above 4 GiB - 1         else refuse
//   3. target chosen                               else refuse "No Target selected!"
//   Pocket software:
//   4. extension ".QSW" or ".qsw" (exact)          else refuse "No  *.QSW File!"
//   5. name >= 10 chars, version text >= 21 chars  else refuse
//   6. F < S                                       ask; No ends silently, Yes goes on
//   7. F < '9' and L > '2'                         refuse (OK-only confirmation box)
//   8. F >= '9' and L < '3'                        refuse (OK-only confirmation box)
//   LAN driver:
//   4. extension ".BIN" or ".bin" (exact)          else refuse "No  *.BIN File!"
//   5. name >= 10 chars, version text >= 7 chars   else refuse
//   6. F < L                                       ask; No ends silently, Yes goes on
//   then go: transfer to the chosen target.

#include <cstdint>
#include <string_view>

#include "firmware/firmware_blocks.h"

namespace qal {

enum class MessageBoxKind {
    None,                // nothing is shown
    InformationOk,       // information box with an OK button
    ConfirmationOkOnly,  // confirmation box with an OK button only
    ConfirmationYesNo,   // question; any answer but Yes counts as No
};

enum class StartVerdict {
    Refuse,       // show the text in the box kind given, end Start
    Ask,          // ask the text; answer with answerFirmwareQuestion
    Go,           // start the transfer for m_target
    EndSilently,  // the user answered No: end Start without a message
};

enum class StartReason {
    NoConnectionOrFile,
    EmptyFile,
    FileTooLarge,
    NoTarget,
    WrongExtension,
    NameTooShort,
    VersionTextTooShort,
    OlderVersion,
    OldFirmwareNewLanDriver,
    NewFirmwareOldLanDriver,
    AnsweredNo,
    AllPassed,
};

inline constexpr std::string_view kNoConnectionOrFileText = "No connection or file available!";
inline constexpr std::string_view kNoTargetText = "No Target selected!";
inline constexpr std::string_view kNoQswFileText = "No  *.QSW File!";
inline constexpr std::string_view kNoBinFileText = "No  *.BIN File!";
inline constexpr std::string_view kOlderFirmwareQuestion =
    "File contains older firmware than installed, do you really want to install the old "
    "version (could drive the Pocket unaccessible)?";
inline constexpr std::string_view kOlderLanDriverQuestion =
    "File contains older LAN driver than installed, do you really want to install the old "
    "version (could drive the Pocket unaccessible)?";
inline constexpr std::string_view kOldFirmwareNewLanDriverText =
    "File contains old firmware not compatible to newer LAN driver, please install firmware "
    "Vxx9 or higher!";
inline constexpr std::string_view kNewFirmwareOldLanDriverText =
    "Firmware is not compatible to old LAN driver, please install LAN driver V03 or higher "
    "first!";
inline constexpr std::string_view kEmptyFileText = "File is empty, nothing to install!";
inline constexpr std::string_view kFileTooLargeText = "File is too large for the device!";
inline constexpr std::string_view kNameTooShortText = "File name too short: character 10 must hold the version digit!";
inline constexpr std::string_view kVersionTextTooShortText =
    "Version of the device unknown, the file cannot be checked!";

// Positions read (counted from 1).
inline constexpr std::size_t kFileVersionDigitPosition = 10;
inline constexpr std::size_t kLanDigitPosition = 7;
inline constexpr std::size_t kPocketDigitPosition = 21;

struct FirmwareStartInput {
    FirmwareTarget m_target = FirmwareTarget::None;  // from the checked radio button
    bool m_fileChosen = false;                       // the list box holds a name and the file exists
    bool m_connected = false;                        // the connection flag
    std::string_view m_bareName;                     // file name without folder, 8-bit text
    std::string_view m_extension;                    // with its leading dot, e.g. ".QSW"
    std::uint64_t m_fileSizeBytes = 0;
    std::string_view m_versionText;        // the device's version text
    bool m_olderVersionConfirmed = false;  // the user answered Yes to the older-version question
};

struct FirmwareStartOutcome {
    StartVerdict m_verdict = StartVerdict::Refuse;
    StartReason m_reason = StartReason::NoConnectionOrFile;
    MessageBoxKind m_box = MessageBoxKind::None;
    std::string_view m_text;                         // refusal or question text; empty for Go and EndSilently
    FirmwareTarget m_target = FirmwareTarget::None;  // set for Go
};

// Runs the checks top to bottom and returns the first outcome that ends or
// pauses Start (Refuse or Ask), or Go.
FirmwareStartOutcome checkFirmwareStart(const FirmwareStartInput& input);

// The answer to an Ask outcome: No gives EndSilently; Yes runs the checks
// again with the older-version question answered.
FirmwareStartOutcome answerFirmwareQuestion(const FirmwareStartInput& input, bool answered_yes);

// The extension of a bare name, from its last dot (".QSW"), or empty.
std::string_view fileExtension(std::string_view bare_name);

}  // namespace qal
