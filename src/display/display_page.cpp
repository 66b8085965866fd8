// SPDX-License-Identifier: GPL-3.0-or-later
// The Display Copy page of the main window: the scan area and its presets, the frame colour,
// the picture, the scan, the clipboard and the bitmap file.

#include "display/display_page.h"

#include "app/dialogs.h"
#include "app/page_host.h"
#include "app/widget_place.h"
#include "display/picture_file.h"
#include "display/scan_area.h"
#include "display/scan_operation.h"
#include "link/device_link.h"

#include <qcoro/qcorotask.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <deque>
#include <utility>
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
// It takes the keyboard focus, and Space or Enter chooses the colour as a click does.
class FrameShape final : public QFrame {
public:
    explicit FrameShape(QWidget* parent) : QFrame(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onMouseUp;
    void setFill(const QColor& colour) {
        m_fill = colour;
        update();
    }
    QColor fill() const { return m_fill; }

protected:
    QSize sizeHint() const override { return {25, 25}; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(m_fill);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (hasFocus()) {
            // The focus shows as a second ring around the swatch.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (onMouseUp) onMouseUp();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) {
            event->accept();
            if (onMouseUp) onMouseUp();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    QColor m_fill = Qt::black;
};

// The picture's frame: as large as the picture wants, and scrolls when the page is smaller.
class PictureFrame final : public QScrollArea {
public:
    explicit PictureFrame(QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(false);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFrameShape(QFrame::NoFrame);
    }
    QSize sizeHint() const override {
        // The whole bitmap, whatever the area: the page does not jump when a preset changes.
        return QSize(kPictureWidth, kPictureHeight) + QSize(2 * frameWidth(), 2 * frameWidth());
    }
    QSize minimumSizeHint() const override { return {160, 120}; }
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
    return ConstPictureView{std::span<const std::uint32_t>(pixels, stride * static_cast<std::size_t>(picture.height())),
                            static_cast<std::size_t>(picture.width()), static_cast<std::size_t>(picture.height()),
                            stride};
}

QSpinBox* spinEdit(QWidget* parent, const char* name, AreaField field, int value, const QString& accessibleName) {
    auto* spin = named<QSpinBox>(parent, name);
    const ValueRange range = areaFieldRange(field);
    spin->setRange(range.m_minimum, range.m_maximum);
    spin->setValue(value);
    spin->setMinimumWidth(65);
    spin->setAccessibleName(accessibleName);
    return spin;
}

}  // namespace

DisplayPage::DisplayPage(PageHost& host, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_link(host.link()),
      m_dialogs(host.dialogs()),
      m_picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32) {
    m_picture.fill(Qt::black);
    QWidget* page = this;
    SC_Scan = new PictureFrame(page);
    SC_Scan->setObjectName(QStringLiteral("SC_Scan"));
    I_Scan = new ImageControl(m_picture, nullptr);
    I_Scan->setObjectName(QStringLiteral("I_Scan"));
    I_Scan->resize(kPictureWidth, kPictureHeight);
    I_Scan->setAccessibleName(DisplayPage::tr("Copied screen"));
    SC_Scan->setWidget(I_Scan);

    L_Spaltet = named<QLabel>(page, "L_Spaltet", DisplayPage::tr("Column:"));
    L_Spalte = named<QLabel>(page, "L_Spalte", QStringLiteral("0"));
    // A fixed size: a new number repaints the label and never lays the page out again.
    L_Spalte->setFixedSize(std::max(30, sampleWidth(L_Spalte, QStringLiteral("800"), 0)),
                           L_Spalte->sizeHint().height());
    L_Spalte->setAccessibleDescription(DisplayPage::tr("Column"));
    L_Spaltet->setBuddy(L_Spalte);

    B_Dispcpy = named<QPushButton>(page, "B_Dispcpy", DisplayPage::tr("&Scan"));
    B_Dispcpy->setToolTip(DisplayPage::tr("Copies the chosen area of the device's screen into the picture"));
    B_Abort = named<QPushButton>(page, "B_Abort", DisplayPage::tr("Ca&ncel"));
    B_Abort->setEnabled(false);
    B_Abort->setToolTip(DisplayPage::tr("Stops the running scan; the columns read so far stay in the picture"));
    B_Clip = named<QPushButton>(page, "B_Clip", DisplayPage::tr("To &Clipboard"));
    B_Clip->setToolTip(DisplayPage::tr("Puts the whole picture on the clipboard"));
    connect(B_Dispcpy, &QPushButton::clicked, this, &DisplayPage::B_DispcpyClick);
    connect(B_Abort, &QPushButton::clicked, this, &DisplayPage::B_AbortClick);
    connect(B_Clip, &QPushButton::clicked, this, &DisplayPage::B_ClipClick);
    B_Live = named<QPushButton>(page, "B_Live", DisplayPage::tr("&Live"));
    B_Live->setCheckable(true);
    B_Live->setToolTip(
        DisplayPage::tr("Scans the area again and again while it is down; the clipboard and Save take "
                        "the last complete frame"));
    connect(B_Live, &QPushButton::toggled, this, &DisplayPage::B_LiveToggled);

    PB_Scan = named<QProgressBar>(page, "PB_Scan");
    PB_Scan->setRange(0, ScanOperation::kProgressMaximum);
    PB_Scan->setValue(0);
    PB_Scan->setTextVisible(true);
    PB_Scan->setFormat(QStringLiteral("%p%"));
    PB_Scan->setAccessibleName(DisplayPage::tr("Scan progress"));
    m_scan = new DisplayScanState(L_Spalte, PB_Scan, I_Scan, PageHost::kScreenPace_ms, this);

    GroupBox1 = named<QGroupBox>(page, "GroupBox1", DisplayPage::tr("Area"));
    Label5 = named<QLabel>(GroupBox1, "Label5", QStringLiteral("X:"));
    Label6 = named<QLabel>(GroupBox1, "Label6", QStringLiteral("Y:"));
    Label7 = named<QLabel>(GroupBox1, "Label7", QStringLiteral("W:"));
    Label8 = named<QLabel>(GroupBox1, "Label8", QStringLiteral("H:"));
    const ScanArea start;
    SE_X = spinEdit(GroupBox1, "SE_X", AreaField::X, start.m_x, DisplayPage::tr("Area left (X)"));
    SE_Y = spinEdit(GroupBox1, "SE_Y", AreaField::Y, start.m_y, DisplayPage::tr("Area top (Y)"));
    SE_B = spinEdit(GroupBox1, "SE_B", AreaField::Width, start.m_width, DisplayPage::tr("Area width (W)"));
    SE_H = spinEdit(GroupBox1, "SE_H", AreaField::Height, start.m_height, DisplayPage::tr("Area height (H)"));
    Label5->setBuddy(SE_X);
    Label6->setBuddy(SE_Y);
    Label7->setBuddy(SE_B);
    Label8->setBuddy(SE_H);
    connect(SE_X, &QSpinBox::valueChanged, this, &DisplayPage::SE_XChange);
    connect(SE_Y, &QSpinBox::valueChanged, this, &DisplayPage::SE_YChange);
    connect(SE_B, &QSpinBox::valueChanged, this, &DisplayPage::SE_BChange);
    connect(SE_H, &QSpinBox::valueChanged, this, &DisplayPage::SE_HChange);

    RB_GVGA = named<QRadioButton>(GroupBox1, "RB_GVGA", DisplayPage::tr("Full VGA"));
    RB_GWVGA = named<QRadioButton>(GroupBox1, "RB_GWVGA", DisplayPage::tr("Full WVGA"));
    RB_DVGA = named<QRadioButton>(GroupBox1, "RB_DVGA", DisplayPage::tr("Diagram VGA"));
    RB_DWVGA = named<QRadioButton>(GroupBox1, "RB_DWVGA", DisplayPage::tr("Diagram WVGA"));
    RB_GVGA->setToolTip(DisplayPage::tr("The whole 640 × 480 screen"));
    RB_GWVGA->setToolTip(DisplayPage::tr("The whole 800 × 480 screen"));
    RB_DVGA->setToolTip(DisplayPage::tr("The diagram of a 640 × 480 screen"));
    RB_DWVGA->setToolTip(DisplayPage::tr("The diagram of an 800 × 480 screen"));
    RB_GWVGA->setChecked(true);
    const std::pair<QRadioButton*, void (DisplayPage::*)()> presets[] = {
        {RB_GVGA, &DisplayPage::RB_GVGAClick},
        {RB_GWVGA, &DisplayPage::RB_GWVGAClick},
        {RB_DVGA, &DisplayPage::RB_DVGAClick},
        {RB_DWVGA, &DisplayPage::RB_DWVGAClick},
    };
    for (const auto& [button, handler] : presets) {
        connect(button, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on) (this->*handler)();
        });
    }

    Label9 = named<QLabel>(GroupBox1, "Label9", DisplayPage::tr("Frame:"));
    auto* shape = named<FrameShape>(GroupBox1, "S_Rahmen");
    shape->setFill(CD_Rahmen);
    shape->onMouseUp = [this] { S_RahmenMouseUp(); };
    shape->setFixedSize(25, 25);
    shape->setAccessibleName(DisplayPage::tr("Frame colour"));
    shape->setToolTip(DisplayPage::tr("The colour around the copied area; click or press Space to choose it"));
    Label9->setBuddy(shape);
    S_Rahmen = shape;

    // The area group: the four values with their letters, the presets, the frame colour.
    auto* area = new QGridLayout(GroupBox1);
    area->setContentsMargins(16, 12, 16, 12);
    area->setHorizontalSpacing(10);
    area->setVerticalSpacing(6);
    const std::pair<QLabel*, QSpinBox*> values[] = {{Label5, SE_X}, {Label6, SE_Y}, {Label7, SE_B}, {Label8, SE_H}};
    int row = 0;
    for (const auto& [label, spin] : values) {
        area->addWidget(label, row, 0);
        area->addWidget(spin, row++, 1);
    }
    area->setRowMinimumHeight(row++, 6);
    for (QRadioButton* button : {RB_GVGA, RB_GWVGA, RB_DVGA, RB_DWVGA}) area->addWidget(button, row++, 0, 1, 2);
    area->setRowMinimumHeight(row++, 6);
    auto* frame = new QHBoxLayout;
    frame->addWidget(Label9);
    frame->addSpacing(12);
    frame->addWidget(S_Rahmen);
    frame->addStretch(1);
    area->addLayout(frame, row++, 0, 1, 2);
    area->setColumnStretch(1, 1);

    // Beside the picture: the area, the column count, progress and the buttons.
    auto* column = new QHBoxLayout;
    column->addWidget(L_Spaltet);
    column->addWidget(L_Spalte);
    column->addStretch(1);
    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    side->addWidget(GroupBox1);
    side->addSpacing(12);
    side->addLayout(column);
    side->addWidget(PB_Scan);
    side->addSpacing(8);
    int buttonWidth = 89;
    for (QPushButton* button : {B_Dispcpy, B_Live, B_Abort, B_Clip})
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    for (QPushButton* button : {B_Dispcpy, B_Live, B_Abort, B_Clip}) {
        button->setMinimumWidth(buttonWidth);
        side->addWidget(button, 0, Qt::AlignHCenter);
    }
    side->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(SC_Scan, 1);
    layout->addLayout(side);
    tabOrder(
        {SE_X, SE_Y, SE_B, SE_H, RB_GVGA, RB_GWVGA, RB_DVGA, RB_DWVGA, S_Rahmen, B_Dispcpy, B_Live, B_Abort, B_Clip});
    restoreSettings();
    bindSettings();
}

// Replies reach the scan only while the page is shown: leaving it ends Live.
void DisplayPage::pageLeft() {
    if (m_liveRunning) B_Live->setChecked(false);
}

// ---- settings: the frame colour, the preset and the area ------------------------------------

void DisplayPage::restoreSettings() {
    QSettings settings;
    const QColor frame(settings.value(QStringLiteral("display/frameColour")).toString());
    if (frame.isValid()) {
        CD_Rahmen = frame;
        setFrameShapeColour(frame);
    }
    const QString preset = settings.value(QStringLiteral("display/preset")).toString();
    for (QRadioButton* button : {RB_GVGA, RB_GWVGA, RB_DVGA, RB_DWVGA})
        if (button->objectName() == preset) button->setChecked(true);
    const QVariantList area = settings.value(QStringLiteral("display/area")).toList();
    if (area.size() == 4) {
        // Width and height first to 1, so the position is not pulled back by the old size.
        SE_B->setValue(1);
        SE_H->setValue(1);
        SE_X->setValue(area[0].toInt());
        SE_Y->setValue(area[1].toInt());
        SE_B->setValue(area[2].toInt());
        SE_H->setValue(area[3].toInt());
    }
}

void DisplayPage::bindSettings() {
    for (QRadioButton* button : {RB_GVGA, RB_GWVGA, RB_DVGA, RB_DWVGA})
        connect(button, &QRadioButton::toggled, this, [button](bool on) {
            if (on) QSettings().setValue(QStringLiteral("display/preset"), button->objectName());
        });
    for (QSpinBox* spin : {SE_X, SE_Y, SE_B, SE_H})
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            QSettings().setValue(QStringLiteral("display/area"),
                                 QVariantList{SE_X->value(), SE_Y->value(), SE_B->value(), SE_H->value()});
        });
}

// ---- the area -------------------------------------------------------------------------

namespace {

// L: the screen width of the selected preset.
int screenWidth(const DisplayPage& w) {
    return (w.RB_GVGA->isChecked() || w.RB_DVGA->isChecked()) ? kVgaScreenWidth : kWvgaScreenWidth;
}

ScanArea currentArea(const DisplayPage& w) {
    return ScanArea{w.SE_X->value(), w.SE_Y->value(), w.SE_B->value(), w.SE_H->value()};
}

}  // namespace

void DisplayPage::SE_XChange() {
    const int limit = screenWidth(*this) - SE_B->value();
    if (SE_X->value() > limit) SE_X->setValue(limit);
}

void DisplayPage::SE_YChange() {
    const int limit = kScreenHeight - SE_H->value();
    if (SE_Y->value() > limit) SE_Y->setValue(limit);
}

void DisplayPage::SE_BChange() {
    const int limit = screenWidth(*this) - SE_X->value();
    if (SE_B->value() > limit) SE_B->setValue(limit);
    I_Scan->resize(SE_B->value() + 2 * kPictureMargin, I_Scan->height());
}

void DisplayPage::SE_HChange() {
    const int limit = kScreenHeight - SE_Y->value();
    if (SE_H->value() > limit) SE_H->setValue(limit);
    I_Scan->resize(I_Scan->width(), SE_H->value() + 2 * kPictureMargin);
}

namespace {

struct PresetStep {
    QSpinBox* DisplayPage::*spin;
    int value;
};

void applyPreset(DisplayPage& w, std::initializer_list<PresetStep> steps) {
    for (const PresetStep& step : steps) (w.*step.spin)->setValue(step.value);
    const PictureSize size = imageControlSize(currentArea(w));
    w.I_Scan->resize(size.m_width, size.m_height);
}

}  // namespace

void DisplayPage::RB_GVGAClick() {
    applyPreset(
        *this,
        {{&DisplayPage::SE_X, 0}, {&DisplayPage::SE_Y, 0}, {&DisplayPage::SE_B, 640}, {&DisplayPage::SE_H, 480}});
}

void DisplayPage::RB_GWVGAClick() {
    applyPreset(
        *this,
        {{&DisplayPage::SE_X, 0}, {&DisplayPage::SE_Y, 0}, {&DisplayPage::SE_B, 800}, {&DisplayPage::SE_H, 480}});
}

void DisplayPage::RB_DVGAClick() {
    applyPreset(*this, {{&DisplayPage::SE_B, 1},
                        {&DisplayPage::SE_H, 1},
                        {&DisplayPage::SE_X, 0},
                        {&DisplayPage::SE_Y, 93},
                        {&DisplayPage::SE_B, 520},
                        {&DisplayPage::SE_H, 387}});
}

void DisplayPage::RB_DWVGAClick() {
    applyPreset(*this, {{&DisplayPage::SE_B, 1},
                        {&DisplayPage::SE_H, 1},
                        {&DisplayPage::SE_X, 0},
                        {&DisplayPage::SE_Y, 93},
                        {&DisplayPage::SE_B, 648},
                        {&DisplayPage::SE_H, 387}});
}

// ---- the frame colour and the picture -------------------------------------------------------

void DisplayPage::fillPictureFrame() {
    // The rectangle from (0, 0) to the control's size, right and bottom edges exclusive.
    const QSize visible = I_Scan ? I_Scan->size() : m_picture.size();
    qal::fillPictureFrame(pictureView(m_picture), PictureSize{visible.width(), visible.height()}, CD_Rahmen.rgb());
    if (I_Scan) I_Scan->update();
}

void DisplayPage::S_RahmenMouseUp() {
    const auto colour = m_dialogs.chooseColour(CD_Rahmen);
    if (!colour) return;
    CD_Rahmen = *colour;
    setFrameShapeColour(CD_Rahmen);
    fillPictureFrame();
    QSettings().setValue(QStringLiteral("display/frameColour"), CD_Rahmen.name());
}

void DisplayPage::setFrameShapeColour(const QColor& colour) { static_cast<FrameShape*>(S_Rahmen)->setFill(colour); }

void DisplayPage::B_ClipClick() {
    // While Live runs the picture is half drawn: the last complete frame goes instead.
    QGuiApplication::clipboard()->setImage(m_liveRunning ? m_lastFrame : m_picture);
}

void DisplayPage::saveBitmapFile() {
    // The frame as it is now: Live may draw on while the dialog is open.
    const QImage frame = m_liveRunning ? m_lastFrame : m_picture;
    m_host.SD_Datei = {QStringLiteral("*.BMP"), QStringLiteral("Bilddatei *.BMP|*.BMP")};
    const auto chosen = m_host.chooseFile(FileUse::Bitmap, m_host.SD_Datei, true);
    if (!chosen) return;
    QString path = *chosen;
    // A name typed without an extension gets the default one.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".BMP");
    QString error;
    if (!savePictureFile(path, PictureFormat::Bmp, constPictureView(frame), static_cast<std::size_t>(frame.width()),
                         static_cast<std::size_t>(frame.height()), &error))
        m_dialogs.information(error);
}

// ---- the scan's progress at the screen's pace ------------------------------------------------

ScanProgressView::ScanProgressView(QLabel* column, QProgressBar* bar, QWidget* picture, int pace_ms, QObject* parent)
    : QObject(parent),
      m_column(column),
      m_bar(bar),
      m_picture(picture),
      m_pace([this] { return show(); }, nullptr, pace_ms) {}

void ScanProgressView::follow(ScanOperation& scan, std::function<void(const QString&)> columnShown, bool showAtEnd) {
    m_columnShown = std::move(columnShown);
    // Columns of the scan before that wait for their repaint are repainted with the next one.
    if (m_highest > m_repaintFrom) m_carried |= columns(m_repaintFrom, m_highest);
    m_highest = 0;
    m_repaintFrom = 0;
    m_ended = false;
    connect(&scan, &Operation::captionChanged, this,
            [this, &scan](const QString& text) { onCaption(text, static_cast<int>(scan.columnLabel())); });
    connect(&scan, &Operation::progressChanged, this, [this](int value, int) { onProgress(value); });
    connect(&scan, &Operation::busyChanged, this, [this, showAtEnd](bool busy) {
        if (busy) return;
        m_ended = true;  // its last column is painted
        m_pace.changed();
        if (showAtEnd) flush();  // the last values, at once
    });
}

void ScanProgressView::onCaption(const QString& text, int column) {
    m_caption = text;
    m_captionChanged = true;
    // A keep-alive sets the label back to 0: the columns painted stay counted.
    m_highest = std::max(m_highest, column);
    m_pace.changed();
}

void ScanProgressView::onProgress(int value) {
    m_progress = value;
    m_progressChanged = true;
    m_pace.changed();
}

void ScanProgressView::flush() { m_pace.flush(); }

QRect ScanProgressView::columns(int from, int to) const {
    return QRect(kPictureMargin + from, 0, to - from, m_picture->height());
}

bool ScanProgressView::show() {
    bool changed = false;
    if (std::exchange(m_captionChanged, false)) {
        changed |= showText(m_column, m_caption);
        if (m_columnShown) m_columnShown(m_caption);
    }
    if (std::exchange(m_progressChanged, false)) changed |= showValue(m_bar, m_progress);
    QRect repaint = std::exchange(m_carried, QRect());
    if (m_highest > m_repaintFrom) {
        // The columns that came since the last repaint, and the one held back then.
        repaint |= columns(m_repaintFrom, m_highest);
        // The column that came last may still be held back: the next repaint covers it again.
        m_repaintFrom = m_ended ? m_highest : m_highest - 1;
    }
    if (!repaint.isEmpty()) {
        m_picture->update(repaint);
        changed = true;
    }
    return changed;
}

void DisplayScanState::cancelRunning(DeviceLink& link) {
    if (!running || !running->busy()) return;
    // The scan ends at its next await, also when it is between two passes now; the device is
    // told to stop.
    running->cancel();
    cancelScan(link);
}

// ---- the scan -----------------------------------------------------------------------------

void DisplayPage::B_DispcpyClick() {
    // The scan runs on the event loop; the click returns at once.
    [](DisplayPage& w) -> QCoro::Task<> {
        const JobScope job(w.m_host);
        if (!job) co_return;
        DisplayScanState& state = *w.m_scan;
        // The whole bitmap, not only the shown part, gets the frame colour: the clipboard and
        // the bitmap file carry nothing of an earlier, larger scan.
        w.m_picture.fill(w.CD_Rahmen);
        w.I_Scan->update();
        ScanOperation scan(
            w.m_link, [&w] { return currentArea(w); }, [&w] { return pictureView(w.m_picture); });
        w.m_host.bindJob(scan, [] { return DisplayPage::tr("display scan"); });
        // The status bar shows the column at the screen's pace, with the label.
        QObject::disconnect(&scan, &Operation::captionChanged, &w.m_host, nullptr);
        QObject::connect(&scan, &Operation::busyChanged, &w, [&w](bool busy) {
            // The buttons switch for the scan and back before the result is shown; the picture
            // stays in sight and fills column by column.
            w.B_Dispcpy->setEnabled(!busy);
            w.B_Abort->setEnabled(busy);
        });
        const int columns = w.SE_B->value();
        state.view.follow(scan, [&w, columns](const QString& column) {
            if (w.m_host.runningJob().isEmpty()) return;  // the job has ended: the slot is cleared
            w.m_host.showJobText(DisplayPage::tr("Display scan: column %1 of %2").arg(column).arg(columns));
        });
        state.running = &scan;
        const OperationOutcome result = co_await scan.run();
        state.running = nullptr;
        // A connection that went away has had its message from the link.
        if (!connectionGone(result.kind)) w.m_host.showJobResult(result.text);
    }(*this);
}

void DisplayPage::B_AbortClick() {
    if (m_liveRunning) {
        B_Live->setChecked(false);  // ends Live, cancelling the scan under way
        return;
    }
    (*m_scan).cancelRunning(m_link);
}

// ---- Live ---------------------------------------------------------------------------------

void DisplayPage::B_LiveToggled(bool on) {
    if (!on) {
        if (!m_liveRunning) return;
        m_liveStop = true;
        (*m_scan).cancelRunning(m_link);
        return;
    }
    if (!m_liveRunning) runLive();
}

namespace {

// Frames per second over the last few complete frames, and the age of the newest one.
class FrameClock {
public:
    FrameClock() { m_clock.start(); }
    void frameDone() {
        m_done.push_back(m_clock.elapsed());
        if (m_done.size() > 6) m_done.pop_front();
    }
    QString text() const {
        if (m_done.empty()) return DisplayPage::tr("Live: waiting for the first complete frame");
        const qint64 now = m_clock.elapsed();
        // One frame: the time from the start; more: the spacing of the recent ones.
        const double span_ms = m_done.size() > 1 ? double(m_done.back() - m_done.front()) : double(m_done.back());
        const double frames = m_done.size() > 1 ? double(m_done.size() - 1) : 1.0;
        const double rate = span_ms > 0 ? frames * 1000.0 / span_ms : 0.0;
        return DisplayPage::tr("Live: %1 frames/s, last complete frame %2 s ago")
            .arg(QLocale().toString(rate, 'f', 1), QLocale().toString(double(now - m_done.back()) / 1000.0, 'f', 1));
    }

private:
    QElapsedTimer m_clock;
    std::deque<qint64> m_done;
};

}  // namespace

void DisplayPage::runLive() {
    // Live runs on the event loop; the toggle returns at once.
    [](DisplayPage& w) -> QCoro::Task<> {
        const JobScope job(w.m_host);
        auto release = [&w] {
            const QSignalBlocker quiet(w.B_Live);
            w.B_Live->setChecked(false);
        };
        if (!job) {
            release();  // another job talks to the device
            co_return;
        }
        if (!w.m_link.CB_WLAN()) {
            release();
            w.m_host.showJobResult(DisplayPage::tr("No connection available!"));
            co_return;
        }
        DisplayScanState& state = *w.m_scan;
        w.m_liveRunning = true;
        w.m_liveStop = false;
        w.m_liveFrames = 0;
        w.m_lastFrame = w.m_picture.copy();
        w.m_host.setRunningJob(DisplayPage::tr("live display scan"));
        w.B_Dispcpy->setEnabled(false);
        w.B_Abort->setEnabled(true);
        // The whole bitmap once in the frame colour; then each frame draws over the one before,
        // column by column.
        w.m_picture.fill(w.CD_Rahmen);
        w.I_Scan->update();

        // The rate and the age of the last frame in the status bar: at the screen's pace as frames
        // come, and every 250 ms while they do not.
        FrameClock clock;
        QTimer status;
        status.setInterval(250);
        QObject::connect(&status, &QTimer::timeout, &w, [&w, &clock] { w.m_host.postJobText(clock.text()); });
        status.start();
        w.m_host.setJobText(clock.text());

        OperationOutcome failure;
        failure.ok = true;
        ScanArea drawn = currentArea(w);
        while (!w.m_liveStop && !w.m_host.closing()) {
            // A frame keeps the area it started with; a changed area gets a fresh frame around it.
            const ScanArea area = currentArea(w);
            if (area.m_x != drawn.m_x || area.m_y != drawn.m_y || area.m_width != drawn.m_width ||
                area.m_height != drawn.m_height) {
                w.m_picture.fill(w.CD_Rahmen);
                w.I_Scan->update();
                drawn = area;
            }
            ScanOperation scan(
                w.m_link, [area] { return area; }, [&w] { return pictureView(w.m_picture); });
            state.view.follow(scan, {}, false);
            state.running = &scan;
            const OperationOutcome result = co_await scan.run();
            state.running = nullptr;
            if (w.m_liveStop || w.m_host.closing()) break;
            if (!result.ok) {
                failure = result;
                break;
            }
            w.m_lastFrame = w.m_picture.copy();
            ++w.m_liveFrames;
            clock.frameDone();
            w.m_host.postJobText(clock.text());
        }
        status.stop();
        state.view.flush();

        w.m_liveRunning = false;
        w.m_host.setRunningJob(QString());
        // The picture shows the last complete frame again, as the clipboard and Save take it.
        w.m_picture = w.m_lastFrame;
        w.I_Scan->update();
        w.B_Dispcpy->setEnabled(true);
        w.B_Abort->setEnabled(false);
        release();
        // Said on the Display Copy page only: Live that ended because another page was chosen
        // leaves nothing in that page's status bar.
        const bool here = w.m_host.isShown(&w);
        w.m_host.setJobText(
            here && w.m_liveFrames > 0 ? DisplayPage::tr("Live ended after %1 frames").arg(w.m_liveFrames) : QString());
        // A connection that went away has had its message from the link.
        if (!failure.ok && !connectionGone(failure.kind)) w.m_host.showJobResult(failure.text);
    }(*this);
}

}  // namespace qal
