// The hidden memory slot page of the main window, and the memory files.

#include "app/main_window.h"

namespace qal {

void TFMain::buildMemoryPage() {}

void TFMain::openMemoryFile() {}

void TFMain::saveMemoryFile() {}

}  // namespace qal
