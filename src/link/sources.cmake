# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_assembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_dispatch.cpp
)
list(APPEND QAL_LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wakeup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lazy_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_device_socket.cpp
)
