# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receiver_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape_widget.h
)
