// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Help > Info: who makes the utility, and its version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace qal {

class TDLG_Info final : public QDialog {
    Q_OBJECT
public:
    explicit TDLG_Info(QWidget* parent = nullptr);

    QLabel* StaticText5 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
};

}  // namespace qal
