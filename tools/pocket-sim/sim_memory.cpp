// The simulated device's memory feature.

#include "sim_feature.h"

#include <QCommandLineParser>

namespace qal::sim {

namespace {

class Feature final : public SimFeature {
public:
    int commandLength(const QByteArray&, SimConnection&) override { return -1; }
    void handle(const QByteArray&, SimConnection&) override {}
};

void addOptions(QCommandLineParser&) {}

std::unique_ptr<SimFeature> create(const QCommandLineParser&, QString*) {
    return std::make_unique<Feature>();
}

}  // namespace

extern const FeatureModule kMemoryModule{"memory", addOptions, create};

}  // namespace qal::sim
