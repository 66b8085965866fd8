# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/completion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/address_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_pace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.qrc
)
