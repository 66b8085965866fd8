qal_add_tests(qal_firmware_tests
  firmware/test_firmware_rules.cpp
  firmware/test_firmware_blocks.cpp
)
