// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A job's updates at the screen's pace: a job may report its progress thousands of times a
// second, the screen shows at most about 30 of them, and only what changed.
//
// A view keeps the newest values it was told and calls changed(); the pacer calls the view's
// show at once when the last showing is at least a frame old, otherwise from its one timer
// when the frame is over; flush() shows what waits now (the end of a job). The show sets only
// what differs from what is on the screen (showText, showValue) and says whether anything
// did.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QString;

namespace qal {

class ScreenPace final : public QObject {
    Q_OBJECT
public:
    // The shortest time between two showings (about 30 a second).
    static constexpr int kFrame_ms = 33;

    // `show` puts the newest values on the screen; true when it changed anything.
    explicit ScreenPace(std::function<bool()> show, QObject* parent = nullptr, int frame_ms = kFrame_ms);

    // Something new waits to be shown.
    void changed();
    // Shows what waits now, whatever the age of the last showing.
    void flush();
    // What waits is not shown (the job's own end shows something else).
    void drop();
    bool waiting() const { return m_waiting; }
    // The showings so far that changed something.
    int showings() const { return m_showings; }
    // The milliseconds clock the frames are measured on (tests give their own).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    // After a showing that changed something.
    void shown();

private:
    std::function<bool()> m_show;
    std::function<qint64()> m_clock;
    int m_frame_ms;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::optional<qint64> m_lastShown;  // on m_clock
    bool m_waiting = false;
    int m_showings = 0;
};

// Sets a label's text or a bar's value only when it differs from the one shown; true when it
// did.
bool showText(QLabel* label, const QString& text);
bool showValue(QProgressBar* bar, int value);

}  // namespace qal
