// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Display Copy page: the scan area and its presets, the frame colour, the picture, the
// scan, Live, the clipboard and the bitmap file; and the page's scan state: the scan that
// runs, for Cancel, and its progress shown at the screen's pace.
//
// A scan reports every column (captionChanged: the column label, progressChanged: the bar);
// a fast device brings hundreds a second. The page keeps the newest values and shows them at
// most once every `pace_ms`, and only what changed: the label and the bar when their values
// changed, the picture only in the rectangle of the columns painted since the last repaint.
// When the scan ends, what is left is shown at once.

#include "app/screen_pace.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;

namespace qal {

class DeviceLink;
class Dialogs;
class PageHost;
class ScanOperation;

class ScanProgressView final : public QObject {
public:
    ScanProgressView(QLabel* column, QProgressBar* bar, QWidget* picture, int pace_ms, QObject* parent = nullptr);

    // Follows `scan` until it ends. `columnShown` is called with each column label that
    // reaches the screen. `showAtEnd`: its last values are shown at once when it ends (Live
    // shows its frames' ends at the screen's pace, and flushes once when it stops).
    void follow(ScanOperation& scan, std::function<void(const QString& column)> columnShown = {},
                bool showAtEnd = true);
    // Shows now what came since the last repaint.
    void flush();

    // Repaints so far that changed something (for tests: the pace holds).
    int repaints() const { return m_pace.showings(); }

private:
    // The column label as shown and as the number of the columns the scan has painted.
    void onCaption(const QString& text, int column);
    void onProgress(int value);
    bool show();
    QRect columns(int from, int to) const;

    QLabel* m_column;
    QProgressBar* m_bar;
    QWidget* m_picture;
    ScreenPace m_pace;
    std::function<void(const QString&)> m_columnShown;
    QString m_caption;
    bool m_captionChanged = false;
    int m_progress = 0;
    bool m_progressChanged = false;
    // Every column below `m_highest` has come; the picture is repainted from `m_repaintFrom`.
    // A column is painted one reply late (while the device sends the next), so each repaint
    // starts at the last column of the repaint before, until the scan has ended.
    int m_highest = 0;
    int m_repaintFrom = 0;
    bool m_ended = false;
    QRect m_carried;  // columns of the scan before that are not repainted yet
};

// The page's running scan (Scan, or the frame of Live under way). It is found among the
// window's children by its type.
class DisplayScanState final : public QObject {
    Q_OBJECT
public:
    DisplayScanState(QLabel* column, QProgressBar* bar, QWidget* picture, int pace_ms, QObject* parent)
        : QObject(parent), view(column, bar, picture, pace_ms) {}

    // Cancels the running scan, if one runs (otherwise nothing is sent): it ends at its next
    // await, also between two passes, and the device is told to stop.
    void cancelRunning(DeviceLink& link);

    ScanProgressView view;
    QPointer<ScanOperation> running;  // set and cleared by the coroutine that runs the scan
};

class DisplayPage final : public QWidget {
    Q_OBJECT
public:
    explicit DisplayPage(PageHost& host, QWidget* parent = nullptr);

    QWidget* I_Scan = nullptr;  // shows the top left W + 10 x H + 10 of the picture
    QLabel* L_Spaltet = nullptr;
    QLabel* L_Spalte = nullptr;
    QPushButton* B_Dispcpy = nullptr;
    QPushButton* B_Abort = nullptr;
    QPushButton* B_Clip = nullptr;
    QProgressBar* PB_Scan = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QSpinBox* SE_X = nullptr;
    QSpinBox* SE_Y = nullptr;
    QSpinBox* SE_B = nullptr;  // the width W
    QSpinBox* SE_H = nullptr;  // the height H
    QRadioButton* RB_GVGA = nullptr;
    QRadioButton* RB_GWVGA = nullptr;
    QRadioButton* RB_DVGA = nullptr;
    QRadioButton* RB_DWVGA = nullptr;
    QScrollArea* SC_Scan = nullptr;  // shows `I_Scan` whole, scrolled when the page is smaller
    QFrame* S_Rahmen = nullptr;      // shows the frame colour; a click (or Space) chooses it
    QColor CD_Rahmen = Qt::black;    // the frame colour
    void SE_XChange();
    void SE_YChange();
    void SE_BChange();
    void SE_HChange();
    void RB_GVGAClick();
    void RB_GWVGAClick();
    void RB_DVGAClick();
    void RB_DWVGAClick();
    void S_RahmenMouseUp();
    void B_ClipClick();
    void B_DispcpyClick();
    void B_AbortClick();
    // "Live": scans the area again and again while it is down, each column drawn as it comes;
    // frames per second and the age of the last complete frame in the status bar. Released,
    // by Cancel, by leaving the page or by a failing scan (whose text is shown) it stops.
    QPushButton* B_Live = nullptr;
    void B_LiveToggled(bool on);
    bool liveRunning() const { return m_liveRunning; }
    int liveFrames() const { return m_liveFrames; }
    // The last complete frame: what the clipboard and Save take while Live runs, and what
    // the picture shows again when Live ends (the half-drawn frame is dropped).
    const QImage& lastCompleteFrame() const { return m_lastFrame; }
    QImage& picture() { return m_picture; }

    // Start-up: the picture filled with the frame colour.
    void fillPictureFrame();
    // File > Save on this page: the picture as a bitmap file.
    void saveBitmapFile();
    // The page is no longer shown: Live ends (replies reach the scan only while it is).
    void pageLeft();

private:
    void restoreSettings();
    void bindSettings();
    void setFrameShapeColour(const QColor& colour);
    void runLive();

    PageHost& m_host;
    DeviceLink& m_link;
    Dialogs& m_dialogs;
    DisplayScanState* m_scan = nullptr;
    QImage m_picture;
    QImage m_lastFrame;  // Live: the last complete frame
    bool m_liveRunning = false;
    bool m_liveStop = false;  // Live released or cancelled: ends after the scan under way
    int m_liveFrames = 0;
};

}  // namespace qal
