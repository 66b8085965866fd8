# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/firmware_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmware_rules.cpp
)
list(APPEND QAL_LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mode_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmware_transfer.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/download_page.cpp
)
list(APPEND QAL_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/firmware_cli.cpp
)
