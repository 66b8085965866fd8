// Command-line job of the Display Copy page: screen.
//
//   qal-pocket screen [--area X,Y,W,H | --preset full-vga|full-wvga|diagram-vga|diagram-wvga]
//                     [--frame-colour #RRGGBB] [-o FILE]
//
// Copies the area into a picture framed by 5 pixels of the frame colour and writes the
// framed area (W + 10 by H + 10 pixels) as BMP or PNG, by the file's extension. Only a
// complete scan writes the file.

#include "app/cli_commands.h"
#include "display/picture_file.h"
#include "display/pixel_codec.h"
#include "display/scan_area.h"
#include "display/scan_operation.h"

#include <QDateTime>
#include <QRegularExpression>

namespace qal {

namespace {

const QString kAreaOption = QStringLiteral("area");
const QString kPresetOption = QStringLiteral("preset");
const QString kFrameColourOption = QStringLiteral("frame-colour");
const QString kOutputOption = QStringLiteral("output");

void addScreenOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {kAreaOption, QStringLiteral("The area to copy, X,Y,W,H in device pixels."), QStringLiteral("X,Y,W,H")},
        {kPresetOption, QStringLiteral("full-vga, full-wvga (default), diagram-vga or diagram-wvga."),
         QStringLiteral("PRESET")},
        {kFrameColourOption, QStringLiteral("The colour of the 5-pixel frame (default #000000)."),
         QStringLiteral("#RRGGBB")},
        {{QStringLiteral("o"), kOutputOption}, QStringLiteral("The picture file, .png or .bmp (default qal-screen-<date>-<time>.png)."),
         QStringLiteral("FILE")},
    });
}

std::optional<ScanPreset> presetNamed(const QString& name) {
    if (name == QLatin1String("full-vga")) return ScanPreset::FullVga;
    if (name == QLatin1String("full-wvga")) return ScanPreset::FullWvga;
    if (name == QLatin1String("diagram-vga")) return ScanPreset::DiagramVga;
    if (name == QLatin1String("diagram-wvga")) return ScanPreset::DiagramWvga;
    return std::nullopt;
}

// "X,Y,W,H" inside the 800 x 480 screen, with at least one column and three rows (fewer rows
// make column replies as short as status replies).
std::optional<ScanArea> parseArea(const QString& text, QString* problem) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) {
        *problem = QStringLiteral("--area takes four numbers X,Y,W,H, not \"%1\"").arg(text);
        return std::nullopt;
    }
    const ScanArea area{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                        match.captured(4).toInt()};
    const bool inRanges = area.m_x <= areaFieldRange(AreaField::X).m_maximum &&
                          area.m_y <= areaFieldRange(AreaField::Y).m_maximum &&
                          area.m_x + area.m_width <= kWvgaScreenWidth && area.m_y + area.m_height <= kScreenHeight;
    if (!inRanges) {
        *problem = QStringLiteral("--area %1 does not fit the %2 x %3 screen").arg(text).arg(kWvgaScreenWidth).arg(kScreenHeight);
        return std::nullopt;
    }
    switch (findScanAreaProblem(area)) {
    case ScanAreaProblem::None: return area;
    case ScanAreaProblem::NoColumns: *problem = QStringLiteral("--area needs a width of at least 1"); break;
    case ScanAreaProblem::TooFewRows:
        *problem = QStringLiteral("--area needs a height of at least %1").arg(kMinimumScanRows);
        break;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseColour(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return kRgb32Opaque | match.captured(1).toUInt(nullptr, 16);
}

QString defaultFileName() {
    return QDateTime::currentDateTime().toString(QStringLiteral("'qal-screen-'yyyyMMdd'-'HHmmss'.png'"));
}

int runScreen(CliContext& context) {
    const QCommandLineParser& parser = context.parser;
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("takes no arguments"));
    if (parser.isSet(kAreaOption) && parser.isSet(kPresetOption))
        return context.usage(QStringLiteral("give either --area or --preset, not both"));

    ScanArea area;
    if (parser.isSet(kPresetOption)) {
        const auto preset = presetNamed(parser.value(kPresetOption));
        if (!preset)
            return context.usage(QStringLiteral("--preset is full-vga, full-wvga, diagram-vga or diagram-wvga"));
        area = applyScanPreset(area, *preset);
    } else if (parser.isSet(kAreaOption)) {
        QString problem;
        const auto parsed = parseArea(parser.value(kAreaOption), &problem);
        if (!parsed) return context.usage(problem);
        area = *parsed;
    }

    std::uint32_t frameColour = kRgb32Black;
    if (parser.isSet(kFrameColourOption)) {
        const auto colour = parseColour(parser.value(kFrameColourOption));
        if (!colour) return context.usage(QStringLiteral("--frame-colour takes a colour #RRGGBB"));
        frameColour = *colour;
    }

    const QString path = parser.isSet(kOutputOption) ? parser.value(kOutputOption) : defaultFileName();
    const auto format = pictureFormatFor(path);
    if (!format) return context.usage(QStringLiteral("the file name must end in .png or .bmp: %1").arg(path));

    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!session.open()) return kExitFailed;

    ScanPicture picture;
    const PictureSize framed = imageControlSize(area);
    fillPictureFrame(picture.view(), framed, frameColour);

    ScanOperation scan(link, [area] { return area; }, [&picture] { return picture.view(); });
    QObject::connect(&scan, &Operation::progressChanged, [&](int percent, int) {
        context.progress(QStringLiteral("Column: %1 of %2 (%3 %)").arg(scan.columnLabel()).arg(area.m_width).arg(percent));
    });
    const OperationOutcome result = scan.run();
    context.endProgress();
    if (!result.ok) {
        if ((link.CB_WLAN() || result.endState == state::kTimeout) && !shownByLink(result.text))
            context.err << result.text << Qt::endl;
        return kExitFailed;
    }

    const std::vector<std::uint32_t>& pixels = picture.pixels();
    const ConstPictureView view{pixels, static_cast<std::size_t>(kPictureWidth),
                                static_cast<std::size_t>(kPictureHeight), static_cast<std::size_t>(kPictureWidth)};
    QString error;
    if (!savePictureFile(path, *format, view, static_cast<std::size_t>(framed.m_width),
                         static_cast<std::size_t>(framed.m_height), &error)) {
        context.err << error << Qt::endl;
        return kExitFailed;
    }
    context.out << result.text << Qt::endl << path << Qt::endl;
    return kExitOk;
}

}  // namespace

const CliCommand kScreenCommand{
    "screen", "screen [--area X,Y,W,H | --preset full-vga|full-wvga|diagram-vga|diagram-wvga] [--frame-colour #RRGGBB] [-o FILE]",
    "copy the device's screen into a PNG or BMP file (default qal-screen-<date>-<time>.png)",
    "qal-pocket screen --preset diagram-wvga -o diagram.png", addScreenOptions,
    runScreen};

}  // namespace qal
