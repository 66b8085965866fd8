// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_address.h"

#include <gtest/gtest.h>

namespace qal {
namespace {

// The table sends each text through parseDeviceAddress, then writes every accepted address with
// toString and parses it again, so reader and writer must agree on one syntax.
TEST(DeviceAddress, ParsesHostsAndPorts) {
    struct Case {
        const char* text;
        bool accepted;
        const char* host;
        quint16 port;
    };
    // Rows without a port expect kDevicePort. Ports 1 and 65535 pass while 0 and 65536 fail, and a
    // colon with nothing after it is refused instead of falling back to the default.
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", kDevicePort},
        {" 127.0.0.1:4000 ", true, "127.0.0.1", 4000},
        {"localhost:65535", true, "localhost", 65535},
        {"[::1]", true, "::1", kDevicePort},
        {"[::1]:4000", true, "::1", 4000},
        {"[fe80::1%eth0]:1", true, "fe80::1%eth0", 1},
        {"", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"a:b:c", false, "", 0},
        {"::1", false, "", 0},
        {"host name", false, "", 0},
        // Brackets hold an IPv6 address and nothing else.
        {"[2>1]:4000", false, "", 0},
        {"[pocket]", false, "", 0},
        {"[127.0.0.1]", false, "", 0},
        {"[ ]", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = parseDeviceAddress(QString::fromUtf8(c.text));
        ASSERT_EQ(address.has_value(), c.accepted);
        // A refused text has no address to look into; the host and port columns of its row are
        // fillers.
        if (!address) continue;
        EXPECT_EQ(address->host, QString::fromUtf8(c.host));
        EXPECT_EQ(address->port, c.port);
        // Its written form reads back as the same address: an IPv6 host keeps its brackets.
        const auto again = parseDeviceAddress(address->toString());
        ASSERT_TRUE(again) << address->toString().toStdString();
        EXPECT_EQ(again->host, address->host);
        EXPECT_EQ(again->port, address->port);
    }
    // The host is stored without brackets, so toString has to add them for IPv6; otherwise its
    // colons would run into the port.
    EXPECT_EQ((DeviceAddress{QStringLiteral("::1"), 4000}).toString(), QStringLiteral("[::1]:4000"));
    EXPECT_EQ((DeviceAddress{QStringLiteral("127.0.0.1"), 4000}).toString(), QStringLiteral("127.0.0.1:4000"));
}

TEST(DeviceAddress, RefusedTextIsNamedInTheError) {
    QString error;
    // The refused text must come back quoted in the error.
    EXPECT_FALSE(resolveDeviceAddress(QStringLiteral("[x]"), &error));
    EXPECT_EQ(error, QStringLiteral("--device: not a device address: \"[x]\" (expected HOST[:PORT])"));
}

}  // namespace
}  // namespace qal
