// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden receiver page "QAL38E" of the main window: a picture area, a level field with
// step buttons, a scroll bar, the PC's audio output devices, and a grip shape that the
// device's code-2 replies move while the Recorder page is shown.

#include "receiver/receiver_page.h"

#include "app/dialogs.h"
#include "app/page_host.h"
#include "app/widget_place.h"

#include "link/byte_order.h"
#include "link/device_link.h"
#include "receiver/shape_widget.h"

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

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

ReceiverPage::ReceiverPage(PageHost& host, QWidget* parent) : QWidget(parent), m_dialogs(host.dialogs()) {
    QWidget* page = this;
    I_Display = named<QLabel>(page, "I_Display");
    I_Display->setScaledContents(true);
    I_Display->setMinimumSize(200, 120);
    I_Display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    I_Display->setAccessibleName(ReceiverPage::tr("Receiver display"));
    L_Sample = named<QLabel>(page, "L_Sample", ReceiverPage::tr("Sample: 0"));
    L_Rate = named<QLabel>(page, "L_Rate", ReceiverPage::tr("Samplerate: 0"));

    // The wheel and its grip are drawn where they are: the device's replies move the grip
    // by pixels, so the two sit inside a panel of their own, placed by pixels within it.
    P_Shapes = named<QWidget>(page, "P_Shapes");
    P_Shapes->setFixedSize(140, 110);
    S_Wheel = named<ShapeWidget>(P_Shapes, "S_Wheel");
    S_Wheel->setGeometry(20, 0, 100, 100);
    S_Wheel->setBrush(QColor(0xC0, 0xC0, 0xC0));  // silver
    S_Grip = named<ShapeWidget>(P_Shapes, "S_Grip");
    S_Grip->setGeometry(60, 0, 20, 29);

    // Read-only, so nothing can be typed: the field holds its start text "*.*" until a
    // step writes a number.
    E_Ebene = named<QLineEdit>(page, "E_Ebene", QStringLiteral("*.*"));
    E_Ebene->setReadOnly(true);
    E_Ebene->setFixedWidth(std::max(25, sampleWidth(E_Ebene, QStringLiteral("16"), 14)));
    E_Ebene->setAlignment(Qt::AlignCenter);
    E_Ebene->setAccessibleName(ReceiverPage::tr("Level"));
    connect(E_Ebene, &QLineEdit::textChanged, this, &ReceiverPage::E_EbeneChange);
    B_Minus = named<QPushButton>(page, "B_Minus", QStringLiteral("-"));
    B_Minus->setAccessibleName(ReceiverPage::tr("Level down"));
    connect(B_Minus, &QPushButton::clicked, this, &ReceiverPage::B_MinusClick);
    B_PLus = named<QPushButton>(page, "B_PLus", QStringLiteral("+"));
    B_PLus->setAccessibleName(ReceiverPage::tr("Level up"));
    connect(B_PLus, &QPushButton::clicked, this, &ReceiverPage::B_PLusClick);
    for (QPushButton* step : {B_Minus, B_PLus}) step->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    B_Capture = named<QPushButton>(page, "B_Capture", ReceiverPage::tr("&Capture"));
    B_End = named<QPushButton>(page, "B_End", QStringLiteral("&Ende"));
    B_End->setEnabled(false);

    SB_Display = named<QScrollBar>(page, "SB_Display", Qt::Horizontal);
    SB_Display->setRange(0, 64575);
    SB_Display->setSingleStep(10);
    SB_Display->setPageStep(100);
    SB_Display->setAccessibleName(ReceiverPage::tr("Display position"));
    connect(SB_Display, &QScrollBar::valueChanged, this, &ReceiverPage::SB_DisplayChange);

    CB_Mess = named<QCheckBox>(page, "CB_Mess", QStringLiteral("Spektrum mit Messgenauigkeit"));
    B_Audio = named<QPushButton>(page, "B_Audio", ReceiverPage::tr("&Audio"));
    B_Audio->setToolTip(ReceiverPage::tr("Lists the PC's audio output devices"));
    connect(B_Audio, &QPushButton::clicked, this, &ReceiverPage::B_AudioClick);
    CB_Audio = named<QComboBox>(page, "CB_Audio");
    CB_Audio->addItem(QStringLiteral("keine Audio-Device"));
    CB_Audio->setCurrentIndex(0);
    CB_Audio->setMinimumWidth(153);
    CB_Audio->setAccessibleName(ReceiverPage::tr("Audio output device"));
    CB_AOK = named<QCheckBox>(page, "CB_AOK", QStringLiteral("Verwendung möglich"));

    // Samples and the check box on top; the scroll bar with the level and the buttons; the
    // display, and beside it the audio chooser and the wheel.
    auto* top = new QHBoxLayout;
    top->addSpacing(128);
    top->addWidget(L_Sample);
    top->addSpacing(48);
    top->addWidget(L_Rate);
    top->addStretch(1);
    top->addWidget(CB_Mess);
    top->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(SB_Display, 1);
    controls->addSpacing(8);
    controls->addWidget(B_Minus);
    controls->addWidget(E_Ebene);
    controls->addWidget(B_PLus);
    controls->addSpacing(8);
    controls->addWidget(B_Capture);
    controls->addWidget(B_End);
    auto* side = new QVBoxLayout;
    side->setSpacing(10);
    side->addSpacing(16);
    side->addWidget(B_Audio, 0, Qt::AlignHCenter);
    side->addWidget(CB_Audio);
    side->addWidget(CB_AOK, 0, Qt::AlignHCenter);
    side->addStretch(1);
    side->addWidget(P_Shapes, 0, Qt::AlignHCenter);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(I_Display, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(controls);
    layout->addLayout(body, 1);
    tabOrder({CB_Mess, SB_Display, B_Minus, B_PLus, B_Capture, B_Audio, CB_Audio, CB_AOK});

    audioOutputNames = platformAudioOutputs;

    // Reply code 2 on the recorder routing: the high half of the code word, unsigned, moves
    // the grip that many pixels to the right.
    ReplyDecoders decoders;
    decoders[ItemKind::GripMovement] = [this](ByteSpan item) {
        if (item.size() < 4) return Decoded::none();
        const std::uint32_t codeWord = le::load32(item.data());
        S_Grip->move(S_Grip->x() + static_cast<int>(codeWord >> 16), S_Grip->y());
        return Decoded::none();
    };
    m_gripDecoder = host.link().attach(std::move(decoders));
}

void ReceiverPage::E_EbeneChange() {
    // The level field's changes need no action.
}

void ReceiverPage::SB_DisplayChange(int position) { DisplayPosition = position; }

namespace {

// The level field's text as a whole number; nothing (after reporting it) when it is none.
std::optional<int> levelOf(const QString& text, Dialogs& dialogs) {
    bool ok = false;
    const int level = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        dialogs.information(ReceiverPage::tr("'%1' is not a valid integer value").arg(text));
        return std::nullopt;
    }
    return level;
}

}  // namespace

void ReceiverPage::B_MinusClick() {
    if (E_Ebene->text() == QLatin1String("1")) return;
    if (const auto level = levelOf(E_Ebene->text(), m_dialogs)) E_Ebene->setText(QString::number(*level - 1));
}

void ReceiverPage::B_PLusClick() {
    if (E_Ebene->text() == QLatin1String("16")) return;
    if (const auto level = levelOf(E_Ebene->text(), m_dialogs)) E_Ebene->setText(QString::number(*level + 1));
}

QString ReceiverPage::chosenAudioOutput() const {
    return CB_Audio->currentIndex() > 0 ? CB_Audio->currentText() : QString();
}

void ReceiverPage::B_AudioClick() {
    CB_Audio->clear();
    CB_Audio->addItem(QStringLiteral("kein Audio-Device"));
    const QStringList names = audioOutputNames ? audioOutputNames() : QStringList();
    CB_Audio->addItems(names);
    CB_Audio->setCurrentIndex(static_cast<int>(names.size()));
}

}  // namespace qal
