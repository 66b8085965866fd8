# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND QAL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/delta_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorder_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waveform.cpp
)
list(APPEND QAL_LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/flac_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flac_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorder_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_writer.cpp
)
list(APPEND QAL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/recorder_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorder_page.h
  ${CMAKE_CURRENT_LIST_DIR}/recording_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_view.cpp
)
list(APPEND QAL_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/recorder_cli.cpp
)
# Lossless export through libFLAC++ (its own library: the fuzz build and the pure cores do not
# need it).
list(APPEND QAL_AUDIO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/flac_encoder.cpp
)
