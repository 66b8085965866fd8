list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pixel_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_screen.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/display_page.cpp
)
