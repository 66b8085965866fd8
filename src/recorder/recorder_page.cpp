// The Recorder page of the main window.

#include "app/main_window.h"

namespace qal {

void TFMain::buildRecorderPage() {}

}  // namespace qal
