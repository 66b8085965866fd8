// The hidden receiver page "QAL38E" of the main window.

#include "app/main_window.h"

namespace qal {

void TFMain::buildReceiverPage() {}

}  // namespace qal
