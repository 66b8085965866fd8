# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_recorder_tests
  recorder/test_delta_codec.cpp
  recorder/test_recorder_items.cpp
  recorder/test_wav_header.cpp
  recorder/test_wav_reader.cpp
  recorder/test_flac_encoder.cpp
  recorder/test_flac_worker.cpp
  recorder/test_waveform.cpp
  recorder/test_recording_file.cpp
  recorder/test_recording_view.cpp
  recorder/test_recorder_operations.cpp
  recorder/test_recorder_page.cpp
  recorder/test_recorder_cli.cpp
  recorder/test_long_copy.cpp
)
target_link_libraries(qal_recorder_tests PRIVATE Qt6::Test)
