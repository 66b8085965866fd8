// The Display Copy page of the main window: the scan area and its presets, the frame colour,
// the picture, the scan, the clipboard and the bitmap file.

#include "app/main_window.h"
#include "app/widget_place.h"
#include "display/picture_file.h"
#include "display/scan_area.h"
#include "display/scan_operation.h"
#include "link/device_link.h"
#include "link/event_wait.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace qal {

namespace {

// `I_Scan`: shows the top left part of the picture, as large as the control.
class ImageControl final : public QWidget {
public:
    ImageControl(const QImage& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_picture, rect());
    }

private:
    const QImage& m_picture;
};

// `S_Rahmen`: a rectangle filled with the frame colour; releasing any mouse button on it
// runs its handler.
class FrameShape final : public QFrame {
public:
    explicit FrameShape(QWidget* parent) : QFrame(parent) {}
    std::function<void()> onMouseUp;
    void setFill(const QColor& colour) {
        m_fill = colour;
        update();
    }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(m_fill);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (onMouseUp) onMouseUp();
    }

private:
    QColor m_fill = Qt::black;
};

PictureView pictureView(QImage& picture) {
    // bits() detaches a picture shared with a copy (the clipboard's), so the copy keeps its pixels.
    auto* pixels = reinterpret_cast<std::uint32_t*>(picture.bits());
    const auto stride = static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(std::uint32_t);
    return PictureView{std::span<std::uint32_t>(pixels, stride * static_cast<std::size_t>(picture.height())),
                       static_cast<std::size_t>(picture.width()), static_cast<std::size_t>(picture.height()), stride};
}

ConstPictureView constPictureView(const QImage& picture) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(picture.constBits());
    const auto stride = static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(std::uint32_t);
    return ConstPictureView{
        std::span<const std::uint32_t>(pixels, stride * static_cast<std::size_t>(picture.height())),
        static_cast<std::size_t>(picture.width()), static_cast<std::size_t>(picture.height()), stride};
}

QSpinBox* placeSpinEdit(QWidget* parent, const char* name, int x, int y, AreaField field, int value) {
    auto* spin = place<QSpinBox>(parent, name, x, y, 65, 30);
    const ValueRange range = areaFieldRange(field);
    spin->setRange(range.m_minimum, range.m_maximum);
    spin->setValue(value);
    return spin;
}

}  // namespace

void TFMain::buildDisplayPage() {
    QWidget* page = TS_Dispcpy;
    I_Scan = place<ImageControl>(page, "I_Scan", 8, 8, kPictureWidth, kPictureHeight, m_picture);

    L_Spaltet = place<QLabel>(page, "L_Spaltet", 856, 332, 40, 13, QStringLiteral("Column:"));
    L_Spaltet->adjustSize();
    L_Spalte = place<QLabel>(page, "L_Spalte", 915, 332, 6, 13, QStringLiteral("0"));
    L_Spalte->setMinimumWidth(30);
    L_Spalte->adjustSize();

    B_Dispcpy = place<QPushButton>(page, "B_Dispcpy", 856, 392, 89, 25, QStringLiteral("Scan"));
    B_Abort = place<QPushButton>(page, "B_Abort", 856, 424, 89, 25, QStringLiteral("Cancel"));
    B_Abort->setVisible(false);
    B_Clip = place<QPushButton>(page, "B_Clip", 856, 464, 89, 25, QStringLiteral("To Clipboard"));
    connect(B_Dispcpy, &QPushButton::clicked, this, &TFMain::B_DispcpyClick);
    connect(B_Abort, &QPushButton::clicked, this, &TFMain::B_AbortClick);
    connect(B_Clip, &QPushButton::clicked, this, &TFMain::B_ClipClick);

    PB_Scan = place<QProgressBar>(page, "PB_Scan", 824, 360, 150, 17);
    PB_Scan->setRange(0, ScanOperation::kProgressMaximum);
    PB_Scan->setValue(0);
    PB_Scan->setTextVisible(false);

    GroupBox1 = place<QGroupBox>(page, "GroupBox1", 832, 8, 129, 305, QStringLiteral("Area"));
    Label5 = place<QLabel>(GroupBox1, "Label5", 16, 28, 10, 13, QStringLiteral("X:"));
    Label6 = place<QLabel>(GroupBox1, "Label6", 16, 60, 10, 13, QStringLiteral("Y:"));
    Label7 = place<QLabel>(GroupBox1, "Label7", 16, 92, 14, 13, QStringLiteral("W:"));
    Label8 = place<QLabel>(GroupBox1, "Label8", 16, 124, 11, 13, QStringLiteral("H:"));
    for (QLabel* label : {Label5, Label6, Label7, Label8}) label->adjustSize();
    const ScanArea start;
    SE_X = placeSpinEdit(GroupBox1, "SE_X", 40, 16, AreaField::X, start.m_x);
    SE_Y = placeSpinEdit(GroupBox1, "SE_Y", 40, 50, AreaField::Y, start.m_y);
    SE_B = placeSpinEdit(GroupBox1, "SE_B", 40, 84, AreaField::Width, start.m_width);
    SE_H = placeSpinEdit(GroupBox1, "SE_H", 41, 118, AreaField::Height, start.m_height);
    connect(SE_X, &QSpinBox::valueChanged, this, &TFMain::SE_XChange);
    connect(SE_Y, &QSpinBox::valueChanged, this, &TFMain::SE_YChange);
    connect(SE_B, &QSpinBox::valueChanged, this, &TFMain::SE_BChange);
    connect(SE_H, &QSpinBox::valueChanged, this, &TFMain::SE_HChange);

    RB_GVGA = place<QRadioButton>(GroupBox1, "RB_GVGA", 16, 160, 105, 17, QStringLiteral("Full VGA"));
    RB_GWVGA = place<QRadioButton>(GroupBox1, "RB_GWVGA", 16, 184, 105, 17, QStringLiteral("Full WVGA"));
    RB_DVGA = place<QRadioButton>(GroupBox1, "RB_DVGA", 16, 208, 105, 17, QStringLiteral("Diagram VGA"));
    RB_DWVGA = place<QRadioButton>(GroupBox1, "RB_DWVGA", 16, 232, 105, 17, QStringLiteral("Diagram WVGA"));
    RB_GWVGA->setChecked(true);
    const std::pair<QRadioButton*, void (TFMain::*)()> presets[] = {
        {RB_GVGA, &TFMain::RB_GVGAClick},
        {RB_GWVGA, &TFMain::RB_GWVGAClick},
        {RB_DVGA, &TFMain::RB_DVGAClick},
        {RB_DWVGA, &TFMain::RB_DWVGAClick},
    };
    for (const auto& [button, handler] : presets) {
        connect(button, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on) (this->*handler)();
        });
    }

    Label9 = place<QLabel>(GroupBox1, "Label9", 24, 264, 34, 13, QStringLiteral("Frame:"));
    Label9->adjustSize();
    auto* shape = place<FrameShape>(GroupBox1, "S_Rahmen", 80, 256, 25, 25);
    shape->setFill(CD_Rahmen);
    shape->onMouseUp = [this] { S_RahmenMouseUp(); };
    S_Rahmen = shape;
}

// ---- the area -------------------------------------------------------------------------

namespace {

// L: the screen width of the selected preset.
int screenWidth(const TFMain& w) {
    return (w.RB_GVGA->isChecked() || w.RB_DVGA->isChecked()) ? kVgaScreenWidth : kWvgaScreenWidth;
}

ScanArea currentArea(const TFMain& w) {
    return ScanArea{w.SE_X->value(), w.SE_Y->value(), w.SE_B->value(), w.SE_H->value()};
}

}  // namespace

void TFMain::SE_XChange() {
    const int limit = screenWidth(*this) - SE_B->value();
    if (SE_X->value() > limit) SE_X->setValue(limit);
}

void TFMain::SE_YChange() {
    const int limit = kScreenHeight - SE_H->value();
    if (SE_Y->value() > limit) SE_Y->setValue(limit);
}

void TFMain::SE_BChange() {
    const int limit = screenWidth(*this) - SE_X->value();
    if (SE_B->value() > limit) SE_B->setValue(limit);
    I_Scan->resize(SE_B->value() + 2 * kPictureMargin, I_Scan->height());
}

void TFMain::SE_HChange() {
    const int limit = kScreenHeight - SE_Y->value();
    if (SE_H->value() > limit) SE_H->setValue(limit);
    I_Scan->resize(I_Scan->width(), SE_H->value() + 2 * kPictureMargin);
}

namespace {

struct PresetStep {
    QSpinBox* TFMain::*spin;
    int value;
};

void applyPreset(TFMain& w, std::initializer_list<PresetStep> steps) {
    for (const PresetStep& step : steps) (w.*step.spin)->setValue(step.value);
    const PictureSize size = imageControlSize(currentArea(w));
    w.I_Scan->resize(size.m_width, size.m_height);
}

}  // namespace

void TFMain::RB_GVGAClick() {
    applyPreset(*this, {{&TFMain::SE_X, 0}, {&TFMain::SE_Y, 0}, {&TFMain::SE_B, 640}, {&TFMain::SE_H, 480}});
}

void TFMain::RB_GWVGAClick() {
    applyPreset(*this, {{&TFMain::SE_X, 0}, {&TFMain::SE_Y, 0}, {&TFMain::SE_B, 800}, {&TFMain::SE_H, 480}});
}

void TFMain::RB_DVGAClick() {
    applyPreset(*this, {{&TFMain::SE_B, 1}, {&TFMain::SE_H, 1}, {&TFMain::SE_X, 0}, {&TFMain::SE_Y, 93},
                        {&TFMain::SE_B, 520}, {&TFMain::SE_H, 387}});
}

void TFMain::RB_DWVGAClick() {
    applyPreset(*this, {{&TFMain::SE_B, 1}, {&TFMain::SE_H, 1}, {&TFMain::SE_X, 0}, {&TFMain::SE_Y, 93},
                        {&TFMain::SE_B, 648}, {&TFMain::SE_H, 387}});
}

// ---- the frame colour and the picture -------------------------------------------------------

void TFMain::fillPictureFrame() {
    // The rectangle from (0, 0) to the control's size, right and bottom edges exclusive.
    const QSize visible = I_Scan ? I_Scan->size() : m_picture.size();
    qal::fillPictureFrame(pictureView(m_picture), PictureSize{visible.width(), visible.height()}, CD_Rahmen.rgb());
    if (I_Scan) I_Scan->update();
}

void TFMain::S_RahmenMouseUp() {
    const auto colour = m_dialogs.chooseColour(CD_Rahmen);
    if (!colour) return;
    CD_Rahmen = *colour;
    static_cast<FrameShape*>(S_Rahmen)->setFill(CD_Rahmen);
    fillPictureFrame();
}

void TFMain::B_ClipClick() {
    QGuiApplication::clipboard()->setImage(m_picture);
}

void TFMain::saveBitmapFile() {
    SD_Datei = {QStringLiteral("*.BMP"), QStringLiteral("Bilddatei *.BMP|*.BMP")};
    const auto chosen = m_dialogs.saveFile(SD_Datei);
    if (!chosen) return;
    QString path = *chosen;
    // A name typed without an extension gets the default one.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".BMP");
    QString error;
    if (!savePictureFile(path, PictureFormat::Bmp, constPictureView(m_picture),
                         static_cast<std::size_t>(m_picture.width()), static_cast<std::size_t>(m_picture.height()),
                         &error))
        m_dialogs.information(error);
}

// ---- the scan -----------------------------------------------------------------------------

void TFMain::B_DispcpyClick() {
    const JobScope job(*this);
    if (!job) return;
    fillPictureFrame();
    ScanOperation scan(
        m_link, [this] { return currentArea(*this); }, [this] { return pictureView(m_picture); });
    connect(&scan, &Operation::busyChanged, this, [this](bool busy) {
        // Starting: the picture hides and the buttons switch; ended: they switch back
        // before the result is shown.
        if (busy) I_Scan->hide();
        B_Dispcpy->setEnabled(!busy);
        B_Abort->setEnabled(busy);
    });
    connect(&scan, &Operation::captionChanged, L_Spalte, &QLabel::setText);
    connect(&scan, &Operation::progressChanged, PB_Scan, [this](int value, int) { PB_Scan->setValue(value); });
    const OperationOutcome result = scan.run();
    I_Scan->show();
    pumpOnce();
    m_dialogs.information(result.text);
}

void TFMain::B_AbortClick() {
    cancelScan(m_link);
}

}  // namespace qal
