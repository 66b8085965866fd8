qal_add_tests(qal_recorder_tests
  recorder/test_delta_codec.cpp
  recorder/test_recorder_items.cpp
  recorder/test_wav_header.cpp
)
