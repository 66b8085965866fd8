# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_memory_tests
  memory/test_memory_slot.cpp
  memory/test_memory_diff.cpp
  memory/test_slot_transfer.cpp
  memory/test_memory_page.cpp
  memory/test_memory_device.cpp
  memory/test_memory_cli.cpp
)
target_link_libraries(qal_memory_tests PRIVATE Qt6::Test)
