// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screen_pace.h"

#include <QLabel>
#include <QProgressBar>

namespace qal {

ScreenPace::ScreenPace(std::function<bool()> show, QObject* parent, int frame_ms)
    : QObject(parent), m_show(std::move(show)), m_frame_ms(frame_ms) {
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ScreenPace::flush);
}

void ScreenPace::changed() {
    m_waiting = true;
    // While replies follow each other the event loop is never idle, and a timer may wait
    // behind them: an update that is due is shown at once; the timer shows the newest one
    // when the frame is over and no other update came to show it.
    const qint64 age = m_lastShown ? m_clock() - *m_lastShown : m_frame_ms;
    if (age >= m_frame_ms) {
        flush();
        return;
    }
    if (!m_timer.isActive()) m_timer.start(static_cast<int>(m_frame_ms - age));
}

void ScreenPace::flush() {
    m_timer.stop();
    // A frame starts with every showing, also one that found nothing new.
    m_lastShown = m_clock();
    if (!std::exchange(m_waiting, false)) return;
    if (!m_show()) return;
    ++m_showings;
    emit shown();
}

void ScreenPace::drop() {
    m_timer.stop();
    m_waiting = false;
}

bool showText(QLabel* label, const QString& text) {
    if (label->text() == text) return false;
    label->setText(text);
    return true;
}

bool showValue(QProgressBar* bar, int value) {
    if (bar->value() == value) return false;
    bar->setValue(value);
    return true;
}

}  // namespace qal
