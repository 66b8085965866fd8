// The hidden receiver page "QAL38E" of the main window: a picture area, a level field with
// step buttons, a scroll bar, the PC's audio output devices, and a grip shape that the
// device's code-2 replies move while the Recorder page is shown.

#include "app/main_window.h"
#include "app/widget_place.h"
#include "link/device_link.h"
#include "receiver/shape_widget.h"

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace qal {

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_brush);
    // A circle: the largest that fits, centred.
    const int side = std::min(width(), height()) - 1;
    painter.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

namespace {

QStringList platformAudioOutputs() {
    QStringList names;
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) names << device.description();
    return names;
}

}  // namespace

void TFMain::buildReceiverPage() {
    QWidget* page = TS_QAL71;
    I_Display = place<QLabel>(page, "I_Display", 8, 64, 793, 433);
    I_Display->setScaledContents(true);
    L_Sample = place<QLabel>(page, "L_Sample", 136, 8, 47, 13, QStringLiteral("Sample: 0"));
    L_Sample->adjustSize();
    L_Rate = place<QLabel>(page, "L_Rate", 336, 8, 65, 13, QStringLiteral("Samplerate: 0"));
    L_Rate->adjustSize();
    S_Wheel = place<ShapeWidget>(page, "S_Wheel", 848, 336, 100, 100);
    S_Wheel->setBrush(QColor(0xC0, 0xC0, 0xC0));  // silver
    S_Grip = place<ShapeWidget>(page, "S_Grip", 888, 336, 20, 29);

    // Read-only, so nothing can be typed: the field holds its start text "*.*" until a
    // step writes a number.
    E_Ebene = place<QLineEdit>(page, "E_Ebene", 760, 28, 25, 21, QStringLiteral("*.*"));
    E_Ebene->setReadOnly(true);
    connect(E_Ebene, &QLineEdit::textChanged, this, &TFMain::E_EbeneChange);
    B_Minus = place<QPushButton>(page, "B_Minus", 741, 29, 20, 20, QStringLiteral("-"));
    connect(B_Minus, &QPushButton::clicked, this, &TFMain::B_MinusClick);
    B_PLus = place<QPushButton>(page, "B_PLus", 784, 29, 20, 20, QStringLiteral("+"));
    connect(B_PLus, &QPushButton::clicked, this, &TFMain::B_PLusClick);
    B_Capture = place<QPushButton>(page, "B_Capture", 816, 24, 75, 25, QStringLiteral("Capture"));
    B_End = place<QPushButton>(page, "B_End", 896, 24, 75, 25, QStringLiteral("Ende"));
    B_End->setEnabled(false);

    SB_Display = place<QScrollBar>(page, "SB_Display", 8, 32, 721, 16, Qt::Horizontal);
    SB_Display->setRange(0, 64575);
    SB_Display->setSingleStep(10);
    SB_Display->setPageStep(100);
    connect(SB_Display, &QScrollBar::valueChanged, this, &TFMain::SB_DisplayChange);

    CB_Mess = place<QCheckBox>(page, "CB_Mess", 576, 8, 177, 17, QStringLiteral("Spektrum mit Messgenauigkeit"));
    B_Audio = place<QPushButton>(page, "B_Audio", 856, 88, 75, 25, QStringLiteral("Audio"));
    connect(B_Audio, &QPushButton::clicked, this, &TFMain::B_AudioClick);
    CB_Audio = place<QComboBox>(page, "CB_Audio", 816, 136, 153, 21);
    CB_Audio->addItem(QStringLiteral("keine Audio-Device"));
    CB_Audio->setCurrentIndex(0);
    CB_AOK = place<QCheckBox>(page, "CB_AOK", 824, 168, 137, 17, QStringLiteral("Verwendung möglich"));

    audioOutputNames = platformAudioOutputs;

    // Reply code 2 on the recorder routing: the high half of the code word, unsigned, moves
    // the grip that many pixels to the right.
    m_link.hooks().gripMovement = [this](std::uint32_t codeWord) {
        S_Grip->move(S_Grip->x() + static_cast<int>(codeWord >> 16), S_Grip->y());
    };
}

void TFMain::E_EbeneChange() {
    // The level field's changes need no action.
}

void TFMain::SB_DisplayChange(int position) {
    DisplayPosition = position;
}

namespace {

// The level field's text as a whole number; nothing (after reporting it) when it is none.
std::optional<int> levelOf(const QString& text, Dialogs& dialogs) {
    bool ok = false;
    const int level = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        dialogs.information(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return std::nullopt;
    }
    return level;
}

}  // namespace

void TFMain::B_MinusClick() {
    if (E_Ebene->text() == QLatin1String("1")) return;
    if (const auto level = levelOf(E_Ebene->text(), m_dialogs)) E_Ebene->setText(QString::number(*level - 1));
}

void TFMain::B_PLusClick() {
    if (E_Ebene->text() == QLatin1String("16")) return;
    if (const auto level = levelOf(E_Ebene->text(), m_dialogs)) E_Ebene->setText(QString::number(*level + 1));
}

void TFMain::B_AudioClick() {
    CB_Audio->clear();
    CB_Audio->addItem(QStringLiteral("kein Audio-Device"));
    const QStringList names = audioOutputNames ? audioOutputNames() : QStringList();
    CB_Audio->addItems(names);
    CB_Audio->setCurrentIndex(static_cast<int>(names.size()));
}

}  // namespace qal
