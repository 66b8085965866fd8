# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_display_tests
  display/test_pixel_codec.cpp
  display/test_scan_area.cpp
  display/test_scan_core.cpp
  display/test_picture_file.cpp
  display/test_scan_operation.cpp
  display/test_display_page.cpp
  display/test_screen_e2e.cpp
)
