// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/flac_worker.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qal {

namespace {
// The most the worker takes at a time: small enough to make room often, large enough that
// the lock is taken rarely.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
}  // namespace

// The ring's size is a divisor later on, so a capacity of 0 must not pass; at least 64 bytes are
// taken.
FlacWorker::FlacWorker(FlacSink sink, std::size_t capacity)
    : m_encoder(std::move(sink)), m_ring(std::max<std::size_t>(capacity, 64)) {}

// m_alive is cleared first: a wake-up already posted, or posted while the worker is being joined,
// then leaves m_wakeup alone.
FlacWorker::~FlacWorker() {
    *m_alive = false;
    stop();
}

// The lock is released before the join, because the worker needs it to see m_stopping and leave. A
// second call finds no thread to join and returns.
void FlacWorker::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_running = false;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

FlacStatus FlacWorker::begin(std::uint8_t format, std::string_view title, std::uint64_t total_frames) {
    if (m_thread.joinable()) {
        m_error = "the stream was started already";
        return FlacStatus::EncoderFailed;
    }
    // Runs before the thread exists; from then on the encoder belongs to the worker until stop()
    // has joined it.
    const FlacStatus status = m_encoder.begin(format, title, total_frames);
    m_error = m_encoder.error();
    if (status != FlacStatus::Ok) return status;
    {
        const std::lock_guard lock(m_mutex);
        m_status = FlacStatus::Ok;
        m_running = true;
        m_stopping = false;
    }
    m_thread = std::thread([this] { run(); });
    return FlacStatus::Ok;
}

FlacStatus FlacWorker::add(std::span<const std::uint8_t> pcm) {
    std::unique_lock lock(m_mutex);
    const auto failed = [&] {
        m_error = m_workerError;
        return m_status;
    };
    if (m_status != FlacStatus::Ok) return failed();
    if (!m_running) return FlacStatus::NotStarted;
    const std::size_t size = m_ring.size();
    while (!pcm.empty()) {
        m_changed.wait(lock, [&] { return m_status != FlacStatus::Ok || queuedLocked() < size; });
        if (m_status != FlacStatus::Ok) return failed();
        const auto at = static_cast<std::size_t>(m_added % size);
        // Takes the least of input, free space and the stretch to the ring's end. With a ring of
        // 64, 60 added and 20 taken, 24 bytes are free but 4 fit before the end; the next pass
        // goes on at 0.
        const std::size_t count = std::min({pcm.size(), size - queuedLocked(), size - at});
        // The worker reads only what is queued: the free part is this thread's to fill.
        lock.unlock();
        std::memcpy(m_ring.data() + at, pcm.data(), count);
        lock.lock();
        m_added += count;
        pcm = pcm.subspan(count);
        m_changed.notify_all();
    }
    return FlacStatus::Ok;
}

void FlacWorker::run() {
    std::unique_lock lock(m_mutex);
    const std::size_t size = m_ring.size();
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || queuedLocked() > 0; });
        // Wins over bytes still queued, so finish waits for an empty ring before it stops the
        // worker.
        if (m_stopping) break;
        const auto at = static_cast<std::size_t>(m_taken % size);
        const std::size_t count = std::min({queuedLocked(), size - at, kPieceBytes});
        lock.unlock();
        // m_taken is not moved until the call returns, so add cannot overwrite these bytes while
        // they are read without the lock.
        const FlacStatus status = m_encoder.addPcm({m_ring.data() + at, count});
        lock.lock();
        m_taken += count;
        if (status != FlacStatus::Ok) {
            m_status = status;
            m_workerError = m_encoder.error();
        }
        // A failure wakes the job too, since the ring may never drain then. The mark is cleared so
        // that one wait gets one wake-up.
        if (m_wakeAt != SIZE_MAX && (queuedLocked() <= m_wakeAt || m_status != FlacStatus::Ok)) {
            m_wakeAt = SIZE_MAX;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive = m_alive] {
                    if (*alive) m_wakeup.wakeNow();
                },
                Qt::QueuedConnection);
        }
        m_changed.notify_all();
        if (m_status != FlacStatus::Ok) break;
    }
}

bool FlacWorker::wantsRoom() const {
    const std::lock_guard lock(m_mutex);
    return m_running && m_status == FlacStatus::Ok && queuedLocked() > m_ring.size() / 2;
}

QCoro::Task<> FlacWorker::room() { return waitUntilQueuedAtMost(m_ring.size() / 4); }

QCoro::Task<> FlacWorker::drained() { return waitUntilQueuedAtMost(0); }

QCoro::Task<> FlacWorker::waitUntilQueuedAtMost(std::size_t fill) {
    bool wait = false;
    {
        const std::lock_guard lock(m_mutex);
        wait = m_running && m_status == FlacStatus::Ok && queuedLocked() > fill;
        // Set under the lock that tested the fill, so the worker cannot pass the mark unseen in
        // between. One mark serves one waiting job at a time.
        if (wait) m_wakeAt = fill;
    }
    if (wait) co_await m_wakeup.wait();
}

FlacStatus FlacWorker::finish() {
    {
        std::unique_lock lock(m_mutex);
        if (m_status == FlacStatus::Ok && !m_running) return FlacStatus::NotStarted;
        m_changed.wait(lock, [&] { return queuedLocked() == 0 || m_status != FlacStatus::Ok; });
    }
    stop();
    // Read without the lock: the worker has been joined.
    if (m_status != FlacStatus::Ok) {
        m_error = m_workerError;
        return m_status;
    }
    const FlacStatus status = m_encoder.finish();
    m_error = m_encoder.error();
    return status;
}

}  // namespace qal
