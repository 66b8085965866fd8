// SPDX-License-Identifier: GPL-3.0-or-later
// Recording copies streamed to their files: time on the wire and peak resident memory of the
// command line against a minimal blocking client, both as processes against the bench's own
// tiny device (wire_device.h) on 127.0.0.1, which times each job from its first request to its
// last reply.
//
//   utility: `qal-pocket --device 127.0.0.1:PORT recorder copy 0 [--raw|--flac] -o DIR`
//   client:  this program run as a process (--client), blocking POSIX sockets, TCP_NODELAY, no
//            Qt and none of the utility's code: its own reading of the delta code, its own WAV
//            header, libFLAC++ directly; each block goes into its file as it arrives, as the
//            utility's do
//
// The device answers every block request with the same 4096 bytes (rate code 3: 163840
// samples/s, 32-bit samples); the length is chosen so that the decoded recording lasts the
// minutes asked for. Prints, per length and form, the device-observed time of each and their
// ratio, the peak resident memory of each process and its CPU time, user and system, of all
// its threads (getrusage of the child: steadier than the times on a shared machine).
//
//   bench_recording_stream [MINUTES...]        (default: 1 10; 60 writes 4.7 GB per WAV run)
//   QAL_BENCH_RUNS=N: medians of N runs each (default 3); QAL_BENCH_CLI=PATH runs another
//   qal-pocket; QAL_BENCH_DIR=DIR writes the files there.

#include "wire_device.h"

#include <FLAC++/encoder.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

extern char** environ;

namespace {

constexpr std::uint8_t kFormat = 0x07;  // 163840 samples/s, 32-bit samples, 256-byte sub-blocks
constexpr double kRate = 163840;

// ---- the client's own reading of the delta code ----------------------------------------------

// Appends the samples of one 4096-byte block (sub-blocks of 256 bytes, 4-byte samples): 32-bit
// little-endian words read from their top bit down; a value is a sign bit, 5 bits f and
// 31 - f bits m, and adds m - sign * 2^(31 - f) to its channel.
void decodeBlock(const std::uint8_t* block, std::vector<std::int32_t>& out) {
    std::uint32_t words[65];
    for (int sub = 0; sub < 16; ++sub) {
        const std::uint8_t* bytes = block + sub * 256;
        for (int i = 0; i < 64; ++i)
            words[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                       (std::uint32_t{bytes[4 * i + 3]} << 24);
        words[64] = 0;
        // The `n` (at most 31) bits from bit `at` on.
        auto take = [&words](unsigned at, unsigned n) -> std::uint32_t {
            const std::uint64_t window = (std::uint64_t{words[at >> 5]} << 32 | words[(at >> 5) + 1]) << (at & 31);
            return n == 0 ? 0 : static_cast<std::uint32_t>(window >> (64 - n));
        };
        unsigned at = 0;
        std::uint32_t acc[2] = {0, 0};
        while (2048 - at >= 74) {
            for (int ch = 0; ch < 2; ++ch) {
                const std::uint32_t head = take(at, 6);
                const unsigned n = 31 - (head & 31);
                const std::uint32_t m = take(at + 6, n);
                const std::uint64_t sign = (head >> 5) ? (std::uint64_t{1} << n) : 0;
                acc[ch] += static_cast<std::uint32_t>(m - sign);
                out.push_back(static_cast<std::int32_t>(acc[ch]));
                at += 6 + n;
            }
        }
    }
}

// ---- the minimal blocking client ----------------------------------------------------------------

class Wire {
public:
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
    void send(const std::uint8_t* bytes, std::size_t size) {
        if (::send(m_fd, bytes, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) std::exit(4);
    }
    // The next reply frame's payload (valid until the next call).
    std::pair<const std::uint8_t*, std::size_t> frame() {
        fill(4);
        const std::size_t length = m_buffer[m_begin] | (m_buffer[m_begin + 1] << 8);
        if (length < 4) std::exit(5);
        fill(length);
        const std::uint8_t* payload = m_buffer.data() + m_begin + 4;
        m_begin += length;
        return {payload, length - 4};
    }

private:
    void fill(std::size_t count) {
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

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* at, std::uint64_t v) {
    put32(at, static_cast<std::uint32_t>(v));
    put32(at + 4, static_cast<std::uint32_t>(v >> 32));
}

// An 80-byte WAV header: RIFF with a JUNK chunk, or RF64 with ds64 beyond 4 GiB.
void wavHeader(std::uint8_t* h, std::uint64_t data) {
    const bool rf64 = data > 0xFFFFFFFFull - 72;
    std::memset(h, 0, 80);
    std::memcpy(h, rf64 ? "RF64" : "RIFF", 4);
    put32(h + 4, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data + 72));
    std::memcpy(h + 8, rf64 ? "WAVEds64" : "WAVEJUNK", 8);
    put32(h + 16, 28);
    if (rf64) {
        put64(h + 20, data + 72);
        put64(h + 28, data);
        put64(h + 36, data / 8);
    }
    std::memcpy(h + 48, "fmt ", 4);
    put32(h + 52, 16);
    h[56] = 1;
    h[58] = 2;
    put32(h + 60, static_cast<std::uint32_t>(kRate));
    put32(h + 64, static_cast<std::uint32_t>(kRate * 8));
    h[68] = 8;
    h[70] = 32;
    std::memcpy(h + 72, "data", 4);
    put32(h + 76, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data));
}

int clientCopy(std::uint16_t port, const char* outPath, const std::string& form) {
    Wire wire(port);
    std::uint8_t request[5] = {13, 2, 0, 0, 0};
    wire.send(request, sizeof request);
    const auto [header, headerSize] = wire.frame();
    if (headerSize != 8 || header[0] != 0x0D || header[1] != 0x02) return 30;
    const std::uint32_t units = header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t{header[7]} << 24);
    FILE* file = form == "flac" ? nullptr : std::fopen(outPath, "wb");
    FLAC::Encoder::File flac;
    if (form == "flac") {
        flac.set_channels(2);
        flac.set_bits_per_sample(32);
        flac.set_sample_rate(static_cast<std::uint32_t>(kRate));
        flac.set_compression_level(5);
        flac.set_streamable_subset(false);
        if (flac.init(outPath) != FLAC__STREAM_ENCODER_INIT_STATUS_OK) return 33;
    } else if (!file) {
        return 34;
    }
    std::uint8_t wav[80];
    if (form == "wav") std::fwrite(wav, 1, sizeof wav, file);  // completed at the end
    std::uint64_t data = 0;
    std::vector<std::int32_t> samples;
    request[0] = 0;
    for (std::uint32_t received = 0; received < units; received += 16) {
        wire.send(request, sizeof request);
        const auto [item, size] = wire.frame();
        if (size != 4100 || item[1] != 0x03) return 31;
        if (form == "raw") {
            if (std::fwrite(item + 4, 1, 4096, file) != 4096) return 35;
            continue;
        }
        samples.clear();
        decodeBlock(item + 4, samples);
        if (form == "wav") {
            if (std::fwrite(samples.data(), 4, samples.size(), file) != samples.size()) return 35;
            data += samples.size() * 4;
        } else if (!flac.process_interleaved(samples.data(), static_cast<std::uint32_t>(samples.size() / 2))) {
            return 36;
        }
    }
    if (form == "flac") return flac.finish() ? 0 : 37;
    if (form == "wav") {
        wavHeader(wav, data);
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(wav, 1, sizeof wav, file);
    }
    return std::fclose(file) == 0 ? 0 : 38;
}

// ---- the comparison --------------------------------------------------------------------------

struct Run {
    double device = 0;  // device-observed job time, s
    double peakMb = 0;  // peak resident memory of the process, MB
    double cpu = 0;     // user + system time of the process (all its threads), s
    std::uint64_t exchanges = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool runOnce(bench::WireDevice& device, const std::vector<std::string>& argv, Run& run) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    device.clear();
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    for (;;) {
        const auto job = device.takeJob(5.0);
        if (!job) return false;
        if (!job->complete) continue;
        run.device = job->lastReply - job->firstRequest;
        run.exchanges = job->exchanges;
        break;
    }
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--client") == 0)
        return clientCopy(static_cast<std::uint16_t>(std::atoi(argv[3])), argv[4], argv[2]);
    std::vector<int> minutes;
    for (int i = 1; i < argc; ++i) minutes.push_back(std::max(1, std::atoi(argv[i])));
    if (minutes.empty()) minutes = {1, 10};
    const int runs = std::getenv("QAL_BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("QAL_BENCH_RUNS"))) : 3;

    const char* base = std::getenv("QAL_BENCH_DIR") ? std::getenv("QAL_BENCH_DIR") : "/tmp";
    std::string folderTemplate = std::string(base) + "/bench-stream-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate.data());
    const std::string self =
        argv[0][0] == '/' ? argv[0] : std::string(getenv("PWD") ? getenv("PWD") : ".") + "/" + argv[0];
    const std::string cli = std::getenv("QAL_BENCH_CLI") ? std::getenv("QAL_BENCH_CLI") : QAL_POCKET_BIN;

    std::printf("%-18s %10s %10s %6s %12s %12s %9s %11s %11s\n", "copy", "utility s", "client s", "ratio", "utility MB",
                "client MB", "exchanges", "utility CPU", "client CPU");
    for (const int m : minutes) {
        // The device's block: how many frames it decodes to sets the length.
        std::vector<std::int32_t> samples;
        {
            bench::WireDeviceOptions options;
            options.recordingFormat = kFormat;
            options.recordingUnits = 16;
            bench::WireDevice one(options);
            char path[] = "/tmp/bench-stream-probe-XXXXXX";
            const int fd = mkstemp(path);
            ::close(fd);
            Run run;
            if (!runOnce(one, {self, "--client", "wav", std::to_string(one.port()), path, "-"}, run)) return 1;
            FILE* f = std::fopen(path, "rb");
            std::fseek(f, 0, SEEK_END);
            const long size = std::ftell(f);
            std::fclose(f);
            std::remove(path);
            samples.resize(static_cast<std::size_t>(size - 80) / 4);
        }
        const double framesPerBlock = static_cast<double>(samples.size()) / 2;
        const auto blocks = static_cast<std::uint32_t>(m * 60.0 * kRate / framesPerBlock + 1);
        bench::WireDeviceOptions options;
        options.recordingFormat = kFormat;
        options.recordingUnits = blocks * 16;
        bench::WireDevice device(options);
        const std::string address = "127.0.0.1:" + std::to_string(device.port());
        const std::string port = std::to_string(device.port());
        struct Form {
            const char* name;
            const char* option;
            const char* file;
        };
        for (const Form& form :
             {Form{"raw", "--raw", "File0.HEX"}, Form{"wav", "", "File0.WAV"}, Form{"flac", "--flac", "File0.FLAC"}}) {
            std::vector<std::string> utility = {cli, "--device", address, "recorder", "copy", "0", "-o", folder};
            if (*form.option) utility.push_back(form.option);
            std::vector<double> ut, ct, um, cm, uc, cc;
            std::uint64_t exchanges = 0;
            for (int r = 0; r < runs; ++r) {
                Run u, c;
                if (!runOnce(device, utility, u)) return 1;
                std::remove((folder + "/" + form.file).c_str());
                if (!runOnce(device, {self, "--client", form.name, port, folder + "/client." + form.name, "-"}, c))
                    return 1;
                std::remove((folder + "/client." + std::string(form.name)).c_str());
                ut.push_back(u.device);
                ct.push_back(c.device);
                um.push_back(u.peakMb);
                cm.push_back(c.peakMb);
                uc.push_back(u.cpu);
                cc.push_back(c.cpu);
                exchanges = u.exchanges;
            }
            const std::string name = std::to_string(m) + " min " + form.name;
            std::printf("%-18s %10.3f %10.3f %6.2f %12.1f %12.1f %9llu %11.3f %11.3f\n", name.c_str(), median(ut),
                        median(ct), median(ut) / median(ct), *std::max_element(um.begin(), um.end()),
                        *std::max_element(cm.begin(), cm.end()), static_cast<unsigned long long>(exchanges), median(uc),
                        median(cc));
            std::fflush(stdout);
        }
    }
    std::string cleanup = "rm -rf '" + folder + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
