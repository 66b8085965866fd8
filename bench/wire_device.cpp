// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace bench {

// Runs a loopback TCP device that answers benchmark clients and measures the jobs they run. The
// constructor opens the listening socket and starts a thread; serve() accepts connections one
// after another and hands each to serveConnection(). There Input buffers the received bytes, the
// state left by earlier requests decides how the next bytes are read, and Output frames the
// replies. Timings and counts gather in one DeviceJob per connection, which goes into m_jobs under
// m_mutex when the connection ends, and takeJob() waits on m_changed for it.
double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

constexpr std::uint8_t kModeQuery = 85;
constexpr std::uint8_t kVersionQuery = 18;
constexpr std::uint8_t kPocketTarget = 12;
constexpr std::uint8_t kLanTarget = 9;
constexpr std::uint8_t kScanRequest = 8;
constexpr std::uint8_t kCancel = 10;
constexpr std::uint8_t kRecorderOpen = 13;
constexpr std::uint8_t kRecorderNext = 0;
constexpr std::size_t kDataBlock = 4096;

// The connection's received bytes, read in large pieces.
class Input {
public:
    explicit Input(int fd) : m_fd(fd), m_bytes(1 << 16) {}
    // At least `count` bytes held; false when the connection ended first.
    bool need(std::size_t count) {
        // Moves the unread bytes to the front only when `count` would run past the buffer's end.
        // After that the loop below has room to receive, as long as `count` is at most 65536.
        if (m_begin + count > m_bytes.size()) {
            std::memmove(m_bytes.data(), m_bytes.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        while (m_end - m_begin < count) {
            const ssize_t got = ::recv(m_fd, m_bytes.data() + m_end, m_bytes.size() - m_end, 0);
            if (got <= 0) return false;
            // Stamped right after recv returns, so the time belongs to the newest piece received,
            // not to the moment a request is parsed.
            m_lastReceive = monotonicSeconds();
            m_end += static_cast<std::size_t>(got);
        }
        return true;
    }
    std::uint8_t at(std::size_t i) const { return m_bytes[m_begin + i]; }
    std::uint16_t u16(std::size_t i) const { return static_cast<std::uint16_t>(at(i) | (at(i + 1) << 8)); }
    std::uint32_t u32(std::size_t i) const { return u16(i) | (std::uint32_t{u16(i + 2)} << 16); }
    // Does not check `count`: callers first make sure through need() or held() that so many bytes
    // are there.
    void drop(std::size_t count) { m_begin += count; }
    std::size_t held() const { return m_end - m_begin; }
    double lastReceive() const { return m_lastReceive; }

private:
    int m_fd;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    double m_lastReceive = 0;
};

// Reply frames: 16-bit little-endian length (the whole frame), 2 bytes, then the payload.
class Output {
public:
    explicit Output(int fd) : m_fd(fd) {}
    bool frame(const std::uint8_t* payload, std::size_t size) {
        m_frame.resize(4 + size);
        // The 16-bit length counts its own 4-byte prefix, so a payload may have at most 65531
        // bytes. A copy block of 4100 bytes gives 4104 = 0x1008, sent as 0x08 0x10.
        const auto length = static_cast<std::uint16_t>(4 + size);
        m_frame[0] = static_cast<std::uint8_t>(length);
        m_frame[1] = static_cast<std::uint8_t>(length >> 8);
        m_frame[2] = m_frame[3] = 0;
        std::memcpy(m_frame.data() + 4, payload, size);
        return sendAll(m_frame.data(), m_frame.size());
    }
    bool status(std::uint8_t code) {
        const std::uint8_t item[4] = {code, 0, 0, 0};
        return frame(item, 4);
    }

private:
    bool sendAll(const std::uint8_t* bytes, std::size_t size) {
        while (size > 0) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            const ssize_t sent = ::send(m_fd, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    int m_fd;
    std::vector<std::uint8_t> m_frame;
};

void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

WireDevice::WireDevice(WireDeviceOptions options) : m_options(options), m_recording(kDataBlock) {
    // A fixed seed gives the same recording in each run. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    std::uint32_t x = 0x12345678u;
    for (auto& b : m_recording) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one; getsockname() below reads it back for
    // port().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because serve() uses the listening socket and the recording filled above.
    m_thread = std::thread([this] { serve(); });
}

WireDevice::~WireDevice() {
    {
        std::lock_guard lock(m_mutex);
        // Set before the shutdown, so that when accept() fails the thread finds the flag and
        // returns instead of retrying.
        m_stopping = true;
    }
    ::shutdown(m_listen, SHUT_RDWR);
    // Joined before the close, so the thread cannot call accept() on a closed descriptor. A client
    // still connected holds this up until serveConnection() returns.
    m_thread.join();
    ::close(m_listen);
}

void WireDevice::clear() {
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
}

std::optional<DeviceJob> WireDevice::takeJob(double seconds) {
    std::unique_lock lock(m_mutex);
    // Returns at once when a job is already queued; the predicate also covers wake-ups without a
    // new job.
    if (!m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !m_jobs.empty(); })) {
        return std::nullopt;
    }
    DeviceJob job = m_jobs.front();
    m_jobs.erase(m_jobs.begin());
    return job;
}

void WireDevice::serve() {
    for (;;) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            continue;
        }
        // Without this, small replies such as the two 8-byte status frames could be held back and
        // distort the timings.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serveConnection(fd);
        ::close(fd);
    }
}

void WireDevice::serveConnection(int fd) {
    Input in(fd);
    Output out(fd);
    DeviceJob job;
    bool any = false;
    bool inJob = false;
    // Called before need() asks for the rest of a request, so a later recv cannot move the start
    // stamp.
    auto beginJob = [&] {
        job.firstRequest = in.lastReceive();
        inJob = true;
    };
    // Counts only inside a job, so mode and version queries ahead of it are left out. It has to
    // run before endJob(), which clears inJob.
    auto replied = [&] {
        if (inJob) ++job.exchanges;
    };
    auto endJob = [&] {
        job.lastReply = monotonicSeconds();
        job.complete = true;
        inJob = false;
    };

    // Firmware: the blocks still expected.
    std::uint64_t fileLeft = 0;
    std::size_t identificationLeft = 0;
    std::size_t blockBytes = 0;
    // Scan.
    std::uint32_t columnsLeft = 0;
    std::uint16_t nextColumn = 0;
    std::vector<std::uint8_t> column;
    // Copy.
    std::uint32_t unitsSent = 0;
    bool copying = false;
    // The data is copied in once; each copy request rewrites only the 4 bytes in front of it.
    std::vector<std::uint8_t> blockItem(4 + kDataBlock);
    std::memcpy(blockItem.data() + 4, m_recording.data(), kDataBlock);

    // Needs columnsLeft above 0, since the unsigned count would wrap; both callers test it first.
    auto sendColumn = [&]() -> bool {
        column[0] = static_cast<std::uint8_t>(nextColumn);
        column[1] = static_cast<std::uint8_t>(nextColumn >> 8);
        ++nextColumn;
        --columnsLeft;
        return out.frame(column.data(), column.size());
    };

    for (;;) {
        if (!in.need(1)) break;
        if (!any) {
            any = true;
            job.connectionStart = in.lastReceive();
        }
        // Tested before any request code: while blocks are due, their first byte is data and may
        // equal a code.
        if (identificationLeft > 0 || fileLeft > 0) {
            const std::size_t size = identificationLeft > 0 ? 5 : blockBytes;
            if (!in.need(size)) break;
            in.drop(size);
            if (identificationLeft > 0) {
                --identificationLeft;
            } else {
                // Each data block stands for up to 256 file bytes, whatever its size on the wire.
                // N = 600 takes three blocks: 256, 256 and 88.
                const std::uint64_t taken = std::min<std::uint64_t>(256, fileLeft);
                fileLeft -= taken;
                job.bytesIn += taken;
            }
            if (!out.status(0)) break;
            replied();
            if (identificationLeft == 0 && fileLeft == 0) endJob();
            continue;
        }
        const std::uint8_t code = in.at(0);
        // Code 0 is also kRecorderNext; columns still owed make it an acknowledgement instead.
        if (columnsLeft > 0 && code == 0) {
            // Acknowledgements: each zero byte lets one more column go.
            std::size_t zeros = 0;
            while (zeros < in.held() && in.at(zeros) == 0) ++zeros;
            in.drop(zeros);
            job.bytesIn += zeros;
            bool ok = true;
            // Zeros beyond the columns owed are dropped but still counted in bytesIn. With W = 3,
            // column 0 answers the request and two zeros bring columns 1 and 2, which makes 3
            // exchanges.
            for (std::size_t i = 0; i < zeros && columnsLeft > 0 && ok; ++i) {
                ok = sendColumn();
                replied();
            }
            if (!ok) break;
            if (columnsLeft == 0) endJob();
            continue;
        }
        switch (code) {
        case kModeQuery:
            in.drop(1);
            if (!out.status(85)) return;
            replied();
            continue;
        case kVersionQuery: {
            in.drop(1);
            std::uint8_t item[8];
            putU32(item, kVersionQuery | (0x03u << 8));
            putU32(item + 4, 0x0012u | (0x0119u << 16));
            if (!out.frame(item, sizeof item)) return;
            replied();
            continue;
        }
        case kPocketTarget:
        case kLanTarget: {
            beginJob();
            // On a short read this leaves the switch, and the break after the switch leaves the
            // loop, so the unfinished job is still recorded.
            if (!in.need(5)) break;
            fileLeft = in.u32(1);
            in.drop(5);
            identificationLeft = code == kPocketTarget ? 3 : 0;
            blockBytes = code == kPocketTarget ? 320 : 257;
            // Two frames answer one request, so they count as one exchange.
            if (!out.status(90) || !out.status(0)) return;
            replied();
            if (fileLeft == 0) endJob();
            continue;
        }
        case kScanRequest: {
            beginJob();
            if (!in.need(10)) break;
            const std::uint16_t width = in.u16(5);
            const std::uint16_t height = in.u16(7);
            in.drop(10);
            // Two index bytes plus `height` samples, rounded up to a multiple of 4 with zeros:
            // height 5 gives 7, so 8 bytes.
            column.assign((static_cast<std::size_t>(height) + 2 + 3) / 4 * 4, 0);
            for (std::size_t r = 0; r < height; ++r) column[2 + r] = static_cast<std::uint8_t>(r * 7);
            columnsLeft = width;
            nextColumn = 0;
            if (columnsLeft > 0 && !sendColumn()) return;
            replied();
            if (columnsLeft == 0) endJob();
            continue;
        }
        case kCancel:
            in.drop(1);
            // Sends no reply and does not run endJob(), so a scan stopped here is not marked
            // complete. A later zero byte is then read as a recorder request.
            columnsLeft = 0;
            continue;
        case kRecorderOpen:
        case kRecorderNext: {
            if (!in.need(5)) break;
            const std::uint8_t sub = in.at(1);
            in.drop(5);
            if (sub != 2) {
                const std::uint8_t end[4] = {6, 0, 0, 0};
                if (!out.frame(end, 4)) return;
                continue;
            }
            if (code == kRecorderOpen) {
                beginJob();
                copying = true;
                unitsSent = 0;
                std::uint8_t header[8] = {0x0D, 0x02, 0, m_options.recordingFormat};
                putU32(header + 4, m_options.recordingUnits);
                if (!out.frame(header, sizeof header)) return;
                replied();
                continue;
            }
            if (!copying || unitsSent >= m_options.recordingUnits) {
                const std::uint8_t end[4] = {6, 0, 0, 0};
                if (!out.frame(end, 4)) return;
                continue;
            }
            // The item carries the low 16 bits of the block's starting unit, little-endian.
            blockItem[0] = 0x0D;
            blockItem[1] = 0x03;
            blockItem[2] = static_cast<std::uint8_t>(unitsSent);
            blockItem[3] = static_cast<std::uint8_t>(unitsSent >> 8);
            if (!out.frame(blockItem.data(), blockItem.size())) return;
            replied();
            // 16 units of 256 bytes make one 4096-byte block. The default 65536 units need 4096
            // requests; 20 units would need two, starting at 0 and 16.
            unitsSent += 16;
            job.bytesIn += 5;
            if (unitsSent >= m_options.recordingUnits) {
                copying = false;
                endJob();
            }
            continue;
        }
        default:
            in.drop(1);  // not a request of these exchanges
            continue;
        }
        break;
    }
    if (!any) return;  // a probe: connected and closed
    std::lock_guard lock(m_mutex);
    // A connection that sent only queries leaves a record too, with `complete` false.
    m_jobs.push_back(job);
    m_changed.notify_all();
}

}  // namespace bench
