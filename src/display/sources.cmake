# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_core.cpp
)
list(APPEND QAL_LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picture_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_operation.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/display_page.cpp
)
list(APPEND QAL_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/display_cli.cpp
)
