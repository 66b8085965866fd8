qal_add_tests(qal_display_tests
  display/test_pixel_codec.cpp
  display/test_scan_area.cpp
  display/test_scan_core.cpp
)
