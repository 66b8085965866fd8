# SPDX-License-Identifier: GPL-3.0-or-later
# The window as assistive technology sees it: the real qal-pocket against pocket-sim on
# 127.0.0.1, on Xvfb with a private session bus and AT-SPI bus, driven through the
# accessibility tree (Python with Debian's pyatspi). Skipped (77) only where the AT-SPI bus
# cannot start, never under CI. Not in the sanitizer build: it tests what the user meets.
if(NOT QAL_SANITIZE)
  add_test(NAME a11y.window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/a11y/run.sh $<TARGET_FILE:qal-pocket> $<TARGET_FILE:pocket-sim>)
  set_tests_properties(a11y.window PROPERTIES LABELS a11y SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
