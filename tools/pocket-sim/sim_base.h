// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's general commands: the mode query (also the keep-alive) and the version query.

#include "sim_feature.h"

namespace qal::sim {
extern const FeatureModule kBaseModule;
}  // namespace qal::sim
