// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tiny device for the benchmarks: blocking POSIX sockets on 127.0.0.1, one thread, one
// connection at a time, TCP_NODELAY, answering as fast as loopback allows. It has its own
// device-side code for the exchanges the benchmarks need, written from the device's side of
// the protocol:
//
//   85 (mode query)            -> status 85 (the Pocket software runs)
//   18 (version query)         -> version item (LAN driver 03, device 0x0012, software 0x0119)
//   12/9 + N (firmware header) -> status 90, then status 0 (no clearing delay); then status 0
//                                 for each identification block (Pocket software: 3 x 5 bytes)
//                                 and each data block (320 or 257 bytes) until N bytes came
//   8 X Y W H 0 (scan)         -> column 0 of the area, then one more column for each zero
//                                 byte (the acknowledgement) until W columns were sent
//   13 2 row 0 0 (copy)        -> file header (format, length in 256-byte units); each later
//                                 request 0 2 row 0 0 -> the next 4096-byte data block
//
// For each connection it stamps, with the monotonic clock, the first byte of the job's first
// request (the header, the scan request or the copy request) and the moment the job's last
// reply was handed to the socket, and counts the exchanges (requests answered).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bench {

double monotonicSeconds();

struct DeviceJob {
    double firstRequest = 0;      // the job's first request began to arrive
    double lastReply = 0;         // the job's last reply was sent
    double connectionStart = 0;   // the first byte of the connection (mode query and the like included)
    std::uint64_t exchanges = 0;  // requests answered within the job
    std::uint64_t bytesIn = 0;    // file bytes received (firmware) or ack bytes (scan)
    bool complete = false;        // the job ran to its last reply
};

struct WireDeviceOptions {
    std::uint8_t recordingFormat = 0x05;   // rate code 1, sub-block layout
    std::uint32_t recordingUnits = 65536;  // 16 MiB of device data
};

class WireDevice {
public:
    explicit WireDevice(WireDeviceOptions options = {});
    ~WireDevice();
    std::uint16_t port() const { return m_port; }

    // Forgets finished jobs.
    void clear();
    // The next finished job (the connection that carried it closed), waiting up to `seconds`.
    std::optional<DeviceJob> takeJob(double seconds);

private:
    void serve();
    void serveConnection(int fd);

    WireDeviceOptions m_options;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    bool m_stopping = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DeviceJob> m_jobs;
    std::vector<std::uint8_t> m_recording;  // 4096 bytes of recording data, sent for every block
};

}  // namespace bench
