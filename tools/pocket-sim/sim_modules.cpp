// SPDX-License-Identifier: GPL-3.0-or-later
// The features of the simulated device, in the order they are asked for a command.

#include "sim_base.h"

namespace qal::sim {

// Each defined in its sim_<feature>.cpp.
extern const FeatureModule kFirmwareModule;
extern const FeatureModule kScreenModule;
extern const FeatureModule kRecorderModule;
extern const FeatureModule kMemoryModule;

const std::vector<FeatureModule>& featureModules() {
    static const std::vector<FeatureModule> modules{
        kFirmwareModule,  // first: during an update every byte belongs to the transfer
        kScreenModule,   kRecorderModule, kMemoryModule, kBaseModule,
    };
    return modules;
}

}  // namespace qal::sim
