// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket info --json` against pocket-sim on loopback: the image, the version text and
// its numbers, parsed as JSON.

#include "support/processes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

// The version text's fields are hexadecimal digits: each comes as its text and its value.
TEST(InfoCommand, JsonGivesTheImageTheVersionTextAndItsHexadecimalFields) {
    struct Case {
        QStringList sim;
        const char* image;
        const char* text;
        const char* lanText;
        const char* deviceText;
        const char* firmwareText;
        // Expected values of the three texts above, read in base 16: "119" must come back as 281,
        // so a decimal reading would fail.
        int lan, device, firmware;
    };
    // The first two cases leave the LAN version and device number to the simulator's defaults. The
    // third sets them and uses letter digits: 0x00A1 must give the text "00A1" with its zeros and
    // the number 161, while 0x011A gives "11A" without its zero and the number 282.
    const Case cases[] = {
        {{QStringLiteral("--image"), QStringLiteral("factory"), QStringLiteral("--firmware-version"),
          QStringLiteral("0x0119")},
         "Factory Image active",
         "LAN V03; QAL0012 V119",
         "03",
         "0012",
         "119",
         0x03,
         0x12,
         0x119},
        {{QStringLiteral("--image"), QStringLiteral("pocket"), QStringLiteral("--firmware-version"),
          QStringLiteral("0x1234")},
         "Pocket Software active",
         "LAN V03; QAL0012 V1234",
         "03",
         "0012",
         "1234",
         0x03,
         0x12,
         0x1234},
        {{QStringLiteral("--image"), QStringLiteral("pocket"), QStringLiteral("--lan-version"), QStringLiteral("0xA5"),
          QStringLiteral("--device-number"), QStringLiteral("0x00A1"), QStringLiteral("--firmware-version"),
          QStringLiteral("0x011A")},
         "Pocket Software active",
         "LAN VA5; QAL00A1 V11A",
         "A5",
         "00A1",
         "11A",
         0xA5,
         0xA1,
         0x11A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.started());
        const auto result =
            runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("info"), QStringLiteral("--json")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QJsonParseError error{};
        // On malformed input fromJson yields a null document, whose object() is empty, so the
        // error can be checked after this line. A valid JSON array would also give an empty object
        // and then fail at "ok".
        const QJsonObject json = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        EXPECT_TRUE(json[QStringLiteral("ok")].toBool());
        EXPECT_EQ(json[QStringLiteral("image")].toString(), QString::fromUtf8(c.image));
        EXPECT_EQ(json[QStringLiteral("version_text")].toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(json[QStringLiteral("lan_driver")].toString(), QString::fromUtf8(c.lanText));
        EXPECT_EQ(json[QStringLiteral("device")].toString(), QString::fromUtf8(c.deviceText));
        EXPECT_EQ(json[QStringLiteral("firmware")].toString(), QString::fromUtf8(c.firmwareText));
        // toInt() gives 0 for a missing key or for a number sent as a string. The expected values
        // are all non-zero, so neither mistake can pass.
        EXPECT_EQ(json[QStringLiteral("lan_driver_number")].toInt(), c.lan);
        EXPECT_EQ(json[QStringLiteral("device_number")].toInt(), c.device);
        EXPECT_EQ(json[QStringLiteral("firmware_number")].toInt(), c.firmware);
    }
}

}  // namespace
}  // namespace qal::test
