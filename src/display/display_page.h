// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Display Copy page's scan state, beside the controls that the main window holds
// (display_page.cpp builds both): the scan that runs, for Cancel, and its progress shown at
// the screen's pace.
//
// A scan reports every column (captionChanged: the column label, progressChanged: the bar);
// a fast device brings hundreds a second. The page keeps the newest values and shows them at
// most once every `pace_ms`, and only what changed: the label and the bar when their values
// changed, the picture only in the rectangle of the columns painted since the last repaint.
// When the scan ends, what is left is shown at once.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

namespace qal {

class DeviceLink;
class ScanOperation;

class ScanProgressView final : public QObject {
public:
    ScanProgressView(QLabel* column, QProgressBar* bar, QWidget* picture, int pace_ms, QObject* parent = nullptr);

    // Follows `scan` until it ends. `columnShown` is called with each column label that
    // reaches the screen.
    void follow(ScanOperation& scan, std::function<void(const QString& column)> columnShown = {});
    // Shows now what came since the last repaint.
    void flush();

    // Repaints so far that changed something (for tests: the pace holds).
    int repaints() const { return m_repaints; }

private:
    void onCaption(const QString& text);
    void onProgress(int value);
    void due();

    QLabel* m_column;
    QProgressBar* m_bar;
    QWidget* m_picture;
    QTimer m_pace;
    std::function<void(const QString&)> m_columnShown;
    QString m_caption;
    bool m_captionChanged = false;
    int m_progress = 0;
    bool m_progressChanged = false;
    // Every column below `m_highest` has come; the picture is repainted from `m_repaintFrom`.
    // A column is painted one reply late (while the device sends the next), so each repaint
    // starts at the last column of the repaint before.
    int m_highest = 0;
    int m_repaintFrom = 0;
    int m_repaints = 0;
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

}  // namespace qal
