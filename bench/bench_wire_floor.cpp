// SPDX-License-Identifier: GPL-3.0-or-later
// The wire at the floor: the utility's jobs against the protocol's floor on this machine, both
// against the same tiny device (wire_device.h) on 127.0.0.1, which times every job from its
// first request to its last reply.
//
//   utility: the command line `qal-pocket --device 127.0.0.1:PORT ...`, run as a process
//   floor:   this program run as a process (--floor), blocking POSIX sockets, TCP_NODELAY, no
//            Qt: the same requests, one buffered read per reply, the same decoding (the recording
//            decoder for WAV, the firmware block builders)
//
// Jobs: firmware upload (4 MiB Pocket software), full scan (800 x 480), recording copy
// (16 MiB of device data, raw and WAV). Prints, per job, the medians of the device-observed
// time, their ratio (goal: at most 1.2), the CPU time (user + system) per exchange of each, and
// for the utility the time from the device's last reply to the process's exit (goal: at most
// 0.25 s).
//
//   bench_wire_floor [RUNS]      (QAL_BENCH_CLI=PATH runs another qal-pocket)
//   bench_wire_floor --serve SECONDS   (the device alone on a free port, for profiling)

#include "wire_device.h"

#include "firmware/firmware_blocks.h"
#include "recorder/delta_codec.h"
#include "recorder/wav_header.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. runOnce passes it to posix_spawn, so a measured
// process inherits the benchmark's environment.
extern char** environ;

namespace {

// ---- the floor client ------------------------------------------------------------------------

class Wire {
public:
    // Wire ends the process on any error instead of returning it, with a different code per step:
    // 3 for connect, 4 for send, 5 for a malformed frame, 6 for receive. The job functions return
    // codes from 10 upwards, so the number runOnce prints tells which step failed.
    explicit Wire(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::exit(3);
    }
    ~Wire() { ::close(m_fd); }

    // Treats a partial write as a failure, since a blocking socket normally takes these small
    // requests whole. MSG_NOSIGNAL turns a connection closed by the peer into exit code 4 rather
    // than death by SIGPIPE.
    void send(const std::uint8_t* bytes, std::size_t size) {
        if (::send(m_fd, bytes, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) std::exit(4);
    }
    void send(const std::vector<std::uint8_t>& bytes) { send(bytes.data(), bytes.size()); }

    // The next reply frame's payload (valid until the next call).
    std::pair<const std::uint8_t*, std::size_t> frame() {
        fill(4);
        // The length is little-endian and counts its own 4-byte header: bytes 08 10 give 0x1008 =
        // 4104, which is a payload of 4100. A value below 4 would make the returned size wrap
        // around, hence the check that follows.
        const std::size_t length = m_buffer[m_begin] | (m_buffer[m_begin + 1] << 8);
        if (length < 4) std::exit(5);
        fill(length);
        // The pointer is taken only after fill(length), because fill may move the unread bytes to
        // the front of the buffer. Advancing m_begin leaves the payload in place until a later
        // fill.
        const std::uint8_t* payload = m_buffer.data() + m_begin + 4;
        m_begin += length;
        return {payload, length - 4};
    }

private:
    // Makes at least count unread bytes available from m_begin. A receive asks for all the room
    // left, so one system call can bring in several frames and later calls may need none.
    void fill(std::size_t count) {
        // Unread bytes move to the front only when the request would run past the end. A 16-bit
        // length is at most 65535 and the buffer holds 65536, so any frame fits after the move. It
        // also keeps the receive size above zero; a zero-size receive would return 0 and look like
        // a closed connection.
        if (m_begin + count > m_buffer.size()) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        while (m_end - m_begin < count) {
            const ssize_t got = ::recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
            if (got <= 0) std::exit(6);
            m_end += static_cast<std::size_t>(got);
        }
    }
    int m_fd = -1;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(1 << 16);
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

std::vector<std::uint8_t> readFile(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        std::uint8_t chunk[1 << 16];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(f);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(7);
    std::fclose(f);
}

// Plays the whole update in lock step: each block waits for its status before the next is sent, so
// there is never more than one block in flight.
int floorFirmware(std::uint16_t port, const char* path) {
    const auto file = readFile(path);
    const std::string name = "POCKET_119.QSW";
    Wire wire(port);
    const std::uint8_t mode = 85, version = 18;
    wire.send(&mode, 1);
    if (wire.frame().first[0] != 85) return 10;
    wire.send(&version, 1);
    wire.frame();
    std::vector<std::uint8_t> block;
    qal::buildFirmwareHeader(qal::FirmwareTarget::PocketSoftware, file.size(), block);
    wire.send(block);
    // The header is answered by two frames, 90 and then 0. Both must be read here, or every later
    // status would be matched to the block before it.
    if (wire.frame().first[0] != 90) return 11;
    if (wire.frame().first[0] != 0) return 12;
    for (std::uint32_t counter = 1; counter <= 3; ++counter) {
        qal::buildIdentificationBlock(counter, name, block);
        wire.send(block);
        if (wire.frame().first[0] != 0) return 13;
    }
    // Counters 1 to 3 went to the identification blocks, so data starts at 4. The step of 64 per
    // 256 bytes is one count per 4 file bytes: the block at offset 256 carries 68, the one at 512
    // carries 132.
    std::uint32_t counter = 4;
    for (std::size_t offset = 0; offset < file.size(); offset += 256, counter += 64) {
        const std::size_t chunk = std::min<std::size_t>(256, file.size() - offset);
        qal::buildPocketDataBlock(counter, {file.data() + offset, chunk}, block);
        wire.send(block);
        if (wire.frame().first[0] != 0) return 14;
    }
    return 0;
}

int floorScan(std::uint16_t port, const char* outPath) {
    constexpr std::uint16_t kWidth = 800, kHeight = 480;
    Wire wire(port);
    // Area fields are 16-bit, low byte first: 800 = 0x0320 goes out as 20 03, and 480 = 0x01E0 as
    // E0 01.
    const std::uint8_t request[10] = {8, 0, 0, 0, 0, kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8, 0};
    wire.send(request, sizeof request);
    std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight);
    const std::uint8_t ack = 0;
    for (std::uint32_t received = 0; received < kWidth;) {
        const auto [payload, size] = wire.frame();
        // A 4-byte payload is a status, not a column; zero is skipped and anything else ends the
        // job. A column payload has 484 bytes, so the two cannot be confused.
        if (size == 4) {
            if (payload[0] != 0) return 20;
            continue;
        }
        const std::uint16_t c = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
        // Two index bytes plus 480 rows make 482, padded to a multiple of 4: 485 / 4 * 4 = 484.
        // The bound on c keeps the writes below inside the picture.
        if (size != (kHeight + 2 + 3) / 4 * 4 || c >= kWidth) return 21;
        // Columns arrive one at a time but the picture is stored row by row, so row 2 of column 5
        // lands at 2 * 800 + 5 = 1605.
        for (std::size_t r = 0; r < kHeight; ++r) picture[r * kWidth + c] = payload[2 + r];
        received = c + 1u;
        // The scan request itself brings column 0 and each acknowledgement one more, so 800
        // columns take 799 acknowledgements and none follows the last.
        if (received < kWidth) wire.send(&ack, 1);
    }
    writeFile(outPath, picture);
    return 0;
}

int floorCopy(std::uint16_t port, const char* outPath, bool wav) {
    Wire wire(port);
    std::uint8_t request[5] = {13, 2, 0, 0, 0};
    wire.send(request, sizeof request);
    auto [header, headerSize] = wire.frame();
    if (headerSize != 8 || header[0] != 0x0D || header[1] != 0x02) return 30;
    const std::uint8_t format = header[3];
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more
    // shifted by 24 would not fit a signed int.
    const std::uint32_t units = header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t{header[7]} << 24);
    std::vector<std::uint8_t> stream;
    if (wav) qal::WriteWavHeader(stream, format, units);
    // Only the first byte differs between the opening request and the ones that fetch data blocks,
    // so the same array is reused.
    request[0] = 0;
    // One block is 4096 bytes, or 16 units of 256. A recording of 65536 units therefore takes 4096
    // rounds.
    for (std::uint32_t received = 0; received < units; received += 16) {
        wire.send(request, sizeof request);
        const auto [item, size] = wire.frame();
        // An item is a 4-byte head and 4096 data bytes. Its bytes 2 and 3 hold the low 16 bits of
        // the position in units, so the second block must say 16; a skipped or repeated block ends
        // the job with 31.
        if (size != 4100 || item[1] != 0x03 ||
            static_cast<std::uint32_t>(item[2] | (item[3] << 8)) != (received & 0xFFFFu))
            return 31;
        if (wav) {
            if (qal::DecodeDataBlock({item + 4, 4096}, format, stream).status != qal::DecodeStatus::Ok) return 32;
        } else {
            stream.insert(stream.end(), item + 4, item + 4100);
        }
    }
    if (wav) qal::CompleteWavHeader(stream);
    writeFile(outPath, stream);
    return 0;
}

// ---- the comparison --------------------------------------------------------------------------

struct Run {
    double device = 0;     // device-observed job time, s
    double exitAfter = 0;  // last reply to process exit, s
    double cpu = 0;        // user + system, s
    std::uint64_t exchanges = 0;
};

// Takes its argument by value so that sorting leaves the caller's order alone. For an even count
// it returns the upper middle value: the third smallest of four.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool runOnce(bench::WireDevice& device, const std::vector<std::string>& argv, Run& run) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Jobs left from an earlier run must go before the process starts, or takeJob below could
    // return one of them.
    device.clear();
    pid_t pid = 0;
    // The job's own output goes nowhere; its errors stay on the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    // wait4 reports the resource usage of this one child, so CPU time does not add up across runs.
    wait4(pid, &status, 0, &usage);
    // Stamped right after the wait and with the clock function of the device's own header, so it
    // can be subtracted from the job's lastReply.
    const double exited = bench::monotonicSeconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    for (;;) {
        const auto job = device.takeJob(5.0);
        if (!job) return false;
        // A connection that closed without running a job to its last reply is passed over. Each
        // takeJob waits up to 5 seconds, and getting nothing in that time fails the run.
        if (!job->complete) continue;
        run.device = job->lastReply - job->firstRequest;
        run.exitAfter = exited - job->lastReply;
        run.exchanges = job->exchanges;
        break;
    }
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode, as started by the job table below: --floor JOB PORT FILE. FILE is read by the
    // firmware job and written by the others.
    if (argc >= 5 && std::strcmp(argv[1], "--floor") == 0) {
        const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
        const std::string job = argv[2];
        if (job == "firmware") return floorFirmware(port, argv[4]);
        if (job == "scan") return floorScan(port, argv[4]);
        if (job == "raw") return floorCopy(port, argv[4], false);
        if (job == "wav") return floorCopy(port, argv[4], true);
        return 2;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) {
        // The device alone, for profiling a job by hand: prints its port, serves for SECONDS.
        bench::WireDevice device;
        std::printf("%u\n", device.port());
        // The port has to be visible before the long sleep, even when the output is a pipe and
        // therefore buffered. The device answers from its own thread meanwhile.
        std::fflush(stdout);
        sleep(static_cast<unsigned>(std::atoi(argv[2])));
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // mkdtemp writes the chosen name into this array, so it must be a writable buffer and not a
    // string literal.
    char folderTemplate[] = "/tmp/bench-wire-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string firmware = folder + "/POCKET_119.QSW";
    {
        std::vector<std::uint8_t> bytes(4u << 20);
        std::uint32_t x = 1;
        // A linear congruential generator with a fixed seed gives the same image on every run. The
        // top byte is used because the low bits of such a generator repeat after short periods;
        // the first state, 0x41C67EA6, yields 0x41.
        for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        writeFile(firmware, bytes);
    }

    bench::WireDevice device;
    const std::string address = "127.0.0.1:" + std::to_string(device.port());
    const std::string self =
        argv[0][0] == '/' ? argv[0] : std::string(getenv("PWD") ? getenv("PWD") : ".") + "/" + argv[0];
    const std::string cli = std::getenv("QAL_BENCH_CLI") ? std::getenv("QAL_BENCH_CLI") : QAL_POCKET_BIN;
    const std::string port = std::to_string(device.port());

    struct Job {
        const char* name;
        std::vector<std::string> utility;
        std::vector<std::string> floor;
    };
    const std::vector<Job> jobs = {
        {"firmware upload 4 MiB",
         {cli, "--device", address, "firmware", "update", firmware, "--target", "pocket", "--yes"},
         {self, "--floor", "firmware", port, firmware}},
        {"full scan 800x480",
         {cli, "--device", address, "screen", "--area", "0,0,800,480", "-o", folder + "/screen.bmp"},
         {self, "--floor", "scan", port, folder + "/floor-screen.raw"}},
        {"recording copy 16 MiB raw",
         {cli, "--device", address, "recorder", "copy", "0", "--raw", "--force", "-o", folder},
         {self, "--floor", "raw", port, folder + "/floor.hex"}},
        {"recording copy 16 MiB WAV",
         {cli, "--device", address, "recorder", "copy", "0", "--force", "-o", folder},
         {self, "--floor", "wav", port, folder + "/floor.wav"}},
    };

    std::printf("%-27s %10s %10s %6s %11s %11s %9s %10s\n", "job (medians of runs)", "utility s", "floor s", "ratio",
                "util us/ex", "floor us/ex", "exchanges", "exit s");
    for (const auto& job : jobs) {
        std::vector<double> utilityTime, floorTime, utilityCpu, floorCpu, exitAfter;
        std::uint64_t exchanges = 0;
        // Utility and floor take turns within each run, so a slow change in the machine's load
        // touches both sides alike.
        for (int i = 0; i < runs; ++i) {
            Run u, f;
            if (!runOnce(device, job.utility, u) || !runOnce(device, job.floor, f)) {
                std::fprintf(stderr, "%s: a run failed\n", job.name);
                return 1;
            }
            utilityTime.push_back(u.device);
            floorTime.push_back(f.device);
            // Microseconds of CPU per exchange, with process start-up included: 0.2 s over 4000
            // exchanges gives 50. The lower bound of 1 avoids a division by zero.
            utilityCpu.push_back(u.cpu / static_cast<double>(std::max<std::uint64_t>(1, u.exchanges)) * 1e6);
            floorCpu.push_back(f.cpu / static_cast<double>(std::max<std::uint64_t>(1, f.exchanges)) * 1e6);
            exitAfter.push_back(u.exitAfter);
            exchanges = u.exchanges;
        }
        // The printed ratio divides the two medians; it is not the median of the per-run ratios.
        const double ut = median(utilityTime), ft = median(floorTime);
        std::printf("%-27s %10.3f %10.3f %6.2f %11.1f %11.1f %9llu %10.3f\n", job.name, ut, ft, ut / ft,
                    median(utilityCpu), median(floorCpu), static_cast<unsigned long long>(exchanges),
                    median(exitAfter));
        std::fflush(stdout);
    }
    // Removes the firmware image and all job output together. The results are already printed by
    // then, so an exit status of 1 here means only that the removal failed.
    std::string cleanup = "rm -rf '" + folder + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
