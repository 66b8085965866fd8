// SPDX-License-Identifier: GPL-3.0-or-later
// Device text on a terminal line: every control character (C0, DEL, C1) is shown escaped,
// everything else as it is.

#include "app/cli_text.h"

#include <gtest/gtest.h>

namespace qal::test {
namespace {

// Feeds text through shownText and compares the result with the expected spelling. Each case pairs
// an input with its shown form, and both are turned into std::string so that a failure prints
// readable text.
struct ShownCase {
    const char* name;
    QString text;
    QString shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, EscapesControlCharacters) {
    EXPECT_EQ(shownText(GetParam().text).toStdString(), GetParam().shown.toStdString());
}

// 0x85 and 0x9b lie in the C1 range and are escaped, while 0xA0, the first code after it, stays. A
// backslash is doubled, so the typed characters \x1b come out as \\x1b and cannot be mistaken for
// a real escape character, which is shown as \x1b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownText,
    ::testing::Values(ShownCase{"Plain", QStringLiteral("Station 5"), QStringLiteral("Station 5")},
                      ShownCase{"Umlauts", QStringLiteral("Grüße €"), QStringLiteral("Grüße €")},
                      ShownCase{"Empty", QString(), QString()},
                      ShownCase{"EscapeSequence", QStringLiteral("\x1b[31mRed"), QStringLiteral("\\x1b[31mRed")},
                      ShownCase{"LineBreaks", QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
                      ShownCase{"Nul", QString(QChar(0)) + QLatin1Char('x'), QStringLiteral("\\x00x")},
                      ShownCase{"Delete", QStringLiteral("a\x7f"), QStringLiteral("a\\x7f")},
                      ShownCase{"C1", QString(QChar(0x85)) + QString(QChar(0x9b)), QStringLiteral("\\x85\\x9b")},
                      ShownCase{"AboveC1", QString(QChar(0xA0)) + QString(QChar(0xFF)),
                                QString(QChar(0xA0)) + QString(QChar(0xFF))},
                      ShownCase{"Backslash", QStringLiteral("a\\x1b"), QStringLiteral("a\\\\x1b")}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qal::test
