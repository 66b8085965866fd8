#include "sim_base.h"

#include <QCommandLineParser>

namespace qal::sim {

namespace {

constexpr std::uint8_t kModeQuery = 85;
constexpr std::uint8_t kVersionQuery = 18;
constexpr std::uint32_t kUnknownCode = 0x77;

struct BaseOptions {
    bool factoryImage = false;
    std::uint8_t lanVersion = 0x03;
    std::uint16_t deviceNumber = 0x0012;
    std::uint16_t firmwareVersion = 0x0119;
    bool unknownCode = false;
};

class BaseFeature final : public SimFeature {
public:
    explicit BaseFeature(BaseOptions options) : m_options(options) {}

    int commandLength(const QByteArray& pending, SimConnection&) override {
        const auto code = byteAt(pending, 0);
        return code == kModeQuery || code == kVersionQuery ? 1 : -1;
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        if (byteAt(command, 0) == kModeQuery) {
            // Also the keep-alive: the same answer, which the utility reads and drops.
            connection.send(frame(status(m_options.factoryImage ? 90 : 85)));
            return;
        }
        const std::uint32_t codeWord = kVersionQuery | (std::uint32_t{m_options.lanVersion} << 8);
        const std::uint32_t data = m_options.deviceNumber | (std::uint32_t{m_options.firmwareVersion} << 16);
        connection.send(frame(m_options.unknownCode ? status(0) : u32le(codeWord) + u32le(data)));
    }

private:
    QByteArray status(std::uint32_t code) const { return statusItem(m_options.unknownCode ? kUnknownCode : code); }

    BaseOptions m_options;
};

void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("image"), QStringLiteral("Running image: factory or pocket (default)."), QStringLiteral("IMAGE"),
         QStringLiteral("pocket")},
        {QStringLiteral("lan-version"), QStringLiteral("LAN driver version, 0..0xFF (default 0x03)."),
         QStringLiteral("N"), QStringLiteral("0x03")},
        {QStringLiteral("device-number"), QStringLiteral("Device number, 0..0xFFFF (default 0x0012)."),
         QStringLiteral("N"), QStringLiteral("0x0012")},
        {QStringLiteral("firmware-version"), QStringLiteral("Pocket software version, 0..0xFFFF (default 0x0119)."),
         QStringLiteral("N"), QStringLiteral("0x0119")},
    });
}

std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    BaseOptions options;
    const QString image = parser.value(QStringLiteral("image"));
    if (image != QLatin1String("factory") && image != QLatin1String("pocket")) {
        *error = QStringLiteral("--image is factory or pocket");
        return nullptr;
    }
    options.factoryImage = image == QLatin1String("factory");
    quint32 value = 0;
    if (!parseNumber(parser.value(QStringLiteral("lan-version")), 8, &value)) {
        *error = QStringLiteral("bad --lan-version");
        return nullptr;
    }
    options.lanVersion = static_cast<std::uint8_t>(value);
    if (!parseNumber(parser.value(QStringLiteral("device-number")), 16, &value)) {
        *error = QStringLiteral("bad --device-number");
        return nullptr;
    }
    options.deviceNumber = static_cast<std::uint16_t>(value);
    if (!parseNumber(parser.value(QStringLiteral("firmware-version")), 16, &value)) {
        *error = QStringLiteral("bad --firmware-version");
        return nullptr;
    }
    options.firmwareVersion = static_cast<std::uint16_t>(value);
    options.unknownCode = parser.values(QStringLiteral("fault")).contains(QStringLiteral("unknown-code"));
    return std::make_unique<BaseFeature>(options);
}

}  // namespace

const FeatureModule kBaseModule{"device", addOptions, create};

}  // namespace qal::sim
