// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hidden receiver page "QAL38E": a picture area, a level field with step buttons, a
// scroll bar, the PC's audio output devices, and a grip shape that the device's code-2
// replies move while the Recorder page is shown. The grip-movement decoder stays attached
// for as long as the page is there.

#include "link/device_link.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace qal {

class Dialogs;
class PageHost;
class ShapeWidget;

class ReceiverPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReceiverPage(PageHost& host, QWidget* parent = nullptr);

    QLabel* I_Display = nullptr;
    QLabel* L_Sample = nullptr;
    QLabel* L_Rate = nullptr;
    ShapeWidget* S_Wheel = nullptr;
    ShapeWidget* S_Grip = nullptr;
    QLineEdit* E_Ebene = nullptr;
    QPushButton* B_Minus = nullptr;
    QPushButton* B_PLus = nullptr;
    QPushButton* B_Capture = nullptr;
    QPushButton* B_End = nullptr;
    QScrollBar* SB_Display = nullptr;
    QCheckBox* CB_Mess = nullptr;
    QPushButton* B_Audio = nullptr;
    QComboBox* CB_Audio = nullptr;
    QCheckBox* CB_AOK = nullptr;
    QWidget* P_Shapes = nullptr;  // the wheel and its grip, placed by pixels inside it
    qint32 DisplayPosition = 0;
    // The platform's audio output devices, by product name in the platform's order
    // (Qt Multimedia unless a test puts a list of its own here).
    std::function<QStringList()> audioOutputNames;
    void E_EbeneChange();
    void SB_DisplayChange(int position);
    void B_MinusClick();
    void B_PLusClick();
    void B_AudioClick();
    // The output chosen in `CB_Audio`; empty for its first entry, which stands for none chosen
    // (the platform's default).
    QString chosenAudioOutput() const;

private:
    Dialogs& m_dialogs;
    DecoderHandle m_gripDecoder;  // detaches the decoder when the page goes
};

}  // namespace qal
