// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device's screen loader: any file, raw or bitmap, is either refused with a
// reason or gives exactly one byte per pixel of the 800 x 480 screen. The seeds are small
// bitmaps of both depths and row orders, so mutations reach the header's size and offset checks.

#include "device_screen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto screen = qal::sim::loadScreen(std::span(data, size), &error);
    if (screen) {
        if (screen->size() != std::size_t{800} * 480) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
