// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qal {

namespace {

std::FILE* standardFile(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return stdin;
    case StandardStream::Output: return stdout;
    case StandardStream::Error: return stderr;
    }
    return stderr;
}

}  // namespace

bool isTerminal(StandardStream stream) {
#ifdef _WIN32
    return _isatty(_fileno(standardFile(stream))) != 0;
#else
    return isatty(fileno(standardFile(stream))) != 0;
#endif
}

}  // namespace qal
