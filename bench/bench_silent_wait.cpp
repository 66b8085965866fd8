// SPDX-License-Identifier: GPL-3.0-or-later
// What a silent device costs: the CPU time the utility spends during the 3-second time-out
// of one exchange, as a fraction of one core (the goal is well under 0.1).

#include "link/device_link.h"
#include "link/device_socket.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <array>

#include <sys/resource.h>

namespace {

// A connected socket on which nothing ever arrives.
class SilentSocket final : public qal::DeviceSocket {
public:
    bool isConnected() const override { return true; }
    QCoro::Task<bool> open() override { co_return true; }
    void close() override {}
    // Claims the whole request as written, so the silence shows up only on the receiving side.
    qint64 send(const std::uint8_t*, qint64 count) override { return count; }
    qint64 receive(std::uint8_t*, qint64) override { return 0; }
    qint64 bytesAvailable() const override { return 0; }
};

// Answers at once whatever its argument, so opening the link puts no real network probe into the
// run.
class AlwaysThere final : public qal::DeviceProbe {
public:
    QCoro::Task<bool> reachable(int) override { co_return true; }
};

// User plus system time of all threads of the process so far; only the difference of two readings
// means anything here.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SilentDeviceTimeOut(benchmark::State& state) {
    qal::DeviceLink link(std::make_unique<SilentSocket>(), std::make_unique<AlwaysThere>());
    if (!QCoro::waitFor(link.OpenConnection())) {
        state.SkipWithError("the silent socket did not open");
        return;
    }
    // The request is one byte and the same in every iteration.
    const std::array<std::uint8_t, 1> modeQuery{qal::command::kModeQuery};
    double cpu = 0;
    bool timedOut = true;
    for (auto _ : state) {
        const double before = cpuSeconds();
        const qal::ExchangeResult result = QCoro::waitFor(link.exchange(modeQuery));
        // Summed around the exchange alone, so the benchmark loop's own bookkeeping stays out of
        // the figure.
        cpu += cpuSeconds() - before;
        // One exchange that ends any other way leaves this false for good, and the run is then
        // reported as an error.
        timedOut = timedOut && result.kind == qal::EndKind::Timeout;
        benchmark::DoNotOptimize(result.state);
    }
    if (!timedOut) state.SkipWithError("an exchange with the silent device did not time out");
    // The divisor is the nominal wait, 3 s per iteration, not a measured one: 0.06 s of CPU over 2
    // iterations gives 0.06 / 6 = 0.01.
    state.counters["cpu_fraction_of_one_core"] =
        benchmark::Counter(cpu / (3.0 * static_cast<double>(state.iterations())));
}
// The count is fixed because each iteration lasts a whole time-out; real time is reported since
// the CPU is nearly idle meanwhile.
BENCHMARK(BM_SilentDeviceTimeOut)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
