# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory_slot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_diff.cpp
)
list(APPEND QAL_LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/slot_operations.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_page.h
  ${CMAKE_CURRENT_LIST_DIR}/slot_grid.cpp
)
list(APPEND QAL_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/memory_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_csv.cpp
)
