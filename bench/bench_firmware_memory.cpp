// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory of a firmware update: the command line `qal-pocket firmware update`
// run as a process against the tiny device (wire_device.h) on 127.0.0.1, for Pocket software
// files of 16, 64 and 200 MB. The peak (ru_maxrss of the finished process) should stay within
// the file's size plus 64 MB; the same command's peak for a 1-byte file shows what the process
// needs without a file.
//
//   bench_firmware_memory [SIZE_MB...]      (QAL_BENCH_CLI=PATH runs another qal-pocket)

#include "wire_device.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool writeFile(const std::string& path, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<unsigned char> chunk(1 << 20);
    std::uint32_t x = 7;
    for (auto& b : chunk) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        if (std::fwrite(chunk.data(), 1, n, f) != n) return false;
        left -= n;
    }
    return std::fclose(f) == 0;
}

// Peak resident set of the update in KiB, or -1 when it failed.
long peakKiB(const std::string& address, const std::string& file, double* seconds) {
    const char* cli = std::getenv("QAL_BENCH_CLI");  // another build of the utility, to compare
    std::vector<std::string> argv = {
        cli ? cli : QAL_POCKET_BIN, "--device", address, "firmware", "update", file, "--target", "pocket", "--yes"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const double start = bench::monotonicSeconds();
    pid_t pid = 0;
    // The job's own output goes nowhere; its errors stay on the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    *seconds = bench::monotonicSeconds() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizesMb;
    for (int i = 1; i < argc; ++i) sizesMb.push_back(static_cast<std::size_t>(std::atol(argv[i])));
    if (sizesMb.empty()) sizesMb = {16, 64, 200};

    char folderTemplate[] = "/tmp/bench-fwmem-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string file = folder + "/POCKET_119.QSW";
    bench::WireDevice device;
    const std::string address = "127.0.0.1:" + std::to_string(device.port());

    double seconds = 0;
    if (!writeFile(file, 1)) return 1;
    const long base = peakKiB(address, file, &seconds);
    std::printf("%10s %12s %14s %16s %9s\n", "file MB", "peak RSS MB", "peak - file MB", "peak / file", "time s");
    std::printf("%10s %12.1f %14s %16s %9.2f\n", "1 byte", static_cast<double>(base) / 1024, "-", "-", seconds);
    int failed = base < 0;
    for (const std::size_t mb : sizesMb) {
        const std::size_t bytes = mb * 1000 * 1000;
        if (!writeFile(file, bytes)) return 1;
        const long peak = peakKiB(address, file, &seconds);
        if (peak < 0) {
            std::printf("%10zu  update failed\n", mb);
            failed = 1;
            continue;
        }
        const double peakMb = static_cast<double>(peak) * 1024 / 1e6;
        std::printf("%10zu %12.1f %14.1f %16.2f %9.2f\n", mb, peakMb, peakMb - static_cast<double>(mb),
                    peakMb / static_cast<double>(mb), seconds);
        std::fflush(stdout);
    }
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return failed;
}
