// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' look at the link's timers (the link names this class its friend); nothing else
// may reach them.

#include "link/device_link.h"

namespace qal {

class DeviceLinkTestAccess {
public:
    static LazyTimer& timeout(DeviceLink& link) { return link.Timer; }
    static LazyTimer& keepAlive(DeviceLink& link) { return link.Timer1; }
    static void keepAliveNow(DeviceLink& link) { link.Timer1Timer(); }
};

}  // namespace qal
