# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_firmware_tests
  firmware/test_firmware_rules.cpp
  firmware/test_firmware_blocks.cpp
  firmware/test_firmware_transfer.cpp
  firmware/test_download_page.cpp
  firmware/test_firmware_e2e.cpp
  firmware/test_firmware_cli_e2e.cpp
)
