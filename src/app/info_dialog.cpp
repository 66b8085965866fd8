#include "app/info_dialog.h"

#include "app/app_icon.h"

#include <QLabel>
#include <QPushButton>

namespace qal {

namespace {

QLabel* text(QWidget* parent, const QString& content, int x, int y, int pixelHeight, bool bold) {
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    label->setFont(font);
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

TDLG_Info::TDLG_Info(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLG_Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(273, 248);

    StaticText5 = text(this, QStringLiteral("Interfaceprogramm für QAL"), 40, 16, 13, true);
    StaticText5->setObjectName(QStringLiteral("StaticText5"));
    StaticText5->resize(192, 20);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(appIcon(32));
    Image1->setGeometry(32, 56, 32, 32);

    text(this, QStringLiteral("QAL Pocket Service Team"), 88, 48, 13, false);
    text(this, QStringLiteral("Receiver service software"), 88, 64, 13, false);
    text(this, QStringLiteral("Open source, free to use"), 88, 88, 13, false);
    text(this, QStringLiteral("Made with Qt"), 88, 104, 13, false);
    text(this, QStringLiteral("qal-pocket.example.org"), 56, 128, 13, true);
    text(this, QStringLiteral("Version %1 (%2)").arg(QStringLiteral(QAL_VERSION_SHORT), QStringLiteral("2026")), 106, 152,
         11, false);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(104, 192, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace qal
