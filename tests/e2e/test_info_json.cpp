// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket info --json` against pocket-sim on loopback: the image, the version text and
// its numbers, parsed as JSON.

#include "support/processes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

TEST(InfoCommand, JsonGivesTheImageTheVersionTextAndItsNumbers) {
    struct Case {
        QStringList sim;
        const char* image;
        const char* text;
        int lan, device, firmware;
    };
    const Case cases[] = {
        {{QStringLiteral("--image"), QStringLiteral("factory"), QStringLiteral("--firmware-version"),
          QStringLiteral("0x0119")},
         "Factory Image active",
         "LAN V03; QAL0012 V119",
         3,
         12,
         119},
        {{QStringLiteral("--image"), QStringLiteral("pocket"), QStringLiteral("--firmware-version"),
          QStringLiteral("0x1234")},
         "Pocket Software active",
         "LAN V03; QAL0012 V1234",
         3,
         12,
         1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.started());
        const auto result =
            runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("info"), QStringLiteral("--json")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QJsonParseError error{};
        const QJsonObject json = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        EXPECT_EQ(json[QStringLiteral("image")].toString(), QString::fromUtf8(c.image));
        EXPECT_EQ(json[QStringLiteral("version_text")].toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(json[QStringLiteral("lan_driver")].toString(), QStringLiteral("03"));
        EXPECT_EQ(json[QStringLiteral("lan_driver_number")].toInt(), c.lan);
        EXPECT_EQ(json[QStringLiteral("device_number")].toInt(), c.device);
        EXPECT_EQ(json[QStringLiteral("firmware_number")].toInt(), c.firmware);
    }
}

}  // namespace
}  // namespace qal::test
