// What a silent device costs: the CPU time the utility spends during the 3-second time-out
// of one exchange, as a fraction of one core (the goal is well under 0.1).

#include "link/device_link.h"
#include "link/device_socket.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// A connected socket on which nothing ever arrives.
class SilentSocket final : public qal::DeviceSocket {
public:
    bool isConnected() const override { return true; }
    void open() override {}
    void close() override {}
    qint64 send(const std::uint8_t*, qint64 count) override { return count; }
    qint64 receive(std::uint8_t*, qint64) override { return 0; }
    bool hasData() const override { return false; }
};

class AlwaysThere final : public qal::DeviceProbe {
public:
    bool reachable(int) override { return true; }
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SilentDeviceTimeOut(benchmark::State& state) {
    qal::DeviceLink link(std::make_unique<SilentSocket>(), std::make_unique<AlwaysThere>());
    link.OpenConnection();
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        const int outcome = link.runExchange({85});
        cpu += cpuSeconds() - before;
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["cpu_fraction_of_one_core"] =
        benchmark::Counter(cpu / (3.0 * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_SilentDeviceTimeOut)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
