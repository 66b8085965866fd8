list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/delta_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorder_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_header.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/recorder_page.cpp
)
