// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/system_text.h"

#include "link/text_view.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace qal {

namespace {

// Every English text of the cores, as lupdate reads it (context "SystemText").
constexpr const char* kTexts[] = {
    // firmware/firmware_blocks.h
    QT_TRANSLATE_NOOP("SystemText", "File cannot be loaded into QAL!"),
    QT_TRANSLATE_NOOP("SystemText", "File transfer finished successfully!"),
    QT_TRANSLATE_NOOP("SystemText", "Clearing memory:"),
    QT_TRANSLATE_NOOP("SystemText", "Bytes sent:"),
    // firmware/firmware_blocks.cpp, transferEndText
    QT_TRANSLATE_NOOP("SystemText", "NACK_TX_Port: Data can not be sent to external task!"),
    QT_TRANSLATE_NOOP("SystemText", "NACK_TX_Queue: Data can not be sent to external task!"),
    QT_TRANSLATE_NOOP("SystemText", "NACK_TX_Memory: Data can not be sent to external task!"),
    QT_TRANSLATE_NOOP("SystemText", "NACK_RX_Queue: Configuration can not be saved!"),
    QT_TRANSLATE_NOOP("SystemText", "NACK_RX_Time: Timeout at transfer!"),
    QT_TRANSLATE_NOOP("SystemText", "NACK_RX_Data: Data failure at transfer!"),
    QT_TRANSLATE_NOOP("SystemText", "Exception caused by device driver!"),
    // firmware/firmware_rules.h
    QT_TRANSLATE_NOOP("SystemText", "No connection or file available!"),
    QT_TRANSLATE_NOOP("SystemText", "No Target selected!"),
    QT_TRANSLATE_NOOP("SystemText", "No  *.QSW File!"),
    QT_TRANSLATE_NOOP("SystemText", "No  *.BIN File!"),
    QT_TRANSLATE_NOOP("SystemText",
                      "File contains older firmware than installed, do you really want to install the old "
                      "version (could drive the Pocket unaccessible)?"),
    QT_TRANSLATE_NOOP("SystemText",
                      "File contains older LAN driver than installed, do you really want to install the old "
                      "version (could drive the Pocket unaccessible)?"),
    QT_TRANSLATE_NOOP("SystemText",
                      "File contains old firmware not compatible to newer LAN driver, please install firmware "
                      "Vxx9 or higher!"),
    QT_TRANSLATE_NOOP("SystemText",
                      "Firmware is not compatible to old LAN driver, please install LAN driver V03 or higher "
                      "first!"),
    QT_TRANSLATE_NOOP("SystemText", "File is empty, nothing to install!"),
    QT_TRANSLATE_NOOP("SystemText", "File is too large for the device!"),
    QT_TRANSLATE_NOOP("SystemText", "File name too short: character 10 must hold the version digit!"),
    QT_TRANSLATE_NOOP("SystemText", "Version of the device unknown, the file cannot be checked!"),
    // memory/slot_transfer.h
    QT_TRANSLATE_NOOP("SystemText", "Error on reading!"),
    QT_TRANSLATE_NOOP("SystemText", "Error on saving!"),
};

}  // namespace

// Searches the table by content, not by where the text is stored. Case, punctuation and spacing
// all count: "No  *.QSW File!" is listed with two spaces, and the same words with one space are
// not found. A text changed in a core therefore has to be changed in the table as well, or it is
// shown untranslated.
bool isTranslatedSystemText(std::string_view text) {
    // Each entry is compared over its full length, so "Bytes sent" does not match "Bytes sent:".
    // An empty text matches nothing, since no entry is empty.
    return std::any_of(std::begin(kTexts), std::end(kTexts), [text](const char* t) { return text == t; });
}

// Qt finds a translation by context and source text together, so the context passed here must stay
// the same as the one in the table's entries. If no installed translation has the text, translate
// gives back the English source. It receives only a pointer and no length, so a listed text must
// have its NUL directly after its last character.
QString systemText(std::string_view text) {
    // Unlisted texts skip the lookup and are only converted from UTF-8.
    if (!isTranslatedSystemText(text)) return toQString(text);
    // The listed texts are literals: each ends in a NUL.
    return QCoreApplication::translate("SystemText", text.data());
}

}  // namespace qal
