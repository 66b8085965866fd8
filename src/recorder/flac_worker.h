// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FLAC encoder (flac_encoder.h) on a thread of its own, fed through a bounded ring of PCM
// bytes, so that a copy's next request goes out while the samples before it are encoded.
//
//   job (main thread)                          worker thread
//   add(pcm) -- copies into the ring --------> takes what is queued, in order, and encodes it
//   co_await room()  when `wantsRoom()`        (writes to the sink from this thread)
//   co_await drained()
//   finish() -------- joins the worker, then finishes the stream on the caller's thread
//
// The ring holds at most `capacity` bytes. The job waits for room (co_await, never inside a
// wait) once more than half of it is taken, and goes on when a quarter or less is: memory
// stays bounded whatever the recording's length, and the job is woken a few times per ring,
// not per block. `add` itself waits (blocking) only when the ring cannot take the bytes,
// which a job that awaits `room()` never meets.
//
// The encoder sees exactly the bytes added, in order, in pieces whose sizes do not matter:
// the stream is the one `encodeFlac` makes of the same samples. The sink is used from the
// worker until `finish` or the destructor has joined it, then from the caller's thread; its
// owner must not touch what it writes to meanwhile. The destructor stops the worker at its
// next piece and leaves the stream unfinished (a failed or cancelled copy's file is
// discarded by its owner).

#include "recorder/flac_encoder.h"

#include "link/wakeup.h"

#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <cstddef>
#include <vector>

namespace qal {

class FlacWorker final {
public:
    static constexpr std::size_t kCapacityBytes = std::size_t{4} << 20;

    explicit FlacWorker(FlacSink sink, std::size_t capacity = kCapacityBytes);
    ~FlacWorker();
    FlacWorker(const FlacWorker&) = delete;
    FlacWorker& operator=(const FlacWorker&) = delete;

    // Starts the stream (on the caller's thread: the header is written before this returns),
    // then the worker.
    FlacStatus begin(std::uint8_t format, std::string_view title, std::uint64_t total_frames = 0);
    // Queues PCM bytes for the worker. The first failure of the worker once it has happened
    // (the encoder's text in `error()`), NotStarted before `begin`.
    FlacStatus add(std::span<const std::uint8_t> pcm);
    // More than half the ring is taken: the job should await `room()` before it adds more.
    bool wantsRoom() const;
    // Resumes (from the event loop) once a quarter of the ring or less is taken, or the
    // worker has stopped; at once when that is so already.
    QCoro::Task<> room();
    // Resumes once everything added is encoded, or the worker has stopped.
    QCoro::Task<> drained();
    // Waits for what is still queued (at once after `drained()`), stops the worker and
    // finishes the stream.
    FlacStatus finish();

    // Why the stream failed (the encoder's text), once a call has said so.
    const std::string& error() const { return m_error; }

private:
    void run();
    // Resumes an awaiting job from the event loop once the ring's fill is at most `fill`.
    QCoro::Task<> waitUntilQueuedAtMost(std::size_t fill);
    void stop();
    std::size_t queuedLocked() const { return static_cast<std::size_t>(m_added - m_taken); }

    FlacEncoder m_encoder;
    std::vector<std::uint8_t> m_ring;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;  // bytes queued, room made, stop asked
    std::uint64_t m_added = 0;          // bytes written into the ring, ever
    std::uint64_t m_taken = 0;          // bytes the worker has encoded, ever
    bool m_stopping = false;
    bool m_running = false;
    FlacStatus m_status = FlacStatus::NotStarted;
    std::string m_workerError;
    std::size_t m_wakeAt = SIZE_MAX;  // a job awaits a fill this low (SIZE_MAX: none does)

    std::string m_error;
    Wakeup m_wakeup;
    // Read on the owner's thread only: the worker's wake-ups, posted to the event loop, find
    // the worker gone when it is false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qal
