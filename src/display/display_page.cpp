// The Display Copy page of the main window.

#include "app/main_window.h"

#include <QPainter>

namespace qal {

void TFMain::buildDisplayPage() {}

void TFMain::fillPictureFrame() {
    QPainter painter(&m_picture);
    painter.fillRect(m_picture.rect(), CD_Rahmen);
}

void TFMain::saveBitmapFile() {}

}  // namespace qal
