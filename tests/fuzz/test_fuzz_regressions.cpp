// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzz targets once failed on, kept in fuzz/regressions/<target>/, runs through
// that target's own entry point again (built here without libFuzzer): a target that finds its
// fault again aborts, and this test with it.

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" int fuzzDeviceAddressOneInput(const std::uint8_t* data, std::size_t size);
#ifdef QAL_HAVE_FUZZED_DATA_PROVIDER
extern "C" int fuzzMemoryFileOneInput(const std::uint8_t* data, std::size_t size);
#endif

namespace qal::test {
namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

const Target kTargets[] = {
    {"fuzz_device_address", fuzzDeviceAddressOneInput},
#ifdef QAL_HAVE_FUZZED_DATA_PROVIDER
    {"fuzz_memory_file", fuzzMemoryFileOneInput},
#endif
};

TEST(FuzzRegressions, EveryKeptInputPassesItsTarget) {
    int replayed = 0;
    for (const Target& target : kTargets) {
        const QDir folder(QStringLiteral(QAL_FUZZ_REGRESSIONS_DIR "/%1").arg(QLatin1String(target.name)));
        for (const QString& name : folder.entryList(QDir::Files)) {
            SCOPED_TRACE(folder.filePath(name).toStdString());
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                   static_cast<std::size_t>(input.size())),
                      0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no input found in " QAL_FUZZ_REGRESSIONS_DIR;
}

}  // namespace
}  // namespace qal::test
