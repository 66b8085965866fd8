// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/info_dialog.h"

#include "app/app_icon.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct InfoDialogText {
    Q_DECLARE_TR_FUNCTIONS(InfoDialogText)
};

// A line of the dialog; `scale` sets its size against the dialog's font (the heading and
// the maker's lines are a little larger than the version line).
QLabel* text(QWidget* parent, const QString& content, double scale, bool bold) {
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(int(font.pixelSize() * scale));
    font.setBold(bold);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TDLG_Info::TDLG_Info(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLG_Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    constexpr double kLarger = 13.0 / 11.0;  // the maker's lines against the version line

    StaticText5 = text(this, QStringLiteral("Interfaceprogramm für QAL"), kLarger, true);
    StaticText5->setObjectName(QStringLiteral("StaticText5"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(appIcon(32));
    Image1->setFixedSize(32, 32);
    Image1->setAccessibleName(InfoDialogText::tr("Application icon"));

    auto* maker = new QVBoxLayout;
    maker->setSpacing(2);
    maker->addWidget(text(this, QStringLiteral("QAL Pocket Service Team"), kLarger, false));
    maker->addWidget(text(this, InfoDialogText::tr("Receiver service software"), kLarger, false));
    maker->addSpacing(8);
    maker->addWidget(text(this, InfoDialogText::tr("Open source, free to use"), kLarger, false));
    maker->addWidget(text(this, InfoDialogText::tr("Made with Qt"), kLarger, false));
    auto* makerRow = new QHBoxLayout;
    makerRow->addWidget(Image1, 0, Qt::AlignTop);
    makerRow->addSpacing(24);
    makerRow->addLayout(maker);
    makerRow->addStretch(1);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(75);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 16, 32, 24);
    layout->setSpacing(10);
    layout->addWidget(StaticText5, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addLayout(makerRow);
    layout->addSpacing(8);
    layout->addWidget(text(this, QStringLiteral("github.com/qalpocket/qal-pocket"), kLarger, true), 0,
                      Qt::AlignHCenter);
    layout->addWidget(
        text(this, InfoDialogText::tr("Version %1 (%2)").arg(QStringLiteral(QAL_VERSION_SHORT), QStringLiteral("2026")),
             1.0, false),
        0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // As large as its contents, never smaller than it was at the smallest font.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(273, 248);
}

}  // namespace qal
