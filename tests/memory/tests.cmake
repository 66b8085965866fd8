qal_add_tests(qal_memory_tests
  memory/test_memory_slot.cpp
  memory/test_slot_transfer.cpp
)
